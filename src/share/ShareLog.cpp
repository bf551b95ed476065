#include "share/ShareLog.h"

namespace wf {

WF_DEFINE_LOG(lcShare, "share")

} // namespace wf
