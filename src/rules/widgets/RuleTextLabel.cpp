#include "rules/widgets/RuleTextLabel.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QLabel>

#include <cmath>

namespace wf {

QLabel *ruleTextLabel(const QString &text, qreal pixels, QFont::Weight weight, std::function<QColor()> color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(pixels, weight));
    const auto recolor = [label, color = std::move(color)] {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color());
        label->setPalette(palette);
    };
    recolor();
    followTheme(label, recolor);
    return label;
}

QFont rulePixelFont(QFont font, qreal pixels, QFont::Weight weight)
{
    if (pixels == std::floor(pixels))
        font.setPixelSize(int(pixels));
    else
        font.setPointSizeF(pixels * 0.75); // the pixels at the usual 96 dpi
    font.setWeight(weight);
    return font;
}

QLabel *ruleSheetLabel(const QString &text, qreal pixels, QFont::Weight weight, bool secondary, QWidget *parent)
{
    if (secondary)
        return ruleTextLabel(text, pixels, weight, [] { return ControlColors::secondary(); }, parent);
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rulePixelFont(label->font(), pixels, weight));
    return label;
}

} // namespace wf
