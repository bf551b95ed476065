/*
 * Turns a horizontal drag on a thin strip into a new width for a side panel, read and written
 * through two callbacks. The first step of a drag fixes the starting width, later steps are
 * measured from it, and the end of the drag forgets it. The limits are worked out afresh at each
 * step, so a window resized meanwhile counts at once.
 */
#include "inspect/widgets/PreviewResizeHandle.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace wf {

PreviewResizeHandle::PreviewResizeHandle(WidthGetter width, WidthSetter setWidth, Range range, bool showsDivider,
                                         EndedFunction onEnded, QWidget *parent)
    : ResizeDragStrip(Axis::horizontal, {}, {}, parent)
    , m_width(std::move(width))
    , m_setWidth(std::move(setWidth))
    , m_range(range)
    , m_showsDivider(showsDivider)
{
    setObjectName(QStringLiteral("previewResizeHandle"));
    setOnChanged([this](qreal distance) { dragged(distance); });
    setOnEnded([this, onEnded = std::move(onEnded)] {
        // Forgotten before onEnded runs, so that the next drag reads the panel's width anew.
        m_widthAtDragStart.reset();
        if (onEnded)
            onEnded();
    });
    if (showsDivider)
        followTheme(this);
}

double PreviewResizeHandle::windowLimit(std::optional<double> contentWidth, Range range)
{
    if (!contentWidth)
        return range.upper;
    const double room = *contentWidth - 360;
    return std::min(range.upper, room < 240 ? 240.0 : room >= 1200 ? 1200.0 : room);
}

double PreviewResizeHandle::widthFor(double start, double travel, Range range, std::optional<double> contentWidth)
{
    const double lower = std::ceil(range.lower);
    const double upper = std::max(lower, std::floor(windowLimit(contentWidth, range)));
    // With start 300 and travel -40.5 the candidate is 341.
    const double candidate = std::round(start - travel); // std::round: halves away from zero
    return std::min(upper, std::max(lower, candidate));
}

void PreviewResizeHandle::dragged(qreal distance)
{
    if (!m_width || !m_setWidth)
        return;
    if (!m_widthAtDragStart)
        m_widthAtDragStart = m_width();
    // The limit comes from the handle's own window, whichever pane or view holds it.
    const QWidget *top = window();
    // A handle without a parent is its own window, whose width says nothing about a panel; then
    // only the range's upper bound applies.
    const std::optional<double> content = top && top != this ? std::optional<double>(top->width()) : std::nullopt;
    m_setWidth(widthFor(*m_widthAtDragStart, distance, m_range, content));
}

void PreviewResizeHandle::paintEvent(QPaintEvent *)
{
    if (!m_showsDivider)
        return;
    // In a strip 7 px wide this fills column 3.
    QPainter(this).fillRect(QRect(width() / 2, 0, 1, height()), ThemeService::separatorColor());
}

} // namespace wf
