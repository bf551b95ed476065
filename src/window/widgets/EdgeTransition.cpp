#include "window/widgets/EdgeTransition.h"

#include <QtCore/QVariantAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include <cmath>

namespace wf {

EdgeTransition::EdgeTransition(QWidget *widget, Edge edge, bool easeOut)
    : QObject(widget)
    , m_widget(widget)
    , m_edge(edge)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setEasingCurve(easeOut ? QEasingCurve::OutQuad : QEasingCurve::InOutQuad);
    // Setting the ends of a stopped animation reports a value too: only a running one moves.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() == QAbstractAnimation::Running)
            apply(value.toDouble());
    });
    widget->hide();
}

void EdgeTransition::setRestingGeometry(const QRect &rect)
{
    m_rest = rect;
    apply(m_progress);
}

bool EdgeTransition::isMoving() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void EdgeTransition::setShown(bool shown, bool animated)
{
    if (shown == m_shown && (isMoving() || m_progress == (shown ? 1.0 : 0.0)))
        return;
    m_shown = shown;
    m_animation->stop();
    const double target = shown ? 1 : 0;
    if (!animated || target == m_progress) {
        apply(target);
        return;
    }
    // A turn mid-way takes the part of the time the distance left needs.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->setDuration(std::max(1, int(std::lround(durationMs * std::abs(target - m_progress)))));
    m_animation->start();
}

void EdgeTransition::apply(double progress)
{
    const bool moved = progress != m_progress;
    m_progress = progress;
    if (!m_widget)
        return;
    const double away = 1 - progress;
    QRect place = m_rest;
    switch (m_edge) {
    case Edge::leading: place.translate(-int(std::lround(away * m_rest.width())), 0); break;
    case Edge::trailing: place.translate(int(std::lround(away * m_rest.width())), 0); break;
    case Edge::bottom: place.translate(0, int(std::lround(away * m_rest.height()))); break;
    case Edge::top: place.translate(0, -int(std::lround(away * m_rest.height()))); break;
    }
    m_widget->setGeometry(place);
    if (progress >= 1) {
        // At rest the widget paints directly again.
        if (m_fade)
            m_widget->setGraphicsEffect(nullptr);
    } else {
        if (!m_fade) {
            m_fade = new QGraphicsOpacityEffect(m_widget);
            m_widget->setGraphicsEffect(m_fade);
        }
        m_fade->setOpacity(progress);
    }
    // On its way in it shows from the start, out of sight at first.
    m_widget->setVisible(progress > 0 || m_shown);
    if (moved)
        Q_EMIT progressChanged(progress);
}

} // namespace wf
