// The development server's WhatsApp link (refusals, the QR code, connected after the
// configured delay, unlinking), export link (a file on loopback, 429 after the hourly
// count) and deletion request, and the WhatsApp page polling it until it links.
#include "app/frame/frame_providers.h"
#include "app/frame/preferences_store.h"
#include "app/server/api_error.h"
#include "app/server/server_providers.h"
#include "app/settings/data/account_actions.h"
#include "app/settings/data/whatsapp_link.h"
#include "app/settings/views/whatsapp_screen.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QImage>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

// Runs the development server on its own thread and talks to it over real HTTP on loopback, while
// the WhatsApp page runs on fake timers. Each test calls start first, which fills the
// configuration, binds a port and begins listening, and then signs in clients by phone number.
// Refusals travel back as exceptions out of await, so a call that merely returns has been
// accepted. Teardown ends the users of the server before the server itself.
constexpr const char* kOwnerPhone = "+963944000001";
constexpr const char* kStaffPhone = "+963944000002";
constexpr const char* kPassword = "owner-pass-1";

// A coroutine that finishes without suspending, for client settings that expect a task. The value
// is taken by copy, so it lives in the coroutine frame and not in the caller's expression.
template <typename T>
QCoro::Task<T> readyValue(T value)
{
    co_return value;
}

class AccountServer : public ::testing::Test {
protected:
    // The page holds a plain pointer to the container, so it goes first, and both go while the
    // server can still answer. Stopping the server lets listen return; the join must follow,
    // because destroying a joinable std::thread ends the process.
    void TearDown() override
    {
        page.reset();
        container.reset();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // Starts the server with one owner and one staff user sharing a password. The map becomes the
    // gym's WhatsApp configuration, so leaving out a key is how a test creates a missing number or
    // provider. An ASSERT here leaves only this helper, not the calling test.
    void start(std::map<std::string, std::string> whatsapp, int connectAfter = 0, int exportsPerHour = 10)
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Test Gym";
        config.gym.slug = "test-gym";
        const std::string hash = devserver::hashPassword(kPassword, 1000);
        config.users.push_back({"Owner", kOwnerPhone, "owner", hash, false});
        config.users.push_back({"Sara", kStaffPhone, "staff", hash, false});
        // The export test looks for this member's name in the downloaded file.
        config.seeds.push_back(
            {"members", {{"id", "m-1"}, {"name", "Ziad Karam"}, {"membership_number", "1"}, {"joined_at", "now"}}});
        config.whatsapp = std::move(whatsapp);
        config.whatsappConnectAfterSeconds = connectAfter;
        config.exportsPerHour = exportsPerHour;
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system choose a free one, so parallel runs don't collide. Binding
        // happens before the thread starts, so the port is known when clients build their address.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });
    }

    // A client signed in as `phone`.
    std::unique_ptr<server::HttpApiClient> client(const char* phone)
    {
        // The token callback and this function share one optional. It is empty while login runs
        // and is filled from the answer, after which later requests of the same client read the
        // new token.
        auto token = std::make_shared<std::optional<QString>>();
        server::ApiClientConfig c;
        c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
        c.deviceId = [] { return readyValue(QStringLiteral("desk-1")); };
        c.appVersion = QStringLiteral("1.0.0");
        c.languageCode = [] { return QStringLiteral("en"); };
        c.token = [token] { return readyValue(*token); };
        c.onUnauthorized = [] {};
        auto http = std::make_unique<server::HttpApiClient>(std::move(c));
        *token = await(http->login({"desk-1", "DESK", "windows", "1.0.0"}, kPassword, phone)).token;
        return http;
    }

    // Returns the code of the refusal the call throws. Without a refusal it records a failure
    // first, so the returned server code can't let the test pass. Exceptions of other types go
    // through to the test framework.
    static server::ApiErrorCode codeOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const server::ApiException& e) {
            return e.code();
        }
        ADD_FAILURE() << "no refusal";
        return server::ApiErrorCode::server;
    }

    QTemporaryDir dir;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<frame::ProviderContainer> container;
    std::unique_ptr<settingsviews::WhatsAppSettingsController> page;
};

