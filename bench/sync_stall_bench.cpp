// The UI thread while pulled pages are applied: the desk's watchers (the members list
// screen's controller, today's check-ins and drop-ins, pending count) are subscribed,
// and a 1 ms timer on the UI thread records the longest gap between its ticks, from the
// first page until the watchers show the last page's rows. The sync counts as running
// while the pages are applied, as it does under the engine. Database on tmpfs; the
// pages are built before timing.
//
//   sync_stall_bench
// Prints pages, rows, the apply and settle times, the longest stall and whether it is
// under 16 ms (one frame at 60 Hz). The desk runs all three watchers; the runs with
// none or one of them show where a stall comes from.
#include "app/database/app_database.h"
#include "app/frame/timers.h"
#include "app/members/core/desk_session.h"
#include "app/members/data/members_repository.h"
#include "app/members/data/today_visits.h"
#include "app/members/views/members_list.h"
#include "app/sync/core/outbox.h"
#include "app/sync/core/sync_state_queries.h"
#include "app/sync/engine/pull_pass.h"
#include "bench/pulled_pages.h"
#include "tests/support/async_test.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace korvane;
using korvane::test::await;
using korvane::test::spinFor;
using korvane::test::spinUntil;

namespace {

constexpr int kRows = 100000;
constexpr int kPage = 500;
constexpr int kPages = kRows / kPage;
constexpr int kCheckinsPerPage = 5;  // today's visits of members in the same page
constexpr int kPendingOps = 20;
constexpr double kFrameMs = 16.0;

enum WatcherBits { kList = 1, kToday = 2, kPending = 4, kAll = kList | kToday | kPending };

QString watcherNames(int bits)
{
    if (bits == kAll) return QStringLiteral("all watchers (as at the desk)");
    QStringList names;
    if (bits & kList) names << QStringLiteral("members list");
    if (bits & kToday) names << QStringLiteral("today's visits");
    if (bits & kPending) names << QStringLiteral("pending count");
    return names.isEmpty() ? QStringLiteral("no watchers") : names.join(QStringLiteral(", ")) + QStringLiteral(" only");
}

struct Figures {
    int watchers = 0;
    int pages = 0;
    int rows = 0;
    double applyMs = 0;
    double settleMs = 0;
    double longestStallMs = 0;
    int stallsOverFrame = 0;
    qint64 ticks = 0;
    qsizetype listed = 0;
    int listLoads = 0;
    int listResults = 0;
    int listDropped = 0;
    qsizetype checkinsToday = 0;
    qint64 pending = -1;
    bool settled = false;
};
std::vector<Figures> runs;

QString benchDir()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + QStringLiteral("/korvane-stall-bench-%1").arg(QCoreApplication::applicationPid());
}

// The longest wall-clock gap between ticks of a 1 ms timer on this thread.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        longestNs_ = 0;
        overFrame_ = 0;
        ticks_ = 0;
        clock_.start();
        lastNs_ = 0;
        timer_.start();
    }
    void stop()
    {
        tick();  // the gap up to now counts as well
        timer_.stop();
    }
    double longestMs() const { return longestNs_ / 1e6; }
    int overFrame() const { return overFrame_; }
    qint64 ticks() const { return ticks_; }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 gap = now - lastNs_;
        lastNs_ = now;
        ++ticks_;
        longestNs_ = std::max(longestNs_, gap);
        if (gap > qint64(kFrameMs * 1e6)) ++overFrame_;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 longestNs_ = 0;
    int overFrame_ = 0;
    qint64 ticks_ = 0;
};

