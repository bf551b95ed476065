#include "mcp-server/AppLink.h"

#include "mcp-server/McpJson.h"
#include "platform/ConnectorPaths.h"
#include "platform/SpawnAttributes.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QJsonDocument>
#include <QtCore/QUuid>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

extern char **environ;

namespace wf {

AppLink::AppLink(QString socketPath, int watched)
    : m_socketPath(std::move(socketPath))
    , m_watched(watched)
{
}

QByteArray AppLink::requestLine(const QString &id, const QString &tool, const QJsonObject &arguments)
{
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("id"), id},
                             {QStringLiteral("tool"), tool},
                             {QStringLiteral("arguments"), arguments},
                         })
        .toJson(QJsonDocument::Compact);
}

void AppLink::setInspectable(bool inspectable)
{
    ::prctl(PR_SET_DUMPABLE, inspectable ? 1 : 0, 0, 0, 0);
}

int AppLink::connectOnce()
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    // The path and its terminating zero must fit the address's path field.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The app looks at us as it accepts.
    setInspectable(true);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        setInspectable(false);
        ::close(fd);
        return -1;
    }
    m_awaitingFirstReply = true;
    return fd;
}

bool AppLink::peerClosed() const
{
    pollfd fd{m_fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&fd, 1, 0) <= 0)
        return false;
    if (fd.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL))
        return true;
    char byte;
    return (fd.revents & POLLIN) && ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool AppLink::ensureConnected()
{
    // A connection the app ended between calls (a refusal, a restart) is made again: nothing
    // was sent on it, so nothing can run twice.
    if (m_fd >= 0 && peerClosed())
        disconnect();
    if (m_fd >= 0)
        return true;
    m_fd = connectOnce();
    m_pending.clear();
    if (m_fd >= 0)
        return true;
    if (m_triedLaunch)
        return false;
    const QString app = platform::appExecutablePath();
    if (app.isEmpty())
        return false;
    // Before the start itself, so that a failed start is not tried again.
    m_triedLaunch = true;
    if (!launch(app))
        return false;
    for (int attempt = 0; attempt < kLaunchTries; ++attempt) {
        pauseWatching(kLaunchPauseMs);
        m_fd = connectOnce();
        if (m_fd >= 0)
            return true;
    }
    return false;
}

bool AppLink::launch(const QString &app)
{
    const QByteArray program = QFile::encodeName(app);
    const QByteArray option = "--background";
    char *const arguments[] = {const_cast<char *>(program.constData()), const_cast<char *>(option.constData()), nullptr};

    // The app outlives us and must not hold the assistant's pipes: its log would land in the
    // JSON-RPC stream, and the assistant would never see our output end. So: /dev/null for
    // 0 to 2, nothing else open, its own session, default signals and an empty mask.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    const platform::SpawnAttributes attributes(POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, program.constData(), &files, attributes.get(), arguments, environ);
    posix_spawn_file_actions_destroy(&files);
    return error == 0;
}

bool AppLink::sendAll(const QByteArray &line)
{
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t wrote = ::send(m_fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        sent += wrote;
    }
    return true;
}

std::optional<QJsonObject> AppLink::readReply()
{
    // However the first reply ends, the app's look is over.
    const auto looked = qScopeGuard([this] {
        if (std::exchange(m_awaitingFirstReply, false))
            setInspectable(false);
    });
    QByteArray buffer(65536, Qt::Uninitialized);
    while (true) {
        const qsizetype feed = m_pending.indexOf('\n');
        if (feed >= 0) {
            const QByteArray line = m_pending.left(feed);
            m_pending.remove(0, feed + 1);
            return mcp::objectOf(line);
        }
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_watched, 0, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (fds[1].revents & (POLLERR | POLLHUP))
            assistantGone();
        if (fds[0].revents == 0)
            continue;
        const ssize_t got = ::read(m_fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        m_pending.append(buffer.constData(), got);
    }
}

void AppLink::disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
    if (std::exchange(m_awaitingFirstReply, false))
        setInspectable(false);
}

void AppLink::pauseWatching(int ms) const
{
    pollfd watched{m_watched, 0, 0};
    if (::poll(&watched, 1, ms) > 0 && (watched.revents & (POLLERR | POLLHUP)))
        assistantGone();
}

void AppLink::assistantGone()
{
    ::_exit(1);
}

std::expected<QJsonObject, AppLink::Failure> AppLink::request(const QString &tool, const QJsonObject &arguments)
{
    auto freshId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    QString id = freshId();
    QByteArray line = requestLine(id, tool, arguments);
    if (line.size() > kMaxRequest)
        return std::unexpected(Failure::tooLarge);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0) {
            id = freshId();
            line = requestLine(id, tool, arguments);
        }
        if (!ensureConnected())
            return std::unexpected(Failure::notAnswering);
        line.append('\n');
        if (!sendAll(line)) {
            // The app never saw the whole line (a closed connection fails the write at once),
            // so sending it again on a new connection cannot run it twice.
            disconnect();
            continue;
        }
        if (std::optional<QJsonObject> reply = readReply()) {
            // A reply without an id is the app's word on the connection itself (the person did
            // not allow this program): the app has ended it, and the next call starts a new one.
            if (reply->value(QStringLiteral("id")).toString().isEmpty())
                disconnect();
            return *reply;
        }
        // The app had the whole request: it may have run it. Never send it again.
        disconnect();
        return std::unexpected(Failure::stoppedAnswering);
    }
    return std::unexpected(Failure::notAnswering);
}

} // namespace wf
