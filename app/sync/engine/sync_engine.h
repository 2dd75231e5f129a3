#pragma once
// The sync engine: one pass at a time; requests during a series of passes queue
// exactly one more pass; the full re-sync.
#include "app/frame/sync_scheduler.h"
#include "app/sync/engine/push_pass.h"

#include <QObject>
#include <coroutine>
#include <memory>
#include <vector>

namespace korvane::sync {

class SyncEngine : public QObject, public frame::SyncEngineService, public std::enable_shared_from_this<SyncEngine> {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(bool)> onSyncing;
        std::function<void()> onUnauthorized;
        std::function<void(const SyncResult&)> onResult;
    };

    SyncEngine(db::AppDatabase& db, server::ApiClient& api, std::function<QCoro::Task<QString>()> deviceId,
               Callbacks callbacks, SyncClock clock = {}, QObject* parent = nullptr);

    // One pass: push, pull, "last_sync_at". Server and transport failures give ok
    // false with their code; other failures reach the caller.
    QCoro::Task<SyncResult> runSync();

    // Starts a series when idle; otherwise asks the running series for one more pass
    // and answers with that series' last result.
    QCoro::Task<SyncResult> sync();

    // Sync, and when nothing is left unsent, wipe the synced tables and sync again.
    QCoro::Task<frame::ResyncResult> fullResync() override;

    bool isRunning() const { return static_cast<bool>(running_); }
    // How many passes ran since creation (for the log and tests).
    int passCount() const { return passes_; }

private:
    struct Series {
        bool done = false;
        SyncResult result;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct SeriesWaiter {
        std::shared_ptr<Series> series;
        bool await_ready() const noexcept { return series->done; }
        void await_suspend(std::coroutine_handle<> h) { series->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<void> runPasses(std::shared_ptr<Series> series);

    db::AppDatabase& db_;
    server::ApiClient& api_;
    std::function<QCoro::Task<QString>()> deviceId_;
    Callbacks callbacks_;
    SyncClock clock_;
    std::shared_ptr<Series> running_;
    bool runAgain_ = false;
    int passes_ = 0;
};

// Deletes the synced business tables, the outbox and "pull_cursor" in one transaction.
QCoro::Task<void> wipeForResync(db::AppDatabase& db);

// The label an error code takes in a ResyncResult.
QString syncErrorName(const std::optional<server::ApiErrorCode>& code);

}  // namespace korvane::sync
