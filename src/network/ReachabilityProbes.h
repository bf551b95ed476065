#pragma once

#include "platform/CancelToken.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace wf {

/// Small network checks behind the Network page: whether a host takes TCP connections, the
/// computer's own private /24, a host's NetBIOS name and the scan of that /24 for file
/// servers that do not announce themselves. GUI thread; every check answers exactly once and
/// never blocks.
namespace ReachabilityProbes {

inline constexpr int kSmbPort = 445;
inline constexpr std::chrono::milliseconds kProbeLimit{600};
inline constexpr std::chrono::milliseconds kAnswersLimit{2500};
inline constexpr std::chrono::milliseconds kNetbiosLimit{5000};
/// How many scan probes are out at once.
inline constexpr int kScanWindow = 64;

/// `host` when `port` accepts a connection within `limit`; nothing at the first error or at
/// the limit.
QCoro::Task<std::optional<QString>> probeSMB(QString host, int port = kSmbPort, std::chrono::milliseconds limit = kProbeLimit);

/// Whether `host` accepts a connection on `port` within `limit`: false at once for a port
/// outside 1–65535 and at the first error.
QCoro::Task<bool> answers(QString host, int port, std::chrono::milliseconds limit = kAnswersLimit);

/// Test hook: makes the sockets of the probes (nullptr restores plain sockets).
void setSocketFactoryForTesting(std::function<QTcpSocket *()> factory);

/// One network interface as the prefix choice sees it.
struct InterfaceInfo
{
    QString name;
    bool ethernetOrWifi = false;
    bool up = false;
    bool running = false;
    bool loopback = false;
    QStringList ipv4;
};

/// The name of the interface that carries the default route in `routeTable` (the kernel's
/// /proc/net/route form), or empty.
QString defaultRouteInterface(const QString &routeTable = QStringLiteral("/proc/net/route"));

/// The first three dotted parts of the first qualifying interface's IPv4 address (up,
/// running, not loopback, Ethernet or Wi-Fi or named en/eth/wl, not a virtual bridge or
/// tunnel; the default route's interface first), only for a private or link-local prefix.
std::optional<QString> localSubnetPrefix(const QList<InterfaceInfo> &interfaces, const QString &defaultRoute);
/// The same over the machine's own interfaces and routes.
std::optional<QString> localSubnetPrefix();

/// The server name in `nmblookup -A` output: the first unique "<20>" name, else the first
/// unique "<00>" name; nothing when empty, equal to `host`, longer than 15 characters or
/// holding a control character. Pure.
std::optional<QString> parseNetbiosStatus(const QString &output, const QString &host);

/// The NetBIOS name of the IPv4 address `host`, asked with nmblookup.
QCoro::Task<std::optional<QString>> netbiosName(QString host);

/// Where a scan looks; the defaults are the machine's own prefix and the SMB port.
struct ScanOptions
{
    std::optional<QString> prefix;
    int port = kSmbPort;
    std::chrono::milliseconds probeLimit = kProbeLimit;
};

/// A host the scan found: its address and NetBIOS name.
struct ScannedHost
{
    QString address;
    QString name;

    friend bool operator==(const ScannedHost &, const ScannedHost &) = default;
};

/// Probes .1 to .254 of the private prefix, 64 at a time, then names each answering host
/// (one lookup at a time); hosts without a name are left out. Empty when cancelled or when
/// there is no private prefix.
QCoro::Task<QList<ScannedHost>> scanLocalSubnet(platform::CancelToken cancel, ScanOptions options = {});

} // namespace ReachabilityProbes
} // namespace wf
