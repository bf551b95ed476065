#pragma once

#include "platform/NotificationCenter.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <memory>

namespace wf {

class MountTable;

/// Where the volumes' listing reads besides the mount table; tests point both at fixtures.
struct VolumeSources {
    QString labelFolder = QStringLiteral("/dev/disk/by-label");
    QString sysRoot = QStringLiteral("/sys");
};

/// The mounted volumes a person handles, for the start page, the sidebar and the panes' trees:
/// VolumesService::mountedVolumes() over the mount table, kept current.
///
/// A refresh follows every "Wrenfold.volumeDidMount", "Wrenfold.volumeDidUnmount" and
/// "Wrenfold.mountSizesDidChange", and every change of /dev/disk/by-label (a volume given a new
/// label changes its link there; /dev/disk is watched until the folder exists).
///
/// GUI thread. A refresh reads the table and the labels on the utility pool, never here: a hung
/// FUSE daemon must not freeze the window. Its list is applied on the GUI thread unless a newer
/// refresh was applied first; a list equal to the current one, field by field and in order, is
/// stored without volumesChanged().
class VolumesCache : public QObject
{
    Q_OBJECT
public:
    struct Volume {
        QUrl url;     ///< the mount point's file URL
        QString name; ///< as a person calls it: the label, a share's name or the folder's name
        qint64 totalBytes = 0;     ///< at least 1 for every listed volume
        qint64 availableBytes = 0; ///< free for the person
        bool isRoot = false;
        bool isRemovable = false; ///< a removable medium (sysfs says so, or it sits on USB)
        bool isEjectable = false; ///< the person may unmount or eject it
        friend bool operator==(const Volume &, const Volume &) = default;
    };

    using Sources = VolumeSources;

    /// Lists `table`'s volumes (the process's table when none is given) from now on; the list
    /// stays empty until the first refresh is back.
    explicit VolumesCache(MountTable *table = nullptr, Sources sources = {}, QObject *parent = nullptr);
    ~VolumesCache() override;

    /// The process's list, made on first use (it starts the mount watcher and the first
    /// refresh, and answers the empty list until that is back).
    static VolumesCache &shared();

    const QList<Volume> &volumes() const { return m_volumes; }

    /// Reads the volumes again on the utility pool; volumesChanged() once a changed list is
    /// applied.
    void refresh();
    /// Whether a refresh is out (tests wait for it to end).
    bool isRefreshing() const { return m_pending > 0; }

    /// Runs on the pool once a refresh has read its list, with the refresh's number (1, 2, …);
    /// a test holds a refresh back there. Refreshes started later keep it.
    void setReadHookForTesting(std::function<void(quint64 generation)> hook);

Q_SIGNALS:
    void volumesChanged();

private:
    void apply(quint64 generation, const QList<Volume> &volumes);
    void watchLabels();

    struct LabelWatch;
    MountTable *m_table = nullptr;
    Sources m_sources;
    QList<Volume> m_volumes;
    quint64 m_started = 0; ///< the number of the last refresh started
    quint64 m_applied = 0; ///< the newest refresh whose list was taken
    int m_pending = 0;     ///< refreshes out on the pool
    std::shared_ptr<std::function<void(quint64)>> m_readHook;
    std::unique_ptr<LabelWatch> m_labelWatch;
    QList<platform::NotificationCenter::ObserverId> m_observers;
};

} // namespace wf
