#pragma once

#include "platform/NotificationCenter.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class MountTable;

/// The mounted volumes a person handles, for trees and volume lists: "/" first, then, in the
/// mount table's order, the volumes mounted under the media roots (VolumeRoot) and the network
/// mounts. System mounts ("/boot", "/proc", tmpfs and the like) are left out. Kept current by
/// the mount watcher's notices.
///
/// GUI thread. Reading the table is one small procfs read and never touches a mounted file
/// system; a volume's label and capacity are read only once someone asks (readDetails()), on
/// the utility pool, and then again after every change of the list.
// TODO(stand-in): the volumes bar's icons and the names and capacities the network shares and
// volumes will publish; until then a volume's name is its label or its folder's name and its
// capacity the file system's own count.
class VolumesCache : public QObject
{
    Q_OBJECT
public:
    struct Volume {
        QUrl url;     ///< the mount point's canonical file URL
        QString name; ///< the label or the folder's name (the root's file system name), shown
        std::optional<qint64> totalBytes;     ///< once read
        std::optional<qint64> availableBytes; ///< free for the person, once read
        bool isRoot = false;
        bool isRemovable = false; ///< a drive under the media roots
        bool isEjectable = false; ///< removable, or a network mount the person may unmount
        friend bool operator==(const Volume &, const Volume &) = default;
    };

    /// A volume's name and capacity, read from its file system. Blocks on it: utility pool.
    struct Details {
        QString name;
        std::optional<qint64> totalBytes;
        std::optional<qint64> availableBytes;
    };
    static Details readDetails(const Volume &volume);

    /// Reads `table` now (the process's table when none is given) and again on every mount
    /// and unmount notice.
    explicit VolumesCache(MountTable *table = nullptr, QObject *parent = nullptr);
    ~VolumesCache() override;

    /// The process's list, made on first use (it starts the mount watcher).
    static VolumesCache &shared();

    const QList<Volume> &volumes() const { return m_volumes; }

    /// Reads the mount table again; volumesChanged() when the list changed.
    void refresh();
    /// Reads the volumes' names and capacities on the utility pool, now and after every later
    /// change of the list; volumesChanged() once they differ from what was known.
    void readDetails();

Q_SIGNALS:
    void volumesChanged();

private:
    void setVolumes(const QList<Volume> &volumes);

    MountTable *m_table = nullptr;
    QList<Volume> m_volumes;
    bool m_wantsDetails = false;
    quint64 m_detailsRun = 0; ///< only the last reading is taken
    QList<platform::NotificationCenter::ObserverId> m_observers;
};

} // namespace wf
