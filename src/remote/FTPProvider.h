#pragma once

#include "remote/RemoteSession.h"
#include "remote/ftp/FTPCertificates.h"
#include "remote/ftp/FTPDeadlines.h"
#include "remote/ftp/FTPReplies.h"
#include "remote/ftp/NetworkChannel.h"
#include "remote/ftp/TransactionGate.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSemaphore;
class QTimer;

namespace wf {

class FTPListingParser;

/// A session with an FTP or FTPS server: one control connection, spoken on one command at a
/// time, with its sign-in, keep-alive and the switch to a shared TLS session for servers that
/// demand one.
///
/// Threads: the provider owns a thread of its own ("app.wrenfold.ftp"); its channels, timers and
/// gate live there and every call runs there as a coroutine, finishing its future there. The
/// RemoteSession calls and connect() may come from any thread. The members marked "provider's
/// thread" serve the listing and transfers, which run there too. Destroy it from any other thread
/// (make() takes care of that): a call still pending then fails with `cancelled`.
///
/// Passwords: kept only for signing in again during the switch to a shared TLS session, cleared
/// by close(), never logged (a debug line reads "PASS ****") and never part of an error.
class FTPProvider final : public RemoteSession
{
public:
    using Security = NetworkChannel::Security;

    /// `sharesTLSSession`: control and data connections share one TLS session from the start.
    FTPProvider(RemoteConnection connection, bool sharesTLSSession);
    /// A provider whose last owner may let go on any thread, its own included.
    static std::shared_ptr<FTPProvider> make(RemoteConnection connection, bool sharesTLSSession);
    ~FTPProvider() override;
    FTPProvider(const FTPProvider &) = delete;
    FTPProvider &operator=(const FTPProvider &) = delete;

    const RemoteConnection &connection() const { return m_connection; }
    /// Connects and signs in with `password` ("" when there is none). Any thread.
    QCoro::Task<std::expected<void, RemoteError>> connect(QString password);

    Result<QList<FileItem>> list(const QString &path) override;
    Result<std::optional<qint64>> size(const QString &path) override;
    QFuture<std::optional<QDateTime>> modificationDate(const QString &path) override;
    QFuture<void> setModificationDate(const QDateTime &date, const QString &path) override;
    QFuture<bool> isFolder(const QString &path) override;
    using RemoteSession::download;
    using RemoteSession::upload;
    Result<QUrl> download(const QString &path, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, const TransferOptions &options) override;
    bool supportsResume() const override { return m_supportsResume.load(); }
    Result<void> download(const QString &path, const QUrl &localFile, qint64 offset, const TransferOptions &options) override;
    Result<void> upload(const QUrl &localFile, const QString &path, qint64 offset, const TransferOptions &options) override;
    Result<void> setPermissions(int mode, const QString &path) override;
    Result<void> makeFolder(const QString &path) override;
    /// Never replaces: a name that is there already fails with alreadyExists.
    Result<void> rename(const QString &path, const QString &newPath) override;
    Result<void> remove(const QString &path, bool isFolder) override;
    QFuture<void> close() override;
    QFuture<std::optional<int>> permissions(const QString &path) override;
    /// The folder the server signed us in to, as PWD tells it before any CWD; learned once.
    QFuture<std::optional<QString>> homePath() override;
    /// FTP servers differ in what RNTO does to a name that is taken.
    bool canReplaceAtomically() const override { return false; }
    Result<void> replace(const QString &path, const QString &withPath) override;

    /// What FEAT told at the last sign-in; any thread.
    bool sharesTLSSession() const { return m_sharesTLSSession.load(); }
    std::optional<bool> supportsMLSD() const;
    bool supportsMFMT() const { return m_supportsMFMT.load(); }
    bool supportsMLST() const { return m_supportsMLST.load(); }
    /// Whether a control channel is held (a cancelled one counts). Any thread.
    bool hasControlChannel() const { return m_hasControl.load(); }

    /// Which TLS a record gets: ftps on a saved port of exactly 990 is implicit, other ftps
    /// explicit (AUTH TLS); ftp is plain, on 990 too. Pure.
    static Security securityOf(const RemoteConnection &connection);
    /// Whether an error means the server demands that data connections resume the control
    /// connection's TLS session. Pure.
    static bool needsSessionReuse(const RemoteError &error);
    static void rememberSessionReuse(const QString &key);
    static void forgetSessionReuse(const QString &key);

    // ---- Provider's thread -------------------------------------------------------------------
    template<typename T>
    using Outcome = std::expected<T, RemoteError>;
    using Operation = std::function<QCoro::Task<Outcome<void>>()>;

