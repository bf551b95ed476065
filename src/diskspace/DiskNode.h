#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wf {

struct DiskScanResult;

/// One folder of a scanned tree, or one file large enough to be worth showing on its own. Sizes
/// are bytes allocated on disk; the apparent sizes beside them are the files' lengths, as
/// `du --apparent-size` counts them.
///
/// A node's identity is its address: the disk maps, the Trash record and lookups hold nodes by
/// pointer. Nodes live in arenas owned by the scan's result, so they stay valid, detached or
/// not, for as long as someone holds that result. While a scan runs only its workers touch the
/// tree: read it after the scan's `finished`, on one thread.
class DiskNode
{
public:
    using Time = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

    /// Files of at least this many allocated bytes get a node; smaller ones fold into their
    /// folder's loose totals.
    static constexpr qint64 kNodeThreshold = 1000000;

    std::string name;              ///< bytes as read from the disk; the root: its path's last component
    bool isDirectory = false;
    /// The folder was skipped: excluded, or it could not be opened or read.
    bool unreadable = false;
    /// The folder changed into something else (a link, another mount) or vanished while the scan
    /// ran: the finishing step drops it.
    bool gone = false;
    std::optional<Time> modified;  ///< absent for the root
    std::optional<Time> accessed;  ///< absent for the root
    DiskNode *parent = nullptr;    ///< kept by a detached node, so that it can be put back
    qint64 size = 0;               ///< a folder: 0 until the scan finishes
    qint64 apparentSize = 0;
    qint64 fileCount = 0;          ///< files below; folders are not counted
    std::vector<DiskNode *> children; ///< largest first once finished
    qint64 looseSize = 0;          ///< small files, repeated hard links and the folder's own blocks
    qint64 looseApparent = 0;
    qint64 looseCount = 0;

    QDateTime modifiedDate() const;
    QDateTime accessedDate() const;

    /// The path as the kernel knows it, walked up from the root.
    std::string nativePath() const;
    /// The display path (a name that is not UTF-8 keeps its bytes, see platform::pathFromNative()).
    QString path() const;
    /// A file URL of the display path: it leads back to the same bytes.
    QUrl url() const;

    /// The node at `url` below (or at) this one; none outside it or for a missing name.
    DiskNode *node(const QUrl &url);

    /// Takes the node out of its parent's children and its totals out of every ancestor's; an
    /// ancestor that became smaller than a sibling moves after it.
    void removeFromParent();
    /// Puts a removed node back before the first smaller sibling and adds its totals again.
    void reinsertIntoParent();

    /// Whether every folder below holds its loose part plus its children, sorted largest first.
    bool checkInvariants() const;

private:
    friend class DiskNodeArena;
    const DiskScanResult *m_result = nullptr;
};

/// Makes nodes for one thread: chunks that never move, so a node's address is its identity.
class DiskNodeArena
{
public:
    explicit DiskNodeArena(const DiskScanResult *result) : m_result(result) { }
    DiskNodeArena(const DiskNodeArena &) = delete;
    DiskNodeArena &operator=(const DiskNodeArena &) = delete;

    DiskNode *make();
    std::size_t count() const { return m_count; }

private:
    const DiskScanResult *m_result;
    std::vector<std::unique_ptr<DiskNode[]>> m_chunks;
    std::size_t m_chunkSize = 0;
    std::size_t m_used = 0;
    std::size_t m_count = 0;
};

/// A finished scan: its tree and the folders it could not read. It owns every node, so it is
/// shared by whoever keeps nodes of it.
struct DiskScanResult {
    static constexpr int kMaxSkippedURLs = 200;

    DiskNode *root = nullptr;
    QList<QUrl> skipped;       ///< the first 200 skipped folders, in the order they were skipped
    qint64 skippedCount = 0;   ///< all of them
    double duration = 0;       ///< seconds

    std::string rootPath;      ///< native bytes of the scanned root
    std::vector<std::unique_ptr<DiskNodeArena>> arenas;

    DiskScanResult() = default;
    DiskScanResult(const DiskScanResult &) = delete;
    DiskScanResult &operator=(const DiskScanResult &) = delete;
};

/// Sums every folder's totals bottom-up, drops the nodes that went while the scan ran and sorts
/// each folder's children largest first (ties in listing order). Iterative: any depth.
void finishDiskTree(DiskNode *root);

/// A finished tree made in memory, through the same nodes as a scan: for tests and benchmarks
/// of what reads scans.
class DiskTreeBuilder
{
public:
    explicit DiskTreeBuilder(const QString &rootPath);

    DiskNode *root() const { return m_result->root; }
    DiskNode *folder(DiskNode *parent, const QString &name, const QDateTime &modified = {});
    /// A file: its own node at kNodeThreshold bytes and more (returned), else folded into the
    /// folder's loose totals (nullptr). `apparent` below 0 means the same as `size`.
    DiskNode *file(DiskNode *parent, const QString &name, qint64 size, const QDateTime &modified = {}, qint64 apparent = -1);
    /// Totals and sorting; the builder is spent after it.
    std::shared_ptr<DiskScanResult> finish();

private:
    DiskNode *make(DiskNode *parent, const QString &name, bool isDirectory, const QDateTime &modified);
    std::shared_ptr<DiskScanResult> m_result;
};

} // namespace wf
