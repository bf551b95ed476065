#include "network/NetworkPageStatus.h"

namespace wf {

NetworkPageStatus &NetworkPageStatus::shared()
{
    static NetworkPageStatus *status = new NetworkPageStatus;
    return *status;
}

void NetworkPageStatus::setConnected(std::optional<int> count)
{
    if (count == m_connected)
        return;
    m_connected = count;
    Q_EMIT connectedChanged();
}

} // namespace wf
