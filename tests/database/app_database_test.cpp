// The database object: lazy opening, one worker, transactions, watched queries and
// the key/value helpers.
#include "app/database/app_database.h"
#include "app/database/sync_state.h"

#include "support/async_test.h"
#include "support/unusable_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

using namespace korvane::db;
using korvane::test::await;
using korvane::test::spinUntil;

namespace {

// Drives an AppDatabase on a real SQLite file in a temporary folder and checks what its callers
// can observe. The fixture opens the database before a test body runs and closes it afterwards,
// unless the test has emptied the pointer. Coroutine calls are run to their end with await, while
// watched queries are followed by spinning until a condition holds. Some tests go round the layer
// with a plain sqlite3 connection, file modes or overwritten bytes, to bring about a lock or a
// fault from outside.
struct DatabaseTest : ::testing::Test {
    QTemporaryDir dir;
    // Members are built in order, so `dir` has its path before this line uses it, and destroyed in
    // reverse, so the database object goes before its folder.
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));

    void TearDown() override
    {
        if (db) {
            await(db->close());
        }
    }

    // The number follows from the id, "a" giving "P-a", so distinct ids give distinct numbers. The
    // fixed time keeps the rows independent of the clock.
    MembersCompanion member(const QString& id, const QString& name)
    {
        return MembersCompanion::insert(id, QStringLiteral("P-") + id, name, DateTime::fromMsUtc(1700000000000));
    }
};

QCoro::Task<int> countMembers(DbExecutor& ex)
{
    // COUNT(*) returns one row even for an empty table, so first() has something to read. Taking a
    // DbExecutor lets the same count run on the database or inside a transaction.
    const auto rows = co_await ex.customSelect(QString::fromLatin1("SELECT COUNT(*) FROM members"));
    co_return int(std::get<qint64>(rows.first().at(0)));
}

}  // namespace

TEST_F(DatabaseTest, NothingTouchesTheDiskUntilTheFirstStatement)
{
    // An eager open would need a moment to create the file, so the test gives it 50 ms before
    // looking.
    korvane::test::spinFor(50);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("plovest.sqlite"))));
    const auto rows = await(db->customSelect(QStringLiteral("SELECT 1")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(std::get<qint64>(rows.first().at(0)), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("plovest.sqlite"))));
    const auto version = await(db->customSelect(QStringLiteral("PRAGMA user_version")));
    // SELECT 1 asks for no schema, yet the version is already 9: the set-up ran before the first
    // statement was answered.
    EXPECT_EQ(std::get<qint64>(version.first().at(0)), 9);
}

TEST_F(DatabaseTest, ProfileFolderHoldsTheDefaultFile)
{
    QTemporaryDir profile;
    // The variable belongs to the whole process. It stays set until `other` is closed and is then
    // removed, so that later tests do not open their default file in this deleted folder.
    qputenv("KORVANE_PROFILE_DIR", profile.path().toUtf8());
    auto other = AppDatabase::open();
    await(other->customSelect(QStringLiteral("SELECT 1")));
    EXPECT_TRUE(QFileInfo::exists(profile.filePath(QStringLiteral("plovest.sqlite"))));
    await(other->close());
    qunsetenv("KORVANE_PROFILE_DIR");
}

TEST_F(DatabaseTest, TransactionCommitsTogetherOrNotAtAll)
{
    await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(db->members(), member(QString::fromLatin1("a"), QString::fromLatin1("Ali")));
        co_await writeSyncStateValue(tx, QString::fromLatin1("k"), QString::fromLatin1("v"));
    }));
    EXPECT_EQ(await(countMembers(*db)), 1);

    // The first two statements succeed on their own and the third fails. If they were kept, the
    // count would be 2 and "k" would read "changed"; the checks below expect 1 and "v".
    EXPECT_THROW(await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
                     co_await tx.insert(db->members(), member(QString::fromLatin1("b"), QString::fromLatin1("Bana")));
                     co_await writeSyncStateValue(tx, QString::fromLatin1("k"), QString::fromLatin1("changed"));
                     // Same primary key again: the constraint fails the whole transaction.
                     co_await tx.insert(db->members(), member(QString::fromLatin1("a"), QString::fromLatin1("Again")));
                 })),
                 DbError);
    EXPECT_EQ(await(countMembers(*db)), 1);
    EXPECT_EQ(await(readSyncStateValue(*db, QStringLiteral("k"))), QStringLiteral("v"));
}

