// The history page over the app's rules history in a memory store: what each block shows, the
// back button, Undo while the history offers it, and a record another history instance wrote.

#include "rules/widgets/FolderRuleHistorySheet.h"

#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/UndoManager.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "rules/widgets/RuleElidedText.h"
#include "ui/widgets/LineLimitedLabel.h"

#include "rules/SheetKeysSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Entry = FolderRulesHistory::Entry;
using Record = FolderRulesHistory::Record;
using Reversal = FolderRulesHistory::Reversal;
using Trigger = FolderRulesHistory::Trigger;

// Each test starts with an empty memory store and a service built anew, so no record carries over.
// Tests write records through add(), make a page for the folder and read it back through the
// object names of its child widgets.
class FolderRuleHistorySheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store goes in before the service is reset, so that the service and history made by
        // the next shared() call work on it.
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        history = &FolderRulesService::shared().history();
        // canonicalFilePath() gives an empty string for a path that does not exist, so the folder
        // is made first. Records and page address both use the resolved form, so a symbolic link
        // on the way to the temporary tree cannot make them differ.
        folder = QFileInfo(tree.dir(QStringLiteral("Desk"))).canonicalFilePath();
    }
    void TearDown() override
    {
        // Objects handed to deleteLater() are destroyed now, while the service and its history
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRulesService::resetSharedForTesting();
        // The store is a member of the fixture and dies with it, so the shared pointer is cleared,
        // after the service that worked on it has been reset.
        platform::DefaultsStore::setShared(nullptr);
    }

    // Makes a record like one from a pass that ran when the folder was opened. It holds no
    // reversals; tests that need Undo add them. The folder is read at the time of the call, so
    // records made before the member changes keep the earlier path.
    Record record(const QString &id, QList<Entry> entries, QStringList summary = {QStringLiteral("1 moved to Old")},
                  std::optional<QString> in = std::nullopt)
    {
        Record made;
        made.id = id;
        made.folderPath = in.value_or(folder);
        made.date = QDateTime::currentDateTimeUtc();
        made.trigger = Trigger::folderOpened;
        made.summary = std::move(summary);
        // The count is taken before the entries are moved away on the next line. Five entries give
        // 5, and an empty list still counts as 1.
        made.itemCount = std::max<qint64>(entries.size(), 1);
        made.entries = std::move(entries);
        made.symbol = QStringLiteral("folder.fill");
        return made;
    }
    /// Adds records, oldest first, and waits until the history holds them and has read them
    /// back from its store, as it does once a write of its own is stored: a record another
    /// history writes afterwards is then read only by a reload.
    void add(FolderRulesHistory &to, const QList<Record> &records)
    {
        // The wait below looks for growth from this number, so add() also works on a history that
        // holds the records of earlier cases.
        const qsizetype before = to.records().size();
        QList<QFuture<bool>> written;
        for (const Record &one : records)
            written << to.add(one, nullptr);
        // ASSERT macros return from the function they stand in. The helper must therefore return
        // void, and a wait that fails here ends add() but not the test that called it.
        ASSERT_TRUE(waitUntil([&] { return to.records().size() >= before + records.size(); }));
        ASSERT_TRUE(waitUntil([&] { return std::ranges::all_of(written, [](const QFuture<bool> &f) { return f.isFinished(); }); }));
        // The read-back was posted as each write finished: a call posted now comes after it.
        bool readBack = false;
        // The queued connection is what puts this call behind those already posted. A direct call
        // on the same thread would run at once and say nothing about the read-back.
        QMetaObject::invokeMethod(&to, [&readBack] { readBack = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return readBack; }));
    }
    // Names run from f0.txt upwards and each goes to "Old", so entries(2) shows as "f0.txt → Old"
    // and "f1.txt → Old".
    static QList<Entry> entries(int count)
    {
        QList<Entry> made;
        for (int at = 0; at < count; ++at)
            made.append({QStringLiteral("f%1.txt").arg(at), QStringLiteral("Old")});
        return made;
    }
    // Gathers the texts of the widgets with one object name, leaving out hidden ones. A page that
    // shows nothing of that name gives an empty list, which is why callers check before they take
    // front() where this may happen.
    static QStringList visibleTexts(QWidget *page, const char *name)
    {
        QStringList texts;
        for (QWidget *widget : page->findChildren<QWidget *>(QLatin1StringView(name))) {
            // isVisibleTo() asks whether the widget would show if the page did, so it works on
            // pages that are never put on screen. Plain isVisible() would be false for all their
            // children.
            if (!widget->isVisibleTo(page))
                continue;
            // The two label types have no common text() to call, so each is tried by its own cast;
            // any other widget answers with its accessible name.
            if (auto *label = qobject_cast<QLabel *>(widget))
                texts.append(label->text());
            else if (auto *limited = qobject_cast<LineLimitedLabel *>(widget))
                texts.append(limited->text());
            else
                texts.append(widget->accessibleName());
        }
        return texts;
    }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    QString folder;
    // Owned by the shared service and valid only until the service is reset in TearDown().
    FolderRulesHistory *history = nullptr;
};

} // namespace

