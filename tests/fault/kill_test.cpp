// A desk process killed with SIGKILL at every named fault point and after seeded random
// delays, against the development server. After every kill the desk's database is opened
// as it was left and checked; the desk is started again, and at the end one clean pass
// must leave the device and the server with the same data, each operation applied once.
#include "app/database/fault_points.h"
#include "dev_config.h"
#include "dev_server.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace korvane;

namespace {

// SetUp adds 4 plans and a subscription for every third member, 367 of them, so 1471 records make
// pages of 500, 500 and 471. The pull cases need two full pages, so the total must not fall below
// 1000.
constexpr int kSeededMembers = 1100;  // with plans and subscriptions: three pulled pages of 500
// Runs ended from outside after a random delay. They come on top of the runs that die at the named
// points.
constexpr int kRandomKills = 100;

using Rows = QList<QStringList>;

// One SQLite file opened beside its owner, for reading what a killed process left.
class SqlFile {
public:
    // Opens without the create flag, so a missing file is a test failure and not a new empty
    // database. Write access is asked for because SQLite needs it to roll back what a killed
    // process left in its journal.
    explicit SqlFile(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << qPrintable(path);
        }
        // The server keeps working on its own file while the test reads it, so a lock is waited
        // for up to 5 seconds before it counts as an error.
        sqlite3_busy_timeout(db_, 5000);
    }
    // The statements are finalized in rows, so no open one stands in the way of closing.
    ~SqlFile() { sqlite3_close(db_); }
    // A copy would close the same handle a second time.
    SqlFile(const SqlFile&) = delete;
    SqlFile& operator=(const SqlFile&) = delete;

