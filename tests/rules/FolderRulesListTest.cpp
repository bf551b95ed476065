// The rules list and its rows over real folders of a temporary tree and the app's rules service
// in a memory store: search, the empty state and its pages, reordering by mouse and keyboard,
// the rows' looks and commands, rules files exported and imported, and a rules file opened from
// outside.

#include "rules/widgets/FolderRulesList.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/FileBookmark.h"
#include "model/MountTable.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "rules/FolderRulesService.h"
#include "rules/RulesImport.h"
#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/FolderRuleRow.h"
#include "rules/widgets/RuleCard.h"
#include "rules/widgets/RuleSamplesView.h"
#include "rules/widgets/RuleBadge.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/PlainTextButton.h"

#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

#include <QtGui/QAccessible>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using AT = FolderRule::Action::Type;
using Action = FolderRule::Action;
using Condition = FolderRule::Condition;
using Route = FolderRulesList::Route;
using Look = rulesList::RowLook;
using K = rulesList::RowCommand::Kind;
using Command = rulesList::MenuEntry::Command;

// Puts a memory store, a temporary tree and scripted answers in place of the person's settings,
// folders and dialogs. A test sets `answer` and `chosen` before it triggers a command, then reads
// `alerts` and `questions` to see what was asked.
class FolderRulesListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The memory store goes in before the service is reset, so that a service built afterwards
        // works on it.
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        // Canonical paths keep comparisons exact when the temporary folder is itself reached
        // through a symbolic link.
        desk = platform::canonicalPath(tree.dir(QStringLiteral("Desk")));
        other = platform::canonicalPath(tree.dir(QStringLiteral("Other")));
        // Both answerers read the fixture's members when a dialog is asked for, so a test can
        // change the answer between two commands. They capture `this` and must be removed before
        // the fixture goes.
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts << alert;
            return answer;
        });
        platform::FileChooser::shared().setTestAnswerer([this](const platform::FileChooserOptions &options) {
            questions << options;
            return chosen;
        });
    }
    void TearDown() override
    {
        // The list goes before the app state, because it may point to a pane the app owns. Widgets
        // waiting for a deferred delete are then deleted at once, while the service and the store
        // they may use still exist.
        list.reset();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRuleRow::setTimeSourceForTesting(nullptr);
        platform::AlertService::shared().setTestAnswerer({});
        platform::FileChooser::shared().setTestAnswerer({});
        FolderRulesService &rules = FolderRulesService::shared();
        rules.setPendingPass(std::nullopt);
        FolderRulesService::resetSharedForTesting();
        // The shared pointer must not outlive `defaults`, which is destroyed with the fixture.
        platform::DefaultsStore::setShared(nullptr);
    }

    // The condition's text doubles as the rule's name in these tests; order() reads it back. The
    // returned rule is a copy as it was added, so later changes in the service don't show in it,
    // but its id still finds the stored rule.
    FolderRule add(const QString &folder, const QString &name, const Action &action = Action::of(AT::trash))
    {
        FolderRule rule(platform::fileUrl(folder), {Condition::ofText(Condition::Type::nameContains, name)}, action);
        FolderRulesService::shared().add(rule);
        return rule;
    }
    // Each call replaces the list, so pointers to the earlier page and its rows are invalid
    // afterwards. Without a pane the page can't move to another folder.
    FolderRulesList *show(const QString &folder, QPointer<BrowserState> pane = nullptr)
    {
        list = std::make_unique<FolderRulesList>(platform::fileUrl(folder), pane, std::nullopt);
        list->resize(560, 640);
        list->show();
        return list.get();
    }
    // Waits for the first load, so that a later change of folder isn't mixed up with it. The check
    // is an EXPECT because an ASSERT can't be used in a function that returns a value. The pane
    // belongs to `app` and lives until the next call or TearDown.
    BrowserState *paneOn(const QString &folder)
    {
        app = std::make_unique<AppState>(platform::fileUrl(folder));
        BrowserState *pane = app->activeBrowser();
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }, 20000));
        return pane;
    }
    // Reads the order from the service and not from the rows, so it shows what was really stored.
    // Each rule needs at least one condition.
    QStringList order(const QString &folder) const
    {
        QStringList names;
        for (const FolderRule &rule : FolderRulesService::shared().rulesIn(platform::fileUrl(folder)))
            names << rule.conditions.first().text;
        return names;
    }
    // Collects the labels with this object name that would show if `in` itself were shown. Hidden
    // labels are left out, so an empty result means that none is visible, not that none exists.
    static QStringList texts(QWidget *in, const char *name)
    {
        QStringList found;
        for (QLabel *label : in->findChildren<QLabel *>(QLatin1StringView(name))) {
            if (label->isVisibleTo(in))
                found << label->text();
        }
        return found;
    }
    // A null widget counts as not shown, so a check that something is absent passes whether it is
    // hidden or was never made.
    static bool shown(QWidget *widget, QWidget *in) { return widget && widget->isVisibleTo(in); }

    // Members are destroyed in reverse order, so the store and the tree, declared first, outlive
    // the app state and the list.
    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    QString desk;
    QString other;
    std::unique_ptr<AppState> app;
    std::unique_ptr<FolderRulesList> list;
    QList<platform::Alert> alerts;
    // The index of the button to press: in the delete question 0 confirms and 1 cancels.
    int answer = 0;
    QList<platform::FileChooserOptions> questions;
    QList<QUrl> chosen;
};

} // namespace

