#include "app/frame/timers.h"

#include <QTimer>

#include <algorithm>

namespace korvane::frame {

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(int ms, bool repeat, std::function<void()> fire) : timer_(new QTimer)
    {
        timer_->setSingleShot(!repeat);
        timer_->setInterval(ms);
        QObject::connect(timer_, &QTimer::timeout, timer_, [fire = std::move(fire)] { fire(); });
        timer_->start();
    }
    // The handle may be dropped from inside the timer's own callback, so the QTimer
    // goes later, not now.
    ~QtTimerHandle() override
    {
        timer_->stop();
        timer_->deleteLater();
    }
    void cancel() override { timer_->stop(); }
    bool isActive() const override { return timer_->isActive(); }

private:
    QTimer* timer_;
};

}  // namespace

std::unique_ptr<TimerHandle> QtTimerService::singleShot(int ms, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(ms, false, std::move(fire));
}

std::unique_ptr<TimerHandle> QtTimerService::periodic(int ms, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(ms, true, std::move(fire));
}

struct FakeTimerService::Slot {
    qint64 due = 0;
    qint64 seq = 0;
    int interval = 0;
    bool repeat = false;
    bool active = true;
    std::function<void()> fire;
};

namespace {

class FakeTimerHandle final : public TimerHandle {
public:
    explicit FakeTimerHandle(std::weak_ptr<FakeTimerService::Slot> slot) : slot_(std::move(slot)) {}
    ~FakeTimerHandle() override { cancel(); }
    void cancel() override
    {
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

std::unique_ptr<TimerHandle> FakeTimerService::singleShot(int ms, std::function<void()> fire)
{
    auto slot = std::make_shared<Slot>(Slot{*now_ + ms, nextSeq_++, ms, false, true, std::move(fire)});
    slots_->push_back(slot);
    return std::make_unique<FakeTimerHandle>(slot);
}

std::unique_ptr<TimerHandle> FakeTimerService::periodic(int ms, std::function<void()> fire)
{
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
            if (s->due <= end && (!next || s->due < next->due || (s->due == next->due && s->seq < next->seq))) {
                next = s;
            }
        }
        if (!next) {
            break;
        }
        *now_ = next->due;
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

}  // namespace korvane::frame
