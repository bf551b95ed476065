#pragma once

#include "network/VolumeUsage.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// Disk-space analysis and its page, Free Up Space: for now the size of the Trash and the
/// capacity of the volume that holds the home folder.
// TODO(stand-in): the disk scanner, suggestions and the page's model; the Trash is measured
// with plain byte totals rather than a scan.
class DiskSpaceService : public QObject
{
    Q_OBJECT
public:
    /// The capacity of a volume: its total and what is available to the person (the blocks
    /// free to an unprivileged user).
    struct Capacity {
        qint64 total = 0;
        qint64 available = 0;
        friend bool operator==(const Capacity &, const Capacity &) = default;
    };

    /// The state of the volume the Free Up Space page has selected: its usage once measured,
    /// and whether its disk is being walked.
    struct VolumeState {
        std::optional<VolumeUsage> usage;
        bool isScanning = false;
        friend bool operator==(const VolumeState &, const VolumeState &) = default;
    };

    /// The process's service, made on first use. GUI thread.
    static DiskSpaceService &shared();

    /// The selected volume's state; empty (no usage, not scanning) without one.
    // TODO(stand-in): the disk scanner and the page that selects a volume; set by tests only
    const VolumeState &currentState() const { return m_currentState; }
    void setCurrentState(const VolumeState &state);

    /// The page's location, the file URL "/__wrenfold__/Free Up Space" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
    /// Whether the page shows anything yet; what leads to it (Go > Free Up Space, the Trash's
    /// link) waits for it until then.
    // TODO(stand-in): true once the Free Up Space page is built.
    static constexpr bool pageIsBuilt() { return false; }

    /// Everything in the Trash in bytes, as last measured; absent until the first measurement.
    std::optional<qint64> trashBytes() const { return m_trashBytes; }
    void setTrashBytes(std::optional<qint64> bytes);
    /// The volume that holds the home folder (and so the home Trash), as last measured; absent
    /// until then, or when it cannot be read.
    std::optional<Capacity> bootCapacity() const { return m_bootCapacity; }
    void setBootCapacity(std::optional<Capacity> capacity);

    /// Measures on the utility pool the byte totals of the entries of each of `trashFolders`
    /// (links counted as themselves) and the capacity of the home folder's volume, and stores
    /// both when done. A call made while a measurement runs measures once more after it (the
    /// folders of the last such call). GUI thread.
    void refreshTrashSize(const QList<QUrl> &trashFolders);
    /// How a measurement adds up the entries of the Trash's folders (run on the utility pool):
    /// the file operations install theirs at start (installTrashMeasure()); until then a Trash
    /// measures as empty.
    using ContentsMeasure = std::function<qint64(const QList<QUrl> &folders)>;
    static void setContentsMeasure(ContentsMeasure measure);
    /// Whether a measurement is running.
    bool isRefreshing() const { return m_running; }

    /// The capacity of the volume holding `path` (statvfs: available is f_bavail × f_frsize);
    /// absent when it cannot be read. Blocks on the disk; any thread.
    static std::optional<Capacity> capacityOf(const QString &path);

Q_SIGNALS:
    void trashBytesChanged();
    void bootCapacityChanged();
    void isRefreshingChanged();
    void currentStateChanged();

private:
    std::optional<qint64> m_trashBytes;
    VolumeState m_currentState;
    std::optional<Capacity> m_bootCapacity;
    bool m_running = false;
    std::optional<QList<QUrl>> m_pendingFolders;
};

} // namespace wf
