/*
 * Turns push messages into navigation, banners and stored notifications, and keeps this device's
 * push token registered while someone is signed in. Once attached, the service reacts to session
 * changes, to the end of start-up and to the platform's signals. Messages to open meet in
 * openPushMessage, which parks one in a single slot until start-up and session loading are over.
 * The permission and token work runs as coroutines that nobody awaits, so after a suspension they
 * check that the service still exists and is not disposed before touching it.
 */
#include "app/sync/notifications/push_messages.h"

#include "app/frame/app_localizations.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "app/settings/core/external_links.h"
#include "app/settings/core/update_providers.h"
#include "app/sync/notifications/notifications.h"
#include "app/sync/notifications/push_routing.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>

namespace korvane::sync {

namespace {

// Lets the callers test for presence alone, since a key that is absent and a key with an empty
// text both become nullopt.
std::optional<QString> nonEmptyText(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// An absent key gives an empty text, because a default QVariant converts to one.
QString dataText(const frame::PushMessage& message, const char* key)
{
    return message.data.value(QString::fromLatin1(key)).toString();
}

// A run that nobody awaits: its failure is logged, never thrown into the event loop.
QCoro::Task<> runLoggingPushFailure(QCoro::Task<> task, const char* what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        qWarning("push: %s failed (%s)", what, e.what());
    } catch (...) {
        qWarning("push: %s failed", what);
    }
}

}  // namespace

// Copies the entries as text first and then reads type, route and gym_id from the copy, so the
// fields and the map agree. The number 42 becomes "42", while a nested map, which has no text form
// of its own, becomes compact JSON. An empty entry stays in the data but leaves its field unset.
frame::PushMessage pushMessageFromRemote(const std::optional<QString>& title, const std::optional<QString>& body,
                                         const QVariantMap& data)
{
    frame::PushMessage message{.title = title, .body = body, .data = {}};
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        const QVariant& value = it.value();
        if (!value.isValid() || value.isNull()) {
            continue;
        }
        QString text;
        if (value.canConvert<QString>()) {
            text = value.toString();
        } else {
            text = QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
        }
        message.data.insert(it.key(), text);
    }
    message.type = nonEmptyText(dataText(message, "type"));
    message.route = nonEmptyText(dataText(message, "route"));
    message.gymId = nonEmptyText(dataText(message, "gym_id"));
    return message;
}

// ---- the desktop's platform ----

QCoro::Task<bool> NoPushPlatform::isSupported()
{
    co_return false;
}

QCoro::Task<PushPermission> NoPushPlatform::permissionStatus()
{
    co_return PushPermission::unavailable;
}

QCoro::Task<PushPermission> NoPushPlatform::requestPermission()
{
    co_return PushPermission::unavailable;
}

QCoro::Task<std::optional<QString>> NoPushPlatform::getToken()
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<frame::PushMessage>> NoPushPlatform::initialMessage()
{
    co_return std::nullopt;
}

// Starts the first query at once, so a reader of the provider does not have to call refresh
// itself.
PushPermissionState::PushPermissionState(PushPlatform& platform) : platform_(&platform)
{
    refresh();
}

void PushPermissionState::refresh()
{
    // The QPointer is null once the platform is destroyed; a refresh after that does nothing.
    if (platform_) {
        run(platform_->permissionStatus());
    }
}

// ---- the service ----

PushMessagingService::PushMessagingService(frame::ProviderContainer& c) : c_(c), platform_(c.read(pushPlatformProvider))
{
}

PushMessagingService::~PushMessagingService()
{
    dispose();
}

// May run more than once: the destructor calls it again, by then with an empty list. The flag is
// needed besides the disconnects, because a coroutine already waiting is not stopped by them and
// checks it on resuming.
void PushMessagingService::dispose()
{
    disposed_ = true;
    for (const auto& connection : std::as_const(subscriptions_)) {
        QObject::disconnect(connection);
    }
    subscriptions_.clear();
}

