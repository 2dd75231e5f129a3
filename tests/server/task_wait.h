#pragma once
// The name these tests use for the shared awaiting helper.
#include "support/async_test.h"

namespace korvane::test {

template <typename T>
T wait(QCoro::Task<T>&& task)
{
    return await(std::move(task));
}

}  // namespace korvane::test