    // Runs one query and returns all its values as text, which lets integer and text ids be
    // compared alike.
    Rows rows(const QString& sql) const
    {
        Rows out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            // A query that cannot be prepared marks the test as failed and yields no rows, so the
            // caller goes on with an empty result.
            ADD_FAILURE() << sqlite3_errmsg(db_) << " in " << qPrintable(sql);
            return out;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                // SQL NULL arrives as a null pointer and becomes the word NULL, which keeps it
                // apart from an empty text.
                row << (text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
            }
            out << row;
        }
        sqlite3_finalize(st);
        return out;
    }
    // QList::value gives a default for an index out of range, so a query without rows yields an
    // empty text, which reads as 0 when converted to a number.
    QString value(const QString& sql) const { return rows(sql).value(0).value(0); }
    QStringList column(const QString& sql) const
    {
        QStringList out;
        for (const QStringList& r : rows(sql)) out << r.value(0);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

struct DeskRun {
    bool killed = false;
    // Says something only when killed is false; a process ended by a signal has no exit code of
    // its own.
    int exitCode = -1;
    QStringList lines;
    // Callers pass the prefix with its trailing space, as in "done ", so that whole first words
    // are matched.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : lines) n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// Drives the row counts, the invariants and the final comparison. A table missing here is not
// checked by them, so a new synced table has to be added.
const QStringList kBusinessTables{
    QStringLiteral("members"),  QStringLiteral("subscriptions"), QStringLiteral("subscription_freezes"),
    QStringLiteral("payments"), QStringLiteral("daily_entries"), QStringLiteral("checkins"),
    QStringLiteral("expenses"), QStringLiteral("plans")};

// The local rows an operation stands for: (table, payload key) pairs; "payment.id" is the
// nested payment.
const std::map<QString, QList<std::pair<QString, QString>>>& rowsOfOperation()
{
    // invariants reports a type that is not listed here as broken, so a new operation needs an
    // entry. An empty list, as for expense.delete, means that no local row is required.
    static const std::map<QString, QList<std::pair<QString, QString>>> map{
        {QStringLiteral("member.create"), {{QStringLiteral("members"), QStringLiteral("id")}}},
        {QStringLiteral("member.update"), {{QStringLiteral("members"), QStringLiteral("id")}}},
        {QStringLiteral("member.delete"), {{QStringLiteral("members"), QStringLiteral("id")}}},
        {QStringLiteral("checkin.create"), {{QStringLiteral("checkins"), QStringLiteral("id")}}},
        {QStringLiteral("daily_entry.create"),
         {{QStringLiteral("daily_entries"), QStringLiteral("id")},
          {QStringLiteral("payments"), QStringLiteral("payment.id")}}},
        {QStringLiteral("subscription.create"),
         {{QStringLiteral("subscriptions"), QStringLiteral("id")},
          {QStringLiteral("payments"), QStringLiteral("payment.id")}}},
        {QStringLiteral("subscription.update"), {{QStringLiteral("subscriptions"), QStringLiteral("id")}}},
        {QStringLiteral("subscription.freeze"), {{QStringLiteral("subscription_freezes"), QStringLiteral("id")}}},
        {QStringLiteral("subscription.resume"), {{QStringLiteral("subscriptions"), QStringLiteral("subscription_id")}}},
        {QStringLiteral("payment.reverse"), {{QStringLiteral("payments"), QStringLiteral("id")}}},
        {QStringLiteral("plan.delete"), {{QStringLiteral("plans"), QStringLiteral("id")}}},
        {QStringLiteral("expense.create"), {{QStringLiteral("expenses"), QStringLiteral("id")}}},
        {QStringLiteral("expense.update"), {{QStringLiteral("expenses"), QStringLiteral("id")}}},
        {QStringLiteral("expense.delete"), {}},
    };
    return map;
}

// Returns an id from a payload as text, or an empty text when the key is absent. The key
// "payment.id" is not looked up literally but read from the nested payment object.
QString keyText(const QJsonObject& payload, const QString& key)
{
    QJsonValue v = key == QStringLiteral("payment.id")
                       ? payload.value(QLatin1String("payment")).toObject().value(QLatin1String("id"))
                       : payload.value(key);
    // Ids can be JSON numbers, for which toString alone would give an empty text. The number 3
    // becomes "3", as the casts in the queries give it.
    if (v.isDouble()) return QString::number(qint64(v.toDouble()));
    return v.toString();
}

// Owns a server on a thread of the test process and starts the desk as a separate process, so a
// kill takes the desk but leaves the server running. Both databases lie in one temporary directory
// and are read through SqlFile between runs.
class KillTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        devserver::DevConfig config;
        config.gym.name = "Fault Gym";
        config.gym.slug = "fault-gym";
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        // The ids are fixed because fault_desk.cpp relies on them: it sells plan 1, records
        // drop-ins on plan 2 and archives plans from 3 upwards.
        auto plan = [&](const char* id, const char* name, const char* type, const char* days, const char* price) {
            config.seeds.push_back(
                {"plans", {{"id", id}, {"name", name}, {"type", type}, {"duration_days", days}, {"price", price}}});
        };
        plan("1", "Monthly", "membership", "30", "25000");
        plan("2", "Day pass", "daily", "1", "3000");
        plan("3", "Old quarter", "membership", "90", "60000");
        plan("4", "Old week", "membership", "7", "9000");
        for (int i = 0; i < kSeededMembers; ++i) {
            const std::string id = "seed-" + std::to_string(i);
            char phone[32];
            // The four digits keep the phones distinct for up to 10000 members, and the prefix
            // differs from the one the desk uses for the members it creates.
            std::snprintf(phone, sizeof phone, "+96394470%04d", i);
            config.seeds.push_back(
                {"members",
                 {{"id", id}, {"name", "Member " + std::to_string(i)}, {"phone", phone}, {"joined_at", "now-60d"}}});
            // Members 0, 3, 6 and so on up to 1098 get a running subscription, so the freeze
            // branch of the desk has rows before anything is sold.
            if (i % 3 == 0) {
                config.seeds.push_back({"subscriptions",
                                        {{"id", "sub-" + id},
                                         {"member_id", id},
                                         {"plan_id", "1"},
                                         {"price_paid", "25000"},
                                         {"list_price", "25000"},
                                         {"starts_at", "now-5d"},
                                         {"ends_at", "now+25d"}}});
            }
        }
        serverFile = dir.filePath(QStringLiteral("dev.sqlite"));
        server = std::make_unique<devserver::DevServer>(config, serverFile.toStdString());
        // A desk told to die while its push is unanswered gets no answer before it dies.
        server->setBeforeAnswer([this](const std::string& method, const std::string& path) {
            if (holdPushAnswers && method == "POST" && path == "/api/v1/sync/push") {
                // Longer than the 1000 ms after which the desk kills itself, so it dies while the
                // answer is still held back.
                std::this_thread::sleep_for(std::chrono::milliseconds(3000));
            }
        });
        // Port 0 lets the system choose a free one. Binding before the thread starts means the
        // number is known and can be passed to the desk.
        port = server->bind("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        // listen stays busy until stop is called, hence a thread of its own.
        thread = std::thread([this] { server->listen(); });
        deskFile = dir.filePath(QStringLiteral("desk.sqlite"));
    }

    void TearDown() override
    {
        // Stopping comes first, since the join waits for listen to return. Both checks are needed
        // because SetUp can give up before the server or the thread exists.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }

    // Runs the desk to its end, or to the kill at the hit-th reaching of `point`.
    DeskRun desk(const QString& mode, int count, const QString& point = {}, int hit = 1, int killAfterMs = -1)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A variable inherited from the test's own environment would otherwise kill runs that are
        // meant to be clean.
        env.remove(QStringLiteral("KORVANE_FAULT_POINT"));
        if (!point.isEmpty()) {
            env.insert(QStringLiteral("KORVANE_FAULT_POINT"), point);
            env.insert(QStringLiteral("KORVANE_FAULT_HIT"), QString::number(hit));
        }
        p.setProcessEnvironment(env);
        // Set anew for each run, so the recovery run after a kill at this point gets its answers
        // without the delay.
        holdPushAnswers = point == QLatin1String(db::faultPointName(db::FaultPoint::pushAwaitingAnswer));
        // Error texts of the desk go straight to the test's stderr, which leaves stdout to the
        // lines parsed below.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KORVANE_FAULT_DESK),
                {QStringLiteral("--db"), deskFile, QStringLiteral("--port"), QString::number(port),
                 QStringLiteral("--mode"), mode, QStringLiteral("--count"), QString::number(count),
                 QStringLiteral("--seed"), QString::number(nextSeed++)});
        EXPECT_TRUE(p.waitForStarted(10000));
        QByteArray out;
        if (killAfterMs >= 0) {
            // The delay counts from the desk's first write or pass, not from its start-up,
            // which a sanitizer build makes several times longer.
            QElapsedTimer waited;
            waited.start();
            // Ends at the "ready" line, when the desk exits before printing it, or after 60
            // seconds. The output is collected on the way because the search needs the text read
            // so far.
            while (!out.contains("ready\n") && p.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
                p.waitForReadyRead(50);
                out += p.readAllStandardOutput();
            }
            if (!p.waitForFinished(killAfterMs)) {
                p.kill();  // SIGKILL
            }
        }
        EXPECT_TRUE(p.waitForFinished(120000)) << "the desk hung in " << qPrintable(mode);
        out += p.readAllStandardOutput();
        DeskRun run;
        // Qt reports a process ended by a signal as CrashExit, so the desk's own SIGKILL and the
        // one sent by p.kill() both count here.
        run.killed = p.exitStatus() == QProcess::CrashExit;
        run.exitCode = p.exitCode();
        for (const QByteArray& line : out.split('\n')) {
            if (!line.isEmpty()) run.lines << QString::fromUtf8(line);
        }
        for (const QString& l : run.lines) {
            if (!l.startsWith(QStringLiteral("push "))) continue;
            const QStringList parts = l.split(QLatin1Char(' '));
            // Added to the statuses of earlier runs. An operation sent again after a lost answer
            // can so collect "applied" and then "duplicate".
            answers[parts.value(2)] << parts.value(1);
        }
        return run;
    }

    // One sync run without a fault point, which must end by itself with code 0. The assertions
    // leave only this method; the caller continues with the failure recorded.
    void cleanPass(const char* what)
    {
        const DeskRun run = desk(QStringLiteral("sync"), 0);
        ASSERT_FALSE(run.killed) << what;
        ASSERT_EQ(run.exitCode, 0) << what;
    }

    // Opens the file for this one query and closes it on return, so no connection of the test
    // stays open while the next desk runs. The default condition counts every row.
    qint64 deskCount(const QString& table, const QString& where = QStringLiteral("1"))
    {
        SqlFile f(deskFile);
        return f.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toLongLong();
    }
    // A missing row gives nullopt, which the re-sync cases use to tell a wiped store from one that
    // keeps its position.
    std::optional<QString> cursor()
    {
        SqlFile f(deskFile);
        const Rows r = f.rows(QStringLiteral("SELECT value FROM sync_state WHERE key = 'pull_cursor'"));
        if (r.isEmpty()) return std::nullopt;
        return r.first().value(0);
    }
    // The order matters: killPush compares this list before and after a kill and expects it to be
    // equal.
    QStringList pendingOpIds()
    {
        SqlFile f(deskFile);
        return f.column(QStringLiteral("SELECT op_id FROM pending_ops ORDER BY created_at"));
    }
    // Adds up the stored rows for each id, so the result equals the length of the list when the
    // server has each operation once.
    int serverHolds(const QStringList& opIds)
    {
        SqlFile f(serverFile);
        int n = 0;
        for (const QString& id : opIds) {
            n += f.value(QStringLiteral("SELECT COUNT(*) FROM sync_ops WHERE op_id = '%1'").arg(id)).toInt();
        }
        return n;
    }

    // A first pull stopped after `pages` whole pages of 500: their rows and their cursor,
    // nothing of the next page.
    void expectPagesStored(int pages)
    {
        SqlFile s(serverFile);
        // The sequence number of the last record on the given page. For one page the offset is
        // 499, which is the 500th live record.
        const QString lastSeq =
            s.value(QStringLiteral("SELECT seq FROM records WHERE deleted = 0 ORDER BY seq LIMIT 1 OFFSET %1")
                        .arg(pages * 500 - 1));
        // The cursor is the letter s followed by that sequence number.
        EXPECT_EQ(cursor().value_or(QString()), QStringLiteral("s") + lastSeq);
        QStringList tables;
        for (const QString& t : kBusinessTables) tables << QStringLiteral("'%1'").arg(t);
        // Takes the figure from the server's file, not from the seed count, because earlier cases
        // have added their writes to the same server. Records of tables outside the list are left
        // out, as the desk is not counted for them either.
        const qint64 expected = s.value(QStringLiteral("SELECT COUNT(*) FROM records WHERE deleted = 0 AND seq <= %1 "
                                                       "AND tbl IN (%2)")
                                            .arg(lastSeq, tables.join(QLatin1Char(','))))
                                    .toLongLong();
        qint64 stored = 0;
        for (const QString& t : kBusinessTables) stored += deskCount(t);
        // Equality works both ways: fewer rows would mean a page was cut, more would mean part of
        // the next page was kept.
        EXPECT_EQ(stored, expected);
    }

    // What must hold in the file however the process ended. Returns the broken rules.
    QStringList invariants()
    {
        // Collects all broken rules in one list, so a failure shows everything that is wrong with
        // the file and not just the first finding. Used on the file as the kill left it and again
        // after recovery.
        QStringList broken;
        SqlFile f(deskFile);
        const QString integrity = f.value(QStringLiteral("PRAGMA integrity_check"));
        if (integrity != QStringLiteral("ok")) broken << QStringLiteral("integrity: ") + integrity;
        const QString version = f.value(QStringLiteral("PRAGMA user_version"));
        // The expected schema version is written out here, so it has to move together with the
        // app's schema.
        if (version != QStringLiteral("9")) broken << QStringLiteral("schema version ") + version;

        // Every operation parses and its rows exist; collect the rows operations stand for.
        // An expense deleted before its creation reached the server has no row: its create
        // and delete both wait to be sent, in order.
        const QStringList deletedExpenses = f.column(QStringLiteral(
            "SELECT json_extract(payload, '$.id') FROM pending_ops WHERE type = 'expense.delete'"));
        QSet<QString> covered;  // "table/id"
        for (const QStringList& op : f.rows(QStringLiteral("SELECT op_id, type, payload FROM pending_ops"))) {
            QJsonParseError err{};
            const QJsonDocument doc = QJsonDocument::fromJson(op.value(2).toUtf8(), &err);
            if (err.error != QJsonParseError::NoError || !doc.isObject()) {
                broken << QStringLiteral("payload of %1 does not parse").arg(op.value(0));
                // Without a readable payload there are no ids to collect, so rows of this
                // operation may also be reported further down as having none.
                continue;
            }
            const QJsonObject payload = doc.object();
            const auto kind = rowsOfOperation().find(op.value(1));
            if (kind == rowsOfOperation().end()) {
                broken << QStringLiteral("unknown operation type ") + op.value(1);
                continue;
            }
            // An operation can concern a row other than the one its own id names, so ids under
            // four keys count as covered. Absent keys give an empty text and are skipped.
            for (const char* key : {"id", "subscription_id", "payment_id", "payment.id"}) {
                const QString id = keyText(payload, QString::fromLatin1(key));
                if (!id.isEmpty()) covered << id;
            }
            for (const auto& [table, key] : kind->second) {
                const QString id = keyText(payload, key);
                if (table == QStringLiteral("expenses") && deletedExpenses.contains(id)) continue;
                // The cast lets integer ids, as in plans, be compared with the text taken from the
                // payload. An id missing from the payload is empty here, finds no row and is
                // reported.
                const QString n =
                    f.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CAST(id AS TEXT) = '%2'").arg(table, id));
                if (n != QStringLiteral("1")) {
                    broken << QStringLiteral("%1 %2 without its %3 row %4").arg(op.value(1), op.value(0), table, id);
                }
            }
        }
        // A row is made by one operation only.
        for (const QStringList& twice :
             f.rows(QStringLiteral("SELECT type, json_extract(payload, '$.id') i FROM pending_ops WHERE type LIKE "
                                   "'%.create' GROUP BY type, i HAVING COUNT(*) > 1"))) {
            broken << QStringLiteral("%1 of %2 recorded twice").arg(twice.value(0), twice.value(1));
        }
        // Every row written here and not yet accepted by the server has its operation. Plans
        // are the server's: the desk only archives one, and an accepted archive stamps nothing.
        for (const QString& table : kBusinessTables) {
            if (table == QStringLiteral("plans")) continue;
            for (const QString& id :
                 f.column(QStringLiteral("SELECT CAST(id AS TEXT) FROM %1 WHERE synced_at IS NULL").arg(table))) {
                // Such a row would stay on this device for good: it is not marked as synced and
                // nothing is waiting to send it.
                if (!covered.contains(id)) broken << QStringLiteral("%1 row %2 without an operation").arg(table, id);
            }
        }
        // The cursor names only pages whose rows are stored.
        const Rows cur = f.rows(QStringLiteral("SELECT value FROM sync_state WHERE key = 'pull_cursor'"));
        // Without a cursor the desk claims no page, so there is nothing to compare.
        if (!cur.isEmpty()) {
            // Drops the leading s: "s1471" becomes 1471.
            const qint64 upTo = cur.first().value(0).mid(1).toLongLong();
            SqlFile s(serverFile);
            const Rows records =
                s.rows(QStringLiteral("SELECT tbl, id FROM records WHERE deleted = 0 AND seq <= %1").arg(upTo));
            // One set of ids per table, read once, so the loop over the server's records needs no
            // query per record.
            QHash<QString, QSet<QString>> local;
            for (const QString& table : kBusinessTables) {
                const QStringList ids = f.column(QStringLiteral("SELECT CAST(id AS TEXT) FROM %1").arg(table));
                local.insert(table, QSet<QString>(ids.begin(), ids.end()));
            }
            int missing = 0;
            for (const QStringList& r : records) {
                // Skips records of tables not compared here and ids with a waiting operation. An
                // expense deleted on the desk, for example, is gone locally while its record lives
                // on until the delete is sent.
                if (!local.contains(r.value(0)) || covered.contains(r.value(1))) continue;
                if (!local.value(r.value(0)).contains(r.value(1))) ++missing;
            }
            if (missing)
                broken << QStringLiteral("cursor %1 names %2 rows not stored").arg(cur.first().value(0)).arg(missing);
        }
        return broken;
    }

    // After the last clean pass: nothing waits, the server applied each operation once,
    // and both sides hold the same rows.
    void expectDeviceMatchesServer()
    {
        // Relies on a clean pass just before it: a waiting operation would also show up below as a
        // difference between the two sides.
        EXPECT_EQ(deskCount(QStringLiteral("pending_ops")), 0);
        SqlFile d(deskFile);
        SqlFile s(serverFile);
        for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
            // None is allowed as well as one: when the desk dies before the answer arrives,
            // "applied" is not printed and the next push gets "duplicate".
            EXPECT_LE(it.value().count(QStringLiteral("applied")), 1) << "applied twice: " << qPrintable(it.key());
            EXPECT_FALSE(it.value().contains(QStringLiteral("rejected"))) << qPrintable(it.key());
        }
        // The keys are distinct, so the sum matches their number when each answered operation is
        // stored once on the server.
        EXPECT_EQ(serverHolds(answers.keys()), answers.size());
        for (const QString& table : kBusinessTables) {
            // Members and plans keep deleted rows marked with deleted_at, which must be left out
            // to match the server's live records. The other tables are compared whole.
            const bool soft = table == QStringLiteral("members") || table == QStringLiteral("plans");
            QStringList local =
                d.column(QStringLiteral("SELECT CAST(id AS TEXT) FROM %1 %2 ORDER BY 1")
                             .arg(table, soft ? QStringLiteral("WHERE deleted_at IS NULL") : QString()));
            QStringList remote = s.column(
                QStringLiteral("SELECT id FROM records WHERE tbl = '%1' AND deleted = 0 ORDER BY 1").arg(table));
            const QSet<QString> here(local.begin(), local.end());
            const QSet<QString> there(remote.begin(), remote.end());
            // subtract changes the set it is called on, so each direction works on a copy. The
            // leftover ids appear in the failure message.
            EXPECT_EQ(QSet<QString>(here).subtract(there).values(), QStringList())
                << "only here: " << qPrintable(table);
            EXPECT_EQ(QSet<QString>(there).subtract(here).values(), QStringList())
                << "only on the server: " << qPrintable(table);
        }
        // No visit and no payment twice.
        EXPECT_EQ(s.value(QStringLiteral(
                      "SELECT COUNT(*) FROM (SELECT json_extract(data, '$.member_id') m, json_extract(data, "
                      "'$.checked_in_at') t FROM records WHERE tbl = 'checkins' AND deleted = 0 GROUP BY m, t "
                      "HAVING COUNT(*) > 1)")),
                  QStringLiteral("0"));
        // Groups payments by what they belong to. For a subscription or a daily entry only
        // payments that are not reversals are grouped, so a payment and its reversal do not look
        // like a pair; for reverses_payment_id only reversals are, so a payment can be reversed
        // once.
        for (const char* owner : {"subscription_id", "daily_entry_id", "reverses_payment_id"}) {
            EXPECT_EQ(
                s.value(QStringLiteral("SELECT COUNT(*) FROM (SELECT json_extract(data, '$.%1') o FROM records "
                                       "WHERE tbl = 'payments' AND deleted = 0 AND o IS NOT NULL AND "
                                       "json_extract(data, '$.reverses_payment_id') IS %2 GROUP BY o HAVING "
                                       "COUNT(*) > 1)")
                            .arg(QLatin1String(owner), QLatin1String(owner) == QLatin1String("reverses_payment_id")
                                                           ? QStringLiteral("NOT NULL")
                                                           : QStringLiteral("NULL"))),
                QStringLiteral("0"))
                << owner;
        }
    }

    // Declared first and so destroyed last, after the server whose database lies in this
    // directory.
    QTemporaryDir dir;
    QString serverFile;
    QString deskFile;
    std::unique_ptr<devserver::DevServer> server;
    std::thread thread;
    int port = 0;
    // Raised for each desk run, so a restarted desk writes a new stream with other names and
    // phones and does not repeat the last one.
    qint64 nextSeed = 1;
    QHash<QString, QStringList> answers;  // op id -> every status the server gave it
    // Written by the test and read on the server's side while it answers, hence atomic.
    std::atomic<bool> holdPushAnswers{false};
};

