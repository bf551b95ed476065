/*
 * Finds the socket of the user's SSH agent and asks it over that socket which keys it holds. The
 * static socketPath works the path out from configuration text and environment, and that path is
 * what the constructor is meant to be given. identities sends a one-byte request through exchange,
 * which opens a connection, frames the message, reads one framed reply and closes again. The reply
 * is then parsed here, with its counts checked before they are used. Nothing is kept between calls
 * but the path and the time-out.
 */
#include "remote/ssh/SSHAgentClient.h"

#include "remote/ssh/KeyFileReader.h"

#include <QtCore/QFile>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QtEndian>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr quint8 kRequestIdentities = 11;
constexpr quint8 kIdentitiesAnswer = 12;
constexpr quint32 kMaxReplyBytes = 1024 * 1024 - 1;
constexpr quint32 kMaxIdentities = 1023;

// "\r\n" counts as two breaks; the empty line between them has no key and is skipped.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case u'\r': case u'\v': case u'\f': case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isSeparator(QChar c) { return c == u' ' || c == u'\t' || c == u'='; }

// Quotes go together with separators, so for `IdentityAgent = "/run/a b"` the text after the key,
// `= "/run/a b"`, becomes `/run/a b`: the ends are stripped and the inner space stays.
bool isValueTrim(QChar c) { return isSeparator(c) || c == u'"'; }

/// The text after the first IdentityAgent key of the configuration, trimmed as a value.
std::optional<QString> identityAgentValue(const QString &config)
{
    // The first line with the key and a value wins; later ones are never looked at. A
    // commented-out line does not match, since its key starts with "#".
    qsizetype lineStart = 0;
    while (lineStart <= config.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < config.size() && !isLineBreak(config[lineEnd]))
            ++lineEnd;
        const QString line = config.sliced(lineStart, lineEnd - lineStart).trimmed();
        lineStart = lineEnd + 1;

        qsizetype keyStart = 0;
        while (keyStart < line.size() && isSeparator(line[keyStart]))
            ++keyStart;
        qsizetype keyEnd = keyStart;
        while (keyEnd < line.size() && !isSeparator(line[keyEnd]))
            ++keyEnd;
        // A line of one part (no separator, or nothing after it) is no setting.
        if (keyEnd == keyStart || keyEnd + 1 >= line.size())
            continue;
        if (line.sliced(keyStart, keyEnd - keyStart).toLower() != QLatin1String("identityagent"))
            continue;

        QStringView value = QStringView(line).sliced(keyEnd + 1);
        while (!value.isEmpty() && isValueTrim(value.front()))
            value = value.sliced(1);
        while (!value.isEmpty() && isValueTrim(value.back()))
            value.chop(1);
        return value.toString();
    }
    return std::nullopt;
}

/// A user's home folder from the user database; the current user's for an empty name.
std::optional<QString> homeOf(const QString &user)
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no size, hence the fallback.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    for (;;) {
        const int rc = user.isEmpty()
            ? ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)
            : ::getpwnam_r(QFile::encodeName(user).constData(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit: the buffer doubles and the lookup is repeated, until
        // it has reached 1 MiB.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user is not an error to these calls: they return 0 and leave `found` null.
        if (rc != 0 || !found || !found->pw_dir)
            return std::nullopt;
        // pw_dir points into the local buffer, so it is turned into a string of its own before
        // returning.
        return QFile::decodeName(found->pw_dir);
    }
}

// "~bob/agent.sock" has its slash at 4, so the user is "bob" and "/agent.sock" is appended to that
// home. "~" and "~/x" give an empty name, which homeOf takes as the current user. Other paths pass
// unchanged.
std::optional<QString> expandTilde(const QString &path)
{
    if (!path.startsWith(u'~'))
        return path;
    const qsizetype slash = path.indexOf(u'/');
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const std::optional<QString> home = homeOf(user);
    if (!home)
        return std::nullopt;
    return *home + (slash < 0 ? QString() : path.mid(slash));
}

