// What the rules list and its rows decide from plain values: the subtitle, the list's menu,
// short folder paths, the rows' looks and commands, the paused texts and the import outcomes.

#include "rules/FolderRulesListTexts.h"

#include "RulesTestSupport.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace rulesList;
using AT = FolderRule::Action::Type;
using Action = FolderRule::Action;
using Condition = FolderRule::Condition;
using C = MenuEntry::Command;
using K = RowCommand::Kind;

// Every rule gets the same single name condition, so two rules in a table differ only in their
// action and in whether they are enabled. A changed subtitle or menu can then be traced to one of
// those two.
FolderRule ruleDoing(const Action &action, bool enabled = true)
{
    FolderRule rule = ruleWith({Condition::ofText(Condition::Type::nameContains, QStringLiteral("x"))}, action);
    rule.enabled = enabled;
    return rule;
}

} // namespace

// The subtitle is tested in two stages: subtitleChoice turns the rules and flags into a kind plus
// an action summary, and subtitleText turns that pair into the sentence shown. The table covers
// the first stage and the checks after the loop cover the second.
TEST(FolderRulesListTexts, SubtitleFollowsBackgroundTidyingAndTheRuleKeepingTheFolderOut)
{
    const FolderRule moves = ruleDoing(Action::moveToSubfolder(QStringLiteral("Old")));
    const FolderRule paused = ruleDoing(Action::moveToSubfolder(QStringLiteral("Old")), false);
    const FolderRule copies = ruleDoing(Action::toFolder(AT::copyToFolder, {}, QStringLiteral("/mnt/backup/Copies")));
    const FolderRule movesFar = ruleDoing(Action::toFolder(AT::moveToFolder, {}, QStringLiteral("/srv/Far")));
    const FolderRule compresses = ruleDoing(Action::of(AT::compress));
    struct Case {
        const char *name;
        QList<FolderRule> rules;
        bool tidies;
        bool runs;
        // This is the rule named as the reason the folder can't be tidied in the background. It is
        // empty when no single rule is to blame, which is a different input from an empty rule
        // list.
        std::optional<FolderRule> keepingOut;
        Subtitle expected;
    };
    // With tidies false the answer is checkedOnOpen whatever the other inputs say, as the second
    // row shows by still naming a copy rule. With tidies true and runs false, the rules decide:
    // one paused rule or none gives checkedOnOpen, while one enabled move with the same flags and
    // no named rule gives outsideHome. A named copy or compress rule gives needsApp, and a named
    // move gives outsideHome.
    const Case cases[] = {
        {"background off", {moves}, false, true, std::nullopt, Subtitle::checkedOnOpen},
        {"background off, a copy", {copies}, false, false, copies, Subtitle::checkedOnOpen},
        {"on, every rule paused", {paused}, true, false, std::nullopt, Subtitle::checkedOnOpen},
        {"on, no rules", {}, true, false, std::nullopt, Subtitle::checkedOnOpen},
        {"on, runs in the background", {moves, paused}, true, true, std::nullopt, Subtitle::checkedOnChange},
        {"on, a copy keeps it out", {copies}, true, false, copies, Subtitle::needsApp},
        {"on, compressing keeps it out", {compresses}, true, false, compresses, Subtitle::needsApp},
        {"on, a move outside home", {movesFar}, true, false, movesFar, Subtitle::outsideHome},
        {"on, out of reach without a rule named", {moves}, true, false, std::nullopt, Subtitle::outsideHome},
    };
    for (const Case &c : cases) {
        const SubtitleChoice choice = subtitleChoice(c.rules, c.tidies, c.runs, c.keepingOut);
        EXPECT_EQ(choice.kind, c.expected) << c.name;
        // Only the needsApp sentence quotes an action, so the summary is compared for that kind
        // alone. Both needsApp rows name a rule, which keeps the dereference of keepingOut valid;
        // a new row of that kind must name one too.
        if (c.expected == Subtitle::needsApp) {
            EXPECT_EQ(choice.actionSummary, c.keepingOut->action.summary()) << c.name;
        }
    }
    EXPECT_EQ(subtitleText({Subtitle::checkedOnOpen, {}}, QStringLiteral("Desk")),
              QStringLiteral("Checked when Desk opens, top to bottom. Drag to change the order."));
    EXPECT_TRUE(subtitleText({Subtitle::checkedOnChange, {}}, QStringLiteral("Desk")).startsWith(u"Checked whenever Desk changes"));
    // The summary is placed between curly quotes exactly as passed in, here as a literal, so this
    // check doesn't depend on how a rule words its own action.
    EXPECT_EQ(subtitleText({Subtitle::needsApp, QStringLiteral("copy to Copies")}, QStringLiteral("Desk")),
              QStringLiteral("Checked when Desk opens, top to bottom. Only while Wrenfold is open, because “copy to Copies” needs it."));
    EXPECT_TRUE(subtitleText({Subtitle::outsideHome, {}}, QStringLiteral("Desk")).endsWith(u"reach outside your home folder."));
}