// Each row adds its records to the one history and builds a page from it. Records go in oldest
// first and the page lists them newest first, so the front block belongs to the last record of the
// row.
TEST_F(FolderRuleHistorySheetTest, Blocks)
{
    const QString elsewhere = QFileInfo(tree.dir(QStringLiteral("Elsewhere"))).canonicalFilePath();
    struct Case {
        const char *name;
        QList<Record> records; ///< oldest first
        int blocks;
        // The check gathers entries from the whole page, not from one block. In the first row an
        // older block that listed its own f0.txt would make three texts where two are expected.
        QStringList entries; ///< of the newest block
        // The card names three entries and sums up the rest: 5 entries leave "and 2 more", while 3
        // entries leave no such line.
        QStringList more;
        // One text for each block, newest first; a record with two summaries shows them joined by
        // " · " in a single text.
        QStringList summaries;
    };
    const Case cases[] = {
        {"newest with its card", {record("a", entries(1)), record("b", entries(2))}, 2, {"f0.txt → Old", "f1.txt → Old"}, {},
         {"1 moved to Old", "1 moved to Old"}},
        {"3 entries", {record("a", entries(3))}, 1, {"f0.txt → Old", "f1.txt → Old", "f2.txt → Old"}, {}, {"1 moved to Old"}},
        {"5 entries", {record("a", entries(5))}, 1, {"f0.txt → Old", "f1.txt → Old", "f2.txt → Old"}, {"and 2 more"}, {"1 moved to Old"}},
        {"to the Trash", {record("a", {Entry{QStringLiteral("gone.txt"), std::nullopt}})}, 1, {"gone.txt → Trash"}, {}, {"1 moved to Old"}},
        {"two summaries",
         {record("a", entries(1), {QStringLiteral("2 moved to Old"), QStringLiteral("1 moved to the Trash")})},
         1,
         {"f0.txt → Old"},
         {},
         {"2 moved to Old · 1 moved to the Trash"}},
        {"another folder's", {record("b", entries(2), {QStringLiteral("elsewhere")}, elsewhere), record("a", entries(1))}, 1,
         {"f0.txt → Old"}, {}, {"1 moved to Old"}},
    };
    // The table's records were made while the folder was still this one. The path is kept so the
    // loop can recognise them after the member has changed.
    const QString desk = folder;
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a folder of its own: the page lists that folder's records alone.
        folder = QFileInfo(tree.dir(QStringLiteral("Desk %1").arg(++number))).canonicalFilePath();
        // The rows are const, so the ids and paths are changed in a copy.
        QList<Record> records = c.records;
        for (Record &one : records) {
            // Rows reuse ids such as "a" and share one history. The row number turns them into
            // "1-a", "2-a" and so on, so no two records have the same id.
            one.id = QStringLiteral("%1-%2").arg(number).arg(one.id);
            // Records made for another folder keep their path; they must stay off this page.
            if (one.folderPath == desk)
                one.folderPath = folder;
        }
        add(*history, records);
        FolderRuleHistorySheet page(platform::fileUrl(folder));
        page.resize(560, 600);
        EXPECT_EQ(page.findChildren<QWidget *>(QStringLiteral("ruleHistory.block")).size(), c.blocks);
        EXPECT_EQ(page.findChildren<QWidget *>(QStringLiteral("ruleHistory.card")).size(), 1) << "only the newest";
        EXPECT_EQ(page.findChildren<QWidget *>(QStringLiteral("ruleHistory.newestIcon")).size(), 1);
        // The newest block has an icon name of its own, so two blocks give one newestIcon and one
        // plain icon.
        EXPECT_EQ(page.findChildren<QWidget *>(QStringLiteral("ruleHistory.icon")).size(), c.blocks - 1);
        EXPECT_EQ(visibleTexts(&page, "ruleHistory.entry"), c.entries);
        EXPECT_EQ(visibleTexts(&page, "ruleHistory.more"), c.more);
        EXPECT_EQ(visibleTexts(&page, "ruleHistory.summary"), c.summaries);
        const QStringList counts = visibleTexts(&page, "ruleHistory.count");
        ASSERT_FALSE(counts.isEmpty());
        // The number is the record's item count, not the number of names listed: the row with 5
        // entries reads "5 items" although the card names three. One item takes the singular.
        EXPECT_EQ(counts.front(), c.records.back().itemCount == 1 ? QStringLiteral("1 item")
                                                                  : QStringLiteral("%1 items").arg(c.records.back().itemCount));
        // The time of day in the middle of the line differs from run to run, so only its end and
        // its beginning are compared.
        EXPECT_TRUE(visibleTexts(&page, "ruleHistory.detail").front().endsWith(QStringLiteral(" · when the folder opened")));
        EXPECT_TRUE(visibleTexts(&page, "ruleHistory.detail").front().startsWith(QStringLiteral("today, ")));
        EXPECT_EQ(visibleTexts(&page, "ruleHistory.subtitle"), QStringList{QStringLiteral("What the rules of Desk %1 did.").arg(number)});
        // Only the newest block stands on the card, padded 12; the others 6.
        const QList<QWidget *> blocks = page.findChildren<QWidget *>(QStringLiteral("ruleHistory.block"));
        EXPECT_TRUE(blocks.front()->findChild<QWidget *>(QStringLiteral("ruleHistory.card")));
        // The accessible name starts with the summary and goes on with the date, for example "1
        // moved to Old, today, ".
        EXPECT_TRUE(blocks.front()->accessibleName().startsWith(c.summaries.front() + QStringLiteral(", today, ")));
        for (qsizetype at = 1; at < blocks.size(); ++at)
            EXPECT_EQ(blocks[at]->layout()->contentsMargins(), QMargins(6, 6, 6, 6));
    }
}