TEST_F(FolderRulesListTest, TheSearchRowComesWithSixRulesAndSpacesAreNoSearch)
{
    for (int at = 0; at < 5; ++at)
        add(desk, QStringLiteral("r%1").arg(at));
    FolderRulesList *page = show(desk);
    EXPECT_FALSE(shown(page->searchRow(), page));
    EXPECT_EQ(page->ruleRows()->rows().size(), 5);
    EXPECT_EQ(page->subtitle()->text(), QStringLiteral("Checked whenever Desk changes, even with Wrenfold closed, top to bottom. Drag to change the order."));
    EXPECT_EQ(page->ruleRows()->accessibleDescription(), page->subtitle()->text());
    // The sixth rule is added while the page is open, so the page has to follow the service by
    // itself: five rules show no search row, six do.
    add(desk, QStringLiteral("r5"));
    EXPECT_TRUE(shown(page->searchRow(), page));
    EXPECT_EQ(page->ruleRows()->rows().size(), 6);

    // Only blanks, among them a tab, so the trimmed query is empty and the page must look as it
    // does without a search.
    page->setQuery(QStringLiteral(" \t  "));
    EXPECT_FALSE(page->isSearching());
    EXPECT_TRUE(shown(page->subtitle(), page));
    EXPECT_FALSE(shown(page->scopeControl(), page));
    EXPECT_FALSE(shown(page->clearButton(), page));
    EXPECT_EQ(page->ruleRows()->rows().size(), 6);
}

TEST_F(FolderRulesListTest, SearchingHereAndInAllFoldersAndAfterTheLastRuleGoes)
{
    // Two rules of Desk and one of Other match "invoice", while "photo" never does. The search
    // therefore finds 2 rules here and 3 in all folders.
    const FolderRule first = add(desk, QStringLiteral("invoice"));
    const FolderRule second = add(desk, QStringLiteral("invoice-old"), Action::moveToSubfolder(QStringLiteral("Old")));
    add(desk, QStringLiteral("photo"));
    add(other, QStringLiteral("invoice"));
    FolderRulesList *page = show(desk);
    page->setQuery(QStringLiteral("invoice"));
    EXPECT_TRUE(page->isSearching());
    EXPECT_FALSE(shown(page->subtitle(), page));
    EXPECT_TRUE(shown(page->scopeControl(), page));
    EXPECT_TRUE(shown(page->clearButton(), page));
    EXPECT_EQ(page->resultRows()->rows().size(), 2);
    // Results from one folder need no path above them; the group headings come only with the wider
    // scope.
    EXPECT_TRUE(texts(page, "rules.groupPath").isEmpty());
    EXPECT_EQ(texts(page, "rules.count"), QStringList{QStringLiteral("2 rules")});

    page->setSearchesEverywhere(true);
    EXPECT_EQ(page->resultRows()->rows().size(), 3);
    // A heading shows the folder with its parent, and the parent here is the temporary tree, whose
    // name differs from run to run.
    const QString parent = platform::lastPathComponent(tree.path());
    EXPECT_EQ(texts(page, "rules.groupPath"), (QStringList{parent + QStringLiteral(" › Desk"), parent + QStringLiteral(" › Other")}));
    EXPECT_EQ(texts(page, "rules.count"), QStringList{QStringLiteral("3 rules in 2 folders")});

    page->setQuery(QStringLiteral("nothing like it"));
    EXPECT_TRUE(page->resultRows()->rows().isEmpty());
    EXPECT_TRUE(texts(page, "rules.groupPath").isEmpty());
    EXPECT_EQ(texts(page, "rules.count"), QStringList{QStringLiteral("0 rules in 0 folders")});

    // The search and its scope last through another page.
    page->setRoute(Route{Route::Kind::history});
    page->setRoute(std::nullopt);
    EXPECT_EQ(page->query(), QStringLiteral("nothing like it"));
    EXPECT_TRUE(page->searchesEverywhere());

    // With every rule of the folder gone the search stays, not the empty state.
    page->setSearchesEverywhere(false);
    page->setQuery(QStringLiteral("invoice"));
    for (const FolderRule &rule : FolderRulesService::shared().rulesIn(platform::fileUrl(desk)))
        FolderRulesService::shared().remove(rule.id);
    // The search row stays with no rules left, well below the six that bring it up without a
    // query. Hiding it would leave no way to change or clear the search.
    EXPECT_TRUE(shown(page->searchRow(), page));
    EXPECT_FALSE(shown(page->emptyState(), page));
    // The count names no folders, since the scope was set back to this folder. The matching rule
    // in Other is still there but isn't counted.
    EXPECT_EQ(texts(page, "rules.count"), QStringList{QStringLiteral("0 rules")});
    Q_UNUSED(first);
    Q_UNUSED(second);
}

