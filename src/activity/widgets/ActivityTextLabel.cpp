#include "activity/widgets/ActivityTextLabel.h"

#include "activity/ActivityPlaceTexts.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>

#include <cmath>

namespace wf {

namespace {
constexpr QChar kThinSpace(0x2009);

QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == QChar::LineFeed || c == QChar::CarriageReturn || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}
} // namespace

QLabel *activityTextLabel(const QString &text, qreal pixels, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(pixels, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString activityPlainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

ActivityElidedText::ActivityElidedText(QString text, QFont font, QColor color, Qt::TextElideMode mode, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_line(oneLine(m_text))
    , m_color(color)
    , m_mode(mode)
{
    setFont(font);
    // Preferred, not Ignored: a layout that aligns it gives it its hint, cut to the room there is.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height());
    setAccessibleName(activityAccessibleText(m_text));
}

void ActivityElidedText::setIcon(QPixmap icon, qreal lowered)
{
    m_icon = std::move(icon);
    m_lowered = lowered;
    updateGeometry();
    update();
}

void ActivityElidedText::setStrike(QColor color)
{
    m_strike = color;
    update();
}

qreal ActivityElidedText::iconWidth() const
{
    if (m_icon.isNull())
        return 0;
    return m_icon.deviceIndependentSize().width() + fontMetrics().horizontalAdvance(kThinSpace);
}

QString ActivityElidedText::shown() const
{
    const qreal room = width() - iconWidth();
    const QFontMetricsF metrics(font());
    if (metrics.horizontalAdvance(m_line) <= room)
        return m_line;
    return metrics.elidedText(m_line, m_mode, std::max<qreal>(0, room));
}

QSize ActivityElidedText::sizeHint() const
{
    // Rounded up: eliding at the text's own whole-pixel width can cut a text that would fit.
    return {int(std::ceil(iconWidth() + QFontMetricsF(font()).horizontalAdvance(m_line))) + 1, fontMetrics().height()};
}

QSize ActivityElidedText::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ActivityElidedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    qreal x = 0;
    if (!m_icon.isNull()) {
        const QSizeF size = m_icon.deviceIndependentSize();
        painter.drawPixmap(QPointF(0, (height() - size.height()) / 2 + m_lowered), m_icon);
        x = iconWidth();
    }
    const QString text = shown();
    const QFontMetricsF metrics(font());
    const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    painter.setPen(m_color);
    painter.drawText(QPointF(x, baseline), text);
    if (m_strike) {
        // Drawn over the text rather than by the font, so the line can be quieter than the name.
        const qreal y = baseline - metrics.strikeOutPos();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(*m_strike, std::max<qreal>(1, metrics.lineWidth())));
        painter.drawLine(QPointF(x, y), QPointF(x + metrics.horizontalAdvance(text), y));
    }
}

} // namespace wf
