/*
 * Measures and paints pill-shaped buttons from a style value. The free functions turn the style
 * into font, height, size and text colour, and paintPill() builds on them, so the button widget
 * and a view that paints its own pills get the same drawing. The widget adds the state: it folds
 * enabled, dimmed and pressed into one opacity, tests clicks against the pill and draws a ring for
 * keyboard focus. The in-row flag is tested ahead of the other style fields, which then have no
 * effect.
 */
#include "ui/widgets/PillButtonStyle.h"

#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kIconSize = 14;
constexpr int kIconSpacing = 5;
/// Room under an in-row pill for its one-point shadow.
constexpr int kRowShadowRoom = 2;

} // namespace

QFont pillLabelFont(const PillButtonStyle &style)
{
    if (style.inRow)
        return controlFont(12, QFont::Medium);
    return controlFont(style.compact ? 12 : 13, QFont::DemiBold);
}

int pillHeight(const PillButtonStyle &style)
{
    if (style.inRow)
        return 22;
    return style.compact ? 26 : 32;
}

// With a label 60 px wide and an icon, a regular pill takes 14 + 5 + 60 + 2 * 16 = 111 by 32. For
// the same label width a compact one takes 103 by 26, and an in-row one 101 by 24, of which 22 are
// the pill. An icon without text adds no spacing.
QSize pillSize(const PillButtonStyle &style, const QString &text, bool hasIcon)
{
    const int pad = style.inRow ? 11 : style.compact ? 12 : 16;
    int width = QFontMetrics(pillLabelFont(style)).horizontalAdvance(text);
    if (hasIcon)
        width += kIconSize + (text.isEmpty() ? 0 : kIconSpacing);
    return {width + 2 * pad, pillHeight(style) + (style.inRow ? kRowShadowRoom : 0)};
}

QColor pillTextColor(const PillButtonStyle &style)
{
    if (style.prominent && !style.inRow)
        // A caller's colour may be anything: white reads on it; the theme's own fill has its
        // own text colour.
        return style.color ? QColor(Qt::white) : ControlColors::onAccent();
    return ControlColors::primary();
}

void paintPill(QPainter &painter, const QRectF &rect, const PillButtonStyle &style, const QString &text, const QIcon &icon, double opacity,
               bool enabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied into the painter's own opacity: a view that already paints at 0.5 draws a pill
    // given 0.45 at 0.225.
    painter.setOpacity(painter.opacity() * opacity);
    // The height comes from the style, not from rect, which leaves the shadow room of an in-row
    // pill free below it.
    const QRectF pill(rect.x(), rect.y(), rect.width(), pillHeight(style));
    const AnyInsettableShape capsule = AnyInsettableShape::capsule();
    const QColor textColor = pillTextColor(style);

    if (style.inRow) {
        // The shadow goes first, one point lower, so that the pill covers all of it but the lower
        // rim.
        painter.fillPath(capsule.path(pill.translated(0, 1)), QColor(0, 0, 0, qRound(255 * 0.06)));
        painter.fillPath(capsule.path(pill), ControlColors::content());
        painter.setPen(QPen(ControlColors::controlBorder(), 0.5));
        painter.drawPath(capsule.inset(0.25).path(pill));
    } else if (style.prominent) {
        painter.fillPath(capsule.path(pill), style.color.value_or(ControlColors::selection()));
    } else {
        GlassChip{.tint = 0.12}.paint(painter, pill);
    }

    const QFont font = pillLabelFont(style);
    const QFontMetricsF metrics(font, painter.device());
    const qreal textWidth = metrics.horizontalAdvance(text);
    const bool hasIcon = !icon.isNull();
    const qreal labelWidth = textWidth + (hasIcon ? kIconSize + (text.isEmpty() ? 0 : kIconSpacing) : 0);
    // Icon and text are centred as one group. In a pill 111 wide, a group of 79 starts at 16, the
    // regular padding; a wider rect puts the surplus on both sides evenly.
    qreal x = pill.x() + (pill.width() - labelWidth) / 2;
    if (hasIcon) {
        const QRect iconRect(qRound(x), qRound(pill.y() + (pill.height() - kIconSize) / 2), kIconSize, kIconSize);
        icon.paint(&painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        x += kIconSize + kIconSpacing;
    }
    painter.setPen(textColor);
    painter.setFont(font);
    // drawText() clips to its rectangle, so the extra pixel leaves the last glyph some room beyond
    // the measured width.
    painter.drawText(QRectF(x, pill.y(), textWidth + 1, pill.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}

PillStyleButton::PillStyleButton(PillButtonStyle style, QWidget *parent)
    : QPushButton(parent)
    , m_style(std::move(style))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(labelFont());
}

PillStyleButton::PillStyleButton(const QString &text, PillButtonStyle style, QWidget *parent)
    : PillStyleButton(std::move(style), parent)
{
    setText(text);
}

void PillStyleButton::setPillStyle(const PillButtonStyle &style)
{
    if (m_style == style)
        return;
    // Set before the font: labelFont() reads m_style, both here and in changeEvent(), which
    // setFont() brings about. updateGeometry() then has the layout ask for the new size hint.
    m_style = style;
    setFont(labelFont());
    updateGeometry();
    update();
}

QFont PillStyleButton::labelFont() const
{
    return pillLabelFont(m_style);
}

int PillStyleButton::pillHeight() const
{
    // Qualified, because the plain name would find this member, which takes no argument.
    return wf::pillHeight(m_style);
}

void PillStyleButton::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

double PillStyleButton::drawnOpacity() const
{
    // Tested before isDown(), so a dimmed button stays at 0.45 while it is held down, although it
    // takes the click.
    if (!isEnabled() || m_dimmed)
        return 0.45;
    return isDown() ? 0.75 : 1;
}

QSize PillStyleButton::sizeHint() const
{
    return pillSize(m_style, text(), !icon().isNull());
}

QSize PillStyleButton::minimumSizeHint() const
{
    return sizeHint();
}

// Resetting the font sends a FontChange of its own; the comparison with labelFont() keeps the
// reset from repeating.
void PillStyleButton::changeEvent(QEvent *event)
{
    // A caller's setFont() or a new application font must not change the pill's type.
    if (event->type() == QEvent::FontChange && font() != labelFont())
        setFont(labelFont());
    QPushButton::changeEvent(event);
}

bool PillStyleButton::hitButton(const QPoint &pos) const
{
    // Measured with the pill's height, not the widget's: the shadow room under an in-row pill
    // takes no click.
    return AnyInsettableShape::capsule().path(QRectF(0, 0, width(), pillHeight())).contains(pos);
}

void PillStyleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF pill(0, 0, width(), pillHeight());
    paintPill(painter, pill, m_style, text(), icon(), drawnOpacity(), isEnabled());
    // paintPill() has restored the painter by now, so the ring keeps its own strength on a dimmed
    // or pressed pill, and antialiasing has to be set again.
    if (showsFocusRing()) {
        // Inside the pill's edge: the widget clips anything drawn beyond it.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(AnyInsettableShape::capsule().path(pill.adjusted(1, 1, -1, -1)));
    }
}

void PillStyleButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Focus brought by a shortcut, such as that of a label with this button as its buddy, counts
    // as keyboard focus too.
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QPushButton::focusInEvent(event);
    update();
}

void PillStyleButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QPushButton::focusOutEvent(event);
    update();
}

} // namespace wf
