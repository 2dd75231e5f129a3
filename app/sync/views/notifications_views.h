#pragma once
// The notifications bell of the check-in screen and the notifications screen: the
// badge and its tooltip, the rows (the local copy, then older server pages fetched with
// "Show more"), the refresh when the screen opens, read marks, and the tap that hands a
// row to the app's one message opener.
#include "app/frame/gym_context.h"
#include "app/frame/provider.h"
#include "app/frame/sync_scheduler.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#ifndef Q_MOC_RUN
#include "app/database/rows.h"
#include "app/server/models.h"
#endif

namespace korvane::syncviews {

inline const QString notificationsLocation = QStringLiteral("/settings/notifications");
inline const QString notificationPreferencesLocation = QStringLiteral("/settings/notifications/preferences");

// The icon of a notification type, from the app's icon family.
QString notificationIconFor(const QString& type);

// The badge's label: "" for no unread entry, else the count up to 99 in the gym's digits.
QString bellBadgeText(qint64 count, const frame::GymContext& ctx);
// "No unread notifications", "1 unread notification", … in the gym's digits.
QString bellTooltip(qint64 count, const frame::GymContext& ctx, bool english);

// One row of the screen, from the local table or from an older server page.
struct NotificationItem {
    qint64 id = 0;
    QString type{};
    QString title{};
    QString body{};
    QMap<QString, QString> data{};
    std::optional<QDateTime> readAt{};
    QDateTime createdAt{};

    bool operator==(const NotificationItem&) const = default;
};
NotificationItem notificationItemOf(const db::UserNotificationRow& row);
NotificationItem notificationItemOf(const server::UserNotification& n);
// The local rows in their order, then the fetched ones whose id no local row has.
QList<NotificationItem> notificationItems(const QList<db::UserNotificationRow>& local,
                                          const QList<server::UserNotification>& more);
// What a tapped row hands to the opener: its texts, type, data and route; no gym.
frame::PushMessage pushMessageOf(const NotificationItem& item);

// A row as the tile shows it.
QVariantMap notificationTileView(const NotificationItem& item, const frame::GymContext& ctx, bool english);

class NotificationsBellController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(qint64 count READ count NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
public:
    explicit NotificationsBellController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    void setApp(QObject* app);
    void setContainer(frame::ProviderContainer* c);

    qint64 count() const;
    QString badge() const;
    QString tooltip() const;

    // The press: the notifications screen in place of the current location.
    Q_INVOKABLE void open();

signals:
    void changed();
    void locationRequested(const QString& location);

private:
    QPointer<QObject> app_;
    frame::ProviderContainer* c_ = nullptr;
};

// What the screen needs from the app; tests may hand in their own.
struct NotificationsScreenPorts {
    std::function<QCoro::Task<server::NotificationsPage>()> refresh;
    std::function<QCoro::Task<server::NotificationsPage>(QString)> fetchPage;
    std::function<QCoro::Task<void>(qint64)> markRead;
    std::function<QCoro::Task<void>()> markAllRead;
    std::function<void(const frame::PushMessage&)> open;
    std::function<qint64()> unreadCount;
    std::function<bool()> isOwner;
    std::function<frame::GymContext()> gymContext;
    std::function<bool()> english;
};

class NotificationsScreenController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NotificationsController)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY changed)
    // "loading", "failure", "empty", "list"
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool showMore READ showMore NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool showCaption READ showCaption NOTIFY changed)
    Q_PROPERTY(bool canMarkAllRead READ canMarkAllRead NOTIFY changed)
    Q_PROPERTY(bool showPreferences READ showPreferences NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit NotificationsScreenController(QObject* parent = nullptr);
    QObject* app() const { return app_; }
    // Binds the app's providers and starts the first refresh.
    void setApp(QObject* app);
    void setPorts(NotificationsScreenPorts ports);
    // The local list as the watched query gives it.
    void setLoading();
    void setLocal(QList<db::UserNotificationRow> rows);
    void setFailed();

    QString body() const;
    QVariantList rows() const;
    QList<NotificationItem> items() const { return notificationItems(local_, more_); }
    bool showMore() const { return nextCursor_.has_value(); }
    bool loadingMore() const { return loadingMore_; }
    bool refreshing() const { return refreshing_; }
    bool refreshed() const { return refreshed_; }
    bool showCaption() const;
    bool canMarkAllRead() const;
    bool showPreferences() const;
    QVariantMap texts() const;

    // Each starts its work and returns at once; nothing it throws reaches the caller.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void openItem(qint64 id);
    Q_INVOKABLE void openPreferences();

signals:
    void changed();
    void pushRequested(const QString& location);

private:
    QCoro::Task<void> runReload();
    QCoro::Task<void> runLoadMore(QString cursor);
    QCoro::Task<void> runMarkAllRead();
    bool english() const { return ports_.english && ports_.english(); }

    QPointer<QObject> app_;
    NotificationsScreenPorts ports_;
    enum class State { loading, failed, loaded } state_ = State::loading;
    QList<db::UserNotificationRow> local_;
    QList<server::UserNotification> more_;
    std::optional<QString> nextCursor_;
    bool loadingMore_ = false;
    bool refreshing_ = false;
    bool refreshed_ = false;
};

}  // namespace korvane::syncviews
