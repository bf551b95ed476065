#pragma once

#include <QtCore/QObject>

namespace wf::platform {

/// Whether the computer reaches the network, as NetworkManager tells Qt (QNetworkInformation's
/// "networkmanager" backend); tests send their own events instead. GUI thread.
class NetworkReachability final : public QObject
{
    Q_OBJECT

public:
    static NetworkReachability &shared();

    /// Starts following the system's reachability; without the backend nothing is heard. A
    /// second call does nothing more.
    void start();
    bool isOnline() const { return m_online; }

    /// Delivers a change as if the system had told it (tests).
    void setOnlineForTesting(bool online) { update(online); }

Q_SIGNALS:
    /// Only on a change: reachability went from online to not, or back.
    void onlineChanged(bool online);

private:
    NetworkReachability() = default;
    void update(bool online);

    bool m_started = false;
    bool m_online = true;
};

} // namespace wf::platform
