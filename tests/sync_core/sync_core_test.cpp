// Server clock, sync tone, offline flag, device identity and the watched sync state.
#include "app/database/app_database.h"
#include "app/database/date_time.h"
#include "app/database/sync_state.h"
#include "app/sync/core/device_identity.h"
#include "app/sync/core/sync_state.h"
#include "app/sync/core/sync_state_queries.h"
#include "server/task_wait.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QCoroSignal>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

using namespace korvane::sync;
using korvane::test::spinUntil;
using korvane::test::wait;

// Only text that is wholly an integer counts as an offset. "12.5" gives 0, not 12, so a malformed
// value leaves the device clock unshifted instead of partly applied.
TEST(ServerClock, OffsetTexts)
{
    EXPECT_EQ(ServerClock::fromOffsetText(std::nullopt).offsetMs, 0);
    EXPECT_EQ(ServerClock::fromOffsetText(QString("")).offsetMs, 0);
    EXPECT_EQ(ServerClock::fromOffsetText(QString("12.5")).offsetMs, 0);
    EXPECT_EQ(ServerClock::fromOffsetText(QString("abc")).offsetMs, 0);
    EXPECT_EQ(ServerClock::fromOffsetText(QString("-90000")).offsetMs, -90000);
}

TEST(ServerClock, NowIsDeviceClockPlusOffset)
{
    // The device clock is read on both sides of the two now() calls, so the bounds below hold
    // however long the calls take and need no fixed tolerance.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QDateTime plain = ServerClock{}.now();
    const QDateTime behind = ServerClock{-90000}.now();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(plain.timeSpec(), Qt::UTC);
    EXPECT_GE(plain.toMSecsSinceEpoch(), before);
    EXPECT_LE(plain.toMSecsSinceEpoch(), after);
    // The offset is added, so -90000 puts the result 90 seconds behind the device clock; both
    // bounds move by the same amount.
    EXPECT_GE(behind.toMSecsSinceEpoch(), before - 90000);
    EXPECT_LE(behind.toMSecsSinceEpoch(), after - 90000);
}

struct ToneCase {
    const char* name;
    // nullopt means never synced, which is a different case from 0 minutes ago.
    std::optional<qint64> minutesAgo;
    qint64 pending;
    SyncTone expected;
};

class SyncHealth : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SyncHealth, ToneFromLastSyncAndPending)
{
    const QDateTime now = QDateTime::fromString("2025-03-05T12:00:00Z", Qt::ISODate);
    std::optional<QDateTime> last;
    // last stays empty for a device that never synced. addSecs takes seconds: 25 * 60 minutes
    // becomes -90000 s, which is 11:00 on the day before.
    if (GetParam().minutesAgo) last = now.addSecs(-60 * *GetParam().minutesAgo);
    EXPECT_EQ(syncHealthOf(last, now, GetParam().pending), GetParam().expected);
}

// The day limit is exclusive: 1440 minutes is still normal, 1500 is stale. Without any sync, a
// single waiting op is enough for stale, while after a recent sync three of them give only
// pending. The last argument turns each case name into a test name, so names must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(Sync, SyncHealth,
                         ::testing::Values(ToneCase{"NeverSyncedNothingPending", std::nullopt, 0, SyncTone::normal},
                                           ToneCase{"NeverSyncedOnePending", std::nullopt, 1, SyncTone::stale},
                                           ToneCase{"Synced25HoursAgo", 25 * 60, 0, SyncTone::stale},
                                           ToneCase{"Exactly24HoursIsNotStale", 24 * 60, 0, SyncTone::normal},
                                           ToneCase{"TenMinutesAgoThreePending", 10, 3, SyncTone::pending},
                                           ToneCase{"TenMinutesAgoNothingPending", 10, 0, SyncTone::normal}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SyncState, OfflineUnlessOnlineAndLastPassReachedTheServer)
{
    // Unknown connectivity does not count as offline by itself; it takes a known false, or a
    // failed last pass.
    EXPECT_FALSE(offlineOf(std::nullopt, false));
    EXPECT_FALSE(offlineOf(true, false));
    EXPECT_TRUE(offlineOf(true, true));  // connectivity on, last pass failed with network
    EXPECT_TRUE(offlineOf(false, false));
}

