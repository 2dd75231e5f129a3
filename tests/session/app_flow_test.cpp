// A new user in the whole app: splash, onboarding once, sign-in against the
// development server, the check-in tab; then a restart offline still signed in.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "app/server/server_providers.h"
#include "app/server/views/session_screens.h"
#include "app/settings/core/update_providers.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/forwarding_store.h"
#include "support/unusable_database.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;

namespace {

// Depth-first search that returns the first match, or null for a null item or no match. It walks
// two trees: findChild follows QObject parents, childItems follows visual parents, and an item can
// hang in the second without being in the first.
template <typename T>
T* findUnder(QQuickItem* item)
{
    if (!item) return nullptr;
    if (auto* o = item->findChild<T*>()) return o;
    for (QQuickItem* child : item->childItems()) {
        if (T* o = findUnder<T>(child)) return o;
    }
    return nullptr;
}

// Runs the whole app in this process against a server on its own thread. dir and secure outlive a
// stopApp, so the next startApp finds the files and the token of the run before; that is what
// makes it a restart.
class SessionAppFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
        qputenv("KORVANE_REDUCE_MOTION", "1");
        devserver::DevConfig config;
        config.gym.name = "Flow Gym";
        config.gym.slug = "flow-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free port, and bind returns the one it got, so parallel
        // runs do not collide.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen blocks until stop is called, hence the thread. Destroying a thread that is still
        // joinable ends the process, so TearDown must join it.
        thread = std::thread([this] { server->listen(); });
    }
    void TearDown() override
    {
        // The app goes first, while its server can still answer; then stop ends listen, and only
        // then can join return.
        stopApp();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        qunsetenv("KORVANE_PROFILE_DIR");
    }

    // The port decides whether the app is online: the bound port reaches the server, while port 1
    // has no server of this test behind it.
    void startApp(int apiPort)
    {
        auto prefs = korvane::test::await(frame::PreferencesStore::open());
        std::vector<frame::ProviderOverride> o =
            korvane::test::deskProviders(std::move(prefs), secure, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(apiPort)));
        view = std::make_unique<QQuickView>();
        view->resize(1280, 800);
        app = root::showAppRoot(*view, std::make_unique<frame::ProviderContainer>(std::move(o)));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->show();
    }
    void stopApp()
    {
        // Makes a second call harmless: TearDown calls this again after tests that stopped the app
        // themselves.
        if (!app) return;
        // Closing has to be awaited while the container that holds the database is alive. The view
        // goes next, so its screens are destroyed before the app they use, and the short spin runs
        // what is still queued.
        korvane::test::await(app->container->read(frame::appDatabaseProvider).close());
        view.reset();
        app.reset();
        korvane::test::spinFor(20);
    }
    QString location() const { return app->controller->router()->location(); }
    bool reaches(const QString& where)
    {
        // The router moves while the event loop runs, so the wait spins the loop instead of
        // sleeping. A timeout gives false, and the caller prints where the app stopped.
        return korvane::test::spinUntil([&] { return location() == where; }, 10000);
    }

    QTemporaryDir dir;
    test::FakeSecureStore secure;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<QQuickView> view;
    // Declared after view, so plain destruction would drop the app first; stopApp resets the two
    // by hand in the other order.
    std::unique_ptr<root::RunningApp> app;
};

}  // namespace

TEST_F(SessionAppFlow, NewUserSignsInLandsOnCheckInAndRestartsOfflineSignedIn)
{
    startApp(port);
    ASSERT_TRUE(reaches("/onboarding")) << qPrintable(location());
    // Looked up after the route is reached, because the controller belongs to the screen and is
    // not there before it.
    auto* onboarding = findUnder<sessionviews::OnboardingController>(view->contentItem());
    ASSERT_TRUE(onboarding);
    onboarding->finish();
    ASSERT_TRUE(reaches("/login")) << qPrintable(location());

    auto* login = findUnder<sessionviews::LoginController>(view->contentItem());
    ASSERT_TRUE(login);
    // Typed the local way, with spaces. It must reach the server as the number configured in
    // SetUp: the spaces go and the leading 0 gives way to +963.
    login->submit(QStringLiteral("0944 000 001"), QStringLiteral("owner-pass-1"));
    ASSERT_TRUE(reaches("/checkin")) << qPrintable(location()) << qPrintable(login->errorText());
    stopApp();

    // No server now: the stored session opens the desk, and no onboarding again.
    startApp(1);
    ASSERT_TRUE(reaches("/checkin")) << qPrintable(location());
    stopApp();

    // Signing out from the settings page's sheet leads back to the sign-in screen.
    startApp(port);
    ASSERT_TRUE(reaches("/checkin"));
    app->controller->router()->go(QStringLiteral("/settings"));
    ASSERT_TRUE(reaches("/settings"));
    sessionviews::SignOutController* sheet = nullptr;
    // The sheet may appear some time after the route changes, so the search is repeated and the
    // assignment keeps the pointer it ends with.
    korvane::test::spinUntil([&] { return (sheet = findUnder<sessionviews::SignOutController>(view->contentItem())); });
    ASSERT_TRUE(sheet);
    sheet->prepare();
    // prepare finishes in its own time; confirm is called only after ready turns true.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return sheet->ready(); }));
    EXPECT_EQ(sheet->count(), 0);
    sheet->confirm();
    ASSERT_TRUE(reaches("/login")) << qPrintable(location());
    // secure outlives the app, so a token left here would sign the next start in again.
    EXPECT_FALSE(secure.values.contains("auth.token"));
}