QList<server::PullResponse> buildPages(const QDateTime& now, qint64 dayStartMs, qsizetype& checkinsToday)
{
    QList<server::PullResponse> pages;
    checkinsToday = 0;
    for (int p = 0; p < kPages; ++p) {
        server::PullResponse r;
        const QList<QJsonObject> members = bench::pulledMemberRows(p * kPage, kPage);
        QList<QJsonObject> checkins;
        for (int k = 0; k < kCheckinsPerPage; ++k) {
            const QDateTime at = now.addSecs(-(k * 7 + p % 50));
            if (at.toMSecsSinceEpoch() >= dayStartMs) ++checkinsToday;
            checkins << QJsonObject{
                {"id",
                 QStringLiteral("10000000-0000-4000-8000-%1").arg(p * kCheckinsPerPage + k, 12, 10, QLatin1Char('0'))},
                {"member_id", members.at(k * 97).value(QLatin1String("id"))},
                {"checked_in_at", at.toString(Qt::ISODateWithMs)},
                {"method", "qr"},
                {"result", "allowed"},
                {"performed_by", 1},
                {"updated_at", at.toString(Qt::ISODateWithMs)}};
        }
        r.data.insert(QStringLiteral("members"), members);
        r.data.insert(QStringLiteral("checkins"), checkins);
        r.nextCursor = QStringLiteral("s%1").arg(p);
        pages << r;
    }
    return pages;
}

void BM_ApplyPagesWithWatchers(benchmark::State& state)
{
    const int bits = int(state.range(0));
    for (auto _ : state) {
        QDir(benchDir()).removeRecursively();
        QDir().mkpath(benchDir());
        auto database = db::AppDatabase::open(benchDir() + QStringLiteral("/stall.sqlite"));
        await(database->customSelect(QStringLiteral("SELECT 1")));

        // A few unsent operations, so that the pending count has something to show.
        std::function<void(db::Batch&)> fill = [&](db::Batch& b) {
            for (int i = 0; i < kPendingOps; ++i) {
                sync::OutboxPayload p;
                p.add(QStringLiteral("id"), QStringLiteral("local-%1").arg(i))
                    .add(QStringLiteral("member_id"), QStringLiteral("m-1"))
                    .add(QStringLiteral("checked_in_at"), QStringLiteral("2026-03-01T08:00:00.000Z"));
                sync::appendOutboxOp(b, *database, p, 1, QStringLiteral("checkin.create"));
            }
        };
        await(database->batch(fill));

        QObject owner;
        members::Clock clock = [] { return db::DateTime::nowUtc(); };
        members::MembersRepository repository(*database, [] { return qint64(1); }, clock, 7, {});
        frame::QtTimerService timers;

        // The members list as the desk shows it: every member with its state, filtered and
        // made into rows by the list screen's controller.
        int listLoads = 0;
        bool applying = false;
        membersviews::MembersListController::Loader loader = [&repository, &listLoads] {
            ++listLoads;
            return repository.loadList();
        };
        std::unique_ptr<membersviews::MembersListController> list;
        if (bits & kList) {
            list = std::make_unique<membersviews::MembersListController>();
            const frame::GymContext ctx(QStringLiteral("ar"), frame::DigitSetting::western,
                                        QStringLiteral("Asia/Damascus"));
            // The engine flags the sync as running while it applies the pages.
            list->follow(
                *database, loader, [ctx] { return ctx; }, [] { return false; }, [&applying] { return applying; });
        }
        bool failed = false;
        std::unique_ptr<members::TodayVisits> today;
        if (bits & kToday) {
            today = std::make_unique<members::TodayVisits>(*database, clock, QStringLiteral("Asia/Damascus"), timers);
        }
        qint64 pending = -1;
        if (bits & kPending) {
            sync::pendingOpCountQuery(*database).listen(
                &owner, [&pending](const qint64& n) { pending = n; },
                [&failed](const std::exception_ptr&) { failed = true; });
        }

        auto listDone = [&](qsizetype n) {
            return !list
                   || (!list->filtering() && list->body() != QLatin1String("loading") && list->tiles().rowCount() == n);
        };
        auto listFailed = [&] { return failed || (list && list->body() == QLatin1String("failure")); };
        auto todayDone = [&](qsizetype n) { return !today || today->checkins().size() == n; };
        spinUntil([&] { return listDone(0) && todayDone(0) && (!(bits & kPending) || pending == kPendingOps); }, 10000);

        const QDateTime now = QDateTime::currentDateTimeUtc();
        const qint64 dayStartMs = members::gymDayStartMicros(db::DateTime::nowUtc().micros(),
                                                             members::gymZone(QStringLiteral("Asia/Damascus")))
                                  / 1000;
        qsizetype checkinsToday = 0;
        const QList<server::PullResponse> pages = buildPages(now, dayStartMs, checkinsToday);
        const QSet<QString> pendingIds = await(sync::pendingRowIds(*database));

        StallMeter meter;
        meter.start();
        spinFor(20);
        meter.start();  // from here on, only the pages and their watchers count

        QElapsedTimer t;
        t.start();
        applying = true;
        for (const auto& page : pages) await(sync::storePullPage(*database, page, pendingIds, now));
        applying = false;
        const double applyMs = t.nsecsElapsed() / 1e6;
        const bool settled =
            spinUntil([&] { return listFailed() || (listDone(kRows) && todayDone(checkinsToday)); }, 120000);
        const double settleMs = t.nsecsElapsed() / 1e6 - applyMs;
        spinFor(50);  // any reload still on its way
        meter.stop();

        Figures figures;
        figures.watchers = bits;
        figures.pages = int(pages.size());
        figures.rows = kRows + int(pages.size()) * kCheckinsPerPage;
        figures.applyMs = applyMs;
        figures.settleMs = settleMs;
        figures.longestStallMs = meter.longestMs();
        figures.stallsOverFrame = meter.overFrame();
        figures.ticks = meter.ticks();
        figures.listed = list ? list->tiles().rowCount() : -1;
        figures.listLoads = listLoads;
        figures.listResults = list ? list->resultsShown() : 0;
        figures.listDropped = list ? list->resultsDropped() : 0;
        figures.checkinsToday = today ? today->checkins().size() : -1;
        figures.pending = pending;
        figures.settled = settled && !listFailed();
        if (!figures.settled) state.SkipWithError("the watchers did not deliver the pulled rows");
        state.SetIterationTime(applyMs / 1000.0);
        state.counters["longest_stall_ms"] = figures.longestStallMs;
        runs.push_back(figures);

        list.reset();
        qDeleteAll(owner.children());  // the list reload and the pending watch stop before the close
        spinFor(200);                  // rows released on the pool
        await(database->close());
    }
}