TEST(SyncState, LastSyncTexts)
{
    EXPECT_EQ(lastSyncAtFromText(std::nullopt), std::nullopt);
    EXPECT_EQ(lastSyncAtFromText(QString("not a time")), std::nullopt);
    // 14:00 at +02:00 is 12:00 UTC. QDateTime compares instants, so the offset in the text must be
    // applied, not dropped.
    EXPECT_EQ(lastSyncAtFromText(QString("2025-03-05T14:00:00+02:00")),
              QDateTime::fromString("2025-03-05T12:00:00Z", Qt::ISODate));
}

namespace {

// sync_state in memory; reads finish one event-loop turn later, like the database.
struct SlowStore {
    QHash<QString, QString> values;
    // Counted on entry, before the wait, so a read that later throws is counted too.
    int reads = 0;
    int writes = 0;
    bool fail = false;

    // Both lambdas capture this, so the store must outlive every DeviceIdentity built on it. The
    // read also uses its capture after resuming, so the SyncStateAccess itself must live until the
    // read ends.
    SyncStateAccess access()
    {
        return SyncStateAccess{[this](QString key) -> QCoro::Task<std::optional<QString>> {
                                   ++reads;
                                   // The timer is a local of the coroutine, so it stays alive in
                                   // the coroutine's frame while the read is suspended.
                                   QTimer timer;
                                   timer.setSingleShot(true);
                                   timer.start(1);
                                   co_await qCoro(&timer, &QTimer::timeout);
                                   // Checked after the wait: what counts is the value of fail when
                                   // the timer fires, not when the read was asked for.
                                   if (fail) throw std::runtime_error("database is closed");
                                   if (!values.contains(key)) co_return std::nullopt;
                                   co_return values.value(key);
                               },
                               [this](QString key, QString value) -> QCoro::Task<> {
                                   ++writes;
                                   values.insert(key, value);
                                   co_return;
                               }};
    }
};

}  // namespace

TEST(DeviceIdentity, SimultaneousCallersShareOneNewId)
{
    SlowStore store;
    DeviceIdentity identity(store.access(), "1.0.0", "DESK-7");
    QString first;
    QString second;
    // The lambdas are named because a coroutine lambda reaches its captures through the closure,
    // which must still exist when the coroutine resumes.
    auto a = [&]() -> QCoro::Task<> { first = co_await identity.deviceId(); };
    auto b = [&]() -> QCoro::Task<> { second = co_await identity.deviceId(); };
    auto ta = a();
    // No event loop runs between the two calls, so the timer of the first read cannot have fired:
    // the second caller arrives while the first is still waiting and must join its lookup.
    auto tb = b();
    ASSERT_TRUE(spinUntil([&] { return !first.isEmpty() && !second.isEmpty(); }))
        << first.toStdString() << "|" << second.toStdString() << " reads " << store.reads;
    EXPECT_EQ(first, second);
    EXPECT_EQ(store.reads, 1);
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(store.values.value("device_id"), first);
    // Text that is not a UUID parses to a null one, whose version is not Random, so this checks
    // the format as well.
    EXPECT_EQ(QUuid::fromString(first).version(), QUuid::Random);
    // A call after the lookup has finished is answered from memory: the read count below is still
    // 1.
    EXPECT_EQ(wait(identity.deviceId()), first);
    EXPECT_EQ(store.reads, 1);

    const DeviceInfo info = wait(identity.deviceInfo());
    EXPECT_EQ(info, (DeviceInfo{first, "DESK-7", "windows", "1.0.0"}));
}

TEST(DeviceIdentity, KeepsAStoredIdAndRemembersFailures)
{
    SlowStore stored;
    // Deliberately not a UUID: a stored id is returned as it is, neither checked nor replaced.
    stored.values.insert("device_id", "kept-id");
    DeviceIdentity identity(stored.access(), "1.0.0", "DESK");
    EXPECT_EQ(wait(identity.deviceId()), QStringLiteral("kept-id"));
    EXPECT_EQ(stored.writes, 0);

    SlowStore broken;
    broken.fail = true;
    DeviceIdentity failing(broken.access(), "1.0.0", "DESK");
    EXPECT_THROW(wait(failing.deviceId()), std::runtime_error);
    // The store works again, yet the same object still throws. With reads at 1, the second error
    // comes from the remembered result and not from a new read.
    broken.fail = false;
    EXPECT_THROW(wait(failing.deviceId()), std::runtime_error);
    EXPECT_EQ(broken.reads, 1);
}

