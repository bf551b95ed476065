#include "ui/widgets/EasedFade.h"

#include <QtWidgets/QWidget>

namespace wf {

EasedFade::EasedFade(int milliseconds, QWidget *repainted)
    : QVariantAnimation(repainted)
{
    setDuration(milliseconds);
    setStartValue(0.0);
    setEndValue(1.0);
    setEasingCurve(QEasingCurve::OutCubic);
    setCurrentTime(0);
    connect(this, &QVariantAnimation::valueChanged, repainted, [repainted] { repainted->update(); });
}

qreal EasedFade::value() const
{
    return currentValue().isValid() ? currentValue().toReal() : 0.0;
}

void EasedFade::runTowards(bool on)
{
    const auto direction = on ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (state() == QAbstractAnimation::Running) {
        setDirection(direction);
        return;
    }
    const qreal now = value();
    if ((on && now >= 1.0) || (!on && now <= 0.0))
        return;
    setDirection(direction);
    start();
}

} // namespace wf
