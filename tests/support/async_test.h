#pragma once
// Helpers for awaiting coroutines and signals from synchronous test bodies.
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <optional>

namespace korvane::test {

namespace detail {
template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error, bool& done,
                          QEventLoop& loop)
{
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> runVoid(QCoro::Task<void> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace detail

// Runs the event loop until the task finishes and returns its value, or rethrows its
// exception (QCoro's own waitFor swallows exceptions and never returns).
template <typename T>
T await(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::runVoid(std::move(task), error, done, loop);
        if (!done) {
            loop.exec();
        }
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> out;
        auto runner = detail::runInto<T>(std::move(task), out, error, done, loop);
        if (!done) {
            loop.exec();
        }
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*out);
    }
}

// Spins the event loop until pred() holds or the time-out passes; returns pred().
inline bool spinUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return pred();
}

// Spins the event loop for the given time.
inline void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

}  // namespace korvane::test
