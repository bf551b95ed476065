#pragma once

#include "platform/GvfsMounts.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace wf::platform {

/// Why GVfs could not mount or list a share.
struct MountFailure {
    enum class Kind {
        failed,          ///< number: a Darwin error number (darwinErrorNumber())
        backendsMissing, ///< GVfs's daemon or its smb and dav backends are not here
        fuseMissing,     ///< mounted, but GVfs's FUSE part gives it no folder
    };
    Kind kind = Kind::failed;
    int number = 0;
    QString message; ///< GIO's own text, for the log (it never holds a password)
    QString mountedFolder; ///< with ALREADY_MOUNTED: the local folder of the mount that is there, when GIO names it

    static MountFailure failed(int number, const QString &message = {}) { return {Kind::failed, number, message, {}}; }

    /// The failure a GIO error stands for: `code` is a GIOErrorEnum value. Pure.
    static MountFailure fromGio(int code, const QString &message);

    friend bool operator==(const MountFailure &, const MountFailure &) = default;
};

/// What a mount operation may answer when GVfs asks for a sign-in. Held in memory only.
struct ShareCredentials {
    std::optional<QString> user;     ///< "ann", "DOMAIN\ann" or "DOMAIN/ann"; none: a guest when allowed
    std::optional<QString> password;
    /// Give nothing of the person's: a guest sign-in where GVfs offers one, every other
    /// question aborted, so only what GVfs holds itself for the server is used.
    bool guestOnly = false;
};

/// Mounts, lists and unmounts GVfs shares through GIO's API, on a thread of its own that runs
/// its own main context: no GIO call ever runs on the GUI thread, and a server that stops
/// answering holds up only this thread's callbacks, never a caller (each call has a time limit).
///
/// GVfs asks its questions through a mount operation. The first password question is answered
/// with what the caller gave (user, domain, password, or a guest sign-in), and GVfs is told never
/// to save the password; a second password question (the first answer was refused), every other
/// question and every list of processes are aborted. The user name never goes into a URI, so a
/// share has one mount whoever asks. Futures finish on the mounter's thread.
class ShareMounter
{
public:
    using Mounted = std::expected<QString, MountFailure>;
    using Counted = std::expected<int, MountFailure>;
    using Unmounted = std::expected<void, QString>;

    static constexpr std::chrono::seconds kMountLimit{90};
    static constexpr std::chrono::seconds kUnmountLimit{30};

    /// The process's mounter, made on first use, living as long as the process.
    static ShareMounter &shared();

    /// Whether GVfs can mount shares here: a session bus, and "smb" and "dav" among the VFS's
    /// schemes (GIO_USE_VFS=local takes them away).
    bool isAvailable();

    /// Mounts the share at `uri` (smb://, dav://, davs://, without a user) and answers the local
    /// folder of the mount's root. An already mounted share answers ALREADY_MOUNTED (17), with
    /// that mount's folder when GIO finds it. A mount
    /// with no local folder is unmounted again and fails with fuseMissing.
    QFuture<Mounted> mount(const QString &uri, const ShareCredentials &credentials);
    /// How many entries the folder at `uri` holds, listed through GIO (never a FUSE folder).
    QFuture<Counted> countEntries(const QString &uri);
    /// Unmounts the mount serving `uri`, without forcing: a question ("in use") is answered no.
    QFuture<Unmounted> unmount(const QString &uri);
    /// The same for a mount of the tracker's list, by the share's URI built from its spec.
    QFuture<Unmounted> unmount(const GvfsMounts::Mount &mount);

    /// The URI GIO finds a tracker mount by: smb://[user@]server[:port]/share/ for an SMB share,
    /// dav[s]://[user@]host[:port]<prefix> for WebDAV (the user only when its spec has one);
    /// empty for other kinds. Pure.
    static QString uriOf(const GvfsMounts::Mount &mount);

    /// Questions seen and aborted, and mounts started, since the process began (tests).
    struct Counts {
        int passwordQuestions = 0;
        int aborted = 0;
        int mountCalls = 0;
        int unmountCalls = 0;
    };
    Counts counts() const;
    /// Makes every unmount fail with `text` before GIO is asked (tests); none goes back.
    void setUnmountFailureForTesting(std::optional<QString> text);
    /// Shortens the time limits (tests); none goes back to kMountLimit and kUnmountLimit.
    void setLimitsForTesting(std::optional<std::chrono::milliseconds> mount, std::optional<std::chrono::milliseconds> unmount);

    struct Thread; // the GIO side, defined with the mounter

private:
    ShareMounter();
    ~ShareMounter() = delete; // lives for the process, with its thread

    Thread *m_thread;
};

} // namespace wf::platform
