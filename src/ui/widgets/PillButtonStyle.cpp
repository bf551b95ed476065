#include "ui/widgets/PillButtonStyle.h"

#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassChip.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kIconSize = 14;
constexpr int kIconSpacing = 5;
/// Room under an in-row pill for its one-point shadow.
constexpr int kRowShadowRoom = 2;

} // namespace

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
    m_style = style;
    setFont(labelFont());
    updateGeometry();
    update();
}

QFont PillStyleButton::labelFont() const
{
    if (m_style.inRow)
        return controlFont(12, QFont::Medium);
    return controlFont(m_style.compact ? 12 : 13, QFont::DemiBold);
}

int PillStyleButton::pillHeight() const
{
    if (m_style.inRow)
        return 22;
    return m_style.compact ? 26 : 32;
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
    if (!isEnabled() || m_dimmed)
        return 0.45;
    return isDown() ? 0.75 : 1;
}

QSize PillStyleButton::sizeHint() const
{
    const int pad = m_style.inRow ? 11 : m_style.compact ? 12 : 16;
    int width = fontMetrics().horizontalAdvance(text());
    if (!icon().isNull())
        width += kIconSize + (text().isEmpty() ? 0 : kIconSpacing);
    return {width + 2 * pad, pillHeight() + (m_style.inRow ? kRowShadowRoom : 0)};
}

QSize PillStyleButton::minimumSizeHint() const
{
    return sizeHint();
}

void PillStyleButton::changeEvent(QEvent *event)
{
    // A caller's setFont() or a new application font must not change the pill's type.
    if (event->type() == QEvent::FontChange && font() != labelFont())
        setFont(labelFont());
    QPushButton::changeEvent(event);
}

bool PillStyleButton::hitButton(const QPoint &pos) const
{
    return AnyInsettableShape::capsule().path(QRectF(0, 0, width(), pillHeight())).contains(pos);
}

void PillStyleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawnOpacity());
    const QRectF pill(0, 0, width(), pillHeight());
    const AnyInsettableShape capsule = AnyInsettableShape::capsule();
    QColor textColor;

    if (m_style.inRow) {
        painter.fillPath(capsule.path(pill.translated(0, 1)), QColor(0, 0, 0, qRound(255 * 0.06)));
        painter.fillPath(capsule.path(pill), ControlColors::content());
        painter.setPen(QPen(ControlColors::controlBorder(), 0.5));
        painter.drawPath(capsule.inset(0.25).path(pill));
        textColor = ControlColors::primary();
    } else if (m_style.prominent) {
        painter.fillPath(capsule.path(pill), m_style.color.value_or(ControlColors::selection()));
        // A caller's colour may be anything: white reads on it; the theme's own fill has its
        // own text colour.
        textColor = m_style.color ? QColor(Qt::white) : ControlColors::onAccent();
    } else {
        GlassChip{.tint = 0.12}.paint(painter, pill);
        textColor = ControlColors::primary();
    }

    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text());
    const bool hasIcon = !icon().isNull();
    const int labelWidth = textWidth + (hasIcon ? kIconSize + (text().isEmpty() ? 0 : kIconSpacing) : 0);
    int x = (width() - labelWidth) / 2;
    if (hasIcon) {
        const QRect iconRect(x, (pillHeight() - kIconSize) / 2, kIconSize, kIconSize);
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += kIconSize + kIconSpacing;
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(QRect(x, 0, textWidth + 1, pillHeight()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace wf
