// The local database layer against bare sqlite3 calls on one thread, on tmpfs so that
// disk syncs do not hide the layer's own cost. Each layer case is awaited from the UI
// thread as the app does; each bare case runs the same statement, prepared once.
//
//   database_bench [--benchmark_filter=...]
// Prints, after the runs, the ratio of the 500-row batch (target <= 1.3), the
// difference of each single-row case in microseconds (target <= 50) and the ratios of
// reading every row, all measured with the two sides in alternation.
#include "app/database/app_database.h"
#include "app/database/schema.h"
#include "tests/support/async_test.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace korvane::db;
using korvane::test::await;

namespace {

// The lookups take their index modulo this count, so every one of them finds a row. The "5,000
// rows" labels in printSummary are plain text and must be changed along with it.
constexpr int kSeedMembers = 5000;
// Must stay at or below kSeedMembers: the batch writes ids 0 to 499, which the seed has already
// stored, so each upsert takes the update branch and the tables do not grow.
constexpr int kBatchRows = 500;

// The process id keeps two runs at once out of each other's files. Without /dev/shm the temp
// folder is used, and there disk syncs may enter the figures.
QString benchDir()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/korvane-bench-%1").arg(QCoreApplication::applicationPid());
}

// Pads the index to 12 digits, so 42 gives 00000000-0000-4000-8000-000000000042.
QString memberId(int i)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
QString memberNumber(int i)
{
    return QStringLiteral("A-%1").arg(i);
}

// One fixed instant for the members and the inserted operations, so both sides store the same
// value in every run.
const DateTime kJoined = DateTime::fromMicrosUtc(1709622489010000);

// The row the batch writes, as the pull would build it from server data.
MembersCompanion pulledMember(int i, qint64 stamp)
{
    // The stamp is the only part that differs between two calls with the same index. The seed and
    // the batch pass stamps 10 ms apart, so the first upsert of a row changes these two columns
    // and later ones write equal values again.
    return MembersCompanion{.updatedAt = DateTime::fromMicrosUtc(stamp),
                            .syncedAt = DateTime::fromMicrosUtc(stamp),
                            .id = memberId(i),
                            .membershipNumber = memberNumber(i),
                            .isProvisionalNumber = false,
                            .name = QStringLiteral("Member %1").arg(i),
                            .phone = QStringLiteral("+9639%1").arg(i, 8, 10, QLatin1Char('0')),
                            .gender = Gender::f,
                            .joinedAt = kJoined,
                            .cardStatus = CardStatus::none,
                            .source = QStringLiteral("app"),
                            .activity = QStringLiteral("active")};
}

// Both databases and what the cases need ready before timing. The statements belong to `bare` and
// are finalized before it is closed.
struct Fixture {
    std::unique_ptr<AppDatabase> db;
    sqlite3* bare = nullptr;
    sqlite3_stmt* byId = nullptr;
    sqlite3_stmt* byNumber = nullptr;
    sqlite3_stmt* insertOp = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* scanAll = nullptr;
    // The batch's rows, made beforehand on both sides: value sets for the layer, UTF-8
    // texts for the bare calls.
    std::vector<MembersCompanion> batchRows;
    // One inner vector per row, with its cells in columnMap order. That order has to match the
    // column list of `upsert`, because the cells are bound by position alone.
    std::vector<std::vector<std::string>> batchTexts;
};

// The cases are plain functions without a context argument, so they reach the databases through
// this pointer. setUp assigns it before it calls prepare or exec, which use it too.
Fixture* fx = nullptr;

// Accepts DONE and ROW besides OK because it checks sqlite3_step as well as prepare and exec.
// Anything else aborts, so a failed statement cannot pass for a fast one.
void must(int rc, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s failed: %s\n", what, sqlite3_errstr(rc));
        std::abort();
    }
}

sqlite3_stmt* prepare(const char* sql)
{
    sqlite3_stmt* s = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused many times. The
    // SQL text doubles as the label in the error message.
    must(sqlite3_prepare_v3(fx->bare, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), sql);
    return s;
}

void exec(const char* sql)
{
    must(sqlite3_exec(fx->bare, sql, nullptr, nullptr, nullptr), sql);
}

// The bare side reads every cell of the row, as any reader would.
int readAll(sqlite3_stmt* s)
{
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            // DoNotOptimize keeps the compiler from dropping reads whose result is not used.
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        }
        ++rows;
    }
    // The reset ends the read and makes the statement ready for new bindings; without it the next
    // bind would be refused.
    sqlite3_reset(s);
    return rows;
}

