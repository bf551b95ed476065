#include "ui/widgets/FlowLayout.h"

#include <QtWidgets/QWidget>

#include <algorithm>

namespace wf {

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_horizontal(horizontalSpacing)
    , m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QList<QList<int>> FlowLayout::lines(const QList<QSize> &sizes, std::optional<int> width, int horizontalSpacing)
{
    QList<QList<int>> lines;
    int lineWidth = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        const int itemWidth = sizes.at(i).width();
        if (lines.isEmpty() || (width && lineWidth + horizontalSpacing + itemWidth > *width)) {
            lines.append(QList<int>());
            lineWidth = 0;
        }
        lineWidth += (lines.last().isEmpty() ? 0 : horizontalSpacing) + itemWidth;
        lines.last().append(i);
    }
    return lines;
}

QList<QPoint> FlowLayout::positions(const QList<QSize> &sizes, std::optional<int> width, int horizontalSpacing,
                                    int verticalSpacing, Qt::Alignment alignment)
{
    QList<QPoint> at(sizes.size());
    int y = 0;
    for (const QList<int> &line : lines(sizes, width, horizontalSpacing)) {
        int lineWidth = 0;
        int height = 0;
        for (const int index : line) {
            lineWidth += (lineWidth > 0 || index != line.first() ? horizontalSpacing : 0) + sizes.at(index).width();
            height = std::max(height, sizes.at(index).height());
        }
        int x = 0;
        if (width && lineWidth < *width) {
            if (alignment & Qt::AlignRight)
                x = *width - lineWidth;
            else if (alignment & Qt::AlignHCenter)
                x = (*width - lineWidth) / 2;
        }
        for (const int index : line) {
            at[index] = QPoint(x, y);
            x += sizes.at(index).width() + horizontalSpacing;
        }
        y += height + verticalSpacing;
    }
    return at;
}

QSize FlowLayout::size(const QList<QSize> &sizes, std::optional<int> width, int horizontalSpacing, int verticalSpacing)
{
    const QList<QList<int>> all = lines(sizes, width, horizontalSpacing);
    int widest = 0;
    int height = 0;
    for (const QList<int> &line : all) {
        int lineWidth = 0;
        int tallest = 0;
        for (const int index : line) {
            lineWidth += (index != line.first() ? horizontalSpacing : 0) + sizes.at(index).width();
            tallest = std::max(tallest, sizes.at(index).height());
        }
        widest = std::max(widest, lineWidth);
        height += tallest;
    }
    if (all.size() > 1)
        height += verticalSpacing * int(all.size() - 1);
    return {width ? *width : widest, height};
}

void FlowLayout::setSpacings(int horizontal, int vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    orderTabs();
    invalidate();
}

void FlowLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    m_items.insert(std::clamp<qsizetype>(index, 0, m_items.size()), new QWidgetItem(widget));
    orderTabs();
    invalidate();
}

// Tab walks the chips as they read, left to right and line by line: each widget goes right
// after the one before it in the layout, whatever order the widgets were made in.
void FlowLayout::orderTabs()
{
    QWidget *previous = nullptr;
    for (QLayoutItem *item : m_items) {
        QWidget *widget = item->widget();
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    orderTabs();
    invalidate();
    return item;
}

QList<QSize> FlowLayout::sizes() const
{
    QList<QSize> list;
    for (QLayoutItem *item : m_items)
        list.append(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return list;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return size(sizes(), width - margins.left() - margins.right(), m_horizontal, m_vertical).height() + margins.top()
           + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return size(sizes(), std::nullopt, m_horizontal, m_vertical).grownBy(margins);
}

QSize FlowLayout::minimumSize() const
{
    QSize widest;
    for (const QSize &item : sizes())
        widest = widest.expandedTo(item);
    return widest.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<QSize> all = sizes();
    const QList<QPoint> at = positions(all, inner.width(), m_horizontal, m_vertical, alignment());
    for (qsizetype i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(inner.topLeft() + at[i], all[i]));
}

} // namespace wf
