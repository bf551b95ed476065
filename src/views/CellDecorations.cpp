#include "CellDecorations.h"

#include "model/FileItem.h"
#include "views/NameCellLayout.h"

#include <QtGui/QPainter>

namespace wf {

QList<QColor> tagDotColors(const QStringList &)
{
    return {};
}

CellNameString cellNameString(const FileItem &item, const QString &, const QFont &font, Qt::Alignment alignment)
{
    return {item.displayName(), {}, font, alignment};
}

void TagDotsLayerView::paint(QPainter &painter, const QRectF &rect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double y = rect.center().y() - NameCellLayout::kTagDot / 2;
    for (qsizetype at = 0; at < colors.size(); ++at) {
        painter.setBrush(colors[at]);
        painter.drawEllipse(QRectF(rect.left() + double(at) * NameCellLayout::kTagStep, y, NameCellLayout::kTagDot,
                                   NameCellLayout::kTagDot));
    }
    painter.restore();
}

void CloudBadgeControl::configure(const FileItem &, double)
{
    isHidden = true;
}

} // namespace wf
