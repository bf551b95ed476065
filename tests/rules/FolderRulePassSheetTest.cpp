// The pass sheet in a real window: the pass a pane's load plans 1.5 s later on the manual
// clock, answered by "Not now", "Pause the rule" or the confirm button, and a confirmation the
// background agent's lock refuses. The sandbox is the home folder.

#include "rules/widgets/FolderRulePassSheet.h"

#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/BackgroundTidy.h"
#include "rules/widgets/FolderRulesList.h"
#include "rules/widgets/RuleElidedText.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "window/widgets/WindowSheets.h"

#include "rules/RulePassesFixture.h"
#include "rules/RulesTestSupport.h"
#include "rules/SheetKeysSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

using Condition = FolderRule::Condition;
using Kind = WindowSheets::Kind;

Condition pdfs()
{
    return Condition::ofText(Condition::Type::fileExtension, QStringLiteral("pdf"));
}

void asking(FolderRule &rule)
{
    rule.askBeforeRunning = true;
    rule.hasRunWithPreview = false;
}

class FolderRulePassSheetTest : public FolderRulePasses
{
protected:
    void TearDown() override
    {
        hosts.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rules->setPendingPass(std::nullopt);
        FolderRulePasses::TearDown();
    }

    /// A registered window on `folder` whose sheets are shown over a plain host widget.
    BrowserState *windowOn(const QString &folder)
    {
        BrowserState *pane = paneOn(folder);
        hosts.push_back(std::make_unique<QWidget>());
        sheets = new WindowSheets(windows.back().get(), hosts.back().get());
        hosts.back()->resize(1100, 760);
        hosts.back()->show();
        return pane;
    }
    /// The sheet the pane's own pass brings, 1.5 s after its load on the manual clock.
    FolderRulePassSheet *sheetAfterTheDelay()
    {
        time->advanceBy(FolderRulesService::kPassDelay + 10ms);
        FolderRulePassSheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            sheet = qobject_cast<FolderRulePassSheet *>(sheets->sheet(Kind::rulePass));
            return sheet && sheet->isVisible();
        }, 30000));
        return sheet;
    }
    template<typename T = QAbstractButton>
    static T *child(QWidget *sheet, const char *name)
    {
        return sheet ? sheet->findChild<T *>(QLatin1StringView(name)) : nullptr;
    }
    QStringList pdfsIn(const QString &folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    }
    QString fourPDFs()
    {
        const QString folder = tree.dir(QStringLiteral("Inbox"));
        for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
            tree.file(QStringLiteral("Inbox/") + QLatin1StringView(name), "%PDF");
        return folder;
    }

    std::vector<std::unique_ptr<QWidget>> hosts;
    WindowSheets *sheets = nullptr;
};

} // namespace

TEST_F(FolderRulePassSheetTest, NotNowDeclinesAndLeavesTheFolder)
{
    const QString folder = fourPDFs();
    const FolderRule rule = addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), asking);
    windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    const QUuid id = sheet->pass().id;
    EXPECT_EQ(child<QLabel>(sheet, "rulePass.title")->text(), QStringLiteral("This would move 4 items"));
    EXPECT_EQ(child(sheet, "rulePass.confirm")->text(), QStringLiteral("Move 4"));
    EXPECT_FALSE(child(sheet, "rulePass.pause")) << "nothing spikes";

    // Escape is "Not now".
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(rules->declinedPasses(), QList<QUuid>{id});
    EXPECT_FALSE(rules->pendingPass());
    EXPECT_FALSE(sheets->sheet(Kind::rulePass));
    EXPECT_EQ(pdfsIn(folder).size(), 4);
    EXPECT_EQ(rules->rule(rule.id), rule);

    // And so is the button, on the next pass the person asks for.
    runPassNow(windows.back()->activeBrowser(), true);
    auto *again = qobject_cast<FolderRulePassSheet *>(sheets->sheet(Kind::rulePass));
    ASSERT_TRUE(again);
    child(again, "rulePass.notNow")->click();
    EXPECT_EQ(rules->declinedPasses().size(), 2);
    EXPECT_FALSE(sheets->sheet(Kind::rulePass));
    EXPECT_EQ(pdfsIn(folder).size(), 4);
}

