// The whole app against the development server: raising the server's minimum version
// holds every route on the update page while the desk's work keeps reaching the
// server, and lowering it releases the app; the legal pages read without a server.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "app/server/server_providers.h"
#include "app/server/views/session_screens.h"
#include "app/settings/core/external_links.h"
#include "app/settings/core/update_providers.h"
#include "app/settings/views/help_views.h"
#include "app/sync/core/outbox.h"
#include "dev_config.h"
#include "dev_server.h"
#include "support/async_test.h"
#include "support/fake_secure_store.h"
#include "support/forwarding_store.h"
#include "support/signed_in_desk.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <thread>

using namespace korvane;

namespace {

// Walks the visual tree and, at each item, takes the direct QObject children of type T, which also
// finds objects that are not items. A recursive findChildren at each level would report nested
// objects several times. The starting item itself is not reported.
template <typename T>
void collectUnder(QQuickItem* item, QList<T*>& out)
{
    if (!item) return;
    for (T* o : item->findChildren<T*>(Qt::FindDirectChildrenOnly)) out << o;
    for (QQuickItem* child : item->childItems()) collectUnder<T>(child, out);
}

// Returns the first match in the order of the walk, or null when nothing fits; the default
// predicate accepts any T.
template <typename T>
T* findUnder(
    QQuickItem* item, const std::function<bool(T*)>& which = [](T*) { return true; })
{
    QList<T*> all;
    collectUnder<T>(item, all);
    for (T* o : all) {
        if (which(o)) return o;
    }
    return nullptr;
}

// Gives each test its own development server on a background thread and its own profile directory.
// The app is not started by SetUp: a test calls startApp when the server is in the state it needs,
// and may stop and start the app again on the same profile.
class HelpApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile directory belongs to the fixture, so what one app run stores is there for
        // the next startApp in the same test.
        qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
        qputenv("KORVANE_REDUCE_MOTION", "1");
        devserver::DevConfig config;
        config.gym.name = "Help Gym";
        config.gym.slug = "help-gym";
        config.legalVersion = "2026.11";
        config.legalTermsUrl = "/legal/terms";
        config.legalPrivacyUrl = "https://korvane.test/privacy";
        // The number is stored in international form, while the tests type it locally as 0944 000
        // 001.
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        server = std::make_unique<devserver::DevServer>(config, dir.filePath("dev.sqlite").toStdString());
        // Port 0 lets the system pick a free port, and bind returns the one chosen. Binding here,
        // before the thread starts, means the port is known before anything needs an address.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->listen(); });
    }
    void TearDown() override
    {
        // The app goes first, while its server still exists. The server is then stopped before the
        // join, because listen occupies the thread, and a std::thread destroyed while still
        // joinable would end the program. The guards cover a SetUp that failed halfway.
        stopApp();
        if (server) server->stop();
        if (thread.joinable()) thread.join();
        qunsetenv("KORVANE_PROFILE_DIR");
    }

    // Builds a desk of version 0.9.3 that talks to the given port of this machine. The port is a
    // parameter so that a test can also point the app where its server is not.
    void startApp(int apiPort)
    {
        auto prefs = korvane::test::await(frame::PreferencesStore::open());
        std::vector<frame::ProviderOverride> o =
            korvane::test::deskProviders(std::move(prefs), secure, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(apiPort)),
                                         frame::AppDeviceInfo{"0.9.3", "15", "windows", "DESK-1"});
        // Replaces the opening of external addresses with a recorder that reports success, so no
        // browser starts and the tests can compare the addresses. The lambda holds the fixture,
        // which outlives the app.
        o.push_back(frame::overrideWithValue(settings::openExternalUrlProvider,
                                             settings::OpenExternalUrl([this](const QUrl& url) {
                                                 opened << url.toString();
                                                 return true;
                                             })));
        view = std::make_unique<QQuickView>();
        view->resize(1280, 800);
        app = root::showAppRoot(*view, std::make_unique<frame::ProviderContainer>(std::move(o)));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->show();
    }
    void stopApp()
    {
        // Makes a second call harmless: TearDown calls this even when the test has already stopped
        // the app.
        if (!app) return;
        // The database is reached through the app's container, so it must be closed, and the close
        // awaited, before the app is released. The view is destroyed ahead of the app it was
        // showing.
        korvane::test::await(app->container->read(frame::appDatabaseProvider).close());
        view.reset();
        app.reset();
        korvane::test::spinFor(20);
    }
    QString location() const { return app->controller->router()->location(); }
    // Runs the event loop until the route matches and gives false on timeout, so callers must
    // check the result.
    bool reaches(const QString& where, int ms = 10000)
    {
        return korvane::test::spinUntil([&] { return location() == where; }, ms);
    }
    // Expects a fresh profile, which starts at onboarding. It returns right after submitting,
    // without waiting for an answer, because the route that follows depends on the server's
    // minimum version; the caller waits for the one it expects. A failed assertion here leaves
    // only this helper, not the test.
    void signIn()
    {
        ASSERT_TRUE(reaches("/onboarding")) << qPrintable(location());
        findUnder<sessionviews::OnboardingController>(view->contentItem())->finish();
        ASSERT_TRUE(reaches("/login")) << qPrintable(location());
        auto* login = findUnder<sessionviews::LoginController>(view->contentItem());
        ASSERT_TRUE(login);
        login->submit(QStringLiteral("0944 000 001"), QStringLiteral("owner-pass-1"));
    }
    // The demo's switch of the server's version headers.
    void setServerVersions(const char* latest, const char* min)
    {
        // This request blocks the test's thread, which works because the server answers on its own
        // thread. The new versions reach the app only with a later answer from the server.
        httplib::Client client("127.0.0.1", port);
        const auto res =
            client.Put("/dev/app-version", std::string("{\"latest\":\"") + latest + "\",\"min\":\"" + min + "\"}",
                       "application/json");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    // A member written at the desk with its outbox operation, then the writers' poke.
    void recordMember(const QString& id)
    {
        db::AppDatabase& database = app->container->read(frame::appDatabaseProvider);
        std::function<void(db::Batch&)> fill = [&](db::Batch& b) {
            // The id is pasted into the SQL text at each %1, so it must not contain a quote. For
            // blocked-1 the number becomes T-blocked-1 and the name Member blocked-1.
            b.customStatement(
                QStringLiteral("INSERT INTO members (id, membership_number, is_provisional_number, name, joined_at) "
                               "VALUES ('%1', 'T-%1', 1, 'Member %1', '2026-12-01T08:00:00.000Z')")
                    .arg(id),
                {}, {QStringLiteral("members")});
            // The payload repeats the values of the inserted row; keep the two in step when
            // changing either.
            sync::OutboxPayload p;
            p.add(QStringLiteral("id"), id);
            p.add(QStringLiteral("membership_number"), QStringLiteral("T-") + id);
            p.add(QStringLiteral("name"), QStringLiteral("Member ") + id);
            p.add(QStringLiteral("joined_at"), QStringLiteral("2026-12-01T08:00:00.000Z"));
            sync::appendOutboxOp(b, database, p, 1, QStringLiteral("member.create"));
        };
        korvane::test::await(database.batch(fill));
        // Comes after the awaited batch, so that whoever reacts to the poke finds the operation
        // already written.
        app->container->read(frame::localChangeProvider)();
    }
    qint64 pendingOps()
    {
        const auto rows =
            korvane::test::await(app->container->read(frame::appDatabaseProvider)
                                     .customSelect(QStringLiteral("SELECT COUNT(*) AS c0 FROM pending_ops")));
        // A COUNT query always yields one row, so the first index is valid even when the queue is
        // empty. The key is the alias given in the query.
        return std::get<qint64>(rows.at(0).value(u"c0"));
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // server, the view and the app that use files in it.
    QTemporaryDir dir;
    // Kept in the fixture rather than in the app, so its contents survive stopApp and are handed
    // to the next startApp.
    test::FakeSecureStore secure;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<root::RunningApp> app;
    QStringList opened;
};

}  // namespace

