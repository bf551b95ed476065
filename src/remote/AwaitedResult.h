#pragma once

#include "remote/RemoteError.h"

#include <QtCore/QFuture>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <expected>

namespace wf {

/// A session's answer awaited in a coroutine; a future that ended without one (its promise
/// dropped) reads as cancelled.
template <typename T>
QCoro::Task<std::expected<T, RemoteError>> awaitedResult(QFuture<std::expected<T, RemoteError>> future)
{
    co_await QFuture<void>(future);
    if (future.isCanceled() || future.resultCount() == 0)
        co_return std::unexpected(RemoteError::cancelled());
    co_return future.result();
}

} // namespace wf
