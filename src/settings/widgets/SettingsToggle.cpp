#include "SettingsToggle.h"

#include "ui/ControlColors.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {
constexpr int kWidth = 38;
constexpr int kHeight = 22;
constexpr int kMiniWidth = 26;
constexpr int kMiniHeight = 15;
constexpr int kKnobInset = 2;
constexpr int kFocusMargin = 2; // room for the focus ring around the track
} // namespace

SettingsToggle::SettingsToggle(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_knob = value.toReal();
        update();
    });
    // A click sets the state without checkStateSet(); toggled() covers it.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { slideTo(on ? 1 : 0); });
}

void SettingsToggle::slideTo(qreal end)
{
    if (m_slide->state() == QAbstractAnimation::Running && m_slide->endValue().toReal() == end)
        return;
    m_slide->stop();
    if (!isVisible() || m_knob == end) {
        m_knob = end;
        update();
        return;
    }
    m_slide->setStartValue(m_knob);
    m_slide->setEndValue(end);
    m_slide->start();
}

void SettingsToggle::checkStateSet()
{
    // A click and a change from the owner slide alike; one before the switch is shown jumps.
    QAbstractButton::checkStateSet();
    slideTo(isChecked() ? 1 : 0);
}

void SettingsToggle::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
    update();
}

void SettingsToggle::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

void SettingsToggle::setControlSize(ControlSize size)
{
    if (m_size == size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

QSizeF SettingsToggle::trackSize() const
{
    return m_size == ControlSize::mini ? QSizeF(kMiniWidth, kMiniHeight) : QSizeF(kWidth, kHeight);
}

QSize SettingsToggle::sizeHint() const
{
    const QSizeF track = trackSize();
    return {int(track.width()) + 2 * kFocusMargin, int(track.height()) + 2 * kFocusMargin};
}

bool SettingsToggle::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void SettingsToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);

    const QSizeF size = trackSize();
    const QRectF track = QRectF(QPointF(0, 0), size).translated((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    const qreal radius = track.height() / 2;
    // The theme's accent and text colours, not the palette's: under a theme the application
    // palette keeps the system's highlight.
    const QColor trackColor =
        isChecked() ? ControlColors::accent() : ControlColors::withOpacity(ControlColors::primary(), 0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knob = track.height() - 2 * kKnobInset;
    const qreal travel = track.width() - 2 * kKnobInset - knob;
    const qreal x = track.left() + kKnobInset + m_knob * travel;
    painter.setBrush(QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));

    if (showsFocusRing()) {
        const QColor focus = ControlColors::withOpacity(ControlColors::accent(), 0.5);
        painter.setPen(QPen(focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace wf
