#pragma once

#include "model/KindFilter.h"
#include "window/ColumnListing.h"
#include "window/FilterChipsContent.h"
#include "window/TrashMeasurement.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QBoxLayout;

namespace wf {

class BrowserHeader;
class BrowserState;
class CapsuleSegment;
class CapsuleSegments;
class EmptyTrashButton;
class ExtractArchiveButton;
class FolderActionsMenu;
class LargeFilesChip;
class MailFilterMenu;
class SortMenu;
class TrashSpaceStrip;
class TreeToggle;

/// The row of controls above a listing: the kind segments, then the pane's chips (Large files,
/// the tree toggle of a server view, the sort chip). What shows, in which layout, is
/// FilterChipsContent: the regular row under the stand-alone pane header, the inline-header
/// row that starts with the header itself (with "Wrenfold.settings.compactHeader" on in full
/// chrome) and ends with Empty Trash or Extract All, with the Trash's space strip under it, or
/// nothing in compact chrome. The chrome comes from the environment.
///
/// A columns view hands its own kinds and choice (setColumnFilters()); the segments then drive
/// its filter through onColumnFilterChosen, else the pane's kindFilter. Whenever the offered
/// kinds change, a choice no longer offered falls back to All. In the inline layout in the
/// home Trash, arriving and each change of its item count start one measurement of the Trash.
/// GUI thread.
class FilterChipsBar : public QWidget
{
    Q_OBJECT
public:
    using Layout = FilterChipsContent::Layout;

    /// The chips of `state`; a columns view passes its listing (none in list mode).
    FilterChipsBar(BrowserState *state, std::optional<ColumnListing> columnListing, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    const std::optional<ColumnListing> &columnListing() const { return m_columnListing; }
    void setColumnListing(const std::optional<ColumnListing> &listing);

    /// The kinds a columns view offers and its chosen one.
    void setColumnFilters(const QList<KindFilter> &filters, KindFilter chosen);
    QList<KindFilter> columnFilters() const { return m_columnFilters.value_or(QList<KindFilter>{}); }
    KindFilter columnFilter() const { return m_chosen; }
    /// The person chose a kind, or a choice no longer offered fell back to All (columns view).
    std::function<void(KindFilter)> onColumnFilterChosen;

    /// What the bar shows now.
    const FilterChipsContent &content() const { return m_content; }
    Layout chipsLayout() const { return m_content.layout; }
    /// The selection the segments show: the columns view's, else the pane's.
    KindFilter selection() const;
    /// Narrower than 700 px in the inline layout.
    bool narrow() const { return m_narrow; }

    /// The segment of `filter`, or null when no segments show it.
    CapsuleSegment *chip(KindFilter filter) const;
    CapsuleSegments *segments() const { return m_segments; }
    LargeFilesChip *largeFilesChip() const { return m_largeFiles; }
    TreeToggle *treeToggle() const { return m_treeToggle; }
    SortMenu *sortChip() const { return m_sortChip; }
    MailFilterMenu *mailFilterChip() const { return m_mailFilter; }
    FolderActionsMenu *folderGear() const { return m_folderGear; }
    BrowserHeader *inlineHeader() const { return m_header; }
    EmptyTrashButton *emptyTrashButton() const { return m_emptyTrash; }
    ExtractArchiveButton *extractButton() const { return m_extract; }
    TrashSpaceStrip *trashStrip() const { return m_strip; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /// What decides the widgets; a change rebuilds them.
    struct Shape {
        FilterChipsContent content;
        PaneChrome chrome = PaneChrome::full;
        friend bool operator==(const Shape &, const Shape &) = default;
    };

    void refresh();
    void rebuild(const Shape &shape);
    void keepSelectionOffered(const QList<KindFilter> &offered);
    void choose(KindFilter filter);
    void applyNarrow();
    /// In the regular row, the Large files chip shows its icon alone while the kinds would not
    /// fit beside it whole.
    void fitLargeFilesChip();
    QWidget *makeSegments(const QList<KindFilter> &offered, bool compact, QWidget *parent);
    QWidget *makeRegular(const Shape &shape);
    QWidget *makeInline(const Shape &shape);
    void addChips(QBoxLayout *row, const Shape &shape, bool flat, QWidget *parent);

    QPointer<BrowserState> m_state;
    std::optional<ColumnListing> m_columnListing;
    std::optional<QList<KindFilter>> m_columnFilters;
    KindFilter m_chosen = KindFilter::all;
    FilterChipsContent m_content;
    std::optional<Shape> m_shape;
    std::optional<QList<KindFilter>> m_offered; // the kinds offered at the last refresh
    bool m_narrow = false;
    int m_largeFilesFullWidth = 0; ///< the regular row's Large files chip with its title
    bool m_refreshing = false;
    TrashMeasurement m_trashMeasurement;

    QWidget *m_body = nullptr;
    CapsuleSegments *m_segments = nullptr;
    LargeFilesChip *m_largeFiles = nullptr;
    TreeToggle *m_treeToggle = nullptr;
    SortMenu *m_sortChip = nullptr;
    MailFilterMenu *m_mailFilter = nullptr;
    FolderActionsMenu *m_folderGear = nullptr;
    BrowserHeader *m_header = nullptr;
    EmptyTrashButton *m_emptyTrash = nullptr;
    ExtractArchiveButton *m_extract = nullptr;
    TrashSpaceStrip *m_strip = nullptr;
};

} // namespace wf
