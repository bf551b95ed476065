#include "network/ReachabilityProbes.h"

#include "network/SmbTools.h"

#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkInterface>
#include <QtNetwork/QTcpSocket>

#include <QCoro/QCoroFuture>

#include <memory>

namespace wf::ReachabilityProbes {
namespace {

std::function<QTcpSocket *()> &socketFactory()
{
    static std::function<QTcpSocket *()> factory;
    return factory;
}

// Tries one connection and calls `done` exactly once: true when connected, false at the first
// error or at the limit. The socket is aborted and freed right after the answer, and nothing
// it emits later reaches `done`.
void connectWithin(const QString &host, int port, std::chrono::milliseconds limit, std::function<void(bool)> done)
{
    QTcpSocket *socket = socketFactory() ? socketFactory()() : new QTcpSocket;
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Only the probe's own connections are cut at the answer: the socket may carry others.
    struct Wiring
    {
        bool answered = false;
        QMetaObject::Connection connected, failed;
    };
    auto wiring = std::make_shared<Wiring>();
    const auto answer = [socket, timer, wiring, done = std::move(done)](bool connected) {
        if (wiring->answered)
            return;
        wiring->answered = true;
        QObject::disconnect(wiring->connected);
        QObject::disconnect(wiring->failed);
        timer->stop();
        socket->abort();
        socket->deleteLater();
        done(connected);
    };
    wiring->connected = QObject::connect(socket, &QTcpSocket::connected, socket, [answer] { answer(true); });
    wiring->failed = QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [answer] { answer(false); });
    QObject::connect(timer, &QTimer::timeout, socket, [answer] { answer(false); });
    timer->start(limit);
    socket->connectToHost(host, quint16(port));
}

template<typename T>
struct Answer
{
    QPromise<T> promise;
    bool given = false;
    void give(T value)
    {
        if (given)
            return;
        given = true;
        promise.addResult(std::move(value));
        promise.finish();
    }
};

bool isVirtualInterface(const QString &name)
{
    for (const char *prefix : {"docker", "br-", "virbr", "veth", "vmnet", "tun", "tap", "wg"}) {
        if (name.startsWith(QLatin1StringView(prefix)))
            return true;
    }
    return false;
}

bool isPrivatePrefix(const QHostAddress &address)
{
    const quint32 ip = address.toIPv4Address();
    return (ip >> 24) == 10 || (ip >> 20) == ((172u << 4) | 1u) || (ip >> 16) == ((192u << 8) | 168u)
           || (ip >> 16) == ((169u << 8) | 254u);
}

bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

void setSocketFactoryForTesting(std::function<QTcpSocket *()> factory)
{
    socketFactory() = std::move(factory);
}

QCoro::Task<std::optional<QString>> probeSMB(QString host, int port, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<Answer<bool>>();
    QFuture<bool> future = state->promise.future();
    state->promise.start();
    connectWithin(host, port, limit, [state](bool connected) { state->give(connected); });
    if (co_await future)
        co_return host;
    co_return std::nullopt;
}

QCoro::Task<bool> answers(QString host, int port, std::chrono::milliseconds limit)
{
    if (port < 1 || port > 65535)
        co_return false;
    auto state = std::make_shared<Answer<bool>>();
    QFuture<bool> future = state->promise.future();
    state->promise.start();
    connectWithin(host, port, limit, [state](bool connected) { state->give(connected); });
    co_return co_await future;
}

QString defaultRouteInterface(const QString &routeTable)
{
    QFile file(routeTable);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "Iface Destination Gateway ..." with hexadecimal addresses; the first line is the header.
    const QList<QByteArray> lines = file.read(1 << 20).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() >= 2 && fields[1] == "00000000")
            return QString::fromUtf8(fields[0]);
    }
    return {};
}