TEST_F(FolderRulePassSheetTest, PauseTheRuleStampsTheClocksDate)
{
    const QString folder = tree.dir(QStringLiteral("Scans"));
    for (int at = 0; at < 20; ++at)
        tree.file(QStringLiteral("Scans/s%1.pdf").arg(at), "%PDF");
    // Without asking, and far more than the one item a run usually takes: a spike.
    const FolderRule rule = addRule(folder, {pdfs()}, FolderRule::Action::of(FolderRule::Action::Type::trash), [](FolderRule &made) {
        made.runCount = 3;
        made.totalItemCount = 3;
    });
    windowOn(folder);
    time->advanceBy(1h); // the clock's date is not the wall clock's
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->pass().spikes.contains(rule.id));
    ASSERT_TRUE(child<RuleNoteCard>(sheet, "rulePass.spike"));
    EXPECT_EQ(child<RuleNoteCard>(sheet, "rulePass.spike")->text(),
              QStringLiteral("That is far more than usual: this rule tends to touch about 1. So this time it asks, even though it is set to "
                             "Without asking."));
    EXPECT_TRUE(child<QWidget>(sheet, "rulePass.spikeTile"));
    EXPECT_FALSE(child(sheet, "rulePass.stopAsking")) << "a spiking rule never offers it";
    EXPECT_EQ(sheet->findChildren<QWidget *>(QStringLiteral("rulePass.row")).size(), 7);
    EXPECT_EQ(child<QLabel>(sheet, "rulePass.moreCount")->text(), QStringLiteral("and 13 more"));

    const QDateTime now = rules->currentDate();
    child(sheet, "rulePass.pause")->click();
    const std::optional<FolderRule> paused = rules->rule(rule.id);
    ASSERT_TRUE(paused);
    EXPECT_FALSE(paused->enabled);
    EXPECT_EQ(paused->pausedSince, now);
    EXPECT_FALSE(rules->pendingPass());
    EXPECT_EQ(rules->declinedPasses().size(), 1);
    EXPECT_FALSE(sheets->sheet(Kind::rulePass));
    EXPECT_EQ(pdfsIn(folder).size(), 20);
}

TEST_F(FolderRulePassSheetTest, DontAskAgainIsStoredOnlyByTheConfirmation)
{
    const QString folder = fourPDFs();
    const FolderRule rule = addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), [](FolderRule &made) {
        made.askBeforeRunning = true;
        made.hasRunWithPreview = true;
    });
    BrowserState *pane = windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    auto *stop = child<QCheckBox>(sheet, "rulePass.stopAsking");
    ASSERT_TRUE(stop);
    stop->click();
    EXPECT_EQ(sheet->stopAsking(), QSet<QString>{rule.id});
    child(sheet, "rulePass.notNow")->click();
    EXPECT_EQ(rules->rule(rule.id), rule) << "no rule changed";

    // Ticked and confirmed: stored, and the pass runs.
    runPassNow(pane, true);
    sheet = qobject_cast<FolderRulePassSheet *>(sheets->sheet(Kind::rulePass));
    ASSERT_TRUE(sheet);
    child<QCheckBox>(sheet, "rulePass.stopAsking")->click();
    child(sheet, "rulePass.confirm")->click();
    ASSERT_TRUE(waitUntil([&] { return pdfsIn(folder + QStringLiteral("/PDFs")).size() == 4; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !sheets->sheet(Kind::rulePass); }));
    EXPECT_FALSE(rules->rule(rule.id)->askBeforeRunning);
}

TEST_F(FolderRulePassSheetTest, ConfirmingRunsThePassAsOneUndoStepOfItsWindow)
{
    const QString folder = fourPDFs();
    const FolderRule rule = addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), asking);
    BrowserState *pane = windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    QPointer<FolderRulePassSheet> guard(sheet);
    platform::UndoManager &undo = undoOf(pane);
    EXPECT_FALSE(undo.canUndo());

    // Return on the confirm button, reached by keyboard.
    QWidget *confirm = child(sheet, "rulePass.confirm");
    confirm->setFocus(Qt::TabFocusReason);
    QTest::keyClick(confirm, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pdfsIn(folder + QStringLiteral("/PDFs")).size() == 4; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !guard || !guard->isVisible(); }));
    // Over once its record is in.
    ASSERT_TRUE(waitUntil([&] { return history->records(platform::fileUrl(folder)).size() == 1; }, 30000));
    drainPools();
    EXPECT_TRUE(pdfsIn(folder).isEmpty());
    EXPECT_FALSE(rules->pendingPass());
    EXPECT_TRUE(rules->declinedPasses().isEmpty()) << "the run is no decline";
    EXPECT_TRUE(rules->rule(rule.id)->hasRunWithPreview);
    ASSERT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Folder Rules"));

    undo.undo();
    ASSERT_TRUE(waitUntil([&] { return pdfsIn(folder).size() == 4; }, 30000));
    EXPECT_TRUE(pdfsIn(folder + QStringLiteral("/PDFs")).isEmpty());
}

