#pragma once

#include "model/DeviceError.h"
#include "model/locations/RemoteScheme.h"
#include "remote/HostKey.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The one error value of everything remote: servers, their sessions and transfers, mounts and
/// phones. A plain value, any thread; two errors are equal when case and payload are.
///
/// No case holds a password, and every text it is given has the passwords of the URLs inside it
/// removed, so description() and debugDescription() are safe to show, copy and log.
/// Error numbers of `network` and `mountFailed` are Darwin numbers (platform::darwinErrorNumber()),
/// so that the support codes built from them read the same everywhere; `localFile` keeps the
/// Linux errno it met.
class RemoteError
{
public:
    enum class Kind {
        mountFailed,           ///< number: the mount's error number
        mountServiceMissing,   ///< number: the MountServicePart that is missing
        notImplementedYet,     ///< scheme
        keyFileMissing,        ///< path: the key file
        untrustedHostKey,      ///< host, hostKey, changed
        untrustedCertificate,  ///< host, fingerprint, changed
        ftp,                   ///< number: the reply code (-1: no reply); text: the reply text
        invalidURL,
        notConnected,
        sessionExpired,
        agentUnavailable,
        keyUnreadable,
        authenticationRejected,
        unsupportedEncryption,
        sftpStatus,            ///< number: the SFTP status; text: the server's message
        network,               ///< number: a network or SSH transport failure
        alreadyExists,         ///< path: something is at a name that had to be free
        localFile,             ///< number: the errno of this computer's own disk work; path
        unsafeName,            ///< text: a name from outside that cannot be used here
        tooDeep,               ///< a folder walk went deeper than 64 levels
        changedDuringCopy,     ///< path: an original that changed on its server while it was copied
        cutShort,              ///< path: a server file whose download ended early; received, expected: its bytes
        device,                ///< deviceError
        deviceFramework,       ///< text: another failure of the phone backend
        cancelled,
        other,                 ///< number: a code; text
    };

    static RemoteError mountFailed(int number) { return withNumber(Kind::mountFailed, number); }
    /// What of GVfs is missing for shares: its backends (nothing mounts), or its FUSE part
    /// (a share mounts but has no folder).
    enum class MountServicePart { backends = 1, fuse = 2 };
    static RemoteError mountServiceMissing(MountServicePart part) { return withNumber(Kind::mountServiceMissing, int(part)); }
    static RemoteError notImplementedYet(RemoteScheme scheme);
    static RemoteError keyFileMissing(const QString &path) { return withPath(Kind::keyFileMissing, path); }
    static RemoteError untrustedHostKey(const QString &host, const HostKey &key, bool changed = false);
    /// `expiredOn` and `issuedFor`: what else the person should hear of the certificate (it
    /// expired then; it is for that name, not for `host`).
    static RemoteError untrustedCertificate(const QString &host, const QString &fingerprint, bool changed = false,
                                            std::optional<QDateTime> expiredOn = std::nullopt, std::optional<QString> issuedFor = std::nullopt);
    static RemoteError ftp(int code, const QString &text);
    static RemoteError invalidURL() { return RemoteError(Kind::invalidURL); }
    static RemoteError notConnected() { return RemoteError(Kind::notConnected); }
    static RemoteError sessionExpired() { return RemoteError(Kind::sessionExpired); }
    static RemoteError agentUnavailable() { return RemoteError(Kind::agentUnavailable); }
    static RemoteError keyUnreadable() { return RemoteError(Kind::keyUnreadable); }
    static RemoteError authenticationRejected() { return RemoteError(Kind::authenticationRejected); }
    static RemoteError unsupportedEncryption() { return RemoteError(Kind::unsupportedEncryption); }
    static RemoteError sftpStatus(int status, const QString &text);
    static RemoteError network(int number) { return withNumber(Kind::network, number); }
    /// network(60) of a connection that was open and then left a request unanswered for the stall
    /// time: it reads as a server that stopped answering, not as one that never answered at all.
    static RemoteError stoppedAnswering();
    static RemoteError alreadyExists(const QString &path) { return withPath(Kind::alreadyExists, path); }
    static RemoteError localFile(int linuxErrno, const QString &path);
    static RemoteError unsafeName(const QString &name);
    static RemoteError tooDeep() { return RemoteError(Kind::tooDeep); }
    static RemoteError changedDuringCopy(const QString &path) { return withPath(Kind::changedDuringCopy, path); }
    /// A download that the server ended (as if complete) after `received` of the `expected` bytes
    /// it had announced for `path`.
    static RemoteError cutShort(const QString &path, qint64 received, qint64 expected);
    static RemoteError device(const DeviceError &error);
    static RemoteError deviceFramework(const QString &text);
    static RemoteError cancelled() { return RemoteError(Kind::cancelled); }
    static RemoteError other(int code, const QString &text);