BENCHMARK(BM_ApplyPagesWithWatchers)
    ->Arg(kAll)
    ->Arg(0)
    ->Arg(kList)
    ->Arg(kToday)
    ->Arg(kPending)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(benchDir()).removeRecursively();
    for (const Figures& figures : runs) {
        std::printf("applied %d pages, %d rows (%d members, %d check-ins) with %s\n", figures.pages, figures.rows,
                    kRows, figures.rows - kRows, qPrintable(watcherNames(figures.watchers)));
        std::printf("  apply %.1f ms, watchers settled %.1f ms later (%.1f ms in all)\n", figures.applyMs,
                    figures.settleMs, figures.applyMs + figures.settleMs);
        std::printf("  watchers saw: %lld listed members, %lld check-ins today, %lld pending (-1: not watched)%s\n",
                    static_cast<long long>(figures.listed), static_cast<long long>(figures.checkinsToday),
                    static_cast<long long>(figures.pending), figures.settled ? "" : " (NOT SETTLED)");
        if (figures.watchers & kList) {
            std::printf("  members list loaded %d times; %d filterings shown, %d dropped for newer data\n",
                        figures.listLoads, figures.listResults, figures.listDropped);
        }
        std::printf("  longest UI stall %.2f ms over %lld ticks, %d gaps over %.0f ms: %s (target < %.0f ms)\n",
                    figures.longestStallMs, static_cast<long long>(figures.ticks), figures.stallsOverFrame, kFrameMs,
                    figures.longestStallMs < kFrameMs ? "under" : "NOT under", kFrameMs);
    }
    return 0;
}
