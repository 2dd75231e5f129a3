// The front desk at the size of a large gym: 50,000 members, 100,000 subscriptions and
// 1,000,000 check-ins, built here on tmpfs. Measures, awaited from the UI thread as the
// app does:
//   - the whole check-in path per scan (look-up, state, windows, the row and its outbox
//     operation, commit), against the same statements run bare with sqlite3 on a copy
//     of the file;
//   - the members filter for a typed name over the loaded list;
//   - the members-list reload that follows a write (its queries and 50,000 states): after
//     a member's edit, and after a subscription's write (all three tables read again),
//     and how much of it runs on the UI thread;
//   - what syncing the folder at each commit costs a check-in: the app's connection with
//     synchronous FULL and with EXTRA (the app's) in alternation, on tmpfs and on a copy
//     of the file on a real disk (tmpfs makes syncs free).
//
//   checkin_bench [--benchmark_filter=...]
// Prints every figure, the check-in ratio (target <= 1.5x the bare statements and < 16 ms;
// the two measured again in alternating rounds for it),
// the filter (< 16 ms), the reload (< 100 ms) and the check-in with FULL and with EXTRA
// and their ratio.
#include "app/database/schema.h"
#include "app/members/data/checkin_service.h"
#include "app/members/data/members_filter.h"
#include "app/members/data/members_repository.h"
#include "bench/large_data.h"
#include "platform/engine/malloc_setup.h"
#include "tests/support/async_test.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace korvane;
using korvane::test::await;

namespace {

constexpr int kMembers = 50'000;
constexpr int kCheckins = 1'000'000;
using bench::bindText;
using bench::kSecond;
using bench::memberId;
using bench::must;
using bench::prepare;
using bench::step;
constexpr qint64 kStart = bench::kDeskNow;

std::string instant(qint64 micros)
{
    return bench::instantText(micros);
}

QString benchDir()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/korvane-checkin-bench-%1").arg(QCoreApplication::applicationPid());
}

// On a disk, not in memory: there a sync waits for the device.
QString diskDir()
{
    const QString base = QDir(QStringLiteral("/var/tmp")).exists() ? QStringLiteral("/var/tmp") : QDir::tempPath();
    return base + QStringLiteral("/korvane-checkin-bench-%1").arg(QCoreApplication::applicationPid());
}

struct Fixture {
    std::unique_ptr<db::AppDatabase> db;
    std::shared_ptr<qint64> clock = std::make_shared<qint64>(kStart);
    std::unique_ptr<members::MembersRepository> repo;
    std::unique_ptr<members::CheckinService> service;
    // The same file copied to a disk, with its own database and services.
    std::unique_ptr<db::AppDatabase> diskDb;
    std::unique_ptr<members::MembersRepository> diskRepo;
    std::unique_ptr<members::CheckinService> diskService;
    QList<members::MemberListItem> list;
    sqlite3* bare = nullptr;
    std::map<std::string, sqlite3_stmt*> stmts;
    int nextScan = 0;
    int nextBareScan = 25'000;
    int nextSyncScan = 10'000;
    int nextDiskScan = 40'000;
    int nextEdit = 0;
    double firstLoadMs = 0;
};
Fixture* fx = nullptr;