// The agent holds the folder: the confirmation is refused, the pass still waits and the sheet
// stays with its buttons back; once the lock is free, the same sheet runs it.
TEST_F(FolderRulePassSheetTest, ARefusedRunKeepsTheSheetAndThePass)
{
    if (!hasProgram(QStringLiteral("flock")))
        GTEST_SKIP() << "needs flock from util-linux";
    const QString folder = fourPDFs();
    addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), asking);
    windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    const QUuid id = sheet->pass().id;
    ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(folder), false).has_value()); // the lock file exists
    {
        FlockPeer agent(BackgroundTidy::lockFilePath(platform::fileUrl(folder)), true);
        ASSERT_TRUE(agent.held());
        QAbstractButton *confirm = child(sheet, "rulePass.confirm");
        confirm->click();
        ASSERT_TRUE(waitUntil([&] { return !sheet->isApplying(); }));
        EXPECT_EQ(sheets->sheet(Kind::rulePass), sheet);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_TRUE(rules->pendingPass());
        EXPECT_EQ(rules->pendingPass()->id, id);
        EXPECT_TRUE(rules->declinedPasses().isEmpty());
        ASSERT_TRUE(notice());
        EXPECT_EQ(notice()->title, QStringLiteral("Rules are busy in “Inbox”"));
        EXPECT_TRUE(confirm->isEnabled());
        EXPECT_EQ(pdfsIn(folder).size(), 4);
    }
    child(sheet, "rulePass.confirm")->click();
    ASSERT_TRUE(waitUntil([&] { return pdfsIn(folder + QStringLiteral("/PDFs")).size() == 4; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !sheets->sheet(Kind::rulePass); }));
    EXPECT_TRUE(rules->declinedPasses().isEmpty());
}

// While the run is under way the confirmation cannot start a second one.
TEST_F(FolderRulePassSheetTest, ConfirmIsOffWhileItRuns)
{
    const QString folder = fourPDFs();
    addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), asking);
    windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    QPointer<FolderRulePassSheet> guard(sheet);
    sheet->confirm();
    // Taken away by the window the moment the run clears the pass, but not gone yet: a second
    // press and Return do nothing, while the run goes on and once it is over.
    ASSERT_TRUE(guard);
    EXPECT_FALSE(guard->isVisible());
    EXPECT_TRUE(guard->isApplying());
    EXPECT_FALSE(child(guard, "rulePass.confirm")->isEnabled());
    guard->confirm();
    QTest::keyClick(guard, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return history->records(platform::fileUrl(folder)).size() == 1; }, 30000));
    if (guard) {
        EXPECT_TRUE(guard->isApplying());
        guard->confirm();
    }
    drainPools();
    EXPECT_EQ(pdfsIn(folder + QStringLiteral("/PDFs")).size(), 4);
    EXPECT_EQ(history->records(platform::fileUrl(folder)).size(), 1) << "one run";
}

// "See all" shows every item until the sheet closes; a rename's rows name what the pass gives.
TEST_F(FolderRulePassSheetTest, SeeAllAndTheRenameRows)
{
    const QString folder = tree.dir(QStringLiteral("Photos"));
    for (int at = 0; at < 8; ++at)
        tree.file(QStringLiteral("Photos/p%1.pdf").arg(at), "%PDF");
    using Piece = FolderRuleRenamePattern::Piece;
    addRule(folder, {pdfs()}, FolderRule::Action::rename({{Piece::ofText(QStringLiteral("Scan ")), Piece::ofCounter(3, {})}}),
            [](FolderRule &made) {
                asking(made);
                made.nextCounter = 5;
            });
    windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    const auto destinations = [&] {
        QStringList texts;
        for (RuleElidedText *text : sheet->findChildren<RuleElidedText *>(QStringLiteral("rulePass.destination"))) {
            if (text->isVisible())
                texts.append(text->text());
        }
        return texts;
    };
    ASSERT_TRUE(waitUntil([&] { return destinations().size() == 7 && !destinations().contains(QStringLiteral("→ …")); }));
    EXPECT_EQ(destinations().front(), QStringLiteral("→ Scan 005.pdf"));
    EXPECT_EQ(destinations().back(), QStringLiteral("→ Scan 011.pdf"));
    QAbstractButton *seeAll = child(sheet, "rulePass.seeAll");
    ASSERT_TRUE(seeAll);
    seeAll->click();
    ASSERT_TRUE(waitUntil([&] { return destinations().size() == 8; }));
    EXPECT_EQ(destinations().back(), QStringLiteral("→ Scan 012.pdf"));
    EXPECT_FALSE(child(sheet, "rulePass.seeAll") && child(sheet, "rulePass.seeAll")->isVisible());
}

} // namespace wf::test

