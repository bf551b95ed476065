#pragma once

#include "model/locations/RemoteConnection.h"
#include "remote/HostKey.h"
#include "remote/RemoteError.h"
#include "remote/ssh/LibSsh.h"
#include "remote/ssh/OpenSSHPrivateKeyFile.h"
#include "remote/ssh/SecretBytes.h"

#include <QtCore/QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace wf {

/// The algorithm lists one connection attempt offers: the modern ones, or those with the older
/// methods appended after them for servers that know nothing newer.
enum class SFTPAlgorithmSet { standard, legacy };

/// What libssh reports (its error code and text: it tells failures apart only by text) as the
/// remote layer's error. A key exchange that found nothing in common is unsupportedEncryption.
/// Pure; any thread.
RemoteError classifyLibsshFailure(int code, const QString &text);

/// The socket of one connection attempt, held so that another thread can shut it down: a close
/// or a provider going away ends the attempt's blocking calls at once. Any thread.
class SFTPSocketGuard
{
public:
    /// Takes the socket in; answers false (and the caller closes it) once closeDown() ran.
    bool hold(int fd);
    /// Forgets the socket before whoever owns it closes it, so that its number, once reused,
    /// is never shut down by mistake.
    void release();
    /// Shuts the held socket down, and every later one at once.
    void closeDown();
    bool isClosing() const;

private:
    mutable std::mutex m_mutex;
    int m_fd = -1;
    bool m_closing = false;
};

/// What one attempt signs in with, ready before any traffic.
struct SFTPCredentials {
    RemoteAuthMethod method = RemoteAuthMethod::password;
    QString user;
    SecretBytes password; ///< UTF-8, for password sign-in; libssh is the only one to read it
    std::shared_ptr<const OpenSSHPrivateKeyFile::Key> key;
    QString agentSocket;
};

/// One signed-in SSH connection and its SFTP channel. Every call is made on the one thread that
/// owns it (libssh sessions are not thread-safe).
class SFTPLink
{
public:
    struct Target {
        QString host;     ///< as saved: what trust is asked under
        QString bareHost; ///< without IPv6 brackets: what is connected to
        int port = 22;
    };
    struct Settings {
        std::chrono::milliseconds timeout = std::chrono::seconds(30);
        QString knownHostsFile; ///< an empty file, so that no known_hosts steers libssh
    };

    /// Connects, checks the host key against the trust store before anything is sent in the
    /// user's name, signs in and opens the SFTP channel. A failed attempt leaves nothing open.
    static std::expected<std::unique_ptr<SFTPLink>, RemoteError> open(const Target &target, const SFTPCredentials &credentials,
                                                                         SFTPAlgorithmSet algorithms, const Settings &settings,
                                                                         SFTPSocketGuard &guard);

    ~SFTPLink();
    SFTPLink(const SFTPLink &) = delete;
    SFTPLink &operator=(const SFTPLink &) = delete;

    /// The server's canonical form of `path`; none on any failure.
    std::optional<QString> canonicalPath(const QString &path);
    /// Asks for the attributes of "." and ignores the answer: traffic on an idle connection.
    void keepAlive();

private:
    SFTPLink(libssh::Session session, libssh::SftpSession sftp, int fd, SFTPSocketGuard &guard);

    libssh::Session m_session;
    libssh::SftpSession m_sftp;
    int m_fd = -1; ///< ours: libssh never closes a socket it was handed
    SFTPSocketGuard &m_guard;
};

/// The TCP connection of an attempt, made here rather than by libssh so that it can be shut
/// down from another thread and its failures carry their errno: each address of the host in
/// turn, within `timeout` in all. The socket is held by `guard` when this returns it.
std::expected<int, RemoteError> connectSFTPSocket(const QString &bareHost, int port, std::chrono::milliseconds timeout,
                                                  SFTPSocketGuard &guard);

} // namespace wf
