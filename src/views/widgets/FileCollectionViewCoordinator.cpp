#include "views/widgets/FileCollectionViewCoordinator.h"

#include "browser/BrowserState.h"
#include "browser/ReleaseOnPool.h"
#include "model/FileGroup.h"
#include "operations/FileClipboard.h"
#include "views/FileCollectionItem.h"

#include <algorithm>

namespace wf {

namespace {

/// A section's row carries no parent; a tile's carries its section plus one.
constexpr quintptr kSectionId = 0;

} // namespace

FileCollectionView::Coordinator::Coordinator(FileCollectionView *parent)
    : parentView(parent)
{
    if (BrowserState *pane = state())
        items = pane->filteredItems();
    rebuildSections();
}

FileCollectionView::Coordinator::~Coordinator() = default;

BrowserState *FileCollectionView::Coordinator::state() const
{
    return parentView ? parentView->state() : nullptr;
}

void FileCollectionView::Coordinator::rebuildSections(bool samePlaces)
{
    BrowserState *pane = state();
    sections.clear();
    if (!samePlaces)
        forgetPaths();
    if (!pane)
        return;
    const DisplayedListing listed = pane->filteredItems();
    if (!listed.isSharedWith(items))
        m_lowerNames.reset();
    // The rows shown before may hold the last share of their records.
    replaceReleasingOld(items, listed);
    itemsRevision = pane->displayedRevision();
    if (!pane->groupByKind()) {
        // One section even when empty, so that files coming into an empty folder arrive as a
        // batch; only kind groups come and go with their files.
        sections.append({std::nullopt, items, false});
    } else {
        for (const FileGroup &group : pane->groupedItems())
            sections.append({group.kind, DisplayedListing(group.items), pane->collapsedGroups().contains(group.kind)});
    }
}

void FileCollectionView::Coordinator::forgetPaths()
{
    m_pathsStale = true;
    if (m_paths.isEmpty())
        return;
    const qsizetype parts = m_paths.size();
    releaseOnPool(std::make_shared<QHash<QUrl, GridIndexPath>>(std::exchange(m_paths, {})), parts);
}

void FileCollectionView::Coordinator::indexPaths() const
{
    if (!m_pathsStale)
        return;
    m_pathsStale = false;
    m_paths.clear();
    for (int section = 0; section < sections.size(); ++section) {
        if (sections[section].collapsed)
            continue;
        const DisplayedListing &files = sections[section].items;
        m_paths.reserve(m_paths.size() + files.size());
        for (int at = 0; at < files.size(); ++at)
            m_paths.insert(files.at(at).url, {section, at});
    }
}

void FileCollectionView::Coordinator::reload()
{
    beginResetModel();
    rebuildSections();
    endResetModel();
}

const FileItem *FileCollectionView::Coordinator::item(const GridIndexPath &path) const
{
    if (m_batch)
        return path.section == 0 ? m_batch->at(path.item) : nullptr;
    if (path.section < 0 || path.section >= sections.size())
        return nullptr;
    const Section &section = sections[path.section];
    if (section.collapsed || path.item < 0 || path.item >= section.items.size())
        return nullptr;
    return &section.items.at(path.item);
}

std::optional<GridIndexPath> FileCollectionView::Coordinator::indexPath(const QUrl &url) const
{
    indexPaths();
    const auto found = m_paths.constFind(url);
    if (found == m_paths.cend())
        return std::nullopt;
    return *found;
}

FileGridSectionHeader FileCollectionView::Coordinator::header(int section) const
{
    FileGridSectionHeader header;
    if (section < 0 || section >= sections.size() || !sections[section].kind)
        return header;
    header.kind = sections[section].kind;
    header.collapsed = sections[section].collapsed;
    header.showCounts = state() && state()->showGroupCounts();
    if (header.showCounts)
        header.countText = QString::number(sections[section].items.size());
    return header;
}

void FileCollectionView::Coordinator::toggleSection(int section)
{
    BrowserState *pane = state();
    if (!pane || section < 0 || section >= sections.size() || !sections[section].kind)
        return;
    pane->toggleGroupCollapsed(*sections[section].kind);
}

void FileCollectionView::Coordinator::configure(FileCollectionItem &record, const FileItem &file)
{
    ++m_configures;
    BrowserState *pane = state();
    const double iconSize = parentView ? parentView->iconSize() : 72;
    const bool selected = pane && pane->selection().contains(file.url);
    const bool renaming = pane && pane->renamingURL() == file.url;
    const bool dimmed = FileClipboard::shared().isCut(file.url) || (file.mail && !file.mail->isDownloaded);
    const bool searching = pane && pane->isSearching();
    const QString searchText = searching ? pane->searchQuery() : QString();

    record.fileItem = file;
    record.isSelected = selected;
    GridCellView &cell = record.cell();
    // A rename already under way keeps what was typed; a new one starts from the name.
    if (renaming && !cell.isRenaming(file.url))
        cell.renameDraft = file.name;
    cell.configure(file, selected, renaming, dimmed, searchText, iconSize, searching);

    const QPointer<Coordinator> self(this);
    record.onActivate = [self](const FileItem &item) {
        if (self && self->parentView && self->parentView->closures().onActivate)
            self->parentView->closures().onActivate(item);
    };
    record.onSlowDoubleClick = [self](const FileItem &item) {
        if (self && self->parentView && self->parentView->closures().onSlowDoubleClick)
            self->parentView->closures().onSlowDoubleClick(item);
    };
    record.onContextMenu = [self](const FileItem &item) {
        if (self && self->parentView && self->parentView->closures().buildContextMenu)
            self->parentView->closures().buildContextMenu(item);
    };
    record.onCommitRename = [self](const FileItem &item, const QString &name) {
        if (BrowserState *pane = self ? self->state() : nullptr)
            pane->commitInlineRename(item, name);
    };
    record.onCancelRename = [self] {
        if (BrowserState *pane = self ? self->state() : nullptr)
            pane->cancelInlineRename();
    };
}

void FileCollectionView::Coordinator::changeSelection(const QList<GridIndexPath> &paths, bool add)
{
    BrowserState *pane = state();
    if (suppressSelectionCallbacks || !pane)
        return;
    QSet<QUrl> selection = pane->selection();
    for (const GridIndexPath &path : paths) {
        if (const FileItem *file = item(path)) {
            if (add)
                selection.insert(file->url);
            else
                selection.remove(file->url);
        }
    }
    pane->setSelection(selection);
}

void FileCollectionView::Coordinator::didSelect(const QList<GridIndexPath> &paths)
{
    changeSelection(paths, true);
}

void FileCollectionView::Coordinator::didDeselect(const QList<GridIndexPath> &paths)
{
    changeSelection(paths, false);
}

void FileCollectionView::Coordinator::didReplaceSelection(const QList<GridIndexPath> &paths)
{
    BrowserState *pane = state();
    if (suppressSelectionCallbacks || !pane)
        return;
    QSet<QUrl> selection;
    for (const GridIndexPath &path : paths)
        if (const FileItem *file = item(path))
            selection.insert(file->url);
    pane->setSelection(selection);
}

// MARK: The update pass's parts

FileCollectionView::Coordinator::RenderKey FileCollectionView::Coordinator::renderKey(const DisplayedListing &displayed) const
{
    RenderKey key;
    key.count = displayed.size();
    if (!displayed.isEmpty()) {
        key.firstURL = displayed.constFirst().url;
        key.lastURL = displayed.constLast().url;
    }
    if (parentView) {
        key.iconSize = parentView->iconSize();
        key.options = parentView->gridValues();
    }
    const FileClipboard &clipboard = FileClipboard::shared();
    if (clipboard.currentMode() == FileClipboard::Mode::cut) {
        key.clipboardCut = true;
        key.clipboardURLs = clipboard.urls();
    }
    const BrowserState *pane = state();
    if (!pane)
        return key;
    key.itemsRevision = pane->itemsRevision();
    key.sortKey = pane->sortKey();
    key.searchIsRanked = pane->searchIsRanked();
    key.sortAscending = pane->sortAscending();
    key.secondarySortKey = pane->secondarySortKey();
    key.secondarySortAscending = pane->secondarySortAscending();
    key.keepFoldersOnTop = pane->keepFoldersOnTop();
    key.folderSizesRevision = pane->folderSizesRevision();
    key.revealTarget = pane->revealTarget();
    key.renamingURL = pane->renamingURL();
    key.renamingFreshlyCreated = pane->renamingFreshlyCreated();
    key.refreshToken = pane->refreshToken();
    key.isSearching = pane->isSearching();
    key.searchQuery = pane->searchQuery();
    key.groupByKind = pane->groupByKind();
    key.showGroupCounts = pane->showGroupCounts();
    key.collapsedGroups = pane->collapsedGroups();
    key.kindFilter = pane->kindFilter();
    key.mailFilter = pane->mailFilter();
    return key;
}

bool FileCollectionView::Coordinator::hasSameItems(const DisplayedListing &displayed) const
{
    if (items.size() != displayed.size())
        return false;
    if (items.isSharedWith(displayed))
        return true;
    for (qsizetype at = 0; at < items.size(); ++at)
        if (items.at(at).url != displayed.at(at).url)
            return false;
    return true;
}

const FileItem *FileCollectionView::Coordinator::BatchRows::at(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    // Rows at the places inserted so far are new; the others stay from before, in order.
    const auto insertedBefore = std::lower_bound(inserted.cbegin(), inserted.cend(), row);
    if (insertedBefore != inserted.cend() && *insertedBefore == row)
        return &after.at(row);
    int old = row - int(insertedBefore - inserted.cbegin());
    for (const int gone : removed) {
        if (gone > old)
            break;
        ++old;
    }
    return &before.at(old);
}

bool FileCollectionView::Coordinator::applyBatch(const DisplayedListing &displayed, const ListChanges &changes)
{
    if (sections.size() != 1 || sections[0].kind)
        return false;
    m_batch = BatchRows{sections[0].items, displayed, {}, {}};
    const QModelIndex section = index(0, 0);
    for (const int row : changes.removals) {
        beginRemoveRows(section, row, row);
        m_batch->removed.insert(std::lower_bound(m_batch->removed.begin(), m_batch->removed.end(), row), row);
        endRemoveRows();
    }
    for (const int row : changes.insertions) {
        beginInsertRows(section, row, row);
        m_batch->inserted.append(row);
        endInsertRows();
    }
    DisplayedListing before = std::move(m_batch->before);
    m_batch.reset();
    sections[0].items = displayed;
    items = displayed;
    // `before` holds the last share of the rows that went, if anybody does.
    releaseOnPool(std::move(before));
    if (m_lowerNames) {
        const qsizetype parts = m_lowerNames->starts.size();
        releaseOnPool(std::make_shared<LowerNames>(*std::exchange(m_lowerNames, std::nullopt)), parts);
    }
    forgetPaths();
    return true;
}

std::optional<qsizetype> FileCollectionView::Coordinator::typeAheadMatch(const QString &typed) const
{
    if (typed.isEmpty())
        return std::nullopt;
    if (!m_lowerNames) {
        LowerNames names;
        names.starts.reserve(items.size());
        for (const FileItem &file : items) {
            names.starts.append(names.text.size());
            names.text += QChar(0);
            names.text += file.name.toLower();
        }
        m_lowerNames = std::move(names);
    }
    const qsizetype found = m_lowerNames->text.indexOf(QChar(0) + typed.toLower());
    if (found < 0)
        return std::nullopt;
    const auto start = std::lower_bound(m_lowerNames->starts.cbegin(), m_lowerNames->starts.cend(), found);
    return qsizetype(start - m_lowerNames->starts.cbegin());
}

std::optional<GridIndexPath> FileCollectionView::Coordinator::indexPathOfItem(qsizetype position) const
{
    if (position < 0 || position >= items.size())
        return std::nullopt;
    if (sections.size() == 1 && !sections[0].kind && !m_batch)
        return GridIndexPath{0, int(position)};
    return indexPath(items.at(position).url);
}

void FileCollectionView::Coordinator::refreshVisibleItems(const std::function<bool(const FileItem &)> &which)
{
    BackgroundContextCollectionView *view = collectionView;
    if (!view)
        return;
    for (const GridIndexPath &path : view->visibleTiles()) {
        const FileItem *file = item(path);
        if (file && (!which || which(*file)))
            view->configureTile(path);
    }
    view->markRecordsStale([&](const FileCollectionItem &record) {
        return record.fileItem && (!which || which(*record.fileItem));
    });
    view->viewport()->update();
}

void FileCollectionView::Coordinator::refreshUpdatedItems(const ListChanges &changes)
{
    BackgroundContextCollectionView *view = collectionView;
    if (!view)
        return;
    if (!changes.updates) {
        refreshVisibleItems();
        return;
    }
    // A row inserted may bring back a URL whose tile is still kept, with the file as it was
    // before it left (a file that moved in the order, or came back): it is configured too.
    if (changes.updates->isEmpty() && changes.insertions.isEmpty())
        return;
    QSet<QUrl> updated;
    for (const QList<int> *rows : {&*changes.updates, &changes.insertions})
        for (const int at : *rows)
            updated.insert(items.at(at).url);
    refreshVisibleItems([&updated](const FileItem &file) { return updated.contains(file.url); });
}

// MARK: Model

QModelIndex FileCollectionView::Coordinator::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < sections.size() ? createIndex(row, 0, kSectionId) : QModelIndex();
    if (parent.internalId() != kSectionId || parent.column() != 0)
        return {};
    const int section = parent.row();
    if (section >= sections.size() || row >= rowCount(parent))
        return {};
    return createIndex(row, 0, quintptr(section) + 1);
}

QModelIndex FileCollectionView::Coordinator::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kSectionId)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kSectionId);
}

int FileCollectionView::Coordinator::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(sections.size());
    if (parent.internalId() != kSectionId || parent.column() != 0 || parent.row() >= sections.size())
        return 0;
    if (m_batch)
        return parent.row() == 0 ? m_batch->count() : 0;
    const Section &section = sections[parent.row()];
    return section.collapsed ? 0 : int(section.items.size());
}

int FileCollectionView::Coordinator::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() && parent.internalId() != kSectionId ? 0 : 1;
}

QVariant FileCollectionView::Coordinator::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.internalId() == kSectionId) {
        if (role == Qt::DisplayRole && index.row() < sections.size() && sections[index.row()].kind)
            return title(*sections[index.row()].kind);
        return {};
    }
    const FileItem *file = item({int(index.internalId() - 1), index.row()});
    if (!file)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return file->displayName();
    case BackgroundContextCollectionView::UrlRole:
        return file->url.toUrl();
    default:
        return {};
    }
}

Qt::ItemFlags FileCollectionView::Coordinator::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.internalId() == kSectionId)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace wf
