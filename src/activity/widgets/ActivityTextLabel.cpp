#include "activity/widgets/ActivityTextLabel.h"

#include "ui/widgets/ControlFont.h"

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

} // namespace wf
