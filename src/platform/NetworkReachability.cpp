/*
 * Keeps one cached online flag, seeded from Qt's network backend and then fed by its change
 * signal; update() filters out repeated states.
 */
#include "platform/NetworkReachability.h"

#include <QtNetwork/QNetworkInformation>

namespace wf::platform {

NetworkReachability &NetworkReachability::shared()
{
    static NetworkReachability instance;
    return instance;
}

void NetworkReachability::start()
{
    // Set before the backend loads, so a failed load is not tried again.
    if (std::exchange(m_started, true))
        return;
    if (!QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager")))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    const auto online = [](QNetworkInformation::Reachability reachability) {
        // Local, Site and Unknown count as offline, like Disconnected.
        return reachability == QNetworkInformation::Reachability::Online;
    };
    // Assigned without update(), so the starting state emits no signal.
    m_online = online(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this, online](QNetworkInformation::Reachability reachability) { update(online(reachability)); });
}

void NetworkReachability::update(bool online)
{
    if (std::exchange(m_online, online) != online)
        Q_EMIT onlineChanged(online);
}

} // namespace wf::platform
