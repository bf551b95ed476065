#pragma once

#include "platform/SettledFuture.h"

namespace wf {

// The panes' coroutines, which go on after the work they await, name it without the floor.
using platform::settled;

} // namespace wf
