// Units of work run on the database worker: rows read in place, captured bytes, statements
// run from inside a row callback, transactions and what the watchers hear of them, and two
// reads side by side on two connections.
#include "app/database/app_database.h"
#include "app/database/raw_rows.h"
#include "app/database/sync_state.h"
#include "support/impossible_dates.h"

#include "raw_sqlite.h"
#include "support/async_test.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QThread>

using namespace korvane::db;
using korvane::test::await;
using korvane::test::ScopedTimeZone;
using korvane::test::spinFor;
using korvane::test::spinUntil;

namespace {

// Goes through milliseconds, so the result is a multiple of 1000. Tests that need a finer part add
// it themselves, as in 7:08:09.010 plus 250, which gives .010250.
qint64 utcMicros(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch() * 1000;
}

// The directory is declared before the database, so it is created first and removed last; the
// file's folder is still there while the database object is being destroyed.
struct WorkTest : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> db = AppDatabase::open(dir.filePath(QStringLiteral("plovest.sqlite")));

    // The last test has already closed the database when this runs, so a second close has to be
    // harmless.
    void TearDown() override { await(db->close()); }

    // The membership number is built from the id ("m1" gives "N-m1"), so rows with different ids
    // also have different numbers. The joining time is fixed, which lets a test compare it
    // exactly.
    MembersCompanion member(const QString& id, const QString& name)
    {
        return MembersCompanion::insert(id, QStringLiteral("N-") + id, name, DateTime::fromMsUtc(1700000000000));
    }

    // R is deduced from the std::function's own type, and a bare lambda would not match it, which
    // is why the tests first name their work as a std::function. The call blocks until the work is
    // done, so the work may capture the test's locals by reference, and a DbError thrown inside it
    // comes out here.
    template <typename R>
    R onWorker(std::function<R(DbWork&)> work)
    {
        return await(db->onWorker<R>(std::move(work)));
    }

    // A table name cannot be bound as a parameter, so it is joined into the text. Pass plain table
    // names from the tests and nothing else.
    int count(const QString& table)
    {
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
        return int(std::get<qint64>(await(db->customSelect(sql)).first().at(0)));
    }
};

TEST_F(WorkTest, RowsAreReadByColumnLabelNotPosition)
{
    MembersCompanion m = member(QStringLiteral("m1"), QStringLiteral("سارة"));
    m.phone = std::optional<QString>(QStringLiteral("+963900000001"));
    m.gender = std::optional<Gender>(Gender::f);
    m.isProvisionalNumber = true;
    // An explicitly empty value, which must read back as nullopt and not as an empty string.
    m.notes = std::optional<QString>();
    // The extra 250 microseconds would be lost if the value passed through milliseconds on its way
    // in or out.
    m.deletedAt = std::optional<DateTime>(DateTime::fromMicrosUtc(utcMicros(2024, 3, 5, 7, 8, 9, 10) + 250));
    await(db->insert(db->members(), m));

    // Extra columns in front: a reader by position would fill the first fields from them.
    std::function<QList<MemberRow>(DbWork&)> work = [](DbWork& w) {
        // deleted_at and name come twice, in front and again through the star, with equal values,
        // so it does not matter which copy a lookup by label finds. The stray column matches no
        // field and must be ignored.
        const QString sql = QStringLiteral("SELECT deleted_at, name, 7 AS stray, * FROM members");
        return w.selectRows<MemberRow>(sql, {});
    };
    const QList<MemberRow> rows = onWorker(work);
    ASSERT_EQ(rows.size(), 1);
    const MemberRow& r = rows.first();
    EXPECT_EQ(r.id, QStringLiteral("m1"));
    EXPECT_EQ(r.membershipNumber, QStringLiteral("N-m1"));
    EXPECT_EQ(r.name, QStringLiteral("سارة"));
    EXPECT_EQ(r.phone, std::optional<QString>(QStringLiteral("+963900000001")));
    EXPECT_EQ(r.gender, std::optional<Gender>(Gender::f));
    EXPECT_TRUE(r.isProvisionalNumber);
    EXPECT_EQ(r.notes, std::nullopt);
    EXPECT_EQ(r.joinedAt, DateTime::fromMsUtc(1700000000000));
    EXPECT_EQ(r.deletedAt, std::optional<DateTime>(DateTime::fromMicrosUtc(utcMicros(2024, 3, 5, 7, 8, 9, 10) + 250)));
    EXPECT_EQ(r.activity, QStringLiteral("active"));  // the column default

    // The same row through the executor's own select.
    const QList<MemberRow> viaSelect = await(db->select(db->members()));
    ASSERT_EQ(viaSelect.size(), 1);
    EXPECT_EQ(viaSelect.first(), r);
}

