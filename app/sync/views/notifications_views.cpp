/*
 * Supplies the data and actions behind the notifications bell and the notifications screen. The
 * free functions turn local rows and server pages into one item type, and items into tile maps or
 * push messages. The bell reads its container directly, while the screen controller works through
 * a set of ports that setApp fills from the container. Local rows arrive through a watched list
 * and older pages are kept in memory; rows() merges the two on each read. Network work runs in
 * detached coroutines that log their failures and check that the controller still exists before
 * touching it.
 */
#include "app/sync/views/notifications_views.h"

#include "app/frame/frame_providers.h"
#include "app/frame/plural.h"
#include "app/frame/views/app_scope.h"
#include "app/sync/notifications/notifications.h"
#include "app/sync/views/notifications_texts.h"

#include <QLoggingCategory>

namespace korvane::syncviews {

namespace {

Q_LOGGING_CATEGORY(notificationsViewsLog, "korvane.notifications.views")

namespace tx = sync::notificationtexts;

constexpr qint64 kBadgeCap = 99;

bool englishIn(frame::ProviderContainer& c)
{
    // Only the exact state "en" counts as English; another value, even "en_US", gives false.
    return c.read(frame::localeProvider).state() == QLatin1String("en");
}

std::optional<frame::UserRole> signedInRole(frame::ProviderContainer& c)
{
    const auto s = c.read(frame::sessionProvider).current();
    // With nobody signed in the result is empty, and an empty optional equals no role, so the
    // isOwner port answers false.
    if (!s) return std::nullopt;
    return s->role;
}

void logFailure(const char* what, const std::exception_ptr& error)
{
    // Rethrowing is the way to get at the type behind an exception_ptr. Exceptions not derived
    // from std::exception carry no text to log, so they get the shorter line.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qCWarning(notificationsViewsLog) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(notificationsViewsLog) << what << "failed";
    }
}

// A read mark that nobody waits for: the row is opened at once, and a failed mark
// only means the entry shows unread until the next refresh.
QCoro::Task<void> markReadDetached(std::function<QCoro::Task<void>(qint64)> markRead, qint64 id)
{
    // The callable is a by-value parameter, so the coroutine frame keeps it alive until the mark
    // finishes, even if the controller is destroyed first. Catching everything here matters
    // because no caller awaits the task to receive an exception.
    try {
        co_await markRead(id);
    } catch (...) {
        logFailure("marking a notification read", std::current_exception());
    }
}

}  // namespace

QString notificationIconFor(const QString& type)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("payment_recorded"), QStringLiteral("payments")},
        {QStringLiteral("expiring_soon"), QStringLiteral("event-busy")},
        {QStringLiteral("subscriptions_expiring"), QStringLiteral("event-busy")},
        {QStringLiteral("whatsapp_disconnected"), QStringLiteral("whatsapp")},
        {QStringLiteral("whatsapp_banned"), QStringLiteral("whatsapp")},
        {QStringLiteral("payment_reversed"), QStringLiteral("price-change")},
        {QStringLiteral("custom_price"), QStringLiteral("price-change")},
        {QStringLiteral("sync_stale"), QStringLiteral("sync")},
        {QStringLiteral("sync"), QStringLiteral("sync")},
    };
    // A type without an entry, including an empty one, gets the general icon, so new types need no
    // change here to be shown.
    return icons.value(type, QStringLiteral("notifications"));
}

QString bellBadgeText(qint64 count, const frame::GymContext& ctx)
{
    // Zero and negative counts give an empty label. Larger ones are capped before formatting: 7
    // stays 7, while 99 and 120 both become 99.
    if (count <= 0) return {};
    return frame::formatCount(ctx, std::min(count, kBadgeCap));
}

