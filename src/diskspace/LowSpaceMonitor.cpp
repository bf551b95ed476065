#include "diskspace/LowSpaceMonitor.h"

#include "platform/StandInCalls.h"

namespace wf {

LowSpaceMonitor &LowSpaceMonitor::shared()
{
    static LowSpaceMonitor instance;
    return instance;
}

void LowSpaceMonitor::start()
{
    platform::StandInCalls::record(QStringLiteral("LowSpaceMonitor::start()"));
}

void LowSpaceMonitor::listenToNotificationActions()
{
    platform::StandInCalls::record(QStringLiteral("LowSpaceMonitor::listenToNotificationActions()"));
}

} // namespace wf