// Order matters here: the layer creates and fills its file first, the bare file then copies those
// rows, and the statements are prepared last because their tables must exist by then.
void setUp()
{
    fx = new Fixture;
    QDir().mkpath(benchDir());
    const QString layerFile = benchDir() + QStringLiteral("/layer.sqlite");
    const QString bareFile = benchDir() + QStringLiteral("/bare.sqlite");
    QFile::remove(layerFile);
    QFile::remove(bareFile);

    fx->db = AppDatabase::open(layerFile);
    std::function<void(Batch&)> seed = [](Batch& b) {
        for (int i = 0; i < kSeedMembers; ++i) {
            b.insert(fx->db->members(), pulledMember(i, 1709622489010000));
        }
    };
    // Awaited so that the rows are committed before the bare connection attaches this file, and so
    // that `seed` outlives its use.
    await(fx->db->batch(seed));

    must(sqlite3_open_v2(bareFile.toUtf8().constData(), &fx->bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
         "open");
    exec("PRAGMA synchronous = EXTRA");  // as the app's connection commits
    // One transaction around the whole schema saves a commit for each statement.
    exec("BEGIN");
    for (const QString& s : createSchemaStatements()) {
        exec(s.toUtf8().constData());
    }
    exec("COMMIT");
    // Same rows in the bare file.
    const std::string attach = "ATTACH DATABASE '" + layerFile.toStdString() + "' AS layer";
    exec(attach.c_str());
    // SELECT * copies by position, so both files need the same column order in members.
    exec("INSERT INTO main.members SELECT * FROM layer.members");
    exec("DETACH DATABASE layer");

    fx->byId = prepare("SELECT * FROM \"members\" WHERE id = ?");
    fx->byNumber = prepare("SELECT * FROM \"members\" WHERE membership_number = ?");
    fx->insertOp = prepare(
        "INSERT INTO \"pending_ops\" (\"op_id\", \"type\", \"payload\", \"device_time\", \"performed_by\", "
        "\"created_at\") VALUES (?, ?, ?, ?, ?, ?)");
    // The plain placeholders are numbered 1 to 12 from the left, and ?1 to ?12 in the update part
    // name the same parameters. Twelve bindings therefore serve both the insert and the update.
    fx->upsert = prepare(
        "INSERT INTO \"members\" (\"updated_at\", \"synced_at\", \"id\", \"membership_number\", "
        "\"is_provisional_number\", \"name\", \"phone\", \"gender\", \"joined_at\", \"card_status\", \"source\", "
        "\"activity\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(\"id\") DO UPDATE SET \"updated_at\" = ?1, "
        "\"synced_at\" = ?2, \"id\" = ?3, \"membership_number\" = ?4, \"is_provisional_number\" = ?5, \"name\" = ?6, "
        "\"phone\" = ?7, \"gender\" = ?8, \"joined_at\" = ?9, \"card_status\" = ?10, \"source\" = ?11, "
        "\"activity\" = ?12");
    fx->begin = prepare("BEGIN");
    fx->commit = prepare("COMMIT");
    fx->scanAll = prepare("SELECT * FROM \"members\"");
    for (int i = 0; i < kBatchRows; ++i) {
        // The texts are made here rather than in bareUpsertBatch, so the conversion is not part of
        // the bare side's time.
        fx->batchRows.push_back(pulledMember(i, 1709622489020000));
        const ColumnMap map = fx->batchRows.back().columnMap();
        std::vector<std::string> cells;
        for (const auto& [name, value] : map) {
            // Integers become decimal text because bareUpsertBatch binds text only. A value that
            // is neither qint64 nor QString makes std::get throw, so a new column type needs its
            // own branch here.
            if (const auto* n = std::get_if<qint64>(&value)) {
                cells.push_back(std::to_string(*n));
            } else {
                cells.push_back(std::get<QString>(value).toStdString());
            }
        }
        fx->batchTexts.push_back(std::move(cells));
    }
}

// Statements go before their connection, and both databases are closed before their folder is
// removed.
void tearDown()
{
    for (sqlite3_stmt* s : {fx->byId, fx->byNumber, fx->insertOp, fx->upsert, fx->begin, fx->commit, fx->scanAll}) {
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(fx->bare);
    await(fx->db->close());
    fx->db.reset();
    QDir(benchDir()).removeRecursively();
    delete fx;
}

// ---- the cases: one operation each, numbered so that lookups walk the rows ----

void layerRoundTrip(qint64)
{
    // Reads no table, so the time is the fixed cost of one trip through the layer. It has no bare
    // partner and is absent from the summary.
    benchmark::DoNotOptimize(await(fx->db->customSelect(QStringLiteral("SELECT 1"))));
}

void layerPointLookup(qint64 i)
{
    Query q;
    q.where = QStringLiteral("id = ?");
    // The index wraps at the seeded count: operation 5003 looks up member 3.
    q.args << memberId(int(i % kSeedMembers));
    benchmark::DoNotOptimize(await(fx->db->selectSingle(fx->db->members(), q)));
}

void barePointLookup(qint64 i)
{
    const QByteArray id = memberId(int(i % kSeedMembers)).toUtf8();
    // SQLITE_STATIC makes no copy, so `id` must live until the step is done. readAll steps and
    // resets before it goes out of scope, and the next call binds again before stepping.
    sqlite3_bind_text(fx->byId, 1, id.constData(), int(id.size()), SQLITE_STATIC);
    benchmark::DoNotOptimize(readAll(fx->byId));
}

void layerIndexedLookup(qint64 i)
{
    Query q;
    q.where = QStringLiteral("membership_number = ?");
    q.args << memberNumber(int(i % kSeedMembers));
    // Unlike the lookup by id, this one asks for a list, though each number belongs to one seeded
    // member.
    benchmark::DoNotOptimize(await(fx->db->select(fx->db->members(), q)));
}

void bareIndexedLookup(qint64 i)
{
    const QByteArray number = memberNumber(int(i % kSeedMembers)).toUtf8();
    sqlite3_bind_text(fx->byNumber, 1, number.constData(), int(number.size()), SQLITE_STATIC);
    benchmark::DoNotOptimize(readAll(fx->byNumber));
}

// A single-row insert in its own transaction: the statement's own, as the write of one
// value set runs outside a caller's transaction.
QString opId(const char* side, qint64 i)
{
    // For example, side "bare" and number 7 give "bare-7".
    return QStringLiteral("%1-%2").arg(QLatin1StringView(side)).arg(i);
}

void layerInsert(qint64)
{
    // A counter of its own instead of the argument: run and paired both start again from 0, which
    // would repeat operation ids.
    static qint64 n = 0;
    const auto values = PendingOpsCompanion::insert(opId("layer", n++), QStringLiteral("checkin.create"),
                                                    QStringLiteral("{\"id\":\"c\"}"), kJoined, 3, kJoined);
    benchmark::DoNotOptimize(await(fx->db->insert(fx->db->pendingOps(), values)));
}

void bareInsert(qint64)
{
    static qint64 n = 0;
    // Made once and kept for the whole run, as the uncopied bindings below point into it.
    static const QByteArray stamp = kJoined.toSqlText().toUtf8();
    const QByteArray id = opId("bare", n++).toUtf8();
    sqlite3_bind_text(fx->insertOp, 1, id.constData(), int(id.size()), SQLITE_STATIC);
    sqlite3_bind_text(fx->insertOp, 2, "checkin.create", -1, SQLITE_STATIC);
    sqlite3_bind_text(fx->insertOp, 3, "{\"id\":\"c\"}", -1, SQLITE_STATIC);
    sqlite3_bind_text(fx->insertOp, 4, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    sqlite3_bind_int64(fx->insertOp, 5, 3);
    sqlite3_bind_text(fx->insertOp, 6, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
    // No BEGIN precedes it, so the step also commits and the measured time includes that commit.
    must(sqlite3_step(fx->insertOp), "insert");
    sqlite3_reset(fx->insertOp);
    benchmark::DoNotOptimize(sqlite3_last_insert_rowid(fx->bare));
}

// A 500-row upsert batch in one transaction, as the pull writes a page.
void layerUpsertBatch(qint64)
{
    std::function<void(Batch&)> build = [](Batch& b) {
        for (const MembersCompanion& row : fx->batchRows) {
            b.insertOrUpdate(fx->db->members(), row);
        }
    };
    // `build` is a local, so the batch has to finish before this function returns.
    await(fx->db->batch(build));
}

void bareUpsertBatch(qint64)
{
    // With an explicit transaction the 500 rows share one commit, as they do on the layer's side.
    must(sqlite3_step(fx->begin), "begin");
    sqlite3_reset(fx->begin);
    for (const auto& cells : fx->batchTexts) {
        for (int c = 0; c < int(cells.size()); ++c) {
            // Parameters count from 1 and cells from 0. The texts stay in the fixture, so binding
            // them without a copy holds for every step.
            sqlite3_bind_text(fx->upsert, c + 1, cells[c].data(), int(cells[c].size()), SQLITE_STATIC);
        }
        must(sqlite3_step(fx->upsert), "upsert");
        sqlite3_reset(fx->upsert);
    }
    must(sqlite3_step(fx->commit), "commit");
    sqlite3_reset(fx->commit);
}

// Every member row read: through result cells, decoded on the worker, and bare.
void layerScanCells(qint64)
{
    benchmark::DoNotOptimize(await(fx->db->select(fx->db->members())));
}

void layerScanOnWorker(qint64)
{
    // The rows are decoded inside this function, so a finished list is what comes back to the
    // calling thread.
    std::function<QList<MemberRow>(DbWork&)> work = [](DbWork& w) { return w.select(w.database().members()); };
    benchmark::DoNotOptimize(await(fx->db->onWorker<QList<MemberRow>>(std::move(work))));
}

void bareScan(qint64)
{
    benchmark::DoNotOptimize(readAll(fx->scanAll));
}

using Op = void (*)(qint64);

void run(benchmark::State& state, Op op)
{
    // Starts at 0 on each call, and the library may call this several times per case while it
    // settles the iteration count.
    qint64 i = 0;
    for (auto _ : state) {
        op(i++);
    }
}

// Registration happens before main, when `fx` is still null, so only function pointers are
// captured. The names for the filter have the form run/LayerRoundTrip.
BENCHMARK_CAPTURE(run, LayerRoundTrip, &layerRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, LayerPointLookup, &layerPointLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, BarePointLookup, &barePointLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, LayerIndexedLookup, &layerIndexedLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, BareIndexedLookup, &bareIndexedLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, LayerInsert, &layerInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, BareInsert, &bareInsert)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, LayerUpsertBatch, &layerUpsertBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, BareUpsertBatch, &bareUpsertBatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, LayerScanCells, &layerScanCells)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, LayerScanOnWorker, &layerScanOnWorker)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(run, BareScan, &bareScan)->Unit(benchmark::kMicrosecond);

// The summary measures each pair in alternation (layer, bare, layer, ...), so that other
// work on the machine weighs on both sides alike, and compares the medians of the rounds.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Takes the middle element, index 7 of 15. An even count would give the upper of the two
    // middle values, and an empty list is not allowed.
    return v[v.size() / 2];
}

// Returns the median microseconds per operation of each side, layer first. `rounds` must be at
// least 1.
std::pair<double, double> paired(Op layer, Op bare, int opsPerRound, int rounds)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> l;
    std::vector<double> b;
    qint64 i = 0;
    auto time = [&](Op op) {
        const auto start = Clock::now();
        for (int k = 0; k < opsPerRound; ++k) {
            // Both sides of a round get the same indexes: with 200 operations per round, the
            // second round runs 200 to 399 on each.
            op(i + k);
        }
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / opsPerRound;
    };
    for (int r = 0; r < rounds; ++r) {
        l.push_back(time(layer));
        b.push_back(time(bare));
        i += opsPerRound;
    }
    return {medianOf(l), medianOf(b)};
}