// Connects first and then handles the current state by hand, since a session that is already there
// would send no change signal. Meant to be called once per service: a second call would connect
// every handler again and run each twice.
void PushMessagingService::attach()
{
    auto& session = c_.read(frame::sessionProvider);
    subscriptions_ << connect(&session, &frame::Notifier::changed, this, &PushMessagingService::onSessionChanged);
    subscriptions_ << connect(&c_.read(frame::bootstrapDoneProvider), &frame::Notifier::changed, this,
                              &PushMessagingService::openPendingMessage);
    subscriptions_ << connect(&platform_, &PushPlatform::tokenRefreshed, this, [this](const QString& token) {
        // The old token is forgotten before the upload, so if that fails the next session change
        // finds none registered and tries again.
        registeredToken_.reset();
        runLoggingPushFailure(registerToken(token), "token upload");
    });
    subscriptions_ << connect(&platform_, &PushPlatform::openedMessage, this,
                              [this](const frame::PushMessage& m) { openPushMessage(m); });
    subscriptions_ << connect(&platform_, &PushPlatform::foregroundMessage, this,
                              &PushMessagingService::showPushBanner);
    onSessionChanged();
    runLoggingPushFailure(openInitialMessage(), "initial message");
}

QCoro::Task<> PushMessagingService::openInitialMessage()
{
    QPointer<PushMessagingService> self(this);
    const std::optional<frame::PushMessage> initial = co_await platform_.initialMessage();
    // The pointer is tested before any member is read, because the service may have been destroyed
    // while the platform was answering.
    if (self && !self->disposed_ && initial) {
        self->openPushMessage(*initial);
    }
}

// Loading is tested first, so a session still being restored is not taken for a signed-out one.
PushMessagingService::SessionPhase PushMessagingService::sessionPhase() const
{
    const auto& session = c_.read(frame::sessionProvider);
    if (session.isLoading()) {
        return SessionPhase::loading;
    }
    return session.current() ? SessionPhase::signedIn : SessionPhase::signedOut;
}

void PushMessagingService::onSessionChanged()
{
    if (disposed_) {
        return;
    }
    const std::optional<SessionPhase> previous = lastPhase_;
    const SessionPhase next = sessionPhase();
    // Stored before the early returns, so that the signed-out phase is remembered and the sign-in
    // after it can be recognised.
    lastPhase_ = next;
    if (next == SessionPhase::loading) {
        return;
    }
    // A message parked for the previous user must not open for the next one, and the next sign-in
    // has to upload the token again.
    if (next == SessionPhase::signedOut) {
        registeredToken_.reset();
        pending_.reset();
        return;
    }
    // At start-up the previous phase is empty or loading, so a restored session does not force the
    // permission prompt; it appears then only if it was never asked for.
    const bool freshSignIn = previous == SessionPhase::signedOut;
    if (freshSignIn) {
        registeredToken_.reset();
    }
    // A token already registered makes further session changes cheap: only a missing one starts
    // the work.
    if (!registeredToken_) {
        runLoggingPushFailure(ensurePermissionAndToken(freshSignIn), "permission and token");
    }
    openPendingMessage();
}

void PushMessagingService::openPendingMessage()
{
    if (disposed_ || !pending_) {
        return;
    }
    // The slot is emptied before the message is opened, because openPushMessage may park it again
    // when start-up or the session is not ready. Clearing it afterwards would lose that message.
    const frame::PushMessage message = *std::exchange(pending_, std::nullopt);
    openPushMessage(message);
}

