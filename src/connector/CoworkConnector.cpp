#include "connector/CoworkConnector.h"

#include "connector/CoworkApproval.h"
#include "connector/CoworkRecords.h"
#include "connector/CoworkTools.h"
#include "platform/ConnectorPaths.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/ThreadPools.h"

#include <QCoro/QCoroFuture>

#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcCowork, "cowork")

std::function<void()> &syncHook()
{
    static std::function<void()> hook;
    return hook;
}

/// Fills a Unix address; false when the path does not fit sun_path with its zero.
bool addressOf(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

/// Whether a listener answers at the path.
bool somebodyListens(const QByteArray &path)
{
    sockaddr_un address {};
    if (!addressOf(path, &address))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool live = ::connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(probe);
    return live;
}

/// Ends when the socket has something to read, closes or goes.
QFuture<void> nextEvent(QLocalSocket *socket)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    if (socket->bytesAvailable() > 0 || socket->state() != QLocalSocket::ConnectedState) {
        promise->finish();
        return promise->future();
    }
    // The connections go with `context`; a promise dropped unfinished ends its future too.
    auto *context = new QObject(socket);
    const auto settle = [promise, context] {
        promise->finish();
        context->deleteLater();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, context, settle);
    QObject::connect(socket, &QLocalSocket::disconnected, context, settle);
    QObject::connect(socket, &QLocalSocket::errorOccurred, context, settle);
    return promise->future();
}

/// Writes replies to one connection with MSG_NOSIGNAL: QLocalSocket writes with a plain
/// write(2), and a peer that went away would end the app with SIGPIPE. What the socket cannot
/// take at once waits for it to be writable; a write that fails drops what waits, quietly.
class QuietWriter : public QObject
{
public:
    /// Made once per connection, while its descriptor is open.
    explicit QuietWriter(QLocalSocket *socket)
        : QObject(socket), m_socket(socket), m_fd(int(socket->socketDescriptor()))
    {
        socket->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
    }
    static QuietWriter *of(QLocalSocket *socket)
    {
        // Kept as a property: the class has no meta-object of its own for findChild().
        if (auto *writer = socket->property(kProperty).value<QObject *>())
            return static_cast<QuietWriter *>(writer);
        return new QuietWriter(socket);
    }
    void write(const QByteArray &bytes)
    {
        m_pending += bytes;
        drain();
    }
    bool idle() const { return m_pending.isEmpty(); }

private:
    static constexpr char kProperty[] = "wf.quietWriter";

    void drain()
    {
        if (m_notifier)
            m_notifier->setEnabled(false);
        while (m_fd >= 0 && !m_pending.isEmpty() && m_socket->state() == QLocalSocket::ConnectedState) {
            const ssize_t sent = ::send(m_fd, m_pending.constData(), size_t(m_pending.size()),
                                        MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                m_pending.remove(0, sent);
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Made only when needed: the socket's own notifiers stay alone on the descriptor
                // otherwise.
                if (!m_notifier) {
                    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
                    connect(m_notifier, &QSocketNotifier::activated, this, &QuietWriter::drain);
                }
                m_notifier->setEnabled(true);
                return;
            } else {
                break; // the peer went away: nobody reads this reply
            }
        }
        m_pending.clear();
    }

    QLocalSocket *m_socket;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_pending;
};

/// A second descriptor of a connection, kept from the accept until the peer is let in: a
/// peer that closed its sending side early ("echo … | socat") makes Qt close its own
/// descriptor at the end of input, while the peer still reads. The refusal goes out through
/// this one. Closed with the connection unless a refusal took it.
class RefusalChannel : public QObject
{
public:
    explicit RefusalChannel(QLocalSocket *socket)
        : QObject(socket), m_fd(::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0))
    {
        socket->setProperty(kProperty, QVariant::fromValue<QObject *>(this));
    }
    ~RefusalChannel() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    /// The descriptor, now the caller's to close; -1 when there is none.
    static int take(QLocalSocket *socket)
    {
        auto *channel = static_cast<RefusalChannel *>(socket->property(kProperty).value<QObject *>());
        if (!channel)
            return -1;
        socket->setProperty(kProperty, QVariant());
        const int fd = std::exchange(channel->m_fd, -1);
        delete channel;
        return fd;
    }

private:
    static constexpr char kProperty[] = "wf.refusalChannel";
    int m_fd = -1;
};

/// Sends one refusal line on `fd`, ends our side, then throws away what the peer still sends
/// until it closes (closing at once would make its own write fail before it reads the
/// refusal), for two seconds at most, and closes `fd`. Owns `fd`.
class RefusalSender : public QObject
{
public:
    RefusalSender(int fd, const QByteArray &line, QObject *parent)
        : QObject(parent), m_fd(fd)
    {
        [[maybe_unused]] const ssize_t sent = ::send(m_fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(m_fd, SHUT_WR);
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RefusalSender::discard);
        QTimer::singleShot(2000, this, [this] { deleteLater(); });
        discard();
    }
    ~RefusalSender() override
    {
        delete m_notifier;
        ::close(m_fd);
    }

private:
    void discard()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                continue;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            // The end of the peer's input, or a failure: nothing more to wait for.
            m_notifier->setEnabled(false);
            deleteLater();
            return;
        }
    }

    int m_fd;
    QSocketNotifier *m_notifier = nullptr;
};

