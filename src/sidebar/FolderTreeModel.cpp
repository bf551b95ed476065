/*
 * Mirrors part of a TreeStore as rows: the constructor lays the roots once, and what shows below
 * them follows the store's unfolded set, listings and loading set. A store signal runs sync(),
 * which asks wanted() for the rows of each shown folder and edits the Node tree to match. Requests
 * go the other way: ensureShown() starts listings and icon making, and results return through the
 * store's signals or iconArrived(). Nodes hold no unfolded state, so a removed subtree can be
 * rebuilt from the store.
 */
#include "sidebar/FolderTreeModel.h"

#include "model/locations/LocationNames.h"

#include "model/icons/FileIcons.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/TreeStore.h"
#include <QtCore/QCoreApplication>

namespace wf {

// One row, owned by its parent's vector. Model indexes carry the raw Node pointer, which holds
// while the vector grows, because growing moves the unique_ptrs and not the nodes.
struct FolderTreeModel::Node {
    QUrl url;               ///< empty for the loading row and the invisible root
    bool loadingRow = false;
    int level = -1;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    /// Its place among its parent's children, kept by renumber(): views ask a row's parent
    /// for every line they lay out, and a search of 20,000 siblings each time was quadratic.
    int place = 0;

    int row() const { return parent ? place : 0; }

