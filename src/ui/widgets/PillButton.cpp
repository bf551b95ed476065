/*
 * Draws a capsule button whose title may wrap, choosing its fill, text and border colours anew at
 * each paint. Entering and leaving run one animation that carries the hover value between 0 and 1,
 * from which painting blends the fill's opacity. The size calculations and the painted text share
 * the same paddings, and clicks are tested against the capsule's outline. Focus events record
 * whether the keyboard brought the focus, which decides whether the accent outline is drawn.
 */
#include "ui/widgets/PillButton.h"

#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "window/widgets/KeyboardFocusRing.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kPadX = 14;
constexpr int kPadY = 5;
// Shared by heightForWidth() and paintEvent(), so that the measured text wraps where the drawn
// text does.
constexpr int kTextFlags = Qt::AlignCenter | Qt::TextWordWrap;

// What a style resolves to for one paint; the fill's opacity runs from restOpacity to hoverOpacity
// as the hover value goes from 0 to 1.
struct Look {
    QColor fill;
    double restOpacity;
    double hoverOpacity;
    QColor text;
    QColor border;
};

Look lookOf(PillButton::Style style)
{
    using Style = PillButton::Style;
    switch (style) {
    case Style::prominent:
        return {ControlColors::accent(), 1, 0.85, Qt::white, Qt::transparent};
    case Style::secondary:
        return {ControlColors::selectionInactive(), 0.5, 0.7, ControlColors::primary(),
                ControlColors::withOpacity(ControlColors::separator(), 0.5)};
    case Style::destructive: {
        // Red means red under every theme.
        const QColor red = ControlColors::systemRed();
        return {red, 0.12, 0.18, red, ControlColors::withOpacity(red, 0.25)};
    }
    }
    // Reached only by a value outside the enum. The secondary case returns directly, so the
    // recursion ends after one step.
    return lookOf(Style::secondary);
}

} // namespace

PillButton::PillButton(const QString &title, Style style, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_fade(new QVariantAnimation(this))
{
    setText(title);
    setFont(controlFont(13, QFont::DemiBold));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Its outline shows the focus: the window's ring stays away.
    setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);
    m_fade->setDuration(120);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_hover = value.toReal();
        update();
    });
}

QSize PillButton::sizeHint() const
{
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, this->text());
    return {text.width() + 2 * kPadX, text.height() + 2 * kPadY};
}

QSize PillButton::minimumSizeHint() const
{
    // Far narrower than the title: with a line height of 16 it is 44 wide, so a layout may squeeze
    // the button and make the title wrap.
    return {2 * kPadX + fontMetrics().height(), fontMetrics().height() + 2 * kPadY};
}

int PillButton::heightForWidth(int width) const
{
    // A button 100 wide wraps its title at 72. The lower bound of 1 keeps the wrapping width
    // positive when the paddings take up everything, and the large height leaves room for the
    // wrapped lines.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 2 * kPadX), 100000), kTextFlags, this->text());
    return text.height() + 2 * kPadY;
}

void PillButton::fadeTo(qreal target)
{
    m_fade->stop();
    // Starts from the present hover value, so a pointer that leaves mid-fade turns the fade round
    // without a jump.
    m_fade->setStartValue(m_hover);
    m_fade->setEndValue(target);
    m_fade->start();
}

void PillButton::enterEvent(QEnterEvent *event)
{
    fadeTo(1);
    QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent *event)
{
    fadeTo(0);
    QAbstractButton::leaveEvent(event);
}

bool PillButton::hitButton(const QPoint &pos) const
{
    return AnyInsettableShape::capsule().path(rect()).contains(pos);
}

void PillButton::paintEvent(QPaintEvent *)
{
    const Look look = lookOf(m_style);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5 border is centred on the capsule's edge, which sits a quarter point inside.
    const AnyInsettableShape shape = AnyInsettableShape::capsule().inset(0.25);
    const QRectF bounds = rect();
    // A prominent button half-way through its fade gets 1 + (0.85 - 1) * 0.5 = 0.925.
    const double opacity = look.restOpacity + (look.hoverOpacity - look.restOpacity) * m_hover;
    painter.fillPath(shape.path(bounds), ControlColors::withOpacity(look.fill, opacity));
    painter.setPen(QPen(look.border, 0.5));
    painter.drawPath(shape.path(bounds));
    painter.setPen(look.text);
    painter.drawText(rect().adjusted(kPadX, kPadY, -kPadX, -kPadY), kTextFlags, text());
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen, so that the whole stroke stays inside the widget, which would
        // clip the rest.
        const AnyInsettableShape ring = AnyInsettableShape::capsule().inset(0.75);
        painter.drawPath(ring.path(bounds));
    }
}

void PillButton::focusInEvent(QFocusEvent *event)
{
    // Only Tab and Shift+Tab count: a click, or setFocus() with its default reason, leaves the
    // outline off.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void PillButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

} // namespace wf