// Runs every text through a one-row SELECT and reads it twice: in place while the statement stands
// on the row, and from the captured copy once the statement is done. Both must give the same
// instant and the same UTC flag.
TEST_F(WorkTest, InstantsReadBothStoredFormsAndRefuseOthers)
{
    struct Case {
        const char* text;  // nullptr: NULL
        // Empty in the failing cases, which are checked by their error kind alone.
        std::optional<qint64> micros;
        bool utc = true;
        std::optional<DbError::Kind> error;
    };
    const qint64 base = utcMicros(2024, 3, 5, 7, 8, 9, 10);
    // 10:08:09 at +03:00 and 04:08:09 at -03:00 are both 07:08:09 UTC, so the four valid texts
    // give base or base + 250 and differ otherwise in the UTC flag alone.
    const Case cases[] = {
        {"2024-03-05T07:08:09.010Z", base, true, {}},
        {"2024-03-05T07:08:09.010250Z", base + 250, true, {}},
        {"2024-03-05T10:08:09.010 +03:00", base, false, {}},
        {"2024-03-05T04:08:09.010250 -03:00", base + 250, false, {}},
        {"yesterday", {}, true, DbError::Kind::Format},
        {nullptr, {}, true, DbError::Kind::NullValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "NULL");
        QList<SqlValue> args;
        // A default-constructed SqlValue binds NULL, which has to fail as NullValue and not as a
        // format error.
        args.append(c.text ? SqlValue(QString::fromUtf8(c.text)) : SqlValue());
        std::optional<DateTime> read;
        std::optional<DateTime> fromRaw;
        // For a bad text r.instant throws out of the row callback, so the read from the captured
        // copy is reached in the valid cases only.
        std::function<void(DbWork&)> work = [&](DbWork& w) {
            RawRows raw;
            w.forEachRow(QStringLiteral("SELECT ?"), args, [&](const RowReader& r) {
                raw.append(r);
                read = r.instant(0);
            });
            fromRaw = raw.instant(0, 0);
        };
        if (c.error) {
            try {
                onWorker(work);
                ADD_FAILURE() << "no failure";
            } catch (const DbError& e) {
                EXPECT_EQ(e.kind(), *c.error);
            }
            continue;
        }
        onWorker(work);
        // The checks below dereference both values, so the test has to stop here if the callback
        // never ran.
        ASSERT_TRUE(read && fromRaw);
        EXPECT_EQ(read->micros(), *c.micros);
        EXPECT_EQ(read->isUtc(), c.utc);
        EXPECT_EQ(fromRaw->micros(), *c.micros);
        EXPECT_EQ(fromRaw->isUtc(), c.utc);
    }
}

