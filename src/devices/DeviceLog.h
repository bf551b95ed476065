#pragma once

#include "platform/Log.h"

namespace wf {
/// Phones and tablets: the daemon, lockdown and the device service. Never a pair record's value.
WF_DECLARE_LOG(lcDevice)
}
