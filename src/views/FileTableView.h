#pragma once

#include "model/RawValue.h"
#include "model/SortKey.h"
#include "operations/FileDropOperation.h"
#include "settings/IconSize.h"
#include "views/OutlineGuides.h"
#include "ui/SelectionPillAction.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QMenu;
class QTableView;

namespace wf {

class BrowserState;
class FileClipboard;
struct FileItem;

namespace platform {
class DefaultsStore;
}

/// The list view of a pane: one row per item, one column per attribute. A plain value record
/// describing what the list shows; the table itself is driven by its Coordinator. GUI thread.
struct FileTableView {
    Q_DECLARE_TR_FUNCTIONS(FileTableView)

public:
    /// Where each outline row sits among its siblings (views/OutlineGuides.h).
    using OutlineIndex = wf::OutlineIndex;

    /// The attributes a list can show as columns, in declaration order. Stored and used as
    /// column identifiers by raw value.
    enum class Column {
        name,
        tags,
        modified,
        dateAdded,
        lastOpened,
        size,
        kind,
        location,
        permissions,
        owner,
        group,
        from,
        subject,
        received,
        account,
        mailbox,
    };

    /// How a column gives and takes width. Qt resizes every section interactively; the
    /// automatic flag only tells the fitting of columns which one absorbs the spare width.
    enum class Resizing { automaticAndByUser, byUser };

    /// The fixed facts of one column.
    struct ColumnTraits {
        int minWidth;     ///< without the intercell spacing
        int initialWidth; ///< without the intercell spacing
        Resizing resizing;
        SortKey sortKey;   ///< what a click on the header sorts by
        bool inHeaderMenu; ///< offered as an on/off item of the header's context menu
    };

    /// The sets of columns a place offers. Compared for equality only. `standard` serves
    /// ordinary folders and every place without a layout of its own.
    enum class TableLayout { standard, downloads, recents, server, search, tags, mail };

    /// Geometry shared by drawing and by width sums: a column's width excludes the gap of
    /// kIntercellSpacing between two cells. Its header section is that much wider, and its
    /// content sits half the gap in from each side of the section.
    struct Spacing {
        static constexpr int kIntercellSpacing = 8;

        static constexpr int sectionWidth(int columnWidth) { return columnWidth + kIntercellSpacing; }
        static constexpr int columnWidth(int sectionWidth) { return sectionWidth - kIntercellSpacing; }
        static constexpr QRect contentRect(const QRect &section)
        {
            return section.adjusted(kIntercellSpacing / 2, 0, -kIntercellSpacing / 2, 0);
        }
    };

    class Coordinator;

    /// Every column, in declaration order.
    static const QList<Column> &allColumns();
    /// The column whose raw value is exactly `raw` (case-sensitive); nothing for any other text.
    static std::optional<Column> column(QStringView raw);
    static QString rawValue(Column column);
    /// Localized header title, looked up on every call.
    static QString title(Column column);
    static const ColumnTraits &traits(Column column);
    /// The first column, in declaration order, that sorts by `key`.
    static Column column(SortKey key);

    /// The optional columns, in the order the header menu offers them: modified, dateAdded,
    /// lastOpened, size, kind. Every other column of a layout is always shown.
    static const QList<Column> &optionalColumns();

    /// A layout's columns before the optional ones it lacks are appended.
    static const QList<Column> &baseColumns(TableLayout layout);
    /// The optional columns a layout shows while nothing is stored for it.
    static const QSet<Column> &defaultOptionalColumns(TableLayout layout);
    /// Whether the user may switch a layout's optional columns (false: a fixed list).
    static bool userMayChange(TableLayout layout);

    /// The settings key holding a layout's switched-on optional columns; the default, server
    /// and mail layouts share one.
    static QString listColumnsKey(TableLayout layout);
    /// The optional columns switched on for a layout: the stored array read as a set (strings
    /// naming no column skipped, an empty array empty); the layout's defaults when nothing is
    /// stored or the array holds anything but strings.
    static QSet<Column> storedOptionalColumns(TableLayout layout, const platform::DefaultsStore &defaults);
    /// Switches one column of a layout's stored set.
    static void toggleStoredColumn(Column column, TableLayout layout, platform::DefaultsStore &defaults);
    /// The ordered columns a layout shows: a fixed layout's base list; for the others, the base
    /// list followed by the optional columns it lacks, keeping only the optional columns that
    /// are switched on, and Permissions last under the developer setting.
    static QList<Column> orderedColumns(TableLayout layout, const platform::DefaultsStore &defaults);
    /// orderedColumns() of the layout, from the process's settings, without `hiddenColumns`.
    static QList<Column> displayedColumns(TableLayout layout, const QSet<Column> &hiddenColumns);

    /// The pane the list shows; not owned.
    QPointer<BrowserState> state;
    TableLayout layout = TableLayout::standard;
    /// Columns the host never wants shown here, whatever the layout offers.
    QSet<Column> hiddenColumns;
    /// The app's cut, copy and paste state; not owned. None: nothing counts as cut.
    QPointer<FileClipboard> clipboard;
    /// Opens one item (a double click on its row).
    std::function<void(const FileItem &)> onActivate;
    /// Files dropped on a folder: the target folder, the dropped URLs, move or copy.
    std::function<void(const QUrl &target, const QList<QUrl> &urls, FileDropOperation operation)> onDrop;
    /// The menu of a secondary click on an item row; none or an empty menu shows nothing.
    std::function<QMenu *(const FileItem &)> buildContextMenu;
    /// Shows the menu of a secondary click on empty space.
    std::function<void()> buildBackgroundMenu;
    /// The actions of the floating selection pill; none: no pill.
    std::function<std::optional<QList<SelectionPillAction>>()> buildPillActions;
    /// The list's icon scale ("Wrenfold.settings.iconScale"), mapped to IconSize.
    double iconScale = IconSize::kDefaultScale;

    /// displayedColumns() of this view.
    QList<Column> displayedColumns() const { return displayedColumns(layout, hiddenColumns); }

    /// Makes the table's columns equal displayedColumns(). When they already are, position by
    /// position, nothing is touched (widths the user dragged stay) and the answer is false.
    /// Otherwise every column is rebuilt at its initial width and the answer is true. The
    /// table's model must be a Coordinator; for any other model nothing happens (false).
    /// Defined with the widgets.
    bool applyColumns(QTableView *table) const;
};

template<>
inline constexpr auto rawValueTable<FileTableView::Column> = std::to_array<RawValueEntry<FileTableView::Column>>({
    {FileTableView::Column::name, "name"},
    {FileTableView::Column::tags, "tags"},
    {FileTableView::Column::modified, "modified"},
    {FileTableView::Column::dateAdded, "dateAdded"},
    {FileTableView::Column::lastOpened, "lastOpened"},
    {FileTableView::Column::size, "size"},
    {FileTableView::Column::kind, "kind"},
    {FileTableView::Column::location, "location"},
    {FileTableView::Column::permissions, "permissions"},
    {FileTableView::Column::owner, "owner"},
    {FileTableView::Column::group, "group"},
    {FileTableView::Column::from, "from"},
    {FileTableView::Column::subject, "subject"},
    {FileTableView::Column::received, "received"},
    {FileTableView::Column::account, "account"},
    {FileTableView::Column::mailbox, "mailbox"},
});

/// Hashes the raw value, so that sets of columns hash as their stored form does.
size_t qHash(FileTableView::Column column, size_t seed = 0);

} // namespace wf
