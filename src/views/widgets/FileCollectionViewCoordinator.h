#pragma once

#include "browser/DisplayedListing.h"
#include "browser/ListChanges.h"
#include "model/GroupKind.h"
#include "model/KindFilter.h"
#include "model/SortKey.h"
#include "model/mail/MailAttachmentFilter.h"
#include "views/DropSelfCheck.h"
#include "views/FileViewDragMasks.h"
#include "views/FileViewDropDecision.h"
#include "views/FileGridSectionHeader.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionView.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

class QMimeData;
class QTimer;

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
    /// What a pass compares to tell whether the tiles may have changed: every value of the
    /// pane, the settings and the clipboard that shows in tiles, the pane's kind and mail
    /// filters among them. The selection is not part of it. Compared field by field.
    struct RenderKey {
        qsizetype count = 0;
        std::optional<QUrl> firstURL;
        std::optional<QUrl> lastURL;
        int itemsRevision = 0;
        SortKey sortKey = SortKey::name;
        bool searchIsRanked = false;
        bool sortAscending = true;
        std::optional<SortKey> secondarySortKey;
        bool secondarySortAscending = true;
        bool keepFoldersOnTop = false;
        int folderSizesRevision = 0;
        std::optional<QUrl> revealTarget;
        std::optional<QUrl> renamingURL;
        bool renamingFreshlyCreated = false;
        int refreshToken = 0;
        bool isSearching = false;
        QString searchQuery;
        double iconSize = 72;
        GridOptions::Values options;
        bool groupByKind = false;
        bool showGroupCounts = true;
        QSet<GroupKind> collapsedGroups;
        bool clipboardCut = false;
        QList<QUrl> clipboardURLs; ///< only while the clipboard holds a cut
        KindFilter kindFilter = KindFilter::all;
        MailAttachmentFilter mailFilter;
        friend bool operator==(const RenderKey &, const RenderKey &) = default;
    };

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
    /// The pane's displayedRevision() of `items`: the listing a change the pane hands over
    /// must start from.
    std::optional<int> itemsRevision;
    QList<Section> sections;
    bool lastGroupByKind = false;
    bool lastShowCounts = true;
    QSet<GroupKind> lastCollapsed;
    std::optional<RenderKey> lastRenderKey;
    QSet<QUrl> lastSelection;
    std::optional<QUrl> lastURL;
    /// The pane's listedURL at the end of the last rebuild.
    std::optional<QUrl> lastListedURL;
    std::optional<QUrl> pendingScrollRestore;
    std::optional<QUrl> lastRenamingURL;
    std::optional<QUrl> keyboardURL;
    QPointer<BackgroundContextCollectionView> collectionView;
    /// Set while the grid changes the view's selection itself.
    bool suppressSelectionCallbacks = false;
    /// The floating selection pill, its content key, and the pending pill update.
    QPointer<QWidget> floatingPill;
    std::optional<std::size_t> builtPillKey;
    QTimer *refreshWork = nullptr;
    /// The delay of a scheduled pill update (tests shorten it).
    int pillRefreshDelay = 50;
    /// What a drag out of the grid offers, for the folder listed.
    FileViewDragMasks dragMasks = FileViewDragMasks::forListing(std::nullopt);

    BrowserState *state() const;

    /// Takes the pane's displayed files and recomputes the sections from them: one section
    /// without a kind while grouping is off (also when empty); else one per kind group,
    /// collapsed as the pane says, and none for an empty listing. Call inside a model reset, or with
    /// `samePlaces` when every file keeps its place (the tiles stay where they are).
    void rebuildSections(bool samePlaces = false);
    /// rebuildSections() inside a model reset.
    void reload();
    /// The render key of the pane, its displayed items and the settings now.
    RenderKey renderKey(const DisplayedListing &displayed) const;
    /// Whether `items` holds exactly the URLs of `displayed`, in order.
    bool hasSameItems(const DisplayedListing &displayed) const;
    /// Takes the pane's displayed files, which differ from the shown ones by `changes` in the
    /// single ungrouped section, as row removals and insertions of the model: no reset, and
    /// work for the changed rows only. False, changing nothing, when the shown listing is not
    /// one ungrouped section.
    bool applyBatch(const DisplayedListing &displayed, const ListChanges &changes);

    /// Configures again the records on screen whose file passes `which` (all without it); the
    /// records kept off screen that pass are configured again when next drawn.
    void refreshVisibleItems(const std::function<bool(const FileItem &)> &which = {});
    /// After a batch: configures again the records of the files that stayed but read
    /// differently now (the changes' updates; every record when they are not known) and of the
    /// rows inserted.
    void refreshUpdatedItems(const ListChanges &changes);
    /// The first file of `items` whose lower-cased name begins with the lower-cased `typed`;
    /// none without one. Later matches are never looked at. The names are lower-cased once per
    /// listing shown, into one text searched at once.
    std::optional<qsizetype> typeAheadMatch(const QString &typed) const;
    /// Where a file of `items` is shown: none in a collapsed group. O(1) while ungrouped.
    std::optional<GridIndexPath> indexPathOfItem(qsizetype position) const;

    /// How many times a pass compared the shown listing with the displayed one itself, the
    /// pane having handed over no changes (tests count them).
    int comparedListings = 0;
    /// How many times configure() ran (tests count them).
    int configureCount() const { return m_configures; }

    // Drags and drops.
    /// The folder a tile stands for: a directory's tile outside a collapsed group; none else.
    std::optional<QUrl> folderURL(const GridIndexPath &path) const;
    /// Where a drop at a tile (none: empty space) goes and what it does. The drag's URLs are
    /// read on its first question and kept until it leaves or drops; the keys and the tile
    /// each time.
    FileViewDropDecision decideDrop(const std::optional<GridIndexPath> &tile, const QMimeData &data, Qt::DropActions allowed,
                                    Qt::KeyboardModifiers keys);
    /// decideDrop(), shown on the view (the tile, or the whole grid, highlighted).
    std::optional<FileDropOperation> validateDrop(const std::optional<GridIndexPath> &tile, const QMimeData &data,
                                                  Qt::DropActions allowed, Qt::KeyboardModifiers keys);
    /// The drop: decided again with the links looked at afresh; a refusal does nothing,
    /// otherwise the host's onDrop.
    bool acceptDrop(const std::optional<GridIndexPath> &tile, const QMimeData &data, Qt::DropActions allowed,
                    Qt::KeyboardModifiers keys);
    void dragLeft();
    /// The data of a drag of the selected tiles in display order, with the folder's in-app
    /// actions; null when nothing can go.
    QMimeData *dragData() const;

    // The floating pill.
    /// Shows, moves, rebuilds or hides the pill, at once.
    void updateFloatingPill();
    /// updateFloatingPill() 0.05 s after the last call of a burst.
    void schedulePillUpdate();
    void hideFloatingPill();
    /// The union of the frames of the selected tiles on screen, in the view's viewport; none
    /// without any.
    std::optional<QRectF> selectionRect() const;
    /// How many pills were built (tests).
    int pillsBuilt() const { return m_pillsBuilt; }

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
    /// A click, a plain arrow key or a band without modifiers: the pane's selection becomes
    /// exactly the files of `paths`, so that files hidden in a collapsed group, or selected
    /// before by a command, do not stay selected out of sight.
    void didReplaceSelection(const QList<GridIndexPath> &paths);

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void changeSelection(const QList<GridIndexPath> &paths, bool add);
    void indexPaths() const;

    /// Where each tile is, rebuilt on the first look-up after the sections changed.
    mutable QHash<QUrl, GridIndexPath> m_paths;
    mutable bool m_pathsStale = true;
    /// The lower-cased names of `items`, each after a NUL (which no file name holds), and
    /// where each begins.
    struct LowerNames {
        QString text;
        QList<qsizetype> starts;
    };
    mutable std::optional<LowerNames> m_lowerNames;
    /// While a batch runs: the single section between its old and its new rows, as the
    /// listings and the changes applied so far (each list ascending), so that the model reads
    /// consistently between the steps without a table of every row.
    struct BatchRows {
        DisplayedListing before;
        DisplayedListing after;
        QList<int> removed;  ///< old positions
        QList<int> inserted; ///< new positions
        int count() const { return int(before.size() - removed.size() + inserted.size()); }
        const FileItem *at(int row) const;
    };
    std::optional<BatchRows> m_batch;
    /// Drops the tile table, on the pool when it is large.
    void forgetPaths();
    int m_configures = 0;
    std::optional<std::pair<QList<QUrl>, QList<QUrl>>> m_dragURLs; ///< files, archive entries
    bool m_told = false; ///< this drag was told why it takes nothing
    DropSelfCheck m_dropCheck;
    int m_pillsBuilt = 0;
};

} // namespace wf
