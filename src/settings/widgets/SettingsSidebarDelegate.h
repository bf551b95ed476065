#pragma once

#include <QtWidgets/QStyledItemDelegate>

namespace wf {

/// Draws a row of the settings window's section list: the section's symbol in white on a
/// 20 px tile of its tint, 9 px before the title at 13 px, and, for a row that needs the
/// person's attention, a 6 px accent dot at its end. Rows are at least 28 px high, without
/// separators; the selected row sits on a rounded selection fill. GUI thread.
class SettingsSidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kMinimumRowHeight = 28;
    static constexpr int kTileSide = 20;
    static constexpr int kDotSide = 6;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    /// Where the dot of a row drawn in `rect` lies.
    static QRectF dotRect(const QRect &rect);
};

} // namespace wf