TEST_F(FolderRulesListTest, TheEmptyStateOpensTheExamplesWhosePickPrefillsTheEditor)
{
    FolderRulesList *page = show(desk);
    EXPECT_TRUE(shown(page->emptyState(), page));
    EXPECT_FALSE(shown(page->newRuleButton(), page));
    EXPECT_EQ(texts(page, "rules.emptyTitle"), QStringList{QStringLiteral("Desk has no rules yet")});
    // In the empty state the button leads to the examples; the button above a filled list opens a
    // blank editor instead.
    page->emptyNewRuleButton()->click();
    ASSERT_TRUE(page->route());
    EXPECT_EQ(page->route()->kind, Route::Kind::samples);
    auto *samples = qobject_cast<RuleSamplesView *>(page->routePage());
    ASSERT_TRUE(samples && !samples->rows().isEmpty());
    RuleSampleRow *sample = samples->rows().first();
    ASSERT_TRUE(sample->rule());
    sample->click();
    ASSERT_TRUE(page->route());
    EXPECT_EQ(page->route()->kind, Route::Kind::editor);
    // The example travels as `prefill` and `existing` stays empty, so the editor starts a new rule
    // and doesn't change a stored one.
    EXPECT_EQ(page->route()->prefill, sample->rule());
    EXPECT_FALSE(page->route()->existing);
    auto *editor = qobject_cast<FolderRuleEditor *>(page->routePage());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->editedRule().conditions, sample->rule()->conditions);
    // Cancelling goes straight back to the list, not to the examples the editor was opened from.
    editor->cancel();
    EXPECT_FALSE(page->route());
    EXPECT_TRUE(shown(page->emptyState(), page));
}

TEST_F(FolderRulesListTest, RowsEditAndDuplicateThroughTheRouteAndNewRuleIsBlank)
{
    const FolderRule rule = add(desk, QStringLiteral("invoice"));
    FolderRulesList *page = show(desk);
    ASSERT_EQ(page->ruleRows()->rows().size(), 1);
    FolderRuleRow *row = page->ruleRows()->rows().first();
    EXPECT_EQ(row->accessibleName(), rule.headline());
    // A screen reader meets a list of rules, each row an item of it.
    QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), rule.headline());
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(page->ruleRows());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    row->run(K::duplicate);
    ASSERT_TRUE(page->route());
    // The middle value is the existing rule and is empty: a duplicate only fills in the editor, so
    // saving it can't overwrite the original.
    EXPECT_EQ(*page->route(), (Route{Route::Kind::editor, std::nullopt, rule}));
    page->setRoute(std::nullopt);
    // The row is fetched again, because the list may have rebuilt its rows while the editor was
    // open.
    row = page->ruleRows()->rows().first();
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(page->route());
    // Editing passes the stored rule as `existing`, with its id, unlike the duplicate before.
    EXPECT_EQ(page->route()->existing->id, rule.id);
    QTest::keyClick(page->routePage(), Qt::Key_Escape);
    EXPECT_FALSE(page->route());
    page->newRuleButton()->click();
    EXPECT_EQ(*page->route(), Route{Route::Kind::editor});
}

TEST_F(FolderRulesListTest, EditingAnotherFoldersResultMovesThePaneAndKeepsTheList)
{
    add(desk, QStringLiteral("invoice"));
    add(other, QStringLiteral("invoice"));
    {
        // Without a pane nothing happens.
        FolderRulesList *page = show(desk);
        page->setQuery(QStringLiteral("invoice"));
        page->setSearchesEverywhere(true);
        ASSERT_EQ(page->resultRows()->rows().size(), 2);
        // Desk's group comes first, so the last row is the rule in Other. Editing it needs a pane
        // that can go there.
        page->resultRows()->rows().last()->activate();
        EXPECT_FALSE(page->route());
    }
    BrowserState *pane = paneOn(desk);
    FolderRulesList *page = show(desk, pane);
    page->setQuery(QStringLiteral("invoice"));
    page->setSearchesEverywhere(true);
    ASSERT_EQ(page->resultRows()->rows().size(), 2);
    page->resultRows()->rows().last()->activate();
    // The pane changes folder asynchronously, so the address is polled. The list itself stays on
    // Desk with its search open, and no editor appears.
    EXPECT_TRUE(waitUntil([&] { return pane->currentURL() == platform::fileUrl(other); }, 20000));
    EXPECT_FALSE(page->route());
    EXPECT_EQ(page->folder(), platform::fileUrl(desk));
    EXPECT_TRUE(page->isSearching());
    // The folder's own result opens the editor.
    page->resultRows()->rows().first()->activate();
    ASSERT_TRUE(page->route());
    EXPECT_EQ(page->route()->kind, Route::Kind::editor);
}

