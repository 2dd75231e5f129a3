/*
 * Keeps timers as shared slots on a clock that starts at zero and moves only in advance(), which
 * runs callbacks synchronously in the caller. The service owns the slots and handles hold weak
 * references, so a caller must keep the handle: destroying it cancels the timer.
 */
#include "support/fake_timer_service.h"

#include <algorithm>

namespace korvane::test {

struct FakeTimerService::Slot {
    qint64 due = 0;
    qint64 seq = 0;
    int interval = 0;
    bool repeat = false;
    bool active = true;
    std::function<void()> fire;
};

namespace {

class FakeTimerHandle final : public frame::TimerHandle {
public:
    explicit FakeTimerHandle(std::weak_ptr<FakeTimerService::Slot> slot) : slot_(std::move(slot)) {}
    ~FakeTimerHandle() override { cancel(); }
    void cancel() override
    {
        // Only marks the slot; advance() erases it later. Once the slot is gone, this does
        // nothing.
        if (auto s = slot_.lock()) {
            s->active = false;
        }
    }
    bool isActive() const override
    {
        auto s = slot_.lock();
        return s && s->active;
    }

private:
    std::weak_ptr<FakeTimerService::Slot> slot_;
};

}  // namespace

FakeTimerService::FakeTimerService()
    : slots_(std::make_shared<std::vector<std::shared_ptr<Slot>>>()), now_(std::make_shared<qint64>(0))
{
}

FakeTimerService::~FakeTimerService() = default;

std::unique_ptr<frame::TimerHandle> FakeTimerService::singleShot(int ms, std::function<void()> fire)
{
    auto slot = std::make_shared<Slot>(Slot{*now_ + ms, nextSeq_++, ms, false, true, std::move(fire)});
    slots_->push_back(slot);
    return std::make_unique<FakeTimerHandle>(slot);
}

std::unique_ptr<frame::TimerHandle> FakeTimerService::periodic(int ms, std::function<void()> fire)
{
    // An interval of 0 would leave the slot due forever and advance() would never return; with 1,
    // periodic(0) fires at now, then 1 ms later.
    auto slot = std::make_shared<Slot>(Slot{*now_ + ms, nextSeq_++, std::max(ms, 1), true, true, std::move(fire)});
    slots_->push_back(slot);
    return std::make_unique<FakeTimerHandle>(slot);
}

void FakeTimerService::advance(qint64 ms)
{
    const qint64 end = *now_ + ms;
    for (;;) {
        std::erase_if(*slots_, [](const auto& s) { return !s->active; });
        std::shared_ptr<Slot> next;
        for (const auto& s : *slots_) {
            // Equal deadlines fire in creation order.
            if (s->due <= end && (!next || s->due < next->due || (s->due == next->due && s->seq < next->seq))) {
                next = s;
            }
        }
        if (!next) {
            break;
        }
        *now_ = next->due;
        // State changes before the callback, so a one-shot already counts as inactive inside it.
        // With a 30 ms period, advance(100) from 0 fires at 30, 60 and 90, leaving 120 due.
        if (next->repeat) {
            next->due += next->interval;
        } else {
            next->active = false;
        }
        auto fire = next->fire;  // the callback may cancel or replace its own timer
        fire();
    }
    *now_ = end;
}

qint64 FakeTimerService::now() const
{
    return *now_;
}

int FakeTimerService::activeCount() const
{
    return int(std::count_if(slots_->begin(), slots_->end(), [](const auto& s) { return s->active; }));
}

}  // namespace korvane::test
