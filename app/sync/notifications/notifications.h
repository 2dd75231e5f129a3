#pragma once
// The gym's notifications kept on this desk: the newest 50 of the server's list plus
// local-only copies of push messages shown while the app was open (negative ids).
// The repository is the only writer of user_notifications.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/server/api_client.h"
#include "app/server/models.h"
#include "app/subscriptions/data/plans_repository.h"

#include <QJsonObject>
#include <QMap>

#include <memory>
#include <vector>

namespace korvane::sync {

// Copies the object with "data" turned into a map of texts: nulls dropped, numbers and
// booleans as their text; a "data" that is absent or not an object becomes {}.
QJsonObject normalizeNotificationJson(const QJsonObject& notification);
// A row's data text back to a map; text that is not a JSON object gives {}.
QMap<QString, QString> decodeNotificationData(const QString& text);

class NotificationsRepository : public std::enable_shared_from_this<NotificationsRepository> {
public:
    NotificationsRepository(db::AppDatabase& database, server::ApiClient& api);

    // The first server page, stored in one transaction; nothing is written on a failure.
    QCoro::Task<server::NotificationsPage> refresh();
    // An older page; writes nothing.
    QCoro::Task<server::NotificationsPage> fetchPage(QString cursor);
    QCoro::Task<void> markRead(qint64 id);
    QCoro::Task<void> markAllRead();
    // A local-only row (id = minus the creation time in ms); blank messages are not stored.
    QCoro::Task<void> storePushMessage(frame::PushMessage message);
    QCoro::Task<void> trimToNewest();

    // How many rows the desk keeps.
    static constexpr int kKept = 50;

private:
    // Runs on `db`: inside the refresh's transaction, or on its own.
    static QCoro::Task<void> trimIn(db::DbExecutor& db);

    db::AppDatabase* database_;
    server::ApiClient* api_;
};

// The sync_state key of the last good refresh.
inline const QString notificationsRefreshedAtKey = QStringLiteral("notifications_refreshed_at");

class NotificationsRepositoryHolder : public frame::Notifier {
    Q_OBJECT
public:
    explicit NotificationsRepositoryHolder(frame::ProviderContainer& c);
    NotificationsRepository& repository() const { return *current_; }
    std::shared_ptr<NotificationsRepository> shared() const { return current_; }

private:
    std::shared_ptr<NotificationsRepository> current_;
};

using NotificationListQuery = subscriptions::WatchedQuery<QList<db::UserNotificationRow>>;
using NotificationCountQuery = subscriptions::WatchedQuery<qint64>;
using NotificationsRefreshedQuery = subscriptions::WatchedQuery<bool>;

extern const frame::Provider<NotificationsRepositoryHolder> notificationsRepositoryProvider;
// The 50 newest rows, created_at descending, then id descending.
extern const frame::Provider<NotificationListQuery> notificationsListProvider;
extern const frame::Provider<NotificationCountQuery> localUnreadCountProvider;
// Whether "notifications_refreshed_at" is stored (a refresh succeeded since the last wipe).
extern const frame::Provider<NotificationsRefreshedQuery> notificationsRefreshedProvider;
// The bell's count: the local count, or the session's when larger until the first refresh.
extern const frame::Provider<frame::Computed<qint64>> unreadBadgeCountProvider;

// Binds the after-sync refresh to the repository; added at start-up with the others.
std::vector<frame::ProviderOverride> notificationsBindings();

}  // namespace korvane::sync
