#pragma once

#include "operations/FolderComparison.h"
#include "operations/widgets/ComparisonList.h"

#include <QtGui/QColor>
#include <QtWidgets/QStyledItemDelegate>

#include <optional>

namespace wf {

/// The colours of a folder comparison, read while painting so that a change of theme or side
/// shows at the next repaint. GUI thread.
namespace ComparisonColors {

/// The status's tint behind a row: blue 12 %, orange 15 %, gray 7 %, green 12 %.
QColor tint(ComparisonStatus status);
/// The ribbon between two rows of one name: blue 26 % for `identical`, orange 34 % for
/// `different`, none for any other status.
std::optional<QColor> ribbon(ComparisonStatus status);
/// The custom theme's text colour, else the palette's text: hover tints and chip borders.
QColor text(const QPalette &palette);
/// Secondary and tertiary text: the theme's, else the system's.
QColor secondary();
QColor tertiary();

} // namespace ComparisonColors

/// Paints a row of a comparison list and takes the clicks on its copy chip. A row is 50 px
/// high: the status tint, a hover tint, the 32 px icon, the name over the date, the status
/// badge and a 72 px size column, 14 px in from both sides with 11 px between the parts.
/// While the pointer is over a row whose item only one side holds, a "Copy" chip sits 10 px
/// in from the edge that faces the other list, its arrow pointing there. GUI thread.
class ComparisonRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;
    static constexpr int kPadding = 14;
    static constexpr int kSpacing = 11;
    static constexpr int kIconSize = 32;
    static constexpr int kSizeColumn = 72;
    static constexpr int kChipInset = 10;
    static constexpr double kIdenticalIconOpacity = 0.65;

    explicit ComparisonRowDelegate(ComparisonListView *list);

    /// Where the copy chip of a row at `row` of a list of `side` sits.
    static QRect chipRect(const QRect &row, ComparisonSide side);
    /// Whether a row of this status carries a chip while hovered.
    static bool hasChip(ComparisonStatus status)
    {
        return status == ComparisonStatus::onlyLeft || status == ComparisonStatus::onlyRight;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    /// The chip of `row` was clicked.
    void copyAcrossRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void paintBadge(QPainter *painter, const QRect &row, ComparisonStatus status, int right) const;
    void paintChip(QPainter *painter, const QRect &chip, const QPalette &palette, qreal ratio) const;

    ComparisonListView *m_list;
};

} // namespace wf
