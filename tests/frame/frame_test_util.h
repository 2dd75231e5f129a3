#pragma once
// QCoro 0.8's waitFor never returns when the awaited task throws, so failures are
// caught inside a coroutine and handed back as their message.
#include "support/async_test.h"

#include <QString>

#include <exception>
#include <string>

namespace korvane::test {

// Text written as a UTF-8 literal.
inline QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

template <typename T>
QCoro::Task<std::string> catchFailure(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        co_return std::string(e.what());
    } catch (...) {
        co_return std::string("unknown failure");
    }
    co_return std::string();
}

// The message of the failure the task ends with; empty when it succeeds.
template <typename T>
std::string failureOf(QCoro::Task<T>&& task)
{
    return await(catchFailure(std::move(task)));
}

}  // namespace korvane::test
