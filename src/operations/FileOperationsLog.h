#pragma once

#include "platform/Log.h"

namespace wf {

/// The log categories of the paste and of the tail of transfers that other applications feed
/// ("com.fenwickery.wrenfold.paste", "com.fenwickery.wrenfold.transfer-tail").
WF_DECLARE_LOG(lcPaste)
WF_DECLARE_LOG(lcTransferTail)

} // namespace wf
