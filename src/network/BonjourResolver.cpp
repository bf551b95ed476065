#include "network/BonjourResolver.h"

#include "network/AvahiBus.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtNetwork/QHostAddress>

#include <QCoro/QCoroDBusPendingCall>

namespace wf {

std::optional<Resolved> BonjourResolver::checked(const QString &hostName, const QString &address)
{
    QString host = hostName;
    if (host.endsWith(u'.'))
        host.chop(1);
    const qsizetype bytes = host.toUtf8().size();
    if (bytes < 1 || bytes > 253 || host.startsWith(u'-'))
        return std::nullopt;
    for (QChar c : host) {
        if (c.category() == QChar::Other_Control || c.isSpace() || c == u'/' || c == u'\\' || c == u'@' || c == u'%'
            || c == QChar(0))
            return std::nullopt;
    }
    QHostAddress parsed;
    const bool validAddress = !address.isEmpty() && address.size() <= 64 && parsed.setAddress(address);
    return Resolved{host, validAddress ? parsed.toString() : QString()};
}

QCoro::Task<std::optional<Resolved>> BonjourResolver::resolve(QString name, QString type, QString domain,
                                                              std::chrono::milliseconds limit)
{
    // The daemon writes service types without the final dot that other resolvers accept.
    if (type.endsWith(u'.'))
        type.chop(1);
    QDBusConnection bus = Avahi::systemBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(Avahi::kService, QStringLiteral("/"), Avahi::kServerInterface,
                                                       QStringLiteral("ResolveService"));
    call.setArguments({Avahi::kUnspecified, Avahi::kUnspecified, name, type, domain, Avahi::kUnspecified, 0u});
    // The call's own time-out is the limit: the reply, an error or the time-out comes, once.
    QDBusPendingCall pending = bus.asyncCall(call, int(limit.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    // (interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags):
    // only the host and the address are read; the TXT record is never looked at.
    const QVariantList arguments = reply.arguments();
    if (arguments.size() < 8 || arguments[5].metaType().id() != QMetaType::QString
        || arguments[7].metaType().id() != QMetaType::QString)
        co_return std::nullopt;
    co_return checked(arguments[5].toString(), arguments[7].toString());
}

} // namespace wf
