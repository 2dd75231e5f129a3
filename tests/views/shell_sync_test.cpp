// The sync runs while the program is in the foreground, whatever page shows: a page
// pushed over the shell (a sale's receipt) hides the shell but keeps the 3 s kick after a
// local change and the five-minute period.
#include "support/fake_timer_service.h"
#include "support/signed_in_desk.h"
#include "tests/support/async_test.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest/QTest>

using namespace korvane;

namespace {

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
    int syncs = 0;
    test::FakeTimerService* timers = nullptr;
    test::SignedInDesk desk(test::DeskSetup().with([&](std::vector<frame::ProviderOverride>& o) {
        // The real scheduler on virtual time; each sync it asks for is counted.
        o.push_back(frame::overrideWith(frame::timerServiceProvider, [&timers](frame::ProviderContainer&) {
            auto t = std::make_unique<test::FakeTimerService>();
            timers = t.get();
            return std::unique_ptr<frame::TimerService>(std::move(t));
        }));
        o.push_back(frame::overrideWith(frame::scheduledSyncProvider, [&syncs](frame::ProviderContainer&) {
            return std::make_unique<frame::SyncCallback>([&syncs] { ++syncs; });
        }));
    }));
    desk.show();
    ASSERT_EQ(desk.view->status(), QQuickView::Ready);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(desk.view.get()));
    frame::SyncScheduler& scheduler = desk.container().read(frame::syncSchedulerProvider);
    ASSERT_TRUE(test::spinUntil([&] { return scheduler.isStarted(); }, 5000));
    ASSERT_NE(timers, nullptr);
    QQuickItem* shell = shellIn(desk.view->contentItem());
    ASSERT_NE(shell, nullptr);

    desk.router().pushNamed(QStringLiteral("receipt"), {{QStringLiteral("paymentId"), "p-1"}});
    ASSERT_EQ(desk.location(), QStringLiteral("/receipts/p-1"));
    ASSERT_TRUE(test::spinUntil([&] { return !shell->isVisible(); }, 5000));
    const int before = syncs;

    // A sale's write pokes the sync; it runs 3 s later with the receipt still open.
    desk.container().read(frame::localChangeProvider)();
    timers->advance(frame::SyncScheduler::kDebounceMs);
    EXPECT_EQ(syncs, before + 1);
    timers->advance(frame::SyncScheduler::kPeriodMs);
    EXPECT_EQ(syncs, before + 2);
    EXPECT_TRUE(scheduler.isStarted());
}

}  // namespace
