#include "network/AvahiBus.h"

#include "network/UDisksClient.h"

namespace wf::Avahi {

QDBusConnection systemBus()
{
    // The connection's name carries the address: connectToBus() hands back the connection
    // already made under that name, and a new address gets a connection of its own.
    const QString address = UDisksClient::systemBusAddress();
    return QDBusConnection::connectToBus(address, QStringLiteral("wrenfold-avahi:") + address);
}

} // namespace wf::Avahi
