#pragma once

#include "platform/TimeSource.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace wf {

/// Waits until `ready` holds, or `cap` passes on `time`, without polling: `watch` connects the
/// signals after which `ready` is asked again, with the object it is given as their context
/// (they end with the wait) and `check` as their slot. Answers at once when `ready` holds
/// already. GUI thread.
QCoro::Task<> coworkAwait(std::function<bool()> ready, std::function<void(QObject *context, std::function<void()> check)> watch,
                          std::shared_ptr<platform::TimeSource> time, std::chrono::nanoseconds cap);

} // namespace wf
