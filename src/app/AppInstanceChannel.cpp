/*
 * Decides at start-up whether this process becomes the running app or passes its request to the
 * one already there, over the session bus when it is connected and over a local socket otherwise.
 * A request is built from the command line, travels as D-Bus platform data or as one line of JSON,
 * and is rebuilt on the other side before AppDelegate gets it, so writer and reader must agree on
 * the keys. Bus objects are registered before their name is requested and withdrawn when the name
 * is not obtained.
 */
#include "app/AppInstanceChannel.h"

#include "app/ApplicationBusObjects.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcInstance, "instance")

namespace {

// Launchers derive this path from the application id by turning its dots into slashes, so it has
// to change together with the bus name.
const QString kAppPath = QStringLiteral("/com/fenwickery/wrenfold");
const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
const QString kFileManagerName = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// Used both in the platform data and in the socket's JSON; a running app and a later start must
// know the same key.
const QString kArgumentsKey = QStringLiteral("wrenfold-arguments");
// Limits the blocking bus call, and on the socket the connection attempt and each separate wait
// for the answer.
constexpr int kAnswerTimeoutMs = 10000;

QString busName()
{
    return QLatin1String(platform::kBundleIdentifier);
}

/// Takes a well-known name only when nobody has it, and never from anybody.
bool takeName(QDBusConnection &bus, const QString &name)
{
    QDBusConnectionInterface *names = bus.interface();
    // This test alone cannot settle a race: two starts may both find the name free. The flags
    // below make the bus grant it to one of them and refuse the other at once, without a queue.
    if (!names || names->isServiceRegistered(name))
        return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        names->registerService(name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
}

QStringList uriStrings(const QList<QUrl> &urls)
{
    // toEncoded() percent-encodes down to ASCII, so the Latin-1 conversion loses nothing.
    QStringList uris;
    for (const QUrl &url : urls)
        uris.append(QString::fromLatin1(url.toEncoded()));
    return uris;
}

QList<QUrl> urlsFrom(const QStringList &uris)
{
    QList<QUrl> urls;
    for (const QString &uri : uris) {
        const QUrl url = QUrl::fromEncoded(uri.toUtf8());
        if (url.isValid())
            urls.append(url);
    }
    return urls;
}

/// Whether the peer of a local socket runs as this user.
bool peerIsSameUser(const QLocalSocket *socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // The kernel fills in these credentials, not the peer. A failed query counts as another user,
    // so the caller refuses the connection.
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// The reader waits for a whole line, so the request must stay on one: compact JSON escapes line
// breaks inside strings, and the final newline marks the end. Arguments travel as Base64 of their
// UTF-8 bytes; "-n" is sent as "LW4=".
QByteArray encodeRequest(const OpenRequest &request)
{
    QJsonArray arguments;
    for (const QString &argument : request.arguments)
        arguments.append(QString::fromLatin1(argument.toUtf8().toBase64()));
    const QJsonObject object{
        {QStringLiteral("uris"), QJsonArray::fromStringList(uriStrings(request.urls))},
        {QStringLiteral("activation-token"), request.activationToken},
        {QStringLiteral("desktop-startup-id"), request.startupId},
        {kArgumentsKey, arguments},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Refuses only a line that is not a JSON object. Missing or wrongly typed fields read as empty, so
// "{}" is a valid request without URLs.
std::optional<OpenRequest> decodeRequest(const QByteArray &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    OpenRequest request;
    QStringList uris;
    for (const QJsonValue &uri : object.value(QStringLiteral("uris")).toArray())
        uris.append(uri.toString());
    request.urls = urlsFrom(uris);
    request.activationToken = object.value(QStringLiteral("activation-token")).toString();
    request.startupId = object.value(QStringLiteral("desktop-startup-id")).toString();
    for (const QJsonValue &argument : object.value(kArgumentsKey).toArray())
        request.arguments.append(QString::fromUtf8(QByteArray::fromBase64(argument.toString().toLatin1())));
    return request;
}

} // namespace

AppInstanceChannel &AppInstanceChannel::shared()
{
    static AppInstanceChannel *channel = new AppInstanceChannel; // lives as long as the process
    return *channel;
}

QString AppInstanceChannel::socketPath()
{
    return platform::instanceSocketPath();
}

// With "--command", "abc", "notes.txt" and the folder "/home/u", the arguments keep all three
// entries while the URLs hold just "/home/u/notes.txt". The list must come without the program's
// own name, since a plain word is taken as a path.
OpenRequest AppInstanceChannel::requestFromArguments(const QByteArrayList &arguments, const QString &currentFolder)
{
    OpenRequest request;
    bool commandId = false;
    for (const QByteArray &argument : arguments) {
        request.arguments.append(QString::fromUtf8(argument));
        // The id after --command names a command, not a file.
        if (std::exchange(commandId, argument == "--command"))
            continue;
        // Skipped for the URLs only; the option is already in the arguments, where
        // isBackgroundStart() and claimOnBus() look for it.
        if (argument.isEmpty() || argument.startsWith('-'))
            continue;
        if (argument.contains("://") || argument.startsWith("file:")) {
            const QUrl url = QUrl::fromEncoded(argument);
            if (url.isValid())
                request.urls.append(url);
            // An argument that looks like a URL but does not parse is dropped here and not tried
            // as a path.
            continue;
        }
        // The path is made absolute in this process, because the app that receives the request may
        // have another working folder.
        const QString path = platform::pathFromNative(argument);
        request.urls.append(platform::fileUrl(path.startsWith(QLatin1Char('/')) ? path
                                                  : platform::appendingPathComponent(currentFolder, path)));
    }
    // The token was issued for this start; handed on, it lets the running app bring its window
    // forward in this start's place.
    request.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    request.startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    return request;
}

QVariantMap AppInstanceChannel::platformData(const OpenRequest &request)
{
    // Empty ids are left out, and fromPlatformData() reads a missing key back as an empty string,
    // so the round trip keeps them.
    QVariantMap data;
    if (!request.activationToken.isEmpty())
        data.insert(QStringLiteral("activation-token"), request.activationToken);
    if (!request.startupId.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), request.startupId);
    data.insert(kArgumentsKey, request.arguments);
    return data;
}

OpenRequest AppInstanceChannel::fromPlatformData(const QStringList &uris, const QVariantMap &data)
{
    OpenRequest request;
    request.urls = urlsFrom(uris);
    request.activationToken = data.value(QStringLiteral("activation-token")).toString();
    request.startupId = data.value(QStringLiteral("desktop-startup-id")).toString();
    request.arguments = data.value(kArgumentsKey).toStringList();
    return request;
}

bool AppInstanceChannel::isBackgroundStart(const OpenRequest &request)
{
    return request.arguments.contains(QStringLiteral("--background"));
}

AppInstanceChannel::Role AppInstanceChannel::claim(const OpenRequest &request)
{
    // The choice rests on the connection alone: a failure on a connected bus does not fall back to
    // the socket.
    if (QDBusConnection::sessionBus().isConnected())
        return claimOnBus(request);
    return claimOnSocket(request);
}

AppInstanceChannel::Role AppInstanceChannel::claimOnBus(const OpenRequest &request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object first, so that a request arriving as soon as the name is ours finds it.
    bus.registerObject(kAppPath, new ApplicationBusObject(this), QDBusConnection::ExportScriptableSlots);
    if (takeName(bus, busName())) {
        qCInfo(lcInstance).noquote() << "took the session-bus name" << busName();
        return Role::first;
    }
    // The name belongs to another process, so this one must stop answering at the app's path
    // before it talks to the owner.
    bus.unregisterObject(kAppPath);
    if (isBackgroundStart(request)) {
        qCInfo(lcInstance) << "the app runs already; a background start ends";
        return Role::handedOver;
    }
    QDBusMessage call;
    // Tested before the URLs: with this option the call carries no URI list, and files named
    // beside it reach the running app only within the arguments.
    if (request.arguments.contains(QLatin1String("--") + AppDelegate::newWindowActionName())) {
        // The desktop file's action, as a launcher that speaks the interface would ask for it.
        call = QDBusMessage::createMethodCall(busName(), kAppPath, kApplicationInterface, QStringLiteral("ActivateAction"));
        // ActivateAction takes three arguments, so the parameter list is sent even though it is
        // empty.
        call << AppDelegate::newWindowActionName() << QVariant::fromValue(QVariantList()) << platformData(request);
    } else if (request.urls.isEmpty()) {
        call = QDBusMessage::createMethodCall(busName(), kAppPath, kApplicationInterface, QStringLiteral("Activate"));
        call << platformData(request);
    } else {
        call = QDBusMessage::createMethodCall(busName(), kAppPath, kApplicationInterface, QStringLiteral("Open"));
        call << uriStrings(request.urls) << platformData(request);
    }
    // Blocks this start until the running app replies. A timeout comes back as an error message
    // too and ends in Role::failed, not in a second running app.
    const QDBusMessage answer = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (answer.type() == QDBusMessage::ErrorMessage) {
        qCWarning(lcInstance).noquote() << "the running app did not take the request:" << answer.errorMessage();
        return Role::failed;
    }
    qCInfo(lcInstance) << "handed the request to the running app";
    return Role::handedOver;
}

AppInstanceChannel::Role AppInstanceChannel::claimOnSocket(const OpenRequest &request)
{
    const QString path = socketPath();
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(kAnswerTimeoutMs)) {
        // Nothing is written; the socket closes as it goes out of scope, and the listener sees a
        // peer that leaves without a line.
        if (isBackgroundStart(request)) {
            qCInfo(lcInstance) << "the app runs already; a background start ends";
            return Role::handedOver;
        }
        socket.write(encodeRequest(request));
        socket.flush();
        // An answer may arrive in pieces, so this waits for a full line. It also ends when a wait
        // times out or the peer disconnects; the line read next is then not "ok" and the start
        // fails.
        while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerTimeoutMs)) { }
        if (socket.readLine().trimmed() == "ok") {
            qCInfo(lcInstance) << "handed the request to the running app";
            return Role::handedOver;
        }
        qCWarning(lcInstance) << "the running app did not take the request";
        return Role::failed;
    }
    // Nobody listens: what is left there is a socket of a start that has ended, in our own
    // private folder.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket file with these permissions.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qCWarning(lcInstance).noquote() << "cannot listen on" << path << m_server->errorString();
        return Role::first; // the app still runs; later starts open windows of their own
    }
    connect(m_server, &QLocalServer::newConnection, this, &AppInstanceChannel::acceptSocketPeers);
    qCInfo(lcInstance).noquote() << "listening on" << path;
    return Role::first;
}