// ---- the kill-point table ---------------------------------------------------------

struct PointCase {
    db::FaultPoint point;
    // Brings the desk where the point is met, kills it there and checks what the point
    // must leave; the desk is restarted afterwards by the caller.
    std::function<void(KillTest&)> run;
};

// A synced desk with `n` writes waiting to be pushed.
void syncedWithWrites(KillTest& t, int n)
{
    // The pull has to come first: sales, drop-ins and check-ins need the plans and members that
    // the server holds.
    t.cleanPass("first pull");
    const DeskRun w = t.desk(QStringLiteral("writes"), n);
    ASSERT_FALSE(w.killed);
    // At least two operations, so the push cases deal with a batch and not with a single entry.
    // Some of the n writes may be refused or find no row, so the exact number is left open.
    ASSERT_GT(t.pendingOpIds().size(), 1);
}

// Killed in the third write that meets the point.
void killWrite(KillTest& t, db::FaultPoint point, bool committed)
{
    t.cleanPass("first pull");
    // Twelve writes are offered for three meetings, because repeats, refusals and attempts without
    // a suitable row may not reach the point.
    const DeskRun run = t.desk(QStringLiteral("writes"), 12, QString::fromLatin1(db::faultPointName(point)), 3);
    ASSERT_TRUE(run.killed);
    // Each finished write left exactly one operation; the killed one all of itself or nothing.
    const int done = run.count(QStringLiteral("done "));
    if (!committed) {
        // The point was passed twice before the third meeting killed, so two writes were reported
        // and the third was not.
        EXPECT_EQ(done, 2) << run.lines.join(QLatin1Char('|')).toStdString();
    }
    // With two writes done, a kill before the commit leaves 2 operations and a kill after it
    // leaves 3.
    EXPECT_EQ(t.pendingOpIds().size(), done + (committed ? 1 : 0)) << run.lines.join(QLatin1Char('|')).toStdString();
}