    /// One command line, refused before sending when it holds CR, LF or NUL; in ISO Latin-1 when
    /// it names a path a listing read as Latin-1.
    QCoro::Task<Outcome<void>> sendCommand(QString text);
    /// The bytes of one command line as sendCommand() sends them.
    Outcome<QByteArray> commandLine(const QString &text) const;
    /// The next line up to CR LF.
    QCoro::Task<Outcome<QString>> readLine();
    /// The next complete reply.
    QCoro::Task<Outcome<FTPReply>> readReply();
    /// One exchange under the gate: a code outside `expected` fails with ftp(code, text); the
    /// step's deadline cancels the channel.
    QCoro::Task<Outcome<FTPReply>> command(QString text, QList<int> expected,
                                           FTPDeadlines::Step step = FTPDeadlines::Step::serverReply);
    /// As command(), for a question that changes nothing (SIZE, MDTM): questions that wait
    /// for the gate together go out in one write, their answers read in order, so that a
    /// folder's files cost one round trip for their questions rather than one each.
    QCoro::Task<Outcome<FTPReply>> question(QString text, QList<int> expected);
    /// As command(), for a caller that holds the gate already.
    QCoro::Task<Outcome<FTPReply>> exchange(QString text, QList<int> expected,
                                            FTPDeadlines::Step step = FTPDeadlines::Step::serverReply);
    TransactionGate &gate() { return m_gate; }
    /// Runs `operation`; on FTPS, when it fails because the server demands TLS session reuse,
    /// signs in again sharing one TLS session and runs it once more.
    QCoro::Task<Outcome<void>> retryingWithSessionReuse(Operation operation);
    /// A server path whose listing was not UTF-8: commands naming it go out in ISO Latin-1.
    void addLegacyPath(const QString &path);

    /// Whether data connections go through EPSV: exactly when the control connection reached an
    /// IPv6 address.
    bool usesExtendedPassiveMode() const;
    /// EPSV or PASV (the caller holds the gate): the data port. The address inside a PASV reply is
    /// never used; data connections go to the control connection's peer.
    QCoro::Task<Outcome<quint16>> enterPassiveMode(FTPDeadlines::Step step = FTPDeadlines::Step::passiveMode);
    /// Makes, but does not open, the channel of one data connection to `port`.
    std::shared_ptr<FTPChannel> openDataConnection(quint16 port);
    /// Opens a data channel; `commandSent`: the transfer command is on the wire already, so a
    /// server that refuses the connection has said why on the control connection.
    QCoro::Task<Outcome<void>> startDataConnection(std::shared_ptr<FTPChannel> channel, bool commandSent,
                                                   platform::CancelToken cancel);
    /// Runs `command`, whose answer comes on a data connection (a listing), under the gate and
    /// inside the reuse switch: every byte of it, as one Chunk, at most FTPChannel's
    /// receiveToEndLimit (past it: network EMSGSIZE).
    QCoro::Task<Outcome<FTPChannel::Chunk>> fetchData(QString command);
    /// The entries of the folder `path`: MLSD while the server may speak it (as FEAT and earlier
    /// listings tell), else LIST, whose links to folders come back as folders. Nothing partial:
    /// a failure is the exchange's own.
    QCoro::Task<Outcome<QList<FileItem>>> fetchListing(QString path);
    /// Downloads with `command` (a complete RETR) into `localFile` from `offset`, under the gate.
    QCoro::Task<Outcome<void>> receiveFile(QString command, QString localFile, qint64 offset, TransferOptions options);
    /// Uploads `localFile` from `offset` to `path`, under the gate.
    QCoro::Task<Outcome<void>> sendFile(QString localFile, QString path, qint64 offset, TransferOptions options);
    /// Tears down the running transfer's data channel and the control channel (no ABOR: a server
    /// busy sending would answer it late or never). Later calls fail as a dropped connection.
    void cancelTransfer();
    /// Whether a transfer holds a data channel. Any thread; for tests.
    bool hasActiveDataForTesting() const { return m_hasActiveData.load(); }

    /// Runs `work` on the provider's thread as one of its calls. For tests.
    QFuture<Outcome<FTPReply>> runOnThreadForTesting(std::function<QCoro::Task<Outcome<FTPReply>>(FTPProvider &)> work);

private:
    template<typename T>
    QFuture<T> launch(std::function<QCoro::Task<T>()> work, T whenGone);
    void shutDown();
    void post(std::function<void()> function);

    QCoro::Task<Outcome<void>> signIn(QString password);
    QCoro::Task<Outcome<void>> connectAttempt(QString password);
    QCoro::Task<Outcome<void>> openControl(std::shared_ptr<FTPChannel> channel, bool explicitExchange);
    std::shared_ptr<FTPChannel> makeControlChannel(quint16 port);
    /// The trust rule of every channel, keeping the fingerprint and concerns of what it saw.
    CertificateCheck capturingCertificateCheck();
    /// untrustedCertificate for the certificate the last check saw.
    RemoteError untrustedCapturedCertificate() const;
    void setControl(std::shared_ptr<FTPChannel> channel);
    void dropControl();
    void startKeepAlive();
    void stopKeepAlive();
    void keepAliveTurn();
    QCoro::Task<> keepAliveExchange();
    QCoro::Task<Outcome<void>> closeOnThread();
    /// SIZE, then CWD when SIZE gave no number: whether something is at `path`, and whether it is
    /// a folder. `holdsGate`: the caller holds the gate already.
    struct Probe {
        bool exists = false;
        bool isFolder = false;
    };
    QCoro::Task<Probe> probe(QString path, bool holdsGate);
    QCoro::Task<Outcome<FTPReply>> commandOrExchange(QString text, QList<int> expected, bool holdsGate);

