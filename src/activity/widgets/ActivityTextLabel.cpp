#include "activity/widgets/ActivityTextLabel.h"

#include "ui/widgets/ControlFont.h"

#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtWidgets/QLabel>

namespace wf {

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

ActivityElidedLine::ActivityElidedLine(QString text, QFont font, QColor color, Qt::TextElideMode mode, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(color)
    , m_mode(mode)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(fontMetrics().height());
    setAccessibleName(m_text);
}

QString ActivityElidedLine::shown() const
{
    return fontMetrics().elidedText(m_text, m_mode, width(), Qt::TextSingleLine);
}

void ActivityElidedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown());
}

} // namespace wf
