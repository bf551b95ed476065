#include "app/AppIconService.h"

#include "platform/StandInCalls.h"

namespace wf {

AppIconService &AppIconService::shared()
{
    static AppIconService instance;
    return instance;
}

void AppIconService::apply()
{
    platform::StandInCalls::record(QStringLiteral("AppIconService::apply()"));
}

} // namespace wf