TEST_F(WorkTest, ImpossibleDatesAndTimesFailTheReadInEveryForm)
{
    // POSIX zone texts count westward, so "AST-3" means three hours ahead of UTC. The date-only
    // form depends on it: it is read as local midnight and comes back with +03:00.
    ScopedTimeZone tz("AST-3");
    using Case = korvane::test::DateTimeCase;
    const auto& cases = korvane::test::kDateTimeCases;
    // Each form as stored or as older files hold it, and the stored text it reads back as.
    struct Form {
        const char* stored;
        const char* readBack;
        bool dateOnly = false;
    };
    // %1 is the date and %2 the time. A text without a fraction gains .000, a time without an
    // offset is taken as UTC, and +0300 comes back as +03:00: "2024-03-05 07:08:09+0300" would
    // read back as "2024-03-05T07:08:09.000 +03:00".
    const Form forms[] = {
        {"%1T%2.000Z", "%1T%2.000Z"}, {"%1T%2.000250Z", "%1T%2.000250Z"}, {"%1T%2.000 +03:00", "%1T%2.000 +03:00"},
        {"%1T%2", "%1T%2.000Z"},      {"%1 %2+0300", "%1T%2.000 +03:00"}, {"%1", "%1T00:00:00.000 +03:00", true},
    };
    const ColumnDef& joinedAt = MemberRow::table().columns[MemberRow::table().columnIndex(u"joined_at")];
    // Turns a value or a failure into one string, so both kinds of case share the same comparison.
    // Catching here, inside the row callback, also keeps one reader's failure from stopping the
    // other two.
    auto outcome = [](const std::function<DateTime()>& read) -> std::string {
        try {
            return read().toSqlText().toStdString();
        } catch (const DbError& e) {
            return e.kind() == DbError::Kind::Format ? "format error" : "other error";
        }
    };
    for (const Case& c : cases) {
        for (const Form& f : forms) {
            // This form drops the time, so a case whose impossible part is the time would turn
            // into a possible date. Cases at midnight are the ones that lose nothing.
            if (f.dateOnly && QLatin1StringView(c.time) != QLatin1StringView("00:00:00")) {
                continue;
            }
            const QString stored =
                QString::fromLatin1(f.stored).arg(QLatin1StringView(c.date), QLatin1StringView(c.time));
            SCOPED_TRACE(stored.toStdString());
            const std::string want = c.real ? QString::fromLatin1(f.readBack)
                                                  .arg(QLatin1StringView(c.date), QLatin1StringView(c.time))
                                                  .toStdString()
                                            : "format error";
            // Three ways to the same cell: straight from the statement, from a copied value
            // through readField, and from the captured bytes after the statement has finished.
            // They must agree on what is refused as well as on what is read.
            std::string inPlace, fromCell, fromRaw;
            std::function<void(DbWork&)> work = [&](DbWork& w) {
                RawRows raw;
                w.forEachRow(QStringLiteral("SELECT ?"), {SqlValue(stored)}, [&](const RowReader& r) {
                    raw.append(r);
                    inPlace = outcome([&] { return r.instant(0); });
                    const SqlValue cell = r.value(0);
                    fromCell = outcome([&] { return readField<DateTime>(&cell, joinedAt); });
                });
                fromRaw = outcome([&] { return raw.instant(0, 0); });
            };
            onWorker(work);
            EXPECT_EQ(inPlace, want);
            EXPECT_EQ(fromCell, want);
            EXPECT_EQ(fromRaw, want);
        }
    }
}

TEST_F(WorkTest, CapturedCellsKeepNullEmptyTextAndNumbersApart)
{
    // More rows than one block holds; the second capture reuses the first one's memory.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "SELECT i, NULL, '', 'نص ' || i, -i, 1.5 FROM n");
    RawRows raw;
    for (const qint64 rows : {600, 3}) {
        SCOPED_TRACE(rows);
        // Without this the second round would hold 603 rows, and its first rows would still be
        // those of the first capture.
        raw.clear();
        QList<SqlValue> args;
        args.append(SqlValue(rows));
        std::function<void(DbWork&)> work = [&](DbWork& w) {
            w.forEachRow(sql, args, [&](const RowReader& r) { raw.append(r); });
        };
        onWorker(work);
        ASSERT_EQ(raw.size(), rows);
        ASSERT_EQ(raw.columns(), 6);
        // The first and last rows are enough to show that block borders do not shift cells. The
        // query counts from 1 while rows count from 0, so row 599 holds 600, the text ending in
        // 600, and -600.
        for (const qint64 row : {qint64(0), rows - 1}) {
            EXPECT_EQ(raw.integer(row, 0), row + 1);
            EXPECT_TRUE(raw.isNull(row, 1));
            EXPECT_EQ(raw.optionalText(row, 1), std::nullopt);
            EXPECT_FALSE(raw.isNull(row, 2));
            // A null QString equals an empty one, so what this separates is an empty text from a
            // missing one: the optional must hold a value.
            EXPECT_EQ(raw.optionalText(row, 2), std::optional<QString>(QString()));
            EXPECT_EQ(raw.text(row, 3), QStringLiteral("نص ") + QString::number(row + 1));
            EXPECT_EQ(raw.integer(row, 4), -(row + 1));
            EXPECT_EQ(raw.integer(row, 5), 0);  // not a whole number
            EXPECT_EQ(raw.text(row, 5), QStringLiteral("1.5"));
        }
    }
}

