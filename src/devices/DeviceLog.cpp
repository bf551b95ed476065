#include "devices/DeviceLog.h"

namespace wf {
WF_DEFINE_LOG(lcDevice, "device")
}