QString bellTooltip(qint64 count, const frame::GymContext& ctx, bool english)
{
    // A form left empty has no text of its own: two and few are empty for English, many for both
    // languages. The tooltip is not capped like the badge, so 120 unread entries give 99 on the
    // badge and 120 here.
    const frame::PluralForms forms{.zero = tx::unreadZero.pick(english),
                                   .one = tx::unreadOne.pick(english),
                                   .two = english ? std::nullopt : std::optional(tx::unreadTwo.pick(english)),
                                   .few = english ? std::nullopt : std::optional(tx::unreadFew.pick(english)),
                                   .many = std::nullopt,
                                   .other = tx::unreadOther.pick(english)};
    const QString language = english ? QStringLiteral("en") : QStringLiteral("ar");
    QString text = frame::selectPluralForm(count, language, forms);
    text.replace(QStringLiteral("{n}"), frame::formatPlainCount(count));
    // Digits are localized last, over the finished text, so that the "1" written into the English
    // singular text goes through the same step as an inserted count.
    return ctx.localizeDigits(text);
}

NotificationItem notificationItemOf(const db::UserNotificationRow& row)
{
    NotificationItem item;
    item.id = row.id;
    item.type = row.type;
    item.title = row.title;
    item.body = row.body;
    // The local table keeps the data in encoded form, unlike a server entry, whose map is copied
    // as it is. A row without a read time leaves readAt empty, which is what marks the item
    // unread.
    item.data = sync::decodeNotificationData(row.data);
    if (row.readAt) item.readAt = row.readAt->toQDateTime();
    item.createdAt = row.createdAt.toQDateTime();
    return item;
}

NotificationItem notificationItemOf(const server::UserNotification& n)
{
    return {.id = n.id,
            .type = n.type,
            .title = n.title,
            .body = n.body,
            .data = n.data,
            .readAt = n.readAt,
            .createdAt = n.createdAt};
}

QList<NotificationItem> notificationItems(const QList<db::UserNotificationRow>& local,
                                          const QList<server::UserNotification>& more)
{
    QList<NotificationItem> out;
    // Holds the ids already placed, so a local row wins over a fetched copy and overlapping pages
    // add an entry once. Local ids 9, 8 and fetched ids 8, 7, 7 give 9, 8, 7.
    QSet<qint64> listed;
    out.reserve(local.size() + more.size());
    for (const db::UserNotificationRow& row : local) {
        out.append(notificationItemOf(row));
        listed.insert(row.id);
    }
    for (const server::UserNotification& n : more) {
        if (listed.contains(n.id)) continue;
        out.append(notificationItemOf(n));
        listed.insert(n.id);
    }
    return out;
}

frame::PushMessage pushMessageOf(const NotificationItem& item)
{
    // The data is copied first and then corrected, so the row's own type replaces one found in the
    // data. Data with gym_id, type "sync" and route "/sync" on a row of type "payment_recorded"
    // keeps the route, loses gym_id and carries "payment_recorded" as its type. A row with an
    // empty type leaves the message data without one.
    frame::PushMessage m;
    m.title = item.title;
    m.body = item.body;
    for (auto it = item.data.cbegin(); it != item.data.cend(); ++it) m.data.insert(it.key(), it.value());
    // A row belongs to this desk's gym whatever its data says.
    m.data.remove(QStringLiteral("gym_id"));
    m.data.remove(QStringLiteral("type"));
    if (!item.type.isEmpty()) {
        m.data.insert(QStringLiteral("type"), item.type);
        m.type = item.type;
    }
    // The opener reads the type and the route from these fields, not from the data.
    const QString route = item.data.value(QStringLiteral("route"));
    if (!route.isEmpty()) m.route = route;
    return m;
}

QVariantMap notificationTileView(const NotificationItem& item, const frame::GymContext& ctx, bool english)
{
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("key"), QStringLiteral("notification-%1").arg(item.id)},
            {QStringLiteral("iconName"), notificationIconFor(item.type)},
            {QStringLiteral("title"), item.title},
            {QStringLiteral("body"), item.body},
            {QStringLiteral("time"), ctx.formatDateTime(item.createdAt)},
            {QStringLiteral("unread"), !item.readAt.has_value()},
            {QStringLiteral("unreadLabel"), tx::unread.pick(english)}};
}

// ---- The bell ---------------------------------------------------------------------------

NotificationsBellController::NotificationsBellController(QObject* parent) : QObject(parent) {}

