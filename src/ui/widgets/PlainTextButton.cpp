#include "ui/widgets/PlainTextButton.h"

#include <QtGui/QPainter>

namespace wf {

PlainTextButton::PlainTextButton(const QString &title, const QFont &font, std::function<QColor()> color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(std::move(color))
{
    setText(title);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
}

} // namespace wf
