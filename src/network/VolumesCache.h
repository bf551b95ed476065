#pragma once

#include "platform/NotificationCenter.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

namespace wf {

class MountTable;

/// The mounted volumes a person handles, for trees and volume lists: "/" first, then, in the
/// mount table's order, the volumes mounted under the media roots (VolumeRoot) and the network
/// mounts. System mounts ("/boot", "/proc", tmpfs and the like) are left out. Kept current by
/// the mount watcher's notices.
///
/// GUI thread. Reading the table is one small procfs read and never touches a mounted file
/// system.
// TODO(stand-in): the volumes bar's names, icons, capacities and ejectability come with the
// network shares and volumes; only the list of mount points exists so far.
class VolumesCache : public QObject
{
    Q_OBJECT
public:
    struct Volume {
        QUrl url; ///< the mount point's canonical file URL
        friend bool operator==(const Volume &, const Volume &) = default;
    };

    /// Reads `table` now (the process's table when none is given) and again on every mount
    /// and unmount notice.
    explicit VolumesCache(MountTable *table = nullptr, QObject *parent = nullptr);
    ~VolumesCache() override;

    /// The process's list, made on first use (it starts the mount watcher).
    static VolumesCache &shared();

    const QList<Volume> &volumes() const { return m_volumes; }

    /// Reads the mount table again; volumesChanged() when the list changed.
    void refresh();

Q_SIGNALS:
    void volumesChanged();

private:
    MountTable *m_table = nullptr;
    QList<Volume> m_volumes;
    QList<platform::NotificationCenter::ObserverId> m_observers;
};

} // namespace wf