void setUp()
{
    fx = new Fixture;
    QDir().mkpath(benchDir());
    const QString layerFile = benchDir() + QStringLiteral("/layer.sqlite");
    const QString bareFile = benchDir() + QStringLiteral("/bare.sqlite");

    fx->db = db::AppDatabase::open(layerFile);
    const QString warm = QStringLiteral("SELECT 1");
    await(fx->db->customSelect(warm));  // creates the schema
    QElapsedTimer t;
    t.start();
    bench::writeLargeData(layerFile, {kMembers, kCheckins, kStart});
    QFile::copy(layerFile, bareFile);
    QDir().mkpath(diskDir());
    const QString diskFile = diskDir() + QStringLiteral("/layer.sqlite");
    QFile::copy(layerFile, diskFile);
    {
        // On the device before anything is timed, or the first commit's sync writes it all.
        QFile f(diskFile);
        if (f.open(QIODevice::ReadWrite)) {
            ::fsync(f.handle());
        }
    }
    std::printf("built %d members, %d subscriptions, %d check-ins in %.1f s\n", kMembers, 2 * kMembers, kCheckins,
                t.elapsed() / 1000.0);

    auto clock = fx->clock;
    members::Clock now = [clock] { return db::DateTime::fromMicrosUtc(*clock); };
    members::UserIdSource user = [] { return qint64(1); };
    members::SyncPoke poke = [] {};
    fx->repo = std::make_unique<members::MembersRepository>(*fx->db, user, now, 2, poke);
    fx->service =
        std::make_unique<members::CheckinService>(*fx->db, *fx->repo, user, now, poke, QStringLiteral("Asia/Damascus"));
    fx->diskDb = db::AppDatabase::open(diskFile);
    fx->diskRepo = std::make_unique<members::MembersRepository>(*fx->diskDb, user, now, 2, poke);
    fx->diskService = std::make_unique<members::CheckinService>(*fx->diskDb, *fx->diskRepo, user, now, poke,
                                                                QStringLiteral("Asia/Damascus"));
    // The list's first load, as at the app's start: everything read and decoded cold.
    QElapsedTimer first;
    first.start();
    fx->list = await(fx->repo->loadList());
    fx->firstLoadMs = double(first.nsecsElapsed()) / 1e6;

    must(sqlite3_open(bareFile.toUtf8().constData(), &fx->bare), "open bare", fx->bare);
    // The app's connection settings, so that only the statements themselves are compared.
    must(sqlite3_exec(fx->bare, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr),
         "settings bare", fx->bare);
    auto add = [](const char* key, const char* sql) { fx->stmts[key] = prepare(fx->bare, sql); };
    add("byId", "SELECT * FROM members WHERE id = ? AND deleted_at IS NULL LIMIT 1");
    add("member", "SELECT * FROM members WHERE id = ? LIMIT 1");
    add("subs",
        "SELECT s.*, f.created_at AS \"f.created_at\", f.updated_at AS \"f.updated_at\", "
        "f.synced_at AS \"f.synced_at\", f.id AS \"f.id\", f.subscription_id AS \"f.subscription_id\", "
        "f.frozen_at AS \"f.frozen_at\", f.resumed_at AS \"f.resumed_at\", f.days AS \"f.days\", "
        "f.reason AS \"f.reason\", f.performed_by AS \"f.performed_by\" "
        "FROM subscriptions s LEFT JOIN subscription_freezes f ON f.subscription_id = s.id "
        "WHERE s.member_id = ? ORDER BY s.starts_at DESC, s.id, f.rowid");
    add("payments", "SELECT * FROM payments WHERE member_id = ? ORDER BY paid_at DESC");
    add("checkins", "SELECT * FROM checkins WHERE member_id = ? ORDER BY checked_in_at DESC LIMIT 20");
    add("windows",
        "SELECT EXISTS(SELECT 1 FROM checkins WHERE member_id = ?1 AND checked_in_at >= ?2 AND result = 'allowed'), "
        "EXISTS(SELECT 1 FROM checkins WHERE member_id = ?1 AND checked_in_at >= ?3 AND result = 'allowed')");
    add("listMembers",
        "SELECT id, membership_number, is_provisional_number, name, phone, gender, photo_local_path, "
        "photo_cached_path, activity, needs_fix, joined_at FROM members WHERE deleted_at IS NULL");
    add("listSubscriptions", "SELECT id, member_id, starts_at, ends_at, status FROM subscriptions");
    add("listFreezes", "SELECT id, subscription_id FROM subscription_freezes WHERE resumed_at IS NULL");
    add("begin", "BEGIN");
    add("insert",
        "INSERT INTO checkins (id, member_id, subscription_id, checked_in_at, method, result, override_reason, "
        "performed_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    add("op",
        "INSERT INTO pending_ops (op_id, type, payload, device_time, performed_by, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    add("commit", "COMMIT");
}

void tearDown()
{
    for (auto& [k, s] : fx->stmts) {
        sqlite3_finalize(s);
    }
    sqlite3_close(fx->bare);
    fx->service.reset();
    fx->repo.reset();
    await(fx->db->close());
    fx->diskService.reset();
    fx->diskRepo.reset();
    await(fx->diskDb->close());
    QDir(benchDir()).removeRecursively();
    QDir(diskDir()).removeRecursively();
    delete fx;
}

int readAll(sqlite3_stmt* s)
{
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, c));
        }
        ++rows;
    }
    sqlite3_reset(s);
    return rows;
}

