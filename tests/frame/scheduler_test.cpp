// The sync scheduler's debounce, periodic timer and the two sync callbacks, on a
// fake clock.
#include "app/frame/frame_providers.h"

#include "frame_test_util.h"
#include "support/fake_timer_service.h"

#include <gtest/gtest.h>

namespace korvane::frame {
namespace {

using test::FakeTimerService;

// A container whose scheduler runs on virtual time and counts the syncs it asks for.
struct SchedulerRig {
    int syncs = 0;
    FakeTimerService* timers = nullptr;
    ProviderContainer c;

    SchedulerRig()
        : c([this] {
              auto bindings = startupBindings();
              bindings.push_back(overrideWith(timerServiceProvider, [this](ProviderContainer&) {
                  auto t = std::make_unique<FakeTimerService>();
                  timers = t.get();
                  return t;
              }));
              bindings.push_back(overrideWith(scheduledSyncProvider, [this](ProviderContainer&) {
                  return std::make_unique<SyncCallback>([this] { ++syncs; });
              }));
              return bindings;
          }())
    {
        scheduler().start();  // a start syncs once at once
        syncs = 0;
    }

    SyncScheduler& scheduler() { return c.read(syncSchedulerProvider); }
    void localChange() { c.read(localChangeProvider)(); }
    void syncNow() { c.read(syncNowProvider)(); }
};

TEST(FrameSyncScheduler, TenLocalChangesASecondApartGiveOneSyncThreeSecondsAfterTheLast)
{
    SchedulerRig rig;
    for (int i = 0; i < 10; ++i) {
        rig.localChange();
        rig.timers->advance(1000);
    }
    // 1 s has passed since the last change.
    EXPECT_EQ(rig.syncs, 0);
    rig.timers->advance(1999);
    EXPECT_EQ(rig.syncs, 0);
    rig.timers->advance(1);
    EXPECT_EQ(rig.syncs, 1);
    rig.timers->advance(60000);
    EXPECT_EQ(rig.syncs, 1);
}

TEST(FrameSyncScheduler, LocalChangeWhileStoppedLeavesNoTimer)
{
    SchedulerRig rig;
    rig.scheduler().stop();
    rig.localChange();
    EXPECT_FALSE(rig.scheduler().hasPendingDebounce());
    EXPECT_EQ(rig.timers->activeCount(), 0);
    rig.scheduler().start();  // the start itself syncs once
    EXPECT_EQ(rig.syncs, 1);
    rig.timers->advance(10000);
    EXPECT_EQ(rig.syncs, 1);
}

TEST(FrameSyncScheduler, SyncNowCancelsThePendingDebounce)
{
    SchedulerRig rig;
    rig.localChange();
    rig.timers->advance(1000);
    rig.syncNow();
    EXPECT_EQ(rig.syncs, 1);
    EXPECT_FALSE(rig.scheduler().hasPendingDebounce());
    rig.timers->advance(10000);
    EXPECT_EQ(rig.syncs, 1);
}

TEST(FrameSyncScheduler, StartSyncsThenEveryFiveMinutesUntilStopped)
{
    SchedulerRig rig;
    rig.timers->advance(300000);
    EXPECT_EQ(rig.syncs, 1);
    rig.timers->advance(300000);
    EXPECT_EQ(rig.syncs, 2);
    rig.scheduler().start();  // already started: nothing
    EXPECT_EQ(rig.syncs, 2);
    rig.scheduler().stop();
    rig.scheduler().stop();  // safe twice
    rig.syncNow();
    rig.timers->advance(900000);
    EXPECT_EQ(rig.syncs, 2);
}

}  // namespace
}  // namespace korvane::frame