// Killed between a push and its application: the batch stays pending; restarted, the
// batch goes again and the server answers each operation "duplicate" when it already
// held it.
void killPush(KillTest& t, db::FaultPoint point, bool serverHoldsBatch)
{
    syncedWithWrites(t, 8);
    // Taken before the kill, as the list the next checks compare with.
    const QStringList batch = t.pendingOpIds();
    const DeskRun run = t.desk(QStringLiteral("sync"), 0, QString::fromLatin1(db::faultPointName(point)));
    ASSERT_TRUE(run.killed);
    EXPECT_EQ(t.pendingOpIds(), batch) << "the batch must stay pending as it was";
    // Asks the server's own table, since the killed desk could not say whether its batch arrived.
    EXPECT_EQ(t.serverHolds(batch), serverHoldsBatch ? batch.size() : 0);
    const DeskRun again = t.desk(QStringLiteral("sync"), 0);
    EXPECT_EQ(again.exitCode, 0);
    // A resent batch that the server holds must be answered "duplicate" for each operation; an
    // "applied" here would mean the change was made twice.
    EXPECT_EQ(again.count(QStringLiteral("push duplicate ")), serverHoldsBatch ? batch.size() : 0);
    EXPECT_TRUE(t.pendingOpIds().isEmpty());
}

