#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace wf {

class MountSizes;

/// Which kind of share a mounted file system is, for reconnecting it.
enum class MountShareKind { none, smb, webdav };

/// One mounted file system as the kernel's mount table names it, or one share GVfs serves
/// below its FUSE root.
struct MountEntry {
    QString mountPoint;     ///< escapes decoded, every byte kept (platform::pathFromNative())
    QString fileSystemType; ///< "ext4", "nfs4", "fuse.sshfs", …; a GVfs share keeps "fuse.gvfsd-fuse"
    QString source;         ///< what is mounted: "/dev/sda1", "//nas/share", "server:/export", …
    quint64 device = 0;     ///< the st_dev its files carry (mountinfo's major:minor; 0 for a GVfs share)
    bool isLocal = true;    ///< false for a network file system (isNetworkFileSystem())
    bool isReadOnly = false; ///< "ro" among the mount's own or the super block's options
    MountShareKind shareKind = MountShareKind::none;
    QString gvfsType{};       ///< a GVfs share's type ("smb-share", "dav", "sftp"); empty otherwise
    qint64 totalBytes = 0;  ///< f_blocks × f_frsize, as last measured (0 before that)
    qint64 freeBytes = 0;   ///< f_bavail × f_frsize, as last measured

    friend bool operator==(const MountEntry &, const MountEntry &) = default;
};

/// The mounted file system that holds a path, with what tells a disk apart: its type and the
/// device number its files carry.
struct MountedFileSystem {
    QString mountPoint;     ///< normalized
    QString fileSystemType; ///< mountinfo's spelling
    quint64 device = 0;     ///< the st_dev of its files (mountinfo's major:minor)

    friend bool operator==(const MountedFileSystem &, const MountedFileSystem &) = default;
};

/// Every mounted file system, from /proc/self/mountinfo, and the shares GVfs serves below its
/// FUSE root (platform::GvfsMounts).
///
/// The table is cached for 2 s of a clock that keeps counting while the machine sleeps, so
/// that a share that went away during suspend is noticed on the first look after waking. Any
/// thread: the cache sits behind its own lock, and the table never takes another lock while
/// holding it (the GVfs list is copied before, sizes are measured after).
///
/// Sizes never make anyone wait: a local file system is measured with statvfs when its last
/// reading is 2 s old; network, FUSE and GVfs mounts are measured by MountSizes jobs on a pool
/// of their own, and a question answers their last values meanwhile.
class MountTable
{
public:
    /// A mounted SMB or WebDAV share as reconnecting remembers it.
    struct Share {
        QString mountPoint; ///< normalized
        QString source;

        friend bool operator==(const Share &, const Share &) = default;
    };

    /// Monotonic time that includes suspend (CLOCK_BOOTTIME).
    using Clock = std::function<std::chrono::nanoseconds()>;

    static constexpr std::chrono::seconds kCacheLifetime{2};

    explicit MountTable(QString mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                        Clock clock = bootTime);
    /// A table installed with setShared() takes itself out again, so that shared() never
    /// hands out a destroyed table (and its destroyed lock).
    ~MountTable();
    MountTable(const MountTable &) = delete;
    MountTable &operator=(const MountTable &) = delete;

    /// The process's table, or the one a test installed with setShared().
    static MountTable &shared();
    /// Replaces the process's table (not owned) until it is destroyed or replaced again;
    /// nullptr goes back to the system's.
    static void setShared(MountTable *table);

    /// The path without trailing "/" (a lone "/" stays). Pure.
    static QString normalizedPath(const QString &path);

    /// Every entry of a mountinfo text, in the kernel's order, with its device and flags (no
    /// sizes). Lines that do not parse are skipped. Pure.
    static std::vector<MountEntry> parseMountInfo(const QByteArray &text);

    /// Whether a file-system type (mountinfo's spelling) reaches its data over the network.
    static bool isNetworkFileSystem(const QString &type);
    /// The share kind of a file-system type, or of a GVfs share's type when `gvfsType` is set.
    /// Pure.
    static MountShareKind shareKindOf(const QString &fileSystemType, const QString &gvfsType = {});
    /// Whether an entry is GVfs's FUSE root itself (no share of its own). Pure.
    static bool isGvfsRoot(const MountEntry &entry);
    /// A network mount's name, wherever a location is named: the share of an "//host/share…"
    /// source, the last component of a URL source's path (its host when the path is empty or
    /// "/"), else the mount point's last component ("/" stays "/"). A GVfs share's FUSE folder
    /// ("smb-share:server=…") is never its name. A share is written as the person or the server
    /// gave it where the process heard of that name (platform/ShareNameBook.h): GVfs lower-cases
    /// it. Any thread.
    static QString shareName(const MountEntry &entry);