TEST(FolderRulesListTexts, MenuEntries)
{
    const FolderRule on = ruleDoing(Action::of(AT::trash));
    const FolderRule off = ruleDoing(Action::of(AT::trash), false);
    struct Case {
        const char *name;
        QList<FolderRule> rules;
        bool pane;
        QList<std::pair<C, bool>> expected; ///< command, disabled
    };
    // One enabled rule is enough for pauseAll, so {on, off} still offers it, and resumeAll takes
    // its place only when all rules are paused. Without rules neither entry appears and export is
    // disabled, while import stays usable because it is how a list gets its first rules. A missing
    // pane removes runNow altogether, whereas a lack of enabled rules leaves it in place but
    // disabled.
    const Case cases[] = {
        {"with a pane", {on, off}, true, {{C::runNow, false}, {C::pauseAll, false}, {C::divider, false}, {C::importRules, false}, {C::exportRules, false}}},
        {"without a pane", {on}, false, {{C::pauseAll, false}, {C::divider, false}, {C::importRules, false}, {C::exportRules, false}}},
        {"all paused", {off, off}, true, {{C::runNow, true}, {C::resumeAll, false}, {C::divider, false}, {C::importRules, false}, {C::exportRules, false}}},
        {"no rules", {}, true, {{C::runNow, true}, {C::divider, false}, {C::importRules, false}, {C::exportRules, true}}},
    };
    for (const Case &c : cases) {
        // Flattening the entries into pairs lets one comparison catch a wrong order, a missing
        // entry and a wrong disabled flag together. Titles are left out here and checked
        // separately below.
        QList<std::pair<C, bool>> shown;
        for (const MenuEntry &entry : menuEntries(c.rules, c.pane, QStringLiteral("Desk")))
            shown.append({entry.command, entry.disabled});
        EXPECT_EQ(shown, c.expected) << c.name;
    }
    // The fixed positions below rely on this input: a pane and an enabled rule give runNow,
    // pauseAll, divider, importRules, exportRules, so import is at 3 and export at 4. Without the
    // pane both would move up by one.
    const QList<MenuEntry> entries = menuEntries({on}, true, QStringLiteral("Desk"));
    EXPECT_EQ(entries.at(3).title, QStringLiteral("Import rules…"));
    EXPECT_EQ(entries.at(4).title, QStringLiteral("Export the rules of Desk…"));
}

TEST(FolderRulesListTexts, ShortFolderPathAndCountLine)
{
    EXPECT_EQ(shortFolderPath(QStringLiteral("/")), QStringLiteral("/"));
    // The short form is the last folder and its parent. For /a the parent is the root itself, so
    // the slash is shown as a name, while a path of only / has no parent and stays as it is. In
    // /home/a/Downloads the leading home is dropped, and a tilde counts as an ordinary parent.
    EXPECT_EQ(shortFolderPath(QStringLiteral("/a")), QStringLiteral("/ › a"));
    EXPECT_EQ(shortFolderPath(QStringLiteral("/home/a/Downloads")), QStringLiteral("a › Downloads"));
    EXPECT_EQ(shortFolderPath(QStringLiteral("~/Downloads")), QStringLiteral("~ › Downloads"));
    // An empty folder count leaves out the whole "in … folders" part, rather than showing zero
    // folders. The rule count is still written when it is 0, with the plural form.
    EXPECT_EQ(countLine(0, std::nullopt), QStringLiteral("0 rules"));
    EXPECT_EQ(countLine(3, 2), QStringLiteral("3 rules in 2 folders"));
    EXPECT_EQ(countLine(1, 1), QStringLiteral("1 rule in 1 folder"));
}

TEST(FolderRulesListTexts, RowLooksAndCommands)
{
    // The first argument says whether the folder was found and the second whether the destination
    // is missing. The folder is decided first, because a rule without its folder can't run
    // wherever it would send things.
    EXPECT_EQ(rowLook(false, false), RowLook::folderNotFound);
    EXPECT_EQ(rowLook(false, true), RowLook::folderNotFound) << "a missing folder wins";
    EXPECT_EQ(rowLook(true, true), RowLook::destinationMissing);
    EXPECT_EQ(rowLook(true, false), RowLook::normal);

    struct Case {
        const char *name;
        bool enabled, found, duplicate;
        QList<std::pair<K, bool>> expected; ///< kind, disabled
    };
    // A command can be unavailable in two ways. A missing folder keeps edit, duplicate and
    // copyToFolder in the menu but disabled, while duplicate set to false takes that entry out, as
    // in the search result row. Export, pause or resume, and delete stay enabled in each row, so a
    // rule whose folder is gone can still be saved elsewhere or removed.
    const Case cases[] = {
        {"normal", true, true, true,
         {{K::edit, false}, {K::duplicate, false}, {K::copyToFolder, false}, {K::exportRule, false}, {K::divider, false}, {K::pause, false}, {K::deleteRule, false}}},
        {"folder not found", true, false, true,
         {{K::edit, true}, {K::duplicate, true}, {K::copyToFolder, true}, {K::exportRule, false}, {K::divider, false}, {K::pause, false}, {K::deleteRule, false}}},
        {"paused search result", false, true, false,
         {{K::edit, false}, {K::copyToFolder, false}, {K::exportRule, false}, {K::divider, false}, {K::resume, false}, {K::deleteRule, false}}},
    };
    for (const Case &c : cases) {
        QList<std::pair<K, bool>> shown;
        for (const RowCommand &command : rowCommands(c.enabled, c.found, c.duplicate))
            shown.append({command.kind, command.disabled});
        EXPECT_EQ(shown, c.expected) << c.name;
    }
    EXPECT_TRUE(rowCommands(true, true, false).last().destructive);
    EXPECT_EQ(rowCommands(true, true, false).last().title, QStringLiteral("Delete…"));
}