    /// A listing's bytes as records; entries read as ISO Latin-1 come last, and their paths join
    /// the legacy paths.
    QList<FileItem> parseListing(const QByteArray &bytes, FTPListingParser &parser, bool isMLSD);
    QCoro::Task<Outcome<void>> transfer(platform::CancelToken cancel, Operation body);
    QCoro::Task<Outcome<void>> fetchBody(QString command, QByteArray *collected);
    QCoro::Task<Outcome<void>> fetchSteps(QString command, QByteArray *collected, std::shared_ptr<FTPChannel> *data, bool *started);
    /// Sends `command` and opens `data` in the order the scheme wants.
    QCoro::Task<Outcome<void>> sendAndOpen(QString command, std::shared_ptr<FTPChannel> data, platform::CancelToken cancel);
    QCoro::Task<Outcome<void>> receiveBody(QString command, QString localFile, qint64 offset, TransferOptions options);
    QCoro::Task<Outcome<void>> sendBody(QString localFile, QString path, qint64 offset, TransferOptions options);
    /// The next control reply, within the step's deadline.
    QCoro::Task<Outcome<FTPReply>> replyWithin(FTPDeadlines::Step step);
    /// replyWithin(), failing with the server's answer unless its code is `expected`: the start
    /// (1xx) and the end (2xx) of a transfer.
    /// `seen`, when given, receives the reply.
    QCoro::Task<Outcome<void>> transferReplyWithin(FTPDeadlines::Step step, bool (*expected)(int code), FTPReply *seen = nullptr);
    QCoro::Task<Outcome<void>> sendWithin(QString text, FTPDeadlines::Step step);
    /// After a data channel broke under a running upload: the server's own refusal when it gave
    /// one on the control connection (a code of 400 or more) within a few seconds, else `broken`.
    QCoro::Task<RemoteError> serversReasonOr(RemoteError broken);
    /// The next chunk of a data channel. `idle` bounds the wait since the last byte; past it the
    /// read fails with "Timed out: <step>" and both channels go.
    QCoro::Task<Outcome<FTPChannel::Chunk>> receiveWithin(std::shared_ptr<FTPChannel> channel, FTPDeadlines::Step idle);
    /// A time-out in a transfer: every channel goes, since the server's state is unknown.
    RemoteError transferTimedOut(FTPDeadlines::Step step);
    void setActiveData(std::shared_ptr<FTPChannel> channel);

    RemoteError errorOf(const FTPChannel::Failure &failure);
    RemoteError timedOut(FTPDeadlines::Step step) const;
    RemoteError protocolViolation();
    bool isEncodedAsLatin1(const QString &text) const;
    void activity(int kind, const QString &text, bool isError = false) const;
    QString user() const;

    const RemoteConnection m_connection;
    QThread m_thread;
    QObject *m_anchor = nullptr; // lives on m_thread: the target of every call posted there
    TransactionGate m_gate;

    struct Question {
        QString text;
        QList<int> expected;
        std::optional<Outcome<FTPReply>> answer;
    };
    static constexpr std::size_t kMostQuestionsAtOnce = 32;
    /// Sends the questions in one write and gives each its answer; the gate is held.
    QCoro::Task<> askTogether(std::vector<std::shared_ptr<Question>> batch);
    std::deque<std::shared_ptr<Question>> m_questions; // waiting for the gate, oldest first

    // Provider's thread only.
    std::shared_ptr<FTPChannel> m_control;
    std::shared_ptr<FTPChannel> m_activeData; // the running transfer's data channel
    bool m_transferStarted = false;           // the running transfer's 150 or 125 has come
    QByteArray m_controlBuffer;
    QString m_capturedFingerprint;
    CertificateConcerns m_capturedConcerns;
    QHostAddress m_resolvedHost;
    bool m_greetingNeverCame = false;
    QString m_password;
    std::unique_ptr<QTimer> m_keepAlive;
    std::optional<RemoteError> m_lastSharedTLSError; // the last failure of a shared-session TLS channel
    bool m_shuttingDown = false;
    int m_running = 0;
    QSemaphore *m_drainedSignal = nullptr; // released when the last call ends while the provider goes
    std::optional<QString> m_home;          // what PWD told on a connection that had not moved yet
    bool m_leftSignInFolder = false;        // a CWD went out on this control connection
    // The last folder whose listing told isFolder() the kinds of its items (name: is a folder),
    // kept a few seconds for the other items of one drag.
    struct ListedKinds {
        QString folder;
        QHash<QString, bool> isFolder;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<ListedKinds> m_listedKinds;

    std::atomic_bool m_sharesTLSSession;
    std::atomic_int m_supportsMLSD{-1}; // -1: not known
    std::atomic_bool m_supportsResume{false};
    std::atomic_bool m_supportsMFMT{false};
    std::atomic_bool m_supportsMLST{false};
    std::atomic_bool m_hasControl{false};
    std::atomic_bool m_hasActiveData{false};

    mutable QMutex m_legacyLock;
    QSet<QString> m_legacyPaths;
};

} // namespace wf