QCoro::Task<> PushMessagingService::ensurePermissionAndToken(bool force)
{
    // Returns before the guard exists, so a second call does not clear the flag that belongs to
    // the run in progress.
    if (busy_) {
        co_return;
    }
    busy_ = true;
    QPointer<PushMessagingService> self(this);
    // Clears busy on every way out, failures included, while the service lives.
    struct BusyGuard {
        QPointer<PushMessagingService>& s;
        ~BusyGuard()
        {
            if (s) {
                s->busy_ = false;
            }
        }
    } guard{self};

    PushPlatform* platform = &platform_;
    const bool supported = co_await platform->isSupported();
    if (!self || disposed_ || !supported) {
        co_return;
    }
    auto& prefs = c_.read(frame::sharedPreferencesProvider);
    const QString asked = QString::fromLatin1(kPushPermissionAsked);
    // An absent preference and a stored false both lead to the prompt. A fresh sign-in asks again
    // even when it is true.
    if (force || prefs.getBool(asked) != true) {
        // Recorded before the request, so a prompt cut short by closing the app still counts as
        // asked.
        co_await prefs.setBool(asked, true);
        if (!self || disposed_) {
            co_return;
        }
        co_await platform->requestPermission();
        if (!self || disposed_) {
            co_return;
        }
        c_.read(pushPermissionProvider).refresh();
    }
    // The answer to the prompt is not examined here; whether there is anything to upload depends
    // only on the platform returning a token.
    const std::optional<QString> token = co_await platform->getToken();
    if (!self || disposed_ || !token) {
        co_return;
    }
    co_await registerToken(*token);
}

QCoro::Task<> PushMessagingService::registerToken(QString token)
{
    if (disposed_ || sessionPhase() != SessionPhase::signedIn) {
        co_return;
    }
    QPointer<PushMessagingService> self(this);
    try {
        // Other exceptions pass through to the logging wrapper. The token is remembered only after
        // the upload returns, so a failure leaves it unset for the retry.
        co_await c_.read(server::apiClientProvider).uploadPushToken(token);
    } catch (const server::ApiException&) {
        // Tried again at the next session change or token refresh.
        co_return;
    }
    if (self && !disposed_) {
        registeredToken_ = token;
    }
}

// Takes the first address that is not empty: the message's own "url", then the stored update
// information, then the deployment's installer address.
void PushMessagingService::openUpdateAddress(const frame::PushMessage& message)
{
    QString address = dataText(message, "url");
    if (address.isEmpty()) {
        const auto& stored = c_.read(settings::updateInfoProvider).state();
        if (stored && !stored->downloadUrl.isEmpty()) {
            address = stored->downloadUrl;
        }
    }
    if (address.isEmpty()) {
        address = c_.read(settings::deploymentSettingsProvider).installerDownloadUrl();
    }
    // An address that did not open is the update screens' to report, not a message's.
    try {
        settings::openExternalAddress(c_, address);
    } catch (const std::exception& e) {
        qWarning("push: the update address did not open (%s)", e.what());
    }
}

// The checks run from general to specific: readiness, update messages, session, payment receipts,
// then an ordinary route. An update message comes before the session check, so it works while
// signed out. Without a session, or while a password change is due, anything else is dropped, not
// parked.
void PushMessagingService::openPushMessage(const frame::PushMessage& message)
{
    if (disposed_) {
        return;
    }
    if (!c_.read(frame::bootstrapDoneProvider).state() || sessionPhase() == SessionPhase::loading) {
        // There is one slot, so a later message replaces an earlier one that is still waiting.
        pending_ = message;
        return;
    }
    if (message.type == QStringLiteral("app_update")) {
        openUpdateAddress(message);
        return;
    }
    const std::optional<frame::SessionSnapshot> session = c_.read(frame::sessionProvider).current();
    if (!session || session->mustChangePassword) {
        return;
    }
    // A message without a gym_id counts as this gym's. With "12" in the message and gym 7 in the
    // session, the ids differ, so the message's route is ignored and the check-in screen opens.
    const bool otherGym = message.gymId && *message.gymId != QString::number(session->gymId);
    const bool owner = session->role == frame::UserRole::owner;
    auto& router = c_.read(frame::routerProvider);

    // Ids from outside count only when they could name a record.
    const QString paymentId = dataText(message, "payment_id");
    // For payment_id 42 and member_id 7 this goes to /members/7 and pushes the receipt on top, so
    // going back leads to the member. An unusable member id falls back to the member list; an
    // unusable payment id skips the branch, and the ordinary routing decides.
    if (!otherGym && message.type == QStringLiteral("payment_recorded") && isLinkRecordId(paymentId)
        && session->role != frame::UserRole::checkin) {
        const QString memberId = dataText(message, "member_id");
        router.go(isLinkRecordId(memberId) ? QStringLiteral("/members/") + memberId : QStringLiteral("/members"));
        router.pushNamed(QStringLiteral("receipt"), {{QStringLiteral("paymentId"), paymentId}});
        c_.read(frame::syncNowProvider)();
        return;
    }
    QString route = otherGym ? QStringLiteral("/checkin") : routeForLink(message.route, owner);
    if (!otherGym && message.type == QStringLiteral("device_offline")) {
        route = owner ? QStringLiteral("/settings") : QStringLiteral("/checkin");
    }
    // Comes after the other choices so that it overrides them: the check-in role lands on its own
    // screen whatever the message asks for.
    if (session->role == frame::UserRole::checkin) {
        route = QStringLiteral("/checkin");
    }
    router.go(route);
    if (!otherGym && message.route && message.route->trimmed() == QStringLiteral("/sync")) {
        c_.read(frame::syncNowProvider)();
    }
}

