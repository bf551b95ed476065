#pragma once

// Running a coroutine of the app to its end from a plain test body.

#include "support/TestSupport.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <optional>

namespace wf::test {

/// Runs `task` to its end while the event loop turns, and answers its result (a default value,
/// with a failure, when it never ends).
template<typename T>
T finish(QCoro::Task<T> task)
{
    std::optional<T> result;
    auto run = [&result](QCoro::Task<T> running) -> QCoro::Task<> { result = co_await std::move(running); };
    QCoro::Task<> driving = run(std::move(task));
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 30000)) << "the task hung";
    return result.value_or(T{});
}

/// Runs a task without a result to its end while the event loop turns.
inline void finish(QCoro::Task<> task)
{
    bool done = false;
    auto run = [&done](QCoro::Task<> running) -> QCoro::Task<> {
        co_await std::move(running);
        done = true;
    };
    QCoro::Task<> driving = run(std::move(task));
    EXPECT_TRUE(waitUntil([&] { return done; }, 60000)) << "the task hung";
}

} // namespace wf::test
