#include "remote/RemoteEditService.h"

#include "platform/StandInCalls.h"

namespace wf {

RemoteEditService &RemoteEditService::shared()
{
    static RemoteEditService instance;
    return instance;
}

void RemoteEditService::removeOldCopies()
{
    platform::StandInCalls::record(QStringLiteral("RemoteEditService::removeOldCopies()"));
}

} // namespace wf
