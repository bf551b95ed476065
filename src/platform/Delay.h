#pragma once

#include "platform/TimeSource.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

namespace wf::platform {

/// Resumes the awaiting coroutine `duration` later on the time source's clock, through the
/// event loop of the calling thread. With a ManualTimeSource the wait ends inside advanceTo().
/// A wait whose time source is destroyed first never ends, and its coroutine is never resumed.
QCoro::Task<> delay(std::shared_ptr<TimeSource> time, std::chrono::nanoseconds duration);

} // namespace wf::platform