TEST_F(FolderRulesListTest, HistoryNeedsRecordsAndTheFooterTellsTheLastPass)
{
    const QLocale before;
    // The label's text depends on the default locale, so it is fixed for this test. The guard puts
    // the old one back even when an ASSERT leaves the test early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    add(desk, QStringLiteral("invoice"));
    FolderRulesList *page = show(desk);
    EXPECT_FALSE(page->historyButton()->isEnabled());
    EXPECT_FALSE(shown(page->lastPassLabel(), page));
    FolderRulesHistory::Record record;
    record.id = QStringLiteral("R1");
    record.folderPath = desk;
    // The date is counted from today, so the label says "yesterday" on whatever day the test runs;
    // 18:05 becomes 6:05 PM in this locale.
    record.date = QDateTime(QDate::currentDate().addDays(-1), QTime(18, 5));
    record.trigger = FolderRulesHistory::Trigger::manual;
    record.summary = {QStringLiteral("1 moved to Old")};
    record.itemCount = 1;
    record.symbol = QStringLiteral("folder.fill");
    FolderRulesService::shared().history().add(record, nullptr);
    // Nothing reloads the page here: the record is added to the service's history, and the open
    // page has to notice it.
    ASSERT_TRUE(waitUntil([&] { return page->historyButton()->isEnabled(); }));
    // ICU writes a narrow no-break space before "PM".
    EXPECT_EQ(page->lastPassLabel()->text().replace(QChar(0x202F), u' '), QStringLiteral("Last pass yesterday, 6:05 PM"));
    page->historyButton()->click();
    EXPECT_EQ(*page->route(), Route{Route::Kind::history});
}