int query(const char* key, const std::string& a, const std::string* b = nullptr, const std::string* c = nullptr)
{
    sqlite3_stmt* s = fx->stmts[key];
    bindText(s, 1, a);
    if (b) {
        bindText(s, 2, *b);
    }
    if (c) {
        bindText(s, 3, *c);
    }
    return readAll(s);
}

// What the decision reads of the member found: subscriptions with freezes, payments, visits.
void loadDetailBare(const std::string& id)
{
    query("subs", id);
    query("payments", id);
    query("checkins", id);
}

// ---- the check-in path ----

// One scan through the app's check-in service; whether it was allowed.
bool layerCheckin()
{
    *fx->clock += kSecond;
    const QString code = QString::fromStdString(memberId(fx->nextScan++ % kMembers));
    const members::CheckinOutcome out = await(fx->service->checkIn(code, db::CheckinMethod::qr));
    benchmark::DoNotOptimize(out);
    return out.result == db::CheckinResult::allowed;
}

// The same scan's statements run bare with sqlite3 on the copy.
void bareCheckin()
{
    *fx->clock += kSecond;
    const std::string id = memberId(fx->nextBareScan++ % kMembers);
    const std::string now = instant(*fx->clock);
    const std::string windowStart = instant(*fx->clock - 120 * kSecond);
    const std::string dayStart = instant(*fx->clock - 9 * 3600 * kSecond);
    query("byId", id);
    loadDetailBare(id);
    query("windows", id, &windowStart, &dayStart);
    step(fx->bare, fx->stmts["begin"], "begin");
    sqlite3_stmt* ins = fx->stmts["insert"];
    const std::string rowId = "bare-" + std::to_string(fx->nextBareScan);
    bindText(ins, 1, rowId);
    bindText(ins, 2, id);
    bindText(ins, 3, id + "-s2");
    bindText(ins, 4, now);
    bindText(ins, 5, "qr");
    bindText(ins, 6, "allowed");
    sqlite3_bind_null(ins, 7);
    sqlite3_bind_int64(ins, 8, 1);
    bindText(ins, 9, now);
    step(fx->bare, ins, "insert");
    sqlite3_stmt* op = fx->stmts["op"];
    const std::string payload = "{\"id\":\"" + rowId + "\",\"member_id\":\"" + id + "\",\"subscription_id\":\"" + id
                                + "-s2\",\"checked_in_at\":\"" + now + "\",\"method\":\"qr\",\"result\":\"allowed\"}";
    bindText(op, 1, "op-" + rowId);
    bindText(op, 2, "checkin.create");
    bindText(op, 3, payload);
    bindText(op, 4, now);
    sqlite3_bind_int64(op, 5, 1);
    bindText(op, 6, now);
    step(fx->bare, op, "op");
    step(fx->bare, fx->stmts["commit"], "commit");
}

void LayerCheckin(benchmark::State& state)
{
    int allowed = 0;
    for (auto _ : state) {
        allowed += layerCheckin();
    }
    state.counters["allowed_share"] = double(allowed) / double(state.iterations());
}

void BareCheckin(benchmark::State& state)
{
    for (auto _ : state) {
        bareCheckin();
    }
}

// ---- the members list ----

void NameFilter(benchmark::State& state)
{
    const members::MembersFilter filter = members::MembersFilter{}.withQuery(QStringLiteral("ahmad hadd"));
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<members::MemberListItem> hits = members::filterMembers(fx->list, filter);
        found = hits.size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["matches"] = double(found);
}

// A member's phone changed at the desk: the write a reload follows.
void editOneMember()
{
    const QString id = QString::fromStdString(memberId(fx->nextEdit++ % kMembers));
    const std::optional<members::MemberDetail> detail = await(fx->repo->loadDetail(id));
    members::MemberEditInput input;
    input.name = detail->member.name;
    input.gender = detail->member.gender;
    input.phone = QStringLiteral("+9639%1").arg(10'000'000 + fx->nextEdit);
    await(fx->repo->update(id, input));
}

