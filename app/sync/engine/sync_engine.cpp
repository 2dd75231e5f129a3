/*
 * Runs push, then pull, as one pass, and strings passes into a series that all concurrent callers
 * share. The first request starts the series; later ones raise a flag and suspend until the series
 * ends, then read the same result. The full re-sync is built on that path: a sync, a check that
 * nothing is left unsent, a wipe, and a second sync. The running series and the flag are plain
 * members without a lock.
 */
#include "app/sync/engine/sync_engine.h"

#include "app/database/sync_state.h"
#include "app/sync/core/sync_state_queries.h"
#include "app/sync/engine/pull_pass.h"

#include <QLoggingCategory>

namespace korvane::sync {

Q_LOGGING_CATEGORY(lcSync, "korvane.sync")

SyncEngine::SyncEngine(db::AppDatabase& db, server::ApiClient& api, std::function<QCoro::Task<QString>()> deviceId,
                       Callbacks callbacks, SyncClock clock, QObject* parent)
    : QObject(parent), db_(db), api_(api), deviceId_(std::move(deviceId)), callbacks_(std::move(callbacks)),
      clock_(clock ? std::move(clock) : SyncClock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

QCoro::Task<SyncResult> SyncEngine::runSync()
{
    const auto keep = frame::keepAlive(this);
    SyncContext ctx{db_, api_, deviceId_, clock_};
    std::optional<server::ApiErrorCode> failure;
    try {
        co_await runPushLoop(ctx);
        co_await runPullLoop(ctx);
        // Reached only when both loops finished, so a failed pass leaves the old time in place.
        // The clock is read after the pull, which makes this the end of the pass.
        const QString key = QStringLiteral("last_sync_at");
        const QString value = db::DateTime::fromQDateTime(clock_().toUTC()).toSqlText();
        co_await db::writeSyncStateValue(db_, key, value);
    } catch (const server::ApiException& e) {
        failure = e.code();
    }
    if (failure) {
        if (*failure == server::ApiErrorCode::unauthenticated && callbacks_.onUnauthorized) {
            callbacks_.onUnauthorized();
        }
        co_return SyncResult::failed(*failure);
    }
    co_return SyncResult::good();
}

QCoro::Task<SyncResult> SyncEngine::sync()
{
    const auto keep = frame::keepAlive(this);
    std::shared_ptr<Series> series = running_;
    if (series) {
        runAgain_ = true;
    } else {
        series = std::make_shared<Series>();
        // Set before the passes start, because they may finish without suspending and clear it
        // themselves; set afterwards, it would keep a finished series as the running one.
        running_ = series;
        auto detached = runPasses(series);  // runs on; its outcome lands in `series`
        Q_UNUSED(detached);
    }
    if (!series->done) {
        SeriesWaiter waiter{series};
        co_await waiter;
    }
    const SyncResult result = series->result;
    co_return result;
}

QCoro::Task<void> SyncEngine::runPasses(std::shared_ptr<Series> series)
{
    const auto keep = frame::keepAlive(this);
    if (callbacks_.onSyncing) callbacks_.onSyncing(true);
    SyncResult result;
    for (;;) {
        // Cleared before the pass, so a request that arrives during it survives until the check
        // below.
        runAgain_ = false;
        ++passes_;
        bool threw = false;
        try {
            result = co_await runSync();
        } catch (const std::exception& e) {
            qCWarning(lcSync) << "sync pass failed:" << e.what();
            threw = true;
        } catch (...) {
            qCWarning(lcSync) << "sync pass failed";
            threw = true;
        }
        // A malformed answer or a local failure counts as a server failure: recorded,
        // the series stops, and the next trigger tries again.
        if (threw) result = SyncResult::failed(server::ApiErrorCode::server);
        if (callbacks_.onResult) callbacks_.onResult(result);
        // A flag, not a counter: three requests during one pass cause one more pass. After a
        // failed pass the request is dropped, and its callers get the failure.
        if (runAgain_ && result.ok) continue;
        break;
    }
    // Cleared before the callback and the waiters run, so either may call sync() and start a fresh
    // series. The result and the done mark are stored before the first resume, since a waiter
    // reads them at once.
    running_.reset();
    runAgain_ = false;
    if (callbacks_.onSyncing) callbacks_.onSyncing(false);
    series->result = result;
    series->done = true;
    auto waiters = std::move(series->waiters);
    series->waiters.clear();
    for (auto h : waiters) h.resume();
}

QCoro::Task<frame::ResyncResult> SyncEngine::fullResync()
{
    const auto keep = frame::keepAlive(this);
    const SyncResult first = co_await sync();
    const qint64 pending = co_await readPendingOpCount(db_);
    // Either condition ends the re-sync before the wipe. With 3 operations left after a good pass,
    // the answer is not done, 3 pending and no error name.
    if (pending != 0 || first.error) {
        co_return frame::ResyncResult{false, static_cast<int>(pending),
                                      syncErrorName(first.error).isEmpty()
                                          ? std::optional<QString>()
                                          : std::optional<QString>(syncErrorName(first.error))};
    }
    co_await wipeForResync(db_);
    db::faultPoint(db::FaultPoint::resyncAfterWipe);
    const SyncResult second = co_await sync();
    const QString name = syncErrorName(second.error);
    co_return frame::ResyncResult{second.ok, 0,
                                  name.isEmpty() ? std::optional<QString>() : std::optional<QString>(name)};
}

QCoro::Task<void> wipeForResync(db::AppDatabase& db)
{
    std::function<void(db::Batch&)> fill = [](db::Batch& b) {
        for (const char* table :
             {"members", "subscriptions", "subscription_freezes", "payments", "daily_entries", "checkins", "expenses",
              "plans", "plan_price_history", "card_templates", "pending_ops"}) {
            const QString name = QString::fromLatin1(table);
            // A table name cannot be a bound parameter, so it is joined into the statement; it
            // comes only from the fixed list above.
            b.customStatement(QStringLiteral("DELETE FROM ") + name, {}, {name});
            if (name == QLatin1String("payments")) b.faultPoint(db::FaultPoint::resyncInsideWipe);
        }
        // Only the cursor goes; other keys, such as the last sync time, stay.
        b.customStatement(QStringLiteral("DELETE FROM sync_state WHERE key = ?"),
                          {db::SqlValue(QStringLiteral("pull_cursor"))}, {QStringLiteral("sync_state")});
    };
    co_await db.batch(fill);
}

QString syncErrorName(const std::optional<server::ApiErrorCode>& code)
{
    return code ? server::apiErrorCodeName(*code) : QString();
}

}  // namespace korvane::sync
