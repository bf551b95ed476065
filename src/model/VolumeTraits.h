#pragma once

#include <QtCore/QString>

#include <optional>

namespace wf {

/// What the watcher asks of the volume holding a folder, read from the mount table and sysfs.
struct VolumeTraits {
    /// False for FUSE file systems ("fuse.*"): their data may be anywhere.
    bool isLocal = true;
    /// False when the backing block device is removable, or sits on USB.
    bool isInternal = true;
    /// mountinfo's file-system type ("ext4", "vfat", …).
    std::optional<QString> typeName;

    friend bool operator==(const VolumeTraits &, const VolumeTraits &) = default;

    /// For a folder's path: the file system holding it (the path's symbolic links resolved
    /// first) from the shared mount table; nothing when the table cannot be read. Resolving
    /// the path touches the folder's file system: call off the GUI thread. `sysRoot` is where
    /// sysfs is mounted.
    static std::optional<VolumeTraits> read(const QString &path, const QString &sysRoot = QStringLiteral("/sys"));

    /// Whether the block device with this number is removable: sysfs's "removable" flag of
    /// the device (or of the disk holding the partition) is 1, or the device sits below a USB
    /// controller. A number that is no block device (tmpfs, FUSE) is not removable.
    static bool isRemovableBlockDevice(quint64 device, const QString &sysRoot = QStringLiteral("/sys"));

    /// The label udev found on a block device ("/dev/sdb1"): the decoded name of the link in
    /// `labelFolder` that leads to it. Nothing for a source that is no device path. Reads that
    /// folder and the device's links only, never the volume.
    static std::optional<QString> label(const QString &device, const QString &labelFolder = QStringLiteral("/dev/disk/by-label"));
    /// The file-system UUID of a block device, as udev names it: the name of the link in
    /// `uuidFolder` that leads to the device. Same reads as label().
    static std::optional<QString> uuid(const QString &device, const QString &uuidFolder = QStringLiteral("/dev/disk/by-uuid"));

    /// Whether a file system of this type (mountinfo's spelling) may be served from elsewhere:
    /// a network file system, or FUSE of any kind ("fuse", "fuseblk", "fuse.*"), whose daemon
    /// may hang. A call that touches a path on it may block for as long as the far end does,
    /// so it never runs on the GUI thread nor beside the work of local folders. Pure.
    static bool mayBeRemote(const QString &fileSystemType);
    /// Whether the file system holding a canonical path may be remote, by the shared mount
    /// table alone (the path itself is never looked at); false when the table cannot be read.
    static bool pathMayBeRemote(const QString &canonicalPath);
};

} // namespace wf
