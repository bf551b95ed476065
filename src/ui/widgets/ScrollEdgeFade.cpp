#include "ui/widgets/ScrollEdgeFade.h"

#include <QtCore/QEvent>
#include <QtGui/QLinearGradient>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace wf {

ScrollEdgeFade::ScrollEdgeFade(QAbstractScrollArea *area, double width)
    : QObject(area)
    , m_area(area)
    , m_width(width)
    , m_effect(new QGraphicsOpacityEffect(area->viewport()))
{
    m_effect->setEnabled(false);
    area->viewport()->setGraphicsEffect(m_effect);
    area->viewport()->installEventFilter(this);
    QScrollBar *bar = area->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ScrollEdgeFade::refresh);
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollEdgeFade::refresh);
    refresh();
}

ScrollEdgeFade::Flags ScrollEdgeFade::flagsFor(double offset, double visibleWidth, double contentWidth)
{
    return {offset > kLeadingSlack, offset + visibleWidth < contentWidth - kTrailingSlack};
}

QLinearGradient ScrollEdgeFade::mask(Flags flags, double fadeWidth, double viewportWidth)
{
    QLinearGradient gradient(0, 0, std::max(viewportWidth, 1.0), 0);
    const double fade = viewportWidth > 0 ? std::clamp(fadeWidth / viewportWidth, 0.0, 0.5) : 0.0;
    const QColor opaque(Qt::black);
    const QColor clear(Qt::transparent);
    gradient.setColorAt(0, flags.leading ? clear : opaque);
    gradient.setColorAt(fade, opaque);
    gradient.setColorAt(1 - fade, opaque);
    gradient.setColorAt(1, flags.trailing ? clear : opaque);
    return gradient;
}

bool ScrollEdgeFade::eventFilter(QObject *watched, QEvent *event)
{
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize)
        refresh();
    return QObject::eventFilter(watched, event);
}

void ScrollEdgeFade::refresh()
{
    if (!m_area)
        return;
    const QScrollBar *bar = m_area->horizontalScrollBar();
    const double visible = m_area->viewport()->width();
    const double content = bar->maximum() - bar->minimum() + visible;
    m_flags = flagsFor(bar->value() - bar->minimum(), visible, content);
    // With no edge fading the viewport draws directly, without the effect's extra pass.
    m_effect->setEnabled(m_flags.leading || m_flags.trailing);
    m_effect->setOpacityMask(mask(m_flags, m_width, visible));
}

} // namespace wf