TEST_F(FolderRuleHistorySheetTest, BackRunsItsActionOrClosesTheDialog)
{
    int backs = 0;
    // This page stands in no dialog, so the given action is all that the back button can run.
    FolderRuleHistorySheet listed(platform::fileUrl(folder), [&] { ++backs; });
    listed.findChild<QAbstractButton *>(QStringLiteral("ruleHistory.back"))->click();
    EXPECT_EQ(backs, 1);

    QDialog dialog;
    // An empty action makes the button fall back on the dialog around the page. The dialog is the
    // parent and deletes the page.
    auto *page = new FolderRuleHistorySheet(platform::fileUrl(folder), {}, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(page);
    // show() returns at once, unlike exec(), so the test can go on to press the button while the
    // dialog is open.
    dialog.show();
    ASSERT_TRUE(dialog.isVisible());
    page->findChild<QAbstractButton *>(QStringLiteral("ruleHistory.back"))->click();
    EXPECT_FALSE(dialog.isVisible());
    // A dialog that has not finished reports this value too, so the visibility check above is what
    // shows that it closed.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Undo stands beside the newest background pass, which its reversals can take back, and goes
// once it has done so; an older pass offers none.
TEST_F(FolderRuleHistorySheetTest, UndoWhileTheHistoryOffersIt)
{
    tree.dir(QStringLiteral("Desk/Old"));
    // The file exists only where the pass would have left it, and the path below is where Undo
    // must bring it back.
    const QString moved = tree.file(QStringLiteral("Desk/Old/a.txt"), "x");
    const QString before = folder + QStringLiteral("/a.txt");
    Record older = record("older", entries(1));
    // The older record gets a reversal as well, so it cannot lack an Undo merely for want of
    // something to reverse.
    older.reversals = QList<Reversal>{Reversal::moveBack(moved, before)};
    Record newest = record("newest", {Entry{QStringLiteral("a.txt"), QStringLiteral("Old")}});
    newest.trigger = Trigger::background;
    newest.reversals = QList<Reversal>{Reversal::moveBack(moved, before)};
    add(*history, {older, newest});
    FolderRuleHistorySheet page(platform::fileUrl(folder));
    const QList<QAbstractButton *> undos = page.findChildren<QAbstractButton *>(QStringLiteral("ruleHistory.undo"));
    // findChildren() also returns hidden widgets, so this says that the older block has no Undo
    // button at all, not just none in sight.
    ASSERT_EQ(undos.size(), 1);
    EXPECT_TRUE(page.findChildren<QWidget *>(QStringLiteral("ruleHistory.block")).front()->isAncestorOf(undos.front()));
    // Strong focus lets the button be reached with Tab as well as by a click, which pressing it
    // from the keyboard depends on.
    EXPECT_EQ(undos.front()->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(visibleTexts(&page, "ruleHistory.detail").front().endsWith(QStringLiteral(" · in the background")));
    // A picture is saved only when the environment variable names a folder; an ordinary run skips
    // this. grab() draws the page without showing it.
    if (const QString shots = qEnvironmentVariable("WF_SHEET_SHOTS"); !shots.isEmpty()) {
        page.resize(560, 480);
        page.grab().save(shots + QStringLiteral("/rule-history.png"));
    }

    undos.front()->click();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(before); }));
    ASSERT_TRUE(waitUntil([&] {
        // The buttons are looked up again on every poll, because the page may replace its widgets
        // when the record changes and a kept pointer could then dangle. A button that is hidden
        // but not yet deleted counts as gone.
        const QList<QAbstractButton *> left = page.findChildren<QAbstractButton *>(QStringLiteral("ruleHistory.undo"));
        return std::ranges::none_of(left, [&](QAbstractButton *button) { return button->isVisibleTo(&page); });
    }));
    EXPECT_FALSE(QFileInfo::exists(moved));
    // The value is compared with an optional holding true, since testing the optional by itself
    // would also pass for one that holds false.
    EXPECT_EQ(page.shownRecords().front().undone, std::optional<bool>(true));
}