TEST_F(AccountServer, LinkingNeedsASavedNumber)
{
    // The provider is there but the number is not, so the refusal has to name the field
    // whatsapp.number, which the form needs to show the error at the right input.
    start({{"status", "unlinked"}, {"provider", "evolution"}});
    auto owner = client(kOwnerPhone);
    try {
        await(owner->linkWhatsApp());
        FAIL() << "linked without a number";
    } catch (const server::ApiException& e) {
        EXPECT_EQ(e.code(), server::ApiErrorCode::validationFailed);
        EXPECT_TRUE(server::fieldErrorOf(e, QStringLiteral("whatsapp.number")).has_value());
    }
}

TEST_F(AccountServer, LinkingNeedsAProviderAndTheOwner)
{
    // Now the number is set and the provider is missing, which is a conflict and not a validation
    // error, since no field of the request is wrong. The staff calls that follow are refused for
    // their role, even the plain read.
    start({{"status", "unlinked"}, {"number", "+963944000000"}});
    auto owner = client(kOwnerPhone);
    EXPECT_EQ(codeOf([&] { await(owner->linkWhatsApp()); }), server::ApiErrorCode::conflict);
    auto staff = client(kStaffPhone);
    EXPECT_EQ(codeOf([&] { await(staff->fetchWhatsApp()); }), server::ApiErrorCode::forbidden);
    EXPECT_EQ(codeOf([&] { await(staff->linkWhatsApp()); }), server::ApiErrorCode::forbidden);
    EXPECT_EQ(codeOf([&] { await(staff->createExportLink()); }), server::ApiErrorCode::forbidden);
}

TEST_F(AccountServer, ALinkShowsAScannableCodeThenConnectsAfterTheDelay)
{
    // A delay of 3600 s keeps the link from connecting during the test, so the later read must
    // still say linking.
    start({{"status", "unlinked"}, {"number", "+963944000000"}, {"provider", "evolution"}}, 3600);
    auto owner = client(kOwnerPhone);
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const server::WhatsAppLink link = await(owner->linkWhatsApp());
    EXPECT_EQ(link.status, server::WhatsAppStatus::linking);
    EXPECT_TRUE(link.qr.startsWith(QStringLiteral("data:image/png;base64,")));
    EXPECT_FALSE(settingsviews::qrImageOf(link.qr).isNull());
    EXPECT_TRUE(link.pairingCode.has_value());
    // The code lives for about a minute. The window of 55 to 65 s leaves room for the time the
    // request takes and for whole-second rounding.
    EXPECT_GE(before.secsTo(link.expiresAt), 55);
    EXPECT_LE(before.secsTo(link.expiresAt), 65);
    // Long before the delay: still linking.
    EXPECT_EQ(await(owner->fetchWhatsApp()).status, server::WhatsAppStatus::linking);
    // Unlinking ends the pending link but keeps the saved number, so the gym can link again
    // without typing it.
    await(owner->unlinkWhatsApp());
    const server::GymWhatsApp after = await(owner->fetchWhatsApp());
    EXPECT_EQ(after.status, server::WhatsAppStatus::unlinked);
    EXPECT_EQ(after.number, QStringLiteral("+963944000000"));
}