void printSummary()
{
    std::printf("\nlayer against bare sqlite3, measured in alternation (median time per operation)\n");
    struct Single {
        const char* label;
        Op layer;
        Op bare;
    };
    for (const Single& s : {Single{"point lookup by primary key", &layerPointLookup, &barePointLookup},
                            Single{"indexed lookup", &layerIndexedLookup, &bareIndexedLookup},
                            Single{"single-row insert in its own transaction", &layerInsert, &bareInsert}}) {
        // 15 rounds of 200 make 3,000 operations, fewer than the seeded members, so no lookup
        // repeats within a pair.
        const auto [layer, bare] = paired(s.layer, s.bare, 200, 15);
        const double diff = layer - bare;
        std::printf("  %-42s layer %8.1f us  bare %8.1f us  difference %+7.1f us  (target <= +50 us) %s\n", s.label,
                    layer, bare, diff, diff <= 50.0 ? "ok" : "MISSED");
    }
    // A whole batch is long enough to time alone, so each round is one operation. It is judged by
    // ratio, since its cost grows with the rows.
    const auto [layer, bare] = paired(&layerUpsertBatch, &bareUpsertBatch, 1, 41);
    const double ratio = layer / bare;
    std::printf("  %-42s layer %8.1f us  bare %8.1f us  ratio %5.2f  (target <= 1.3) %s\n",
                "500-row upsert batch in one transaction", layer, bare, ratio, ratio <= 1.3 ? "ok" : "MISSED");
    for (const auto& [label, op] : {std::pair{"5,000 rows through result cells", &layerScanCells},
                                    std::pair{"5,000 rows decoded on the worker", &layerScanOnWorker}}) {
        // The bare scan is measured anew for each variant, so each ratio compares times taken side
        // by side. These lines have no target.
        const auto [scan, bareRows] = paired(op, &bareScan, 1, 21);
        std::printf("  %-42s layer %8.1f us  bare %8.1f us  ratio %5.2f\n", label, scan, bareRows, scan / bareRows);
    }
}

}  // namespace

// The cases and the summary both need the fixture, so they run between setUp and tearDown. A
// benchmark filter does not shorten the summary, and a missed target is only printed: the exit
// code stays 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    tearDown();
    benchmark::Shutdown();
    return 0;
}