const QList<PointCase>& pointCases()
{
    using P = db::FaultPoint;
    // One entry per fault point, each with the state it needs and the state the kill must leave.
    // The test checks that the list matches the app's names, so a new point needs an entry here.
    static const QList<PointCase> cases{
        {P::writeBeforeOutboxRow, [](KillTest& t) { killWrite(t, P::writeBeforeOutboxRow, false); }},
        {P::writeBeforeCommit, [](KillTest& t) { killWrite(t, P::writeBeforeCommit, false); }},
        {P::writeBeforeSyncPoke, [](KillTest& t) { killWrite(t, P::writeBeforeSyncPoke, true); }},
        {P::pushAwaitingAnswer, [](KillTest& t) { killPush(t, P::pushAwaitingAnswer, true); }},
        {P::pushBeforeApply, [](KillTest& t) { killPush(t, P::pushBeforeApply, true); }},
        {P::pushInsideApply, [](KillTest& t) { killPush(t, P::pushInsideApply, true); }},
        {P::pullInsidePage,
         [](KillTest& t) {
             // The second page dies in its transaction: the first page and its cursor stay.
             const DeskRun run = t.desk(QStringLiteral("sync"), 0, QStringLiteral("pull-inside-page"), 2);
             ASSERT_TRUE(run.killed);
             // The kill came on the second meeting, inside page two, so the store must hold the
             // first 500 records and their cursor.
             t.expectPagesStored(1);
         }},
        {P::pullAfterPage,
         [](KillTest& t) {
             const DeskRun run = t.desk(QStringLiteral("sync"), 0, QStringLiteral("pull-after-page"), 2);
             ASSERT_TRUE(run.killed);
             // The same second meeting, but after the page was stored, so two pages count: 1000
             // records.
             t.expectPagesStored(2);
         }},
        {P::resyncInsideWipe,
         [](KillTest& t) {
             syncedWithWrites(t, 4);
             // Pushes the writes first, so the re-sync starts with nothing waiting and the member
             // count taken next can be compared directly.
             t.cleanPass("push");
             const qint64 members = t.deskCount(QStringLiteral("members"));
             const DeskRun run = t.desk(QStringLiteral("resync"), 0, QStringLiteral("resync-inside-wipe"));
             ASSERT_TRUE(run.killed);
             // The wipe is one transaction: nothing of it remains.
             EXPECT_EQ(t.deskCount(QStringLiteral("members")), members);
             EXPECT_TRUE(t.cursor().has_value());
         }},
        {P::resyncAfterWipe,
         [](KillTest& t) {
             // Here the writes are left unpushed, so the re-sync itself starts with operations
             // waiting. The comparison made by the caller afterwards shows whether both sides
             // still agree.
             syncedWithWrites(t, 4);
             const DeskRun run = t.desk(QStringLiteral("resync"), 0, QStringLiteral("resync-after-wipe"));
             ASSERT_TRUE(run.killed);
             // An empty store without a cursor, which the next pass fills from the start.
             for (const QString& table : kBusinessTables) EXPECT_EQ(t.deskCount(table), 0) << qPrintable(table);
             // Nothing may wait after the wipe, as the rows those operations stand for are gone
             // too.
             EXPECT_EQ(t.deskCount(QStringLiteral("pending_ops")), 0);
             EXPECT_FALSE(t.cursor().has_value());
         }},
    };
    return cases;
}

