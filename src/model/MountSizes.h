#pragma once

#include "model/MountTable.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <sys/statvfs.h>

class QThreadPool;

namespace wf {

/// The sizes of a table's mounted file systems, read so that nobody waits for a far end.
///
/// statvfs of a network or FUSE mount asks its server or daemon and blocks for as long as that
/// one does (a stopped smbd held it 60 s). So such mounts are measured by jobs on a pool of
/// their own (4 threads, at most one job per mount point at a time), and a question answers
/// the last values meanwhile: 0 and 0 before the first reading is back. A job that brings
/// changed values posts "Wrenfold.mountSizesDidChange". A local file system is measured at
/// once. autofs points are never measured: touching one may start the mount it stands for.
/// Any thread.
class MountSizes
{
public:
    struct Reading {
        qint64 totalBytes = 0;
        qint64 freeBytes = 0;
        friend bool operator==(const Reading &, const Reading &) = default;
    };

    static constexpr char kDidChange[] = "Wrenfold.mountSizesDidChange";
    /// A local reading older than this is taken again.
    static constexpr std::chrono::seconds kLocalLifetime{2};
    /// A job's reading older than this starts another job.
    static constexpr std::chrono::seconds kJobLifetime{10};

    explicit MountSizes(MountTable::Clock clock);
    ~MountSizes();
    MountSizes(const MountSizes &) = delete;
    MountSizes &operator=(const MountSizes &) = delete;

    /// Fills each entry's sizes: measured now, or the last values of its job. Never called
    /// with the table's lock held.
    void fill(std::vector<MountEntry> &entries);

    /// Whether a job for this mount point (normalized) is out.
    bool isMeasuring(const QString &mountPoint) const;
    /// The last values of a mount point (normalized), if any were read.
    std::optional<Reading> lastReading(const QString &mountPoint) const;
    /// Stores a reading as if taken now (tests).
    void setReadingForTesting(const QString &mountPoint, Reading reading);

    /// statvfs(2) of a path. The table's own bookkeeping, not per-item work, so it goes to the
    /// kernel directly rather than through platform::FileSystemCalls.
    static std::optional<Reading> measure(const QString &path);
    /// Total (f_blocks × f_frsize) and free (f_bavail × f_frsize), each clamped to 64 bits. Pure.
    static Reading fromStatus(const struct statvfs &status);
    /// The jobs' pool.
    static QThreadPool *pool();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace wf
