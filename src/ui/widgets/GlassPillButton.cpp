#include "ui/widgets/GlassPillButton.h"

#include "ui/AnyInsettableShape.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QPainter>

namespace wf {

GlassPillButton::GlassPillButton(const QString &title, Options options, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAttribute(Qt::WA_Hover);
    setOptions(std::move(options));
}

void GlassPillButton::setOptions(Options options)
{
    m_options = std::move(options);
    setFont(controlFont(isSmall() ? 11.5 : 12, QFont::DemiBold));
    // Without `fills` the pill keeps its natural width; with it, a title that does not fit is cut.
    setSizePolicy(m_options.fills ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QSize GlassPillButton::sizeHint() const
{
    // One pixel more than the advance: elision measures with fractional widths.
    return {fontMetrics().horizontalAdvance(text()) + 1 + 2 * padX(), fontMetrics().height() + 2 * padY()};
}

QSize GlassPillButton::minimumSizeHint() const
{
    return {2 * padX() + fontMetrics().height(), sizeHint().height()};
}

void GlassPillButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlassPillButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool GlassPillButton::hitButton(const QPoint &pos) const
{
    return AnyInsettableShape::capsule().path(rect()).contains(pos);
}

void GlassPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill;
    QColor textColor;
    if (m_options.prominent) {
        fill = ControlColors::withOpacity(m_options.tint.value_or(ControlColors::selection()), m_hovered ? 0.9 : 1);
        textColor = m_options.tint ? QColor(Qt::white) : ControlColors::onAccent();
    } else {
        fill = ControlColors::withOpacity(ControlColors::primary(), m_hovered ? 0.16 : 0.1);
        textColor = ControlColors::primary();
    }
    painter.fillPath(AnyInsettableShape::capsule().path(rect()), fill);
    const QRect label = rect().adjusted(padX(), 0, -padX(), 0);
    painter.setPen(textColor);
    painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

} // namespace wf
