#pragma once
// Push messages: the platform's messaging client behind an interface, the service that
// registers this device's token and shows messages that arrive while the app is in
// front, and openPushMessage, the one place that decides where a message (or a tapped
// notification) leads.
#include "app/frame/frame_providers.h"
#include "app/frame/texts.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <optional>

namespace korvane::sync {

namespace pushtexts {
inline constexpr frame::AppText view{"عرض", "View"};
}  // namespace pushtexts

// The preference that records that the permission prompt was asked for.
inline constexpr char kPushPermissionAsked[] = "push.permission_asked";
// How long a message that arrived in front stays on screen.
inline constexpr int kPushBannerMs = 8000;

// A cloud message as the app reads it: every data entry as text (nulls dropped), and
// "type", "route" and "gym_id" taken out, an empty text counting as none.
frame::PushMessage pushMessageFromRemote(const std::optional<QString>& title, const std::optional<QString>& body,
                                         const QVariantMap& data);

enum class PushPermission { granted, notDetermined, denied, unavailable };

// The messaging client. The three streams are signals.
class PushPlatform : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> isSupported() = 0;
    virtual QCoro::Task<PushPermission> permissionStatus() = 0;
    virtual QCoro::Task<PushPermission> requestPermission() = 0;
    virtual QCoro::Task<std::optional<QString>> getToken() = 0;
    // The message that launched the app, if any.
    virtual QCoro::Task<std::optional<frame::PushMessage>> initialMessage() = 0;

signals:
    void tokenRefreshed(const QString& token);
    // Received while the app is in front.
    void foregroundMessage(const korvane::frame::PushMessage& message);
    // The user opened the app from a message.
    void openedMessage(const korvane::frame::PushMessage& message);
};

// The desktop's platform: unsupported; no prompt, token or message ever arrives.
class NoPushPlatform final : public PushPlatform {
    Q_OBJECT
public:
    using PushPlatform::PushPlatform;
    QCoro::Task<bool> isSupported() override;
    QCoro::Task<PushPermission> permissionStatus() override;
    QCoro::Task<PushPermission> requestPermission() override;
    QCoro::Task<std::optional<QString>> getToken() override;
    QCoro::Task<std::optional<frame::PushMessage>> initialMessage() override;
};

// The platform's permission, asked again after each permission request.
class PushPermissionState : public frame::AsyncState<PushPermission> {
public:
    explicit PushPermissionState(PushPlatform& platform);
    void refresh();

private:
    QPointer<PushPlatform> platform_;
};

class PushMessagingService final : public QObject, public frame::PushMessagingService {
    Q_OBJECT
public:
    explicit PushMessagingService(frame::ProviderContainer& c);
    ~PushMessagingService() override;

    // Follows the session and start-up, subscribes to the platform's streams and opens
    // the message that launched the app.
    void attach();
    void dispose();

    void openPushMessage(const frame::PushMessage& message) override;
    // A message that arrived in front: stored among the notifications and shown for 8 s
    // with a "View" action that opens it.
    void showPushBanner(const frame::PushMessage& message);
    // Uploads the token while signed in; a refused upload is forgotten until the next
    // session change or token refresh.
    QCoro::Task<> registerToken(QString token);
    // One run at a time: asks permission when forced or never asked, then registers
    // the platform's token.
    QCoro::Task<> ensurePermissionAndToken(bool force);

    const std::optional<QString>& registeredToken() const { return registeredToken_; }
    bool hasPendingMessage() const { return pending_.has_value(); }

private:
    enum class SessionPhase { loading, signedOut, signedIn };
    SessionPhase sessionPhase() const;
    void onSessionChanged();
    void openPendingMessage();
    QCoro::Task<> openInitialMessage();
    void openUpdateAddress(const frame::PushMessage& message);

    frame::ProviderContainer& c_;
    PushPlatform& platform_;
    bool disposed_ = false;
    bool busy_ = false;
    std::optional<QString> registeredToken_;
    std::optional<frame::PushMessage> pending_;
    std::optional<SessionPhase> lastPhase_;
    QList<QMetaObject::Connection> subscriptions_;
};

// The platform: NoPushPlatform on the desktop (the only platform this build has).
extern const frame::Provider<PushPlatform> pushPlatformProvider;
extern const frame::Provider<PushPermissionState> pushPermissionProvider;
// Stores a message shown in front among the notifications; tests replace it.
using StorePushMessage = std::function<QCoro::Task<>(frame::PushMessage)>;
extern const frame::Provider<StorePushMessage> storePushMessageProvider;

// Binds the frame's push service to the one above.
std::vector<frame::ProviderOverride> pushBindings();

}  // namespace korvane::sync
