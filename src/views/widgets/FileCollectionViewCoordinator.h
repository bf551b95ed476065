#pragma once

#include "browser/DisplayedListing.h"
#include "model/GroupKind.h"
#include "views/FileGridSectionHeader.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionView.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

class FileCollectionItem;

/// The icon grid's model, two levels deep: one top-level row per section (a kind group, or the
/// single section of an ungrouped listing), and under it one row per tile. A collapsed section
/// has no rows; its header stays. Sections refer into the pane's displayed listing and copy no
/// records. Besides the model it keeps the memory of the grid's last pass, configures the
/// view's records and writes the view's selection changes into the pane. GUI thread.
class FileCollectionView::Coordinator : public QAbstractItemModel
{
    Q_OBJECT
public:
    struct Section {
        std::optional<GroupKind> kind; ///< none: the single section of an ungrouped listing
        DisplayedListing items;        ///< display order
        bool collapsed = false;
    };

    explicit Coordinator(FileCollectionView *parent);
    ~Coordinator() override;

    /// The newest host (the model's parent() is Qt's, so the host has this name).
    QPointer<FileCollectionView> parentView;
    /// The pane's displayed files, in order.
    DisplayedListing items;
    QList<Section> sections;
    bool lastGroupByKind = false;
    bool lastShowCounts = true;
    QSet<GroupKind> lastCollapsed;
    std::optional<std::size_t> lastRenderKey;
    QSet<QUrl> lastSelection;
    std::optional<QUrl> lastURL;
    std::optional<QUrl> pendingScrollRestore;
    std::optional<QUrl> lastRenamingURL;
    std::optional<QUrl> keyboardURL;
    QPointer<BackgroundContextCollectionView> collectionView;
    /// Set while the grid changes the view's selection itself.
    bool suppressSelectionCallbacks = false;

    BrowserState *state() const;

    /// Takes the pane's displayed files and recomputes the sections from them: one section
    /// without a kind while grouping is off; else one per kind group, collapsed as the pane
    /// says. An empty listing gives no sections. Call inside a model reset.
    void rebuildSections();
    /// rebuildSections() inside a model reset.
    void reload();

    /// The file at a place; none outside the sections or in a collapsed one.
    const FileItem *item(const GridIndexPath &path) const;
    /// Where a file's tile is, in O(1): none when no expanded section holds it.
    std::optional<GridIndexPath> indexPath(const QUrl &url) const;
    /// The header of a section: its kind, collapsed flag and count (all its files, also when
    /// collapsed; none while counts are off). A header without a kind draws nothing.
    FileGridSectionHeader header(int section) const;
    /// A click on a section's header: the pane collapses or expands that section's kind.
    void toggleSection(int section);

    /// Fills a record for a file: selected, renaming (the draft set only when this URL is not
    /// renamed already), dimmed (cut, or a mail attachment not downloaded), the search text
    /// (only while searching) and the icon size; and its five callbacks.
    void configure(FileCollectionItem &record, const FileItem &file);

    /// Selection made in the view: the files of those places join, or leave, the pane's
    /// selection. Nothing while suppressSelectionCallbacks is set; places outside the sections
    /// or in a collapsed one are skipped.
    void didSelect(const QList<GridIndexPath> &paths);
    void didDeselect(const QList<GridIndexPath> &paths);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void changeSelection(const QList<GridIndexPath> &paths, bool add);

    QHash<QUrl, GridIndexPath> m_paths;
};

} // namespace wf