std::optional<QString> localSubnetPrefix(const QList<InterfaceInfo> &interfaces, const QString &defaultRoute)
{
    const auto qualifies = [](const InterfaceInfo &interface) {
        const bool named = interface.name.startsWith(u"en") || interface.name.startsWith(u"eth") || interface.name.startsWith(u"wl");
        return interface.up && interface.running && !interface.loopback && !interface.ipv4.isEmpty()
               && (interface.ethernetOrWifi || named) && !isVirtualInterface(interface.name);
    };
    const InterfaceInfo *chosen = nullptr;
    for (const InterfaceInfo &interface : interfaces) {
        if (!qualifies(interface))
            continue;
        if (!chosen)
            chosen = &interface;
        if (!defaultRoute.isEmpty() && interface.name == defaultRoute) {
            chosen = &interface;
            break;
        }
    }
    if (!chosen)
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(chosen->ipv4.first()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    // Probing a public /24 would knock on 254 computers of strangers (a hotel's, a carrier's).
    if (!isPrivatePrefix(address))
        return std::nullopt;
    const QStringList parts = address.toString().split(u'.');
    return parts.mid(0, 3).join(u'.');
}

std::optional<QString> localSubnetPrefix()
{
    QList<InterfaceInfo> interfaces;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        InterfaceInfo info;
        info.name = interface.name();
        info.ethernetOrWifi = interface.type() == QNetworkInterface::Ethernet || interface.type() == QNetworkInterface::Wifi;
        info.up = interface.flags().testFlag(QNetworkInterface::IsUp);
        info.running = interface.flags().testFlag(QNetworkInterface::IsRunning);
        info.loopback = interface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.ipv4.append(entry.ip().toString());
        }
        interfaces.append(info);
    }
    return localSubnetPrefix(interfaces, defaultRouteInterface());
}

std::optional<QString> parseNetbiosStatus(const QString &output, const QString &host)
{
    const QList<QStringView> lines = QStringView(output).split(u'\n', Qt::SkipEmptyParts);
    const auto firstWith = [&](QStringView marker) -> std::optional<QString> {
        for (QStringView line : lines) {
            const qsizetype at = line.indexOf(marker);
            if (at >= 0 && !line.contains(u"<GROUP>"))
                return line.left(at).trimmed().toString();
        }
        return std::nullopt;
    };
    std::optional<QString> name = firstWith(u"<20>");
    if (!name)
        name = firstWith(u"<00>");
    if (!name || name->isEmpty() || *name == host || name->size() > 15 || hasControlCharacter(*name))
        return std::nullopt;
    return name;
}

QCoro::Task<std::optional<QString>> netbiosName(QString host)
{
    QHostAddress address;
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol)
        co_return std::nullopt;
    SmbTools::RunOptions options;
    options.limit = kNetbiosLimit;
    options.requireSuccess = false;
    QStringList arguments{QStringLiteral("-A"), address.toString()};
    const std::optional<QString> output = co_await SmbTools::run(QStringLiteral("nmblookup"), arguments, options);
    if (!output)
        co_return std::nullopt;
    co_return parseNetbiosStatus(*output, host);
}

QCoro::Task<QList<ScannedHost>> scanLocalSubnet(platform::CancelToken cancel, ScanOptions options)
{
    const std::optional<QString> prefix = options.prefix ? options.prefix : localSubnetPrefix();
    if (!prefix || cancel.isCancelled())
        co_return {};

    // The probe window: each finished probe starts the next candidate until none is left or
    // the scan is cancelled; the answering hosts are kept in the order they answered.
    struct Window
    {
        Answer<QStringList> done;
        QStringList found;
        int next = 1;
        int out = 0;
    };
    auto window = std::make_shared<Window>();
    QFuture<QStringList> finished = window->done.promise.future();
    window->done.promise.start();
    auto launch = std::make_shared<std::function<void()>>();
    *launch = [window, weakLaunch = std::weak_ptr(launch), cancel, prefix = *prefix, options] {
        while (window->out < kScanWindow && window->next <= 254 && !cancel.isCancelled()) {
            const QString host = prefix + u'.' + QString::number(window->next++);
            ++window->out;
            connectWithin(host, options.port, options.probeLimit, [window, weakLaunch, host](bool connected) {
                --window->out;
                if (connected)
                    window->found.append(host);
                if (const auto again = weakLaunch.lock())
                    (*again)();
            });
        }
        if (window->out == 0)
            window->done.give(window->found);
    };
    (*launch)();
    const QStringList found = co_await finished;
    launch.reset();
    if (cancel.isCancelled())
        co_return {};

    QList<ScannedHost> hosts;
    for (const QString &address : found) {
        const std::optional<QString> name = co_await netbiosName(address);
        if (cancel.isCancelled())
            co_return {};
        if (name)
            hosts.append(ScannedHost{address, *name});
    }
    co_return hosts;
}

} // namespace wf::ReachabilityProbes
