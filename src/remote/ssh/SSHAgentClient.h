#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <expected>
#include <optional>

class QProcessEnvironment;

namespace wf {

/// The person's SSH agent, asked which keys it holds; the sign-in then has libssh ask it for
/// signatures. Holds only the socket's path: every request opens, uses and closes its own
/// connection, so separate calls share nothing and may run on different threads.
///
/// Calls block on the caller's thread, each read or write at most the time-out (60 s): call
/// them off the GUI thread.
class SSHAgentClient
{
public:
    /// One key the agent holds.
    struct Identity {
        QByteArray blob; ///< the public-key blob exactly as the agent sent it; its first string is the key type
        QString comment; ///< empty when the agent's was not UTF-8
        friend bool operator==(const Identity &, const Identity &) = default;
    };

    /// Why a request failed; no text of its own: the sign-in names it to the person.
    enum class Failure {
        unavailable, ///< no socket, a path too long, a refused connection, a read or write failed or timed out
        refused,     ///< the agent refused a request it understood (never from the listing)
        malformed,   ///< a reply too short, too long or not of the kind asked for
    };

    static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(60);
    /// The longest socket path used, in bytes: the smallest room any system's address has.
    static constexpr qsizetype kMaxSocketPathBytes = 103;

    explicit SSHAgentClient(QString socketPath, std::chrono::milliseconds timeout = kTimeout);

    /// Where the agent's socket is: from the first IdentityAgent line of the SSH client's
    /// configuration text (nullopt when there is none to read), else from SSH_AUTH_SOCK. Host and
    /// Match blocks, Include lines and "%" tokens are not interpreted. Nullopt means no agent.
    /// Pure but for reading the user database for a "~user" path.
    static std::optional<QString> socketPath(const QProcessEnvironment &environment,
                                             const std::optional<QString> &sshConfig);

    const QString &socketPath() const { return m_socketPath; }

    /// The agent's keys, in the order it lists them (possibly none).
    std::expected<QList<Identity>, Failure> identities() const;

    /// Sends one message body and returns one reply body (the frames' lengths are added and
    /// removed here). A reply frame of 0 bytes or of 1 MiB or more is `malformed`, unread.
    std::expected<QByteArray, Failure> exchange(const QByteArray &message) const;

private:
    QString m_socketPath;
    std::chrono::milliseconds m_timeout;
};

} // namespace wf