void AppInstanceChannel::acceptSocketPeers()
{
    // One newConnection signal can stand for several waiting peers, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Connected before the user check, so that a refused peer is deleted as well once abort()
        // disconnects it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            qCWarning(lcInstance) << "refused a peer of another user";
            socket->abort();
            continue;
        }
        // Runs for each arriving piece and does nothing until the newline is there.
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (!socket->canReadLine())
                return;
            const std::optional<OpenRequest> request = decodeRequest(socket->readLine());
            // The answer goes out before the request is delivered, so the later start can end
            // without waiting for a window to open. disconnectFromServer() still sends what is
            // pending.
            socket->write(request ? "ok\n" : "refused\n");
            socket->disconnectFromServer();
            if (request)
                AppDelegate::shared().deliverWhenWindowShown(*request);
        });
    }
}

bool AppInstanceChannel::offerFileManager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Registered ahead of the name, as in claimOnBus(), so the first caller finds the object.
    bus.registerObject(kFileManagerPath, new FileManagerBusObject(this), QDBusConnection::ExportScriptableSlots);
    if (takeName(bus, kFileManagerName)) {
        qCInfo(lcInstance).noquote() << "took the session-bus name" << kFileManagerName;
        return true;
    }
    bus.unregisterObject(kFileManagerPath);
    qCInfo(lcInstance).noquote() << "another process owns" << kFileManagerName << "- not offering it";
    return false;
}

