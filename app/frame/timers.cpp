#include "app/frame/timers.h"

#include <QTimer>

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

}  // namespace korvane::frame
