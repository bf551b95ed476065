#include "ui/ThemedTableRowView.h"

#include "ui/ThemeService.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPalette>

namespace wf {

namespace {

// Rows are drawn as an inset list draws them: rounded shapes that keep clear of the sides.
constexpr qreal kInset = 10;
constexpr qreal kRadius = 5;

void fillRowShape(QPainter &painter, const QRectF &rect, const QColor &color)
{
    const QRectF shape = rect.adjusted(kInset, 0, -kInset, 0);
    if (shape.width() <= 0 || shape.height() <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(shape, kRadius, kRadius);
    painter.restore();
}

} // namespace

void ThemedTableRowView::drawSelection(QPainter &painter, const Row &row, const QPalette &palette)
{
    const QPalette::ColorGroup group = row.emphasized ? QPalette::Active : QPalette::Inactive;
    QColor fill = palette.color(group, QPalette::Highlight);
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        fill = row.emphasized ? colors->selection : colors->selectionInactive;
    fillRowShape(painter, row.rect, fill);
}

void ThemedTableRowView::drawBackground(QPainter &painter, const Row &row, const QPalette &palette)
{
    // Stripes on odd rows only; the table's own background shows between them.
    if (row.isGroupRow || row.index < 0 || row.index % 2 == 0)
        return;
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    fillRowShape(painter, row.rect, colors ? colors->alternateRow : palette.color(QPalette::AlternateBase));
}

} // namespace wf
