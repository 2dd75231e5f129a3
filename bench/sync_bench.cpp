// Applying pulled pages: the sync engine's page application against bare sqlite3
// upserts of the same rows (one transaction per page of 500), on tmpfs. The pages are
// built before timing, so the server's speed is not measured.
//
//   sync_bench
// Prints the two times for 100,000 member rows and their ratio (target <= 3), and the
// time of pushing 10,000 pending operations to the development server on loopback.
#include "app/database/app_database.h"
#include "app/server/api_client.h"
#include "app/sync/core/outbox.h"
#include "app/sync/engine/pull_pass.h"
#include "app/sync/engine/sync_engine.h"
#include "bench/pulled_pages.h"
#include "dev_config.h"
#include "dev_server.h"
#include "tests/support/async_test.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <thread>

using namespace korvane;
using korvane::test::await;

namespace {

// Should stay a multiple of kPage: the page count is kRows / kPage in whole numbers, here 200, and
// a remainder would be left out while main still prints the full kRows.
constexpr int kRows = 100000;
constexpr int kPage = 500;

// The process id in the name keeps two runs at the same time out of each other's files. The three
// benchmarks share this folder, and main removes it at the end.
QString benchDir()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/korvane-sync-bench-%1").arg(QCoreApplication::applicationPid());
}

// Pages do not overlap: page 0 holds rows 0 to 499, page 3 rows 1500 to 1999. Each id therefore
// occurs once in a run.
QList<QJsonObject> pageRows(int page)
{
    return bench::pulledMemberRows(page * kPage, kPage);
}

// Milliseconds left behind by the benchmarks for main to print. Zero means that the benchmark did
// not run, for example because a filter on the command line left it out.
double layerMs = 0, bareMs = 0, pushMs = 0;
constexpr int kPushOps = 10000;

// Wraps a value that is already at hand as a task, for the callbacks that must return one. The
// parameter is taken by value so that the coroutine's frame owns its copy for as long as the task
// lives.
template <typename T>
QCoro::Task<T> ready(T value)
{
    co_return value;
}

// Only engine.sync() is timed. Starting the server, logging in and filling the outbox all come
// before the clock starts.
void BM_PushToDevServer(benchmark::State& state)
{
    for (auto _ : state) {
        QDir().mkpath(benchDir());
        devserver::DevConfig config;
        config.users.push_back(
            {"Owner", "+963944000001", "owner", devserver::hashPassword("owner-pass-1", 1000), false});
        devserver::DevServer dev(config, (benchDir() + QStringLiteral("/dev.sqlite")).toStdString());
        // Port 0 lets the system pick a free port. Binding comes before the thread starts, so the
        // number is known when the client's address is put together.
        const int port = dev.bind("127.0.0.1", 0);
        // listen() gets a thread of its own because the client and the engine run on this one. The
        // thread borrows dev by reference, so it must be joined before dev goes out of scope.
        std::thread serving([&] { dev.listen(); });
        {
            auto database = db::AppDatabase::open(benchDir() + QStringLiteral("/push.sqlite"));
            // Empty until the login below fills it. The client's token callback captures it by
            // reference, so requests after the login see the new value without the client being
            // made again.
            std::optional<QString> token;
            server::ApiClientConfig c;
            c.http.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(port));
            c.deviceId = [] { return ready(QStringLiteral("bench")); };
            c.appVersion = QStringLiteral("1.0.0");
            c.languageCode = [] { return QStringLiteral("en"); };
            c.token = [&token] { return ready(token); };
            c.onUnauthorized = [] {};
            server::HttpApiClient client(std::move(c));
            const server::DeviceInfo info{QStringLiteral("bench"), QStringLiteral("BENCH"), QStringLiteral("windows"),
                                          QStringLiteral("1.0.0")};
            token = await(client.login(info, QStringLiteral("owner-pass-1"), QStringLiteral("+963944000001"))).token;
            // Captures by reference, which holds because the batch is awaited before any of these
            // locals goes away.
            std::function<void(db::Batch&)> fill = [&](db::Batch& b) {
                // The ids run from c-0 to c-9999, so no two operations are for the same check-in.
                for (int i = 0; i < kPushOps; ++i) {
                    sync::OutboxPayload p;
                    p.add(QStringLiteral("id"), QStringLiteral("c-%1").arg(i))
                        .add(QStringLiteral("member_id"), QStringLiteral("m-1"))
                        .add(QStringLiteral("checked_in_at"), QStringLiteral("2026-03-01T08:00:00.000Z"));
                    sync::appendOutboxOp(b, *database, p, 1, QStringLiteral("checkin.create"));
                }
            };
            await(database->batch(fill));
            sync::SyncEngine engine(*database, client, [] { return ready(QStringLiteral("bench")); }, {});
            QElapsedTimer t;
            t.start();
            const sync::SyncResult r = await(engine.sync());
            pushMs = t.nsecsElapsed() / 1e6;
            // SkipWithError only marks the run as failed and does not leave the loop body, so the
            // closing and joining below still take place.
            if (!r.ok) state.SkipWithError("the push failed");
            state.SetIterationTime(pushMs / 1000.0);
            client.close();
            await(database->close());
        }
        // The order matters: stop() ends the serving, then join() waits for the thread. Destroying
        // a std::thread that is still joinable would terminate the program.
        dev.stop();
        serving.join();
    }
}