// A subscription's row rewritten, as a sale or a freeze writes one: after this the reload
// reads the subscriptions too.
void rewriteOneSubscription()
{
    QList<db::SqlValue> args;
    args.append(QString::fromStdString(instant(*fx->clock)));
    args.append(QString::fromStdString(memberId(fx->nextEdit++ % kMembers) + "-s2"));
    const QSet<QString> tables{QStringLiteral("subscriptions")};
    await(fx->db->customUpdate(QStringLiteral("UPDATE subscriptions SET updated_at = ? WHERE id = ?"), args, tables));
}

// Each reload follows a write (not timed). The list it replaces is freed untimed too: the
// app frees a replaced list on the pool, after the reload, and paces its reloads so that
// this has ended before the next; that cost is printed apart.
void reloadsAfter(benchmark::State& state, void (*write)())
{
    qsizetype size = 0;
    double freeing = 0;
    // Not timed: the first reload after the start also faults in the database's mapped pages.
    write();
    (void)await(fx->repo->loadList());
    for (auto _ : state) {
        state.PauseTiming();
        QThreadPool::globalInstance()->waitForDone();
        write();
        state.ResumeTiming();
        QList<members::MemberListItem> items = await(fx->repo->loadList());
        state.PauseTiming();
        size = items.size();
        benchmark::DoNotOptimize(items);
        QElapsedTimer t;
        t.start();
        items = {};
        QThreadPool::globalInstance()->waitForDone();
        freeing += double(t.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["members"] = double(size);
    state.counters["free_ms"] = freeing / double(state.iterations());
}

void ListReload(benchmark::State& state)
{
    reloadsAfter(state, editOneMember);
}
void ListReloadAfterSubscriptionWrite(benchmark::State& state)
{
    reloadsAfter(state, rewriteOneSubscription);
}

// The reload's three statements read bare, every cell touched: what the database alone costs.
void BareListQueries(benchmark::State& state)
{
    for (auto _ : state) {
        int rows = readAll(fx->stmts["listMembers"]);
        rows += readAll(fx->stmts["listSubscriptions"]);
        rows += readAll(fx->stmts["listFreezes"]);
        benchmark::DoNotOptimize(rows);
    }
}

// The part of one reload that runs on the calling (UI) thread: CPU time of this thread
// only (waiting for the worker costs none), reported as the iteration time.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void ListReloadUiThread(benchmark::State& state)
{
    for (auto _ : state) {
        editOneMember();
        const double before = threadCpuSeconds();
        const QList<members::MemberListItem> items = await(fx->repo->loadList());
        state.SetIterationTime(threadCpuSeconds() - before);
        benchmark::DoNotOptimize(items);
    }
}

// ---- syncing at each commit ----

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The whole check-in path as the app runs it, with the app's own connection set to
// synchronous FULL and to EXTRA in alternating rounds, so that other work on the machine
// weighs on both alike; the medians of the rounds in ms per check-in. Leaves EXTRA set.
std::pair<double, double> fullAgainstExtra(db::AppDatabase& database, members::CheckinService& service, int& next,
                                           int perRound, int rounds)
{
    auto setMode = [&database](const char* mode) {
        const QString sql = QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1StringView(mode));
        await(database.customUpdate(sql, QList<db::SqlValue>(), QSet<QString>()));
    };
    auto round = [&] {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < perRound; ++k) {
            *fx->clock += kSecond;
            const QString code = QString::fromStdString(memberId(next++ % kMembers));
            benchmark::DoNotOptimize(await(service.checkIn(code, db::CheckinMethod::qr)));
        }
        return double(t.nsecsElapsed()) / 1e6 / perRound;
    };
    std::vector<double> full;
    std::vector<double> extra;
    setMode("EXTRA");
    round();  // not counted: warms the caches and the file
    for (int r = 0; r < rounds; ++r) {
        setMode("FULL");
        full.push_back(round());
        setMode("EXTRA");
        extra.push_back(round());
    }
    return {medianOf(full), medianOf(extra)};
}

