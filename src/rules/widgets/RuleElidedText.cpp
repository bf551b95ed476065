/*
 * Draws one line of text, cut in the middle to fit the widget. The whole text is stored and cut
 * anew at each paint, so a resize needs no extra work.
 */
#include "rules/widgets/RuleElidedText.h"

#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

RuleElidedText::RuleElidedText(const QString &text, const QFont &font, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
    followTheme(this);
}

void RuleElidedText::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void RuleElidedText::setAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, as painting adds its own centring.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QString RuleElidedText::shownText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width());
}

QSize RuleElidedText::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The spare pixel leaves a little room, so the text is not cut at its own preferred width.
    return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
}

QSize RuleElidedText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Three ellipses wide, or the whole text if shorter: a hint of 21 against 3 * 12 gives 21.
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("…")) * 3), metrics.height()};
}

void RuleElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color());
    painter.drawText(rect(), Qt::AlignVCenter | m_alignment, shownText());
}

} // namespace wf
