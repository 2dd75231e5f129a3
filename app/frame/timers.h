#pragma once
// Timers behind a small interface, so that time-driven rules run on whatever clock
// their owner is given.
#include <functional>
#include <memory>

namespace korvane::frame {

class TimerHandle {
public:
    virtual ~TimerHandle() = default;  // destroying a handle cancels the timer
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class TimerService {
public:
    virtual ~TimerService() = default;
    virtual std::unique_ptr<TimerHandle> singleShot(int ms, std::function<void()> fire) = 0;
    virtual std::unique_ptr<TimerHandle> periodic(int ms, std::function<void()> fire) = 0;
};

// Real timers on the Qt event loop.
class QtTimerService final : public TimerService {
public:
    std::unique_ptr<TimerHandle> singleShot(int ms, std::function<void()> fire) override;
    std::unique_ptr<TimerHandle> periodic(int ms, std::function<void()> fire) override;
};

}  // namespace korvane::frame