void NotificationsBellController::setApp(QObject* app)
{
    // Setting the same app again must stop here, or the providers' signals would be connected a
    // second time.
    if (app_ == app) return;
    app_ = app;
    if (auto* c = frame::AppScope::containerFor(app)) setContainer(c);
    emit changed();
}

void NotificationsBellController::setContainer(frame::ProviderContainer* c)
{
    c_ = c;
    if (!c_) return;
    // The count, the language and the gym's formatting together decide the badge and tooltip, so a
    // change in one of them has to make QML read the properties again.
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{&c_->read(sync::unreadBadgeCountProvider),
                                                                      &c_->read(frame::localeProvider),
                                                                      &c_->read(frame::gymContextProvider)}) {
        connect(n, &frame::Notifier::changed, this, &NotificationsBellController::changed);
    }
    emit changed();
}

qint64 NotificationsBellController::count() const
{
    return c_ ? c_->read(sync::unreadBadgeCountProvider).value() : 0;
}

QString NotificationsBellController::badge() const
{
    if (!c_) return {};
    return bellBadgeText(count(), c_->read(frame::gymContextProvider).value());
}

QString NotificationsBellController::tooltip() const
{
    if (!c_) return {};
    return bellTooltip(count(), c_->read(frame::gymContextProvider).value(), englishIn(*c_));
}

void NotificationsBellController::open()
{
    emit locationRequested(notificationsLocation);
}

// ---- The screen -------------------------------------------------------------------------

NotificationsScreenController::NotificationsScreenController(QObject* parent) : QObject(parent) {}

void NotificationsScreenController::setApp(QObject* app)
{
    // A repeated app returns before a second set of connections and another refresh are made.
    if (app_ == app) return;
    app_ = app;
    frame::ProviderContainer* c = frame::AppScope::containerFor(app);
    if (!c) return;
    // The ports capture the container as a plain pointer, so it must outlive their use. They look
    // providers up at call time, which lets a later change of session, language or gym context
    // take effect without new ports.
    NotificationsScreenPorts p;
    // Each call keeps the repository it started with, whatever the container makes meanwhile.
    p.refresh = [c]() -> QCoro::Task<server::NotificationsPage> {
        const auto repository = c->read(sync::notificationsRepositoryProvider).shared();
        co_return co_await repository->refresh();
    };
    p.fetchPage = [c](QString cursor) -> QCoro::Task<server::NotificationsPage> {
        const auto repository = c->read(sync::notificationsRepositoryProvider).shared();
        co_return co_await repository->fetchPage(std::move(cursor));
    };
    p.markRead = [c](qint64 id) -> QCoro::Task<void> {
        const auto repository = c->read(sync::notificationsRepositoryProvider).shared();
        co_await repository->markRead(id);
    };
    p.markAllRead = [c]() -> QCoro::Task<void> {
        const auto repository = c->read(sync::notificationsRepositoryProvider).shared();
        co_await repository->markAllRead();
    };
    p.open = [c](const frame::PushMessage& m) { c->read(frame::openPushMessageProvider)(m); };
    p.unreadCount = [c] { return c->read(sync::unreadBadgeCountProvider).value(); };
    p.isOwner = [c] { return signedInRole(*c) == frame::UserRole::owner; };
    p.gymContext = [c] { return c->read(frame::gymContextProvider).value(); };
    p.english = [c] { return englishIn(*c); };
    setPorts(std::move(p));

    auto& list = c->read(sync::notificationsListProvider);
    // A list that has a value is shown whatever its phase, so an error after rows have arrived
    // does not replace them with the failure screen. Only a list without a value is split into
    // failed and loading.
    auto follow = [this, &list] {
        if (list.hasValue()) {
            setLocal(list.value());
        } else if (list.phase() == sync::NotificationListQuery::Phase::Error) {
            setFailed();
        } else {
            setLoading();
        }
    };
    connect(&list, &frame::Notifier::changed, this, follow);
    // The connection reports later changes only; this call takes over the state the list already
    // has. It comes after setPorts because rows() needs the gymContext port to build anything.
    follow();
    // The session is watched here, unlike in the bell, because showPreferences depends on the
    // signed-in role.
    for (frame::Notifier* n : std::initializer_list<frame::Notifier*>{
             &c->read(sync::unreadBadgeCountProvider), &c->read(frame::localeProvider),
             &c->read(frame::gymContextProvider), &c->read(frame::sessionProvider)}) {
        connect(n, &frame::Notifier::changed, this, &NotificationsScreenController::changed);
    }
    reload();
}

