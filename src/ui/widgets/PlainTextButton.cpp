#include "ui/widgets/PlainTextButton.h"

#include "ui/ControlColors.h"
#include "window/widgets/KeyboardFocusRing.h"

#include <QtGui/QPainter>

namespace wf {

PlainTextButton::PlainTextButton(const QString &title, const QFont &font, std::function<QColor()> color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(std::move(color))
{
    setText(title);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Its outline shows the focus: the window's ring stays away.
    setProperty(KeyboardFocusRing::kDrawsOwnFocusProperty, true);
}

QSize PlainTextButton::sizeHint() const
{
    return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(4, 4);
}

void PlainTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A link to something not there yet reads as greyed text.
    painter.setPen(isEnabled() ? m_color() : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    // Reached with Tab: a faint accent outline says where the keyboard is.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

} // namespace wf