    /// Sets the places of the children from `from` on, after children were added or removed there.
    void renumber(std::size_t from = 0)
    {
        // Rows before `from` keep their places: an insert at 2 among five rows renumbers 2 to 5
        // and leaves 0 and 1 alone.
        for (std::size_t i = from; i < children.size(); ++i)
            children[i]->place = int(i);
    }
};

FolderTreeModel::FolderTreeModel(TreeStore &store, QList<QUrl> roots, QObject *parent)
    : QAbstractItemModel(parent)
    , m_store(store)
    , m_root(std::make_unique<Node>())
{
    // No insert signals are needed here, since no view can be attached during construction.
    // Nothing later adds or removes a root.
    for (const QUrl &url : roots) {
        auto child = std::make_unique<Node>();
        child->url = TreeStore::canonicalURL(url);
        child->level = 0;
        child->parent = m_root.get();
        child->place = int(m_root->children.size());
        m_root->children.push_back(std::move(child));
    }
    for (auto signal : {&TreeStore::childrenChanged, &TreeStore::expandedChanged, &TreeStore::loadingChanged})
        connect(&store, signal, this, qOverload<>(&FolderTreeModel::sync));
    connect(&store, &TreeStore::hasChildrenChanged, this, [this] {
        // Only the disclosures change; rows stay. One range per shown parent.
        std::function<void(Node &)> touch = [&](Node &n) {
            // An empty vector has no front() or back() to build the range from.
            if (n.children.empty())
                return;
            Q_EMIT dataChanged(createIndex(0, 0, n.children.front().get()),
                               createIndex(int(n.children.size()) - 1, 0, n.children.back().get()), {HasSubfoldersRole});
            for (const auto &child : n.children)
                touch(*child);
        };
        touch(*m_root);
    });
    // The store may already hold unfolded folders and listings, so the rows are laid without
    // waiting for its first signal.
    sync();
}

// Defined here because destroying the unique_ptr to Node needs the complete type, which the header
// only declares.
FolderTreeModel::~FolderTreeModel() = default;

FolderTreeModel::Node *FolderTreeModel::node(const QModelIndex &index) const
{
    // The invalid index stands for the invisible root, so index() and rowCount() need no special
    // case for top-level rows.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex FolderTreeModel::indexOf(const Node *n) const
{
    // The counterpart of node(): the invisible root becomes the invalid index, which is how
    // parent() answers for a root row.
    if (!n || n == m_root.get())
        return {};
    return createIndex(n->row(), 0, const_cast<Node *>(n));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *p = node(parent);
    if (column != 0 || row < 0 || std::size_t(row) >= p->children.size())
        return {};
    return createIndex(row, 0, p->children[std::size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(node(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    // A folder offers children when it has subfolders, also while they are not shown.
    const Node *n = node(parent);
    return !n->children.empty() || (parent.isValid() && data(parent, HasSubfoldersRole).toBool());
}

QString FolderTreeModel::displayName(const QUrl &url, bool isRoot)
{
    const QString path = platform::localPathOrEmpty(url);
    if (isRoot && !path.isEmpty() && path == platform::canonicalPath(platform::homeFolderPath()))
        return platform::loginName();
    if (isRoot && url.isLocalFile()) {
        if (path == QLatin1String("/"))
            return rootVolumeTitle();
        return localizedName(url);
    }
    if (isRoot && !url.isLocalFile() && !url.host().isEmpty())
        return platform::displayText(url.userName().isEmpty() ? url.host() : url.userName() + u'@' + url.host());
    // Decoding turns "/srv/my%20files" into "my files". A path without a last component, such as
    // "/", falls back on the host.
    const QString last = platform::lastPathComponent(url.path(QUrl::FullyDecoded));
    return platform::displayText(last.isEmpty() ? url.host() : last);
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    const Node *n = node(index);
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        //: The line under an unfolded sidebar folder while its folders are read
        return n->loadingRow ? tr("Loading…") : displayName(n->url, n->level == 0);
    case UrlRole: return n->url;
    case LevelRole: return n->level;
    case LoadingRole: return n->loadingRow;
    case HasSubfoldersRole: {
        if (n->loadingRow)
            return false;
        // A finished listing outranks the probe's answer: a folder listed as empty loses its
        // disclosure even if hasChildren() still says true.
        if (const auto known = m_store.children().constFind(n->url); known != m_store.children().cend())
            return !known->isEmpty();
        return m_store.hasChildren().value(n->url, false);
    }
    case ExpandedRole: return !n->loadingRow && m_store.expanded().contains(n->url);
    case TintRole: return int(tint(index));
    default: return {};
    }
}

QModelIndex FolderTreeModel::indexOf(const QUrl &url) const
{
    const QUrl key = TreeStore::canonicalURL(url);
    // Depth-first search, so a folder shown both as a root and below another root answers with the
    // first of the two. Loading rows are left out because their URL is empty. A failed search
    // gives nullptr, which becomes the invalid index.
    std::function<const Node *(const Node &)> find = [&](const Node &n) -> const Node * {
        for (const auto &child : n.children) {
            if (!child->loadingRow && child->url == key)
                return child.get();
            if (const Node *found = find(*child))
                return found;
        }
        return nullptr;
    };
    return indexOf(find(*m_root));
}

QUrl FolderTreeModel::url(const QModelIndex &index) const
{
    return index.isValid() ? node(index)->url : QUrl();
}

bool FolderTreeModel::isLoadingRow(const QModelIndex &index) const
{
    return index.isValid() && node(index)->loadingRow;
}

std::optional<IconImage> FolderTreeModel::icon(const QModelIndex &index) const
{
    if (!index.isValid())
        return std::nullopt;
    // Looks in the icons this model already holds, then in the store's remote icons, then in the
    // icon cache for local folders. It starts no work, so it can be called while painting.
    const QUrl key = node(index)->url;
    if (const auto found = m_icons.constFind(key); found != m_icons.cend())
        return *found;
    if (const auto remote = m_store.remoteIcons().constFind(key); remote != m_store.remoteIcons().cend())
        return *remote;
    if (key.isLocalFile())
        return FileIcons::cachedIcon(platform::canonicalUrl(key));
    return std::nullopt;
}

void FolderTreeModel::ensureShown(const QModelIndex &index)
{
    if (!index.isValid() || node(index)->loadingRow)
        return;
    const QUrl key = node(index)->url;
    // A folder that comes back unfolded from the saved set lists itself once it is shown.
    if (m_store.expanded().contains(key) && !m_store.children().contains(key) && !m_store.loading().contains(key))
        m_store.loadChildrenIfNeeded(key);
    // Tested after the listing step, so a folder whose icon was already asked for is still listed
    // when it is unfolded later.
    if (m_iconsAsked.contains(key))
        return;
    // Marked before the icon is made, so repeated paints of the row do not start a second request.
    m_iconsAsked.insert(key);
    // A known icon is copied into m_icons without a dataChanged, because the view is only now
    // about to draw the row.
    if (const std::optional<IconImage> known = icon(index)) {
        m_icons.insert(key, *known);
        m_store.probeIfNeeded(key);
        return;
    }
    // The icon may be ready after the model is gone, so the continuation touches it only through
    // the guarded pointer.
    const QPointer<FolderTreeModel> self(this);
    platform::whenFinished(fileIcon(key), this, [self, key](IconImage made) {
        if (self)
            self->iconArrived(key, made);
    });
}

void FolderTreeModel::iconArrived(const QUrl &url, const IconImage &icon)
{
    // Stored before the signal, so a view that repaints on dataChanged finds the icon through
    // icon().
    m_icons.insert(url, icon);
    emitRowChanged(url);
    m_store.probeIfNeeded(url);
}

void FolderTreeModel::loadRoots()
{
    // Roots are listed even while folded: no rows appear then, but HasSubfoldersRole can answer
    // from the listing. A store signal during the loop cannot disturb it, since sync() edits only
    // what lies below the roots.
    for (const auto &root : m_root->children) {
        if (!m_store.children().contains(root->url) && !m_store.runningListings().contains(root->url))
            m_store.loadChildrenIfNeeded(root->url);
    }
}

void FolderTreeModel::emitRowChanged(const QUrl &url)
{
    const QModelIndex index = indexOf(url);
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

void FolderTreeModel::setCurrentURL(const QUrl &url)
{
    const QUrl key = url.isEmpty() ? QUrl() : TreeStore::canonicalURL(url);
    if (key == m_current)
        return;
    // The member changes before either row is announced, because views answer dataChanged by
    // asking tint() again. The old row loses its colour and the new one gains it.
    const QUrl old = std::exchange(m_current, key);
    emitRowChanged(old);
    emitRowChanged(key);
}

// The URL is kept as given and tint() compares it with the row's own URL, so pass the form that
// url() answers; nullopt clears the hover.
void FolderTreeModel::setHoveredURL(const std::optional<QUrl> &url)
{
    if (url == m_hovered)
        return;
    const std::optional<QUrl> old = std::exchange(m_hovered, url);
    if (old)
        emitRowChanged(*old);
    if (url)
        emitRowChanged(*url);
}

void FolderTreeModel::setDropTargetURL(const std::optional<QUrl> &url)
{
    if (url == m_dropTarget)
        return;
    const std::optional<QUrl> old = std::exchange(m_dropTarget, url);
    if (old)
        emitRowChanged(*old);
    if (url)
        emitRowChanged(*url);
}

FolderTreeModel::Tint FolderTreeModel::tint(const QModelIndex &index) const
{
    if (!index.isValid() || node(index)->loadingRow)
        return Tint::none;
    const QUrl key = node(index)->url;
    // An unset optional equals no URL, so no separate test is needed. A folder that is both
    // current and hovered shows as current, and one that is also the drop target shows as that.
    if (m_dropTarget == key)
        return Tint::dropTargeted;
    if (m_current == key)
        return Tint::current;
    if (m_hovered == key)
        return Tint::hovered;
    return Tint::none;
}

int FolderTreeModel::shownRowCount() const
{
    // Counts loading rows too, but not the invisible root: two roots, one of them unfolded with
    // three folded children, give 5.
    std::function<int(const Node &)> count = [&](const Node &n) {
        int total = 0;
        for (const auto &child : n.children)
            total += 1 + count(*child);
        return total;
    };
    return count(*m_root);
}

FolderTreeModel::Wanted FolderTreeModel::wanted(const Node &n) const
{
    // A folded folder wants no rows, so folding one makes sync() drop its whole subtree.
    if (n.loadingRow || !m_store.expanded().contains(n.url))
        return {};
    // Known children win over a running listing, so a folder that is being listed again keeps its
    // rows and shows no loading row.
    if (const auto known = m_store.children().constFind(n.url); known != m_store.children().cend()) {
        // The store keeps its children in canonical form already (a local listing's URLs are made
        // from canonical paths, remote ones are made canonical).
        return {*known, false};
    }
    return {{}, m_showsLoadingRow && m_store.loading().contains(n.url)};
}

void FolderTreeModel::setShowsLoadingRow(bool shows)
{
    if (m_showsLoadingRow == shows)
        return;
    m_showsLoadingRow = shows;
    sync();
}

void FolderTreeModel::sync()
{
    for (const auto &root : m_root->children)
        sync(*root);
    // Sent after each full pass, also when no row changed.
    Q_EMIT shownRowsChanged();
}

// Brings the rows under one node in line with wanted(): remove what is gone, check the order of
// the rest, insert what is new, then do the same for each child. Rows [a, b, c] with [b, c, d]
// wanted lose a, keep b and c with their subtrees, and gain d at 2. Each edit of the vector sits
// between its begin and end call, as QAbstractItemModel requires.
void FolderTreeModel::sync(Node &n)
{
    const Wanted w = wanted(n);
    // Stays valid throughout, because this call edits only the rows below the node and not its own
    // place.
    const QModelIndex parentIndex = indexOf(&n);
    const auto isLoading = [](const std::unique_ptr<Node> &c) { return c->loadingRow; };
    // all_of is true for an empty vector, hence the separate test for children.
    const bool hasLoadingRow = !n.children.empty() && std::all_of(n.children.begin(), n.children.end(), isLoading);

    if (w.loadingRow) {
        if (!hasLoadingRow) {
            if (!n.children.empty()) {
                beginRemoveRows(parentIndex, 0, int(n.children.size()) - 1);
                n.children.clear();
                endRemoveRows();
            }
            beginInsertRows(parentIndex, 0, 0);
            auto row = std::make_unique<Node>();
            row->loadingRow = true;
            row->level = n.level + 1;
            row->parent = &n;
            n.children.push_back(std::move(row));
            endInsertRows();
        }
        return;
    }
    // Rows whose folder is no longer wanted go, the loading row with them.
    const QSet<QUrl> wantedSet(w.children.cbegin(), w.children.cend());
    // Runs backwards so that an erase does not shift the rows still to be looked at.
    for (int i = int(n.children.size()) - 1; i >= 0; --i) {
        const Node &child = *n.children[std::size_t(i)];
        if (child.loadingRow || !wantedSet.contains(child.url)) {
            beginRemoveRows(parentIndex, i, i);
            n.children.erase(n.children.begin() + i);
            // Places are corrected before endRemoveRows(), whose signal lets views call parent()
            // and so read them.
            n.renumber(std::size_t(i));
            endRemoveRows();
        }
    }
    // What stays keeps its subtree when its order holds; a reordered listing is laid anew.
    QSet<QUrl> kept;
    for (const auto &child : n.children)
        kept.insert(child->url);
    // Walks the wanted URLs, skipping new ones, and expects the kept rows in the same sequence.
    // Rows [a, b] with [b, a] wanted fail at once, since b is expected where a stands.
    bool inOrder = true;
    std::size_t next = 0;
    for (const QUrl &url : w.children) {
        if (!kept.contains(url))
            continue;
        if (next >= n.children.size() || n.children[next]->url != url) {
            inOrder = false;
            break;
        }
        ++next;
    }
    // Reached only when a kept row was found, so there is at least one row and the range is not
    // empty. Persistent indexes into these rows become invalid, and the subtrees return in the
    // last loop.
    if (!inOrder) {
        beginRemoveRows(parentIndex, 0, int(n.children.size()) - 1);
        n.children.clear();
        endRemoveRows();
    }
    if (n.children.empty() && !w.children.isEmpty()) {
        // A first listing comes in one insert: a folder may hold tens of thousands.
        beginInsertRows(parentIndex, 0, int(w.children.size()) - 1);
        n.children.reserve(std::size_t(w.children.size()));
        for (const QUrl &url : w.children) {
            auto row = std::make_unique<Node>();
            row->url = url;
            row->level = n.level + 1;
            row->parent = &n;
            row->place = int(n.children.size());
            n.children.push_back(std::move(row));
        }
        endInsertRows();
    }
    // The kept rows are in order by now, so a mismatch at i means a new folder. Rows [a, c] with
    // [a, b, c] wanted match at 0, take b in at 1, and match c at 2. After a bulk insert the loop
    // finds nothing to do.
    for (int i = 0; i < int(w.children.size()); ++i) {
        const QUrl &url = w.children.at(i);
        if (std::size_t(i) < n.children.size() && n.children[std::size_t(i)]->url == url)
            continue;
        beginInsertRows(parentIndex, i, i);
        auto row = std::make_unique<Node>();
        row->url = url;
        row->level = n.level + 1;
        row->parent = &n;
        n.children.insert(n.children.begin() + i, std::move(row));
        n.renumber(std::size_t(i));
        endInsertRows();
    }
    // Children come last because indexOf() builds their parent index from their place, which is
    // settled only now. New rows that the store has unfolded get their own rows here.
    for (const auto &child : n.children)
        sync(*child);
}

} // namespace wf