// The check-in path and its bare statements in alternating rounds, so that the file's
// growth, its checkpoints and other work on the machine weigh on both alike (run one after
// the other, the bare figure alone moved by a third between runs); the medians of the
// rounds in ms per check-in.
std::pair<double, double> layerAgainstBare(int perRound, int rounds)
{
    auto round = [perRound](auto&& scan) {
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < perRound; ++k) {
            scan();
        }
        return double(t.nsecsElapsed()) / 1e6 / perRound;
    };
    std::vector<double> layer;
    std::vector<double> bare;
    for (int r = 0; r < rounds; ++r) {
        layer.push_back(round(layerCheckin));
        bare.push_back(round(bareCheckin));
    }
    return {medianOf(layer), medianOf(bare)};
}

BENCHMARK(LayerCheckin)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BareCheckin)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(NameFilter)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(ListReload)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(ListReloadAfterSubscriptionWrite)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BareListQueries)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(ListReloadUiThread)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                const double factor = r.time_unit == benchmark::kMillisecond   ? 1.0
                                      : r.time_unit == benchmark::kMicrosecond ? 1e-3
                                      : r.time_unit == benchmark::kNanosecond  ? 1e-6
                                                                               : 1e3;
                millis[r.run_name.function_name] = r.GetAdjustedRealTime() * factor;
                cpuMillis[r.run_name.function_name] = r.GetAdjustedCPUTime() * factor;
            }
        }
    }
    std::map<std::string, double> millis;
    std::map<std::string, double> cpuMillis;
};

}  // namespace

int main(int argc, char** argv)
{
    // As the program sets its allocator up.
    korvane::engine::limitMallocArenas();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto get = [&](const char* name) {
        const auto it = reporter.millis.find(name);
        return it == reporter.millis.end() ? -1.0 : it->second;
    };
    double load[3] = {-1, -1, -1};
    getloadavg(load, 3);
    std::printf("\nfront desk at 50,000 members (time per operation; %d cores, load average %.2f %.2f %.2f)\n",
                QThread::idealThreadCount(), load[0], load[1], load[2]);
    if (get("LayerCheckin") >= 0 && get("BareCheckin") >= 0) {
        const auto [layer, bare] = layerAgainstBare(100, 21);
        std::printf(
            "  check-in path            %8.3f ms  bare statements %8.3f ms  ratio %5.2f  (targets: ratio <= 1.5, < 16 ms) "
            "%s\n",
            layer, bare, layer / bare, (layer / bare <= 1.5 && layer < 16.0) ? "ok" : "MISSED");
    }
    for (const auto& [where, database, service, next] :
         {std::tuple{"tmpfs", fx->db.get(), fx->service.get(), &fx->nextSyncScan},
          std::tuple{"disk ", fx->diskDb.get(), fx->diskService.get(), &fx->nextDiskScan}}) {
        const auto [full, extra] = fullAgainstExtra(*database, *service, *next, 20, 15);
        std::printf("  check-in on %s          synchronous FULL %8.3f ms  EXTRA %8.3f ms  ratio EXTRA/FULL %5.2f\n",
                    where, full, extra, extra / full);
    }
    std::printf("    (disk copy in %s)\n", qPrintable(diskDir()));
    if (const double f = get("NameFilter"); f >= 0) {
        std::printf("  name filter              %8.3f ms  (target < 16 ms) %s\n", f, f < 16.0 ? "ok" : "MISSED");
    }
    if (const double r = get("ListReload"); r >= 0) {
        std::printf("  members-list reload      %8.3f ms  after a member's edit (target < 100 ms) %s\n", r,
                    r < 100.0 ? "ok" : "MISSED");
    }
    if (const double r = get("ListReloadAfterSubscriptionWrite"); r >= 0) {
        std::printf(
            "  members-list reload      %8.3f ms  after a subscription's write, all read (target < 100 ms) %s\n", r,
            r < 100.0 ? "ok" : "MISSED");
    }
    std::printf("  members list, first load %8.3f ms  (at the start, nothing to reuse; no target)\n", fx->firstLoadMs);
    if (const double q = get("BareListQueries"); q >= 0) {
        std::printf("  reload's statements bare %8.3f ms  (the three queries with sqlite3 alone)\n", q);
    }
    if (const double u = get("ListReloadUiThread"); u >= 0) {
        std::printf("  reload, on the UI thread %8.3f ms  (CPU time of the UI thread per reload)\n", u);
    }
    tearDown();
    benchmark::Shutdown();
    return 0;
}