TEST_F(FolderRulesListTest, DraggingARowAndCtrlUpReorderOnlyTheFoldersRules)
{
    // The rules of both folders are interleaved in one list: o1, a, o2, b, c. Desk holds places 1,
    // 3 and 4, counted from 0, and a reorder may only deal its rules out again among those places.
    add(other, QStringLiteral("o1"));
    add(desk, QStringLiteral("a"));
    add(other, QStringLiteral("o2"));
    add(desk, QStringLiteral("b"));
    add(desk, QStringLiteral("c"));
    FolderRulesList *page = show(desk);
    // The drag works with real row positions, so the window has to be laid out and exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    FolderRulesRows *rows = page->ruleRows();
    ASSERT_EQ(rows->rows().size(), 3);
    FolderRuleRow *third = rows->rows().at(2);
    FolderRuleRow *first = rows->rows().at(0);
    const QPoint from = third->geometry().center();
    // A point 2 pixels below the top edge of the first row, so the drop lands before that row and
    // not after it.
    const QPoint to = first->geometry().topLeft() + QPoint(first->width() / 2, 2);
    // Both points are in the coordinates of the rows' container, so the press is mapped into the
    // row. The moves and the release go to the container, and a short move comes first to start
    // the drag before the jump to the target.
    QTest::mousePress(third, Qt::LeftButton, {}, third->mapFrom(rows, from));
    QTest::mouseMove(rows, from + QPoint(0, -10));
    QTest::mouseMove(rows, to);
    QTest::mouseRelease(rows, Qt::LeftButton, {}, to);
    EXPECT_EQ(order(desk), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(order(other), (QStringList{"o1", "o2"}));
    EXPECT_FALSE(page->route()) << "a drag is no click";

    // The last row one place up, from the keyboard.
    FolderRuleRow *last = page->ruleRows()->rows().at(2);
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(order(desk), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(page->lastAnnouncement(), QStringLiteral("Moved to position 2 of 3"));
    // Focus has to follow the rule to its new place, so that the key can be pressed again. The
    // next key goes to the widget that really has focus, not to the earlier row pointer.
    auto *focused = qobject_cast<FolderRuleRow *>(QApplication::focusWidget());
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->rule().conditions.first().text, QStringLiteral("b"));
    QTest::keyClick(focused, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(order(desk), (QStringList{"c", "a", "b"}));
    // The whole list is now o1, c, o2, a, b: the rules of Other still sit at 0 and 2.
    const QList<FolderRule> all = FolderRulesService::shared().rules();
    EXPECT_EQ(all.at(0).conditions.first().text, QStringLiteral("o1"));
    EXPECT_EQ(all.at(2).conditions.first().text, QStringLiteral("o2"));
}

TEST_F(FolderRulesListTest, RowLooks)
{
    const QString gone = tree.dir(QStringLiteral("Gone"));
    const QString archive = platform::canonicalPath(tree.dir(QStringLiteral("Archive")));
    add(gone, QStringLiteral("lost"));
    // The bookmark is made while Archive still exists; the folders are removed only after the
    // rules that name them are stored.
    add(desk, QStringLiteral("far"), Action::toFolder(AT::moveToFolder, *fileBookmark::make(archive), archive));
    FolderRule ran = add(desk, QStringLiteral("ran"));
    ran.runCount = 3;
    ran.totalItemCount = 1234;
    // `ran` is a local copy, so its numbers reach the service only through update().
    FolderRulesService::shared().update(ran);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(QDir(archive).removeRecursively());
    // Makes the service look for the folders again now, so the rows already know what is missing
    // when the page is built.
    FolderRulesService::shared().refreshResolvedPaths();

    FolderRulesList *page = show(desk);
    // The name "lost" has no "a" in it, yet its rule is among the three results, so the search
    // covers more than the text of the condition.
    page->setQuery(QStringLiteral("a"));
    page->setSearchesEverywhere(true);
    QList<FolderRuleRow *> rows = page->resultRows()->rows();
    ASSERT_EQ(rows.size(), 3);
    FolderRuleRow *lost = rows.at(0);
    EXPECT_EQ(lost->look(), Look::folderNotFound);
    EXPECT_TRUE(shown(lost->badge(), lost));
    // A rule whose folder is gone can't run, so its row offers no switch and no numbers, only the
    // button that repairs it.
    EXPECT_FALSE(shown(lost->toggleSwitch(), lost));
    EXPECT_FALSE(shown(lost->statistics(), lost));
    EXPECT_EQ(lost->repairButton()->text(), QStringLiteral("Find…"));
    EXPECT_EQ(lost->detailLabel()->text(), QStringLiteral("Folder “Gone” not found · not running"));
    EXPECT_TRUE(lost->accessibleDescription().startsWith(u"Folder not found"));
    lost->activate();
    EXPECT_FALSE(page->route()) << "a rule whose folder is gone opens nothing";

    FolderRuleRow *far = rows.at(1);
    // Here the rule's own folder exists and only the target of its action is missing, which gives
    // another look and another repair question.
    EXPECT_EQ(far->look(), Look::destinationMissing);
    EXPECT_TRUE(shown(far->warningCard(), far));
    EXPECT_EQ(far->repairButton()->text(), QStringLiteral("Choose folder…"));
    EXPECT_EQ(far->layout()->contentsMargins().left(), 10);
    EXPECT_TRUE(far->accessibleDescription().startsWith(u"Destination not found"));

    FolderRuleRow *done = rows.at(2);
    EXPECT_EQ(done->look(), Look::normal);
    EXPECT_TRUE(shown(done->statistics(), done));
    EXPECT_EQ(texts(done, "ruleRow.counts"), QStringList{QStringLiteral("1,234 items · 3 times")});
    EXPECT_TRUE(shown(done->toggleSwitch(), done));
    // Space flips the switch: the rule is paused, and its row says since when.
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Space);
    EXPECT_FALSE(FolderRulesService::shared().rule(ran.id)->enabled);
    // The rows are fetched again after the switch, since the change may have rebuilt them.
    rows = page->resultRows()->rows();
    // value(0) gives an empty string when there is no such label, so the check fails without
    // reading past the end of the list.
    EXPECT_TRUE(texts(rows.at(2), "ruleRow.paused").value(0).startsWith(u"Paused since "));
    EXPECT_TRUE(shown(rows.at(2)->statistics(), rows.at(2))) << "a paused rule that ran keeps its numbers";
}

TEST_F(FolderRulesListTest, FindAndChooseFolderRepointTheRuleKeepingTheActionsCase)
{
    const QString gone = tree.dir(QStringLiteral("Gone"));
    const QString copies = platform::canonicalPath(tree.dir(QStringLiteral("Copies")));
    const FolderRule lost = add(gone, QStringLiteral("lost"));
    const FolderRule copying = add(desk, QStringLiteral("copy"), Action::toFolder(AT::copyToFolder, *fileBookmark::make(copies), copies));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(QDir(copies).removeRecursively());
    FolderRulesService::shared().refreshResolvedPaths();
    const QString found = platform::canonicalPath(tree.dir(QStringLiteral("Found")));
    const QString backups = platform::canonicalPath(tree.dir(QStringLiteral("Backups")));

    FolderRulesList *page = show(desk);
    // Both names, "lost" and "copy", contain an "o", so one search brings up both broken rules.
    page->setQuery(QStringLiteral("o"));
    page->setSearchesEverywhere(true);
    ASSERT_EQ(page->resultRows()->rows().size(), 2);

    // A folder that is not a plain local one changes nothing.
    chosen = {QUrl(QStringLiteral("sftp://example.invalid/srv"))};
    page->resultRows()->rows().at(0)->repairButton()->click();
    ASSERT_TRUE(waitUntil([&] { return questions.size() == 1; }));
    // Once the question has been asked, pending events are run, so that a wrongly accepted answer
    // has the chance to change the rule before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(FolderRulesService::shared().rule(lost.id)->folderPath, lost.folderPath);
    EXPECT_EQ(questions.last().message, QStringLiteral("Where is “Gone” now?"));
    EXPECT_TRUE(alerts.isEmpty());

    chosen = {platform::fileUrl(found)};
    page->resultRows()->rows().at(0)->repairButton()->click();
    ASSERT_TRUE(waitUntil([&] { return FolderRulesService::shared().rule(lost.id)->folderPath == found; }));
    // The bookmark has to be stored along with the new path, or the rule would have no bookmark
    // for its folder.
    EXPECT_FALSE(FolderRulesService::shared().rule(lost.id)->folderBookmark.isEmpty());

    chosen = {platform::fileUrl(backups)};
    // The row is looked up by id, because repairing the other rule may have changed the groups and
    // their order.
    FolderRuleRow *copyRow = nullptr;
    for (FolderRuleRow *row : page->resultRows()->rows()) {
        if (row->rule().id == copying.id)
            copyRow = row;
    }
    ASSERT_TRUE(copyRow);
    copyRow->repairButton()->click();
    ASSERT_TRUE(waitUntil([&] { return FolderRulesService::shared().rule(copying.id)->action.path == backups; }));
    // Only the destination changes. Rebuilding the action as a move would take the originals out
    // of Desk.
    EXPECT_EQ(FolderRulesService::shared().rule(copying.id)->action.type, AT::copyToFolder);
    EXPECT_EQ(questions.last().message, QStringLiteral("Where should “Copies” files go now?"));
    EXPECT_TRUE(questions.last().canCreateFolders);
}

TEST_F(FolderRulesListTest, CopyingARuleAndDeletingOne)
{
    // The copied rule needs a matching file in Other, or there would be no pass to offer there.
    tree.file(QStringLiteral("Other/invoice.pdf"));
    const FolderRule rule = add(desk, QStringLiteral("invoice"));
    {
        // Into its own folder: nothing added, nothing moves.
        FolderRulesList *page = show(desk);
        chosen = {platform::fileUrl(desk)};
        page->ruleRows()->rows().first()->run(K::copyToFolder);
        ASSERT_TRUE(waitUntil([&] { return questions.size() == 1; }));
        // Gives a wrong copy time to appear before the number of rules is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(FolderRulesService::shared().rules().size(), 1);
        EXPECT_EQ(questions.last().acceptLabel, QStringLiteral("Copy rule"));
    }
    BrowserState *pane = paneOn(desk);
    // One manual clock drives both the rows and the service, so the delay before the pass is
    // offered ends only when the test moves the time on. It is set before the copy is started, so
    // no real timer can be running already.
    auto clock = std::make_shared<platform::ManualTimeSource>();
    FolderRuleRow::setTimeSourceForTesting(clock);
    FolderRulesService::shared().setTimeSourceForTesting(clock);
    FolderRulesList *page = show(desk, pane);
    chosen = {platform::fileUrl(other)};
    page->ruleRows()->rows().first()->run(K::copyToFolder);
    ASSERT_TRUE(waitUntil([&] { return FolderRulesService::shared().rulesIn(platform::fileUrl(other)).size() == 1; }));
    // Waits for the load as well as the address, since the clock must not move before the pane has
    // settled in Other.
    ASSERT_TRUE(waitUntil([&] { return pane->currentURL() == platform::fileUrl(other) && !pane->isLoading(); }, 20000));
    EXPECT_FALSE(FolderRulesService::shared().pendingPass());
    // The clock stood still until now and no pass was pending; 600 ms is enough to end the delay.
    // The wait after it is in real time, because the pass is still prepared asynchronously.
    clock->advanceBy(std::chrono::milliseconds(600));
    ASSERT_TRUE(waitUntil([&] { return FolderRulesService::shared().pendingPass().has_value(); }, 20000))
        << "the copied rule is offered at once in its new folder";
    EXPECT_EQ(FolderRulesService::shared().pendingPass()->folder, platform::fileUrl(other));
    EXPECT_EQ(FolderRulesService::shared().pendingPass()->trigger, FolderRulesHistory::Trigger::manual);
    FolderRulesService::shared().setPendingPass(std::nullopt);

    // Delete asks first; Cancel keeps the rule.
    answer = 1;
    // The page still lists Desk although the pane has moved to Other, so this is the original rule
    // and not its copy.
    page->ruleRows()->rows().first()->run(K::deleteRule);
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 1; }));
    // The alert is recorded before its answer takes effect, so events are run first; otherwise a
    // deletion despite Cancel could be missed.
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.last().title, QStringLiteral("Delete this rule?"));
    EXPECT_TRUE(FolderRulesService::shared().rule(rule.id));
    answer = 0;
    page->ruleRows()->rows().first()->run(K::deleteRule);
    ASSERT_TRUE(waitUntil([&] { return !FolderRulesService::shared().rule(rule.id); }));
    EXPECT_TRUE(waitUntil([&] { return page->emptyState()->isVisibleTo(page); }));
}

