#pragma once
// Awaits a task from a test body and rethrows what it threw. QCoro 0.8's waitFor
// never returns when the awaited task throws, so the task is wrapped first.
#include <QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace korvane::test {

template <typename T>
T wait(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto run = [&]() -> QCoro::Task<> {
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(run());
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

}  // namespace korvane::test
