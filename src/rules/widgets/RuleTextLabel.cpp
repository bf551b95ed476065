#include "rules/widgets/RuleTextLabel.h"

#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"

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

} // namespace wf
