#pragma once

#include <QtCore/QFuture>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <optional>

namespace wf::platform {

/// The result of a future once it has finished; nothing when it was cancelled without one (a
/// source that dropped its promise, a store that went away). For coroutines that go on after
/// the work they await.
template<typename T>
QCoro::Task<std::optional<T>> settled(QFuture<T> future)
{
    co_await QFuture<void>(future);
    if (future.isCanceled() || future.resultCount() == 0)
        co_return std::nullopt;
    co_return future.result();
}

} // namespace wf::platform
