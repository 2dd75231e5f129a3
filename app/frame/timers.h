#pragma once
// Timers behind a small interface so that time-driven rules can be tested with a
// fake clock instead of real waiting.
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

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

// Virtual time: nothing fires until advance() moves the clock past a deadline.
class FakeTimerService final : public TimerService {
public:
    FakeTimerService();
    ~FakeTimerService() override;

    std::unique_ptr<TimerHandle> singleShot(int ms, std::function<void()> fire) override;
    std::unique_ptr<TimerHandle> periodic(int ms, std::function<void()> fire) override;

    // Moves virtual time forward, firing due timers in deadline order.
    void advance(qint64 ms);
    qint64 now() const;
    int activeCount() const;

    struct Slot;

private:
    std::shared_ptr<std::vector<std::shared_ptr<Slot>>> slots_;
    std::shared_ptr<qint64> now_;
    qint64 nextSeq_ = 0;
};

}  // namespace korvane::frame
