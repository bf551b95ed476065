#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace wf {

/// How a row of the workspace manager's list is drawn: the 22 px tile (on the accent when
/// selected), the name and, for a name two workspaces share, the home folder's name; the warning
/// of folders that cannot open; the dot of the workspace this window shows. Its tooltips name
/// what is under the pointer. GUI thread.
class WorkspaceManagerRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    /// "{n} folders unavailable".
    static QString warningText(int unavailable);
    /// Where the warning symbol and the dot sit in a row drawn in `rect`.
    static QRect warningRect(const QRect &rect, bool active);
    static QRect dotRect(const QRect &rect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
};

} // namespace wf
