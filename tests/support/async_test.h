#pragma once
// Helpers for awaiting coroutines and signals from synchronous test bodies.
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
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

// How much longer than on a quiet workstation the program may take here: instrumented code
// runs a few times slower, and on two busy cores a timer or a pool task can start seconds
// late. KORVANE_TEST_TIME_SCALE overrides it. Only limits scale, never what a test expects.
inline int timeScale()
{
    static const int scale = [] {
        bool ok = false;
        const int set = qEnvironmentVariableIntValue("KORVANE_TEST_TIME_SCALE", &ok);
        if (ok && set > 0) {
            return set;
        }
        int s = 1;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
        s *= 4;
#endif
        if (QThread::idealThreadCount() < 4) {
            s *= 3;
        }
        return s;
    }();
    return scale;
}

// A limit for something the program does, scaled for the machine; what a test waits for
// still ends the wait as soon as it happens.
inline int scaled(int ms)
{
    return ms * timeScale();
}

// Spins the event loop until pred() holds or the time-out passes; returns pred(). The time-out
// is a limit for a slow machine, not an expectation: it is scaled by timeScale().
inline bool spinUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    const qint64 limit = qint64(timeoutMs) * timeScale();
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return pred();
}

// Spins the event loop for the given time, and at least once: on a busy machine the thread
// may get the processor back only after the time has passed.
inline void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

}  // namespace korvane::test
