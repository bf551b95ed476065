// Sizing the list's columns to what they show: a double click on a header divider (with Alt,
// every column), and room for the names of folders unfolded in place. Both measure only the
// rows in question with the fonts, icon sizes and decorations the cells draw with, and give
// Name its room by narrowing the other columns from the right.

#include "views/widgets/FileTableViewCoordinator.h"

#include "browser/BrowserState.h"
#include "views/CellDecorations.h"
#include "views/FileTableTextCell.h"
#include "views/NameCellLayout.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

using Column = FileTableView::Column;
using Spacing = FileTableView::Spacing;

/// What a text cell keeps free on its two sides (FileTableTextCell::paint()).
constexpr double kTextInsets = 8;
/// Room a measured cell gets beyond its text's own width.
constexpr double kCellPadding = 8;
/// Between the Name cell's icon and its text (NameCellLayout).
constexpr double kIconToText = 8;

} // namespace

QList<int> FileTableView::Coordinator::visibleRowList() const
{
    QList<int> rows;
    if (const auto shown = visibleRows()) {
        for (int row = shown->first; row <= shown->second; ++row)
            rows.append(row);
    }
    return rows;
}

double FileTableView::Coordinator::nameContentWidth(int row) const
{
    return nameTextEnd(row) + nameTrailingWidth(row);
}

double FileTableView::Coordinator::nameTextEnd(int row) const
{
    const FileItem *item = itemAt(row);
    if (!item)
        return 0;
    const BrowserState *state = pane();
    const QFont font = listCellFont(nameFontSize(m_sizes));
    const QString term = state && state->isSearching() ? state->searchQuery() : QString();
    const std::optional<FileTableNameCell::Outline> outline = outlineAt(row);
    const double indent =
        outline ? NameCellLayout::kIndent * (outline->depth + 1) + NameCellLayout::kMargin : NameCellLayout::kMargin;
    const double name = std::ceil(styledTextWidth(cellNameString(*item, term, font, Qt::AlignLeft)));
    return indent + nameIconSize(m_sizes) + kIconToText + name + NameCellLayout::kMargin;
}

double FileTableView::Coordinator::nameTrailingWidth(int row) const
{
    const FileItem *item = itemAt(row);
    if (!item)
        return 0;
    double width = 0;
    const int tags = int(tagDotColors(item->tagNames.value_or(QStringList())).size());
    if (tags > 0)
        width += NameCellLayout::tagDotsWidth(tags) + NameCellLayout::kGap;
    if (item->isCloudEvicted)
        width += NameCellLayout::kBadge + NameCellLayout::kGap;
    return width;
}

int FileTableView::Coordinator::measuredWidth(int section, const QList<int> &rows) const
{
    const std::optional<Column> column = columnAt(section);
    if (!column || !m_tableView)
        return 0;
    // The header's hint is for its section, which is the spacing wider than the column.
    double widest = std::max(0, Spacing::columnWidth(m_tableView->horizontalHeader()->sectionSizeHint(section)));
    if (*column == Column::name) {
        for (const int row : rows)
            widest = std::max(widest, std::ceil(nameContentWidth(row)));
    } else {
        const QFontMetricsF metrics(listCellFont(textFontSize(m_sizes)));
        const QString raw = rawValue(*column);
        for (const int row : rows) {
            const FileItem *item = itemAt(row);
            if (!item)
                continue;
            const QString text = cellText(*item, raw, const_cast<PermissionModes &>(m_modes));
            widest = std::max(widest, std::ceil(metrics.horizontalAdvance(text) + kTextInsets) + kCellPadding);
        }
    }
    return int(std::ceil(widest));
}

int FileTableView::Coordinator::sizeColumnToFit(int section, bool allColumns)
{
    if (!m_tableView || section < 0 || section >= m_columns.size())
        return 0;
    const QHeaderView *header = m_tableView->horizontalHeader();
    const QList<int> rows = visibleRowList();
    QList<int> targets;
    if (allColumns) {
        for (int each = 0; each < m_columns.size(); ++each) {
            if (!header->isSectionHidden(each))
                targets.append(each);
        }
    } else {
        targets.append(section);
    }

    bool sizesName = false;
    for (const int target : std::as_const(targets)) {
        if (m_columns[target] == Column::name) {
            sizesName = true;
            continue;
        }
        setColumnWidth(target, std::max(traits(m_columns[target]).minWidth, measuredWidth(target, rows)));
    }
    if (sizesName)
        makeRoomForName(rows, measuredWidth(sectionOf(Column::name), rows));
    else
        fitColumnsToClip(true);
    recordWidthsByHand();
    return columnWidth(section);
}

