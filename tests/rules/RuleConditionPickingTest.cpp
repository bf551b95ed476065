// What the add-condition menu and the tag picker offer, as tables, and the picker driven by
// its field and rows.

#include "rules/RuleConditionPicking.h"
#include "rules/widgets/RuleAddConditionMenu.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleMenuPanel.h"
#include "rules/widgets/RuleTagPicker.h"

#include "model/FileItem.h"
#include "support/TestSupport.h"
#include "ui/ThemeService.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::ruleConditionPicking;
using Condition = FolderRule::Condition;
using Type = Condition::Type;

namespace {

// Sets a name and the tags and leaves the other fields at their defaults, since the tables below
// vary the tags alone.
FileItem tagged(const QStringList &tags)
{
    FileItem item;
    item.name = QStringLiteral("file");
    item.tagNames = tags;
    return item;
}

/// Gives the colour red its German name, as a German catalogue would.
class GermanColours : public QTranslator
{
public:
    // Both context and source have to match, so the lookup fails if the colour names move to
    // another context. The null string for other texts tells Qt that there is no translation, and
    // it falls back to the source text.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QLatin1StringView(context) == QLatin1StringView("FileContextMenuModel") && QLatin1StringView(source) == QLatin1StringView("Red"))
            return QStringLiteral("Rot");
        return {};
    }
    // No catalogue is loaded, so the base class would call this translator empty, and Qt does not
    // announce a language change for an empty one.
    bool isEmpty() const override { return false; }
};

// The stored names in the order the picker lists them. Row numbers in the tests rest on it: Red is
// 0 and other tags start at 7.
const QStringList colours{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

} // namespace

