#pragma once

#include "model/MountTable.h"
#include "network/VolumesCache.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <optional>
#include <vector>

namespace wf {

/// The volumes a person browses, decided over the mount table.
///
/// Linux marks no mount as hidden from browsing, so the rule is Wrenfold's own: "/", a volume
/// mounted directly inside a media root, a network file system (other than autofs and GVfs's
/// FUSE root) and every GVfs share. Not browsable: proc, sysfs, tmpfs, /boot, overlay, snap
/// images, a separate /home and bind mounts of system folders. Any thread.
class VolumesService
{
public:
    /// Whether a person browses this entry as a volume of its own. Pure apart from reading the
    /// media roots.
    static bool isBrowsable(const MountEntry &entry);

    /// The volumes of these mount-table entries, sorted: the browsable ones in table order,
    /// each made a volume or dropped (volume()), then a stable sort that puts the root first
    /// and the rest in the localized standard order of their names. Reads sysfs and the label
    /// folder of `sources`, never a mounted file system (the sizes are the entries'): any
    /// thread, but meant for the pool, since /dev and /sys are the kernel's and may be slow
    /// under load.
    static QList<VolumesCache::Volume> mountedVolumes(const std::vector<MountEntry> &entries,
                                                      const VolumesCache::Sources &sources = {});

    /// One entry as a volume; none when it reports less than a byte of capacity (a share
    /// whose first measurement is not back, a disk that does not answer).
    ///
    /// A local volume is named by its label, else its folder ("/" by rootVolumeTitle()'s
    /// rule), and is ejectable when removable or mounted by the desktop's disk service under
    /// a media root other than /mnt; "/" never is. A network volume is named after its share
    /// (shareName()) and is always ejectable, never removable.
    static std::optional<VolumesCache::Volume> volume(const MountEntry &entry, const VolumesCache::Sources &sources = {});

    /// A network mount's name: the share of an "//host/share…" source, the last component of
    /// a URL source's path (its host when the path is empty or "/"), else the mount point's
    /// last component ("/" stays "/"). A GVfs share's FUSE folder is never its name. Pure.
    static QString shareName(const MountEntry &entry);

    /// The mount points of the local, browsable entries of the shared table, in table order.
    static QList<QUrl> localVolumeURLs();
    /// The mount points of the browsable entries, local or not, in table order.
    static QList<QUrl> browsableVolumeURLs();
};

} // namespace wf