TEST_F(FolderRulesListTest, ExportedRulesImportIntoAnotherFolderOnce)
{
    // The skip leaves the test at once, so nothing after it runs without the program.
    if (!hasProgram(QStringLiteral("jq")))
        GTEST_SKIP() << "needs jq";
    const QString desktop = platform::canonicalPath(tree.dir(QStringLiteral("Desktop")));
    add(desktop, QStringLiteral("invoice"), Action::moveToSubfolder(QStringLiteral("Invoices")));
    FolderRulesList *source = show(desktop);
    const QString file = tree(QStringLiteral("Desktop rule.wfrules"));
    // The chooser's answer is the path to save to, and the file doesn't exist yet. Later the same
    // path serves as the file to open.
    chosen = {platform::fileUrl(file)};
    source->ruleRows()->rows().first()->run(K::exportRule);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(file); }));
    EXPECT_EQ(questions.last().suggestedName, QStringLiteral("Desktop rule.wfrules"));
    EXPECT_EQ(questions.last().nameFilter, QStringLiteral("Wrenfold rules (*.wfrules)"));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray data = written.readAll();
    // With -e, jq exits with 0 only if its last result is neither false nor null, so the exit code
    // alone tells whether the version is 1.
    EXPECT_EQ(run(QStringLiteral("jq"), {QStringLiteral("-e"), QStringLiteral(".version == 1")}, 30000, data).exitCode, 0);
    // With -c jq keeps the order of the keys, and -S sorts them, so equal output means they were
    // already sorted in the file.
    EXPECT_EQ(run(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral(".")}, 30000, data).out,
              run(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral("-S"), QStringLiteral(".")}, 30000, data).out)
        << "keys sorted";
    EXPECT_TRUE(data.contains("\n    ")) << "pretty printed";

    FolderRulesList *page = show(desk);
    chosen = {platform::fileUrl(file)};
    page->run(Command::importRules);
    ASSERT_TRUE(waitUntil([&] { return order(desk) == QStringList{QStringLiteral("invoice")}; }));
    EXPECT_EQ(questions.last().mode, platform::FileChooserOptions::Mode::file);
    EXPECT_EQ(questions.last().message, QStringLiteral("Choose a rules file to add to Desk."));
    // An alert could still arrive after the rule has been added, so events are run before checking
    // that there is none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts.isEmpty());
    // The same file again: its only rule is already in Desk, so nothing is added and the page says
    // why.
    page->run(Command::importRules);
    ASSERT_TRUE(waitUntil([&] { return alerts.size() == 1; }));
    EXPECT_EQ(alerts.last().title, QStringLiteral("Couldn’t import the rules"));
    EXPECT_EQ(alerts.last().message, QStringLiteral("Every rule in that file is already here."));
    // The error has to be cleared once its alert is answered, so that it isn't shown again.
    EXPECT_TRUE(waitUntil([&] { return !page->importError(); }));
}

