/*
 * Turns a scanned folder tree into something that can be walked, looked up and edited while its
 * totals stay correct. Nodes come from arenas in chunks and point at each other with plain
 * pointers. finishDiskTree must run once the tree is filled, because it gives folders their sums
 * and the largest-first order that later edits rely on. After that, taking a node out or putting
 * it back sends the difference up the parent chain and moves each ancestor among its siblings as
 * needed. The builder creates the same kind of tree in memory and ends with the same finishing
 * step.
 */
#include "DiskNode.h"

#include "DiskScanner.h"
#include "platform/Paths.h"

#include <QtCore/QDir>

#include <algorithm>
#include <utility>

namespace wf {

namespace {

// An absent time becomes an invalid QDateTime. Anything finer than a millisecond is dropped, so
// two times that differ by microseconds can come out equal.
QDateTime dateOf(const std::optional<DiskNode::Time> &time)
{
    if (!time)
        return {};
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count(),
                                          Qt::UTC);
}

// An invalid date, such as the builder's default argument, becomes an absent time rather than the
// epoch.
std::optional<DiskNode::Time> timeOf(const QDateTime &date)
{
    if (!date.isValid())
        return std::nullopt;
    return DiskNode::Time(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

// Falls back to UTF-8 when the platform gives no native form, so callers get bytes to compare or
// store in either case.
std::string bytesOf(const QString &text)
{
    const std::optional<QByteArray> native = platform::nativePath(text);
    const QByteArray bytes = native ? *native : text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Puts `node` back in order among its siblings after its size changed: before the first smaller
// one, after its equals.
void reposition(DiskNode *node)
{
    std::vector<DiskNode *> &siblings = node->parent->children;
    const auto at = std::ranges::find(siblings, node);
    if (at == siblings.end())
        return;
    // Equal neighbours count as in order, so a node that merely ties with the next one is not
    // moved.
    const bool inOrder = (at == siblings.begin() || (*std::prev(at))->size >= node->size)
        && (std::next(at) == siblings.end() || (*std::next(at))->size <= node->size);
    if (inOrder)
        return;
    siblings.erase(at);
    // The search must follow the erase, or the node could be compared with itself. With sizes 9,
    // 7, 5 and the 9 shrunk to 6, the erase leaves 7, 5 and the insert gives 7, 6, 5.
    siblings.insert(std::ranges::find_if(siblings, [&](const DiskNode *child) { return child->size < node->size; }), node);
}

// Changes every ancestor's totals, keeping each folder's children largest first.
void addTotals(DiskNode *from, qint64 size, qint64 apparent, qint64 files)
{
    // Bottom-up, one level at a time: a folder is moved among its siblings right after its own
    // size changes, before its parent is touched. Pass negative amounts to subtract.
    for (DiskNode *node = from; node; node = node->parent) {
        node->size += size;
        node->apparentSize += apparent;
        node->fileCount += files;
        if (node->parent)
            reposition(node);
    }
}

} // namespace

QDateTime DiskNode::modifiedDate() const
{
    return dateOf(modified);
}

QDateTime DiskNode::accessedDate() const
{
    return dateOf(accessed);
}

// Only the root knows a full path, taken from the scan's result; its name alone is just the last
// component. The other nodes collect their ancestors and append the names from the top down, so
// the cost grows with depth.
std::string DiskNode::nativePath() const
{
    if (!parent)
        return m_result ? m_result->rootPath : name;
    std::vector<const DiskNode *> chain;
    const DiskNode *top = this;
    for (; top->parent; top = top->parent)
        chain.push_back(top);
    std::string out = top->nativePath();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // A root of "/" already ends in a slash: "/" and "usr" give "/usr", not "//usr".
        if (out.empty() || out.back() != '/')
            out += '/';
        out += (*it)->name;
    }
    return out;
}

QString DiskNode::path() const
{
    const std::string native = nativePath();
    return DiskScanner::displayPath(platform::pathFromNative(native.data(), qsizetype(native.size())));
}

QUrl DiskNode::url() const
{
    return platform::fileUrl(path());
}

// Compares native bytes, not text, so names that are not UTF-8 can match. Files below
// kNodeThreshold have no node, so their URLs give nullptr even though they were counted.
DiskNode *DiskNode::node(const QUrl &url)
{
    const std::optional<QString> local = platform::localPath(url);
    if (!local)
        return nullptr;
    const std::string own = nativePath();
    for (const QString &alternative : DiskScanner::firmlinkAlternatives(QDir::cleanPath(*local))) {
        const std::string wanted = bytesOf(alternative);
        if (wanted == own)
            return this;
        // The slash at the end keeps siblings with a common beginning apart: "/data/a" must not
        // claim "/data/ab". The root "/" has it already.
        const std::string prefix = own == "/" ? own : own + '/';
        if (!wanted.starts_with(prefix))
            continue;
        DiskNode *at = this;
        std::size_t start = prefix.size();
        while (start < wanted.size()) {
            std::size_t end = wanted.find('/', start);
            if (end == std::string::npos)
                end = wanted.size();
            // Empty components, as from doubled slashes, are stepped over.
            if (end > start) {
                const std::string_view component(wanted.data() + start, end - start);
                // Linear, since children are ordered by size and not by name.
                const auto child = std::ranges::find_if(at->children, [&](const DiskNode *node) { return node->name == component; });
                if (child == at->children.end())
                    return nullptr;
                at = *child;
            }
            start = end + 1;
        }
        return at;
    }
    return nullptr;
}

// The node keeps its parent pointer and its own sizes, which is what reinsertIntoParent needs
// later. A second call finds it missing from the children and changes nothing, so totals are not
// subtracted twice.
void DiskNode::removeFromParent()
{
    if (!parent)
        return;
    const auto it = std::ranges::find(parent->children, this);
    if (it == parent->children.end())
        return;
    parent->children.erase(it);
    addTotals(parent, -size, -apparentSize, -fileCount);
}

// Does nothing for the root or for a node still in place, which keeps its sizes from being added
// twice. It goes after siblings of equal size, so ties may not return to their former order.
void DiskNode::reinsertIntoParent()
{
    if (!parent || std::ranges::find(parent->children, this) != parent->children.end())
        return;
    const auto before = std::ranges::find_if(parent->children, [&](const DiskNode *child) { return child->size < size; });
    parent->children.insert(before, this);
    addTotals(parent, size, apparentSize, fileCount);
}

// Recomputes each folder from its direct children only; as the children are checked in turn, the
// whole tree is covered. The explicit stack keeps deep trees from exhausting the call stack.
bool DiskNode::checkInvariants() const
{
    std::vector<const DiskNode *> pending{this};
    while (!pending.empty()) {
        const DiskNode *node = pending.back();
        pending.pop_back();
        if (!node->isDirectory) {
            if (node->fileCount != 1 || !node->children.empty())
                return false;
            continue;
        }
        qint64 size = node->looseSize;
        qint64 apparent = node->looseApparent;
        qint64 files = node->looseCount;
        for (std::size_t i = 0; i < node->children.size(); ++i) {
            const DiskNode *child = node->children[i];
            if (child->parent != node || (i > 0 && node->children[i - 1]->size < child->size))
                return false;
            size += child->size;
            apparent += child->apparentSize;
            files += child->fileCount;
            pending.push_back(child);
        }
        if (size != node->size || apparent != node->apparentSize || files != node->fileCount)
            return false;
    }
    return true;
}

// Both counters start at 0, so the first call allocates too. Chunks hold 32 nodes, then 64, 128
// and so on up to 4096. Growing m_chunks moves only the owning pointers, so node addresses handed
// out earlier stay valid.
DiskNode *DiskNodeArena::make()
{
    if (m_used == m_chunkSize) {
        // Small scans stay small; big ones soon allocate in large steps.
        m_chunkSize = std::min<std::size_t>(m_chunkSize ? m_chunkSize * 2 : 32, 4096);
        m_chunks.push_back(std::make_unique<DiskNode[]>(m_chunkSize));
        m_used = 0;
    }
    DiskNode *node = &m_chunks.back()[m_used++];
    node->m_result = m_result;
    ++m_count;
    return node;
}

void finishDiskTree(DiskNode *root)
{
    struct Frame {
        DiskNode *node;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    // Files are not pushed: their sizes are already final. A folder restarts from its loose
    // totals, so finishing a tree again does not double its sums. Dropped children only leave the
    // list; their memory stays with the arena.
    const auto enter = [&](DiskNode *node) {
        if (!node->isDirectory)
            return;
        std::erase_if(node->children, [](const DiskNode *child) { return child->gone; });
        node->size = node->looseSize;
        node->apparentSize = node->looseApparent;
        node->fileCount = node->looseCount;
        stack.push_back({node});
    };
    enter(root);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next < frame.node->children.size()) {
            // The push inside enter may reallocate the stack and leave `frame` dangling, so it is
            // not used again before the loop fetches it anew.
            enter(frame.node->children[frame.next++]);
            continue;
        }
        DiskNode *node = frame.node;
        stack.pop_back();
        // By now every child folder has been popped with its final size, so both the sums and the
        // sort below see finished values.
        for (const DiskNode *child : node->children) {
            node->size += child->size;
            node->apparentSize += child->apparentSize;
            node->fileCount += child->fileCount;
        }
        std::ranges::stable_sort(node->children, [](const DiskNode *a, const DiskNode *b) { return a->size > b->size; });
    }
}

DiskTreeBuilder::DiskTreeBuilder(const QString &rootPath) : m_result(std::make_shared<DiskScanResult>())
{
    m_result->rootPath = bytesOf(rootPath);
    m_result->arenas.push_back(std::make_unique<DiskNodeArena>(m_result.get()));
    DiskNode *root = m_result->arenas.front()->make();
    root->isDirectory = true;
    const std::string &path = m_result->rootPath;
    const std::size_t slash = path.find_last_of('/');
    // "/data/photos" gives "photos"; "/" and a path without a slash stay whole.
    root->name = path == "/" || slash == std::string::npos ? path : path.substr(slash + 1);
    m_result->root = root;
}

DiskNode *DiskTreeBuilder::make(DiskNode *parent, const QString &name, bool isDirectory, const QDateTime &modified)
{
    DiskNode *node = m_result->arenas.front()->make();
    node->name = bytesOf(name);
    node->isDirectory = isDirectory;
    node->modified = timeOf(modified);
    node->accessed = node->modified;
    node->parent = parent;
    parent->children.push_back(node);
    return node;
}

DiskNode *DiskTreeBuilder::folder(DiskNode *parent, const QString &name, const QDateTime &modified)
{
    return make(parent, name, true, modified);
}

DiskNode *DiskTreeBuilder::file(DiskNode *parent, const QString &name, qint64 size, const QDateTime &modified, qint64 apparent)
{
    if (apparent < 0)
        apparent = size;
    // 999999 bytes fold into the parent and 1000000 get a node. The test uses the allocated size,
    // not the apparent one.
    if (size < DiskNode::kNodeThreshold) {
        parent->looseSize += size;
        parent->looseApparent += apparent;
        parent->looseCount += 1;
        return nullptr;
    }
    DiskNode *node = make(parent, name, false, modified);
    node->size = size;
    node->apparentSize = apparent;
    node->fileCount = 1;
    return node;
}

// Hands the tree over and leaves m_result null, so root() and the adding methods must not be
// called afterwards.
std::shared_ptr<DiskScanResult> DiskTreeBuilder::finish()
{
    finishDiskTree(m_result->root);
    return std::exchange(m_result, nullptr);
}

} // namespace wf
