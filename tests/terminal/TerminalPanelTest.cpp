// The terminal panel under a real PaneView over a temporary tree, with a real bash: the pane and
// the shell follow each other, the header, the grip, closing, restarting and the mini layout.

#include "GitTestRepository.h"
#include "ShellUnderTest.h"
#include "TerminalScreenText.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/ProcessTable.h"
#include "settings/ShortcutSettings.h"
#include "support/WindowStateTest.h"
#include "terminal/GitStatusService.h"
#include "terminal/TerminalSession.h"
#include "terminal/widgets/TerminalChangesPane.h"
#include "terminal/widgets/TerminalPanel.h"
#include "terminal/widgets/TerminalPanelGit.h"
#include "terminal/widgets/TerminalPanelGitModel.h"
#include "terminal/widgets/TerminalRenderView.h"
#include "window/PaneSlot.h"
#include "window/TabContextMenuView.h"
#include "window/widgets/PaneView.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::waitUntil;

// The limit for waits on things that finish in their own time, such as the shell, git and the
// animation.
constexpr int kDeadline = 20000;

/// A git side that answers what the test sets and counts what the panel asks of it.
class RecordingGit final : public TerminalPanelGit
{
public:
    // Each instance enters itself in the static list and its destructor removes it, so the list
    // holds no pointer to a deleted object.
    explicit RecordingGit(QObject *parent) : TerminalPanelGit(parent) { made.push_back(this); }
    ~RecordingGit() override { std::erase(made, this); }

    // Repeated folders are kept too. The whole list shows how often the panel asked, and back() is
    // the folder it asked for last.
    void setFolder(const QUrl &folder) override { folders.push_back(folder); }
    void refresh() override { ++refreshes; }
    std::optional<TerminalGitSummary> summary() const override { return shown; }
    bool showsChanges() const override { return open; }
    bool fillsPanel() const override { return fills; }
    void toggleChanges() override
    {
        open = !open;
        // The signal comes after the flip, so a slot that calls showsChanges() already sees the
        // new state. setSummary keeps the same order.
        Q_EMIT changed();
    }
    QWidget *makeChangesPane(QWidget *parent) override
    {
        auto *pane = new QWidget(parent);
        pane->setObjectName(QStringLiteral("recordedChangesPane"));
        return pane;
    }
    void setSummary(std::optional<TerminalGitSummary> summary)
    {
        shown = std::move(summary);
        Q_EMIT changed();
    }

    static inline std::vector<RecordingGit *> made;
    std::vector<QUrl> folders;
    int refreshes = 0;
    // Empty until a test sets it, which stands for a folder outside a repository.
    std::optional<TerminalGitSummary> shown;
    bool open = false;
    bool fills = false;
};

// Gives each test a real bash with a home folder and prompt of its own, and a RecordingGit in
// place of the real git side. A test that wants the real one swaps the maker before it creates a
// Pane.
class TerminalPanelTest : public test::WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        env.set("HOME", home.tree.path());
        // A fixed prompt keeps the screen predictable. The file has to exist before a Pane is
        // built, because that starts the shell.
        home.tree.file(QStringLiteral(".bash_profile"), "PS1='$ '\n");
        defaults.setBool(QLatin1String(PaneView::kEmbeddedTerminalKey), true);
        // install() hands back the maker that was there before. It is kept so that TearDown can
        // restore it, also after a test has installed another one.
        m_maker = TerminalPanelGit::install([](QObject *parent) { return new RecordingGit(parent); });
    }
    void TearDown() override
    {
        TerminalPanelGit::install(m_maker);
        WindowStateTest::TearDown();
    }

    test::LoginShellOverride login{QStringLiteral("/bin/bash")};
    test::ShellHome home;
    // Members are destroyed in reverse order, so the environment goes before the home tree that
    // HOME points into.
    test::ScopedEnvironment env;

private:
    TerminalPanelGit::Maker m_maker;
};

/// A shown pane of a window whose only slot's dock is visible.
struct Pane {
    // The order of these members matters: the slot is taken from app and the view is built on the
    // slot. On destruction the view goes first, while the slot it shows still exists.
    AppState app;
    PaneSlot *slot;
    PaneView view;

