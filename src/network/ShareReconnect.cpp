#include "network/ShareReconnect.h"

#include "platform/StandInCalls.h"

namespace wf {

ShareReconnect &ShareReconnect::shared()
{
    static ShareReconnect instance;
    return instance;
}

void ShareReconnect::start()
{
    platform::StandInCalls::record(QStringLiteral("ShareReconnect::start()"));
}

} // namespace wf
