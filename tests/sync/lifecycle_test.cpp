// The lifecycle scope runs the scheduler while shown and not hidden; losing focus
// alone does not stop it.
#include "app/frame/frame_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "app/sync/views/sync_views.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Fake time, and a sync callback that counts its calls in `syncs`.
std::vector<frame::ProviderOverride> countingSyncs(int& syncs)
{
    std::vector<frame::ProviderOverride> overrides;
    overrides.push_back(frame::overrideWith(frame::timerServiceProvider, [](frame::ProviderContainer&) {
        return std::unique_ptr<frame::TimerService>(std::make_unique<test::FakeTimerService>());
    }));
    overrides.push_back(frame::overrideWith(frame::scheduledSyncProvider, [&syncs](frame::ProviderContainer&) {
        return std::make_unique<frame::SyncCallback>([&syncs] { ++syncs; });
    }));
    return overrides;
}

TEST(SyncLifecycle, SchedulerFollowsShownAndApplicationState)
{
    int syncs = 0;
    frame::ProviderContainer c(countingSyncs(syncs));
    frame::SyncScheduler& scheduler = c.read(frame::syncSchedulerProvider);
    {
        syncviews::SyncLifecycleController scope;
        scope.setContainer(&c);
        EXPECT_FALSE(scheduler.isStarted());  // not before the first frame

        scope.setShown(true);
        EXPECT_TRUE(scheduler.isStarted());
        EXPECT_EQ(syncs, 1);

        struct Step {
            Qt::ApplicationState state;
            bool started;
            int syncs;
        };
        const Step steps[] = {
            {Qt::ApplicationInactive, true, 1},  // behind another window: keeps syncing
            {Qt::ApplicationActive, true, 1},    // already started: no second sync
            {Qt::ApplicationHidden, false, 1},   // minimised
            {Qt::ApplicationActive, true, 2},    // back: syncs at once
            {Qt::ApplicationSuspended, false, 2}, {Qt::ApplicationActive, true, 3},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(int(s.state));
            scope.onApplicationState(s.state);
            EXPECT_EQ(scheduler.isStarted(), s.started);
            EXPECT_EQ(syncs, s.syncs);
        }
        scope.setShown(false);
        EXPECT_FALSE(scheduler.isStarted());
        scope.setShown(true);
        EXPECT_EQ(syncs, 4);
    }
    // Removing the scope (signing out) stops the scheduler.
    EXPECT_FALSE(scheduler.isStarted());
}

TEST(SyncLifecycle, AConnectionComingBackSyncsOnlyAfterAKnownOffline)
{
    int syncs = 0;
    frame::ProviderContainer c(countingSyncs(syncs));
    sync::OnlineNotifier& online = c.read(sync::onlineProvider);
    syncviews::SyncLifecycleController scope;
    scope.setContainer(&c);
    scope.setShown(true);
    ASSERT_EQ(syncs, 1);

    struct Step {
        std::optional<bool> online;
        int syncs;
    };
    const Step steps[] = {
        {true, 1},                     // first value: nothing
        {false, 1},        {true, 2},  // back from a known offline
        {std::nullopt, 2}, {true, 2},  // from unknown: nothing
    };
    for (const Step& s : steps) {
        online.setState(s.online);
        EXPECT_EQ(syncs, s.syncs);
    }
    // A stopped scheduler drops it.
    scope.onApplicationState(Qt::ApplicationHidden);
    online.setState(false);
    online.setState(true);
    EXPECT_EQ(syncs, 2);
}

// The app may be disposed of before the screen that holds the scope goes (the program
// closing): the scope's end then gives nothing back and does not throw.
TEST(SyncLifecycle, AScopeOutlivingItsDisposedContainerEndsQuietly)
{
    int syncs = 0;
    frame::ProviderContainer c(countingSyncs(syncs));
    auto scope = std::make_unique<syncviews::SyncLifecycleController>();
    scope->setContainer(&c);
    scope->setShown(true);
    ASSERT_EQ(syncs, 1);
    c.dispose();
    EXPECT_NO_THROW(scope.reset());
}

}  // namespace
