/*
 * Keeps a local table of notifications in step with the server and feeds the list and the unread
 * badge from it. A refresh fetches the first page, then in one transaction removes the local-only
 * rows, upserts the page, trims the table and records the time. Read marks are written locally
 * first and sent afterwards, while push messages become local rows until a refresh clears them.
 * The providers watch the database, not the repository, so a write reaches them through the table.
 * The sync_state entry that a refresh writes also decides whether the badge still considers the
 * session's count.
 */
#include "app/sync/notifications/notifications.h"

#include "app/database/sync_state.h"
#include "app/server/server_providers.h"
#include "app/sync/engine/sync_bindings.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>

namespace korvane::sync {

Q_LOGGING_CATEGORY(lcNotifications, "korvane.notifications")

using db::DateTime;
using db::SqlValue;

namespace {

// Handed over next to the raw SQL as the table it touches. The SQL strings spell the name out
// themselves, so a rename has to change both.
const QString kNotificationsTable = QStringLiteral("user_notifications");

// An empty map gives "{}", not an empty text, so the column holds a JSON object that
// decodeNotificationData can read back.
QString jsonTextOf(const QMap<QString, QString>& data)
{
    QJsonObject o;
    for (auto it = data.cbegin(); it != data.cend(); ++it) o.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Both instants are turned to UTC first, because the trim and the list sort on created_at and rows
// from the server mix there with rows stamped by this device.
db::UserNotificationsCompanion companionOf(const server::UserNotification& n)
{
    db::UserNotificationsCompanion c;
    c.id = n.id;
    c.type = n.type;
    c.title = n.title;
    c.body = n.body;
    c.data = jsonTextOf(n.data);
    // An empty optional means unread: the unread count and both read marks look for read_at IS
    // NULL.
    c.readAt =
        n.readAt ? std::optional<DateTime>(DateTime::fromQDateTime(n.readAt->toUTC())) : std::optional<DateTime>();
    c.createdAt = DateTime::fromQDateTime(n.createdAt.toUTC());
    return c;
}

// The device's time in UTC to the millisecond: a local-only row's created_at is then
// exactly its id, and every stored instant has the same text form, so the text order of
// created_at is the time order.
DateTime deviceMillisNow(const db::AppDatabase& database)
{
    return DateTime::fromMsUtc(database.deviceNow().toMsSinceEpoch());
}

// A push message's data value as text; none when absent, null or empty.
std::optional<QString> pushText(const frame::PushMessage& message, const char* key)
{
    const QVariant v = message.data.value(QLatin1String(key));
    if (!v.isValid() || v.isNull()) return std::nullopt;
    const QString text = v.toString();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Reads the single column "n", the alias given in localUnreadCountProvider's SQL; the two names
// must match. No row, or a value that is not an integer, counts as 0.
qint64 countIn(const QList<db::ResultRow>& rows)
{
    if (rows.isEmpty()) return 0;
    const SqlValue v = rows.first().value(u"n");
    if (const auto* n = std::get_if<qint64>(&v)) return *n;
    return 0;
}

}  // namespace

QJsonObject normalizeNotificationJson(const QJsonObject& notification)
{
    QJsonObject copy = notification;
    // The conversion is shared with decodeNotificationData, so an object from the server and a
    // stored row give the same kind of map.
    const QMap<QString, QString> data = server::notificationDataOf(notification.value(QLatin1String("data")));
    QJsonObject texts;
    for (auto it = data.cbegin(); it != data.cend(); ++it) texts.insert(it.key(), it.value());
    // Inserting under an existing key replaces its value, so the original "data" does not survive
    // beside the texts. The caller's object stays untouched, since only the copy changes.
    copy.insert(QStringLiteral("data"), texts);
    return copy;
}

QMap<QString, QString> decodeNotificationData(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An empty text fails to parse and a JSON array parses but is no object; both end here with an
    // empty map, so a caller needs no error path.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return {};
    return server::notificationDataOf(doc.object());
}

// ---- Repository -----------------------------------------------------------------------

NotificationsRepository::NotificationsRepository(db::AppDatabase& database, server::ApiClient& api)
    : database_(&database), api_(&api)
{
}

QCoro::Task<server::NotificationsPage> NotificationsRepository::refresh()
{
    // Held in the coroutine's frame across the awaits below, so the repository must be owned by a
    // shared_ptr, as the holder does.
    const auto keep = frame::keepAlive(this);
    // An unreachable server or an unreadable page ends here, before anything is written.
    const server::NotificationsPage page = co_await api_->listNotifications(std::nullopt);
    const QString refreshedAt = DateTime::fromQDateTime(QDateTime::currentDateTimeUtc()).toSqlText();
    // The steps run in this order inside one transaction, so a failure in the middle leaves the
    // old rows and the old refresh time in place. The lambda captures the page and the time by
    // reference, which holds because the transaction is awaited before either goes out of scope.
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<void> {
        const db::UserNotificationsTable& table = tx.database().userNotifications();
        // Local-only copies of push messages: the server's list now speaks for them.
        const QString localOnly = QStringLiteral("id < 0");
        co_await tx.deleteWhere(table, localOnly);
        std::function<void(db::Batch&)> upserts = [&page, &table](db::Batch& batch) {
            // A row already stored under the same id is overwritten, its read state included.
            // Server rows that the page does not contain are not deleted here; they leave only
            // through the trim.
            for (const server::UserNotification& n : page.items) batch.insertOrUpdate(table, companionOf(n));
        };
        co_await tx.batch(upserts);
        // Trimming after the upserts lets the new rows compete for the places. Before them, the
        // table could end up above the limit.
        co_await trimIn(tx);
        const QString key = notificationsRefreshedAtKey;
        // Written with the rows, so notificationsRefreshedProvider cannot turn true for a page
        // that was not stored.
        co_await db::writeSyncStateValue(tx, key, refreshedAt);
    };
    co_await database_->transaction(body);
    co_return page;
}

// The cursor is taken by value because the coroutine may still need it after the caller's text is
// gone. The page goes straight to the caller, so rows read this way are not in the watched list.
QCoro::Task<server::NotificationsPage> NotificationsRepository::fetchPage(QString cursor)
{
    const auto keep = frame::keepAlive(this);
    co_return co_await api_->listNotifications(cursor);
}

QCoro::Task<void> NotificationsRepository::markRead(qint64 id)
{
    const auto keep = frame::keepAlive(this);
    db::UserNotificationsCompanion read;
    read.readAt = std::optional<DateTime>(deviceMillisNow(*database_));
    // The second condition keeps the time of the first reading: marking a read row again changes
    // nothing locally, though the server call is still made for a positive id.
    const QString where = QStringLiteral("id = ? AND read_at IS NULL");
    QList<SqlValue> args;
    args.append(SqlValue(id));
    co_await database_->update(database_->userNotifications(), read, where, args);
    if (id <= 0) co_return;  // a local-only copy: the server never had it
    // The local mark stands whatever the server says; the next refresh brings its state.
    try {
        co_await api_->markNotificationRead(id);
    } catch (const std::exception& e) {
        qCInfo(lcNotifications) << "read mark not sent:" << e.what();
    }
}

QCoro::Task<void> NotificationsRepository::markAllRead()
{
    const auto keep = frame::keepAlive(this);
    db::UserNotificationsCompanion read;
    read.readAt = std::optional<DateTime>(deviceMillisNow(*database_));
    const QString where = QStringLiteral("read_at IS NULL");
    co_await database_->update(database_->userNotifications(), read, where);
    // Sent also when nothing was unread here: the server may hold more than this desk.
    try {
        co_await api_->markAllNotificationsRead();
    } catch (const std::exception& e) {
        qCInfo(lcNotifications) << "read-all not sent:" << e.what();
    }
}

QCoro::Task<void> NotificationsRepository::storePushMessage(frame::PushMessage message)
{
    const auto keep = frame::keepAlive(this);
    // Read once, because the id and created_at must come from the same instant. At 1700000000000
    // ms the row gets id -1700000000000 and that same time as created_at.
    const DateTime now = deviceMillisNow(*database_);
    const QString title = message.title.value_or(QString()).trimmed();
    const QString body = message.body.value_or(QString()).trimmed();
    if (title.isEmpty() && body.isEmpty()) co_return;

    QMap<QString, QString> data;
    // Null entries are skipped instead of being stored as empty texts; an entry that really is
    // empty stays.
    for (auto it = message.data.cbegin(); it != message.data.cend(); ++it) {
        if (!it.value().isValid() || it.value().isNull()) continue;
        data.insert(it.key(), it.value().toString());
    }
    if (const auto route = pushText(message, "route")) data.insert(QStringLiteral("route"), *route);

    db::UserNotificationsCompanion row;
    row.id = -now.toMsSinceEpoch();
    // The type comes from the data map, not from the message's own type field. An absent or empty
    // entry is stored as "unknown".
    row.type = pushText(message, "type").value_or(QStringLiteral("unknown"));
    row.title = title;
    row.body = body;
    row.data = jsonTextOf(data);
    row.readAt = std::optional<DateTime>();
    row.createdAt = now;
    // A plain insert: a second message in the same millisecond fails, and the caller
    // ignores that.
    co_await database_->insert(database_->userNotifications(), row);
    // Reached only when the insert succeeded. It runs outside a transaction, so the table can
    // briefly hold one row more than the limit.
    co_await trimIn(*database_);
}

QCoro::Task<void> NotificationsRepository::trimToNewest()
{
    const auto keep = frame::keepAlive(this);
    co_await trimIn(*database_);
}

// Static and given its executor, so that a refresh can pass its transaction and the trim is undone
// with the rest if that fails.
QCoro::Task<void> NotificationsRepository::trimIn(db::DbExecutor& db)
{
    // Everything after the newest 50 (by time, then id), in one statement.
    const QString sql = QStringLiteral(
                            "DELETE FROM user_notifications WHERE id IN (SELECT id FROM user_notifications"
                            " ORDER BY created_at DESC, id DESC LIMIT -1 OFFSET %1)")
                            .arg(kKept);
    QList<SqlValue> args;
    QSet<QString> tables;
    tables.insert(kNotificationsTable);
    co_await db.customUpdate(sql, args, tables);
}

// ---- Providers --------------------------------------------------------------------------

NotificationsRepositoryHolder::NotificationsRepositoryHolder(frame::ProviderContainer& c)
    : current_(std::make_shared<NotificationsRepository>(c.read(frame::appDatabaseProvider),
                                                         c.read(server::apiClientProvider)))
{
}

const frame::Provider<NotificationsRepositoryHolder> notificationsRepositoryProvider{
    QStringLiteral("notificationsRepositoryProvider"),
    [](frame::ProviderContainer& c) { return std::make_unique<NotificationsRepositoryHolder>(c); }};

// Order and limit match trimIn, so the list shows exactly the rows that a trim would keep, even
// while an extra row waits to be deleted.
const frame::Provider<NotificationListQuery> notificationsListProvider{
    QStringLiteral("notificationsListProvider"), [](frame::ProviderContainer& c) {
        db::AppDatabase& database = c.read(frame::appDatabaseProvider);
        db::Query q;
        q.orderBy = QStringLiteral("created_at DESC, id DESC");
        q.limit = NotificationsRepository::kKept;
        return std::make_unique<NotificationListQuery>(database.watchRows(database.userNotifications(), q));
    }};

const frame::Provider<NotificationCountQuery> localUnreadCountProvider{
    QStringLiteral("localUnreadCountProvider"), [](frame::ProviderContainer& c) {
        db::AppDatabase& database = c.read(frame::appDatabaseProvider);
        QSet<QString> tables;
        tables.insert(kNotificationsTable);
        std::function<qint64(const QList<db::ResultRow>&)> count = countIn;
        const QString sql = QStringLiteral("SELECT COUNT(id) AS n FROM user_notifications WHERE read_at IS NULL");
        return std::make_unique<NotificationCountQuery>(database.watchCustom(sql, {}, tables).map(count));
    }};

// Only the presence of the stored time matters; its text is not parsed, so an old refresh counts
// as much as a recent one.
const frame::Provider<NotificationsRefreshedQuery> notificationsRefreshedProvider{
    QStringLiteral("notificationsRefreshedProvider"), [](frame::ProviderContainer& c) {
        std::function<bool(const std::optional<QString>&)> present = [](const std::optional<QString>& v) {
            return v.has_value();
        };
        return std::make_unique<NotificationsRefreshedQuery>(
            db::watchSyncStateValue(c.read(frame::appDatabaseProvider), notificationsRefreshedAtKey).map(present));
    }};

// Takes the larger of two counts until a refresh is recorded, then the local one alone. With 0
// unread rows and 7 from the session the badge shows 7; once a refresh is stored it shows the
// table's count, even if that is lower. The three sources are also handed over as notifiers, so a
// new input to the computation belongs in that list too.
const frame::Provider<frame::Computed<qint64>> unreadBadgeCountProvider{
    QStringLiteral("unreadBadgeCountProvider"), [](frame::ProviderContainer& c) {
        NotificationCountQuery* local = &c.read(localUnreadCountProvider);
        NotificationsRefreshedQuery* refreshed = &c.read(notificationsRefreshedProvider);
        frame::SessionNotifier* session = &c.read(frame::sessionProvider);
        std::function<qint64()> compute = [local, refreshed, session]() -> qint64 {
            // A watch that has not delivered yet counts as 0, which leaves the session's number to
            // show.
            const qint64 count = local->hasValue() ? local->value() : 0;
            // Until a refresh has succeeded here, the count that came with the session
            // may know of more than the (still empty) table.
            if (refreshed->hasValue() && refreshed->value()) return count;
            const auto snapshot = session->current();
            return std::max(count, snapshot ? snapshot->notificationsUnread : qint64(0));
        };
        return std::make_unique<frame::Computed<qint64>>(
            compute, std::initializer_list<frame::Notifier*>{local, refreshed, session});
    }};

std::vector<frame::ProviderOverride> notificationsBindings()
{
    std::vector<frame::ProviderOverride> list;
    // The repository is looked up when the work runs, not when the binding is made, so each run
    // uses the one current at that time. The page that refresh returns is dropped, because the
    // watchers pick the rows up from the table.
    list.push_back(frame::overrideWith(notificationsRefreshProvider, [](frame::ProviderContainer& c) {
        return std::make_unique<AfterSyncWork>([&c]() -> QCoro::Task<> {
            // The repository a refresh starts with stays alive until it ends.
            const std::shared_ptr<NotificationsRepository> repository =
                c.read(notificationsRepositoryProvider).shared();
            co_await repository->refresh();
        });
    }));
    return list;
}

}  // namespace korvane::sync