TEST_F(AccountServer, ThePagePollsUntilTheServerReportsConnected)
{
    start({{"status", "unlinked"}, {"number", "+963944000000"}, {"provider", "evolution"}}, 0);
    std::optional<server::Gym> gym;
    settings::WhatsAppRepository* repo = nullptr;
    auto timers = std::make_unique<test::FakeTimerService>();
    // Taken before ownership moves into the container, since afterwards this pointer is the test's
    // only way to move the clock. It is valid until the container is reset.
    test::FakeTimerService* clock = timers.get();
    container = std::make_unique<frame::ProviderContainer>(std::vector<frame::ProviderOverride>{
        frame::overrideWithObject(frame::sharedPreferencesProvider,
                                  std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
        frame::overrideWithObject(server::apiClientProvider, std::unique_ptr<server::ApiClient>(client(kOwnerPhone))),
        frame::overrideWithObject(frame::timerServiceProvider, std::unique_ptr<frame::TimerService>(std::move(timers))),
        frame::overrideWith(settings::whatsAppRepositoryProvider, [&](frame::ProviderContainer& c) {
            settings::SessionGymPort port;
            port.gym = [&] { return gym; };
            // The new gym is stored before the repository is told, because it reads the gym back
            // through the port above and would otherwise see the old one.
            port.replaceGym = [&](server::Gym g) -> QCoro::Task<> {
                gym = std::move(g);
                repo->sessionChanged();
                co_return;
            };
            auto r = std::make_unique<settings::WhatsAppRepository>(c.read(server::apiClientProvider), port);
            repo = r.get();
            return r;
        })});
    // The session's gym as the server has it.
    gym = server::Gym::fromJson(
        server::unwrapData(await(container->read(server::apiClientProvider).apiRequest("GET", QStringLiteral("/me"))))
            .value(QStringLiteral("gym"))
            .toObject());
    int pulses = 0;
    page = std::make_unique<settingsviews::WhatsAppSettingsController>();
    page->setContainer(container.get());
    page->pulse = [&] { ++pulses; };
    // Zero delay means the server can report connected at the first poll, yet the link call itself
    // still answers linking, so there is a pending link to check.
    await(page->startLinkTask(false));
    ASSERT_TRUE(page->pendingLink().has_value());
    EXPECT_EQ(gym->whatsapp.status, server::WhatsAppStatus::linking);
    // Advancing the fake clock only triggers the poll. Its HTTP answer arrives in real time, so
    // the test has to spin the event loop until polling stops.
    clock->advance(3000);
    ASSERT_TRUE(spinUntil([&] { return !page->polling(); }));
    EXPECT_EQ(pulses, 1);
    EXPECT_EQ(gym->whatsapp.status, server::WhatsAppStatus::connected);
    EXPECT_TRUE(gym->whatsapp.linkedAt.has_value());
    EXPECT_EQ(page->card().value("kind").toString(), QStringLiteral("connected"));
    // Both must go before the test body ends: the repository's callbacks refer to the local gym
    // and repo, which no longer exist when TearDown runs.
    page.reset();
    container.reset();
}

TEST_F(AccountServer, ExportLinksServeAFileUntilTheHourlyCount)
{
    // The limit is 2 an hour. The two link requests pass with a download between them, and the
    // third is refused, so fetching the file does not use up the count.
    start({}, 0, 2);
    auto owner = client(kOwnerPhone);
    const auto url = await(settings::requestExportLink(*owner));
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->host(), QStringLiteral("127.0.0.1"));
    // A bare client without a sign-in header: the path of the link alone must be enough to get the
    // file.
    httplib::Client files("127.0.0.1", port);
    const auto got = files.Get(url->path().toStdString());
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_NE(got->body.find("Ziad Karam"), std::string::npos);

    EXPECT_TRUE(await(settings::requestExportLink(*owner)).has_value());
    EXPECT_EQ(codeOf([&] { await(settings::requestExportLink(*owner)); }), server::ApiErrorCode::rateLimited);
}

// Requests with a note and without one pass for owner and staff simply by not throwing. A note of
// 1001 characters is refused as a validation error.
TEST_F(AccountServer, DeletionRequestsAreTakenFromEveryRole)
{
    start({});
    auto owner = client(kOwnerPhone);
    auto staff = client(kStaffPhone);
    await(owner->requestAccountDeletion(QStringLiteral("please call")));
    await(staff->requestAccountDeletion(std::nullopt));
    EXPECT_EQ(codeOf([&] { await(staff->requestAccountDeletion(QString(1001, QLatin1Char('x')))); }),
              server::ApiErrorCode::validationFailed);
}

}  // namespace
