// The sentence label and the labelled chip row as a person and a screen reader meet them.

#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleSentenceRow.h"
#include "rules/widgets/RuleSentenceText.h"

#include "rules/FolderRule.h"
#include "rules/RulesTestSupport.h"
#include "ui/ControlColors.h"

#include <QtGui/QAccessible>
#include <QtGui/QTextDocument>

#include <gtest/gtest.h>

using namespace wf;
using test::ruleWith;

TEST(RuleSentenceWidgets, SentenceShowsNamesLiterallyAndDimmedPhrasesStaySemibold)
{
    // The subfolder's name looks like markup on purpose: unescaped, its "<b>" would vanish from
    // the shown text and turn the rest bold.
    const FolderRule rule = ruleWith({FolderRule::Condition::ofText(FolderRule::Condition::Type::hasTag, QStringLiteral("Work"))},
                                     FolderRule::Action::moveToSubfolder(QStringLiteral("<b>x & y")));
    for (const bool dimmed : {false, true}) {
        SCOPED_TRACE(dimmed);
        RuleSentenceText sentence(rule, 13, dimmed, QString());
        QTextDocument document;
        // Reads the label's rich text the way Qt would show it, with the tags dropped, so a name
        // that was not escaped would come out changed.
        document.setHtml(sentence.text());
        EXPECT_EQ(document.toPlainText(), QStringLiteral("If has the tag Work then move to <b>x & y"));
        EXPECT_EQ(sentence.accessibleName(), QStringLiteral("If has the tag Work then move to <b>x & y"));
        // Dimming changes the colour of the phrases but not their weight, so 600 is expected both
        // times. The colour is written with its alpha, as the label does.
        const QString phraseInk = (dimmed ? ControlColors::secondary() : ControlColors::primary()).name(QColor::HexArgb);
        EXPECT_TRUE(sentence.text().contains(QStringLiteral("font-weight:600; color:") + phraseInk));
    }
}

TEST(RuleSentenceWidgets, RowIsAGroupingNamedByItsWord)
{
    RuleSentenceRow row(QStringLiteral("If"), Qt::AlignTop);
    auto *chip = new RuleChipLabel({QStringLiteral("Kind is Images"), {}, {}, false, true, false});
    row.insertChip(chip);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Grouping);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("If"));
    QAccessibleInterface *chipFace = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(chipFace, nullptr);
    // The chip is described by the row's word, so a screen reader that lands on the chip itself
    // still says which part of the sentence it belongs to.
    EXPECT_EQ(chipFace->text(QAccessible::Description), QStringLiteral("If"));
    // The chip sits in a holder inside the row, not directly in it. Being below the row, it is
    // deleted along with it.
    EXPECT_EQ(chip->parentWidget()->parentWidget(), &row);
}
