/*
 * Slides a widget in from an edge or out to it by setting its geometry on each animation tick,
 * with an optional matching opacity. The motion object is a child of the widget it moves, and that
 * parent link is how it is found again: starting, handing over and placing look it up there first.
 * Turning, placing and ticking all end in apply(), which derives geometry and opacity from the
 * resting rectangle and the presence. At the end either the widget is deleted or the motion
 * detaches itself.
 */
#include "ui/widgets/PartMotion.h"

#include <QtCore/QVariantAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

namespace wf {

void PartMotion::start(QWidget *part, Edge edge, bool entering, bool fades)
{
    // A running motion keeps the edge and the fade it began with; only its direction is taken from
    // this call.
    if (PartMotion *running = of(part)) {
        running->turn(entering);
        return;
    }
    new PartMotion(part, edge, entering, fades, entering ? 0.0 : 1.0);
}

void PartMotion::handOver(const QWidget *from, QWidget *to)
{
    const PartMotion *running = of(from);
    if (!running || !running->m_entering || of(to))
        return;
    new PartMotion(to, running->m_edge, true, running->m_effect != nullptr, running->m_presence);
}

void PartMotion::place(QWidget *part, const QRect &rect)
{
    if (PartMotion *motion = of(part)) {
        motion->m_rect = rect;
        motion->apply();
    } else {
        part->setGeometry(rect);
    }
}

PartMotion *PartMotion::of(const QWidget *part)
{
    if (!part)
        return nullptr;
    for (QObject *child : part->children()) {
        // dynamic_cast, since the class has no Q_OBJECT for qobject_cast to work with.
        if (auto *motion = dynamic_cast<PartMotion *>(child))
            return motion;
    }
    return nullptr;
}

PartMotion::PartMotion(QWidget *part, Edge edge, bool entering, bool fades, qreal presence)
    : QObject(part)
    , m_part(part)
    , m_edge(edge)
    , m_rect(part->geometry())
    , m_entering(entering)
{
    setObjectName(QStringLiteral("partMotion"));
    // A part that leaves takes no more input.
    part->setAttribute(Qt::WA_TransparentForMouseEvents, !entering);
    if (fades) {
        auto *existing = qobject_cast<QGraphicsOpacityEffect *>(part->graphicsEffect());
        // An effect already on the part is reused, and its opacity becomes the upper bound: from
        // 0.8, half presence draws at 0.4.
        m_baseOpacity = existing ? existing->opacity() : 1.0;
        m_effect = existing ? existing : new QGraphicsOpacityEffect(part);
        if (!existing)
            part->setGraphicsEffect(m_effect);
        m_ownsEffect = !existing;
    }
    m_animation = new QVariantAnimation(this);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Setting the ends or the length of a stopped animation reports a value too: only a
    // running one moves the part (a move turned round goes on from where it was).
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() != QAbstractAnimation::Running)
            return;
        m_presence = value.toDouble();
        apply();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &PartMotion::finish);
    m_presence = presence;
    run();
}

void PartMotion::run()
{
    const qreal target = m_entering ? 1.0 : 0.0;
    // Stopping mid-way emits no finished(), so a turn does not run finish().
    m_animation->stop();
    // Turned round at presence 0.25 on its way out, a part needs 0.75 * 180 = 135 ms to come back.
    // The floor of 1 keeps the length above zero when nothing is left to move.
    m_animation->setDuration(std::max(1, int(std::lround(durationMs * std::abs(target - m_presence)))));
    m_animation->setStartValue(m_presence);
    m_animation->setEndValue(target);
    apply();
    m_animation->start();
}

void PartMotion::turn(bool entering)
{
    if (entering == m_entering)
        return;
    m_entering = entering;
    m_part->setAttribute(Qt::WA_TransparentForMouseEvents, !entering);
    run();
}

void PartMotion::apply()
{
    // A part 40 px high at presence 0.25 is 0.75 away, so it sits 30 px above or below its place.
    const qreal away = 1 - m_presence;
    QRect rect = m_rect;
    switch (m_edge) {
    case Edge::top: rect.translate(0, -qRound(away * rect.height())); break;
    case Edge::bottom: rect.translate(0, qRound(away * rect.height())); break;
    case Edge::trailing: rect.translate(qRound(away * rect.width()), 0); break;
    }
    m_part->setGeometry(rect);
    if (m_effect)
        m_effect->setOpacity(m_baseOpacity * m_presence);
}

void PartMotion::finish()
{
    if (!m_entering) {
        m_part->hide();
        // The motion is a child of the part and goes with it.
        m_part->deleteLater();
        return;
    }
    m_presence = 1;
    apply();
    // Removing the effect also deletes it. One that was there before stays, back at its base
    // opacity.
    if (m_ownsEffect)
        m_part->setGraphicsEffect(nullptr);
    // Off the part at once, so that the next placing finds no motion.
    setParent(nullptr);
    // Deferred, as this runs inside finished() of m_animation, a child that a direct delete would
    // destroy mid-signal.
    deleteLater();
}

} // namespace wf
