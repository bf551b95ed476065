#pragma once

#include "DiskNode.h"
#include "platform/CancelToken.h"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace wf {

struct DiskScanJob;
class DiskScan;

/// Measures a folder tree, usually a whole volume, into a tree of DiskNodes with the sizes `du`
/// would give: allocated blocks, each folder's own included, hard-linked files once, other mounts
/// left out. Several dedicated threads read folders from one shared stack.
class DiskScanner
{
public:
    /// Running totals, sent about every kProgressInterval while a scan runs.
    struct Progress {
        qint64 bytes = 0;                 ///< allocated bytes counted so far
        qint64 items = 0;                 ///< entries seen so far
        QMap<QString, qint64> byTopLevel; ///< bytes below each folder directly in the root

        friend bool operator==(const Progress &, const Progress &) = default;
    };

    static constexpr std::chrono::milliseconds kProgressInterval{150};

    /// Starts scanning `root` on `workers` threads of its own (at least 1) and answers its
    /// handle at once; the work never runs on the calling thread. The handle's events arrive on
    /// the calling thread, in order: progress events, then exactly one `finished`. The folders in
    /// `excluding` are marked skipped and not read.
    static std::unique_ptr<DiskScan> scan(const QUrl &root, const QSet<QString> &excluding, int workers);

    /// What `du -sxB1` gives of `folder`, read one folder after another on the calling thread with
    /// a scan's own reading and counting; `skipHidden` leaves dot-entries out and never enters a
    /// dot-folder. The token is checked between folders and between entries: once cancelled, the
    /// sum so far. 0 for a folder that cannot be read at all. Any thread but the GUI thread.
    static qint64 measure(const QUrl &folder, const platform::CancelToken &token = {}, bool skipHidden = false);

    /// The form of a scanned path that is shown. Linux has no firmlinks: the path itself.
    static QString displayPath(const QString &path);
    /// Every form under which one folder may be reached. Linux: the path alone.
    static QStringList firmlinkAlternatives(const QString &path);
    /// What is scanned for a volume's root. Linux: the URL itself.
    static QUrl scanRoot(const QUrl &url);
    /// The two folders of application containers below `home`, left out of a scan the person
    /// did not give full disk access to.
    static QSet<QString> containerExclusions(const QString &home);

    /// Runs on a worker before each folder is read, with the folder's path: lets a test slow
    /// the scan down, hold it, or see which thread reads. Set it only while no scan runs.
    static void setBeforeFolderHookForTesting(std::function<void(const QString &path)> hook);
};

/// One running scan. Destroying it cancels the scan without waiting for the disk: workers still in
/// a system call finish it and leave on their own, and no event reaches the destroyed handle.
class DiskScan : public QObject
{
    Q_OBJECT
public:
    ~DiskScan() override;

    /// Stops the workers between folders and between buffers of one folder. The partial tree
    /// is still totalled and sorted, and `finished` still comes.
    void cancel();

Q_SIGNALS:
    void progress(const wf::DiskScanner::Progress &progress);
    /// The last event of the scan. Whoever keeps nodes of the tree keeps `result`.
    void finished(const std::shared_ptr<wf::DiskScanResult> &result);

private:
    friend class DiskScanner;
    friend struct DiskScanJob;
    DiskScan() = default;
    std::shared_ptr<DiskScanJob> m_job;
};

} // namespace wf
