#include "account/AuthBridge.h"

#include "platform/StandInCalls.h"

namespace wf {

bool AuthBridge::handleCallback(const QUrl &url)
{
    platform::StandInCalls::record(QStringLiteral("AuthBridge::handleCallback(%1)").arg(url.toString()));
    return false;
}

} // namespace wf
