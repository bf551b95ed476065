// The Folder Rules page over rules written through the app's rules service in a memory store and
// real folders of a temporary tree: its folder rows, the background switch with the agent's
// autostart entry in the sandbox, and the sheet of one folder's rules.

#include "settings/widgets/BehaviorSettings.h"

#include "model/locations/LocationNames.h"
#include "platform/DefaultsStore.h"
#include "platform/UserFolders.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"
#include "rules/FolderRulesService.h"
#include "rules/widgets/FolderRulesList.h"
#include "settings/BehaviorFolders.h"
#include "settings/widgets/FolderRulesSettingsSheet.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/widgets/GlassPillButton.h"

#include "support/ControlNames.h"
#include "support/RecordingAgentControl.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Condition = FolderRule::Condition;

// Rules live in a memory store and folders in a temporary tree, but the rules service is shared
// and the agent's autostart entry is a real file in the sandbox. Both are therefore cleared before
// and after each test.
class BehaviorSettingsTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore store;
    TempTree tree;

    void SetUp() override
    {
        // The store is swapped in before the service is reset, so what the service reads from then
        // on comes from memory. TearDown resets the service first and lets go of the store last,
        // before the member is destroyed.
        platform::DefaultsStore::setShared(&store);
        FolderRulesService::resetSharedForTesting();
        QFile::remove(BackgroundTidy::agentEntryPath());
    }
    void TearDown() override
    {
        QFile::remove(BackgroundTidy::agentEntryPath());
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    /// Adds a rule for `folder` (made unless `exists` is false); answers it as stored.
    FolderRule addRule(const QString &folder, const QString &word, bool exists = true)
    {
        const QString path = exists ? tree.dir(folder) : tree(folder);
        FolderRulesService::shared().add(
            FolderRule(platform::fileUrl(path), {Condition::ofText(Condition::Type::nameContains, word)},
                       FolderRule::Action::of(FolderRule::Action::Type::trash)));
        // This relies on add() putting the new rule at the end. Callers need the stored rule for
        // its id, which setRule() takes.
        return FolderRulesService::shared().rules().last();
    }
    // Writes each row as one line, so a whole page compares with a string list and a failure
    // prints readably. A row for a missing folder becomes "Gone | Folder not found · 1 rules |
    // dimmed".
    static QStringList shown(const BehaviorSettings &page)
    {
        QStringList lines;
        for (BehaviorFolderRow *row : page.folderRows())
            lines << row->name() + QStringLiteral(" | ") + row->detail() + (row->iconIsDimmed() ? QStringLiteral(" | dimmed") : QString());
        return lines;
    }
};