TEST_F(KillTest, EveryNamedPointLeavesItsOutcomeAndTheDeskRecovers)
{
    // The table covers every point the app names.
    ASSERT_EQ(pointCases().size(), db::faultPointNames().size());
    for (const db::FaultPointName& named : db::faultPointNames()) {
        // With the equal sizes checked above, finding every name also rules out a point listed
        // twice.
        const auto it = std::find_if(pointCases().begin(), pointCases().end(),
                                     [&](const PointCase& c) { return c.point == named.point; });
        ASSERT_NE(it, pointCases().end()) << named.name;
    }
    for (const PointCase& c : pointCases()) {
        SCOPED_TRACE(db::faultPointName(c.point));
        // Each case starts from an empty desk. The journal files go too, because SQLite could
        // apply a leftover one to the new database. The server's file and the collected answers
        // stay, so the final comparison also covers the operations of earlier cases.
        QFile::remove(deskFile);
        QFile::remove(deskFile + QStringLiteral("-journal"));
        QFile::remove(deskFile + QStringLiteral("-wal"));
        QFile::remove(deskFile + QStringLiteral("-shm"));
        c.run(*this);
        // Checked before the recovery pass, which could hide what the kill left behind.
        EXPECT_EQ(invariants(), QStringList());
        cleanPass("recovery");
        // A second pass must also succeed on the recovered desk, and it can pull what the first
        // one changed on the server.
        cleanPass("settled");
        EXPECT_EQ(invariants(), QStringList());
        expectDeviceMatchesServer();
    }
}

