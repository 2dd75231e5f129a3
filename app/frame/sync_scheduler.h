#pragma once
// When a sync runs: started/stopped with the shell, every 300 s while started, 3 s
// after the last local change, and at once on request. The pass itself is the sync
// engine's; the scheduler only calls its callback and never waits for it.
#include "app/frame/provider.h"
#include "app/frame/timers.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace korvane::frame {

class SyncScheduler : public Notifier {
public:
    static constexpr int kDebounceMs = 3000;
    static constexpr int kPeriodMs = 300000;

    explicit SyncScheduler(TimerService& timers, std::function<void()> callback = {});

    void setCallback(std::function<void()> callback);

    // When not started: marks started, syncs now, and starts the periodic timer.
    void start();
    // Clears started and cancels both timers; safe when nothing runs.
    void stop();
    // Cancels the debounce timer; calls the callback only while started.
    void runNow();
    // While started: (re)arms the 3 s debounce that ends in runNow. Otherwise nothing.
    void syncSoon();

    bool isStarted() const { return started_; }
    bool hasPendingDebounce() const { return debounce_ && debounce_->isActive(); }

private:
    TimerService& timers_;
    std::function<void()> callback_;
    std::unique_ptr<TimerHandle> periodic_;
    std::unique_ptr<TimerHandle> debounce_;
    bool started_ = false;
};

struct ResyncResult {
    bool done = false;
    int pendingCount = 0;
    std::optional<QString> errorCode{};

    bool operator==(const ResyncResult&) const = default;
};

// A push message as the messaging client hands it over, or a tapped notification.
struct PushMessage {
    std::optional<QString> title;
    std::optional<QString> body;
    QVariantMap data;  // "type", "route", "gym_id", "url", "payment_id", "member_id"
    // Read once from the data (or from a notification row); none when empty.
    std::optional<QString> type{};
    std::optional<QString> route{};
    std::optional<QString> gymId{};

    bool operator==(const PushMessage&) const = default;
};

// The parts of the sync engine and push service that the start-up bindings call.
class SyncEngineService {
public:
    virtual ~SyncEngineService() = default;
    virtual QCoro::Task<ResyncResult> fullResync() = 0;
};

class PushMessagingService {
public:
    virtual ~PushMessagingService() = default;
    virtual void openPushMessage(const PushMessage& message) = 0;
};

}  // namespace korvane::frame
