#include "views/widgets/FileTableViewCoordinator.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>

#include <algorithm>

namespace wf {

FileTableView::Coordinator::Coordinator(QObject *parent)
    : QAbstractTableModel(parent)
{
}

std::optional<FileTableView::Column> FileTableView::Coordinator::columnAt(int section) const
{
    if (section < 0 || section >= m_columns.size())
        return std::nullopt;
    return m_columns[section];
}

int FileTableView::Coordinator::rowCount(const QModelIndex &parent) const
{
    // TODO(stand-in): the rows of the pane's listing; the table shows its columns only.
    Q_UNUSED(parent);
    return 0;
}

int FileTableView::Coordinator::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant FileTableView::Coordinator::data(const QModelIndex &, int) const
{
    return {};
}

QVariant FileTableView::Coordinator::headerData(int section, Qt::Orientation orientation, int role) const
{
    const std::optional<Column> column = orientation == Qt::Horizontal ? columnAt(section) : std::nullopt;
    if (!column)
        return {};
    switch (role) {
    case Qt::DisplayRole: return title(*column);
    case ColumnIdRole: return rawValue(*column);
    default: return {};
    }
}

void FileTableView::Coordinator::replaceColumns(const QList<Column> &columns)
{
    if (!m_columns.isEmpty()) {
        beginRemoveColumns({}, 0, int(m_columns.size()) - 1);
        m_columns.clear();
        endRemoveColumns();
    }
    if (!columns.isEmpty()) {
        beginInsertColumns({}, 0, int(columns.size()) - 1);
        m_columns = columns;
        endInsertColumns();
    }
}

void FileTableView::Coordinator::keepMinimumWidth(int section, int, int newSize)
{
    auto *header = qobject_cast<QHeaderView *>(sender());
    const std::optional<Column> column = columnAt(section);
    if (!header || !column)
        return;
    const int minimum = Spacing::sectionWidth(traits(*column).minWidth);
    if (newSize < minimum)
        header->resizeSection(section, minimum);
}

bool FileTableView::applyColumns(QTableView *table) const
{
    auto *coordinator = table ? qobject_cast<Coordinator *>(table->model()) : nullptr;
    if (!coordinator)
        return false;
    const QList<Column> wanted = displayedColumns();
    if (coordinator->columns() == wanted)
        return false;

    coordinator->replaceColumns(wanted);
    QHeaderView *header = table->horizontalHeader();
    // The header knows one minimum for all sections; each column's own is kept by
    // keepMinimumWidth().
    int smallest = Spacing::sectionWidth(traits(Column::name).minWidth);
    for (const Column column : wanted)
        smallest = std::min(smallest, Spacing::sectionWidth(traits(column).minWidth));
    header->setMinimumSectionSize(smallest);
    for (int section = 0; section < wanted.size(); ++section) {
        header->setSectionResizeMode(section, QHeaderView::Interactive);
        header->resizeSection(section, Spacing::sectionWidth(traits(wanted[section]).initialWidth));
    }
    QObject::connect(header, &QHeaderView::sectionResized, coordinator, &Coordinator::keepMinimumWidth, Qt::UniqueConnection);
    return true;
}

} // namespace wf
