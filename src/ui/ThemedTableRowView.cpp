#include "ui/ThemedTableRowView.h"

#include "ui/ThemeService.h"

#include <QtGui/QPainter>
#include <QtGui/QPalette>

namespace wf {

// TODO(stand-in): flat fills only; the inset rounded shapes and the system-look drawing come
// with the themed surfaces.
void ThemedTableRowView::drawSelection(QPainter &painter, const Row &row, const QPalette &palette)
{
    const auto colors = ThemeService::shared().colors();
    QColor fill;
    if (colors)
        fill = row.emphasized ? colors->selection : colors->selectionInactive;
    else
        fill = palette.color(row.emphasized ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    painter.fillRect(row.rect, fill);
}

void ThemedTableRowView::drawBackground(QPainter &painter, const Row &row, const QPalette &palette)
{
    Q_UNUSED(palette);
    if (row.isGroupRow || row.index < 0 || row.index % 2 == 0)
        return;
    painter.fillRect(row.rect, ThemeService::alternateRowColor());
}

} // namespace wf
