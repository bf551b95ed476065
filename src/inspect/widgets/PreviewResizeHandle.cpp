#include "inspect/widgets/PreviewResizeHandle.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

#include <algorithm>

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
        m_widthAtDragStart.reset();
        if (onEnded)
            onEnded();
    });
    if (showsDivider)
        followTheme(this);
}

void PreviewResizeHandle::dragged(qreal distance)
{
    if (!m_width || !m_setWidth)
        return;
    if (!m_widthAtDragStart)
        m_widthAtDragStart = m_width();
    m_setWidth(std::clamp(*m_widthAtDragStart - distance, m_range.lower, m_range.upper));
}

void PreviewResizeHandle::paintEvent(QPaintEvent *)
{
    if (!m_showsDivider)
        return;
    QPainter(this).fillRect(QRect(width() / 2, 0, 1, height()), ThemeService::separatorColor());
}

} // namespace wf
