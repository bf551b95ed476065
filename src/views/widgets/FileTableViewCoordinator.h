#pragma once

#include "views/FileTableView.h"

#include <QtCore/QAbstractTableModel>

namespace wf {

/// The model behind a pane's list table: one section per displayed column. Columns are set
/// through FileTableView::applyColumns(), which also sizes the header. GUI thread.
class FileTableView::Coordinator : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// headerData() answers the column's raw value under this role.
    static constexpr int ColumnIdRole = Qt::UserRole + 1;

    explicit Coordinator(QObject *parent = nullptr);

    /// The table's columns, in section order.
    const QList<Column> &columns() const { return m_columns; }
    /// The column shown at a section, or nothing outside the columns.
    std::optional<Column> columnAt(int section) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// Horizontal sections: the title (display role), the raw value (ColumnIdRole).
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    friend struct FileTableView;

    /// Removes every column, then inserts `columns`, announcing both to views.
    void replaceColumns(const QList<Column> &columns);
    /// Keeps a section that a drag or a resize made too narrow at its column's minimum.
    void keepMinimumWidth(int section, int oldSize, int newSize);

    QList<Column> m_columns;
};

} // namespace wf
