#include "views/widgets/FileCollectionViewCoordinator.h"

#include "browser/BrowserState.h"
#include "model/FileGroup.h"
#include "operations/FileClipboard.h"
#include "views/FileCollectionItem.h"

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

void FileCollectionView::Coordinator::rebuildSections()
{
    BrowserState *pane = state();
    sections.clear();
    m_paths.clear();
    if (!pane)
        return;
    items = pane->filteredItems();
    lastGroupByKind = pane->groupByKind();
    lastShowCounts = pane->showGroupCounts();
    lastCollapsed = pane->collapsedGroups();
    if (!pane->groupByKind()) {
        if (!items.isEmpty())
            sections.append({std::nullopt, items, false});
    } else {
        for (const FileGroup &group : pane->groupedItems())
            sections.append({group.kind, DisplayedListing(group.items), pane->collapsedGroups().contains(group.kind)});
    }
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
    if (path.section < 0 || path.section >= sections.size())
        return nullptr;
    const Section &section = sections[path.section];
    if (section.collapsed || path.item < 0 || path.item >= section.items.size())
        return nullptr;
    return &section.items.at(path.item);
}

std::optional<GridIndexPath> FileCollectionView::Coordinator::indexPath(const QUrl &url) const
{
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
    if (section >= sections.size() || sections[section].collapsed || row >= sections[section].items.size())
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
        return file->url;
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
