#pragma once

#include "model/locations/RemoteConnection.h"
#include "platform/CancelToken.h"
#include "remote/HostKey.h"
#include "remote/RemoteError.h"
#include "remote/ssh/LibSsh.h"
#include "remote/ssh/OpenSSHPrivateKeyFile.h"
#include "remote/ssh/SFTPEntries.h"
#include "remote/ssh/SFTPPipe.h"
#include "remote/ssh/SecretBytes.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wf {

class SFTPStallWatch;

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

/// How a transfer reports, stops and makes room for other requests. Provider's thread.
struct SFTPTransferHooks {
    std::function<void(qint64)> progress;
    platform::CancelToken cancel;
    bool throttled = false;
    /// Whether the session is being closed: the transfer stops before its next chunk.
    std::function<bool()> closing;
    /// A download's whole size as the caller saw it; none: the link asks the server first.
    std::optional<qint64> expectedSize;
    /// Runs once a download has failed or was cancelled, as soon as that is known and before
    /// the reads still outstanding are answered and the server's file is closed (which waits on
    /// the server): what the caller must not keep of a failed copy can go at once.
    std::function<void()> failed;
};

/// One signed-in SSH connection with two SFTP channels: the main one (libssh's), opened with the
/// connection, for listings, folders, modes and the keep-alive, each call waiting for its
/// answer; and a pipe of our own (SFTPPipe), opened at the first use, for transfers and the
/// attributes, dates and names they need, whose requests never wait for one another: several
/// files are on their way at once, their opens, reads, writes and closes overlapped. Every call
/// is made on the one thread that owns it (libssh sessions are not thread-safe); answers on the
/// pipe come in through pump().
///
/// Every request has a deadline: a server that leaves one unanswered for the stall time has its
/// socket shut down, the request fails with RemoteError::stoppedAnswering(), and the link is
/// dead. A request that failed because the connection died fails with network(54), never with a
/// stale SFTP status.
/// Paths are server paths as text, given to the server as their bytes (pathFromNative() form).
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

    template <typename T>
    using Outcome = std::expected<T, RemoteError>;

    // About 2 MiB of one file's reads in flight either way: with less, a big download waits on
    // the round trip between answers.
    static constexpr int kReadChunk = 32000;
    static constexpr int kReadWindow = 64;
    static constexpr int kWriteChunk = 32000;
    static constexpr int kWriteWindow = 16;
    static constexpr int kLargeWriteWindow = 8;
    /// Reads and writes of servers that announce "limits@openssh.com" (they take up to 255 KiB).
    static constexpr int kLargeReadChunk = 128 * 1024;
    static constexpr int kLargeReadWindow = 16;
    static constexpr int kLargeWriteChunk = 128 * 1024;
    static constexpr qsizetype kListingBound = 500000;

    /// Connects, checks the host key against the trust store before anything is sent in the
    /// user's name, signs in and opens the SFTP channel. A failed attempt leaves nothing open.
    static std::expected<std::unique_ptr<SFTPLink>, RemoteError> open(const Target &target, const SFTPCredentials &credentials,
                                                                         SFTPAlgorithmSet algorithms, const Settings &settings,
                                                                         SFTPSocketGuard &guard);

    ~SFTPLink();
    SFTPLink(const SFTPLink &) = delete;
    SFTPLink &operator=(const SFTPLink &) = delete;

    /// Whether a request found the connection gone (or stalled): nothing more can go over it.
    bool isDead() const { return m_dead; }

    /// The server's canonical form of `path`; none on any failure.
    std::optional<QString> canonicalPath(const QString &path);
    /// Asks for the attributes of "." and ignores the answer: traffic on an idle connection.
    void keepAlive();

    /// The attributes of what `path` names, links followed (or, with `followLinks` false, the
    /// link itself).
    Outcome<SFTPAttributes> stat(const QString &path, bool followLinks = true);
    /// The folder's entries in the server's order, "." and ".." included; at kListingBound
    /// entries the listing stops with network(EMSGSIZE), its folder handle closed.
    Outcome<QList<SFTPAttributes>> readFolder(const QString &path);
    /// Whether the folder can be opened for listing.
    bool opensAsFolder(const QString &path);
    Outcome<void> setPermissions(const QString &path, quint32 mode);
    Outcome<void> makeFolder(const QString &path, quint32 mode);
    Outcome<void> removeFolder(const QString &path);

    template <typename T>
    using Then = std::function<void(Outcome<T>)>;

    // On the pipe: each answers through its `done` on the link's thread, at a later pump() or
    // at once when it cannot be sent.
    void stat(const QString &path, bool followLinks, Then<SFTPAttributes> done);
    void setTimes(const QString &path, qint64 accessed, qint64 modified, Then<void> done);
    /// A plain rename, which a version 3 server never lets replace anything.
    void rename(const QString &path, const QString &newPath, Then<void> done);
    void removeFile(const QString &path, Then<void> done);

    /// Starts copying the remote file from `offset` into the local one: the remote file is
    /// opened first, so a refusal leaves the local file untouched; then the local file (created
    /// at offset 0) is cut at `offset` and continued in file order. What was written is always
    /// a prefix.
    void download(const QString &path, const QString &localFile, qint64 offset, SFTPTransferHooks hooks, Then<void> done);
    /// Starts copying the local file from `offset` into the remote one, which is created when
    /// missing and cut first only at offset 0. The server writes in the order asked, so what it
    /// holds is always a prefix.
    void upload(const QString &localFile, const QString &path, qint64 offset, SFTPTransferHooks hooks, Then<void> done);
    /// The transfers under way.
    std::size_t runningTransfers() const { return m_running.size(); }
    /// Whether requests on the pipe wait for their answers.
    bool isWaiting() const;
    /// Runs what waits on the answers that came; when none came and some are awaited, first
    /// waits up to `wait` for one, or for `wakeFd` to be readable (when not -1). A transfer's
    /// cancel or the session's close is seen here too.
    void pump(std::chrono::milliseconds wait, int wakeFd);

    /// Tests shorten the stall time (60 s) and the listing bound; zero restores either.
    static void setLimitsForTesting(std::chrono::milliseconds stall, qsizetype listingBound);