void NotificationsScreenController::setPorts(NotificationsScreenPorts ports)
{
    ports_ = std::move(ports);
    emit changed();
}

void NotificationsScreenController::setLoading()
{
    state_ = State::loading;
    emit changed();
}

void NotificationsScreenController::setLocal(QList<db::UserNotificationRow> rows)
{
    local_ = std::move(rows);
    state_ = State::loaded;
    emit changed();
}

void NotificationsScreenController::setFailed()
{
    // The rows in local_ are kept, but rows() returns nothing until a later setLocal puts the
    // state back to loaded.
    state_ = State::failed;
    emit changed();
}

QString NotificationsScreenController::body() const
{
    switch (state_) {
    case State::loading:
        return QStringLiteral("loading");
    case State::failed:
        return QStringLiteral("failure");
    case State::loaded:
        break;
    }
    // The empty state waits for a running refresh: it may bring the first rows.
    return local_.isEmpty() && !refreshing_ ? QStringLiteral("empty") : QStringLiteral("list");
}

QVariantList NotificationsScreenController::rows() const
{
    QVariantList out;
    if (state_ != State::loaded || !ports_.gymContext) return out;
    // Read once per call, so all tiles of one list are formatted with the same gym settings.
    const frame::GymContext ctx = ports_.gymContext();
    for (const NotificationItem& item : items()) out.append(notificationTileView(item, ctx, english()));
    return out;
}

bool NotificationsScreenController::showCaption() const
{
    // Shown only over saved rows, while no refresh is running and none has succeeded since this
    // controller was made.
    return !refreshed_ && !refreshing_ && state_ == State::loaded && !local_.isEmpty();
}

bool NotificationsScreenController::canMarkAllRead() const
{
    // The total comes from the unread count rather than the listed rows, so the action can be
    // offered for entries on pages not fetched yet.
    return ports_.unreadCount && ports_.unreadCount() > 0;
}

bool NotificationsScreenController::showPreferences() const
{
    return ports_.isOwner && ports_.isOwner();
}

QVariantMap NotificationsScreenController::texts() const
{
    const bool en = english();
    return {{QStringLiteral("title"), tx::title.pick(en)},
            {QStringLiteral("markAllRead"), tx::markAllRead.pick(en)},
            {QStringLiteral("preferences"), tx::preferences.pick(en)},
            {QStringLiteral("emptyTitle"), tx::emptyTitle.pick(en)},
            {QStringLiteral("emptyBody"), tx::emptyBody.pick(en)},
            {QStringLiteral("showMore"), tx::showMore.pick(en)},
            {QStringLiteral("failure"), tx::failure.pick(en)},
            {QStringLiteral("caption"), tx::savedCaption.pick(en)}};
}

void NotificationsScreenController::reload()
{
    // One refresh runs at a time. A QCoro task starts at once and runs to its first suspension, so
    // refreshing_ is already true when runReload returns, and dropping the task object does not
    // cancel it.
    if (refreshing_ || !ports_.refresh) return;
    auto detached = runReload();
    Q_UNUSED(detached);
}