// Uses the same blank test as NotificationsRepository::storePushMessage, so a message too empty to
// store is not shown either.
void PushMessagingService::showPushBanner(const frame::PushMessage& message)
{
    if (disposed_ || sessionPhase() != SessionPhase::signedIn) {
        return;
    }
    const QString title = message.title.value_or(QString()).trimmed();
    const QString body = message.body.value_or(QString()).trimmed();
    if (title.isEmpty() && body.isEmpty()) {
        return;
    }
    // Not awaited, so the banner does not wait for the database. If the insert fails, for instance
    // on a second message in the same millisecond, that is logged and the banner still appears.
    runLoggingPushFailure(c_.read(storePushMessageProvider)(message), "storing a message");

    const bool english = frame::canonicalLanguageCode(c_.read(frame::localeProvider).state()) == QLatin1String("en");
    QPointer<PushMessagingService> self(this);
    c_.read(frame::messengerKeyProvider)
        .showAction(frame::SnackAction{.title = title,
                                       .text = body,
                                       .actionLabel = pushtexts::view.pick(english),
                                       .onAction =
                                           [self, message] {
                                               if (self) {
                                                   self->openPushMessage(message);
                                               }
                                           },
                                       .durationMs = kPushBannerMs});
}

// ---- providers ----

const frame::Provider<PushPlatform> pushPlatformProvider{
    "pushPlatformProvider", [](frame::ProviderContainer& c) -> std::unique_ptr<PushPlatform> {
        // The cloud messaging client is not part of this build: the desktop's platform
        // stands in everywhere.
        (void)c.read(frame::isDesktopProvider);
        return std::make_unique<NoPushPlatform>();
    }};

const frame::Provider<PushPermissionState> pushPermissionProvider{
    "pushPermissionProvider",
    [](frame::ProviderContainer& c) { return std::make_unique<PushPermissionState>(c.read(pushPlatformProvider)); }};

const frame::Provider<StorePushMessage> storePushMessageProvider{
    "storePushMessageProvider", [](frame::ProviderContainer& c) {
        // The local shared_ptr keeps the repository alive until the row is written, even if the
        // provider gives up its own in the meantime.
        return std::make_unique<StorePushMessage>([&c](frame::PushMessage message) -> QCoro::Task<> {
            std::shared_ptr<NotificationsRepository> repository = c.read(notificationsRepositoryProvider).shared();
            co_await repository->storePushMessage(std::move(message));
        });
    }};

std::vector<frame::ProviderOverride> pushBindings()
{
    std::vector<frame::ProviderOverride> out;
    out.push_back(frame::overrideWith(frame::pushMessagingServiceProvider,
                                      [](frame::ProviderContainer& c) -> std::unique_ptr<frame::PushMessagingService> {
                                          // Attached before it is handed out, so whoever reads the
                                          // provider gets a service that already follows the
                                          // session. Destroying it disposes it, and no separate
                                          // call is needed.
                                          auto service = std::make_unique<PushMessagingService>(c);
                                          service->attach();
                                          return service;
                                      }));
    return out;
}

}  // namespace korvane::sync