TEST_F(HelpApp, ARaisedMinimumHoldsEveryRouteOnTheUpdatePageWhileTheSyncKeepsPushing)
{
    // Set before the app starts: 0.9.3 is below the minimum of 1.0.0, so the desk is blocked as
    // soon as it learns the versions.
    setServerVersions("1.0.0", "1.0.0");
    startApp(port);
    signIn();
    ASSERT_TRUE(reaches("/update-required")) << qPrintable(location());

    // The list mixes desk pages with pages that need no session, such as login and the legal page,
    // and includes the update page itself.
    const char* routes[] = {"/checkin",      "/members",        "/members/new",   "/accounts", "/settings",
                            "/settings/faq", "/settings/terms", "/legal/privacy", "/login",    "/update-required"};
    for (const char* route : routes) {
        SCOPED_TRACE(route);
        app->controller->router()->go(QString::fromLatin1(route));
        // Gives a late redirect or a page change time to show before the location is read.
        korvane::test::spinFor(50);
        EXPECT_EQ(location(), "/update-required");
    }
    auto* page = findUnder<settings::UpdateRequiredController>(view->contentItem());
    ASSERT_TRUE(page);
    // The version headers of the sign-in answer can block the app before the session is stored.
    EXPECT_TRUE(korvane::test::spinUntil([&] { return page->hasSession(); }, 10000));
    // The text joins both sides: 0.9.3 from the device info in startApp and 1.0.0 from the
    // server's minimum.
    EXPECT_EQ(page->explanation(),
              QString::fromUtf8("نسختك 0.9.3 أقدم من أقدم نسخة مدعومة (1.0.0). حمّل التحديث ثم افتح التطبيق من جديد."));
    // The devserver's /me has no download address: the installer on the web host.
    page->download();
    // Comparing the whole list also proves that exactly one address was opened.
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1:%1/download/korvane-setup.exe").arg(port)});

    // Work saved at the blocked desk still reaches the server.
    recordMember(QStringLiteral("blocked-1"));
    ASSERT_TRUE(korvane::test::spinUntil([&] { return pendingOps() == 0; }, 15000)) << pendingOps();
    EXPECT_EQ(location(), "/update-required");

    // A lower minimum releases the desk at the next answer; the newer version is offered.
    setServerVersions("1.0.0", "0.9.0");
    // Besides being work to push, this record brings about the exchange with the server whose
    // answer carries the lowered minimum. With 0.9.3 between the minimum 0.9.0 and the latest
    // 1.0.0, the app is released but still offered the update.
    recordMember(QStringLiteral("blocked-2"));
    ASSERT_TRUE(reaches("/checkin", 15000)) << qPrintable(location());
    EXPECT_TRUE(korvane::test::spinUntil([&] { return pendingOps() == 0; }));
    // The shell runs the sync from here on, also once the update page is gone.
    EXPECT_TRUE(korvane::test::spinUntil(
        [&] { return !findUnder<settings::UpdateRequiredController>(view->contentItem()); }));
    // Asked only after the update page's controller has gone, so the check would catch a scheduler
    // that stopped together with that page.
    EXPECT_TRUE(app->container->read(frame::syncSchedulerProvider).isStarted());
    auto* banner = findUnder<settings::UpdateBannerController>(view->contentItem());
    ASSERT_TRUE(banner);
    EXPECT_TRUE(korvane::test::spinUntil([&] { return banner->shown(); }));
    EXPECT_EQ(banner->text(), QString::fromUtf8("تحديث متوفر 1.0.0"));
}

