#include "diskspace/widgets/LegendFlowLayout.h"

#include <QtWidgets/QWidget>

#include <cmath>
#include <limits>

namespace wf {

LegendFlowLayout::LegendFlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

LegendFlowLayout::~LegendFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

FlowArrangement LegendFlowLayout::arrangement(qreal width) const
{
    QList<QSizeF> sizes;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            sizes << QSizeF(item->sizeHint());
    return arrange(sizes, width, m_spacing, m_lineSpacing);
}

void LegendFlowLayout::addItem(QLayoutItem *item)
{
    m_items << item;
    invalidate();
}

int LegendFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *LegendFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}

QLayoutItem *LegendFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations LegendFlowLayout::expandingDirections() const
{
    return {};
}

bool LegendFlowLayout::hasHeightForWidth() const
{
    return true;
}

int LegendFlowLayout::heightForWidth(int width) const
{
    return int(std::ceil(arrangement(width).size.height()));
}

QSize LegendFlowLayout::sizeHint() const
{
    const QSizeF size = arrangement(std::numeric_limits<qreal>::infinity()).size;
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

QSize LegendFlowLayout::minimumSize() const
{
    // The narrowest the row can go is one item a line, each as wide as it asks.
    QSize size(0, 0);
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size;
}

void LegendFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const FlowArrangement placed = arrangement(rect.width());
    qsizetype next = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QPointF at = placed.positions[next++];
        item->setGeometry(QRect(QPoint(rect.x() + int(at.x()), rect.y() + int(at.y())), item->sizeHint()));
    }
}

} // namespace wf
