#include "connector/CoworkConnector.h"

#include "platform/StandInCalls.h"

namespace wf {

CoworkConnector &CoworkConnector::shared()
{
    static CoworkConnector instance;
    return instance;
}

void CoworkConnector::syncWithSetting()
{
    platform::StandInCalls::record(QStringLiteral("CoworkConnector::syncWithSetting()"));
}

} // namespace wf