TEST_F(HelpApp, LegalPagesReadWithoutAServerAndWithoutASession)
{
    // Matching on the kind tells the pages apart when a controller of the previous one is still in
    // the tree during a page change.
    const auto termsPage = [&](const QString& kind) {
        return findUnder<settings::TermsController>(view->contentItem(),
                                                    [&](settings::TermsController* t) { return t->kind() == kind; });
    };
    startApp(port);
    ASSERT_TRUE(reaches("/onboarding"));
    findUnder<sessionviews::OnboardingController>(view->contentItem())->finish();
    ASSERT_TRUE(reaches("/login"));

    // Before anyone signs in: the summary alone.
    app->controller->router()->push(QStringLiteral("/legal/privacy"));
    ASSERT_TRUE(reaches("/legal/privacy"));
    settings::TermsController* privacy = nullptr;
    // The single equals sign is intended: each poll stores what it found, and the wait ends once
    // the pointer is not null.
    ASSERT_TRUE(korvane::test::spinUntil([&] { return (privacy = termsPage("privacy")); }));
    EXPECT_EQ(privacy->title(), QString::fromUtf8("سياسة الخصوصية"));
    EXPECT_EQ(privacy->paragraphs().size(), 4);
    EXPECT_EQ(privacy->versionLine(), "");
    EXPECT_FALSE(privacy->hasFullVersion());
    app->controller->router()->pop();
    ASSERT_TRUE(reaches("/login"));

    auto* login = findUnder<sessionviews::LoginController>(view->contentItem());
    login->submit(QStringLiteral("0944 000 001"), QStringLiteral("owner-pass-1"));
    // Waiting for the desk page ensures the sign-in has completed before the app is stopped; the
    // second run depends on the session it left.
    ASSERT_TRUE(reaches("/checkin")) << qPrintable(location());
    stopApp();

    // No server now: the session's legal information was kept with it.
    server->stop();
    // Port 1 stands for an address where no server answers. The profile and the secure store still
    // hold the first run's state, so the app opens on the desk page without onboarding or login.
    startApp(1);
    ASSERT_TRUE(reaches("/checkin")) << qPrintable(location());
    struct Case {
        const char* location;
        const char* kind;
        const char* title;
        int paragraphs;
        QString fullAddress;
    };
    // The configured terms address is the relative /legal/terms and is expected joined to the
    // server's address with the port of this run. The privacy address is already absolute and must
    // come through unchanged.
    const Case cases[] = {
        {"/settings/terms", "terms", "شروط الاستخدام", 2, QStringLiteral("http://127.0.0.1:%1/legal/terms").arg(port)},
        {"/settings/privacy", "privacy", "سياسة الخصوصية", 4, QStringLiteral("https://korvane.test/privacy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        app->controller->router()->go(QString::fromLatin1(c.location));
        ASSERT_TRUE(reaches(QString::fromLatin1(c.location)));
        settings::TermsController* page = nullptr;
        ASSERT_TRUE(korvane::test::spinUntil([&] { return (page = termsPage(QString::fromLatin1(c.kind))); }));
        EXPECT_EQ(page->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(page->summary(), QString::fromUtf8("هذا ملخص يعمل بلا اتصال؛ النسخة الكاملة على الإنترنت."));
        EXPECT_EQ(page->paragraphs().size(), c.paragraphs);
        // Both pages name the terms version, kept in its own order inside the Arabic line.
        EXPECT_EQ(page->versionLine(), QString::fromUtf8("نسخة الشروط \u20662026.11\u2069"));
        ASSERT_TRUE(page->hasFullVersion());
        // Emptied for each case, so the comparison sees only the address this page opened.
        opened.clear();
        page->openFullVersion();
        EXPECT_EQ(opened, QStringList{c.fullAddress});
    }
}
