#pragma once

#include "rules/BatchRenamePreview.h"

#include <QtCore/QAbstractListModel>
#include <QtWidgets/QListView>
#include <QtWidgets/QStyledItemDelegate>

namespace wf {

/// The batch rename sheet's rows as a list model: one line per item, read by a screen reader
/// as "old → new" with the conflict's reason after a comma, the reason also its tooltip and
/// description. The names read through displayText(). GUI thread.
class BatchRenamePreviewModel : public QAbstractListModel
{
    Q_OBJECT
public:
    /// The row itself, for the delegate.
    static constexpr int kRowRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    /// Takes the rows of a recomputation: a reset when the count changes, else one change of
    /// every line (the view keeps its scroll position and current line).
    void setRows(const QList<BatchRenamePreview::Row> &rows);
    const QList<BatchRenamePreview::Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<BatchRenamePreview::Row> m_rows;
};

/// Draws one preview line: the old name in secondary text, an arrow, the new name (medium
/// weight when it changes; red when it conflicts) and the warning triangle, each name cut in
/// the middle to half the free width; a conflicting line is tinted red. GUI thread.
class BatchRenamePreviewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 5;
    static constexpr int kSpacing = 8;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

/// The list of preview lines in its rounded box (the theme's text colour at 4 %, outlined with
/// its separator colour at 30 %); a model-based view, so that 10,000 lines cost no widgets.
/// GUI thread.
class BatchRenamePreviewView : public QListView
{
    Q_OBJECT
public:
    explicit BatchRenamePreviewView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

} // namespace wf