// A commit must survive a power cut: the writing connection syncs the folder after the
// journal is deleted (synchronous EXTRA), on a new file and on one opened again, and the
// file keeps its rollback journal.
TEST_F(DatabaseTest, CommitsSyncTheFolderOnEveryOpening)
{
    // The synchronous setting belongs to a connection and is not stored in the file, so it has to
    // be asked through the layer's own connection. SQLite reports EXTRA as 3 and the journal mode
    // as text.
    auto settingsOf = [](AppDatabase& database) {
        const auto sync = await(database.customSelect(QStringLiteral("PRAGMA synchronous")));
        const auto journal = await(database.customSelect(QStringLiteral("PRAGMA journal_mode")));
        return std::pair(std::get<qint64>(sync.first().at(0)), std::get<QString>(journal.first().at(0)));
    };
    await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(db->members(), member(QString::fromLatin1("a"), QString::fromLatin1("Ali")));
    }));
    EXPECT_EQ(settingsOf(*db), std::pair(qint64(3), QStringLiteral("delete")));
    await(db->close());

    // A new connection starts with SQLite's default for synchronous, so this second opening shows
    // that the layer applies its setting to existing files too.
    db = AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));
    EXPECT_EQ(await(countMembers(*db)), 1);
    EXPECT_EQ(settingsOf(*db), std::pair(qint64(3), QStringLiteral("delete")));
}

// A backup tool or viewer reading the file holds a shared lock for a moment; the desk's
// write waits for it instead of failing with "database is locked".
TEST_F(DatabaseTest, AWriteWaitsForAnOutsideReaderInsteadOfFailing)
{
    // The file and its tables must exist first: the reader below opens without the create flag and
    // counts members.
    await(db->customSelect(QStringLiteral("SELECT 1")));
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.filePath(QStringLiteral("plovest.sqlite")).toUtf8().constData(), &reader,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // BEGIN alone takes no lock. The SELECT takes the shared one, and the open transaction holds
    // it until COMMIT, which keeps a writer from committing in rollback-journal mode.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM members;", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is released by a timer on this thread, so it needs the event loop to run while the
    // write is awaited. A write that blocked this thread would keep the COMMIT from ever running.
    QTimer::singleShot(300, [reader] { sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr); });

    EXPECT_NO_THROW(await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(db->members(), member(QString::fromLatin1("a"), QString::fromLatin1("Ali")));
    })));
    EXPECT_EQ(await(countMembers(*db)), 1);
    sqlite3_close_v2(reader);
}

TEST_F(DatabaseTest, StatementsOutsideATransactionWaitForIt)
{
    bool insideDone = false;
    // No count can be negative, so -1 means that the outside statement has not answered yet.
    int seenOutside = -1;
    auto tx = db->transaction([&](DbExecutor& t) -> QCoro::Task<void> {
        co_await t.insert(db->members(), member(QString::fromLatin1("a"), QString::fromLatin1("Ali")));
        co_await t.insert(db->members(), member(QString::fromLatin1("b"), QString::fromLatin1("Bana")));
        insideDone = true;
    });
    // The lambda is kept in a variable because its coroutine reaches the captures through the
    // lambda object, which must outlive the suspended call.
    auto outside = [&]() -> QCoro::Task<void> { seenOutside = co_await countMembers(*db); };
    auto o = outside();
    await(std::move(tx));
    ASSERT_TRUE(spinUntil([&] { return seenOutside >= 0; }));
    EXPECT_TRUE(insideDone);
    // A count of 0 or 1 would mean that the statement ran before or between the two inserts.
    EXPECT_EQ(seenOutside, 2);
}

TEST_F(DatabaseTest, WatchEmitsAtOnceThenOncePerCommit)
{
    QObject context;
    QList<int> counts;
    db->watchRows(db->members()).listen(&context, [&](const QList<MemberRow>& rows) { counts << int(rows.size()); });
    // The first result has to arrive before the write starts; otherwise the empty list could be
    // missed and the sequence 0, 5 would not be certain.
    ASSERT_TRUE(spinUntil([&] { return counts.size() == 1; }));
    EXPECT_EQ(counts, QList<int>{0});

    // Five inserts in one transaction must give a single new result of 5 rows, not the steps 1 to
    // 5.
    await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
        for (int i = 0; i < 5; ++i) {
            co_await tx.insert(db->members(), member(QString::number(i), QString::fromLatin1("M")));
        }
    }));
    ASSERT_TRUE(spinUntil([&] { return counts.size() == 2; }));
    // A write to another table does not wake the watcher.
    await(writeSyncStateValue(*db, QStringLiteral("x"), QStringLiteral("y")));
    // An absence cannot be waited for with a condition, so an unwanted third result gets 100 ms to
    // show up.
    korvane::test::spinFor(100);
    EXPECT_EQ(counts, (QList<int>{0, 5}));
}

