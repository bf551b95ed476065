#include "rules/widgets/RuleTextLabel.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtWidgets/QLabel>

#include <cmath>

namespace wf {

QFont rulePixelFont(QFont font, qreal pixels, QFont::Weight weight)
{
    if (pixels == std::floor(pixels))
        font.setPixelSize(int(pixels));
    else
        font.setPointSizeF(pixels * 0.75); // the pixels at the usual 96 dpi
    font.setWeight(weight);
    return font;
}

QLabel *ruleTextLabel(const QString &text, qreal pixels, QFont::Weight weight, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(rulePixelFont(label->font(), pixels, weight));
    if (secondary) {
        const auto ink = [label] {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, ControlColors::secondary());
            label->setPalette(palette);
        };
        ink();
        followTheme(label, ink);
    }
    return label;
}

} // namespace wf
