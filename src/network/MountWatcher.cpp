/*
 * Turns changes of the kernel's mount table and of the GVfs mounts into mount and unmount notices
 * on the notification bus. The constructor takes the present mount points as its baseline and then
 * listens to both sources, which end in rescan(). That reads everything again, compares it with
 * m_points and posts the differences, so a source needs to say only that something changed, not
 * what.
 */
#include "network/MountWatcher.h"

#include "platform/GvfsMounts.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QSocketNotifier>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

WF_DEFINE_LOG(lcMountWatcher, "mounts")

namespace wf {

namespace {

QStringList sorted(const QSet<QString> &set)
{
    // A QSet has no defined order, so the list is sorted to post notices in a repeatable one.
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

MountWatcher::MountWatcher(const QString &mountInfoPath, QObject *parent, platform::GvfsMounts *gvfs)
    : QObject(parent), m_mountInfoPath(mountInfoPath), m_gvfs(gvfs ? gvfs : platform::GvfsMounts::shared())
{
    m_points = readVolumeMountPoints();
    if (m_gvfs)
        connect(m_gvfs, &platform::GvfsMounts::mountsChanged, this, &MountWatcher::rescan);
    if (const std::optional<QByteArray> native = platform::nativePath(mountInfoPath))
        m_fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcMountWatcher) << "cannot watch the mount table" << mountInfoPath;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The flag stays raised until the file is read again through this descriptor.
        char buffer[4096];
        ::lseek(m_fd, 0, SEEK_SET);
        while (::read(m_fd, buffer, sizeof buffer) > 0) {
        }
        rescan();
    });
}

MountWatcher::~MountWatcher()
{
    // The notifier goes before its descriptor is closed. Left to QObject's child cleanup, it would
    // still be watching the number after close().
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

MountWatcher &MountWatcher::shared()
{
    static MountWatcher *watcher = new MountWatcher();
    return *watcher;
}

bool MountWatcher::isVolume(const MountEntry &entry)
{
    static const QSet<QString> kNetworkTypes = {
        QStringLiteral("cifs"), QStringLiteral("smb3"),       QStringLiteral("nfs"),
        QStringLiteral("nfs4"), QStringLiteral("ceph"),       QStringLiteral("9p"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.rclone"), QStringLiteral("davfs"),
    };
    if (kNetworkTypes.contains(entry.fileSystemType))
        return true;
    // A FUSE file system on a block device, such as fuseblk from /dev/sdb1, counts through its
    // source, whatever its type.
    return entry.source.startsWith(QLatin1String("/dev/")) && entry.fileSystemType != QLatin1String("squashfs");
}

QSet<QString> MountWatcher::readVolumeMountPoints() const
{
    QFile file(m_mountInfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> points;
    QStringList gvfsRoots;
    for (const MountEntry &entry : MountTable::parseMountInfo(file.readAll())) {
        if (isVolume(entry))
            points.insert(MountTable::normalizedPath(entry.mountPoint));
        if (MountTable::isGvfsRoot(entry))
            gvfsRoots.append(MountTable::normalizedPath(entry.mountPoint));
    }
    // The roots found in the mount table decide which GVfs mounts are accepted; with no root there
    // is nothing to match and the list is not asked for.
    if (m_gvfs && !gvfsRoots.isEmpty()) {
        for (const platform::GvfsMounts::Mount &mount : m_gvfs->mounts()) {
            if (const std::optional<platform::GvfsMounts::Row> row = platform::GvfsMounts::accept(mount, gvfsRoots))
                points.insert(row->mountPoint);
        }
    }
    return points;
}

void MountWatcher::rescan()
{
    const QSet<QString> now = readVolumeMountPoints();
    // Only paths are compared: from {/a, /b} to {/b, /c}, /a is gone and /c came. A volume
    // replaced by another at the same path between two reads posts nothing.
    if (now == m_points)
        return;
    const QSet<QString> gone = m_points - now;
    const QSet<QString> came = now - m_points;
    // Stored before anything is posted, so an observer that calls volumeMountPoints() or rescan()
    // from its handler works from the new state.
    m_points = now;
    // Observers ask the table about the new state as soon as they hear of it.
    MountTable::shared().invalidate();
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const QString &point : sorted(gone))
        bus.post(QLatin1String(kDidUnmount), QVariant::fromValue(platform::fileUrl(point)));
    for (const QString &point : sorted(came))
        bus.post(QLatin1String(kDidMount), QVariant::fromValue(platform::fileUrl(point)));
}

} // namespace wf