TEST_F(DatabaseTest, WatchedQueryFailuresReachTheListener)
{
    // Raw SQL goes past the typed value sets, so text that matches no enum value can be stored.
    // The insert succeeds and the failure appears when the watcher turns the row into a GymRow.
    await(db->customUpdate(QStringLiteral("INSERT INTO gyms (id, name, slug, country, timezone, currency, locale, "
                                          "status) VALUES (1, 'G', 'g', 'SY', 'UTC', 'SYP', 'ar', 'Active')"),
                           {}, {QStringLiteral("gyms")}));
    QObject context;
    QString error;
    db->watchRows(db->gyms())
        .listen(
            &context, [](const QList<GymRow>&) { FAIL() << "no rows expected"; },
            [&](const std::exception_ptr& e) {
                // An exception_ptr reveals its type only by being rethrown. Only DbError is
                // caught, so `error` stays empty for anything else.
                try {
                    std::rethrow_exception(e);
                } catch (const DbError& err) {
                    error = err.message();
                }
            });
    ASSERT_TRUE(spinUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(error, QStringLiteral("No enum value with that name"));
}

TEST_F(DatabaseTest, SyncStateKeysAreReadWrittenAndWatchedExactly)
{
    QObject context;
    QList<std::optional<QString>> seen;
    watchSyncStateValue(*db, QStringLiteral("pull_cursor")).listen(&context, [&](const std::optional<QString>& v) {
        seen << v;
    });
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen.last(), std::nullopt);

    await(writeSyncStateValue(*db, QStringLiteral("pull_cursor"), QStringLiteral("1")));
    await(writeSyncStateValue(*db, QStringLiteral("pull_cursor"), QStringLiteral("2")));
    EXPECT_EQ(await(readSyncStateValue(*db, QStringLiteral("pull_cursor"))), QStringLiteral("2"));
    // Keys are compared with their case, so the capital P names a different key that was never
    // written.
    EXPECT_EQ(await(readSyncStateValue(*db, QStringLiteral("Pull_cursor"))), std::nullopt);
    const auto rows = await(db->select(db->syncState()));
    // The second write replaced the value of the first instead of adding a row.
    ASSERT_EQ(rows.size(), 1);

    await(db->deleteWhere(db->syncState(), QStringLiteral("\"key\" = ?"), {QStringLiteral("pull_cursor")}));
    // The first result is nullopt as well, so the last value alone would not prove that the
    // deletion arrived. Three results allow "1" and "2" to be merged: nullopt, "2", nullopt
    // passes, and so does the full run of four.
    ASSERT_TRUE(spinUntil([&] { return !seen.isEmpty() && seen.last() == std::nullopt && seen.size() >= 3; }));
    EXPECT_TRUE(seen.contains(std::optional<QString>(QStringLiteral("2"))));
}

TEST_F(DatabaseTest, WipeKeepsOnlyTheDeviceId)
{
    await(writeSyncStateValue(*db, QStringLiteral("device_id"), QStringLiteral("dev-1")));
    await(writeSyncStateValue(*db, QStringLiteral("last_session"), QStringLiteral("{}")));
    await(db->insert(db->members(), member(QStringLiteral("a"), QStringLiteral("Ali"))));
    await(db->insert(db->pendingOps(),
                     PendingOpsCompanion::insert(QStringLiteral("op"), QStringLiteral("member.create"),
                                                 QStringLiteral("{}"), DateTime::nowUtc(), 1, DateTime::nowUtc())));
    // The wipe meets a member, a queued operation and two sync_state keys; of these four rows just
    // the device_id one may remain, with its value unchanged.
    await(wipeLocalData(*db));
    EXPECT_EQ(await(countMembers(*db)), 0);
    EXPECT_TRUE(await(db->select(db->pendingOps())).isEmpty());
    const auto state = await(db->select(db->syncState()));
    ASSERT_EQ(state.size(), 1);
    EXPECT_EQ(state.first().key, QStringLiteral("device_id"));
    EXPECT_EQ(state.first().value, QStringLiteral("dev-1"));
}

TEST_F(DatabaseTest, TheUiThreadKeepsRunningDuringALongQuery)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // The timer fires on the test's thread. If the query ran here too, no tick could be counted
    // until it ended; the low bound of 3 leaves room for a fast machine.
    timer.start(5);
    // A recursive query that keeps the worker busy for a while.
    await(db->customSelect(QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) SELECT SUM(x) FROM c")));
    EXPECT_GE(ticks, 3);
}