TEST_F(FolderRulesListTest, ImportsThatFailOrLeaveRulesOutSaySo)
{
    const QJsonObject readable = FolderRule(platform::fileUrl(other), {Condition::ofText(Condition::Type::nameContains, QStringLiteral("a"))},
                                            Action::of(AT::trash))
                                     .toJson();
    // Differs from the first rule in its condition, so it isn't taken for a duplicate and both can
    // be added.
    QJsonObject second = readable;
    second.insert(QStringLiteral("conditions"), QJsonArray{Condition::ofText(Condition::Type::nameContains, QStringLiteral("b")).toJson()});
    QJsonObject newer = readable;
    // An action of an unknown kind spoils only this rule. It stands between the two readable ones,
    // so the import has to go on past it.
    newer.insert(QStringLiteral("action"), QJsonObject{{"importToCloud", QJsonObject()}});
    const QByteArray mixed = QJsonDocument(QJsonObject{{"folderName", "Other"}, {"version", 1}, {"rules", QJsonArray{readable, newer, second}}})
                                 .toJson();
    // One import and what should come of it. When `message` is empty and nothing is added, the
    // alert must still give some reason, whatever its wording.
    struct Case {
        const char *name;
        QByteArray contents;
        QString title;
        QString message; ///< empty: any
        qsizetype added;
    };
    // The cases share one folder, and `added` is compared with all the rules in it, so the case
    // that adds rules has to come last: 0, 0, then 2 of 3. The 9 MiB of spaces must be refused for
    // their size and not as bad JSON.
    const Case cases[] = {
        {"another shape", R"({"name":"not rules"})", QStringLiteral("Couldn’t import the rules"), {}, 0},
        {"9 MiB", QByteArray(9 * 1024 * 1024, ' '), QStringLiteral("Couldn’t import the rules"), QStringLiteral("This rules file is too large."), 0},
        {"one unreadable of three", mixed, QStringLiteral("1 rule in this file couldn’t be read."), {}, 2},
    };
    FolderRulesList *page = show(desk);
    for (const Case &c : cases) {
        // Emptied for each case, so that waiting for one alert can't be satisfied by the case
        // before.
        alerts.clear();
        const QString file = tree.file(QStringLiteral("%1.wfrules").arg(QString::fromLatin1(c.name)), c.contents);
        chosen = {platform::fileUrl(file)};
        page->run(Command::importRules);
        ASSERT_TRUE(waitUntil([&] { return alerts.size() == 1; })) << c.name;
        EXPECT_EQ(alerts.last().title, c.title) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(alerts.last().message, c.message) << c.name;
        else if (c.added == 0) {
            EXPECT_FALSE(alerts.last().message.isEmpty()) << c.name;
        }
        EXPECT_EQ(order(desk).size(), c.added) << c.name;
    }
}

