#include "rules/widgets/RuleSentenceText.h"

#include "rules/FolderRule.h"
#include "rules/RuleSentence.h"
#include "ui/ControlColors.h"

namespace wf {

RuleSentenceText::RuleSentenceText(const FolderRule &rule, double size, bool dimmed, const QString &highlight,
                                   QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setSentence(rule, size, dimmed, highlight);
}

void RuleSentenceText::setSentence(const FolderRule &rule, double size, bool dimmed, const QString &highlight)
{
    QFont font = this->font();
    font.setPointSizeF(size * 0.75); // `size` px at the usual 96 dpi
    font.setWeight(QFont::Normal);
    setFont(font);
    const QColor secondary = ControlColors::secondary();
    const RuleSentence::Inks inks{(dimmed ? secondary : ControlColors::primary()).name(QColor::HexArgb),
                                  secondary.name(QColor::HexArgb)};
    setText(RuleSentence::html(rule, inks, highlight));
    setAccessibleName(RuleSentence::plain(rule));
}

} // namespace wf