TEST_F(WorkTest, StatementsRunFromARowCallbackLeaveTheOuterOneIntact)
{
    // The rows share one name, so the outer statement's single bound text has to match all five of
    // them.
    for (int i = 0; i < 5; ++i) {
        await(db->insert(db->members(), member(QString::number(i), QStringLiteral("Same name"))));
    }
    // Inner statements run and bind their own texts while the outer one is being stepped.
    std::function<QStringList(DbWork&)> work = [](DbWork& w) {
        QStringList seen;
        QList<SqlValue> outerArgs;
        outerArgs.append(SqlValue(QStringLiteral("Same name")));
        // The outer text must stay bound and unchanged through five inner inserts. If the inner
        // statements wrote over its memory, the later rows would no longer match and the list
        // would come out short.
        w.forEachRow(QStringLiteral("SELECT id FROM members WHERE name = ?"), outerArgs, [&](const RowReader& r) {
            seen << r.text(0);
            QList<SqlValue> innerArgs;
            innerArgs.append(SqlValue(QStringLiteral("key-") + r.text(0)));
            // Forty copies of the id make this text far longer than the outer one, so a buffer
            // shared between the two statements would be overwritten or moved.
            innerArgs.append(
                SqlValue(QStringLiteral("a much longer value that fills the buffer ") + r.text(0).repeated(40)));
            w.customUpdate(QStringLiteral("INSERT INTO sync_state (key, value) VALUES (?, ?)"), innerArgs,
                           {QStringLiteral("sync_state")});
        });
        return seen;
    };
    // The query has no ORDER BY; the ids were inserted in ascending order, so a scan by insertion
    // or by id gives this same list.
    EXPECT_EQ(onWorker(work), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(count(QStringLiteral("sync_state")), 5);

    // The very statement being stepped cannot run again inside it.
    std::function<void(DbWork&)> again = [](DbWork& w) {
        const QString sql = QStringLiteral("SELECT id FROM members");
        // The inner call uses the very text of the outer one. The rows inserted above matter here:
        // with an empty table the callback would not run and nothing would fail.
        w.forEachRow(sql, {}, [&](const RowReader&) { w.customSelect(sql); });
    };
    try {
        onWorker(again);
        ADD_FAILURE() << "no failure";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::State);
    }
}

