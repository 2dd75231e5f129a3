/*
 * Lets a test drive the push service through a real provider container while only its edges are
 * replaced. The constructor installs the overrides, builds the container and connects the
 * recorders, so they are in place before a test triggers anything. A test then creates the
 * service, changes the session or start-up flag, or emits the fake platform's signals, and reads
 * what arrived in the harness's lists and counters. Those callbacks all write into the harness
 * itself, so the container has to be shut down before the harness's members go.
 */
#pragma once
// A container with the push service over a controllable session, start-up flag and
// platform; navigation, syncs, stored messages, snack bars and launched links recorded.
#include "app/frame/frame_providers.h"
#include "app/settings/core/update_providers.h"
#include "app/sync/notifications/push_messages.h"
#include "platform/plugins/api/services.h"
#include "platform/plugins/url_launcher/qt_url_launcher.h"
#include "tests/support/async_test.h"
#include "tests/support/published_service.h"

#include <QTemporaryDir>

#include <memory>

namespace korvane::test {

// The plug-in's own launcher, with the system call replaced by a record.
class RecordingLauncher : public platform::QtUrlLauncher {
public:
    // The callback captures `this` while the base is being built, before `launched` exists, so it
    // may run only once construction is over. Returning true reports each launch as successful.
    RecordingLauncher()
        : QtUrlLauncher(nullptr, [this](const QUrl& url) {
              launched << url.toString(QUrl::FullyEncoded);
              return true;
          })
    {
    }
    QStringList launched;
};

class FakePushPlatform : public sync::PushPlatform {
public:
    bool supported = true;
    int permissionRequests = 0;
    std::optional<QString> token;
    std::optional<frame::PushMessage> initial;

    QCoro::Task<bool> isSupported() override { co_return supported; }
    // Stays notDetermined even after a request was granted, so the status alone gives the service
    // no reason to skip a second prompt.
    QCoro::Task<sync::PushPermission> permissionStatus() override { co_return sync::PushPermission::notDetermined; }
    QCoro::Task<sync::PushPermission> requestPermission() override
    {
        ++permissionRequests;
        co_return sync::PushPermission::granted;
    }
    QCoro::Task<std::optional<QString>> getToken() override { co_return token; }
    QCoro::Task<std::optional<frame::PushMessage>> initialMessage() override { co_return initial; }
};

struct PushHarness {
    // Declared before the container so that it is destroyed after it: the preferences file lives
    // in here. Each harness gets its own directory, so no "already asked" flag carries over.
    QTemporaryDir dir;
    std::unique_ptr<frame::ProviderContainer> c;
    PublishedService<RecordingLauncher> launcher{platform::kUrlLauncherService};
    // Also null until pushPlatformProvider is first read. To set `initial` before the service
    // starts, read that provider first, then call service(). The container owns the object.
    FakePushPlatform* fakePlatform = nullptr;  // null with the desktop's platform
    QStringList navigation;                    // "go <location>" / "push <name> <paymentId>"
    int syncs = 0;
    QList<frame::PushMessage> stored;
    QList<frame::SnackAction> snacks;