    explicit Pane(const QUrl &folder) : app(folder), slot(app.panes().front()), view(slot)
    {
        slot->setTerminal(TerminalDock{true, 300});
        view.resize(1000, 700);
        view.show();
    }
    // Asked anew on each call, because switching tabs puts another BrowserState into the slot.
    BrowserState *state() { return slot->browser(); }
    TerminalPanel *panel() { return view.terminalPanel(); }
    // There is no panel while the dock is hidden, so this can be null, and pid() is -1 then.
    TerminalSession *session() { return panel() ? panel()->session() : nullptr; }
    // The cast holds just as long as the fixture's maker is installed. Tests that use the real git
    // model must not call this.
    RecordingGit *git() { return panel() ? static_cast<RecordingGit *>(panel()->git()) : nullptr; }
    pid_t pid() { return session() ? session()->pty().childPID : -1; }
    // Reads the working directory of the shell process itself, so the tests compare with where the
    // shell really is and not with what the panel believes.
    std::optional<QString> shellFolder() { return platform::ProcessTable::currentDirectory(pid()); }

    /// Waits until the shell runs at its prompt.
    bool ready()
    {
        // The session is fetched again on each check, so the wait also works while a panel or a
        // restarted shell is still to come.
        return waitUntil([&] { return session() && session()->isRunning() && session()->atPrompt(); }, kDeadline);
    }
    /// Types as the person does.
    void type(const QByteArray &bytes)
    {
        // The session hears of the input before the shell gets it, so it already knows about the
        // typed line when the shell answers.
        session()->noteInput(bytes);
        session()->pty().write(bytes);
    }
};

QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

TEST_F(TerminalPanelTest, AShellStartsInThePanesFolderAndFollowsItBothWays)
{
    const QString sub = tree.dir(QStringLiteral("a/sub"));
    const QString other = tree.dir(QStringLiteral("a/other"));
    Pane pane(folder());
    ASSERT_TRUE(pane.panel());
    ASSERT_TRUE(pane.ready());
    EXPECT_EQ(pane.shellFolder(), folder().toLocalFile());
    ASSERT_TRUE(pane.git());
    // Exactly one call: opening the panel must not announce the folder twice.
    EXPECT_EQ(pane.git()->folders, std::vector<QUrl>{folder()});
    EXPECT_TRUE(pane.panel()->terminalView());
    std::vector<QByteArray> typedBySession;
    // Collects the lines the session types on its own. What goes through type() does not land
    // here, so an entry means that the panel sent a cd.
    pane.session()->onTyped = [&](const QByteArray &line) { typedBySession.push_back(line); };

    // Shell to pane: one history entry, and no cd typed back.
    pane.type("cd sub\r");
    ASSERT_TRUE(waitUntil([&] { return pane.state()->currentURL() == local(sub); }, kDeadline));
    // Waits for the prompt again, so the check below is not made while the cd is still running.
    ASSERT_TRUE(pane.ready());
    EXPECT_TRUE(typedBySession.empty()) << typedBySession.front().constData();
    pane.state()->goBack();
    // One step back has to reach the first folder. A second entry for the same cd would leave the
    // pane in sub.
    EXPECT_EQ(pane.state()->currentURL(), folder());
    // Going back is a pane move like any other: the shell follows.
    EXPECT_TRUE(waitUntil([&] { return pane.shellFolder() == folder().toLocalFile(); }, kDeadline));

    // Pane to shell.
    pane.state()->navigate(local(other), true, false);
    EXPECT_TRUE(waitUntil([&] { return pane.shellFolder() == other; }, kDeadline));
    EXPECT_EQ(pane.git()->folders.back(), local(other));
}

