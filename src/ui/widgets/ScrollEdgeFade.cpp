#include "ui/widgets/ScrollEdgeFade.h"

#include <QtCore/QEvent>
#include <QtGui/QLinearGradient>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace wf {

namespace {

/// Where the mask goes: the viewport, except in a QScrollArea, which scrolls by moving its
/// widget inside the viewport. An effect on the viewport is not redrawn right while a child
/// moves under it, so there the effect sits on the scrolled widget, with the mask laid where
/// the viewport shows it.
QWidget *maskedWidget(QAbstractScrollArea *area)
{
    if (auto *scrollArea = qobject_cast<QScrollArea *>(area); scrollArea && scrollArea->widget())
        return scrollArea->widget();
    return area->viewport();
}

} // namespace

ScrollEdgeFade::ScrollEdgeFade(QAbstractScrollArea *area, double width)
    : QObject(area)
    , m_area(area)
    , m_width(width)
    , m_masked(maskedWidget(area))
    , m_effect(new QGraphicsOpacityEffect(m_masked))
{
    m_effect->setOpacity(1); // the mask alone fades; the effect's own default is 0.7
    m_effect->setEnabled(false);
    m_masked->setGraphicsEffect(m_effect);
    area->viewport()->installEventFilter(this);
    QScrollBar *bar = area->horizontalScrollBar();
    // Connected after the area's own handler, so the widget has moved when the mask follows.
    connect(bar, &QScrollBar::valueChanged, this, &ScrollEdgeFade::refresh);
    connect(bar, &QScrollBar::rangeChanged, this, &ScrollEdgeFade::refresh);
    refresh();
}

ScrollEdgeFade::Flags ScrollEdgeFade::flagsFor(double offset, double visibleWidth, double contentWidth)
{
    return {offset > kLeadingSlack, offset + visibleWidth < contentWidth - kTrailingSlack};
}

QLinearGradient ScrollEdgeFade::mask(Flags flags, double fadeWidth, double viewportWidth, double origin)
{
    QLinearGradient gradient(origin, 0, origin + std::max(viewportWidth, 1.0), 0);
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
    // The type first: the viewport still sends events while the area is torn down, when the
    // area is no longer a scroll area to be asked for its viewport.
    if (event->type() == QEvent::Resize && m_area && watched == m_area->viewport())
        refresh();
    return QObject::eventFilter(watched, event);
}

void ScrollEdgeFade::refresh()
{
    if (!m_area || !m_masked)
        return;
    const QScrollBar *bar = m_area->horizontalScrollBar();
    QWidget *viewport = m_area->viewport();
    const double visible = viewport->width();
    const double content = bar->maximum() - bar->minimum() + visible;
    m_flags = flagsFor(bar->value() - bar->minimum(), visible, content);
    // With no edge fading the content draws directly, without the effect's extra pass.
    m_effect->setEnabled(m_flags.leading || m_flags.trailing);
    const double origin = m_masked == viewport ? 0 : m_masked->mapFrom(viewport, QPoint(0, 0)).x();
    m_effect->setOpacityMask(mask(m_flags, m_width, visible, origin));
}

} // namespace wf