TEST_F(SessionAppFlow, UnusableDatabaseStopsAtTheSplashWithTheReasonAndLeavesTheFileAsItWas)
{
    using korvane::test::UnusableFile;
    // Gives the English and Arabic reason for a fault. The two read-only faults share one text. A
    // new fault needs its own case: the empty pair at the end is contained in every message and
    // would check nothing.
    const auto reasonOf = [](UnusableFile f) -> std::pair<QString, QString> {
        switch (f) {
        case UnusableFile::newerVersion:
            return {
                "The data file was saved by a newer version of korvane. Install the latest version, then open the "
                "app again.",
                "ملف البيانات محفوظ بإصدار أحدث من كورفان. ثبّت أحدث إصدار ثم افتح التطبيق مرة أخرى."};
        case UnusableFile::randomBytes:
            return {"The data file is not a korvane file.", "ملف البيانات ليس ملفاً من كورفان."};
        case UnusableFile::damagedPages:
            return {"The data file is damaged.", "ملف البيانات تالف."};
        case UnusableFile::readOnlyFile:
        case UnusableFile::readOnlyFolder:
            return {"The app is not allowed to save to the data file or its folder.",
                    "لا يُسمح للتطبيق بالحفظ في ملف البيانات أو في مجلده."};
        case UnusableFile::folderInItsPlace:
            return {"The app cannot read the data file.", "لا يستطيع التطبيق قراءة ملف البيانات."};
        }
        return {};
    };
    QStringList skipped;
    for (const auto& c : korvane::test::kUnusableFiles) {
        SCOPED_TRACE(c.name);
        QTemporaryDir profile;
        korvane::test::layOutUnusableFile(profile.path(), c.fault);
        // Replaces the folder set in SetUp, so each fault starts in a profile of its own.
        qputenv("KORVANE_PROFILE_DIR", profile.path().toLocal8Bit());
        const QByteArray before = korvane::test::contentAt(profile.path());
        {
            // Lives until the end of this block, past stopApp, so the rights stay given up for the
            // whole run of the app and are back before the content is read again.
            std::optional<korvane::test::PermissionBitsCount> bits;
            if (korvane::test::needsPermissionBits(c.fault)) bits.emplace();
            // Where permission bits do not bind the process, a read-only file is no fault at all,
            // so the case is noted and passed over.
            if (bits && !bits->ok()) {
                skipped << c.name;
                continue;
            }
            startApp(1);
            ASSERT_TRUE(korvane::test::spinUntil([&] { return !app->controller->startupFailure().isEmpty(); }, 10000))
                << qPrintable(location());
            const QString message = app->controller->startupFailure();
            const auto [english, arabic] = reasonOf(c.fault);
            EXPECT_TRUE(message.contains(
                "The local database could not be opened, so the app stopped without writing anything."));
            EXPECT_TRUE(message.contains("تعذّر فتح قاعدة البيانات المحلية، لذلك توقف التطبيق دون أن يكتب شيئًا."));
            EXPECT_TRUE(message.contains(english)) << qPrintable(message);
            EXPECT_TRUE(message.contains(arabic)) << qPrintable(message);
            // Found by objectName, so the names in the QML are part of what this test relies on.
            auto* shown = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("startup-failure"));
            ASSERT_TRUE(shown);
            EXPECT_TRUE(shown->isVisible());
            auto* icon = shown->findChild<QQuickItem*>(QStringLiteral("startup-failure-icon"));
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->size(), QSizeF(48, 48));
            // The splash ends as usual and the app goes no further.
            EXPECT_TRUE(korvane::test::spinUntil(
                [&] { return app->container->read(frame::bootstrapDoneProvider).state(); }, 10000));
            // Gives a wrong move away from the splash time to happen; checked at once, the
            // location could still be the old one.
            korvane::test::spinFor(200);
            EXPECT_EQ(location(), "/splash");
            stopApp();
        }
        EXPECT_EQ(korvane::test::contentAt(profile.path()), before);
        korvane::test::restoreFolder(profile.path());
    }
    // Skipping waits until after the loop, so the faults that can be set up are still tested.
    if (!skipped.isEmpty())
        GTEST_SKIP() << "file rights could not be given up for: " << skipped.join(", ").toStdString();
}