class SyncStateDatabase : public ::testing::Test {
protected:
    void SetUp() override { db = korvane::db::AppDatabase::open(dir.filePath("t.sqlite")); }
    // Closing is awaited here, while the database object and its folder both still exist.
    void TearDown() override { wait(db->close()); }

    // Writes the row with plain SQL so that a test can choose its state directly, "rejected"
    // included.
    void addOp(const QString& id, const QString& state)
    {
        const QString now = korvane::db::DateTime::nowUtc().toSqlText();
        // The order must match the column list below; now appears twice, for device_time and
        // created_at.
        const QList<korvane::db::SqlValue> args{
            id, QStringLiteral("checkin.create"), QStringLiteral("{}"), now, qint64(1), now, state};
        const QSet<QString> tables{QStringLiteral("pending_ops")};
        wait(db->customUpdate(QStringLiteral("INSERT INTO pending_ops(op_id, type, payload, device_time, "
                                             "performed_by, created_at, state) VALUES(?, ?, ?, ?, ?, ?, ?)"),
                              args, tables));
    }

    // Declared before db, so it is destroyed after it and the folder outlives the open file.
    QTemporaryDir dir;
    std::unique_ptr<korvane::db::AppDatabase> db;
};

TEST_F(SyncStateDatabase, PendingCountIgnoresRejectedAndFollowsWrites)
{
    QList<qint64> seen;
    pendingOpCountQuery(*db).listen(db.get(), [&](const qint64& n) { seen << n; });
    // The first result has to arrive before the rows are added, or the initial 0 might never be
    // seen.
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.last(), 0);
    addOp("a", "pending");
    addOp("b", "rejected");
    addOp("c", "pending");
    // Waits for the final value and not for a number of results, so it does not matter how many
    // the three inserts cause. Two pending and one rejected row count as 2.
    ASSERT_TRUE(spinUntil([&] { return !seen.isEmpty() && seen.last() == 2; }));
    EXPECT_EQ(wait(readPendingOpCount(*db)), 2);
}

TEST_F(SyncStateDatabase, ClockAndLastSyncFollowSyncState)
{
    std::optional<ServerClock> clock;
    // The outer optional is empty until the query has reported; the inner one is empty when it
    // reported that there was no sync.
    std::optional<std::optional<QDateTime>> last;
    serverClockQuery(*db).listen(db.get(), [&](const ServerClock& c) { clock = c; });
    lastSyncAtQuery(*db).listen(db.get(), [&](const std::optional<QDateTime>& t) { last = t; });
    ASSERT_TRUE(spinUntil([&] { return clock && last; }));
    EXPECT_EQ(clock->offsetMs, 0);
    EXPECT_EQ(*last, std::nullopt);
    wait(korvane::db::writeSyncStateValue(*db, "server_time_offset_ms", "-90000"));
    wait(korvane::db::writeSyncStateValue(*db, "last_sync_at", "2025-03-05T12:00:00.000Z"));
    // The two queries report separately, so both new values are awaited before either is relied
    // on.
    ASSERT_TRUE(spinUntil([&] { return clock->offsetMs == -90000 && last->has_value(); }));
    EXPECT_EQ(**last, QDateTime::fromString("2025-03-05T12:00:00Z", Qt::ISODate));
}

TEST_F(SyncStateDatabase, DeviceIdLivesInSyncStateAndSurvivesTheWipe)
{
    DeviceIdentity identity(syncStateAccessOf(*db), "1.0.0", "DESK");
    const QString id = wait(identity.deviceId());
    EXPECT_EQ(wait(korvane::db::readSyncStateValue(*db, "device_id")), id);
    wait(korvane::db::wipeLocalData(*db));
    // A second object has no remembered id, so the same answer must come from the row that
    // outlived the wipe.
    DeviceIdentity again(syncStateAccessOf(*db), "1.0.0", "DESK");
    EXPECT_EQ(wait(again.deviceId()), id);
}