TEST_F(TerminalPanelTest, APaneMoveTypesNothingWhileTheShellIsBusyOrItsLineHalfTyped)
{
    const QString sub = tree.dir(QStringLiteral("a/sub"));
    const QString other = tree.dir(QStringLiteral("a/other"));
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    std::vector<QByteArray> typedBySession;
    pane.session()->onTyped = [&](const QByteArray &line) { typedBySession.push_back(line); };

    pane.type("sleep 5\r");
    // The busy state must be seen before the pane moves. Otherwise the shell could still count as
    // being at its prompt and would rightly get a cd.
    ASSERT_TRUE(waitUntil([&] { return !pane.session()->atPrompt(); }, kDeadline));
    pane.state()->navigate(local(sub), true, false);
    EXPECT_TRUE(typedBySession.empty());
    EXPECT_EQ(pane.git()->folders.back(), local(sub)) << "the git side follows the pane anyway";
    // Ctrl+C ends the sleep, so the next part starts from a prompt.
    pane.type("\x03");
    ASSERT_TRUE(pane.ready());

    // No Return follows: the shell is at its prompt, but a cd typed now would be appended to this
    // text.
    pane.type("echo x");
    pane.state()->navigate(local(other), true, false);
    EXPECT_TRUE(typedBySession.empty()) << "a half-typed line";
    // Ctrl+U empties the line again. Otherwise the next check could pass because of the half-typed
    // text and not because of the page.
    pane.type("\x15");

    pane.state()->navigate(QUrl::fromLocalFile(QLatin1String(kVirtualPagePrefix) + QStringLiteral("Recents")), true, false);
    EXPECT_TRUE(typedBySession.empty()) << "a page is no folder";
    // None of the three moves reached the shell, so it is still where it started.
    EXPECT_EQ(pane.shellFolder(), folder().toLocalFile());
}

TEST_F(TerminalPanelTest, ATabSwitchAndTheMiniLayoutKeepTheShell)
{
    const QString second = tree.dir(QStringLiteral("b"));
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    // The process id tells the same shell from a new one that happens to run in the same folder.
    const pid_t pid = pane.pid();

    BrowserState *first = pane.state();
    pane.app.addTab(local(second));
    ASSERT_NE(pane.state(), first);
    ASSERT_TRUE(pane.panel());
    EXPECT_EQ(pane.pid(), pid) << "the same shell";
    // The panel survives the switch but has to point at the new tab's state, or it would go on
    // following the old tab.
    EXPECT_EQ(pane.panel()->state(), pane.state());
    EXPECT_TRUE(waitUntil([&] { return pane.shellFolder() == second; }, kDeadline));

    pane.view.setLayoutMode(LayoutMode::mini);
    ASSERT_TRUE(pane.panel());
    // The mini layout hides the panel without destroying it, which is how the shell lives on.
    EXPECT_FALSE(pane.panel()->isVisible());
    pane.view.setLayoutMode(LayoutMode::regular);
    ASSERT_TRUE(pane.panel());
    EXPECT_TRUE(pane.panel()->isVisible());
    EXPECT_EQ(pane.pid(), pid);
    EXPECT_TRUE(pane.session()->isRunning());
}

TEST_F(TerminalPanelTest, ClosingHangsTheShellUpAndReopeningStartsANewOne)
{
    const QString sub = tree.dir(QStringLiteral("a/sub"));
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    // Taken now, because the session can no longer be reached once the panel is closed.
    const pid_t pid = pane.pid();
    pane.panel()->closeButton()->click();
    // Closing clears the visible flag and leaves the 300 alone, so reopening can use it again.
    EXPECT_EQ(pane.slot->terminal(), (TerminalDock{false, 300}));
    EXPECT_FALSE(pane.panel());
    // A process that has ended but was not waited for keeps its entry in /proc. The entry goes
    // away when the process has been reaped as well.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, kDeadline)) << "hung up and reaped";

    // The pane moves while there is no shell, so the new one has to take the folder from the pane
    // and not from the shell before it.
    pane.state()->navigate(local(sub), true, false);
    pane.slot->setTerminal(TerminalDock{true, 300});
    ASSERT_TRUE(pane.ready());
    EXPECT_NE(pane.pid(), pid);
    EXPECT_EQ(pane.shellFolder(), sub);
}

