#pragma once

#include "platform/Log.h"

namespace wf {

/// The share links' log, "com.fenwickery.wrenfold.share", for every file of the area. A link's
/// key and its password never reach it.
WF_DECLARE_LOG(lcShare)

} // namespace wf
