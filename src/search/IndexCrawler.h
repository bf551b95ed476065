#pragma once

#include "search/FileIndex.h"
#include "search/IndexScope.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wf {

class BulkDirectoryReader;

/// Walks the folders of an index scope into a FileIndex with several threads at once, lists
/// one folder for the index's rescans, and picks the folder rows that tell whether a saved
/// index is still current.
///
/// Every call blocks on the disk: call it off the GUI thread. Names stay bytes from the
/// listing to the index; no text is made per entry.
class IndexCrawler
{
public:
    /// How the walk's threads share the machine: the index's own walk runs behind everything
    /// else the person does, a search's walk at the normal priority.
    enum class Priority { normal, utility };

    /// One entry of a listed folder, flagged by the scope's rules.
    struct Listed {
        std::string name;      ///< bytes as the disk holds them
        quint8 flags = 0;      ///< FileIndex flags
        qint64 size = 0;       ///< bytes; 0 for a folder
        qint64 modified = 0;   ///< whole seconds since 1970, truncated toward zero
        quint64 device = 0;    ///< st_dev of the entry itself
        friend bool operator==(const Listed &, const Listed &) = default;
    };

    /// Walks every root of `scope` that exists as a folder (links followed for the root
    /// itself, never below it) with max(threads, 1) threads of its own, and gives the index.
    ///
    /// A folder that cannot be opened keeps its row without children. A folder on another
    /// device than its parent (a mount point) and a folder that is itself another root of the
    /// scope keep their rows flagged `skipped` and are not entered: a search there walks the
    /// folder itself, and a nested root is walked once, as its own root. `isCancelled` (asked
    /// from the walk's threads, with its lock held) ends the walk early: the index holds what
    /// was listed by then. `progress`, when set, receives a copy of the index on a walk thread
    /// with the lock held, never sooner than `progressInterval` seconds after the previous
    /// report ended (or the walk began) and never after walk() returns; it must be quick and
    /// must not call into the walk. The finished columns are trimmed.
    static FileIndex walk(const IndexScope &scope, int threads, const std::function<bool()> &isCancelled,
                          double progressInterval, const std::function<void(const FileIndex &)> &progress,
                          Priority priority = Priority::normal);

    /// The entries of one folder in the order the file system gives them, flagged and
    /// filtered by IndexScope's rules; none when the folder cannot be opened (a link at its
    /// path is not followed). `reader` is the caller's, with its listing buffer.
    static std::optional<std::vector<Listed>> list(const QString &path, const QStringList &roots,
                                                   bool includesEverything, BulkDirectoryReader &reader);
    /// list() of a path given as the bytes for the kernel. An entry whose path is in
    /// `unreachable` (the mount points of file systems that may hang) is not looked at: it is
    /// listed as a folder on another device, with no size or time, so that nothing waits for a
    /// dead share.
    static std::optional<std::vector<Listed>> list(const QByteArray &path, bool includesEverything,
                                                   BulkDirectoryReader &reader,
                                                   const QSet<QByteArray> &unreachable = {});
    /// The mount points of file systems that may hang (network, FUSE), from the mount table
    /// alone, as bytes.
    static QSet<QByteArray> unreachableMountPoints();

    /// Rows of live walked folders that are not roots, without repeats and in no particular
    /// order: the `recent` most recently modified and a reservoir of `random` others, the same
    /// ones every time for the same index.
    static QList<FileIndex::Row> sample(const FileIndex &index, int recent, int random);

    /// Lowers the calling thread as the index's own walk threads are lowered (nice 10,
    /// best-effort I/O priority 7), for other background work over the index's folders.
    static void lowerThisThread();

    /// Runs before each folder is listed, on the listing thread, with the folder's bytes: lets
    /// a test slow a walk down or change the tree meanwhile. Empty: nothing.
    static void setBeforeListHookForTesting(std::function<void(const QByteArray &path)> hook);
};

} // namespace wf