TEST_F(WorkTest, WatchersHearACommittedUnitOnceAndARolledBackOneNever)
{
    QObject context;
    int memberDeliveries = 0;
    db->watchRows(db->members()).listen(&context, [&](const QList<MemberRow>&) { ++memberDeliveries; });
    // The first delivery brings the rows as they are now, none. It has to arrive before the write,
    // or it could not be told apart from the one the commit causes.
    ASSERT_TRUE(spinUntil([&] { return memberDeliveries == 1; }));

    std::function<void(DbWork&)> three = [&](DbWork& w) {
        w.transaction([&] {
            for (int i = 0; i < 3; ++i) {
                w.insert(w.database().members(), member(QString::number(i), QStringLiteral("M")));
            }
        });
    };
    onWorker(three);
    ASSERT_TRUE(spinUntil([&] { return memberDeliveries == 2; }));
    // Deliveries arrive later through the event loop, so one too many can only be noticed by
    // giving it time to come.
    spinFor(100);
    EXPECT_EQ(memberDeliveries, 2);
    EXPECT_EQ(count(QStringLiteral("members")), 3);
    EXPECT_EQ(db->writesTo(QStringLiteral("members")), 1u);  // one commit, three rows

    // A failure half-way leaves nothing behind and wakes nobody.
    std::function<void(DbWork&)> failing = [&](DbWork& w) {
        w.transaction([&] {
            w.insert(w.database().members(), member(QStringLiteral("new"), QStringLiteral("M")));
            // Key "0" was committed above, so this insert fails after "new" has gone in. The
            // unchanged count of 3 shows that "new" was rolled back with it.
            w.insert(w.database().members(), member(QStringLiteral("0"), QStringLiteral("dup")));  // taken key
        });
    };
    EXPECT_THROW(onWorker(failing), DbError);
    spinFor(100);
    EXPECT_EQ(memberDeliveries, 2);
    EXPECT_EQ(count(QStringLiteral("members")), 3);
    EXPECT_EQ(db->writesTo(QStringLiteral("members")), 1u);
}

TEST_F(WorkTest, WorkInsideATransactionCommitsAndIsHeardWithIt)
{
    QObject context;
    int deliveries = 0;
    db->watchRows(db->members()).listen(&context, [&](const QList<MemberRow>&) { ++deliveries; });
    ASSERT_TRUE(spinUntil([&] { return deliveries == 1; }));

    // The work opens a transaction of its own. Run inside an outer one, it must not commit by
    // itself; the row's fate is decided by the outer transaction.
    std::function<void(DbWork&)> insertOne = [&](DbWork& w) {
        w.transaction([&] { w.insert(w.database().members(), member(QStringLiteral("a"), QStringLiteral("A"))); });
    };
    // The outer transaction fails after the work: the work's row goes with it.
    EXPECT_THROW(await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
                     // Awaited, so the row is already written when the throw comes; the rollback
                     // then has something to undo.
                     co_await tx.onWorker<void>(insertOne);
                     throw DbError(DbError::Kind::State, QStringLiteral("later step failed"));
                 })),
                 DbError);
    spinFor(100);
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(count(QStringLiteral("members")), 0);
    EXPECT_EQ(db->writesTo(QStringLiteral("members")), 0u);

    // The same work inserts the same key "a" again. That succeeds because the first attempt was
    // undone; a row left behind would make it fail on the taken key.
    await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.onWorker<void>(insertOne);
        co_await writeSyncStateValue(tx, QStringLiteral("k"), QStringLiteral("v"));
    }));
    ASSERT_TRUE(spinUntil([&] { return deliveries == 2; }));
    EXPECT_EQ(count(QStringLiteral("members")), 1);
    EXPECT_EQ(db->writesTo(QStringLiteral("members")), 1u);
    EXPECT_EQ(db->writesTo(QStringLiteral("sync_state")), 1u);
}