private:
    class Transfer;
    class Download;
    class Upload;

    SFTPLink(libssh::Session session, libssh::SftpSession sftp, int fd, int libsshFd, SFTPSocketGuard &guard);

    /// The error of the request that just failed on `channel`.
    RemoteError failure(sftp_session_struct *channel);
    static void clearStatus(sftp_session_struct *channel);
    /// The bytes of a path for a request: `notConnected` once the link is dead, `unsafeName`
    /// when the path holds what no path can.
    Outcome<QByteArray> requestPath(const QString &path) const;
    /// One request on the main channel that answers SSH_OK or an error.
    Outcome<void> request(const QString &path, const std::function<int(const char *)> &call);
    /// The pipe, opened at the first call.
    Outcome<SFTPPipe *> pipe();
    /// Sends on the pipe; false when it cannot (pipeError() tells why).
    bool send(SFTPPipe::Request type, const QByteArray &body, SFTPPipe::Handler handler);
    /// Why the pipe failed; the link is dead from then on.
    RemoteError pipeError();
    /// The error of a STATUS answer (or of an answer of the wrong kind).
    RemoteError answerError(const SFTPPipe::Reply &reply);
    /// A request on the pipe that answers a STATUS alone: the path, then `rest`.
    void request(SFTPPipe::Request type, const QString &path, const QByteArray &rest, Then<void> done);
    void startTransfer(std::shared_ptr<Transfer> transfer);
    /// Lets each transfer see a cancel or a close, and forgets those that ended.
    void tickTransfers();
    static std::chrono::milliseconds stallTime();
    static qsizetype listingBound();
    bool writesLargeChunks();

    libssh::Session m_session;
    libssh::SftpSession m_sftp;
    std::unique_ptr<SFTPPipe> m_pipe;
    std::vector<std::shared_ptr<Transfer>> m_running;
    std::chrono::steady_clock::time_point m_lastAnswer;
    std::optional<RemoteError> m_pipeError;
    bool m_closingDown = false;
    int m_fd = -1;       ///< ours, closed by us alone
    int m_libsshFd = -1; ///< the copy libssh was handed (see endLibsshSession())
    SFTPSocketGuard &m_guard;
    std::unique_ptr<SFTPStallWatch> m_watch;
    bool m_dead = false;
    std::optional<bool> m_largeWrites;
};

/// The TCP connection of an attempt, made here rather than by libssh so that it can be shut
/// down from another thread and its failures carry their errno: each address of the host in
/// turn, within `timeout` in all. The socket is held by `guard` when this returns it.
std::expected<int, RemoteError> connectSFTPSocket(const QString &bareHost, int port, std::chrono::milliseconds timeout,
                                                  SFTPSocketGuard &guard);

} // namespace wf