TEST_F(FolderRulesListTest, AnOpenedRulesFileAddsItsRulesToTheChosenFolder)
{
    const QString share = platform::canonicalPath(tree.dir(QStringLiteral("Share")));
    // The table describes the root as a local disk and Share as a cifs mount, so an ordinary
    // temporary folder counts as a network one.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "40 28 0:40 / " + share.toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    // Declared after the table, so it runs first and takes the shared pointer away before the
    // table is destroyed.
    const auto restore = qScopeGuard([] { MountTable::setShared(nullptr); });
    // The rules are written for Other but added to Desk, so an import has to move them to the
    // chosen folder.
    FolderRulesService::Document document = FolderRulesService::Document::of(
        platform::fileUrl(other), {FolderRule(platform::fileUrl(other), {Condition::ofText(Condition::Type::nameContains, QStringLiteral("a"))},
                                              Action::of(AT::trash)),
                                   FolderRule(platform::fileUrl(other), {Condition::ofText(Condition::Type::nameContains, QStringLiteral("b"))},
                                              Action::of(AT::trash))});
    const QString file = tree.file(QStringLiteral("RULES.WFRULES"), document.fileData());

    chosen = {platform::fileUrl(desk)};
    // Runs the import to its end, so the checks that follow need no polling.
    finish(importOpenedRulesFile(platform::fileUrl(file)));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(questions.last().message, QStringLiteral("Which folder should get the rules from “RULES.WFRULES”?"));
    EXPECT_EQ(questions.last().acceptLabel, QStringLiteral("Add rules"));
    EXPECT_EQ(alerts.last().title, QStringLiteral("2 rules added to Desk"));
    EXPECT_EQ(alerts.last().message, QStringLiteral("They ask before their first pass, like any new rule."));
    EXPECT_EQ(order(desk), (QStringList{"a", "b"}));

    // Both rules are in Desk by now, so the import adds nothing and says so by naming the folder.
    finish(importOpenedRulesFile(platform::fileUrl(file)));
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts.last().title, QStringLiteral("Every rule in that file is already in Desk."));

    // A folder on a network mount ends it silently.
    chosen = {platform::fileUrl(share)};
    finish(importOpenedRulesFile(platform::fileUrl(file)));
    // The number of alerts stays at 2, so neither a success nor an error was reported.
    EXPECT_EQ(alerts.size(), 2);

    // A file that cannot be read says why.
    chosen = {platform::fileUrl(desk)};
    finish(importOpenedRulesFile(platform::fileUrl(tree(QStringLiteral("gone.wfrules")))));
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts.last().title, QStringLiteral("Couldn’t import the rules"));
    EXPECT_FALSE(alerts.last().message.isEmpty());
}

} // namespace wf::test
