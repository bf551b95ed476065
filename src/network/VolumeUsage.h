#pragma once

#include "model/JsonCodec.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>
#include <tuple>

// Declared only: the disk-space service's header carries this record to many files, and
// whoever awaits read() includes <QCoro/QCoroTask> itself.
namespace QCoro {
template<typename T>
class Task;
}

namespace wf {

/// How one mounted volume's space is used, as the disk-space pages show it and keep it in their
/// cache file.
struct VolumeUsage {
    QUrl volume{};            ///< the mount point's URL the caller passed in
    QString name{};         ///< the volume's name (see read())
    qint64 total = 0;       ///< bytes
    qint64 available = 0;   ///< free bytes
    qint64 system = 0;      ///< bytes the operating system's own volumes take: none here
    qint64 purgeable = 0;   ///< free bytes the system would give back on demand: none here
    qint64 userData = 0;    ///< total less available, at least 0
    qint64 localBackups = 0; ///< local snapshots counted: none here

    friend bool operator==(const VolumeUsage &, const VolumeUsage &) = default;

    QJsonObject toJson() const;
    /// Every key required; the six counts whole numbers; other keys ignored.
    static Decoded<VolumeUsage> fromJson(const QJsonValue &json, const JsonContext &context = {});

    /// Reads a volume's usage on the utility pool; never fails. Sizes come from statvfs, or for
    /// a volume that may be remote from the mount table's last values, so such a volume is
    /// never touched. The name: "/" gives rootVolumeTitle(), a GVfs share its share's name,
    /// otherwise the volume's label (localizedName()), else its last path component.
    static QCoro::Task<VolumeUsage> read(QUrl volume);
    /// read()'s work, on the calling thread.
    static VolumeUsage readNow(const QUrl &volume);

    /// The container's ceiling, free space and system bytes: Linux volumes stand in no
    /// container, so nothing.
    static std::optional<std::tuple<qint64, qint64, qint64>> containerInfo(const QUrl &) { return std::nullopt; }
    /// Local snapshots of "/": none are kept here.
    static qint64 localSnapshotCount() { return 0; }
};

} // namespace wf
