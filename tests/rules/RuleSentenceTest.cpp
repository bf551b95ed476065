/*
 * Checks how a rule is put into words, as rich text and as plain text, and where a typed highlight
 * falls within a phrase. The first table tests the search alone, which answers with a start and a
 * length or with nothing. The second runs whole rules through both forms and compares the results
 * character for character. Small helpers build the expected rich text from nested spans: a
 * sentence holds phrases, and a phrase may hold a marked part. They escape nothing, so the
 * expected texts spell out their entities themselves.
 */
#include "rules/RuleSentence.h"

#include <gtest/gtest.h>

#include "rules/RulesTestSupport.h"

using namespace wf;
using test::ruleWith;
using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using CT = FolderRule::Condition::Type;

namespace {


// The first colour is for the phrases, the second for the words around them. They differ so that a
// mix-up of the two shows in the compared text.
const RuleSentence::Inks kInks{QStringLiteral("#111111"), QStringLiteral("#888888")};

// One condition or action as it should appear. The body must already be escaped, and may contain a
// marked part.
QString phrase(const QString &body)
{
    return QStringLiteral("<span style=\"font-weight:600; color:#111111\">") + body + QStringLiteral("</span>");
}

// The highlighted part. It lies inside a phrase's span and sets only the background, so the phrase
// keeps its weight and colour.
QString marked(const QString &body)
{
    return QStringLiteral("<span style=\"background-color:#73ffcc00\">") + body + QStringLiteral("</span>");
}

// The outer span colours the template words, and each phrase overrides that colour for itself.
// Several conditions are passed in already joined.
QString sentence(const QString &conditions, const QString &action)
{
    return QStringLiteral("<span style=\"color:#888888\">If ") + conditions + QStringLiteral(" then ") + action
        + QStringLiteral("</span>");
}

} // namespace

TEST(RuleSentence, HighlightFindsTheFirstMatchBlindToCaseAndAccents)
{
    using Range = RuleSentence::Range;
    // The range is a start and a length in UTF-16 units of the phrase as written, not of a folded
    // copy. In "move to Old" the match starts at 8 and is 3 long.
    struct Case {
        const char *name;
        QString phrase;
        QString highlight;
        std::optional<Range> range;
    };
    // Spaces around the typed text are dropped before the search, so "  old" finds "Old" and
    // spaces alone find nothing. Folding must not shift positions: the folder sign takes two units
    // and the space one, so "Ünïcode" starts at 3, and the combining accent makes "cafe" 5 units
    // long instead of 4.
    const Case cases[] = {
        {"empty", QStringLiteral("name contains x"), QString(), std::nullopt},
        {"spaces only", QStringLiteral("name contains x"), QStringLiteral("  \t "), std::nullopt},
        {"surrounding spaces", QStringLiteral("move to Old"), QStringLiteral("  old\t"), Range{8, 3}},
        {"other case and accents", QStringLiteral("name contains “Résumé”"), QStringLiteral("RESUME"), Range{15, 6}},
        {"accents typed", QStringLiteral("move to Resume"), QStringLiteral("résumé"), Range{8, 6}},
        // The "e" plus a combining acute: the mark is part of the marked character.
        {"decomposed accent", QStringLiteral("cafe\u0301 bar"), QStringLiteral("cafe"), Range{0, 5}},
        {"twice, first only", QStringLiteral("tag tag"), QStringLiteral("tag"), Range{0, 3}},
        {"not there", QStringLiteral("move to Old"), QStringLiteral("new"), std::nullopt},
        {"beyond the first plane", QStringLiteral("\U0001F4C1 Ünïcode"), QStringLiteral("unicode"), Range{3, 7}},
        // A byte that is not UTF-8 is kept as a lone surrogate: what is typed never holds one.
        {"lone surrogate", QStringLiteral("a") + QChar(0xDC81) + QStringLiteral("b"), QStringLiteral("ab"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RuleSentence::highlighted(c.phrase, c.highlight), c.range);
    }
}

TEST(RuleSentence, SentenceTable)
{
    const Condition png = Condition::ofText(CT::fileExtension, QStringLiteral("png"));
    const Condition invoice = Condition::ofText(CT::nameContains, QStringLiteral("invoice"));
    const Condition tag = Condition::ofText(CT::hasTag, QStringLiteral("Invoices"));
    const Action old = Action::moveToSubfolder(QStringLiteral("Old"));
    const QString joint = QStringLiteral(" and ");

    struct Case {
        const char *name;
        FolderRule rule;
        QString highlight;
        QString html;
        QString plain;
    };
    // With no conditions both template spaces stay, hence the double space after "If", and a
    // repeated condition is written twice. The highlight is searched in the raw text and escaped
    // afterwards: "<b>" would not be found in "&lt;b&gt;". A typed "%1" or "%2" must not be taken
    // for a slot that a later substitution fills.
    const Case cases[] = {
        {"one condition", ruleWith({png}, old), QString(),
         sentence(phrase(QStringLiteral("extension png")), phrase(QStringLiteral("move to Old"))),
         QStringLiteral("If extension png then move to Old")},
        {"three conditions", ruleWith({png, invoice, png}, old), QString(),
         sentence(phrase(QStringLiteral("extension png")) + joint + phrase(QStringLiteral("name contains “invoice”")) + joint
                      + phrase(QStringLiteral("extension png")),
                  phrase(QStringLiteral("move to Old"))),
         QStringLiteral("If extension png and name contains “invoice” and extension png then move to Old")},
        {"no conditions", ruleWith({}, old), QString(), sentence(QString(), phrase(QStringLiteral("move to Old"))),
         QStringLiteral("If  then move to Old")},
        // The highlight is looked for in each phrase on its own, never in the template words.
        {"in two phrases", ruleWith({invoice, tag}, old), QStringLiteral("INVOICE"),
         sentence(phrase(QStringLiteral("name contains “") + marked(QStringLiteral("invoice")) + QStringLiteral("”")) + joint
                      + phrase(QStringLiteral("has the tag ") + marked(QStringLiteral("Invoice")) + QStringLiteral("s")),
                  phrase(QStringLiteral("move to Old"))),
         QStringLiteral("If name contains “invoice” and has the tag Invoices then move to Old")},
        {"template words unmarked", ruleWith({png}, old), QStringLiteral("then"),
         sentence(phrase(QStringLiteral("extension png")), phrase(QStringLiteral("move to Old"))),
         QStringLiteral("If extension png then move to Old")},
        {"markup in a name", ruleWith({Condition::ofText(CT::nameContains, QStringLiteral("a<i>"))},
                                      Action::moveToSubfolder(QStringLiteral("<b>x & y"))),
         QStringLiteral("<b>"),
         sentence(phrase(QStringLiteral("name contains “a&lt;i&gt;”")),
                  phrase(QStringLiteral("move to ") + marked(QStringLiteral("&lt;b&gt;")) + QStringLiteral("x &amp; y"))),
         QStringLiteral("If name contains “a<i>” then move to <b>x & y")},
        // Placeholders a person typed stay as typed.
        {"placeholders in a name", ruleWith({Condition::ofText(CT::nameContains, QStringLiteral("%2"))},
                                            Action::moveToSubfolder(QStringLiteral("%1"))),
         QString(), sentence(phrase(QStringLiteral("name contains “%2”")), phrase(QStringLiteral("move to %1"))),
         QStringLiteral("If name contains “%2” then move to %1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the rich form takes the highlight; the plain text is the same with or without one.
        EXPECT_EQ(RuleSentence::html(c.rule, kInks, c.highlight), c.html);
        EXPECT_EQ(RuleSentence::plain(c.rule), c.plain);
    }
}
