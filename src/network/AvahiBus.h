#pragma once

#include <QtCore/QLatin1StringView>
#include <QtDBus/QDBusConnection>

namespace wf::Avahi {

/// The local network's service discovery daemon on the system bus.
inline constexpr QLatin1StringView kService{"org.freedesktop.Avahi"};
inline constexpr QLatin1StringView kServerInterface{"org.freedesktop.Avahi.Server"};
inline constexpr QLatin1StringView kServer2Interface{"org.freedesktop.Avahi.Server2"};
inline constexpr QLatin1StringView kBrowserInterface{"org.freedesktop.Avahi.ServiceBrowser"};
/// Any interface and any protocol, in Avahi's own numbering.
inline constexpr int kUnspecified = -1;

/// Our own connection to the system bus at UDisksClient::systemBusAddress(), made on first use
/// and made anew when that address changes. GUI thread.
QDBusConnection systemBus();

} // namespace wf::Avahi
