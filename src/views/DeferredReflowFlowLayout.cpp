#include "views/DeferredReflowFlowLayout.h"

#include "platform/LiveResizeTracker.h"

#include <algorithm>
#include <cmath>

namespace wf {

DeferredReflowFlowLayout::DeferredReflowFlowLayout(QObject *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    connect(&platform::LiveResizeTracker::shared(), &platform::LiveResizeTracker::liveResizeEnded, this,
                [this](QObject *ended) {
                    if (m_window && ended == m_window)
                        reflow();
                });
}

int DeferredReflowFlowLayout::columnsFor(double width, double tileWidth, double spacing)
{
    const double available = width - kLeftInset - kRightInset;
    if (tileWidth + spacing <= 0)
        return 1;
    return std::max(1, int(std::floor((available + spacing) / (tileWidth + spacing))));
}

void DeferredReflowFlowLayout::setTileSize(const QSizeF &size)
{
    m_tile = size;
    reflow();
}

void DeferredReflowFlowLayout::setMetrics(const QSizeF &size, double spacing)
{
    m_tile = size;
    m_spacing = spacing;
    reflow();
}

void DeferredReflowFlowLayout::setSpacing(double spacing)
{
    m_spacing = spacing;
    reflow();
}

void DeferredReflowFlowLayout::setSections(const QList<Section> &sections)
{
    m_sections = sections;
    reflow();
}

void DeferredReflowFlowLayout::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    if (m_window && platform::LiveResizeTracker::shared().isInLiveResize(m_window))
        return;
    reflow();
}

void DeferredReflowFlowLayout::reflow()
{
    const int before = m_columns;
    m_columns = columnsFor(m_width, m_tile.width(), m_spacing);
    ++m_reflows;
    m_tops.resize(m_sections.size());
    double top = 0;
    for (qsizetype section = 0; section < m_sections.size(); ++section) {
        m_tops[section] = top;
        top += sectionHeight(int(section));
    }
    if (m_columns != before)
        Q_EMIT reflowed();
}

int DeferredReflowFlowLayout::rowsOf(int section) const
{
    const int count = m_sections[section].tileCount;
    return count <= 0 ? 0 : (count + m_columns - 1) / m_columns;
}

double DeferredReflowFlowLayout::sectionTop(int section) const
{
    return m_tops.value(section);
}

double DeferredReflowFlowLayout::sectionHeight(int section) const
{
    const int rows = rowsOf(section);
    const double rowsHeight = rows == 0 ? 0 : rows * m_tile.height() + (rows - 1) * m_spacing;
    return m_sections[section].headerHeight + kTopInset + rowsHeight + kBottomInset;
}

QRectF DeferredReflowFlowLayout::tileFrame(int section, int item) const
{
    if (section < 0 || section >= m_sections.size() || item < 0 || item >= m_sections[section].tileCount)
        return {};
    const int row = item / m_columns;
    const int column = item % m_columns;
    const double x = kLeftInset + column * (m_tile.width() + m_spacing);
    const double y = sectionTop(section) + m_sections[section].headerHeight + kTopInset + row * (m_tile.height() + m_spacing);
    return {x, y, m_tile.width(), m_tile.height()};
}

QRectF DeferredReflowFlowLayout::headerFrame(int section) const
{
    if (section < 0 || section >= m_sections.size())
        return {};
    return {0, sectionTop(section), m_width, m_sections[section].headerHeight};
}

std::optional<DeferredReflowFlowLayout::Hit> DeferredReflowFlowLayout::hitAt(const QPointF &point) const
{
    for (int section = 0; section < m_sections.size(); ++section) {
        const double top = sectionTop(section);
        if (point.y() < top || point.y() >= top + sectionHeight(section))
            continue;
        if (headerFrame(section).contains(point))
            return Hit{section, -1};
        const double rowsTop = top + m_sections[section].headerHeight + kTopInset;
        const double pitchY = m_tile.height() + m_spacing;
        const double pitchX = m_tile.width() + m_spacing;
        if (point.y() < rowsTop || point.x() < kLeftInset)
            return std::nullopt;
        const int row = int(std::floor((point.y() - rowsTop) / pitchY));
        const int column = int(std::floor((point.x() - kLeftInset) / pitchX));
        if (column >= m_columns || point.y() - rowsTop - row * pitchY >= m_tile.height()
            || point.x() - kLeftInset - column * pitchX >= m_tile.width())
            return std::nullopt;
        const int item = row * m_columns + column;
        if (item >= m_sections[section].tileCount)
            return std::nullopt;
        return Hit{section, item};
    }
    return std::nullopt;
}

QList<DeferredReflowFlowLayout::Hit> DeferredReflowFlowLayout::tilesIn(const QRectF &rect) const
{
    QList<Hit> hits;
    if (rect.isEmpty() && rect.width() <= 0 && rect.height() <= 0)
        return hits;
    const double pitchY = m_tile.height() + m_spacing;
    const double pitchX = m_tile.width() + m_spacing;
    // Columns meeting the rectangle: a tile spans [x, x + width); touching edges do not meet.
    const int firstColumn = std::max(0, int(std::floor((rect.left() - kLeftInset - m_tile.width()) / pitchX)) + 1);
    const int lastColumn = std::min(m_columns - 1, int(std::ceil((rect.right() - kLeftInset) / pitchX)) - 1);
    if (firstColumn > lastColumn)
        return hits;
    for (int section = 0; section < m_sections.size(); ++section) {
        const int rows = rowsOf(section);
        if (rows == 0)
            continue;
        const double rowsTop = sectionTop(section) + m_sections[section].headerHeight + kTopInset;
        if (rowsTop >= rect.bottom() || rowsTop + rows * pitchY <= rect.top())
            continue;
        const int firstRow = std::max(0, int(std::floor((rect.top() - rowsTop - m_tile.height()) / pitchY)) + 1);
        const int lastRow = std::min(rows - 1, int(std::ceil((rect.bottom() - rowsTop) / pitchY)) - 1);
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const int item = row * m_columns + column;
                if (item < m_sections[section].tileCount && tileFrame(section, item).intersects(rect))
                    hits.append({section, item});
            }
    }
    return hits;
}

double DeferredReflowFlowLayout::contentHeight() const
{
    if (m_sections.isEmpty())
        return 0;
    return sectionTop(int(m_sections.size()) - 1) + sectionHeight(int(m_sections.size()) - 1);
}

} // namespace wf