namespace wf::test {

// Tab reaches every control in reading order; each section is a group named by its rule and
// count, each row reads its name, size and destination.
TEST_F(FolderRulePassSheetTest, KeyboardAndScreenReaders)
{
    const QString folder = tree.dir(QStringLiteral("Many"));
    for (int at = 0; at < 9; ++at)
        tree.file(QStringLiteral("Many/m%1.pdf").arg(at), "%PDF");
    addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), [](FolderRule &made) {
        made.askBeforeRunning = true;
        made.hasRunWithPreview = true;
    });
    windowOn(folder);
    FolderRulePassSheet *sheet = sheetAfterTheDelay();
    ASSERT_TRUE(sheet);
    sheet->activateWindow();
    QStringList reached;
    QWidget *first = sheet->nextInFocusChain();
    for (QWidget *at = first; at && reached.size() < 20; at = at->nextInFocusChain()) {
        if (at->focusPolicy() & Qt::TabFocus && at->isVisibleTo(sheet) && at->isEnabled() && sheet->isAncestorOf(at))
            reached.append(at->objectName());
        if (at->nextInFocusChain() == first)
            break;
    }
    EXPECT_EQ(reached, (QStringList{QStringLiteral("rulePass.seeAll"), QStringLiteral("rulePass.stopAsking"),
                                    QStringLiteral("rulePass.notNow"), QStringLiteral("rulePass.confirm")}));

    QWidget *section = child<QWidget>(sheet, "rulePass.section");
    ASSERT_TRUE(section);
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(section);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("If extension pdf then move to PDFs, 9"));
    QWidget *row = child<QWidget>(sheet, "rulePass.row");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->accessibleName().endsWith(QStringLiteral(", 4 bytes, → PDFs"))) << row->accessibleName().toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child<QWidget>(sheet, "rulePass.confirm"))->text(QAccessible::Name),
              QStringLiteral("Move 9"));
}

} // namespace wf::test

namespace wf::test {

// The notes are rich text for their semibold parts: a name from outside (an application, a
// server) is escaped, so it reads as it was typed and changes nothing of the note.
TEST(FolderRulePassSheetNotes, NamesInTheNotesReadAsTyped)
{
    FolderRulesService::Match move;
    move.rule.id = QStringLiteral("M");
    move.rule.action = FolderRule::Action::moveToSubfolder(QStringLiteral("Old"));
    move.items = {FileItem::placeholderFor(QUrl::fromLocalFile(QStringLiteral("/nowhere/a.pdf")))};
    FolderRulesService::Match open = move;
    open.rule.id = QStringLiteral("O");
    open.rule.action = FolderRule::Action::openWith({}, QStringLiteral("<i>Viewer</i> & co"));
    FolderRulesService::Pass pass;
    pass.id = QUuid::createUuid();
    pass.folder = QUrl::fromLocalFile(QStringLiteral("/nowhere"));
    pass.matches = {move, open};
    FolderRulePassSheet sheet(pass, nullptr);
    auto *caveat = sheet.findChild<RuleNoteCard *>(QStringLiteral("rulePass.caveat"));
    ASSERT_TRUE(caveat);
    EXPECT_EQ(caveat->text(), QStringLiteral("Ctrl+Z will undo the rest, but open with <i>Viewer</i> & co cannot be undone: what "
                                             "leaves stays where it went."));
    const QList<QLabel *> labels = caveat->findChildren<QLabel *>();
    ASSERT_TRUE(std::ranges::any_of(labels, [](QLabel *label) {
        return label->text().contains(QStringLiteral("&lt;i&gt;Viewer&lt;/i&gt; &amp; co"));
    }));
    EXPECT_TRUE(std::ranges::none_of(labels, [](QLabel *label) { return label->text().contains(QStringLiteral("<i>")); }));
}

} // namespace wf::test

