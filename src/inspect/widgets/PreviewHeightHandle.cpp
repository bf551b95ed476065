/*
 * Turns the travel of a drag into new heights through callbacks given at construction, keeping
 * only the height read at the drag's first step.
 */
#include "inspect/widgets/PreviewHeightHandle.h"

#include "ui/widgets/Divider.h"
#include "ui/widgets/ResizeDragStrip.h"

#include <algorithm>

namespace wf {

PreviewHeightHandle::PreviewHeightHandle(std::function<double()> height, std::function<void(double)> setHeight,
                                         std::function<Range()> range, QWidget *parent)
    : QWidget(parent)
    , m_height(std::move(height))
    , m_setHeight(std::move(setHeight))
    , m_range(std::move(range))
{
    setObjectName(QStringLiteral("previewHeightHandle"));
    setFixedHeight(7);
    auto *divider = new Divider(Qt::Horizontal, this);
    divider->setGeometry(0, 3, width(), 1);
    divider->setObjectName(QStringLiteral("previewHeightDivider"));
    m_strip = new ResizeDragStrip(ResizeDragStrip::Axis::vertical, [this](qreal travel) { dragChanged(travel); },
                                  [this] { dragEnded(); }, this);
}

void PreviewHeightHandle::dragChanged(double travel)
{
    // Read once per drag, because travel counts from the press. From 300, travels of 10 and 25
    // give 310 and 325; reading the height at each step would give 335.
    if (!m_dragStart)
        m_dragStart = m_height();
    const Range range = m_range();
    // The upper bound is applied last, so it wins if the two ever cross.
    m_setHeight(std::min(std::max(*m_dragStart + travel, range.lower), range.upper));
}

void PreviewHeightHandle::dragEnded()
{
    // Makes the next drag read its own start height.
    m_dragStart.reset();
}

void PreviewHeightHandle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (auto *divider = findChild<Divider *>())
        divider->setGeometry(0, 3, width(), 1);
    // The strip is taller than the handle and centred on it: it reaches into both neighbours.
    m_strip->setGeometry(0, -1, width(), 10);
    m_strip->raise();
}

} // namespace wf
