// Sorting from the list header: the pane's sort keys shown in the header, and header clicks
// turned into the pane's sort.

#include "views/widgets/FileTableViewCoordinator.h"

#include "browser/BrowserState.h"
#include "views/widgets/ListHeaderView.h"

#include <QtWidgets/QTableView>

namespace wf {

std::optional<FileTableView::Column> FileTableView::Coordinator::columnSorting(SortKey key) const
{
    for (Column column : m_columns) {
        if (traits(column).sortKey == key)
            return column;
    }
    return std::nullopt;
}

QList<FileTableView::Coordinator::SortDescriptor> FileTableView::Coordinator::sortDescriptors() const
{
    QList<SortDescriptor> descriptors;
    const auto *header = m_tableView ? qobject_cast<ListHeaderView *>(m_tableView->horizontalHeader()) : nullptr;
    if (!header)
        return descriptors;
    const std::optional<Column> primary = columnAt(header->sortIndicatorSection());
    if (!primary)
        return descriptors;
    descriptors.append({*primary, header->sortIndicatorOrder() == Qt::AscendingOrder});
    if (const auto &tie = header->tieBreaker(); tie && columnAt(tie->section))
        descriptors.append({*columnAt(tie->section), tie->ascending});
    return descriptors;
}

void FileTableView::Coordinator::applySortIndicators()
{
    BrowserState *state = pane();
    auto *header = m_tableView ? qobject_cast<ListHeaderView *>(m_tableView->horizontalHeader()) : nullptr;
    if (!state || !header)
        return;
    const std::optional<Column> primary = columnSorting(state->sortKey());
    if (!primary)
        return;

    QList<SortDescriptor> descriptors;
    if (!state->searchIsRanked()) {
        descriptors.append({*primary, state->sortAscending()});
        if (state->secondarySortKey()) {
            if (const std::optional<Column> secondary = columnSorting(*state->secondarySortKey()))
                descriptors.append({*secondary, state->secondarySortAscending()});
        }
    }
    const std::optional<SortDescriptor> secondary =
        descriptors.size() > 1 ? std::optional(descriptors.at(1)) : std::nullopt;
    if (sortDescriptors() == descriptors && m_indicatedSecondary == secondary)
        return;

    applyingSortDescriptors = true;
    ++m_sortDescriptorWrites;
    if (descriptors.isEmpty()) {
        header->setSortIndicator(-1, Qt::AscendingOrder);
    } else {
        header->setSortIndicator(sectionOf(descriptors.first().column),
                                 descriptors.first().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    applyingSortDescriptors = false;

    m_indicatedSecondary = secondary;
    header->setTieBreaker(secondary ? std::optional(ListHeaderView::TieBreaker{sectionOf(secondary->column),
                                                                             secondary->ascending})
                                    : std::nullopt);
    // The accessible description of the sections changed with the chevron.
    if (!m_columns.isEmpty())
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
    header->viewport()->update();
}

void FileTableView::Coordinator::headerClicked(int section, Qt::KeyboardModifiers modifiers)
{
    if (applyingSortDescriptors)
        return;
    BrowserState *state = pane();
    const std::optional<Column> column = columnAt(section);
    if (!state || !column)
        return;
    const SortKey key = traits(*column).sortKey;
    if (modifiers.testFlag(Qt::ShiftModifier) && key != state->sortKey())
        state->chooseSecondarySort(key);
    else
        state->chooseSort(key);
    // Whatever indicator the header toggled on its own gives way to the pane's state.
    applySortIndicators();
}

} // namespace wf
