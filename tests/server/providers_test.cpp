// The server connection wired through the provider container: device id from the
// local database, language from the locale, the 401 sign-out and the version
// headers reaching the update status.
#include "app/database/app_database.h"
#include "app/database/sync_state.h"
#include "app/frame/frame_providers.h"
#include "app/server/server_providers.h"
#include "app/settings/core/update_providers.h"
#include "recording_server.h"
#include "server/task_wait.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace korvane;
using korvane::test::RecordingServer;
using korvane::test::Reply;
using korvane::test::wait;

namespace {

// Builds a container whose preferences, database, secure store and server address are local to the
// test, then adds the real server and update bindings on top. Tests drive the client through the
// container and look at both ends: what the recorder received and what the stores hold.
class ServerProviders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ownership passes to the container through the unique_ptr in the override below; the
        // fixture keeps a plain pointer to inspect the stored values.
        auto* fake = new test::FakeSecureStore();
        secure = fake;
        settings::DeploymentSettings deployment;
        deployment.apiBaseUrl = recorder.baseUrl();
        // The web address has no API path. The update test expects its download link to be built
        // on this origin.
        deployment.webBaseUrl = QUrl(recorder.origin());

        std::vector<frame::ProviderOverride> o{
            frame::overrideWithObject(frame::sharedPreferencesProvider,
                                      std::make_unique<frame::PreferencesStore>(dir.filePath("prefs.ini"))),
            frame::overrideWithValue(frame::platformInfoProvider,
                                     frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-9"}),
            frame::overrideWith(
                frame::appDatabaseProvider,
                [this](frame::ProviderContainer&) { return db::AppDatabase::open(dir.filePath("db.sqlite")); }),
            frame::overrideWithObject(server::secureStoreProvider, std::unique_ptr<server::SecureStore>(fake)),
            frame::overrideWithValue(settings::deploymentSettingsProvider, deployment),
        };
        for (auto& b : server::serverBindings()) o.push_back(std::move(b));
        for (auto& b : settings::updateBindings()) o.push_back(std::move(b));
        container = std::make_unique<frame::ProviderContainer>(std::move(o));
    }
    void TearDown() override
    {
        // The database is closed and waited for while the container that provides it still exists,
        // and before the temporary directory holding its file is removed.
        wait(container->read(frame::appDatabaseProvider).close());
        container.reset();
    }

    // Declared first and so destroyed last, after the recorder and the container whose files lie
    // in it.
    QTemporaryDir dir;
    RecordingServer recorder;
    // Not owned; it dangles once TearDown has reset the container.
    test::FakeSecureStore* secure = nullptr;
    std::unique_ptr<frame::ProviderContainer> container;
};

}  // namespace

TEST_F(ServerProviders, RequestsCarryTheStoredDeviceIdAndCurrentLanguage)
{
    server::ApiClient& api = container->read(server::apiClientProvider);
    wait(api.logout());
    // Read after the request has gone out, then compared with the header that was sent. The
    // dereference relies on an id having been stored by then.
    const QString stored = *wait(db::readSyncStateValue(container->read(frame::appDatabaseProvider), "device_id"));
    auto r = recorder.last();
    EXPECT_EQ(r.header("X-Device-Id"), stored.toStdString());
    EXPECT_EQ(r.header("X-App-Version"), "1.0.0");
    // No locale has been set in the fresh preferences, so this is the language used by default.
    EXPECT_EQ(r.header("Accept-Language"), "ar");

    // The client object is the same one as before, so the new header shows that the language is
    // looked up again after the client is built.
    wait(container->read(frame::localeProvider).setLocale("en"));
    wait(api.markAllNotificationsRead());
    EXPECT_EQ(recorder.last().header("Accept-Language"), "en");
}

TEST_F(ServerProviders, RejectedTokenIsDeletedByTheDefaultCallback)
{
    wait(container->read(frame::tokenStoreProvider).save("tok-9"));
    EXPECT_EQ(secure->values.value("auth.token"), QStringLiteral("tok-9"));
    server::ApiClient& api = container->read(server::apiClientProvider);
    // One scripted 401 is queued; later requests would get the default reply again.
    recorder.enqueue(Reply{401, R"({"error":{"code":"unauthenticated"}})"});
    EXPECT_THROW(wait(api.logout()), server::ApiException);
    EXPECT_EQ(recorder.last().header("Authorization"), "Bearer tok-9");
    // The exception can reach the caller before the deletion has finished, so the test polls
    // instead of checking once.
    ASSERT_TRUE(test::spinUntil([&] { return !secure->values.contains("auth.token"); }));
    EXPECT_EQ(wait(container->read(server::secureTokenStoreProvider).read()), std::nullopt);
    // The stored token and the one the token store hands out synchronously are checked separately,
    // since clearing one does not prove that the other is gone.
    EXPECT_FALSE(container->read(frame::tokenStoreProvider).token().has_value());
}

TEST_F(ServerProviders, VersionHeadersDriveTheUpdateStatus)
{
    server::ApiClient& api = container->read(server::apiClientProvider);
    auto& status = container->read(frame::updateStatusProvider);
    EXPECT_EQ(status.state(), frame::AppUpdateStatus::none);
    // The app reports version 1.0.0, which is below the minimum of 1.1.0, so the update is
    // required and not merely available.
    recorder.enqueue(Reply{200, "{}", "application/json", {{"x-app-latest", "1.2.0"}, {"x-app-min", "1.1.0"}}});
    wait(api.logout());
    ASSERT_TRUE(test::spinUntil([&] { return status.state() == frame::AppUpdateStatus::required; }));
    auto& prefs = container->read(frame::sharedPreferencesProvider);
    // The saved link gets its own wait, because the status may change before the preferences are
    // written.
    ASSERT_TRUE(test::spinUntil([&] { return prefs.getString("app_update.url").has_value(); }));
    EXPECT_EQ(prefs.getString("app_update.latest"), QStringLiteral("1.2.0"));
    EXPECT_EQ(prefs.getString("app_update.url"), recorder.origin() + "/download/korvane-setup.exe");
}

TEST_F(ServerProviders, BannerShowsForAnAvailableUpdateUntilClosed)
{
    server::ApiClient& api = container->read(server::apiClientProvider);
    auto& banner = container->read(settings::showUpdateBannerProvider);
    EXPECT_FALSE(banner.value());
    // Version 1.0.0 lies between the minimum 0.9.0 and the latest 1.2.0, so the update is
    // available but not required.
    recorder.enqueue(Reply{200, "{}", "application/json", {{"x-app-latest", "1.2.0"}, {"x-app-min", "0.9.0"}}});
    wait(api.logout());
    ASSERT_TRUE(test::spinUntil([&] { return banner.value(); }));
    EXPECT_EQ(container->read(frame::updateStatusProvider).state(), frame::AppUpdateStatus::available);
    wait(container->read(settings::updateDismissedAtProvider).set(QDateTime::currentDateTimeUtc()));
    // Checked without polling: the banner must already be hidden when the awaited write of the
    // dismissal time returns.
    EXPECT_FALSE(banner.value());
}