struct PeerCheck {
    CoworkPeer::Trust trust;
    std::optional<QString> session;
};

} // namespace

CoworkConnector &CoworkConnector::shared()
{
    static CoworkConnector *instance = new CoworkConnector;
    return *instance;
}

CoworkConnector::CoworkConnector(QObject *parent)
    : QObject(parent)
{
}

CoworkConnector::~CoworkConnector()
{
    stop();
}

void CoworkConnector::setSyncHookForTesting(std::function<void()> hook)
{
    syncHook() = std::move(hook);
}

void CoworkConnector::syncWithSetting()
{
    if (const std::function<void()> &hook = syncHook()) {
        hook();
        return;
    }
    const bool on = platform::DefaultsStore::shared().boolValue(QString::fromLatin1(kSettingKey)).value_or(false);
    if (on && !isListening()) {
        start();
    } else if (!on && isListening()) {
        stop();
        CoworkApproval::shared().forgetAnswers();
    }
}

void CoworkConnector::setSocketPathForTesting(const QString &path, mode_t mode)
{
    m_testPath = path;
    m_mode = path.isEmpty() ? 0600 : mode;
}

QString CoworkConnector::socketPath() const
{
    return m_testPath.isEmpty() ? platform::connectorSocketPath() : m_testPath;
}

void CoworkConnector::setListeningForTesting(bool listening)
{
    if (m_fakeListening == listening)
        return;
    const bool before = isListening();
    m_fakeListening = listening;
    if (before != isListening())
        Q_EMIT listeningChanged(isListening());
}

int CoworkConnector::connectionCount() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const QPointer<QLocalSocket> &s) { return !s.isNull(); }));
}

void CoworkConnector::start()
{
    if (m_listenSocket >= 0)
        return;
    const QString pathText = socketPath(); // makes the private run-time folder, mode 0700
    const QByteArray path = QFile::encodeName(pathText);
    if (path.isEmpty()) {
        qCWarning(lcCowork) << "socket path too long";
        return;
    }
    if (somebodyListens(path)) {
        qCInfo(lcCowork) << "another Wrenfold is already listening; leaving its socket alone";
        return;
    }
    // Only a socket of an earlier run is ours to remove.
    struct stat existing {};
    if (::lstat(path.constData(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            qCWarning(lcCowork) << "socket path is taken by something that is not a socket";
            return;
        }
        ::unlink(path.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        qCWarning(lcCowork).noquote() << QStringLiteral("socket(): %1").arg(errno);
        return;
    }
    sockaddr_un address {};
    if (!addressOf(path, &address)) {
        qCWarning(lcCowork) << "socket path too long";
        ::close(fd);
        return;
    }
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        qCWarning(lcCowork).noquote() << QStringLiteral("bind/listen: %1").arg(errno);
        ::close(fd);
        return;
    }
    ::chmod(path.constData(), m_mode);
    m_listenSocket = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CoworkConnector::acceptPending);
    qCInfo(lcCowork).noquote() << QStringLiteral("listening at %1").arg(pathText);
    if (!m_fakeListening)
        Q_EMIT listeningChanged(true);
}

void CoworkConnector::acceptPending()
{
    while (m_listenSocket >= 0) {
        const int fd = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the waiting caller stays queued; try again shortly
            // rather than spin on a socket that stays readable.
            qCWarning(lcCowork).noquote() << QStringLiteral("accept: %1").arg(errno);
            if (m_notifier) {
                m_notifier->setEnabled(false);
                QTimer::singleShot(100, m_notifier, [notifier = m_notifier] { notifier->setEnabled(true); });
            }
            return;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(), [](const QPointer<QLocalSocket> &s) { return s.isNull(); }),
                            m_connections.end());
        m_connections.emplace_back(socket);
        new QuietWriter(socket);
        new RefusalChannel(socket);
        serve(socket, m_generation);
    }
}