TEST_F(KillTest, RandomKillsNeitherLoseNorRepeatAChange)
{
    // A fixed seed repeats the chosen points, delays and streams. The moment a timed kill strikes
    // still depends on the speed of the machine.
    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_FAULT_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KORVANE_FAULT_SEED"))
                             : std::random_device{}();
    std::printf("fault kills: seed %u (KORVANE_FAULT_SEED=%u replays it)\n", seed, seed);
    std::fflush(stdout);
    std::mt19937 rng(seed);
    // Desk runs take seed, seed + 1 and so on, so the streams follow from the printed number as
    // well.
    nextSeed = seed;
    QElapsedTimer clock;
    clock.start();

    // Every named point once, met by the mixed stream of writes and passes.
    int killed = 0;
    for (const db::FaultPointName& named : db::faultPointNames()) {
        SCOPED_TRACE(named.name);
        // The first, second or third meeting, so a point is also tried after some work has been
        // done.
        const int hit = 1 + int(rng() % 3);
        // A stream that never met the point often enough runs again, on the same database.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A further attempt gets the next seed and so another stream, which may reach the
            // point where the last one did not.
            const DeskRun run = desk(QStringLiteral("mixed"), 40, QString::fromLatin1(named.name), hit);
            ASSERT_TRUE(run.killed || run.exitCode == 0);
            if (run.killed) {
                ++killed;
                break;
            }
        }
        const QStringList broken = invariants();
        // Stops the test at the first damaged state; further runs on the same database would blur
        // which kill caused it.
        ASSERT_EQ(broken, QStringList());
    }
    // Must stand before the random runs, which add to the same counter.
    EXPECT_EQ(killed, db::faultPointNames().size()) << "a point the mixed stream never met";
    int writes = 0;
    for (int i = 0; i < kRandomKills; ++i) {
        // Between 50 and 749 ms, counted from the desk's "ready" line.
        const int delay = 50 + int(rng() % 700);
        // No point is named, so the desk does not kill itself; the signal comes from the test when
        // the delay is over.
        const DeskRun run = desk(QStringLiteral("mixed"), 40, {}, 1, delay);
        killed += run.killed ? 1 : 0;
        writes += run.count(QStringLiteral("done "));
        const QStringList broken = invariants();
        ASSERT_EQ(broken, QStringList()) << "kill " << i << " after " << delay << " ms, seed " << seed;
        EXPECT_TRUE(run.killed || run.exitCode == 0) << "kill " << i;
    }
    cleanPass("final");
    cleanPass("settled");
    EXPECT_EQ(invariants(), QStringList());
    // The whole test used one desk file and one server, so this compares the result of all the
    // runs together.
    expectDeviceMatchesServer();
    int duplicates = 0;
    // as_const keeps the loop from detaching the hash. The total is printed but not asserted,
    // since how many answers get lost depends on timing.
    for (const QStringList& statuses : std::as_const(answers))
        duplicates += int(statuses.count(QStringLiteral("duplicate")));
    std::printf(
        "fault kills: %d named points and %d random runs (%d killed in all) in %lld ms; %d writes finished, "
        "%d operations pushed, %d answers \"duplicate\"\n",
        int(db::faultPointNames().size()), kRandomKills, killed, clock.elapsed(), writes, int(answers.size()),
        duplicates);
}

}  // namespace