TEST(RuleConditionPicking, ShownTagsAndTheCreateRow)
{
    // "red" repeats a colour, "work" repeats "Work" in another case, "Projects " ends in a blank,
    // and the last item has no tags.
    const QList<FileItem> items{tagged({"red", "Work"}), tagged({"work", "Projects ", "Invoices"}), FileItem{}};
    // An empty onReturn means that Return picks nothing. With no query it takes the first row,
    // Red. With one, a whole name found in any case gives the stored spelling, so " WORK " picks
    // "Work", while a mere part such as "wor" picks the typed text and not the match. The query is
    // trimmed but stored names are not, so "Projects" can be created beside "Projects ". A comma
    // rules out both creating and matching.
    const struct Case {
        const char *name;
        QList<FileItem> items;
        QString query;
        QStringList shown;
        bool create;
        std::optional<QString> onReturn;
    } cases[] = {
        {"no items, no query: the colours", {}, "", colours, false, "Red"},
        {"blanks are no query", {}, "   ", colours, false, "Red"},
        {"each name once, the first spelling kept", items, "", colours + QStringList{"Work", "Projects ", "Invoices"}, false, "Red"},
        {"a part of a name", items, "wor", {"Work"}, true, "wor"},
        {"a whole name in another case", items, " WORK ", {"Work"}, false, "Work"},
        {"a name no tag has", items, " Projects", {"Projects "}, true, "Projects"},
        {"nothing matches", items, "zzz", {}, true, "zzz"},
        {"a colour by part of its name", {}, "re", {"Red", "Green"}, true, "re"},
        {"a comma would make two tags", items, "a,b", {}, false, std::nullopt},
        {"a comma with a match", items, "Work,", {}, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The other two functions take this list instead of the items, so what can be created and
        // what Return picks follow from the rows on offer.
        const QStringList shown = shownTags(c.items, c.query);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(canCreate(shown, c.query), c.create);
        EXPECT_EQ(returnPick(shown, c.query), c.onReturn);
    }
}

TEST(RuleConditionPicking, ColourNamesAreFoundByTheirTranslatedNames)
{
    GermanColours german;
    QCoreApplication::installTranslator(&german);
    const QStringList shown = shownTags({}, QStringLiteral("rot"));
    // Taken out right after the lookup, before the checks, so the colour names are English again
    // for what follows.
    QCoreApplication::removeTranslator(&german);
    EXPECT_EQ(shown, QStringList{"Red"}) << "the stored name, found by its shown one";
    // Case is ignored, and a tag that is no colour gives an empty result.
    EXPECT_EQ(colourOf(QStringLiteral("BLUE")), TagColor::blue);
    EXPECT_EQ(colourOf(QStringLiteral("Invoices")), std::nullopt);
}

TEST(RuleConditionPicking, AddMenuDefaults)
{
    std::optional<Condition> added;
    // The entries' actions write to added by reference, so it is declared first and outlives them.
    const QList<RuleMenuEntry> entries = addConditionEntries([&](const Condition &condition) { added = condition; });
    QStringList lines;
    QList<Condition> conditions;
    for (const RuleMenuEntry &entry : entries) {
        switch (entry.kind()) {
        case RuleMenuEntry::Kind::header: lines << "# " + entry.text(); break;
        case RuleMenuEntry::Kind::divider: lines << "--"; break;
        case RuleMenuEntry::Kind::note: lines << "note"; break;
        case RuleMenuEntry::Kind::item:
            lines << entry.menuItem().title;
            EXPECT_TRUE(entry.menuItem().symbol.isEmpty() && !entry.menuItem().tint && !entry.menuItem().checked
                        && !entry.menuItem().disabled && !entry.menuItem().destructive);
            // Cleared before the action runs. Otherwise an action that adds nothing would pass
            // with the condition left by the item before it.
            added.reset();
            entry.menuItem().action();
            EXPECT_TRUE(added.has_value());
            // Adding a default condition in place of a missing one keeps the two lists in step, so
            // one silent action does not shift the comparisons after it.
            conditions << added.value_or(Condition{});
            break;
        }
    }
    EXPECT_EQ(lines, (QStringList{"# The file", "Kind", "Name", "Extension", "Size", "Tag or color", "--", "# Dates",
                                  "Date added", "Date modified", "Date created", "Last opened", "--", "# Deeper",
                                  "Downloaded from…", "Contains the text…", "Comment…"}));
    using Basis = FolderRule::DateBasis;
    // One condition for each of the twelve items, in menu order. The text conditions start empty,
    // to be filled in by the editor, while the others start with a usable value.
    const QList<Condition> wanted{Condition::ofKind(KindFilter::images),
                                  Condition::ofText(Type::nameContains, {}),
                                  Condition::ofText(Type::fileExtension, {}),
                                  Condition::largerThan(50),
                                  Condition::ofText(Type::hasTag, QStringLiteral("Red")),
                                  Condition::olderThan(30, Basis::added),
                                  Condition::olderThan(30, Basis::modified),
                                  Condition::olderThan(30, Basis::created),
                                  Condition::olderThan(30, Basis::opened),
                                  Condition::ofText(Type::downloadedFrom, {}),
                                  Condition::ofText(Type::contentContains, {}),
                                  Condition::ofText(Type::commentContains, {})};
    EXPECT_EQ(conditions, wanted);
    // 30 days read as days and not as 1 month, the same rule the editor follows.
    EXPECT_EQ(Condition::olderThan(30, Basis::modified).summary(), QStringLiteral("modified more than 30 days ago"));
}

TEST(RuleConditionPicking, PlusChipAddsTheChosenCondition)
{
    // A list and not a single value, so that a condition added twice would fail the comparison at
    // the end.
    std::vector<Condition> added;
    QWidget window;
    // The window owns the button. It is declared after the list, so it goes first and the callback
    // does not outlive what it writes to.
    auto *plus = new RuleAddConditionMenu([&](const Condition &condition) { added.push_back(condition); }, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(plus->toolTip(), QStringLiteral("Add a condition"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(plus)->text(QAccessible::Name), QStringLiteral("Add a condition"));
    plus->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plus, Qt::Key_Return);
    ASSERT_TRUE(plus->menu()->isShowing());
    EXPECT_EQ(plus->menu()->panel()->width(), 230);
    // The fifth item is the tag.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(plus->menu()->popup(), Qt::Key_Down);
    // Five steps down land on "Tag or color", which works because the keys pass over the header
    // "The file". Counting it as a stop would end on Size.
    QTest::keyClick(plus->menu()->popup(), Qt::Key_Return);
    // The choice may reach the callback after the key press returns, so it is waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !added.empty(); }));
    EXPECT_EQ(added, std::vector<Condition>{Condition::ofText(Type::hasTag, QStringLiteral("Red"))});
}

TEST(RuleTagPicker, TypingFiltersAndReturnPicksWithoutClearing)
{
    QStringList picks;
    // The callback records the pick and does not hand it back to the picker, whose selected name
    // therefore stays "work" to the end.
    RuleTagPicker picker(QStringLiteral("work"), {tagged({"Work", "Invoices"})}, [&](const QString &name) { picks << name; });
    picker.resize(260, 300);
    picker.show();
    QApplication::setActiveWindow(&picker);
    ASSERT_TRUE(test::waitUntil([&] { return picker.searchField()->hasFocus(); })) << "the search has the focus when shown";
    EXPECT_EQ(picker.searchField()->placeholderText(), QStringLiteral("Search or create a tag"));
    // Seven colours, then Work and Invoices.
    ASSERT_EQ(picker.rows().size(), 9);
    EXPECT_TRUE(picker.rows().at(7)->isSelected()) << "Work is checked for the selected \"work\"";
    EXPECT_EQ(picker.rows().at(0)->dotColor(), ThemeService::tagColor(TagColor::red));

    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    // With nothing typed, Return takes the first row, whatever is checked.
    EXPECT_EQ(picks, QStringList{"Red"});
    QTest::keyClicks(picker.searchField(), QStringLiteral("wor"));
    // The create row comes first and the one match, Work, second. The rows are asked for again
    // after typing, since the query changes which there are.
    ASSERT_EQ(picker.rows().size(), 2);
    EXPECT_EQ(picker.rows().at(0)->text(), QStringLiteral("Create “wor”"));
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    // Return creates the typed "wor" although Work is listed; a partial match has to be chosen by
    // its row.
    EXPECT_EQ(picks.last(), QStringLiteral("wor"));
    EXPECT_EQ(picker.searchField()->text(), QStringLiteral("wor")) << "the query stays";

    // Down reaches the rows; Space on one picks it.
    QTest::keyClick(picker.searchField(), Qt::Key_Down);
    // The message names the widget that has the focus, which a comparison of pointers would not
    // tell.
    EXPECT_EQ(QApplication::focusWidget(), picker.rows().at(0)) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClick(picker.rows().at(0), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), picker.rows().at(1));
    QTest::keyClick(picker.rows().at(1), Qt::Key_Space);
    EXPECT_EQ(picks.last(), QStringLiteral("Work"));
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(picker.rows().at(1));
    EXPECT_EQ(row->role(), QAccessible::Button);
    // Work was checked from the start, and picking Red, then "wor", then Work did not change that,
    // since the host's choice was not updated.
    EXPECT_TRUE(row->state().checked) << "the pick leaves the host's choice checked";
}
