/*
 * Draws short labels on a capsule background. The base class paints the capsule and leaves the
 * text to QLabel, while subclasses supply both colours through ink() and fill(). The ink reaches
 * QLabel only through the palette, so a change that affects it has to go through refreshInk().
 */
#include "rules/widgets/RuleCapsule.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>

namespace wf {

namespace {

QFont sized(QFont font, int pixels, QFont::Weight weight)
{
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

} // namespace

RuleCapsule::RuleCapsule(QWidget *parent)
    : QLabel(parent)
{
    setContentsMargins(7, 2, 7, 2);
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this, [this] { refreshInk(); });
}

// Calls the pure virtual ink(), so the base constructor must not call it directly; the subclass
// constructors do, through setCount() and setStatus().
void RuleCapsule::refreshInk()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, ink());
    setPalette(palette);
    update();
}

void RuleCapsule::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent opens its own, as a widget
        // takes only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill());
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QLabel::paintEvent(event);
}

RuleCountBadge::RuleCountBadge(qint64 count, QWidget *parent)
    : RuleCapsule(parent)
{
    QFont font = sized(this->font(), 11, QFont::DemiBold);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setCount(count);
}

void RuleCountBadge::setCount(qint64 count)
{
    setText(QLocale().toString(count));
    refreshInk();
}

QColor RuleCountBadge::ink() const
{
    return ControlColors::accent();
}

QColor RuleCountBadge::fill() const
{
    return ControlColors::withOpacity(ControlColors::accent(), 0.15);
}

RuleStatusChip::RuleStatusChip(const QString &text, const QColor &tint, QWidget *parent)
    : RuleCapsule(parent)
{
    setFont(sized(font(), 10, QFont::Medium));
    setStatus(text, tint);
}

void RuleStatusChip::setStatus(const QString &text, const QColor &tint)
{
    // Stored before refreshInk(), which reads the tint through ink().
    m_tint = tint;
    setText(text);
    refreshInk();
}

QColor RuleStatusChip::fill() const
{
    return ControlColors::withOpacity(m_tint, 0.14);
}

} // namespace wf