void CoworkConnector::stop()
{
    if (m_listenSocket < 0)
        return;
    ++m_generation;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listenSocket);
    m_listenSocket = -1;
    const QByteArray path = QFile::encodeName(socketPath());
    struct stat existing {};
    if (!path.isEmpty() && ::lstat(path.constData(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        ::unlink(path.constData());
    // The person withdrew their consent: nobody keeps working, nobody keeps waiting.
    const std::vector<QPointer<QLocalSocket>> open = std::move(m_connections);
    m_connections.clear();
    for (const QPointer<QLocalSocket> &socket : open) {
        if (socket) {
            // Every descriptor of the connection goes now, so that the peer sees the end at once.
            if (const int kept = RefusalChannel::take(socket); kept >= 0)
                ::close(kept);
            socket->abort();
            socket->deleteLater();
        }
    }
    CoworkApproval::shared().refuseWaiting();
    qCInfo(lcCowork) << "stopped";
    if (!m_fakeListening)
        Q_EMIT listeningChanged(false);
}

QByteArray CoworkConnector::refusalLine(const QString &message)
{
    return CoworkResponse::failure(QString(), message).line();
}

void CoworkConnector::refuse(QLocalSocket *socket, const QString &message)
{
    // The line goes out through the descriptor kept since the accept, whatever Qt made of the
    // peer's end of input; Qt's own side is done with at once.
    const int fd = RefusalChannel::take(socket);
    socket->abort();
    socket->deleteLater();
    if (fd >= 0)
        new RefusalSender(fd, refusalLine(message), this);
}

bool CoworkConnector::stillServing(const QPointer<QLocalSocket> &socket, quint64 generation) const
{
    return socket && generation == m_generation && socket->state() == QLocalSocket::ConnectedState;
}

void CoworkConnector::noteRecent(const QString &tool)
{
    m_recent.prepend(tool);
    while (m_recent.size() > kRecentCount)
        m_recent.removeLast();
    Q_EMIT recentChanged();
}

QCoro::Task<> CoworkConnector::serve(QPointer<QLocalSocket> socket, quint64 generation)
{
    QPointer<CoworkConnector> self(this);
    // The credentials are the kernel's, read at once; what /proc says is read on the pool.
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    const bool known = ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
    const pid_t pid = known ? credentials.pid : 0;
    const uid_t uid = known ? credentials.uid : uid_t(-1);
    const auto checkPeer = [pid, uid] {
        PeerCheck result{CoworkPeer::verify(pid, uid), std::nullopt};
        if (result.trust.trusted())
            result.session = CoworkPeer::sessionLabel(pid);
        return result;
    };
    QFuture<PeerCheck> checking = platform::ThreadPools::run(platform::ThreadPools::utility(), checkPeer);
    const PeerCheck check = co_await checking;
    if (!self || !socket || generation != m_generation)
        co_return;
    if (!check.trust.trusted()) {
        qCWarning(lcCowork).noquote() << QStringLiteral("refused a caller: %1").arg(check.trust.refusal);
        refuse(socket, check.trust.refusal);
        co_return;
    }
    const CoworkPeer::Identity identity = *check.trust.identity;
    QCoro::Task<bool> asking = CoworkApproval::shared().ask(identity, pid);
    const bool allowed = co_await std::move(asking);
    if (!self || !socket || generation != m_generation)
        co_return;
    if (!allowed) {
        refuse(socket, CoworkApproval::declinedText(identity));
        co_return;
    }
    qCInfo(lcCowork).noquote() << QStringLiteral("serving %1").arg(identity.path.mid(identity.path.lastIndexOf(u'/') + 1));
    // Let in: nothing is refused any more, so the second descriptor goes.
    if (const int kept = RefusalChannel::take(socket); kept >= 0)
        ::close(kept);

    CoworkCall call;
    call.session = check.session;
    call.peer = identity;
    call.connection = socket.data();
    CoworkLineReader reader;
    while (stillServing(socket, generation) || (socket && socket->bytesAvailable() > 0 && generation == m_generation)) {
        const QList<QByteArray> lines = reader.append(socket->readAll());
        if (reader.overflowed()) {
            // Too much without a line feed: not our server's way of talking. No reply.
            socket->abort();
            break;
        }
        bool traced = false;
        for (const QByteArray &line : lines) {
            const std::optional<CoworkRequest> request = CoworkRequest::decode(line);
            QByteArray reply;
            if (!request) {
                reply = CoworkResponse::notARequest().line();
            } else {
                // A program that began tracing the peer after its check is seen before anything
                // runs in the peer's name; the connection ends with that answer.
                QFuture<bool> tracing =
                    platform::ThreadPools::run(platform::ThreadPools::utility(), [pid] { return CoworkPeer::isTraced(pid); });
                traced = co_await tracing;
                if (!self)
                    co_return;
            }
            if (traced) {
                qCWarning(lcCowork).noquote() << QStringLiteral("refused a caller: %1").arg(CoworkPeer::tracedText());
                if (socket && generation == m_generation)
                    QuietWriter::of(socket)->write(CoworkResponse::failure(request->id, CoworkPeer::tracedText()).line());
                break;
            }
            if (request) {
                noteRecent(request->tool);
                QCoro::Task<CoworkResponse> running = CoworkTools::run(*request, call);
                const CoworkResponse response = co_await std::move(running);
                if (!self)
                    co_return;
                reply = response.line();
            }
            // A connector switched off meanwhile drops the reply. A peer that went away is
            // written to all the same: the write fails without a signal, and nothing else
            // happens.
            if (!socket || generation != m_generation)
                break;
            QuietWriter::of(socket)->write(reply);
        }
        if (traced || !stillServing(socket, generation))
            break;
        QFuture<void> waiting = nextEvent(socket);
        co_await waiting;
        if (!self)
            co_return;
    }
    if (socket) {
        socket->abort();
        socket->deleteLater();
    }
}

} // namespace wf