QByteArray bytesOf(const QString& path)
{
    // A file that cannot be opened gives an empty array, not an error.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(DatabaseTest, UsableFilePassesItsCheckAndStaysAsItWas)
{
    const QString file = dir.filePath(QStringLiteral("plovest.sqlite"));
    await(writeSyncStateValue(*db, QStringLiteral("device_id"), QStringLiteral("d-1")));
    // The bytes and the time are taken after closing, when the layer has no more work on the file.
    await(db->close());
    const QByteArray before = bytesOf(file);
    const QDateTime changed = QFileInfo(file).lastModified();

    db = AppDatabase::open(file);
    // The check is the first call on the reopened database, so the comparisons below cover the
    // opening as well as the check.
    EXPECT_NO_THROW(await(db->checkUsable()));
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), changed);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
    // The desk works on as usual.
    await(writeSyncStateValue(*db, QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(await(readSyncStateValue(*db, QStringLiteral("k"))), QStringLiteral("v"));
}

TEST_F(DatabaseTest, FileThatFailsItsCheckTakesNoLaterStatement)
{
    const QString file = dir.filePath(QStringLiteral("plovest.sqlite"));
    await(writeSyncStateValue(*db, QStringLiteral("k"), QStringLiteral("v")));
    await(db->close());
    // One damaged page, of a table the write below does not touch.
    qint64 page = 0;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rootpage FROM sqlite_master WHERE name = 'members'", -1, &stmt, nullptr);
        // Without a matching row `page` stays 0. The assertion below stops on that and also on
        // page 1, which holds the schema table itself.
        if (sqlite3_step(stmt) == SQLITE_ROW) page = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close_v2(raw);
    }
    ASSERT_GT(page, 1);
    // Pages are numbered from 1, so with pages of 4096 bytes root page 5, for example, starts at
    // byte 16384.
    korvane::test::writeBytes(file, QByteArray(4096, '\xa5'), (page - 1) * 4096);
    const QByteArray before = bytesOf(file);

    db = AppDatabase::open(file);
    try {
        await(db->checkUsable());
        ADD_FAILURE() << "the damaged file passed its check";
    } catch (const DbUnusable& e) {
        EXPECT_EQ(e.reason(), DbUnusable::Reason::damaged);
        EXPECT_EQ(e.path(), file);
    }
    // The table written here is undamaged, but the failed check holds for the whole database. The
    // bytes compared at the end show that the refused write left no trace.
    EXPECT_THROW(await(writeSyncStateValue(*db, QStringLiteral("k"), QStringLiteral("w"))), DbUnusable);
    EXPECT_THROW(await(db->checkUsable()), DbUnusable);
    await(db->close());
    EXPECT_EQ(bytesOf(file), before);
}

TEST_F(DatabaseTest, StorageFailsFromAWriteThatCannotReachTheDiskUntilTheNextThatDoes)
{
    const QString folder = dir.filePath(QStringLiteral("desk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    korvane::test::setMode(dir.path(), 0755);
    korvane::test::setMode(folder, 0777);
    auto desk = AppDatabase::open(QDir(folder).filePath(QStringLiteral("plovest.sqlite")));
    int changes = 0;
    QObject::connect(desk.get(), &AppDatabase::storageFailingChanged, [&] { ++changes; });
    await(writeSyncStateValue(*desk, QStringLiteral("k"), QStringLiteral("1")));
    EXPECT_FALSE(desk->storageFailing());

    // A refused statement is not the storage's fault.
    EXPECT_THROW(await(desk->customUpdate(QStringLiteral("INSERT INTO sync_state (key) VALUES ('x')"), {}, {})),
                 DbError);
    EXPECT_FALSE(desk->storageFailing());

    // The folder stops taking writes (the journal goes beside the file).
    korvane::test::setMode(folder, 0555);
    {
        korvane::test::PermissionBitsCount bits;
        // Where the mode bits do not bind the process, the write would succeed and prove nothing.
        // The folder's mode is restored and the database closed before skipping.
        if (!bits.ok()) {
            korvane::test::setMode(folder, 0755);
            await(desk->close());
            GTEST_SKIP() << "file rights could not be given up";
        }
        EXPECT_THROW(await(writeSyncStateValue(*desk, QStringLiteral("k"), QStringLiteral("2"))), DbError);
    }
    EXPECT_TRUE(desk->storageFailing());
    EXPECT_EQ(changes, 1);

    korvane::test::setMode(folder, 0777);
    await(writeSyncStateValue(*desk, QStringLiteral("k"), QStringLiteral("3")));
    EXPECT_FALSE(desk->storageFailing());
    // The signal marks a change of state, not each write: "1" gives none, the failed "2" gives the
    // first and "3" the second.
    EXPECT_EQ(changes, 2);
    await(desk->close());
}

TEST_F(DatabaseTest, StatementsAfterCloseFail)
{
    // Opening is lazy, so a statement has to run first for close() to act on a database that is
    // really open.
    await(db->customSelect(QStringLiteral("SELECT 1")));
    await(db->close());
    EXPECT_THROW(await(db->customSelect(QStringLiteral("SELECT 1"))), DbError);
    db.reset();
}
