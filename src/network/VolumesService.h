#pragma once

#include "model/MountTable.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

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

    /// The mount points of the local, browsable entries of the shared table, in table order.
    static QList<QUrl> localVolumeURLs();
    /// The mount points of the browsable entries, local or not, in table order.
    static QList<QUrl> browsableVolumeURLs();
};

} // namespace wf