TEST_F(TerminalPanelTest, AnExitedShellOffersANewOne)
{
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    // isVisibleTo asks whether the button would show if the panel did, so the answer does not
    // depend on the window being on screen.
    EXPECT_FALSE(pane.panel()->restartButton()->isVisibleTo(pane.panel()));
    pane.type("exit\r");
    ASSERT_TRUE(waitUntil([&] { return pane.session()->didExit(); }, kDeadline));
    auto *note = pane.panel()->findChild<QWidget *>(QStringLiteral("terminalExited"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->findChild<QLabel *>()->text() == QStringLiteral("Shell exited"));
    // The note takes the place of the terminal view. Code that holds the view must expect null
    // after an exit.
    EXPECT_FALSE(pane.panel()->terminalView());
    EXPECT_TRUE(pane.panel()->restartButton()->isVisibleTo(pane.panel()));

    auto *again = note->findChild<QAbstractButton *>(QStringLiteral("terminalStartAgain"));
    ASSERT_TRUE(again);
    again->click();
    ASSERT_TRUE(pane.ready());
    const pid_t second = pane.pid();
    EXPECT_FALSE(pane.panel()->restartButton()->isVisibleTo(pane.panel()));
    EXPECT_TRUE(pane.panel()->terminalView());
    // The header's button starts one too.
    pane.type("exit\r");
    ASSERT_TRUE(waitUntil([&] { return pane.session()->didExit(); }, kDeadline));
    pane.panel()->restartButton()->click();
    ASSERT_TRUE(pane.ready());
    EXPECT_NE(pane.pid(), second);
}

TEST_F(TerminalPanelTest, TheHeaderShowsTheFolderTheBranchAndTheChanges)
{
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    TerminalPanel *panel = pane.panel();
    RecordingGit *git = pane.git();
    EXPECT_FALSE(panel->branchChip()->isVisibleTo(panel)) << "outside a repository";
    EXPECT_FALSE(panel->changesChip()->isVisibleTo(panel));
    EXPECT_EQ(panel->folderChip()->toolTip(), folder().toLocalFile()) << "outside the home folder";

    // The numbers are changed files, added lines and removed lines. No changed files means no
    // changes chip, while the branch still shows.
    git->setSummary(TerminalGitSummary{QStringLiteral("main"), 0, 0, 0});
    EXPECT_TRUE(panel->branchChip()->isVisibleTo(panel));
    EXPECT_EQ(panel->branchChip()->accessibleName(), QStringLiteral("main"));
    EXPECT_FALSE(panel->changesChip()->isVisibleTo(panel)) << "a clean tree";

    git->setSummary(TerminalGitSummary{QStringLiteral("main"), 3, 10, 2});
    EXPECT_TRUE(panel->changesChip()->isVisibleTo(panel));
    EXPECT_EQ(panel->changesChip()->accessibleName(), QStringLiteral("3 changed files, 10 lines added, 2 removed"));
    EXPECT_EQ(panel->changesChip()->toolTip(), QStringLiteral("Uncommitted changes"));

    // The changes pane opens beside the terminal: the larger of 62 % of the card and 360. The
    // terminal gives way in 0.18 s, easing in and out, from its whole width.
    const int whole = panel->terminalView()->width();
    panel->changesChip()->click();
    ASSERT_TRUE(panel->changesPane());
    QVariantAnimation *split = panel->splitAnimation();
    EXPECT_EQ(split->state(), QAbstractAnimation::Running);
    EXPECT_EQ(split->duration(), 180);
    EXPECT_EQ(split->easingCurve().type(), QEasingCurve::InOutQuad);
    // The changes pane has its final width at once, and the terminal is the part that moves.
    EXPECT_EQ(panel->terminalView()->width(), whole) << "the terminal does not jump";
    const int card = panel->card()->width();
    // At a view width of 1000 the card is 980 wide, and 0.62 * 980 = 607.6 rounds to 608.
    EXPECT_EQ(panel->changesPane()->width(), std::max(int(std::lround(0.62 * card)), 360));
    ASSERT_TRUE(waitUntil([&] { return split->state() == QAbstractAnimation::Stopped; }, kDeadline));
    // One pixel stays between the two: 980 - 608 - 1 = 371.
    EXPECT_EQ(panel->terminalView()->width(), card - panel->changesPane()->width() - 1);
    // At 520 the card is 500, and 62 % of it would be 310, so the minimum of 360 applies. At 1020
    // the card is 1000 and the share is 620. A resize with the pane open takes effect without
    // waiting for an animation.
    for (const auto &[width, expected] : {std::pair{520, 360}, std::pair{1020, 620}}) {
        pane.view.resize(width, 700);
        ASSERT_EQ(panel->card()->width(), width - 20);
        EXPECT_EQ(panel->changesPane()->width(), expected) << width;
        EXPECT_EQ(panel->terminalView()->width(), width - 20 - expected - 1);
    }
    panel->changesChip()->click();
    // The pane is gone at once, although the terminal is still growing into its place.
    EXPECT_FALSE(panel->changesPane());
    EXPECT_EQ(split->state(), QAbstractAnimation::Running) << "closing gives the width back as gradually";
    ASSERT_TRUE(waitUntil([&] { return split->state() == QAbstractAnimation::Stopped; }, kDeadline));
    EXPECT_EQ(panel->terminalView()->width(), panel->card()->width());

    // A change that does not come from the chip takes effect at once.
    git->toggleChanges();
    EXPECT_NE(split->state(), QAbstractAnimation::Running);
    EXPECT_EQ(panel->terminalView()->width(), panel->card()->width() - panel->changesPane()->width() - 1);
}

TEST_F(TerminalPanelTest, WithTheGitModelARealRepositoryShowsItsBranchChangesAndPane)
{
    // The recording maker is replaced by the real model. This has to happen before the Pane is
    // created, and TearDown puts the original maker back.
    TerminalPanelGit::install({});
    installTerminalPanelGit();
    test::TempTree repo;
    test::TempTree config;
    // Points git at a configuration of the test's own, so that the settings of the person running
    // it have no effect. A commit also needs a name and an address.
    env.set("GIT_CONFIG_GLOBAL", config.file(QStringLiteral("gitconfig"), "[user]\n\tname = T\n\temail = t@example.invalid\n"));
    const auto git = [&](const QStringList &arguments) {
        const test::ProcessResult result = test::run(QStringLiteral("git"), QStringList{"-C", repo.path()} + arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    };
    // Naming the branch makes the label independent of git's default.
    git({"init", "-q", "-b", "trunk"});
    repo.file(QStringLiteral("a.txt"), "one\ntwo\n");
    repo.file(QStringLiteral("b.txt"), "x\n");
    git({"add", "a.txt", "b.txt"});
    git({"commit", "-q", "-m", "first"});
    // a.txt gains two lines and loses one, b.txt gains one and loses one. That is the 3 added and
    // 2 removed expected below.
    repo.file(QStringLiteral("a.txt"), "one\nthree\nfour\n");
    repo.file(QStringLiteral("b.txt"), "y\n");

    Pane pane(local(repo.path()));
    ASSERT_TRUE(pane.ready());
    TerminalPanel *panel = pane.panel();
    ASSERT_TRUE(waitUntil([&] { return panel->branchChip()->isVisibleTo(panel) && panel->changesChip()->isVisibleTo(panel); }, kDeadline));
    EXPECT_EQ(panel->branchChip()->accessibleName(), QStringLiteral("trunk"));
    EXPECT_EQ(panel->changesChip()->accessibleName(), QStringLiteral("2 changed files, 3 lines added, 2 removed"));
    panel->changesChip()->click();
    EXPECT_TRUE(waitUntil([&] { return panel->findChild<TerminalChangesPane *>() != nullptr; }, kDeadline)) << "the model's own pane";
}

TEST_F(TerminalPanelTest, ACdIntoADownloadedRepositoryWritesNothingAndRunsNothingOfIt)
{
    TerminalPanelGit::install({});
    installTerminalPanelGit();
    test::TempTree config;
    env.set("GIT_CONFIG_GLOBAL", config.file(QStringLiteral("gitconfig"), "[user]\n\tname = T\n\temail = t@example.invalid\n"));
    // Keeps git from searching above the test tree for a repository when it is asked about a plain
    // folder inside it.
    env.set("GIT_CEILING_DIRECTORIES", tree.path());
    const QString repo = tree.dir(QStringLiteral("a/downloaded"));
    const auto git = [&](const QStringList &arguments) {
        const test::ProcessResult result = test::run(QStringLiteral("git"), QStringList{"-C", repo} + arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    };
    git({"init", "-q", "-b", "trunk"});
    tree.file(QStringLiteral("a/downloaded/same.txt"), "kept\n");
    tree.file(QStringLiteral("a/downloaded/edited.txt"), "one\n");
    git({"add", "same.txt", "edited.txt"});
    git({"commit", "-q", "-m", "first"});
    // The marker and the scripts live in a tree of their own, outside the repository being
    // watched.
    const QString marker = config(QStringLiteral("marker"));
    // Done after the commit, because the git commands above would otherwise run into what is set
    // up here.
    test::armRepository(repo, config.dir(QStringLiteral("scripts")), marker);
    // The file gets an old time stamp while its content stays the same. Git then has to read it to
    // see that nothing changed, and an ordinary git status would write the refreshed time into
    // .git/index.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(repo + QStringLiteral("/same.txt")).constData(), old, 0), 0);
    tree.file(QStringLiteral("a/downloaded/edited.txt"), "two\n");

    // Starts when the setup is complete, so the test's own git commands are not counted as writes.
    test::RepositoryWatch watch(repo);
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    TerminalPanel *panel = pane.panel();
    pane.type("cd downloaded\r");
    ASSERT_TRUE(waitUntil([&] { return panel->changesChip()->isVisibleTo(panel); }, kDeadline));
    EXPECT_TRUE(panel->changesChip()->accessibleName().startsWith(QStringLiteral("1 changed file,")))
        << panel->changesChip()->accessibleName().toStdString() << ": the touched file is no change";
    panel->changesChip()->click();
    ASSERT_TRUE(waitUntil([&] { return panel->findChild<TerminalChangesPane *>() != nullptr; }, kDeadline));
    auto *changes = panel->findChild<TerminalChangesPane *>();
    // One card for edited.txt. The touched file must not show up here either.
    ASSERT_TRUE(waitUntil([&] { return changes->cards().size() == 1; }, kDeadline));
    // The badges of the pane the shell took along.
    ASSERT_TRUE(waitUntil([&] { return pane.state()->currentURL() == local(repo); }, kDeadline));
    // The result is not needed. The call is made for its side effects, which the checks below
    // would notice.
    GitStatusService::statuses(repo);

    EXPECT_FALSE(QFile::exists(marker)) << "a program the repository names ran";
    EXPECT_EQ(watch.touched(), QStringList()) << "something wrote into .git";
    EXPECT_TRUE(watch.indexKept());
}

TEST_F(TerminalPanelTest, WhatTheShellPrintsAtItsStartStaysInSight)
{
    // Replaces the fixture's profile before the shell starts. stty size prints the rows and
    // columns the shell was given at that moment.
    home.tree.file(QStringLiteral(".bash_profile"), "echo \"greeting $(stty size)\"\necho second line\nPS1='$ '\n");
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    TerminalRenderView *view = pane.panel()->terminalView();
    ASSERT_TRUE(view);
    const int rows = view->visibleRows();
    // With 24 rows or more the test would prove nothing, as output laid out for the default size
    // would fit as well.
    ASSERT_LT(rows, 24) << "the panel should be shorter than the default terminal";
    const TerminalBuffer &screen = pane.session()->emulator().screen();
    ASSERT_TRUE(waitUntil([&] { return test::screenRow(screen, 2) == "$"; }, kDeadline))
        << test::screenRow(screen, 0) << " / " << test::screenRow(screen, 1) << " / " << test::screenRow(screen, 2);
    // The shell was told the view's size before it printed anything.
    EXPECT_EQ(test::screenRow(screen, 0), "greeting " + std::to_string(rows) + ' ' + std::to_string(view->visibleColumns()));
    EXPECT_EQ(test::screenRow(screen, 1), "second line");
    EXPECT_EQ(test::screenRow(screen, 2), "$");
    // A terminal that started at the default size and shrank afterwards could have pushed the
    // first lines out of sight.
    EXPECT_EQ(screen.scrollbackCount(), 0);
}

TEST_F(TerminalPanelTest, ARepositoryGitRefusesSaysWhyInsteadOfShowingNothing)
{
    Pane pane(folder());
    ASSERT_TRUE(pane.ready());
    TerminalPanel *panel = pane.panel();
    RecordingGit *git = pane.git();
    TerminalGitSummary refused;
    // The branch stays empty and the counts are left alone, so this flag is what makes the chip
    // appear.
    refused.refused = true;
    git->setSummary(refused);
    EXPECT_FALSE(panel->branchChip()->isVisibleTo(panel));
    ASSERT_TRUE(panel->changesChip()->isVisibleTo(panel));
    EXPECT_EQ(panel->changesChip()->accessibleName(), QStringLiteral("Git won't read this repository: it belongs to another user"));
    EXPECT_TRUE(panel->changesChip()->toolTip().contains(QStringLiteral("safe.directory")));
    EXPECT_FALSE(panel->changesChip()->isEnabled()) << "there are no changes to open";
    // click() does nothing on a disabled button, so the changes stay closed.
    panel->changesChip()->click();
    EXPECT_FALSE(git->open);
    // A readable repository afterwards gets the chip back as it was.
    git->setSummary(TerminalGitSummary{QStringLiteral("main"), 1, 2, 3});
    EXPECT_TRUE(panel->changesChip()->isEnabled());
    // The explanation of the refusal must not stay behind on a chip that shows changes again.
    EXPECT_EQ(panel->changesChip()->toolTip(), QStringLiteral("Uncommitted changes"));
}

TEST_F(TerminalPanelTest, FolderLabels)
{
    const QString homeFolder = QStringLiteral("/home/ann");
    const QString recents = QLatin1String(kVirtualPagePrefix) + QStringLiteral("Recents");
    struct Case {
        QUrl url;
        QString title;
        QString label;
    };
    // The home folder is matched as a whole path component, so /home/annex does not become ~ex. A
    // local folder ignores the title. A server folder shows it, and without one shows the last
    // part of its path. A control character is shown as 0x2400 plus its code, so a line feed
    // becomes U+240A. DEL has its own picture, U+2421, and U+0085 has none and becomes U+FFFD.
    const Case cases[] = {
        {local(homeFolder), {}, QStringLiteral("~")},
        {local(homeFolder + QStringLiteral("/sub")), {}, QStringLiteral("~/sub")},
        {local(QStringLiteral("/home/annex")), {}, QStringLiteral("/home/annex")},
        {local(QStringLiteral("/tmp")), QStringLiteral("ignored"), QStringLiteral("/tmp")},
        {local(recents), {}, *virtualPageTitle(local(recents))},
        {QUrl(QStringLiteral("sftp://host/srv/www/")), QStringLiteral("ann@host: /srv/www"), QStringLiteral("ann@host: /srv/www")},
        {QUrl(QStringLiteral("sftp://host/srv/www/")), {}, QStringLiteral("www")},
        // Control characters show as their pictures, on one line.
        {local(homeFolder + QStringLiteral("/two\nlines\tand\x7f")), {}, QStringLiteral("~/two\u240Alines\u2409and\u2421")},
        {QUrl(QStringLiteral("sftp://host/srv/")), QStringLiteral("ann@host:\r\n\u0085x"), QStringLiteral("ann@host:\u240D\u240A\uFFFDx")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalPanel::folderLabel(c.url, homeFolder, c.title), c.label) << qPrintable(c.url.toString());
}

TEST_F(TerminalPanelTest, AServerPaneStartsTheShellAtHomeAndBecomingActiveRefreshesGit)
{
    Pane pane(QUrl(QStringLiteral("sftp://host.invalid/srv/")));
    ASSERT_TRUE(pane.ready());
    // A folder on a server is no directory the shell could start in, so it falls back to HOME.
    EXPECT_EQ(pane.shellFolder(), home.tree.path());
    EXPECT_FALSE(pane.panel()->branchChip()->isVisibleTo(pane.panel()));
    // The doubled backslashes reach the shell as \033 and \007, and printf turns them into the
    // bytes that set the title. Raw bytes sent here would arrive as key presses instead.
    pane.type("printf '\\033]0;remote title\\007'\r");
    EXPECT_TRUE(waitUntil([&] { return pane.panel()->folderChip()->toolTip() == QStringLiteral("remote title"); }, kDeadline));

    const int before = pane.git()->refreshes;
    // Emitted by hand, so the test does not depend on the desktop really activating the
    // application. The refresh is expected before the emit returns.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(pane.git()->refreshes, before + 1);
    // A finished command refreshes it too.
    pane.type("true\r");
    EXPECT_TRUE(waitUntil([&] { return pane.git()->refreshes == before + 2; }, kDeadline));
}

TEST_F(TerminalPanelTest, TheCloseButtonNamesTheToggleShortcut)
{
    Pane pane(folder());
    ASSERT_TRUE(pane.panel());
    EXPECT_EQ(pane.panel()->closeButton()->toolTip(), QStringLiteral("Hide Terminal Panel (Ctrl+Alt+Shift+T)"));
    // The icon button has no text of its own to read out, so the accessible name has to follow the
    // tooltip.
    EXPECT_EQ(pane.panel()->closeButton()->accessibleName(), pane.panel()->closeButton()->toolTip());
    EXPECT_EQ(pane.panel()->closeButton()->objectName(), QStringLiteral("terminal.close"));
    // A person who took the shortcut away.
    ShortcutSettings::shared().clearBinding(CommandID::toggleTerminal);
    ASSERT_EQ(TabContextMenuView::shortcutText(CommandID::toggleTerminal), QString());
    // The parentheses stay when there is no shortcut. The same panel is asked before and after, so
    // the text has to follow the settings without a new panel.
    EXPECT_EQ(pane.panel()->closeButton()->toolTip(), QStringLiteral("Hide Terminal Panel ()"));
    // The settings object is shared, so the cleared shortcut would otherwise carry over into other
    // tests.
    ShortcutSettings::shared().resetForTesting();
    EXPECT_EQ(pane.panel()->closeButton()->toolTip(), QStringLiteral("Hide Terminal Panel (Ctrl+Alt+Shift+T)"));
}

TEST_F(TerminalPanelTest, ACdTypedInTheShellLeavesTheKeyboardInTheTerminal)
{
    const QString sub = tree.dir(QStringLiteral("a/sub"));
    tree.file(QStringLiteral("a/sub/x.txt"), "x");
    Pane pane(folder());
    pane.view.activateWindow();
    // Without an active window QApplication::focusWidget() is null, and none of the focus checks
    // could hold.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane.view));
    ASSERT_TRUE(pane.ready());
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == pane.panel()->terminalView(); }, kDeadline));
    pane.type("cd sub\r");
    // The pane loads the folder it was moved to, and its content offers to take the keyboard.
    ASSERT_TRUE(waitUntil([&] { return pane.state()->listedURL() == local(sub); }, kDeadline));
    ASSERT_TRUE(waitUntil([&] { return pane.view.findChild<QAbstractScrollArea *>() != nullptr; }, kDeadline));
    EXPECT_EQ(QApplication::focusWidget(), pane.panel()->terminalView());
}

TEST_F(TerminalPanelTest, CtrlTabLeavesTheTerminalForTheHeaderButtons)
{
    Pane pane(folder());
    pane.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane.view));
    ASSERT_TRUE(pane.ready());
    TerminalPanel *panel = pane.panel();
    pane.git()->setSummary(TerminalGitSummary{QStringLiteral("main"), 2, 4, 1});
    TerminalRenderView *terminal = panel->terminalView();
    ASSERT_TRUE(terminal);
    terminal->setFocus();
    ASSERT_TRUE(waitUntil([&] { return terminal->hasFocus(); }, kDeadline));
    // The stops in the order Tab visits them. The branch chip is visible too but is not among
    // them.
    EXPECT_EQ(panel->headerStops(), (QList<QWidget *>{panel->changesChip(), panel->closeButton()}));

    // Tab is the shell's: it completes, the keyboard stays.
    QTest::keyClick(terminal, Qt::Key_Tab);
    EXPECT_TRUE(terminal->hasFocus());
    QTest::keyClick(terminal, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(panel->changesChip()->hasFocus()) << "Ctrl+Tab goes to the first of the header's buttons";
    terminal->setFocus();
    // Qt reports Shift+Tab as Key_Backtab, so the backward direction has to be sent as that key.
    QTest::keyClick(terminal, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(panel->closeButton()->hasFocus()) << "Ctrl+Shift+Tab to the last";

    // Without changes the first stop is the close button.
    pane.git()->setSummary(TerminalGitSummary{QStringLiteral("main"), 0, 0, 0});
    terminal->setFocus();
    QTest::keyClick(terminal, Qt::Key_Tab, Qt::ControlModifier);
    // The hidden changes chip has dropped out of the stops, so the first and the last stop are now
    // the same button.
    EXPECT_TRUE(panel->closeButton()->hasFocus());
    EXPECT_FALSE(terminal->accessibleDescription().isEmpty()) << "a screen reader hears the way out";
}

} // namespace
} // namespace wf