// The background agent's history writes to the same store; the app's reloads on its notice,
// and the page follows.
TEST_F(FolderRuleHistorySheetTest, FollowsARecordFromAnotherHistory)
{
    add(*history, {record("mine", entries(1))});
    FolderRuleHistorySheet page(platform::fileUrl(folder));
    ASSERT_EQ(page.shownRecords().size(), 1);
    // A second history over the same store plays the other writer. The page listens to the first
    // one, so the write alone must not change what it shows.
    FolderRulesHistory agent(defaults);
    Record theirs = record("theirs", entries(4), {QStringLiteral("4 moved to Old")});
    theirs.trigger = Trigger::background;
    QFuture<bool> written = agent.add(theirs, nullptr);
    ASSERT_TRUE(waitUntil([&] { return written.isFinished(); }));
    EXPECT_EQ(page.shownRecords().size(), 1) << "not before the notice";
    history->reload(); // what the history notice does
    // The reload brings the new record in later, not by the time reload() returns, so the page is
    // polled until it has both.
    ASSERT_TRUE(waitUntil([&] { return page.shownRecords().size() == 2; }));
    EXPECT_EQ(page.shownRecords().front().id, QStringLiteral("theirs"));
    EXPECT_EQ(visibleTexts(&page, "ruleHistory.summary").front(), QStringLiteral("4 moved to Old"));
    EXPECT_EQ(visibleTexts(&page, "ruleHistory.more"), QStringList{QStringLiteral("and 1 more")});
}

} // namespace wf::test

