#pragma once

#include "model/MountTable.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>

class QSocketNotifier;

namespace wf::platform {
class GvfsMounts;
}

namespace wf {

/// Tells the app when a volume is mounted or unmounted.
///
/// The kernel flags /proc/self/mountinfo as changed (an exceptional condition on its file
/// descriptor) whenever the process's mount table changes; the watcher then reads the table
/// again, compares the volumes in it with the ones it saw before, drops the shared mount
/// table's cache and posts, on the notification bus, "Wrenfold.volumeDidUnmount" for every
/// volume that went and "Wrenfold.volumeDidMount" for every volume that came, each with the
/// mount point's file URL as its object, in path order.
///
/// Only volumes count: a block device under "/dev/" other than a squashfs image (snap and
/// live-system images are not volumes a person handles), or a network file system (cifs, smb3,
/// nfs, nfs4, ceph, 9p, fuse.sshfs, fuse.rclone, davfs). Bind mounts of the system, proc, tmpfs
/// and the like change nothing.
///
/// GVfs shares count too: they do not change mountinfo, so the watcher also follows
/// platform::GvfsMounts, and a share that comes or goes is announced with its folder.
///
/// GUI thread. Reading the table is one small procfs read and never touches a mounted file
/// system, so a hung share cannot stall it.
class MountWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDidMount[] = "Wrenfold.volumeDidMount";
    static constexpr char kDidUnmount[] = "Wrenfold.volumeDidUnmount";

    /// Watches `mountInfoPath` from now on; the volumes mounted at this moment are the starting
    /// point and are not announced. A path that cannot be opened leaves the watcher idle (a
    /// test may still call rescan()).
    /// GVfs shares come from `gvfs` (the process's list when nullptr; none without one).
    explicit MountWatcher(const QString &mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
                          QObject *parent = nullptr, platform::GvfsMounts *gvfs = nullptr);
    ~MountWatcher() override;

    /// The process's watcher of its own mount table, started on first use.
    static MountWatcher &shared();

    /// Whether an entry of the mount table is a volume in the sense above. Pure.
    static bool isVolume(const MountEntry &entry);

    /// Reads the table again and announces the differences. The kernel's notice ends here; tests
    /// that edit a fixture call it themselves.
    void rescan();

    /// The volume mount points seen at the last read, normalized: mountinfo's volumes and the
    /// GVfs shares.
    QSet<QString> volumeMountPoints() const { return m_points; }

private:
    QSet<QString> readVolumeMountPoints() const;

    QString m_mountInfoPath;
    platform::GvfsMounts *m_gvfs = nullptr;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QSet<QString> m_points;
};

} // namespace wf