QCoro::Task<void> NotificationsScreenController::runReload()
{
    QPointer<NotificationsScreenController> self(this);
    // The local copy keeps the callable and its captures alive across the await, even if setPorts
    // replaces the ports or the controller is destroyed.
    const auto refresh = ports_.refresh;
    refreshing_ = true;
    emit changed();
    std::optional<server::NotificationsPage> page;
    try {
        page = co_await refresh();
    } catch (...) {
        // Whatever failed (no connection, a server error, a page that does not read),
        // the saved rows stay on screen and the caption says they may be old.
        logFailure("refreshing the notifications", std::current_exception());
    }
    // The controller may have been destroyed during the await; no member may be touched before
    // this check.
    if (!self) co_return;
    if (page) {
        // A new first page starts paging afresh, so the older pages and their cursor go together.
        // The page's items are not stored here: the screen's newest rows come from local_. After a
        // failure all three members stay as they were.
        more_.clear();
        nextCursor_ = page->nextCursor && !page->nextCursor->isEmpty() ? page->nextCursor : std::nullopt;
        refreshed_ = true;
    }
    refreshing_ = false;
    emit changed();
}

void NotificationsScreenController::loadMore()
{
    // Without a cursor there is no further page, and the loadingMore_ check keeps a double press
    // from fetching and appending the same page twice.
    if (!nextCursor_ || loadingMore_ || !ports_.fetchPage) return;
    auto detached = runLoadMore(*nextCursor_);
    Q_UNUSED(detached);
}

QCoro::Task<void> NotificationsScreenController::runLoadMore(QString cursor)
{
    QPointer<NotificationsScreenController> self(this);
    const auto fetchPage = ports_.fetchPage;
    loadingMore_ = true;
    emit changed();
    std::optional<server::NotificationsPage> page;
    try {
        page = co_await fetchPage(std::move(cursor));
    } catch (...) {
        logFailure("fetching older notifications", std::current_exception());
    }
    if (!self) co_return;
    // A failed fetch keeps the cursor, so "Show more" stays and the next press asks for the same
    // page. An empty cursor or hasMore being false ends the paging and hides the button.
    if (page) {
        more_.append(page->items);
        nextCursor_ =
            page->hasMore && page->nextCursor && !page->nextCursor->isEmpty() ? page->nextCursor : std::nullopt;
    }
    loadingMore_ = false;
    emit changed();
}

void NotificationsScreenController::markAllRead()
{
    if (!ports_.markAllRead) return;
    auto detached = runMarkAllRead();
    Q_UNUSED(detached);
}

QCoro::Task<void> NotificationsScreenController::runMarkAllRead()
{
    QPointer<NotificationsScreenController> self(this);
    const auto mark = ports_.markAllRead;
    try {
        co_await mark();
    } catch (...) {
        logFailure("marking every notification read", std::current_exception());
        co_return;
    }
    if (!self) co_return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Fetched entries live only in memory, so they are stamped here once the call has succeeded.
    // Local rows are left alone; their changes arrive through setLocal.
    for (server::UserNotification& n : more_) {
        if (!n.readAt) n.readAt = now;
    }
    emit changed();
}

void NotificationsScreenController::openItem(qint64 id)
{
    // The merged list is searched because the tapped row may come from either source. An id no
    // longer listed, for example after a refresh dropped the older pages, does nothing.
    const QList<NotificationItem> all = items();
    const auto it = std::find_if(all.cbegin(), all.cend(), [id](const NotificationItem& i) { return i.id == id; });
    if (it == all.cend()) return;
    const NotificationItem item = *it;
    if (!item.readAt && ports_.markRead) {
        auto detached = markReadDetached(ports_.markRead, id);
        Q_UNUSED(detached);
    }
    if (id > 0) {
        bool changedMore = false;
        // A fetched entry is shown as read at once, without waiting for the detached mark to
        // succeed. The signal is sent only if an entry really changed, so tapping a read row or
        // one held only in local_ causes no rebuild here.
        for (server::UserNotification& n : more_) {
            if (n.id == id && !n.readAt) {
                n.readAt = QDateTime::currentDateTimeUtc();
                changedMore = true;
            }
        }
        if (changedMore) emit changed();
    }
    if (ports_.open) ports_.open(pushMessageOf(item));
}

void NotificationsScreenController::openPreferences()
{
    // The role is checked again at the press, since QML can invoke this whether or not the button
    // is shown.
    if (!showPreferences()) return;
    emit pushRequested(notificationPreferencesLocation);
}

}  // namespace korvane::syncviews