    explicit PushHarness(bool fakePlatformWanted = true, settings::DeploymentSettings deployment = {})
    {
        // An empty webBaseUrl replaces all three addresses, even an apiBaseUrl the caller did set;
        // a test with its own settings must fill in webBaseUrl.
        if (deployment.webBaseUrl.isEmpty()) {
            deployment.apiBaseUrl = QUrl(QStringLiteral("https://api.korvane.example/api/v1"));
            deployment.webBaseUrl = QUrl(QStringLiteral("https://korvane.example"));
            deployment.whatsAppChatUrl = QUrl(QStringLiteral("https://wa.me"));
        }
        std::vector<frame::ProviderOverride> o = sync::pushBindings();
        o.push_back(frame::overrideWithObject(frame::sharedPreferencesProvider,
                                              await(frame::PreferencesStore::open(dir.filePath("prefs.ini")))));
        o.push_back(frame::overrideWithValue(settings::deploymentSettingsProvider, deployment));
        o.push_back(frame::overrideWith(frame::sessionProvider, [](frame::ProviderContainer& pc) {
            return std::make_unique<frame::SessionNotifier>(pc.read(frame::tokenStoreProvider));
        }));
        o.push_back(frame::overrideWith(frame::syncNowProvider, [this](frame::ProviderContainer&) {
            return std::make_unique<frame::SyncCallback>([this] { ++syncs; });
        }));
        o.push_back(frame::overrideWith(sync::storePushMessageProvider, [this](frame::ProviderContainer&) {
            return std::make_unique<sync::StorePushMessage>([this](frame::PushMessage m) -> QCoro::Task<> {
                stored << m;
                // Makes the lambda a coroutine; without it there would be no Task to return.
                co_return;
            });
        }));
        if (fakePlatformWanted) {
            o.push_back(frame::overrideWith(sync::pushPlatformProvider, [this](frame::ProviderContainer&) {
                auto p = std::make_unique<FakePushPlatform>();
                fakePlatform = p.get();
                return p;
            }));
        }
        c = std::make_unique<frame::ProviderContainer>(std::move(o));
        auto& router = c->read(frame::routerProvider);
        QObject::connect(&router, &frame::AppNavigator::goRequested,
                         [this](const QString& location) { navigation << QStringLiteral("go ") + location; });
        QObject::connect(&router, &frame::AppNavigator::pushNamedRequested,
                         [this](const QString& name, const QVariantMap& params) {
                             // A push named "receipt" with paymentId 7 is recorded as "push
                             // receipt 7"; without a paymentId the entry ends in a space.
                             navigation << QStringLiteral("push %1 %2").arg(name, params.value("paymentId").toString());
                         });
        QObject::connect(&c->read(frame::messengerKeyProvider), &frame::AppMessenger::actionMessageRequested,
                         [this](const frame::SnackAction& s) { snacks << s; });
    }
    // Runs while the lists and the launcher are still alive; left to member destruction, the
    // container would go after them, though its callbacks point at them.
    ~PushHarness() { c->dispose(); }

    sync::PushMessagingService& service()
    {
        // Throws std::bad_cast if the provider holds another implementation.
        return dynamic_cast<sync::PushMessagingService&>(c->read(frame::pushMessagingServiceProvider));
    }
    frame::SessionNotifier& session() { return c->read(frame::sessionProvider); }
    // Called without an earlier signOut(), this stands for a restored session; after signOut() it
    // counts as a fresh sign-in, which asks for permission again. Repeating it publishes the
    // session again.
    void signIn(frame::UserRole role, bool mustChangePassword = false)
    {
        session().setData(frame::SessionSnapshot{.role = role,
                                                 .mustChangePassword = mustChangePassword,
                                                 .gymCurrency = QStringLiteral("SYP"),
                                                 .gymCountry = QStringLiteral("SY"),
                                                 .gymId = 5});
    }
    void signOut() { session().setData(std::nullopt); }
    void bootstrapDone() { c->read(frame::bootstrapDoneProvider).setState(true); }
    // Signed in and started: messages open at once.
    void ready(frame::UserRole role)
    {
        // Comes first so that the service is there to see both changes and fakePlatform is set
        // before a test emits on it.
        service();
        bootstrapDone();
        signIn(role);
    }
    // Empty means the flag was never written, which differs from a stored false.
    std::optional<bool> permissionAsked()
    {
        return c->read(frame::sharedPreferencesProvider).getBool(QString::fromLatin1(sync::kPushPermissionAsked));
    }
};

// A null string becomes an absent title or body, while "" is passed on as present but empty.
inline frame::PushMessage message(const QVariantMap& data, const QString& title = {}, const QString& body = {})
{
    return sync::pushMessageFromRemote(title.isNull() ? std::nullopt : std::optional<QString>(title),
                                       body.isNull() ? std::nullopt : std::optional<QString>(body), data);
}

}  // namespace korvane::test
