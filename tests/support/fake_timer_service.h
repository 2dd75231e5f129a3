#pragma once
// Timers on virtual time for tests of time-driven rules.
#include "app/frame/timers.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace korvane::test {

// Virtual time: nothing fires until advance() moves the clock past a deadline.
class FakeTimerService final : public frame::TimerService {
public:
    FakeTimerService();
    ~FakeTimerService() override;

    std::unique_ptr<frame::TimerHandle> singleShot(int ms, std::function<void()> fire) override;
    std::unique_ptr<frame::TimerHandle> periodic(int ms, std::function<void()> fire) override;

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

}  // namespace korvane::test
