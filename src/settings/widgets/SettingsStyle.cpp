#include "SettingsStyle.h"

#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

namespace wf::SettingsStyle {

QFont scaledFont(const QFont &font, qreal factor, QFont::Weight weight)
{
    QFont scaled = font;
    if (scaled.pointSizeF() > 0)
        scaled.setPointSizeF(scaled.pointSizeF() * factor);
    else
        scaled.setPixelSize(qRound(scaled.pixelSize() * factor));
    scaled.setWeight(weight);
    return scaled;
}

void makeSecondary(QWidget *label)
{
    QPalette palette = label->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QColor color = palette.color(group, QPalette::WindowText);
        color.setAlphaF(0.62);
        palette.setColor(group, QPalette::WindowText, color);
    }
    label->setPalette(palette);
}

QColor dividerColor(const QWidget *widget)
{
    // The same in a disabled group: the card keeps its outline while its contents grey out.
    QColor color = widget->palette().color(QPalette::Active, QPalette::WindowText);
    color.setAlphaF(0.12);
    return color;
}

QColor cardColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Base);
}

} // namespace wf::SettingsStyle