namespace wf::test {

// The window's undo moved on after the page was drawn: the pass's Undo no longer takes it
// back, and says so with a beep instead of doing nothing in silence.
TEST_F(FolderRuleHistorySheetTest, AStaleUndoBeeps)
{
    platform::UndoManager undo;
    int undone = 0;
    // Each step gets an undo group of its own, so the two steps of this test stay two separate
    // undo actions instead of merging into one.
    const auto step = [&](const QString &name, std::function<void()> handler) {
        undo.beginUndoGrouping();
        undo.registerStep(&undo, std::move(handler), name);
        undo.endUndoGrouping();
    };
    // The step bears the name the history looks for and is registered before the record is added.
    // Its handler only counts, so the count shows whether the click ran it.
    step(FolderRulesHistory::undoActionName(), [&] { ++undone; });
    // This record has no reversals, so the Undo that the page offers rests on the undo manager
    // passed here.
    history->add(record("pass", entries(1)), &undo);
    ASSERT_TRUE(waitUntil([&] { return history->records().size() == 1; }));
    FolderRuleHistorySheet page(platform::fileUrl(folder));
    ASSERT_EQ(page.findChildren<QAbstractButton *>(QStringLiteral("ruleHistory.undo")).size(), 1);

    // The new step now lies on top of the pass's step, while the page still shows the button drawn
    // before.
    step(QStringLiteral("Rename"), [] {});
    // The beep count is shared by the whole process, so the test compares it with its value just
    // before the click.
    const int beeps = platform::beepCount();
    page.findChild<QAbstractButton *>(QStringLiteral("ruleHistory.undo"))->click();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(undone, 0);
    // "Rename" is still the next action to undo: the click must not take back a step that does not
    // belong to the pass.
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Rename"));
    const QList<QAbstractButton *> left = page.findChildren<QAbstractButton *>(QStringLiteral("ruleHistory.undo"));
    EXPECT_TRUE(std::ranges::none_of(left, [&](QAbstractButton *button) { return button->isVisibleTo(&page); }));
}

} // namespace wf::test

namespace wf::test {

// Return presses the focused Undo, and then the focused Redo; with no button focused it does
// nothing. The undone record says its items are left alone until Redo takes them again.
TEST_F(FolderRuleHistorySheetTest, ReturnPressesTheFocusedUndoOrRedo)
{
    tree.dir(QStringLiteral("Desk/Old"));
    const QString moved = tree.file(QStringLiteral("Desk/Old/a.txt"), "x");
    const QString before = folder + QStringLiteral("/a.txt");
    Record newest = record("newest", {Entry{QStringLiteral("a.txt"), QStringLiteral("Old")}});
    newest.trigger = Trigger::background;
    newest.reversals = QList<Reversal>{Reversal::moveBack(moved, before)};
    add(*history, {newest});
    FolderRuleHistorySheet page(platform::fileUrl(folder));
    page.resize(560, 480);
    // The page is really shown here, because keyboard focus and key presses need a widget on
    // screen.
    page.show();
    // Looks the button up afresh on each call and gives null when none is visible, so it serves
    // both as a finder and as a test for presence.
    const auto visibleButton = [&](const char *name) -> QAbstractButton * {
        for (QAbstractButton *button : page.findChildren<QAbstractButton *>(QLatin1StringView(name))) {
            if (button->isVisibleTo(&page))
                return button;
        }
        return nullptr;
    };

    focusNoButton(&page);
    typeKey(&page, Qt::Key_Return);
    EXPECT_TRUE(QFileInfo::exists(moved)) << "no button has the focus: nothing is pressed";

    // Without this check a focus that failed to land would make the key press below prove nothing.
    ASSERT_TRUE(focusOn(visibleButton("ruleHistory.undo")));
    typeKey(&page, Qt::Key_Return);
    // The file and the page change separately, so the wait needs both: the file back in its folder
    // and Redo in place of Undo.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(before) && visibleButton("ruleHistory.redo"); }));
    EXPECT_FALSE(visibleButton("ruleHistory.undo"));
    EXPECT_TRUE(visibleTexts(&page, "ruleHistory.detail").front().startsWith(QStringLiteral("Undone — these items are left where they are · ")));
    EXPECT_TRUE(history->isLeftAlone(history->records().front()));

    ASSERT_TRUE(focusOn(visibleButton("ruleHistory.redo")));
    // The keypad's Enter has a key code different from Return's. Undo was pressed with one and
    // Redo is pressed with the other, so both are covered.
    typeKey(&page, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return !visibleButton("ruleHistory.redo"); }));
    EXPECT_FALSE(history->isLeftAlone(history->records().front()));
}

