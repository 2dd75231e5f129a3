#pragma once
// The state of a report that reloads: the last value stays while a reload runs and after
// a reload fails, so a view keeps its figures and shows the failure beside them.
#include "app/frame/provider.h"

#include <QPointer>
#include <QTimer>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>

namespace korvane::accounts {

template <typename T>
class ReportState : public frame::Notifier {
public:
    using Load = std::function<QCoro::Task<T>()>;
    enum class Phase { Loading, Data, Error };

    // Loads at the next turn of the event loop, and again whenever an input changes or
    // the state is invalidated. Changes within one turn make one load.
    ReportState(Load load, std::initializer_list<frame::Notifier*> inputs) : load_(std::move(load))
    {
        for (frame::Notifier* input : inputs) {
            QObject::connect(input, &frame::Notifier::changed, this, [this] { invalidate(); });
        }
        invalidate();
    }

    // Loads only while `active` answers true (asked at each start); otherwise the state
    // keeps what it has and loads at the next change of an input.
    void setActive(std::function<bool()> active) { active_ = std::move(active); }

    Phase phase() const { return phase_; }
    bool isLoading() const { return phase_ == Phase::Loading; }
    bool hasValue() const { return value_.has_value(); }
    // The last value that loaded; only valid when hasValue().
    const T& value() const { return *value_; }
    // The failure of the last load; null once a load succeeds.
    std::exception_ptr error() const { return error_; }

    // Loads again; an older load still running is left to finish unheard.
    void invalidate()
    {
        phase_ = Phase::Loading;
        if (!startPending_) {
            startPending_ = true;
            QTimer::singleShot(0, this, [this] { start(); });
        }
        emit changed();
    }

    // Completes when the current load has finished: with its value, or by rethrowing
    // its failure.
    QCoro::Task<T> future()
    {
        QPointer<ReportState> self(this);
        while (self && self->isLoading()) {
            co_await qCoro(self.data(), &frame::Notifier::changed);
        }
        if (!self) {
            throw frame::ProviderError("report disposed while waiting");
        }
        if (phase_ == Phase::Error) {
            std::rethrow_exception(error_);
        }
        // A copy: QCoro's promise moves from any non-const lvalue handed to co_return,
        // which would empty the state's own value.
        co_return T(*value_);
    }

private:
    void start()
    {
        startPending_ = false;
        const quint64 generation = ++generation_;
        if (active_ && !active_()) {
            if (value_) {
                phase_ = Phase::Data;
            } else if (error_) {
                phase_ = Phase::Error;
            }
            emit changed();
            return;
        }
        try {
            drive(QPointer<ReportState>(this), generation, load_());
        } catch (...) {
            finish(generation, std::nullopt, std::current_exception());
        }
    }

    void finish(quint64 generation, std::optional<T> value, std::exception_ptr error)
    {
        if (generation != generation_ || startPending_) {
            return;  // a newer load is on its way
        }
        if (value) {
            value_ = std::move(value);
            error_ = nullptr;
            phase_ = Phase::Data;
        } else {
            error_ = std::move(error);
            phase_ = Phase::Error;
        }
        emit changed();
    }

    static QCoro::Task<> drive(QPointer<ReportState> self, quint64 generation, QCoro::Task<T> task)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        if (self) {
            self->finish(generation, std::move(value), std::move(error));
        }
    }

    Load load_;
    std::function<bool()> active_;
    Phase phase_ = Phase::Loading;
    std::optional<T> value_;
    std::exception_ptr error_;
    quint64 generation_ = 0;
    bool startPending_ = false;
};

}  // namespace korvane::accounts
