#include "SettingsToggle.h"

#include "ui/ControlColors.h"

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
    const qreal x = isChecked() ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setBrush(QColor(Qt::white));
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));

    if (hasFocus()) {
        const QColor focus = ControlColors::withOpacity(ControlColors::accent(), 0.5);
        painter.setPen(QPen(focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

} // namespace wf
