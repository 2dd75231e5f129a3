/*
 * Runs one callback at start, periodically, and shortly after a request; these paths meet in
 * runNow, which does nothing while stopped.
 */
#include "app/frame/sync_scheduler.h"

namespace korvane::frame {

SyncScheduler::SyncScheduler(TimerService& timers, std::function<void()> callback)
    : timers_(timers), callback_(std::move(callback))
{
}

void SyncScheduler::setCallback(std::function<void()> callback)
{
    callback_ = std::move(callback);
}

void SyncScheduler::start()
{
    if (started_) {
        return;
    }
    started_ = true;
    emit changed();
    // Needs started_ set already, or runNow would skip the callback.
    runNow();
    periodic_ = timers_.periodic(kPeriodMs, [this] { runNow(); });
}

void SyncScheduler::stop()
{
    const bool was = started_;
    started_ = false;
    periodic_.reset();
    debounce_.reset();
    if (was) {
        emit changed();
    }
}

void SyncScheduler::runNow()
{
    // Drop the pending debounce; it is not destroyed here because runNow may be
    // running inside that very timer's callback.
    if (debounce_) {
        debounce_->cancel();
    }
    if (started_ && callback_) {
        callback_();
    }
}

void SyncScheduler::syncSoon()
{
    if (!started_) {
        return;
    }
    if (debounce_) {
        debounce_->cancel();
    }
    // Each request restarts the wait, so a burst gives one run, kDebounceMs after the last
    // request, unless runNow comes first and cancels it.
    debounce_ = timers_.singleShot(kDebounceMs, [this] { runNow(); });
}

}  // namespace korvane::frame
