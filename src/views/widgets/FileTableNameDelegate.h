#pragma once

#include "views/CellRecordPool.h"
#include "views/FileTableNameCell.h"

#include <QtCore/QHash>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtWidgets/QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

namespace wf {

/// Paints the Name column of the list from FileTableNameCell records and edits names in place
/// with a RenameTextField.
///
/// Records are kept per visible row, keyed by the item's URL; a record of a row that left the
/// view is reused for a new one (its thumbnail request cancelled by the new key). The rename
/// draft lives in the record, so that it survives the editor, which Qt destroys on a model
/// reset. The spinner and the busy bar are driven by one timer that runs only while a row
/// shows one, and repaints only their rectangles. GUI thread only.
class FileTableNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    /// What the row of an index shows; the view's owner knows its items.
    using ConfigurationFor = std::function<FileTableNameCell::Configuration(const QModelIndex &)>;

    FileTableNameDelegate(QAbstractItemView *view, ConfigurationFor configurationFor);

    /// The record of a row, configured for it now.
    FileTableNameCell *cell(const QModelIndex &index) const;
    /// The record of an item's URL, or null.
    FileTableNameCell *cellFor(const QUrl &url) const { return m_cells.find(url); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    /// A click on a row's cloud badge reaches the badge, not the row.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    /// How many records exist (at most kMaxCells).
    qsizetype cellCount() const { return m_cells.size(); }
    bool isAnimating() const { return m_timer.isActive(); }

    static constexpr qsizetype kMaxCells = 256;
    static constexpr int kAnimationIntervalMs = 50;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    FileTableNameCell *recordFor(const QUrl &url) const;
    void tick();

    QPointer<QAbstractItemView> m_view;
    ConfigurationFor m_configurationFor;
    mutable CellRecordPool<FileTableNameCell> m_cells; ///< reused least recently painted first
    mutable QSet<QPersistentModelIndex> m_animated;
    mutable QTimer m_timer;
    double m_phase = 0;
};

} // namespace wf