TEST(FolderRulesListTexts, PausedTextsAndRowDetails)
{
    // A default-constructed QLocale copies the current default, so this keeps the setting to put
    // back at the end. The default is shared by the whole process and would otherwise leak into
    // later tests.
    const QLocale before;
    // The month name and its place before the day follow the locale, so "Mar 5" is only a fixed
    // expectation once the default is US English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(pausedText(std::nullopt), QStringLiteral("Paused"));
    const QDateTime march(QDate(2026, 3, 5), QTime(12, 0));
    EXPECT_EQ(pausedText(march), QStringLiteral("Paused since Mar 5"));

    FolderRule rule = ruleDoing(Action::toFolder(AT::moveToFolder, {}, QStringLiteral("/gone/Archive")));
    rule.folderPath = QStringLiteral("/home/a/Desk");
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(detailText(rule, RowLook::folderNotFound, false, now), QStringLiteral("Folder “Desk” not found · not running"));
    EXPECT_EQ(detailText(rule, RowLook::destinationMissing, false, now),
              QStringLiteral("Can’t find “Archive”. The rule waits until you pick another."));
    // The flag stays set through the rest of the test. It adds "also when Wrenfold opens" to the
    // enabled row, and the paused row after it shows that the pause text replaces the folder and
    // launch details instead of joining them.
    rule.runAtLaunch = true;
    EXPECT_EQ(detailText(rule, RowLook::normal, true, now), QStringLiteral("Desk, Asks first, also when Wrenfold opens"));
    rule.enabled = false;
    rule.pausedSince = march;
    EXPECT_EQ(detailText(rule, RowLook::normal, false, now), QStringLiteral("Paused since Mar 5"));
    EXPECT_EQ(statsText(12, 3), QStringLiteral("12 items · 3 times"));
    EXPECT_EQ(statsText(1, 1), QStringLiteral("1 item · 1 time"));
    QLocale::setDefault(before);
}

TEST(FolderRulesListTexts, ImportOutcomes)
{
    const QString title = QStringLiteral("Couldn’t import the rules");
    struct Case {
        const char *name;
        std::optional<QString> error;
        qsizetype added;
        int unreadable;
        ImportOutcome list;
        ImportOutcome opened;
    };
    // An error is reported before the counts are looked at. With nothing added, unreadable rules
    // explain the failure if there are some, and otherwise the rules were already present. With 3
    // added and 0 unreadable the list gives a default outcome, since the new rows speak for
    // themselves, while the opened file still reports what arrived. With 2 added and 1 unreadable,
    // the list mentions only the one left out and the opened file puts it on a second line.
    const Case cases[] = {
        {"an error", QStringLiteral("This rules file is too large."), 0, 0, {true, true, title, "This rules file is too large."},
         {true, true, title, "This rules file is too large."}},
        {"nothing new", std::nullopt, 0, 0, {true, true, title, "Every rule in that file is already here."},
         {true, false, "Every rule in that file is already in Inbox.", {}}},
        {"only unreadable rules", std::nullopt, 0, 2, {true, true, title, "2 rules in this file couldn’t be read."},
         {true, true, title, "2 rules in this file couldn’t be read."}},
        {"one added", std::nullopt, 1, 0, {}, {true, false, "1 rule added to Inbox", "They ask before their first pass, like any new rule."}},
        {"added", std::nullopt, 3, 0, {}, {true, false, "3 rules added to Inbox", "They ask before their first pass, like any new rule."}},
        {"added, one left out", std::nullopt, 2, 1, {true, false, "1 rule in this file couldn’t be read.", {}},
         {true, false, "2 rules added to Inbox", "They ask before their first pass, like any new rule.\n1 rule in this file couldn’t be read."}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(listImportOutcome(c.error, c.added, c.unreadable), c.list) << c.name;
        EXPECT_EQ(openedImportOutcome(c.error, c.added, c.unreadable, QStringLiteral("Inbox")), c.opened) << c.name;
    }
    // The count only chooses between "rule" and "rules" in the file name; the number itself is not
    // written.
    EXPECT_EQ(exportFileName(QStringLiteral("Desktop"), 1), QStringLiteral("Desktop rule.wfrules"));
    EXPECT_EQ(exportFileName(QStringLiteral("Desktop"), 3), QStringLiteral("Desktop rules.wfrules"));
}

} // namespace wf::test