// A variable set to nothing counts as unset.
std::optional<QString> authSock(const QProcessEnvironment &environment)
{
    const QString value = environment.value(QStringLiteral("SSH_AUTH_SOCK"));
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

/// Closes its descriptor on every path out.
struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A signal that interrupts a read or write (a child process ending, say) is no failure of the
// agent's: the call goes on. With a socket time-out set, Linux never restarts these itself.
bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to an agent that hung up return an error; without it SIGPIPE
        // would by default end the process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

bool receiveExactly(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the agent closed the connection before the full count came, so a partial answer
        // is a failure too.
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

} // namespace

SSHAgentClient::SSHAgentClient(QString socketPath, std::chrono::milliseconds timeout)
    : m_socketPath(std::move(socketPath)), m_timeout(timeout)
{
}

std::optional<QString> SSHAgentClient::socketPath(const QProcessEnvironment &environment,
                                                  const std::optional<QString> &sshConfig)
{
    const std::optional<QString> value = sshConfig ? identityAgentValue(*sshConfig) : std::nullopt;
    if (!value)
        return authSock(environment);
    // "none" switches the agent off in any letter case and does not fall back to the environment,
    // whereas the name SSH_AUTH_SOCK below must match exactly.
    if (value->toLower() == QLatin1String("none"))
        return std::nullopt;
    if (*value == QLatin1String("SSH_AUTH_SOCK"))
        return authSock(environment);
    if (value->startsWith(u'$')) {
        const QString name = value->mid(1);
        // A named variable that is not set means no agent; SSH_AUTH_SOCK is not tried in its
        // place.
        if (!environment.contains(name))
            return std::nullopt;
        return environment.value(name);
    }
    return expandTilde(*value);
}

std::expected<QByteArray, SSHAgentClient::Failure> SSHAgentClient::exchange(const QByteArray &message) const
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    // A path with a NUL inside would be cut there by the system and name another socket. The
    // length limit also keeps the memcpy below within sun_path.
    if (path.isEmpty() || path.size() > kMaxSocketPathBytes || path.contains('\0'))
        return std::unexpected(Failure::unavailable);

    Socket socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0)
        return std::unexpected(Failure::unavailable);
    // 1500 ms becomes 1 s and 500000 µs. A time-out of zero would make the socket wait without
    // limit.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(m_timeout).count();
    const timeval timeout{time_t(micros / 1000000), suseconds_t(micros % 1000000)};
    ::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The extra byte is the closing NUL, already there because the address was zeroed.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    if (::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), length) != 0)
        return std::unexpected(Failure::unavailable);

    // The length counts the body alone: the one-byte request 11 goes out as 00 00 00 01 0B.
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(message.size()), frame.data());
    frame += message;
    if (!sendAll(socket.fd, frame.constData(), size_t(frame.size())))
        return std::unexpected(Failure::unavailable);

    char lengthBytes[4];
    if (!receiveExactly(socket.fd, lengthBytes, sizeof lengthBytes))
        return std::unexpected(Failure::unavailable);
    const quint32 replyLength = qFromBigEndian<quint32>(lengthBytes);
    // Checked before the allocation, so the length an agent announces cannot ask for more than the
    // limit.
    if (replyLength == 0 || replyLength > kMaxReplyBytes)
        return std::unexpected(Failure::malformed);
    QByteArray reply(qsizetype(replyLength), Qt::Uninitialized);
    if (!receiveExactly(socket.fd, reply.data(), size_t(reply.size())))
        return std::unexpected(Failure::unavailable);
    return reply;
}

std::expected<QList<SSHAgentClient::Identity>, SSHAgentClient::Failure> SSHAgentClient::identities() const
{
    const std::expected<QByteArray, Failure> reply = exchange(QByteArray(1, char(kRequestIdentities)));
    if (!reply)
        return std::unexpected(reply.error());

    KeyFileReader reader(*reply);
    // The type byte must be consumed first, as the count follows it; a reply of another type
    // leaves the count empty and ends as malformed.
    const std::optional<quint32> count = reader.readByte() == kIdentitiesAnswer ? reader.readUInt32() : std::nullopt;
    if (!count || *count > kMaxIdentities)
        return std::unexpected(Failure::malformed);
    QList<Identity> identities;
    identities.reserve(qsizetype(*count));
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<QByteArrayView> blob = reader.readString();
        const std::optional<QByteArrayView> comment = blob ? reader.readString() : std::nullopt;
        // A missing blob leaves the comment empty as well, so this one test covers both. One
        // incomplete pair fails the whole listing; no partial list is returned.
        if (!comment)
            return std::unexpected(Failure::malformed);
        // toByteArray copies the blob, so the identity does not depend on the reply's bytes.
        identities.append({blob->toByteArray(), comment->isValidUtf8() ? QString::fromUtf8(*comment) : QString()});
    }
    return identities;
}

} // namespace wf