// ---- The bus objects ---------------------------------------------------------------------------

void ApplicationBusObject::Activate(const QVariantMap &platformData)
{
    AppDelegate::shared().deliverWhenWindowShown(AppInstanceChannel::fromPlatformData({}, platformData));
}

void ApplicationBusObject::Open(const QStringList &uris, const QVariantMap &platformData)
{
    AppDelegate::shared().deliverWhenWindowShown(AppInstanceChannel::fromPlatformData(uris, platformData));
}

void ApplicationBusObject::ActivateAction(const QString &actionName, const QVariantList &parameter,
                                          const QVariantMap &platformData)
{
    Q_UNUSED(parameter);
    // An unknown action is logged and ignored; the caller gets a normal reply, not an error.
    if (actionName != AppDelegate::newWindowActionName()) {
        qCInfo(lcInstance) << "no action" << actionName;
        return;
    }
    const OpenRequest request = AppInstanceChannel::fromPlatformData({}, platformData);
    AppDelegate &delegate = AppDelegate::shared();
    // The activation has to be in place before the window is opened, since the new window is what
    // it is meant for.
    delegate.useActivation(request.activationToken, request.startupId);
    delegate.newWindowFromDock();
}

void FileManagerBusObject::ShowItems(const QStringList &uris, const QString &startupId)
{
    AppDelegate &delegate = AppDelegate::shared();
    // The interface passes a single string, which serves as the activation token and as the
    // startup id alike.
    delegate.useActivation(startupId, startupId);
    if (!delegate.handleReveal(uris))
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.FileNotFound"), QStringLiteral("None of the items exists."));
}

void FileManagerBusObject::ShowFolders(const QStringList &uris, const QString &startupId)
{
    AppDelegate &delegate = AppDelegate::shared();
    delegate.useActivation(startupId, startupId);
    // URIs that do not parse are dropped silently here, unlike ShowItems, which reports an error
    // when the reveal fails.
    delegate.openFromService(urlsFrom(uris));
}

} // namespace wf
