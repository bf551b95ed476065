#include "sidebar/widgets/StartCardGridLayout.h"

#include "sidebar/StartPageRules.h"

#include <QtWidgets/QWidget>

#include <algorithm>

namespace wf {

StartCardGridLayout::StartCardGridLayout(QWidget *parent)
    : QLayout(parent)
    , m_columnCount(kStartCardInitialColumns)
{
    setContentsMargins(0, 0, 0, 0);
}

StartCardGridLayout::~StartCardGridLayout()
{
    qDeleteAll(m_items);
}

void StartCardGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *StartCardGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *StartCardGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int StartCardGridLayout::columns() const
{
    return startCardColumns(m_columnCount, int(m_items.size()));
}

int StartCardGridLayout::cardWidth() const
{
    int widest = 150;
    for (const QLayoutItem *item : m_items)
        widest = std::max(widest, item->sizeHint().width());
    return widest;
}

int StartCardGridLayout::columnWidth(int width) const
{
    const int n = columns();
    return std::clamp((width - kStartCardSpacing * (n - 1)) / n, kStartCardMinColumn, kStartCardMaxColumn);
}

int StartCardGridLayout::layOut(const QRect &rect, int columnsToUse, bool apply) const
{
    const int n = std::max(1, columnsToUse);
    const int column = std::clamp((rect.width() - kStartCardSpacing * (n - 1)) / n, kStartCardMinColumn, kStartCardMaxColumn);
    int y = rect.top();
    for (qsizetype start = 0; start < m_items.size(); start += n) {
        const qsizetype end = std::min(m_items.size(), start + n);
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, m_items.at(i)->sizeHint().height());
        if (apply) {
            for (qsizetype i = start; i < end; ++i) {
                const int x = rect.left() + int(i - start) * (column + kStartCardSpacing);
                m_items.at(i)->setGeometry(QRect(x, y, column, rowHeight));
            }
        }
        y += rowHeight + kStartCardSpacing;
    }
    return m_items.isEmpty() ? 0 : y - kStartCardSpacing - rect.top();
}

int StartCardGridLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int n = startCardColumns(startCardColumnCount(inner, cardWidth()), int(m_items.size()));
    return layOut(QRect(0, 0, inner, 0), n, false) + margins.top() + margins.bottom();
}

QSize StartCardGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int n = columns();
    const int width = n * std::clamp(cardWidth(), 150, kStartCardMaxColumn) + (n - 1) * kStartCardSpacing;
    return QSize(width + margins.left() + margins.right(),
                 layOut(QRect(0, 0, width, 0), n, false) + margins.top() + margins.bottom());
}

QSize StartCardGridLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return QSize(kStartCardMinColumn + margins.left() + margins.right(), 0);
}

void StartCardGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    m_columnCount = startCardColumnCount(inner.width(), cardWidth());
    layOut(inner, columns(), true);
}

} // namespace wf