namespace wf::test {

// Return presses the focused button, the confirm button only when no button has the focus;
// Escape is "Not now" wherever the focus is.
TEST_F(FolderRulePassSheetTest, ReturnPressesTheFocusedButtonAndEscapeIsNotNow)
{
    struct Case {
        const char *name;
        const char *focused; ///< a button's name; none: no button has the focus
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool runs;
    };
    const Case cases[] = {
        {"Return on Not now", "rulePass.notNow", Qt::Key_Return, Qt::NoModifier, false},
        {"keypad Enter on Not now", "rulePass.notNow", Qt::Key_Enter, Qt::KeypadModifier, false},
        {"Return on the confirm button", "rulePass.confirm", Qt::Key_Return, Qt::NoModifier, true},
        {"Escape on the confirm button", "rulePass.confirm", Qt::Key_Escape, Qt::NoModifier, false},
        {"Return with no button focused", nullptr, Qt::Key_Return, Qt::NoModifier, true},
        {"Escape with no button focused", nullptr, Qt::Key_Escape, Qt::NoModifier, false},
    };
    const QString folder = fourPDFs();
    addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), asking);
    BrowserState *pane = windowOn(folder);
    for (const Case &c : cases) {
        // The four files in the folder again, and a sheet asking about them.
        for (const QString &name : QDir(folder + QStringLiteral("/PDFs")).entryList(QDir::Files))
            ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/PDFs/") + name, folder + u'/' + name)) << c.name;
        pane->reload();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->items().size() >= 4; }, 20000)) << c.name;
        runPassNow(pane, true);
        FolderRulePassSheet *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = qobject_cast<FolderRulePassSheet *>(sheets->sheet(Kind::rulePass));
            return sheet && sheet->isVisible();
        }, 30000)) << c.name;
        const qsizetype recorded = history->records(platform::fileUrl(folder)).size();
        if (c.focused)
            ASSERT_TRUE(focusOn(child(sheet, c.focused))) << c.name;
        else
            focusNoButton(sheet);
        typeKey(sheet, c.key, c.modifiers);
        // Ran: its record is stored once the run is over.
        EXPECT_EQ(waitUntil([&] { return history->records(platform::fileUrl(folder)).size() > recorded; }, c.runs ? 30000 : 500), c.runs)
            << c.name;
        drainPools();
        EXPECT_EQ(pdfsIn(folder).isEmpty(), c.runs) << c.name;
        EXPECT_EQ(pdfsIn(folder + QStringLiteral("/PDFs")).size(), c.runs ? 4 : 0) << c.name;
        EXPECT_FALSE(rules->pendingPass()) << c.name << ": answered either way";
        ASSERT_TRUE(waitUntil([&] { return !sheets->sheet(Kind::rulePass); }, 20000)) << c.name;
    }
}

} // namespace wf::test

namespace wf::test {

// Every route to a sheet: it takes the keyboard at once, so Escape closes it straight away, and
// the focus goes back to the control the person was at.
TEST_F(FolderRulePassSheetTest, ASheetTakesTheFocusWhenShownAndGivesItBack)
{
    const QString folder = fourPDFs();
    addRule(folder, {pdfs()}, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")), asking);
    BrowserState *pane = windowOn(folder);
    QWidget *host = hosts.back().get();
    auto *opener = new QPushButton(QStringLiteral("Organize This Folder…"), host);
    opener->show();
    auto *list = new FolderRulesList(platform::fileUrl(folder), pane, std::nullopt, host);
    list->setGeometry(0, 40, 600, 500);
    list->show();
    QAbstractButton *menu = list->findChild<QAbstractButton *>(QStringLiteral("rules.menu"));
    ASSERT_TRUE(menu);

    struct Route {
        const char *name;
        QWidget *from;
        Kind kind;
        std::function<void()> open;
    };
    const Route routes[] = {
        {"the folder opened", opener, Kind::rulePass, [&] { time->advanceBy(FolderRulesService::kPassDelay + 10ms); }},
        {"Rules › ⋯ › Run now", menu, Kind::rulePass, [&] { list->run(rulesList::MenuEntry::Command::runNow); }},
        {"the island's See how", opener, Kind::ruleEditor, [&] {
             FolderRulesService::EditorRequest request;
             request.id = QUuid::createUuid();
             request.folder = platform::fileUrl(folder);
             request.state = pane;
             request.prefill = FolderRulesService::suggestedRule(platform::fileUrl(folder)).value();
             rules->setPendingEditor(request);
         }},
    };
    for (const Route &route : routes) {
        ASSERT_TRUE(focusOn(route.from)) << route.name;
        if (route.kind == Kind::rulePass && std::string_view(route.name) == "the folder opened")
            rules->schedulePass(pane);
        route.open();
        QDialog *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = sheets->sheet(route.kind);
            return sheet && sheet->isVisible() && sheet->isActiveWindow() && QApplication::focusWidget()
                && sheet->isAncestorOf(QApplication::focusWidget());
        }, 30000)) << route.name << ": the sheet has the keyboard";
        typeKey(sheet, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !sheets->sheet(route.kind); }, 20000)) << route.name << ": Escape closed it";
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == route.from; }, 20000))
            << route.name << ": the focus is back on " << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        rules->setPendingPass(std::nullopt);
        rules->clearDeclinedPasses();
    }
}

} // namespace wf::test
