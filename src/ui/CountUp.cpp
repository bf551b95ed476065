#include "ui/CountUp.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>

#include <cmath>

namespace wf {

CountUp::CountUp(QObject *parent)
    : QObject(parent)
{
}

bool CountUp::isCounting() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void CountUp::setTarget(qint64 target)
{
    if (m_target == target)
        return;
    m_target = target;
    if (m_animation)
        m_animation->stop();
    if (!m_shown) {
        m_shown = target;
        Q_EMIT shownChanged(target);
        return;
    }
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(kDurationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            // The steps run on doubles; the end of the run lands on the target itself.
            const qint64 next = qint64(std::llround(value.toDouble()));
            if (next == m_shown)
                return;
            m_shown = next;
            Q_EMIT shownChanged(next);
        });
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            if (m_shown == m_target)
                return;
            m_shown = m_target;
            Q_EMIT shownChanged(*m_shown);
        });
    }
    m_animation->setStartValue(double(*m_shown));
    m_animation->setEndValue(double(target));
    m_animation->start();
}

} // namespace wf