// Once a pass is undone its line is long: at the sheet's width it wraps within the card, and
// every button of every block stays inside the sheet.
TEST_F(FolderRuleHistorySheetTest, AnUndonePassKeepsItsButtonsInsideTheSheet)
{
    tree.dir(QStringLiteral("Desk/Old"));
    // Each of the two passes has a real file of its own, so undoing the newest one has something
    // to move and leaves the other's file alone.
    const QString first = tree.file(QStringLiteral("Desk/Old/a.txt"), "x");
    const QString second = tree.file(QStringLiteral("Desk/Old/b.txt"), "y");
    Record older = record("older", {Entry{QStringLiteral("a.txt"), QStringLiteral("Old")}});
    older.reversals = QList<Reversal>{Reversal::moveBack(first, folder + QStringLiteral("/a.txt"))};
    Record newest = record("newest", {Entry{QStringLiteral("b.txt"), QStringLiteral("Old")}});
    newest.reversals = QList<Reversal>{Reversal::moveBack(second, folder + QStringLiteral("/b.txt"))};
    add(*history, {older, newest});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // With no margins the page takes the full width of the window, and the two can be held to the
    // same 560.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new FolderRuleHistorySheet(platform::fileUrl(folder), {}, &window);
    layout->addWidget(page);
    window.resize(560, 520);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto visibleButtons = [&](const char *name) {
        QList<QAbstractButton *> shown;
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>(QLatin1StringView(name))) {
            if (button->isVisibleTo(page))
                shown.append(button);
        }
        return shown;
    };
    ASSERT_FALSE(visibleButtons("ruleHistory.undo").isEmpty());
    visibleButtons("ruleHistory.undo").front()->click();
    ASSERT_TRUE(waitUntil([&] { return !visibleButtons("ruleHistory.redo").isEmpty(); }, 20000));
    ASSERT_TRUE(waitUntil([&] {
        // Activating the layout applies pending size changes at once. A line that did not wrap
        // would raise the page's minimum width and push it beyond 560.
        window.layout()->activate();
        return page->width() <= 560;
    }, 20000));
    EXPECT_LE(window.width(), 560);
    // The undone block now has Redo, and another block may offer Undo. A name with no visible
    // button simply adds no check.
    for (const char *name : {"ruleHistory.redo", "ruleHistory.undo"}) {
        for (QAbstractButton *button : visibleButtons(name)) {
            SCOPED_TRACE(name);
            // The button's corner is mapped into the window's coordinates, since its own geometry
            // is relative to whatever widget holds it.
            const QRect at(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window.rect().contains(at)) << at.x() << "+" << at.width() << " in " << window.width();
        }
    }
    for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("ruleHistory.card"))) {
        if (card->isVisibleTo(page)) {
            // The mapped point is the card's right edge; ending exactly at the window's width
            // still passes.
            EXPECT_LE(card->mapTo(&window, QPoint(card->width(), 0)).x(), window.width()) << "the card stays in the sheet";
        }
    }
}

} // namespace wf::test