TEST_F(BehaviorSettingsTest, EachFolderWithRulesIsOneRowInTheOrderItFirstOccurs)
{
    // The rows name the parent by its canonical path with the home folder shortened, so the
    // expectation is built the same way. A temporary directory reached through a symbolic link
    // would otherwise not match.
    const QString parent = abbreviatingWithTilde(QFileInfo(tree.path()).canonicalFilePath(), platform::homeFolderPath());
    struct Case {
        const char *name;
        // The rules are added by a function so that they are written when the loop reaches the
        // case, after the previous case's rules have been cleared.
        std::function<void()> add;
        QStringList rows;
    };
    // For rules of A, B and A the page gives A first with 2 rules and B second with 1: a later
    // rule joins the row its folder already has and does not move it. A paused rule still counts
    // in the total but not as on, hence "3 rules, 2 on".
    const Case cases[] = {
        {"no rules", [] {}, {}},
        {"rules of A, B, A", [&] { addRule(QStringLiteral("A"), QStringLiteral("1")); addRule(QStringLiteral("B"), QStringLiteral("2")); addRule(QStringLiteral("A"), QStringLiteral("3")); },
         {QStringLiteral("A | 2 rules, 2 on · %1").arg(parent), QStringLiteral("B | 1 rules, 1 on · %1").arg(parent)}},
        {"three rules, one paused", [&] {
             addRule(QStringLiteral("C"), QStringLiteral("1"));
             const FolderRule paused = addRule(QStringLiteral("C"), QStringLiteral("2"));
             addRule(QStringLiteral("C"), QStringLiteral("3"));
             FolderRulesService::shared().setRule(paused.id, false);
         },
         {QStringLiteral("C | 3 rules, 2 on · %1").arg(parent)}},
        {"a folder that is not there", [&] { addRule(QStringLiteral("Gone"), QStringLiteral("1"), false); },
         {QStringLiteral("Gone | Folder not found · 1 rules | dimmed")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FolderRulesService::resetSharedForTesting();
        // Resetting the service alone is not enough, since the rules of the previous case would
        // still be in the store. The page is built after the rules are added, so its first look
        // must already find them.
        store.remove(QLatin1String(FolderRulesService::kDefaultsKey));
        c.add();
        BehaviorSettings page;
        EXPECT_EQ(shown(page), c.rows);
        // The empty row exists exactly when there are no folder rows. The assertion comes before
        // the texts are read, because the pointer is null in the other cases.
        ASSERT_EQ(page.emptyRow() != nullptr, c.rows.isEmpty());
        if (page.emptyRow()) {
            EXPECT_EQ(page.emptyRow()->title(), QStringLiteral("No folder rules yet"));
            EXPECT_EQ(page.emptyRow()->subtitle(), QStringLiteral("Right-click inside a folder, choose Organize This Folder, and open Rules."));
        }
    }
}

TEST(BehaviorFolderTexts, TheHomeFolderIsWrittenTildeOnlyAsTheWholeLeadingPart)
{
    struct Case {
        const char *path;
        const char *detail;
    };
    // The detail shows the folder's parent, so /home/al/Work/Inbox reads ~/Work and /home/al/Inbox
    // reads just ~. With home /home/al, a plain prefix test would turn /home/alice/Work into
    // ~ice/Work. In /srv/home/al the home path stands in the middle and stays as it is, and a
    // folder directly below the root has / as its parent.
    const Case cases[] = {
        {"/home/al/Work/Inbox", "1 rules, 1 on · ~/Work"},
        {"/home/al/Inbox", "1 rules, 1 on · ~"},
        {"/home/alice/Work/Inbox", "1 rules, 1 on · /home/alice/Work"},
        {"/srv/home/al/Inbox", "1 rules, 1 on · /srv/home/al"},
        {"/Inbox", "1 rules, 1 on · /"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(BehaviorFolders::detail({QString::fromUtf8(c.path), 1, 1, true}, QStringLiteral("/home/al")), QString::fromUtf8(c.detail));
    }
}

TEST_F(BehaviorSettingsTest, TheListFollowsTheRulesAndEveryControlIsNamed)
{
    QWidget window;
    // The window owns the page and deletes it when it leaves scope, so the test never does.
    auto *page = new BehaviorSettings(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(page->emptyRow(), nullptr);
    addRule(QStringLiteral("Downloads"), QStringLiteral("1"));
    // The row arrives after the rule is stored, not within the call, so the test waits before it
    // reads the row. The empty row must be gone by then.
    ASSERT_TRUE(waitUntil([&] { return page->folderRows().size() == 1; }));
    EXPECT_EQ(page->emptyRow(), nullptr);
    EXPECT_EQ(page->folderRows()[0]->name(), QStringLiteral("Downloads"));
    EXPECT_TRUE(waitUntil([&] { return page->folderRows()[0]->showsOwnIcon(); }, 20000)) << "the folder's own icon replaces the theme's";
    // The result has to reach 2, so a search that finds no controls cannot pass as all of them
    // being named.
    EXPECT_GE(expectEveryControlNamed(page), 2);
}

TEST_F(BehaviorSettingsTest, TheBackgroundSwitchStoresTheChoiceAndMovesTheAgent)
{
    RecordingAgentControl agent;
    // The agent counts as running, so that switching off has something to stop.
    agent.running = true;
    addRule(QStringLiteral("Downloads"), QStringLiteral(".pdf"));
    QWidget window;
    auto *page = new BehaviorSettings(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(page->backgroundToggle()->isChecked()) << "nothing stored shows on";
    EXPECT_EQ(page->backgroundToggle()->objectName(), QStringLiteral("settings.tidyInBackground"));
    EXPECT_EQ(page->backgroundRow()->subtitle(),
              QStringLiteral("Your rules keep working while Wrenfold is closed, and a notification says what they did."));

    // The entry has to exist first, or its absence after the click would prove nothing. Taking
    // what the agent recorded so far makes sure that the "stop" found below comes from the click.
    BackgroundTidy::updateRegistration();
    ASSERT_TRUE(QFile::exists(BackgroundTidy::agentEntryPath()));
    agent.take();
    QTest::mouseClick(page->backgroundToggle(), Qt::LeftButton);
    EXPECT_EQ(store.boolValue(QLatin1String(BackgroundTidy::kEnabledKey)), false);
    EXPECT_FALSE(QFile::exists(BackgroundTidy::agentEntryPath())) << "the entry goes at once";
    EXPECT_TRUE(agent.take().contains(QStringLiteral("stop")));

    // Switched off in the desktop's startup programs: the page says where.
    QDir().mkpath(platform::deletingLastPathComponent(BackgroundTidy::agentEntryPath()));
    QFile entry(BackgroundTidy::agentEntryPath());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Hidden=true is the desktop autostart convention's mark for an entry that must not be
    // started. The rest stays a regular entry for the app, so the added line is what makes the
    // difference.
    entry.write(BackgroundTidy::agentEntry(QStringLiteral(WF_APP_PATH)).value() + "Hidden=true\n");
    // Closing writes the buffered text to disk before the next page reads the entry.
    entry.close();
    // A second page is built to look at the entry afresh. The stored choice is still off from the
    // click above, and the subtitle names the desktop's startup programs all the same.
    BehaviorSettings again;
    EXPECT_EQ(again.backgroundRow()->subtitle(), QStringLiteral("Switched off in your desktop's startup programs."));
}

TEST_F(BehaviorSettingsTest, TheSheetOpensOnTheListFitsItsPagesAndClosesWithReturnOrEscape)
{
    const FolderRule rule = addRule(QStringLiteral("Inbox"), QStringLiteral("1"));
    QWidget window;
    window.resize(800, 600);
    auto *page = new BehaviorSettings(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Each key gets the whole round from opening to closing. The second round also shows that a
    // sheet can be opened again after the first one has gone.
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(page->folderRows().size(), 1);
        QTest::mouseClick(page->folderRows()[0]->rulesButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->rulesSheet() && page->rulesSheet()->isVisible(); }));
        FolderRulesSettingsSheet *sheet = page->rulesSheet();
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        // No route means that the list of rules is showing; a value means that the editor has
        // taken its place.
        EXPECT_EQ(sheet->route(), std::nullopt);
        EXPECT_EQ(sheet->sizeHint().width(), 460);
        // Equal minimum and maximum fix the height at 460 while the list shows. The width may
        // still vary from 360 to 560.
        EXPECT_EQ(sheet->minimumHeight(), 460);
        EXPECT_EQ(sheet->maximumHeight(), 460);
        EXPECT_EQ(sheet->minimumWidth(), 360);
        EXPECT_EQ(sheet->maximumWidth(), 560);
        expectEveryControlNamed(sheet);

        // The editor fills the sheet, which then is free in height.
        sheet->rulesList()->newRule();
        ASSERT_TRUE(sheet->route().has_value());
        EXPECT_EQ(sheet->sizeHint().width(), 560);
        EXPECT_EQ(sheet->minimumHeight(), 0);
        // Anything above 10000 means that no practical limit is left. The figure stays well below
        // Qt's own default maximum, so the exact default does not matter here.
        EXPECT_GT(sheet->maximumHeight(), 10000);
        EXPECT_FALSE(sheet->header()->isVisible());
        EXPECT_FALSE(sheet->doneButton()->isVisible());
        sheet->rulesList()->setRoute(std::nullopt);
        // Leaving the editor must bring back both the fixed height and the Done button; the key
        // test below depends on that button.
        EXPECT_EQ(sheet->maximumHeight(), 460);
        EXPECT_TRUE(sheet->doneButton()->isVisible());

        // An edit through the sheet's list redraws the page's row.
        sheet->rulesList()->run(rulesList::MenuEntry::Command::pauseAll);
        EXPECT_TRUE(waitUntil([&] { return page->folderRows().size() == 1 && page->folderRows()[0]->detail().startsWith(u"1 rules, 0 on"); }));
        // The rule is switched on again for the next round. If it stayed paused, the row would
        // read "1 rules, 0 on" before pauseAll ran, and the wait above would pass without any
        // change.
        FolderRulesService::shared().setRule(rule.id, true);

        // The keys as a person types them: to what holds the focus in the sheet.
        QWidget *focused = sheet->focusWidget();
        // The Done button was hidden while the editor was open, so this also checks that the focus
        // is back on it. A null focus widget must stop the test before a key is sent to it.
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, sheet->doneButton());
        QTest::keyClick(focused, Qt::Key(key));
        // The sheet does not vanish within the key event, so the test waits until the page no
        // longer has one. The local pointer must not be used after this.
        EXPECT_TRUE(waitUntil([&] { return !page->rulesSheet(); })) << "the sheet closes and goes";
    }
}

} // namespace
} // namespace wf::test