    static std::chrono::nanoseconds bootTime();

    /// Mount points of the network file systems (GVfs shares included) and of autofs other
    /// than "/", normalized, in table order: where walks and watchers stop (touching an autofs
    /// point may start a mount that hangs). Read again when `refresh` is set, on first use, or
    /// when the last read is older than kCacheLifetime; an unreadable table gives an empty
    /// list. Costs one small procfs read at most.
    QStringList networkMountPoints(bool refresh = false);

    /// For a file URL, the first network mount point that is its path or an ancestor of it.
    std::optional<QString> networkMountPoint(const QUrl &url, bool refresh = false);
    /// The same for a path already in canonical form (no URL to convert on hot paths).
    std::optional<QString> networkMountPointOfPath(const QString &canonicalPath, bool refresh = false);

    /// The file system mounted at exactly this canonical path (the last one mounted there when
    /// several are stacked), or nothing when the path is no mount point. Same cache as
    /// networkMountPoints(); mountinfo's entries only, without sizes (it serves per-item work).
    std::optional<MountEntry> mountEntry(const QString &path, bool refresh = false);

    /// Every entry of the table, in the kernel's order (stacked mounts included), each GVfs
    /// share just before its FUSE root, with sizes (see the class). Same cache as
    /// networkMountPoints().
    std::vector<MountEntry> entries(bool refresh = false);

    /// Not local, not autofs, and not GVfs's FUSE root: one entry per share. Reads afresh.
    std::vector<MountEntry> networkEntries();
    /// The SMB and WebDAV shares among the entries, in table order.
    std::vector<Share> networkShares();
    /// The mount point holding the home folder ("/" when none holds it), from the table alone.
    QString startupVolume();
    /// The sizes' bookkeeping of this table.
    MountSizes &sizes() { return *m_sizes; }

    /// Of these entries, the one holding a canonical path as written: the longest mount point
    /// that is the path or an ancestor of it, the last mounted when several share it. Pure.
    static const MountEntry *entryHolding(const std::vector<MountEntry> &entries, const QString &canonicalPath);

    /// Forgets the cached table, so that the next question reads it again (after a mount or
    /// an unmount was seen).
    void invalidate();

    /// Every mounted file system of a mountinfo text with its device, in the kernel's order.
    /// Pure.
    static std::vector<MountedFileSystem> parseMountedFileSystems(const QByteArray &text);

    /// The file system holding a path: of the mount points that are the path or an ancestor
    /// of it, the longest (the last mounted when several share it). The path is taken as
    /// written: symbolic links are the caller's to resolve. Nothing when the table cannot be
    /// read. Reads the table on every call (one small procfs read, never the path itself).
    std::optional<MountedFileSystem> fileSystemHolding(const QString &path) const;

private:
    /// Reads the table again when `refresh` is set or the cache is stale; m_lock held.
    void readIfStale(bool refresh);
    struct GvfsSnapshot; // the GVfs list as copied before the lock, defined with the table
    static GvfsSnapshot gvfsSnapshot();
    /// m_entries with GVfs's shares placed before their roots; m_lock held. Faults of a list
    /// not logged yet go to `faults`, for the caller to log once the lock is released.
    std::vector<MountEntry> withShares(const GvfsSnapshot &gvfs, QStringList *faults) const;
    void logFaults(quint64 generation, const QStringList &faults);

    const QString m_mountInfoPath;
    const Clock m_clock;
    std::unique_ptr<MountSizes> m_sizes;

    std::mutex m_lock;
    std::vector<MountEntry> m_entries;
    QStringList m_cached;
    std::optional<std::chrono::nanoseconds> m_readAt;
    quint64 m_cachedGeneration = 0; ///< the GVfs list m_cached was made with
    std::atomic<quint64> m_loggedGeneration{0};
};

/// Whether a location is the virtual Network page ("/__wrenfold__/Network") or lies inside it.
bool isNetworkPageLocation(const QUrl &url);
/// Whether a location lies inside the Network page (a computer found on the network), not the
/// page itself. Pure; any thread.
bool isInsideNetworkPage(const QUrl &url);
/// The location of the Network page. Pure; any thread.
QUrl networkPageURL();

} // namespace wf
