/*
 * Holds a label's colour as a function: restyle() calls it at construction, on setColor() and
 * through followTheme(), and writes the result into the palette that both ways of painting read.
 * With no elide mode, size and painting are left to QLabel; with one, both are done here for a
 * single line.
 */
#include "workspaces/widgets/WorkspaceText.h"

#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

WorkspaceText::WorkspaceText(const QString &text, double pixels, QFont::Weight weight, std::function<QColor()> color,
                             QWidget *parent)
    : QLabel(parent)
    , m_color(std::move(color))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(controlFont(pixels, weight));
    restyle();
    followTheme(this, [this] { restyle(); });
}

void WorkspaceText::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    // Ignored lets a layout make the label narrower than its text, which paintEvent() then cuts to
    // fit.
    setSizePolicy(mode == Qt::ElideNone ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void WorkspaceText::setColor(std::function<QColor()> color)
{
    m_color = std::move(color);
    restyle();
}

void WorkspaceText::restyle()
{
    QPalette shade = palette();
    shade.setColor(QPalette::WindowText, m_color());
    setPalette(shade);
}

QSize WorkspaceText::sizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::sizeHint();
    return {fontMetrics().horizontalAdvance(text()) + 1, fontMetrics().height()};
}

QSize WorkspaceText::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    // A text narrower than the three-character sample asks only for its own width.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("a\u2026z"))),
            fontMetrics().height()};
}

void WorkspaceText::paintEvent(QPaintEvent *event)
{
    if (m_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    // Cut afresh for the current width at each paint, while text() keeps the whole string.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), m_elide, width()));
}

} // namespace wf