TEST_F(WorkTest, SideBySideReadsSeeTheSameRowsAndLeaveWritesFree)
{
    // Filling first also opens the file, which the side-by-side path needs: before that the two
    // reads would run in turn on the worker and the check for two threads would fail.
    std::function<void(DbWork&)> fill = [&](DbWork& w) {
        w.transaction([&] {
            for (int i = 0; i < 500; ++i) {
                w.insert(w.database().members(), member(QString::number(i), QStringLiteral("M")));
            }
        });
    };
    onWorker(fill);

    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM members");
    qint64 firstCount = -1;
    qint64 secondCount = -1;
    QThread* firstThread = nullptr;
    QThread* secondThread = nullptr;
    std::function<void(DbWork&)> first = [&](DbWork& w) {
        firstThread = QThread::currentThread();
        firstCount = std::get<qint64>(w.customSelect(countSql).first().at(0));
    };
    std::function<void(DbWork&)> second = [&](DbWork& w) {
        secondThread = QThread::currentThread();
        w.forEachRow(QStringLiteral("SELECT id FROM members"), {}, [&](const RowReader&) { ++secondCount; });
    };
    // A write asked for while the reads run waits for them instead of failing as busy.
    QCoro::Task<void> reads = db->readSideBySide(first, second);
    // QCoro tasks start when they are called, so the reads are already under way when this write
    // is requested; both tasks are held before either is awaited.
    QCoro::Task<qint64> write = db->insert(db->members(), member(QStringLiteral("late"), QStringLiteral("L")));
    await(std::move(reads));
    EXPECT_NO_THROW(await(std::move(write)));
    // 500 and not 501: the reads were asked for first, so neither may see the "late" row.
    EXPECT_EQ(firstCount, 500);
    EXPECT_EQ(secondCount + 1, 500);  // counted from -1
    EXPECT_NE(firstThread, secondThread);
    EXPECT_EQ(count(QStringLiteral("members")), 501);

    // The second connection only reads, and a failure on either side reaches the caller;
    // the database goes on working.
    const std::function<void(DbWork&)> none = [](DbWork&) {};
    // The DELETE is valid SQL and would empty the table on the main connection. The count of 501
    // in the loop below shows that the second one refused it.
    const std::function<void(DbWork&)> writes = [&](DbWork& w) {
        w.customUpdate(QStringLiteral("DELETE FROM members"), {}, {QStringLiteral("members")});
    };
    const std::function<void(DbWork&)> badSql = [](DbWork& w) {
        w.customSelect(QStringLiteral("SELECT nope FROM members"));
    };
    const struct {
        const char* name;
        std::function<void(DbWork&)> first;
        std::function<void(DbWork&)> second;
    } failing[] = {
        {"write on the second connection", none, writes},
        {"bad statement first", badSql, none},
        {"bad statement second", none, badSql},
    };
    // The other side does nothing in these cases, so the error can only come from the side under
    // test. Counting afterwards shows both that the rows are intact and that the database still
    // answers.
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(await(db->readSideBySide(c.first, c.second)), DbError);
        EXPECT_EQ(count(QStringLiteral("members")), 501);
    }
}

TEST_F(WorkTest, SideBySideReadsInATransactionSeeItsRowsAndEndWithTheDatabase)
{
    // Before anything has opened the file, the reads still run (in turn on the worker).
    qint64 early = -1;
    std::function<void(DbWork&)> countFirst = [&](DbWork& w) {
        early = std::get<qint64>(w.customSelect(QStringLiteral("SELECT COUNT(*) FROM members")).first().at(0));
    };
    const std::function<void(DbWork&)> none = [](DbWork&) {};
    await(db->readSideBySide(countFirst, none));
    EXPECT_EQ(early, 0);

    QStringList seen;
    // Passed as both reads, so its rows are appended to the list twice.
    std::function<void(DbWork&)> names = [&](DbWork& w) {
        w.forEachRow(QStringLiteral("SELECT name FROM members"), {}, [&](const RowReader& r) { seen << r.text(0); });
    };
    await(db->transaction([&](DbExecutor& tx) -> QCoro::Task<void> {
        co_await tx.insert(tx.database().members(), member(QStringLiteral("t"), QStringLiteral("T")));
        // SQLite shows an uncommitted row to the connection that wrote it, so both reads have to
        // run on the transaction's own connection and not on the second one.
        co_await tx.readSideBySide(names, names);  // not committed yet
    }));
    EXPECT_EQ(seen, QStringList({QStringLiteral("T"), QStringLiteral("T")}));

    // The file keeps its rollback journal.
    const QList<ResultRow> mode = await(db->customSelect(QStringLiteral("PRAGMA journal_mode")));
    // "delete" is SQLite's name for its default rollback journal; a switch to write-ahead logging
    // would answer "wal" here.
    EXPECT_EQ(std::get<QString>(mode.first().at(0)), QStringLiteral("delete"));

    await(db->close());
    EXPECT_THROW(await(db->readSideBySide(names, names)), DbError);
}

}  // namespace
