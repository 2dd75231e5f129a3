// One pass at a time: requests during a series queue exactly one more pass; failures
// stop the series; the scheduler's triggers; the after-sync work; the full re-sync.
#include "sync_fixture.h"

#include "app/frame/device_info.h"
#include "app/frame/timers.h"
#include "app/server/server_providers.h"
#include "app/sync/core/sync_providers.h"
#include "app/sync/engine/sync_bindings.h"
#include "support/fake_timer_service.h"

using namespace korvane;
using namespace korvane::test;

namespace {

// Drives the engine against a fake server and checks how passes are joined, counted, reported and
// triggered. A gate in api.pullGate parks a pull, which gives a test time to queue more requests,
// change the server's answers or destroy the container before gate.release() lets the pass go on.
// Outcomes are read from the returned tasks, passCount(), the results list and the sync_state
// rows. The scheduler test moves a fake clock by hand. The last two tests build a container from
// syncBindings() and put their own engine, client or timers over it.
class SyncEngineSeries : public SyncFixture {};

// The first request parks at the gate and the other two arrive while it waits. Both share the one
// follow-up pass, so three requests give 2 passes, not 3.
TEST_F(SyncEngineSeries, RequestsDuringAPassQueueExactlyOneMore)
{
    Gate gate;
    api.pullGate = &gate;
    auto first = engine->sync();
    // The pull must have reached the gate before more requests are made, or they might not fall
    // inside a running pass.
    ASSERT_TRUE(spinUntil([&] { return !gate.waiting.empty(); }, 5000));
    ASSERT_TRUE(engine->isRunning());
    auto second = engine->sync();
    auto third = engine->sync();
    api.pullGate = nullptr;  // the queued pass is not held
    // The gate pointer has to be cleared before this release: the follow-up pass would otherwise
    // park on a gate that nobody opens again.
    gate.release();
    const sync::SyncResult r1 = await(std::move(first));
    EXPECT_TRUE(r1.ok);
    EXPECT_EQ(await(std::move(second)), r1);
    EXPECT_EQ(await(std::move(third)), r1);
    EXPECT_EQ(engine->passCount(), 2);
    EXPECT_EQ(api.pullCursors.size(), 2);
    // The syncing flag covers the series, not the pass: it goes up once and down once for 2
    // passes, while each pass reports its own result.
    EXPECT_EQ(syncingLog, (QList<bool>{true, false}));
    EXPECT_EQ(results.size(), 2);
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(SyncEngineSeries, AFailedPassStopsTheSeriesAndTheNextTriggerStartsAgain)
{
    struct Case {
        const char* name;
        std::function<QJsonObject(const std::optional<QString>&)> pull;
        sync::SyncResult expected;
    };
    const QList<Case> cases{
        {"network",
         [](const std::optional<QString>&) -> QJsonObject {
             throw server::ApiException(server::ApiErrorCode::network);
         },
         sync::SyncResult::failed(server::ApiErrorCode::network)},
        // Not an ApiException: counted as a server failure, never lost.
        {"malformed",
         [](const std::optional<QString>&) {
             return QJsonObject{{"meta", QJsonObject()}};
         },
         sync::SyncResult::failed(server::ApiErrorCode::server)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's list keeps growing during a test. Without this the second case would still
        // hold the first one's failure and its good retry.
        results.clear();
        Gate gate;
        api.pullGate = &gate;
        api.onPull = c.pull;
        // passCount() runs on across the cases, so each case measures from here: the failed series
        // adds 1 and the retry 1 more.
        const int before = engine->passCount();
        auto first = engine->sync();
        spinUntil([&] { return !gate.waiting.empty(); }, 5000);
        // Asks for a second pass, but the failure ends the series first: this request gets the
        // same failed result and no pass of its own.
        auto queued = engine->sync();
        api.pullGate = nullptr;
        gate.release();
        EXPECT_EQ(await(std::move(first)), c.expected);
        EXPECT_EQ(await(std::move(queued)), c.expected);
        EXPECT_EQ(engine->passCount(), before + 1);
        EXPECT_EQ(results, QList<sync::SyncResult>{c.expected});
        EXPECT_FALSE(state(QStringLiteral("last_sync_at")).has_value());

        // An empty handler gives the pull back to the fake's own answer, which succeeds. A failed
        // series must leave nothing behind that blocks the next request.
        api.onPull = {};
        EXPECT_TRUE(await(engine->sync()).ok);
        EXPECT_EQ(engine->passCount(), before + 2);
        // The retry wrote last_sync_at. It has to go, or the next case could not show that a
        // failed pass leaves it unset.
        exec(QStringLiteral("DELETE FROM sync_state WHERE key = 'last_sync_at'"));
    }
}

TEST_F(SyncEngineSeries, SchedulerBurstsMakeOnePassAndAStoppedSchedulerDropsRequests)
{
    test::FakeTimerService timers;
    frame::SyncScheduler scheduler(timers, [this] {
        // Dropping the task does not cancel the pass, since a QCoro task starts at once and runs
        // on without its handle. The end is therefore watched through isRunning().
        auto t = engine->sync();
        Q_UNUSED(t);
    });
    auto settle = [&] { spinUntil([&] { return !engine->isRunning(); }, 5000); };

    scheduler.start();  // the shell appeared: one pass at once
    settle();
    EXPECT_EQ(engine->passCount(), 1);
    scheduler.start();  // resumed while started: nothing more
    settle();
    EXPECT_EQ(engine->passCount(), 1);

    // Three local writes 1 s apart: one pass, 3 s after the third.
    scheduler.syncSoon();
    timers.advance(1000);
    scheduler.syncSoon();
    timers.advance(1000);
    scheduler.syncSoon();
    // The writes came at 0, 1000 and 2000, so the pass is due at 5000 and the clock stops here at
    // 4999. Counted from the first write, it would have run at 3000.
    timers.advance(2999);
    settle();
    EXPECT_EQ(engine->passCount(), 1);
    timers.advance(1);
    settle();
    EXPECT_EQ(engine->passCount(), 2);

    // A tap cancels a pending kick and syncs at once.
    scheduler.syncSoon();
    scheduler.runNow();
    settle();
    // The clock goes from 5000 to 10000. A kick left over from syncSoon() would come due at 8000
    // and make a fourth pass.
    timers.advance(5000);
    settle();
    EXPECT_EQ(engine->passCount(), 3);

    // Every 300 s while started.
    timers.advance(300000 - 7000);
    settle();
    // The clock stands at 10000 + 293000 = 303000, past the tick at 300000 counted from start().
    // Had the tap at 5000 restarted the period, the tick would be due only at 305000.
    EXPECT_EQ(engine->passCount(), 4);

    scheduler.stop();
    scheduler.syncSoon();
    scheduler.runNow();
    // Two full periods go by, so a periodic timer left running would show as extra passes.
    timers.advance(600000);
    settle();
    EXPECT_EQ(engine->passCount(), 4);
}

TEST_F(SyncEngineSeries, FullResyncUploadsFirstAndWipesOnlyWhenNothingIsLeft)
{
    exec(
        QStringLiteral("INSERT INTO members (id, membership_number, name, joined_at) VALUES "
                       "('m-local', '1', 'Local', '2025-01-01T00:00:00.000Z')"));
    // Shows that the wipe spares users: no pull below sends one, yet this row is still there at
    // the end.
    exec(QStringLiteral("INSERT INTO users (id, name, phone, role) VALUES (1, 'Owner', '', 'owner')"));
    await(db::writeSyncStateValue(*database, QStringLiteral("device_id"), QStringLiteral("dev-1")));
    // The stored cursor tells the two pulls apart: the one before the wipe starts from c9, the one
    // after it from none.
    await(db::writeSyncStateValue(*database, QStringLiteral("pull_cursor"), QStringLiteral("c9")));
    const QStringList ids = addOps({{QStringLiteral("member.update"), QStringLiteral(R"({"id":"m-local"})")},
                                    {QStringLiteral("member.update"), QStringLiteral(R"({"id":"m-local"})")}});

    // Offline: nothing deleted, the pending count is told.
    api.onPush = [](const QJsonObject&) -> QJsonObject { throw server::ApiException(server::ApiErrorCode::network); };
    EXPECT_EQ(await(engine->fullResync()), (frame::ResyncResult{false, 2, QStringLiteral("network")}));
    EXPECT_EQ(count(QStringLiteral("members")), 1);

    // One rejected, one applied: the rejected one does not block and is deleted.
    api.onPush = [&](const QJsonObject&) {
        return QJsonObject{{"results", QJsonArray{QJsonObject{{"op_id", ids[0]}, {"status", "rejected"}},
                                                  QJsonObject{{"op_id", ids[1]}, {"status", "applied"}}}},
                           {"server_time", api.timeText()}};
    };
    api.onPull = [&](const std::optional<QString>& cursor) {
        QJsonObject data;
        // Only a pull without a cursor gets this row, so its arrival proves that the cursor was
        // cleared before the second pull.
        if (!cursor) data.insert(QStringLiteral("members"), QJsonArray{QJsonObject{{"id", "m-server"}, {"name", "S"}}});
        return QJsonObject{{"data", data},
                           {"meta", QJsonObject{{"server_time", api.timeText()}, {"next_cursor", "c10"}}}};
    };
    EXPECT_EQ(await(engine->fullResync()), (frame::ResyncResult{true, 0, std::nullopt}));
    EXPECT_EQ(api.pullCursors.mid(api.pullCursors.size() - 2),
              (QList<std::optional<QString>>{QStringLiteral("c9"), std::nullopt}));
    EXPECT_EQ(cells(QStringLiteral("SELECT group_concat(id) AS c0 FROM members")), QStringList{"m-server"});
    EXPECT_EQ(count(QStringLiteral("pending_ops")), 0);
    EXPECT_EQ(count(QStringLiteral("users")), 1);
    EXPECT_EQ(state(QStringLiteral("device_id")), QStringLiteral("dev-1"));
    EXPECT_EQ(state(QStringLiteral("pull_cursor")), QStringLiteral("c10"));
}

// The bindings through the provider container: the scheduler's callback runs the
// engine, then the after-sync work only after a good pass.
TEST_F(SyncEngineSeries, AfterSyncWorkRunsOnlyAfterAGoodScheduledPass)
{
    // Declared before the container, so the counters outlive the callbacks that hold references to
    // them.
    int photos = 0, refreshes = 0;
    std::vector<frame::ProviderOverride> overrides = sync::syncBindings();
    // This fake clock is never advanced, so the only pass the scheduler makes below is the one
    // from start() itself.
    overrides.push_back(frame::overrideWith(frame::timerServiceProvider, [](frame::ProviderContainer&) {
        return std::unique_ptr<frame::TimerService>(std::make_unique<test::FakeTimerService>());
    }));
    overrides.push_back(frame::overrideWith(sync::syncEngineInstanceProvider, [this](frame::ProviderContainer& c) {
        auto* lastError = &c.read(sync::lastSyncErrorProvider);
        sync::SyncEngine::Callbacks cb;
        // The engine built here has to feed the error notifier itself. A good pass has no error,
        // so it also clears the failure of the pass before.
        cb.onResult = [lastError](const sync::SyncResult& r) { lastError->setState(r.error); };
        return std::make_unique<sync::SyncEngine>(
            *database, api, []() -> QCoro::Task<QString> { co_return QStringLiteral("desk-1"); }, cb,
            [this] { return deviceNow; });
    }));
    overrides.push_back(frame::overrideWith(sync::photoPassProvider, [&](frame::ProviderContainer&) {
        return std::make_unique<sync::AfterSyncWork>([&]() -> QCoro::Task<> {
            ++photos;
            throw std::runtime_error("upload failed");
            // Never reached, but it makes the lambda a coroutine: the exception is kept in the
            // task and comes out when that is awaited. Without it the throw would leave the call
            // itself.
            co_return;
        });
    }));
    overrides.push_back(frame::overrideWith(sync::notificationsRefreshProvider, [&](frame::ProviderContainer&) {
        return std::make_unique<sync::AfterSyncWork>([&]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        });
    }));
    frame::ProviderContainer c(std::move(overrides));

    EXPECT_TRUE(await(sync::scheduledSync(c)).ok);
    EXPECT_EQ(photos, 1);
    EXPECT_EQ(refreshes, 1);  // the photo failure does not stop the refresh

    api.onPull = [](const std::optional<QString>&) -> QJsonObject {
        throw server::ApiException(server::ApiErrorCode::network);
    };
    EXPECT_EQ(await(sync::scheduledSync(c)), sync::SyncResult::failed(server::ApiErrorCode::network));
    EXPECT_EQ(photos, 1);
    EXPECT_EQ(c.read(sync::lastSyncErrorProvider).state(), server::ApiErrorCode::network);

    // The frame's scheduler calls the same pass.
    api.onPull = {};
    c.read(frame::syncSchedulerProvider).start();
    // start() hands back no task, so the photo count marks the end. It rises after the pass has
    // reported, so the error must already be cleared by then.
    spinUntil([&] { return photos == 2; }, 5000);
    EXPECT_EQ(photos, 2);
    EXPECT_EQ(c.read(sync::lastSyncErrorProvider).state(), std::nullopt);
    c.read(frame::syncSchedulerProvider).stop();
}

}  // namespace

// The app closes while a pass waits on the server: the container and its notifiers go, then
// the aborted request ends the pass. Nothing it reports may land in what is gone.
TEST_F(SyncEngineSeries, APassEndingAfterTheAppClosedReportsIntoNothingThatIsGone)
{
    // The container owns its client, while the fixture's fake must live on to end the request, so
    // this wrapper is handed over instead. Its methods return the fake's task directly and are no
    // coroutines, so a waiting request holds no pointer to the wrapper.
    class Forwarding : public server::ApiClient {
    public:
        explicit Forwarding(FakeServer& to) : to_(to) {}
        QCoro::Task<QJsonObject> apiRequest(QByteArray method, QString path, server::ApiBody body,
                                            server::Query query) override
        {
            return to_.apiRequest(std::move(method), std::move(path), std::move(body), std::move(query));
        }
        QCoro::Task<> download(QUrl url, QString filePath) override { return to_.download(url, filePath); }

    private:
        FakeServer& to_;
    };

    Gate gate;
    api.pullGate = &gate;
    // Kept outside the inner block, so the task outlives the container and can still be awaited.
    std::optional<QCoro::Task<sync::SyncResult>> pass;
    {
        std::vector<frame::ProviderOverride> overrides = sync::syncBindings();
        overrides.push_back(frame::overrideWith(frame::appDatabaseProvider, [this](frame::ProviderContainer&) {
            return db::AppDatabase::open(dir.filePath(QStringLiteral("closing.sqlite")));
        }));
        overrides.push_back(frame::overrideWithValue(frame::platformInfoProvider,
                                                     frame::AppDeviceInfo{QStringLiteral("1.0.0"), QStringLiteral("1"),
                                                                          QStringLiteral("windows"), QStringLiteral("desk")}));
        overrides.push_back(frame::overrideWithObject(server::apiClientProvider,
                                                      std::unique_ptr<server::ApiClient>(new Forwarding(api))));
        frame::ProviderContainer c(std::move(overrides));
        bool syncing = false;
        QObject::connect(&c.read(sync::syncingProvider), &frame::Notifier::changed, [&] { syncing = true; });
        pass = c.read(sync::syncEngineInstanceProvider).sync();
        ASSERT_TRUE(spinUntil([&] { return !gate.waiting.empty(); }, 5000));
        // Proves that the pass was reporting into this container's notifier. Without this check
        // the test could pass with nothing connected.
        EXPECT_TRUE(syncing);
    }
    // What closing the client does to a request in flight.
    api.pullGate = nullptr;
    // Set while the request already waits: the fake looks at onPull after the gate opens, so the
    // parked pull meets this failure.
    api.onPull = [](const std::optional<QString>&) -> QJsonObject {
        throw server::ApiException(server::ApiErrorCode::network);
    };
    gate.release();
    EXPECT_EQ(await(std::move(*pass)), sync::SyncResult::failed(server::ApiErrorCode::network));
}
