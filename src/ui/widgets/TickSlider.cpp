#include "ui/widgets/TickSlider.h"

#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QAccessible>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

/// Disabled (itself or inside a disabled row), the slider is drawn faded whole, as the app's
/// switches and pills are: the style alone keeps the accent fill of a disabled bar.
constexpr double kDisabledOpacity = 0.4;

/// The bar of a TickSlider as assistive tools see it: the snapped value, not the fine position
/// of the QSlider underneath.
class TickSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TickSliderAccessible(QSlider *bar)
        : QAccessibleWidget(bar, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return slider()->valueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant &value) override
    {
        slider()->setValue(TickSlider::snapped(value.toDouble(), slider()->lower(), slider()->upper(), slider()->step()));
    }
    QVariant maximumValue() const override { return slider()->upper(); }
    QVariant minimumValue() const override { return slider()->lower(); }
    QVariant minimumStepSize() const override { return slider()->step(); }

private:
    TickSlider *slider() const { return static_cast<TickSlider *>(widget()->parentWidget()); }
};

QAccessibleInterface *tickSliderAccessible(const QString &className, QObject *object)
{
    auto *bar = qobject_cast<QSlider *>(object);
    if (className != QLatin1String(QSlider::staticMetaObject.className()) || !bar
        || !qobject_cast<TickSlider *>(bar->parentWidget()))
        return nullptr;
    return new TickSliderAccessible(bar);
}

void installTickSliderAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(tickSliderAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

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
    installTickSliderAccessibility();
    m_slider->setRange(0, upper > lower ? kFineSteps : 0);
    m_slider->setTracking(true); // continuous: every move of the knob snaps
    // A key moves the knob a whole mark: a fine step would snap straight back to where it was.
    if (upper > lower && step > 0) {
        const int mark = std::max(1, int(std::lround(kFineSteps * step / (upper - lower))));
        m_slider->setSingleStep(mark);
        m_slider->setPageStep(2 * mark);
    }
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
    showEnabled();
}

void TickSlider::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        showEnabled();
}

void TickSlider::showEnabled()
{
    if (isEnabled()) {
        m_slider->setGraphicsEffect(nullptr); // deletes the fade
        return;
    }
    if (m_slider->graphicsEffect())
        return;
    auto *fade = new QGraphicsOpacityEffect(m_slider);
    fade->setOpacity(kDisabledOpacity);
    m_slider->setGraphicsEffect(fade);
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
    announceValue();
    Q_EMIT valueChanged(value);
}

void TickSlider::setValueText(std::function<QString(double)> text)
{
    m_valueText = std::move(text);
}

QString TickSlider::valueText() const
{
    return m_valueText ? m_valueText(m_value) : QString::number(m_value);
}

void TickSlider::knobMoved(int position)
{
    if (m_placing)
        return;
    const double value = snapped(valueAt(position), m_lower, m_upper, m_step);
    if (value != m_value) {
        m_value = value;
        announceValue();
        Q_EMIT valueChanged(value);
    }
    placeKnob();
}

void TickSlider::announceValue()
{
    QAccessibleValueChangeEvent event(m_slider, m_value);
    QAccessible::updateAccessibility(&event);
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
