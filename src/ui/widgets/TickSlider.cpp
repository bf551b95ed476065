#include "ui/widgets/TickSlider.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

TickSlider::TickSlider(double value, double lower, double upper, double step, const QString &label, int tickMarks,
                       QWidget *parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_value(value)
    , m_lower(lower)
    , m_upper(upper)
    , m_step(step)
    , m_label(label)
    , m_tickMarks(tickMarks)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    m_slider->setAttribute(Qt::WA_MacSmallSize);
    m_slider->setRange(0, upper > lower ? kFineSteps : 0);
    m_slider->setTracking(true); // continuous: every move of the knob snaps
    if (tickMarks >= 2) {
        m_slider->setTickPosition(QSlider::TicksBelow);
        m_slider->setTickInterval(std::max(1, kFineSteps / (tickMarks - 1)));
    }
    m_slider->setAccessibleName(label);
    setFocusProxy(m_slider);
    placeKnob();
    connect(m_slider, &QSlider::valueChanged, this, &TickSlider::knobMoved);
    takeAccent();
    followTheme(this, [this] { takeAccent(); });
}

double TickSlider::snapped(double value, double lower, double upper, double step)
{
    if (!std::isfinite(value) || !(step > 0))
        return lower;
    const double snapped = lower + step * std::round((value - lower) / step);
    return std::min(std::max(snapped, lower), upper);
}

void TickSlider::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = value;
    placeKnob();
    Q_EMIT valueChanged(value);
}

void TickSlider::knobMoved(int position)
{
    if (m_placing)
        return;
    const double value = snapped(valueAt(position), m_lower, m_upper, m_step);
    if (value != m_value) {
        m_value = value;
        Q_EMIT valueChanged(value);
    }
    placeKnob();
}

void TickSlider::placeKnob()
{
    const int position = positionFor(m_value);
    if (m_slider->value() == position)
        return;
    m_placing = true;
    m_slider->setValue(position);
    m_placing = false;
}

int TickSlider::positionFor(double value) const
{
    if (!std::isfinite(value) || !(m_upper > m_lower))
        return 0;
    const double fraction = std::clamp((value - m_lower) / (m_upper - m_lower), 0.0, 1.0);
    return int(std::lround(fraction * kFineSteps));
}

double TickSlider::valueAt(int position) const
{
    if (!(m_upper > m_lower))
        return m_lower;
    return m_lower + (m_upper - m_lower) * position / kFineSteps;
}

void TickSlider::takeAccent()
{
    // Only the highlight is the slider's own; everything else it inherits.
    QPalette palette;
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        palette.setColor(QPalette::Highlight, colors->accent);
    m_slider->setPalette(palette);
}

} // namespace wf