// Times storePullPage over all 200 pages, awaiting each page before the next, as a pull would
// store them one after another.
void BM_ApplyPulledPages(benchmark::State& state)
{
    QList<server::PullResponse> pages;
    for (int p = 0; p < kRows / kPage; ++p) {
        server::PullResponse r;
        r.data.insert(QStringLiteral("members"), pageRows(p));
        r.nextCursor = QStringLiteral("s%1").arg(p);
        pages << r;
    }
    for (auto _ : state) {
        // Starting from an empty folder means that the rows are inserted, not updated over those
        // of an earlier run.
        QDir(benchDir()).removeRecursively();
        QDir().mkpath(benchDir());
        auto database = db::AppDatabase::open(benchDir() + QStringLiteral("/layer.sqlite"));
        // A first query before the clock starts, so that work done on first use of the database is
        // not counted.
        await(database->customSelect(QStringLiteral("SELECT 1")));
        // The ids of rows with unsent local changes. There are none here, so no pulled row is held
        // back on their account.
        const QSet<QString> none;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QElapsedTimer t;
        t.start();
        for (const auto& page : pages) await(sync::storePullPage(*database, page, none, now));
        layerMs = t.nsecsElapsed() / 1e6;
        // The library wants seconds: 1500 ms is passed on as 1.5.
        state.SetIterationTime(layerMs / 1000.0);
        await(database->close());
    }
}

// The baseline for the ratio: the same 200 pages written through one prepared statement.
// Converting the JSON values to UTF-8 is inside the timed part.
void BM_BareUpserts(benchmark::State& state)
{
    QList<QList<QJsonObject>> pages;
    for (int p = 0; p < kRows / kPage; ++p) pages << pageRows(p);
    for (auto _ : state) {
        // The same schema as the app's, made by the layer, then written with bare calls.
        const QString file = benchDir() + QStringLiteral("/bare.sqlite");
        QFile::remove(file);
        {
            // This block closes the layer's connection before the plain one opens the same file,
            // so the two never hold it together.
            auto database = db::AppDatabase::open(file);
            await(database->customSelect(QStringLiteral("SELECT 1")));
            await(database->close());
        }
        sqlite3* h = nullptr;
        sqlite3_open(file.toUtf8().constData(), &h);
        sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // Prepared once and reused for every row. Nine columns take eight parameters because
        // is_provisional_number is a literal 0, so parameter 3 is the name, not the third column.
        sqlite3_prepare_v2(h,
                           "INSERT INTO members (id, membership_number, is_provisional_number, name, phone, gender, "
                           "joined_at, updated_at, synced_at) VALUES (?,?,0,?,?,?,?,?,?) ON CONFLICT(id) DO UPDATE SET "
                           "membership_number=excluded.membership_number, is_provisional_number=0, name=excluded.name, "
                           "phone=excluded.phone, gender=excluded.gender, joined_at=excluded.joined_at, "
                           "updated_at=excluded.updated_at, synced_at=excluded.synced_at",
                           -1, &st, nullptr);
        QElapsedTimer t;
        t.start();
        for (const auto& page : pages) {
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            for (const QJsonObject& o : page) {
                const QByteArray id = o.value(QLatin1String("id")).toString().toUtf8();
                const QByteArray num = o.value(QLatin1String("membership_number")).toString().toUtf8();
                const QByteArray name = o.value(QLatin1String("name")).toString().toUtf8();
                const QByteArray phone = o.value(QLatin1String("phone")).toString().toUtf8();
                const QByteArray joined = o.value(QLatin1String("joined_at")).toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes. The literal "f" below lives as
                // long as the program and can be bound without a copy.
                sqlite3_bind_text(st, 1, id.constData(), id.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, num.constData(), num.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, name.constData(), name.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 4, phone.constData(), phone.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 5, "f", 1, SQLITE_STATIC);
                sqlite3_bind_text(st, 6, joined.constData(), joined.size(), SQLITE_TRANSIENT);
                // One text serves parameters 6 to 8: the built rows carry the same joined_at and
                // updated_at, and synced_at simply takes it too.
                sqlite3_bind_text(st, 7, joined.constData(), joined.size(), SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 8, joined.constData(), joined.size(), SQLITE_TRANSIENT);
                sqlite3_step(st);
                // A stepped statement must be reset before it can be bound again for the next row.
                sqlite3_reset(st);
            }
            // Written inside the page's transaction, so the cursor and the rows it stands for are
            // committed together.
            sqlite3_exec(h,
                         "INSERT INTO sync_state (key, value) VALUES ('pull_cursor', 'x') ON CONFLICT(key) DO "
                         "UPDATE SET value = excluded.value",
                         nullptr, nullptr, nullptr);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        }
        bareMs = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(bareMs / 1000.0);
        // The statement goes first, since sqlite3_close refuses to close a connection that still
        // has unfinalized statements.
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
}

// One iteration already covers all the rows, and manual time makes the library report what
// SetIterationTime was given instead of the whole loop body with its setup.
BENCHMARK(BM_ApplyPulledPages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareUpserts)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushToDevServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(benchDir()).removeRecursively();
    // The ratio needs both times, and the check also keeps the division away from zero. With 900
    // ms and 300 ms it prints 3.00, just on the target.
    if (layerMs > 0 && bareMs > 0) {
        std::printf("pulled %d rows: engine %.1f ms, bare upserts %.1f ms, ratio %.2f (target <= 3)\n", kRows, layerMs,
                    bareMs, layerMs / bareMs);
    }
    if (pushMs > 0) std::printf("pushed %d operations to the development server: %.1f ms\n", kPushOps, pushMs);
    return 0;
}