    Kind kind() const { return m_kind; }
    /// The error number, reply code, status or code of the cases that carry one; 0 otherwise.
    int number() const { return m_number; }
    /// The reply, status, framework or other text, or the unsafe name; empty otherwise.
    const QString &text() const { return m_text; }
    /// The path of keyFileMissing, alreadyExists, localFile, changedDuringCopy and cutShort.
    const QString &path() const { return m_path; }
    /// The bytes a cutShort download received and the bytes announced for it; 0 for other cases.
    qint64 received() const { return m_received; }
    qint64 expected() const { return m_expected; }
    /// Whether a network error is a stall of an open connection (stoppedAnswering()).
    bool isStall() const { return m_stall; }
    /// The server of untrustedHostKey and untrustedCertificate.
    const QString &host() const { return m_host; }
    /// The key of untrustedHostKey.
    const std::optional<HostKey> &hostKey() const { return m_hostKey; }
    /// The fingerprint shown for untrustedHostKey and untrustedCertificate.
    QString fingerprint() const;
    /// When an untrustedCertificate's certificate expired, if it has.
    const std::optional<QDateTime> &expiredOn() const { return m_expiredOn; }
    /// The name an untrustedCertificate's certificate is for, when that is not the host.
    const std::optional<QString> &issuedFor() const { return m_issuedFor; }
    /// Whether the server's key or certificate differs from the one trusted before.
    bool changed() const { return m_changed; }
    RemoteScheme scheme() const { return m_scheme; }
    const std::optional<DeviceError> &deviceError() const { return m_device; }

    /// The text the person reads, translated when it is asked for.
    QString description() const;
    /// The technical detail for support: the case and its payload, as
    /// `RemoteError.ftp(530, "Login incorrect.")`.
    QString debugDescription() const;

    /// What a failed mount says, by its Darwin error number.
    static QString mountFailureText(int number);

    /// `text` with the password of every URL in it left out ("sftp://ann:pw@h/x" reads
    /// "sftp://ann@h/x"). Pure.
    static QString withoutPasswords(const QString &text);

    friend bool operator==(const RemoteError &, const RemoteError &) = default;

    // Copied and moved out of line: inlined into the coroutines that hand an error back
    // (co_return std::unexpected(...)), GCC takes the optional host key and device error for
    // uninitialised.
    RemoteError(const RemoteError &other);
    RemoteError(RemoteError &&other) noexcept;
    RemoteError &operator=(const RemoteError &other);
    RemoteError &operator=(RemoteError &&other) noexcept;
    ~RemoteError();

private:
    explicit RemoteError(Kind kind) : m_kind(kind) {}
    static RemoteError withNumber(Kind kind, int number);
    static RemoteError withPath(Kind kind, const QString &path);

    Kind m_kind;
    int m_number = 0;
    QString m_text;
    QString m_path;
    QString m_host;
    std::optional<HostKey> m_hostKey;
    QString m_fingerprint;
    bool m_changed = false;
    RemoteScheme m_scheme = RemoteScheme::sftp;
    std::optional<DeviceError> m_device;
    std::optional<QDateTime> m_expiredOn;
    std::optional<QString> m_issuedFor;
    qint64 m_received = 0;
    qint64 m_expected = 0;
    bool m_stall = false;
};

} // namespace wf
