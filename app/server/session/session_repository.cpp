/*
 * Stores the session in the local database and rebuilds it from there. A save writes the gym and
 * user rows, one key per remaining field and the whole session as JSON, all in one transaction, so
 * a reader never finds half a session. Reading starts from the stored user id: without it there is
 * no session, even if rows are left. The rows and keys are preferred, and the JSON copy serves
 * when a row is missing or, through the service, when reading fails.
 */
#include "app/server/session/session_repository.h"

#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/server/json_reading.h"
#include "app/sync/core/sync_state_queries.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace korvane::session {

namespace {

// Compact form keeps the stored text on one line, without indentation.
QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The text as a JSON object, or none when it is not one.
std::optional<QJsonObject> objectOf(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON that is not an object, such as an array, also counts as unreadable.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// The whole text must be a decimal number in range: "42" gives 42, while "4x" gives none. An
// absent text is treated the same as an unreadable one.
std::optional<qint64> integerOf(const std::optional<QString>& text)
{
    bool ok = false;
    const qint64 v = text.value_or(QString()).toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// The stored gym/user text must be readable: a failure propagates.
QJsonObject requiredObject(const QString& text, const char* what)
{
    auto o = objectOf(text);
    if (!o) throw server::FormatError(QStringLiteral("%1: not a JSON object").arg(QLatin1String(what)));
    return *o;
}

}  // namespace

// Writes the session in both of its forms, so cachedSession() and lastSession() describe the same
// one. The session is taken by value because the caller's object may change or go away while this
// is suspended.
QCoro::Task<> SessionRepository::save(Session session)
{
    // Encode everything first: a failure here writes nothing.
    db::GymsCompanion gym;
    gym.id = session.gym.id;
    gym.name = session.gym.name;
    gym.slug = session.gym.slug;
    gym.phone = session.gym.phone;
    gym.country = session.gym.country;
    gym.city = session.gym.city;
    gym.timezone = session.gym.timezone;
    gym.currency = session.gym.currency;
    gym.locale = session.gym.locale;
    gym.logoUrl = session.gym.logoUrl;
    gym.settings = compact(session.gym.settings.toJson());
    gym.whatsapp = compact(session.gym.whatsapp.toJson());
    // Status and role are converted by number, here and back in cachedSession(), so the server's
    // and the database's enums must keep equal values. A reordering would also change the meaning
    // of rows already stored.
    gym.status = static_cast<db::GymStatus>(static_cast<int>(session.gym.status));

    db::UsersCompanion user;
    user.id = session.user.id;
    user.name = session.user.name;
    user.phone = session.user.phone;
    user.role = static_cast<db::UserRole>(static_cast<int>(session.user.role));
    user.isActive = session.user.isActive;

    const QString support = compact(session.support.toJson());
    const std::optional<QString> legal =
        session.legal ? std::optional<QString>(compact(session.legal->toJson())) : std::nullopt;
    const QString last = compact(session.toJson());
    const qint64 gymId = session.gym.id;
    const qint64 userId = session.user.id;
    const bool must = session.mustChangePassword;
    const qint64 unread = session.notificationsUnread;

    // The body refers to locals of this function. That holds because the transaction is awaited
    // below, which keeps the frame alive until the body has finished.
    auto body = [&](db::DbExecutor& tx) -> QCoro::Task<> {
        db::AppDatabase& database = tx.database();
        const QList<db::GymRow> existing = co_await tx.select(database.gyms());
        bool otherGym = false;
        // One row of another gym is enough. With gym 7 stored, a session of gym 9 empties the
        // data, a session of gym 7 keeps it, and an empty table needs no wipe.
        for (const db::GymRow& row : existing) otherGym = otherGym || row.id != gymId;
        // Has to come before the writes below, or the new session would be emptied with the old
        // data. Being in the same transaction, a later failure also brings the old data back.
        if (otherGym) co_await db::wipeLocalData(tx);
        co_await tx.insertOrUpdate(database.gyms(), gym);
        co_await tx.insertOrUpdate(database.users(), user);
        co_await db::writeSyncStateValue(tx, keys::userId, QString::number(userId));
        co_await db::writeSyncStateValue(tx, keys::mustChangePassword,
                                         must ? QStringLiteral("true") : QStringLiteral("false"));
        co_await db::writeSyncStateValue(tx, keys::support, support);
        // A session without legal info leaves this key as it is instead of writing an empty value.
        if (legal) co_await db::writeSyncStateValue(tx, keys::legal, *legal);
        co_await db::writeSyncStateValue(tx, keys::notificationsUnread, QString::number(unread));
        co_await db::writeSyncStateValue(tx, keys::lastSession, last);
    };
    co_await db_.transaction(body);
}

// Returns none when no user id is stored, and throws when the gym's own texts cannot be read. The
// caller must tell the two apart: the first means signed out or never saved, the second a damaged
// cache.
QCoro::Task<std::optional<Session>> SessionRepository::cachedSession()
{
    const std::optional<QString> idText = co_await db::readSyncStateValue(db_, keys::userId);
    const std::optional<qint64> userId = integerOf(idText);
    // This check comes first and skips even the JSON fallback, which is how clear() makes a
    // session disappear while its rows remain.
    if (!userId) co_return std::nullopt;

    db::Query byId;
    byId.where = QStringLiteral("\"id\" = ?");
    byId.args.append(*userId);
    const std::optional<db::UserRow> userRow = co_await db_.selectSingle(db_.users(), byId);
    const QList<db::GymRow> gyms = co_await db_.select(db_.gyms());
    if (!userRow || gyms.isEmpty()) co_return co_await lastSession();

    // save() wipes the data when a row of another gym exists, so the first row is the session's
    // gym.
    const db::GymRow& g = gyms.first();
    Session s;
    s.user.id = userRow->id;
    s.user.name = userRow->name;
    s.user.phone = userRow->phone;
    s.user.role = static_cast<server::UserRole>(static_cast<int>(userRow->role));
    s.user.isActive = userRow->isActive;
    s.gym.id = g.id;
    s.gym.name = g.name;
    s.gym.slug = g.slug;
    s.gym.phone = g.phone;
    s.gym.country = g.country;
    s.gym.city = g.city;
    s.gym.timezone = g.timezone;
    s.gym.currency = g.currency;
    s.gym.locale = g.locale;
    s.gym.logoUrl = g.logoUrl;
    // The settings and WhatsApp texts are required: a failure leaves this method, and
    // SessionService::restore() then tries lastSession().
    s.gym.settings = server::GymSettings::fromJson(requiredObject(g.settings, "gym settings"));
    s.gym.whatsapp = server::GymWhatsApp::fromJson(requiredObject(g.whatsapp, "gym whatsapp"));
    s.gym.status = static_cast<server::GymStatus>(static_cast<int>(g.status));

    const std::optional<QString> must = co_await db::readSyncStateValue(db_, keys::mustChangePassword);
    // Anything but the exact text "true", a missing key included, counts as false.
    s.mustChangePassword = must == QStringLiteral("true");

    const std::optional<QString> support = co_await db::readSyncStateValue(db_, keys::support);
    if (support) {
        // Contacts and legal info are extras, so unreadable text costs only that part and the
        // session is still returned.
        if (auto o = objectOf(*support)) {
            try {
                s.support = server::SupportInfo::fromJson(*o);
            } catch (const server::FormatError&) {
                s.support = {};
            }
        }
    }
    const std::optional<QString> legal = co_await db::readSyncStateValue(db_, keys::legal);
    if (legal) {
        if (auto o = objectOf(*legal)) {
            try {
                s.legal = server::LegalInfo::fromJson(*o);
            } catch (const server::FormatError&) {
                s.legal.reset();
            }
        }
    }
    const std::optional<QString> unread = co_await db::readSyncStateValue(db_, keys::notificationsUnread);
    // A missing or unreadable count becomes 0.
    s.notificationsUnread = integerOf(unread).value_or(0);
    co_return s;
}

// This is the last local resort after the rows have failed, so every failure, from the database
// read to a missing "user" object, becomes none.
QCoro::Task<std::optional<Session>> SessionRepository::lastSession()
{
    try {
        const std::optional<QString> text = co_await db::readSyncStateValue(db_, keys::lastSession);
        if (!text) co_return std::nullopt;
        const std::optional<QJsonObject> o = objectOf(*text);
        if (!o) co_return std::nullopt;
        co_return Session::fromJson(*o);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Removing these two keys is enough: without the user id cachedSession() stops at once, and
// without "last_session" the fallback finds nothing. The rows stay, so a later sign-in to the same
// gym finds its data in place.
QCoro::Task<> SessionRepository::clear()
{
    QList<db::SqlValue> args;
    args.append(keys::userId);
    args.append(keys::lastSession);
    // The number of placeholders must match the arguments appended above.
    const QString where = QStringLiteral("\"key\" IN (?, ?)");
    co_await db_.deleteWhere(db_.syncState(), where, args);
}

QCoro::Task<> SessionRepository::wipeLocalData()
{
    co_await db::wipeLocalData(db_);
}

QCoro::Task<qint64> SessionRepository::pendingOperationCount()
{
    co_return co_await sync::readPendingOpCount(db_);
}

}  // namespace korvane::session