void FileTableView::Coordinator::makeRoomForName(const QList<int> &rows, double needed)
{
    if (!m_tableView)
        return;
    const QHeaderView *header = m_tableView->horizontalHeader();
    QHash<int, int> floors;
    for (int section = 0; section < m_columns.size(); ++section) {
        if (m_columns[section] != Column::name && !header->isSectionHidden(section))
            floors.insert(section, std::max(traits(m_columns[section]).minWidth, measuredWidth(section, rows)));
    }
    for (int pass = 0; pass < 2; ++pass) {
        shrinkForName(floors, needed);
        fitColumnsToClip(true);
        const int nameSection = sectionOf(Column::name);
        if (!m_tableView || nameSection < 0 || columnWidth(nameSection) >= needed - 0.5)
            return;
    }
}

void FileTableView::Coordinator::shrinkForName(const QHash<int, int> &floors, double needed)
{
    const int nameSection = sectionOf(Column::name);
    if (!m_tableView || nameSection < 0)
        return;
    const QHeaderView *header = m_tableView->horizontalHeader();
    double taken = 0;
    for (int section = 0; section < m_columns.size(); ++section) {
        if (!header->isSectionHidden(section))
            taken += columnWidth(section) + Spacing::kIntercellSpacing;
    }
    // What Name would have after a fit; the rest comes from the right.
    const double available = m_tableView->viewport()->width() + columnWidth(nameSection) - taken - tileOvershoot;
    double missing = needed - available;
    for (int section = int(m_columns.size()) - 1; section >= 0 && missing > 0.5; --section) {
        const auto floor = floors.constFind(section);
        if (floor == floors.cend())
            continue;
        const int width = columnWidth(section);
        const int cut = std::min(int(std::ceil(missing)), width - *floor);
        if (cut > 0) {
            setColumnWidth(section, width - cut);
            missing -= cut;
        }
    }
}

void FileTableView::Coordinator::widenNameForUnfoldedFolders()
{
    // Folded folders are measured afresh when they unfold again.
    const BrowserState *state = pane();
    const QSet<QUrl> unfolded = state ? state->expandedFolders() : QSet<QUrl>();
    for (auto folder = measuredFolders.begin(); folder != measuredFolders.end();) {
        if (unfolded.contains(*folder))
            ++folder;
        else
            folder = measuredFolders.erase(folder);
    }
    // Widths the person chose, or the folder's stored ones, are never overridden.
    if (!m_tableView || !m_hasTree || sizedByHand || showsFolderWidths)
        return;
    QSet<QUrl> pending = unfolded;
    pending.subtract(measuredFolders);
    if (pending.isEmpty())
        return;

    const auto depthAt = [this](int row) { return row < m_depths.size() ? m_depths[row] : 0; };
    QList<int> collected;
    // The depth of the measured item whose unfolded rows follow; -1 while there is none.
    int insideDepth = -1;
    for (int row = 0; row < m_rowCount && collected.size() < kMaxMeasuredRows; ++row) {
        const int depth = depthAt(row);
        if (insideDepth >= 0 && depth > insideDepth) {
            collected.append(row);
            continue;
        }
        insideDepth = -1;
        const FileItem *item = itemAt(row);
        if (!item || !pending.contains(item->url))
            continue;
        // A folder whose children are still loading is measured on the update that brings them.
        if (row + 1 < m_rowCount && depthAt(row + 1) > depth)
            measuredFolders.insert(item->url);
        insideDepth = depth;
    }
    m_unfoldedRowsMeasured += int(collected.size());
    const int nameSection = sectionOf(Column::name);
    if (collected.isEmpty() || nameSection < 0)
        return;
    const int needed = measuredWidth(nameSection, collected);
    if (needed > columnWidth(nameSection) + 0.5) {
        makeRoomForName(visibleRowList(), needed);
        narrowedForNames = true;
    }
}

} // namespace wf
