// The sync runs while the program is in the foreground, whatever page shows: a page
// pushed over the shell (a sale's receipt) hides the shell but keeps the 3 s kick after a
// local change and the five-minute period.
#include "app/database/app_database.h"
#include "app/frame/frame_providers.h"
#include "app/root/service_bindings.h"
#include "app/root/view_host.h"
#include "app/server/secure_store.h"
#include "app/server/server_providers.h"
#include "app/settings/core/update_providers.h"
#include "support/fake_secure_store.h"
#include "support/fake_timer_service.h"
#include "support/forwarding_store.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QScopeGuard>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest/QTest>

using namespace korvane;

namespace {

class OwnerSession : public frame::SessionNotifier {
public:
    explicit OwnerSession(frame::TokenStore& t) : SessionNotifier(t) {}

protected:
    QCoro::Task<std::optional<frame::SessionSnapshot>> restore() override
    {
        co_return frame::SessionSnapshot{frame::UserRole::owner, false, "SYP", "SY"};
    }
};

QQuickItem* shellIn(QQuickItem* item)
{
    if (item->property("isShell").toBool()) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* hit = shellIn(child)) return hit;
    }
    return nullptr;
}

TEST(ShellSync, APageOverTheShellKeepsTheDebouncedAndPeriodicSyncs)
{
    QTemporaryDir dir;
    qputenv("KORVANE_PROFILE_DIR", dir.path().toLocal8Bit());
    test::FakeSecureStore secure;
    int syncs = 0;
    test::FakeTimerService* timers = nullptr;

    auto prefs = test::await(frame::PreferencesStore::open());
    test::await(prefs->setBool(frame::prefkeys::onboardingSeen, true));
    settings::DeploymentSettings deployment;
    deployment.apiBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9/api/v1"));
    deployment.webBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    std::vector<frame::ProviderOverride> o;
    o.push_back(frame::overrideWithObject(frame::sharedPreferencesProvider, std::move(prefs)));
    o.push_back(frame::overrideWithValue(frame::platformInfoProvider,
                                         frame::AppDeviceInfo{"1.0.0", "1", "windows", "DESK-1"}));
    for (auto& b : frame::startupBindings()) o.push_back(std::move(b));
    for (auto& b : root::appServiceBindings()) o.push_back(std::move(b));
    o.push_back(frame::overrideWith(server::secureStoreProvider, [&secure](frame::ProviderContainer&) {
        return std::unique_ptr<server::SecureStore>(std::make_unique<test::ForwardingStore>(secure));
    }));
    o.push_back(frame::overrideWithValue(settings::deploymentSettingsProvider, deployment));
    o.push_back(frame::overrideWith(frame::sessionProvider, [](frame::ProviderContainer& c) {
        auto s = std::make_unique<OwnerSession>(c.read(frame::tokenStoreProvider));
        s->startRestore();
        return std::unique_ptr<frame::SessionNotifier>(std::move(s));
    }));
    // The real scheduler on virtual time; each sync it asks for is counted.
    o.push_back(frame::overrideWith(frame::timerServiceProvider, [&timers](frame::ProviderContainer&) {
        auto t = std::make_unique<test::FakeTimerService>();
        timers = t.get();
        return std::unique_ptr<frame::TimerService>(std::move(t));
    }));
    o.push_back(frame::overrideWith(frame::scheduledSyncProvider, [&syncs](frame::ProviderContainer&) {
        return std::make_unique<frame::SyncCallback>([&syncs] { ++syncs; });
    }));
    auto container = std::make_unique<frame::ProviderContainer>(std::move(o));
    test::await(container->read(frame::sessionProvider).future());
    container->read(frame::bootstrapDoneProvider).setState(true);

    auto view = std::make_unique<QQuickView>();
    view->resize(1280, 800);
    std::unique_ptr<root::RunningApp> app = root::showAppRoot(*view, std::move(container), QStringLiteral("/checkin"));
    const auto close = qScopeGuard([&] {
        test::await(app->container->read(frame::appDatabaseProvider).close());
        view.reset();
        app.reset();
        test::spinFor(20);
        qunsetenv("KORVANE_PROFILE_DIR");
    });
    {
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        frame::SyncScheduler& scheduler = app->container->read(frame::syncSchedulerProvider);
        ASSERT_TRUE(test::spinUntil([&] { return scheduler.isStarted(); }, 5000));
        ASSERT_NE(timers, nullptr);
        QQuickItem* shell = shellIn(view->contentItem());
        ASSERT_NE(shell, nullptr);

        app->controller->router()->pushNamed(QStringLiteral("receipt"), {{QStringLiteral("paymentId"), "p-1"}});
        ASSERT_EQ(app->controller->router()->location(), QStringLiteral("/receipts/p-1"));
        ASSERT_TRUE(test::spinUntil([&] { return !shell->isVisible(); }, 5000));
        const int before = syncs;

        // A sale's write pokes the sync; it runs 3 s later with the receipt still open.
        app->container->read(frame::localChangeProvider)();
        timers->advance(frame::SyncScheduler::kDebounceMs);
        EXPECT_EQ(syncs, before + 1);
        timers->advance(frame::SyncScheduler::kPeriodMs);
        EXPECT_EQ(syncs, before + 2);
        EXPECT_TRUE(scheduler.isStarted());
    }
}

}  // namespace
