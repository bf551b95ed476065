#include "ui/widgets/LineLimitedLabel.h"

#include "ui/WordElision.h"
#include "ui/widgets/ControlAccessibility.h"

#include <QtGui/QPainter>
#include <QtGui/QTextLayout>

namespace wf {

LineLimitedLabel::LineLimitedLabel(const QString &text, int maxLines, std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_maxLines(maxLines)
    , m_color(std::move(color))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Painted, so a screen reader would find no text in it without ours.
    installControlAccessibility();
}

void LineLimitedLabel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
    if (QAccessible::isActive() && accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void LineLimitedLabel::setMaxLines(int lines)
{
    if (m_maxLines == lines)
        return;
    m_maxLines = lines;
    updateGeometry();
    update();
}

QStringList LineLimitedLabel::linesAt(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each paragraph of the text starts a line of its own.
    const QStringList paragraphs = m_text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
                // The last line allowed holds the rest, cut to fit.
                QString rest = paragraph.mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += QLatin1Char(' ') + paragraphs[q];
                lines.append(elidedAtWordEnd(rest.simplified(), QFontMetricsF(font()), width));
                layout.endLayout();
                return lines;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines.append(QString());
    }
    return lines;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const qsizetype count = std::max<qsizetype>(1, linesAt(width).size());
    return int(count) * QFontMetrics(font()).lineSpacing();
}

QSize LineLimitedLabel::sizeHint() const
{
    int natural = 0;
    for (const QString &paragraph : m_text.split(QLatin1Char('\n')))
        natural = std::max(natural, QFontMetrics(font()).horizontalAdvance(paragraph));
    natural = std::max(1, natural + 1);
    return {natural, heightForWidth(natural)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {QFontMetrics(font()).averageCharWidth() * 3, QFontMetrics(font()).lineSpacing()};
}

void LineLimitedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void LineLimitedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color ? m_color() : palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString &line : lines()) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), m_alignment | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace wf
