// The address bar's key and mouse monitors on real widgets: which keys act on the bar and
// which reach the focused widget, window actions bound to the same keys, presses elsewhere in
// the window, other windows, and when the monitors come and go.
#include "window/widgets/AddressBarMonitor.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "window/BreadcrumbModel.h"
#include "window/TypedPathHistory.h"
#include "window/widgets/AddressEditorRow.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/HistoryDropdown.h"

#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"
#include "ui/ThemeTestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QStringListModel>
#include <QtGui/QAction>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// Counts the key presses and mouse presses a widget itself receives.
class Counter : public QObject
{
public:
    // The filter sits on the watched object itself, so a press that is swallowed before delivery
    // leaves both counts at 0. Qt drops the filter when the counter is destroyed, which lets a
    // counter live on the stack of a test.
    explicit Counter(QObject *watched) { watched->installEventFilter(this); }
    int keys = 0;
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The modifiers' own presses that QTest sends before a chord are not the key.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
                ++keys;
        }
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        // Returning false passes the event on, so counting never changes what the widget does with
        // it.
        return false;
    }
};

/// A window with a bar, a line edit and a list, shown and active.
struct Window {
    // The pane is borrowed and must outlive the window. The bar, the field and the list are
    // children of `top`, which deletes them; the three pointers own nothing.
    explicit Window(BrowserState &pane)
    {
        top.resize(700, 640);
        bar = new Breadcrumb(&pane, nullptr, &top);
        // The monitor test compares the capsule's rectangle with these four numbers and presses at
        // points chosen around them, so a change here has to be made there too.
        bar->setGeometry(20, 10, 600, 36);
        field = new QLineEdit(&top);
        field->setGeometry(20, 500, 200, 24);
        list = new QListView(&top);
        // The model gets the list as its parent because setModel() does not take ownership.
        list->setModel(new QStringListModel({QStringLiteral("one"), QStringLiteral("two")}, list));
        list->setGeometry(300, 500, 300, 120);
        // With this policy a right press on the list ends in customContextMenuRequested, which a
        // test spies on to see that the press still arrived.
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        top.show();
        activate();
    }
    void activate()
    {
        // A window shown just before is activated by the platform a turn later: let that
        // happen first, or it would take the activation back.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        top.activateWindow();
        top.windowHandle()->requestActivate();
        QApplication::setActiveWindow(&top);
        // Waits for both the widget's and the GUI layer's view of the active window, since the two
        // can change at different moments.
        EXPECT_TRUE(waitUntil([&] { return top.isActiveWindow() && QGuiApplication::focusWindow() == top.windowHandle(); }));
    }
    // The model is reached through the bar, so neither this nor the helpers below may be called
    // once a test has deleted the bar.
    BreadcrumbModel &model() const { return *bar->model(); }
    QLineEdit *editorField() const { return bar->editorRow()->field(); }
    /// The history panel, open and done fading in, with its filter field focused.
    QLineEdit *openPanel()
    {
        model().historyClicked();
        // The dropdown can still be null just after the click, so the pointer is tested before it
        // is used.
        EXPECT_TRUE(waitUntil([&] { return bar->dropdown() && bar->dropdown()->isVisible() && bar->dropdown()->isSettled(); }));
        QLineEdit *filter = bar->dropdown()->filterField();
        EXPECT_TRUE(waitUntil([&] { return filter->hasFocus(); }));
        return filter;
    }
    QLineEdit *startEditing()
    {
        model().beginEditing();
        EXPECT_TRUE(waitUntil([&] { return editorField()->hasFocus(); }));
        return editorField();
    }
    QWidget top;
    Breadcrumb *bar;
    QLineEdit *field;
    QListView *list;
};

// Runs each test on one pane and a known history. Both the recorded paths and the expected URLs
// come from `folder`, so the comparisons are between paths of the same canonical form.
class AddressBarMonitorTest : public ThemeServiceTest
{
protected:
    void SetUp() override
    {
        ThemeServiceTest::SetUp();
        remember();
    }
    /// Five remembered folders, recent-5 the newest, and nothing else.
    void remember()
    {
        // Clearing first makes the call repeatable: the table test calls it before each case and
        // gets the same five rows, whatever the case before left in the history.
        TypedPathHistory::clear();
        recents.clear();
        for (int i = 1; i <= 5; ++i) {
            const QString path = folder(QStringLiteral("recent-%1").arg(i));
            TypedPathHistory::record(path);
            // Prepending mirrors the newest-first order: after the loop recents[0] is recent-5,
            // recents[2] is recent-3 and recents[4] is recent-1.
            recents.prepend(path);
        }
    }
    void TearDown() override
    {
        // Path lookups run on a pool, so they are drained before the fixture's members go away.
        drainPools();
        // No event loop runs between tests, so objects given to deleteLater() are freed here by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeServiceTest::TearDown();
    }
    QString folder(const QString &name) { return platform::canonicalPath(tree.dir(name)); }

    // These members are initialised in the order written: `here` needs the tree, and `pane` needs
    // `here`.
    TempTree tree;
    QString here = folder(QStringLiteral("here"));
    BrowserState pane{platform::fileUrl(here)};
    /// Newest first, as the panel lists them.
    QStringList recents;
};

TEST_F(AddressBarMonitorTest, KeysActOnTheBarOrReachTheFocusedWidget)
{
    struct Case {
        const char *name;
        /// Opens the panel or starts editing; gives the widget that has the keyboard.
        std::function<QLineEdit *(Window &)> prepare;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(Window &)> expect;
        // True when the press must reach the focused widget, false when the bar must take it
        // first.
        bool targetSeesKey;
    };
    const auto panel = [](Window &w) { return w.openPanel(); };
    const auto editing = [](Window &w) { return w.startEditing(); };
    // Takes a zero-based row while the keys count from 1, so Ctrl+1 is checked with wentTo(0).
    const auto wentTo = [this](int row) {
        return [this, row](Window &w) {
            EXPECT_EQ(pane.currentURL(), platform::fileUrl(recents[row]));
            EXPECT_FALSE(w.model().showingHistory());
        };
    };
    // Expects a key that the bar let pass: the pane has not moved and the panel is still open.
    const auto stayed = [this](Window &w) {
        EXPECT_EQ(pane.currentURL(), platform::fileUrl(here));
        EXPECT_TRUE(w.model().showingHistory());
    };
    std::vector<Case> cases = {
        {"Escape with the panel open", panel, Qt::Key_Escape, Qt::NoModifier,
         [](Window &w) { EXPECT_FALSE(w.model().showingHistory()); }, false},
        {"Escape while editing", editing, Qt::Key_Escape, Qt::NoModifier,
         [](Window &w) { EXPECT_FALSE(w.model().editing()); }, false},
        {"Ctrl+6 with five Recents", panel, Qt::Key_6, Qt::ControlModifier, stayed, true},
        {"Ctrl+Shift+1", panel, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier, wentTo(0), false},
        {"Return without a highlight", editing, Qt::Key_Return, Qt::NoModifier,
         [this](Window &w) {
             ASSERT_TRUE(waitUntil([&] { return !w.model().lookingUp(); })) << "the typed path is looked up on the pool";
             EXPECT_FALSE(w.model().editing()) << "the field's own submit went to the typed folder";
             EXPECT_EQ(pane.currentURL(), platform::fileUrl(recents[2]));
         },
         true},
        {"Return on a highlighted row", editing, Qt::Key_Return, Qt::NoModifier,
         [this](Window &w) {
             // The highlight was on row 0, yet the target is recents[4]: rows are numbered within
             // the matches for the typed "recent-1", not within the full list.
             EXPECT_EQ(pane.currentURL(), platform::fileUrl(recents[4]));
             EXPECT_FALSE(w.model().editing());
             EXPECT_EQ(w.model().highlightedIndex(), std::nullopt);
         },
         false},
        {"Backspace with a chip", editing, Qt::Key_Backspace, Qt::NoModifier,
         [](Window &w) {
             EXPECT_FALSE(w.model().chippedCommand());
             EXPECT_EQ(w.model().draftPath(), QStringLiteral("git")) << "the keyword comes back whole";
             EXPECT_EQ(w.editorField()->text(), QStringLiteral("git"));
         },
         false},
        {"Backspace without a chip", editing, Qt::Key_Backspace, Qt::NoModifier,
         [](Window &w) { EXPECT_EQ(w.model().draftPath(), QStringLiteral("ab")); }, true},
        {"Down with the panel", panel, Qt::Key_Down, Qt::NoModifier,
         [](Window &w) { EXPECT_EQ(w.model().highlightedIndex(), 0); }, false},
        {"Up with the panel", panel, Qt::Key_Up, Qt::NoModifier,
         [](Window &w) { EXPECT_EQ(w.model().highlightedIndex(), 4); }, false},
        {"Down with no dropdown", editing, Qt::Key_Down, Qt::NoModifier,
         [](Window &w) { EXPECT_EQ(w.model().highlightedIndex(), std::nullopt); }, true},
        {"a letter in the panel", panel, Qt::Key_A, Qt::NoModifier,
         [](Window &w) { EXPECT_EQ(w.model().historyFilter(), QStringLiteral("a")); }, true},
    };
    // Adds one case for each of the five rows. Digit 3, for example, becomes Key_3 and must open
    // recents[2], which is recent-3.
    for (int digit = 1; digit <= 5; ++digit)
        cases.push_back({"Ctrl with a digit", panel, Qt::Key(Qt::Key_1 + digit - 1), Qt::ControlModifier, wentTo(digit - 1), false});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pane is shared by the cases, and several of them navigate. Going back first keeps
        // `stayed` and `wentTo` from reading the result of an earlier case.
        pane.navigate(platform::fileUrl(here), true, false);
        remember();
        // A new window for each case starts with the panel closed, no draft and no highlight.
        Window w(pane);
        QLineEdit *target = c.prepare(w);
        ASSERT_TRUE(target);
        const std::string name = c.name;
        if (name == "Return without a highlight") {
            target->setText(recents[2]);
            // QLineEdit::setText() does not emit textEdited, so the model is given the draft
            // directly.
            w.model().draftChanged(recents[2]);
        } else if (name == "Return on a highlighted row") {
            QTest::keyClicks(target, QStringLiteral("recent-1"));
            ASSERT_TRUE(w.model().dropdownVisible());
            QTest::keyClick(target, Qt::Key_Down);
            ASSERT_EQ(w.model().highlightedIndex(), 0);
        } else if (name == "Backspace with a chip") {
            // The third letter turns the keyword into a chip and leaves the draft empty, which is
            // the state in which Backspace removes the chip.
            QTest::keyClicks(target, QStringLiteral("git"));
            ASSERT_TRUE(w.model().chippedCommand());
        } else if (name == "Backspace without a chip") {
            QTest::keyClicks(target, QStringLiteral("abc"));
        }
        // Created after the preparation, so the letters and the Down typed there are not counted
        // as the key under test.
        Counter counter(target);
        QTest::keyClick(target, c.key, c.modifiers);
        c.expect(w);
        EXPECT_EQ(counter.keys > 0, c.targetSeesKey);
    }
}

TEST_F(AddressBarMonitorTest, ALayoutsDigitKeyCountsByItsPosition)
{
    Window w(pane);
    QLineEdit *filter = w.openPanel();
    // Ctrl with the key that carries "é" and "2" on a French layout: X key code 11.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Eacute, Qt::ControlModifier, 11, 0, 0, QStringLiteral("é"));
    // The event is built by hand because QTest::keyClick() takes no native scan code. Code 11
    // stands for digit 2 (11 - 9), so the second row, recents[1], must open although the Qt key is
    // no digit.
    QApplication::sendEvent(filter, &press);
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(recents[1]));
    EXPECT_FALSE(w.model().showingHistory());
}

// Tells the two runs apart: the parent test skips when this variable is set and the child test
// skips when it is not. The child therefore never starts a further child, and an ordinary run does
// not touch the keyboard layout.
const char kFrenchKeysChild[] = "WF_ADDRESS_BAR_FRENCH_KEYS_CHILD";

TEST_F(AddressBarMonitorTest, FrenchLayoutUnderX)
{
    if (qEnvironmentVariableIsSet(kFrenchKeysChild))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    if (!hasProgram(QStringLiteral("setxkbmap")))
        GTEST_SKIP() << "setxkbmap is not installed";
    // The string names the test below and has to be renamed together with it.
    expectPassesUnderXvfb(kFrenchKeysChild, QStringLiteral("AddressBarMonitorTest.FrenchLayoutChild"));
}

TEST_F(AddressBarMonitorTest, FrenchLayoutChild)
{
    if (!qEnvironmentVariableIsSet(kFrenchKeysChild))
        GTEST_SKIP() << "runs under Xvfb, started by AddressBarMonitorTest.FrenchLayoutUnderX";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The layout belongs to the whole X display, so it is changed on the child's own server and
    // not on the one the user types on.
    ASSERT_EQ(QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("fr")}), 0);
    Window w(pane);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.top));
    w.top.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return w.top.isActiveWindow(); }));
    w.openPanel();
    // "eacute" is the unshifted symbol of the key that carries "2" on this layout.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+eacute")});
    // The key travels through the X server and arrives by the event loop, so the result has to be
    // waited for. Unlike the hand-made event above, it carries the key code the platform reports.
    EXPECT_TRUE(waitUntil([&] { return pane.currentURL() == platform::fileUrl(recents[1]); }))
        << qPrintable(pane.currentURL().toString());
    EXPECT_FALSE(w.model().showingHistory());
}

TEST_F(AddressBarMonitorTest, WindowActionsWaitWhileTheBarHasTheKeys)
{
    Window w(pane);
    auto *escape = new QAction(&w.top);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    auto *first = new QAction(&w.top);
    first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    // An action's shortcut works in a window once the action is added to a widget there; having
    // the window as parent is not enough.
    w.top.addActions({escape, first});
    QSignalSpy escapes(escape, &QAction::triggered), firsts(first, &QAction::triggered);

    // startEditing() runs before the click, as its argument, so the key is sent once the editor
    // field has the focus.
    QTest::keyClick(w.startEditing(), Qt::Key_Escape);
    EXPECT_FALSE(w.model().editing());
    QTest::keyClick(w.openPanel(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(recents[0]));
    QTest::keyClick(w.openPanel(), Qt::Key_Escape);
    EXPECT_FALSE(w.model().showingHistory());
    // Checked once for the three presses above: two Escapes and one Ctrl+1 went to the bar, and
    // neither action fired.
    EXPECT_EQ(escapes.count(), 0);
    EXPECT_EQ(firsts.count(), 0);

    // Both closed: the window's actions have their keys again.
    w.list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return w.list->hasFocus(); }));
    QTest::keyClick(w.list, Qt::Key_Escape);
    QTest::keyClick(w.list, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(escapes.count(), 1);
    EXPECT_EQ(firsts.count(), 1);
}

TEST_F(AddressBarMonitorTest, PressesElsewhereEndEditingAndStillArrive)
{
    Window w(pane);
    // A list receives its mouse presses on the viewport, so the counter watches that and not the
    // list itself.
    Counter onList(w.list->viewport());
    QSignalSpy menus(w.list, &QWidget::customContextMenuRequested);
    QWidget other;
    other.resize(300, 200);
    auto *otherList = new QListView(&other);
    otherList->setGeometry(0, 0, 300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // Showing the second window may have taken the activation, and a press while the bar's window
    // is inactive does not end editing.
    w.activate();

    // The capsule and the dropdown were laid out where the bar and the dropdown lie; a bar in
    // no window of its own writes nothing.
    w.startEditing();
    // The bar is a direct child of the window, so its geometry is already in window coordinates
    // and equals the capsule's rectangle.
    EXPECT_EQ(w.model().capsuleFrameRef()->rect, QRectF(20, 10, 600, 36));
    Breadcrumb lone(&pane, nullptr);
    lone.resize(400, 36);
    lone.show();
    EXPECT_EQ(lone.model()->capsuleFrameRef()->rect, QRectF());
    lone.hide();
    // The lone bar was a window of its own and may have become the active one.
    w.activate();

    QTest::mouseClick(w.field, Qt::LeftButton);
    EXPECT_TRUE(w.model().editing()) << "a field that takes text leaves the address alone";
    QTest::mouseClick(otherList->viewport(), Qt::LeftButton);
    EXPECT_TRUE(w.model().editing()) << "a press in another window";
    // The capsule ends at y = 46, so this point is 54 px below it and between its left and right
    // edges. That is still inside the band that counts as part of the bar while no dropdown is
    // shown.
    QTest::mouseClick(&w.top, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(w.model().editing()) << "the band under the capsule";

    // The list starts at y = 500, far below the band, so this press ends editing.
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton);
    EXPECT_FALSE(w.model().editing());
    // The monitor watches the press without consuming it; otherwise the first click on a list
    // would be lost whenever the bar was being edited.
    EXPECT_EQ(onList.presses, 1) << "the press went on to the list";

    // Through the platform window, as a person's press comes: it makes the context menu event.
    w.startEditing();
    // A press on the platform window takes window coordinates, so the viewport's centre is mapped
    // to the top widget first.
    const QPoint listPoint = w.list->viewport()->mapTo(&w.top, w.list->viewport()->rect().center());
    QTest::mousePress(w.top.windowHandle(), Qt::RightButton, {}, listPoint);
    QTest::mouseRelease(w.top.windowHandle(), Qt::RightButton, {}, listPoint);
    EXPECT_FALSE(w.model().editing());
    EXPECT_TRUE(waitUntil([&] { return menus.count() == 1; })) << "the list's context menu still opened";

    // With the panel open, its rectangle counts as inside; once it left, the band does again.
    w.openPanel();
    HistoryDropdown *dropdown = w.bar->dropdown();
    EXPECT_EQ(w.model().dropdownFrameRef()->rect, QRectF(dropdown->geometry()));
    // A point 4 px in from the bottom right corner, so it lies inside the dropdown's own
    // rectangle.
    QTest::mouseClick(dropdown, Qt::LeftButton, {}, QPoint(dropdown->width() - 4, dropdown->height() - 4));
    EXPECT_TRUE(w.model().showingHistory());
    QTest::mouseClick(w.list->viewport(), Qt::LeftButton);
    EXPECT_FALSE(w.model().showingHistory());
    // The model closes the panel at once but the widget may stay visible a little longer. The
    // rectangle is checked after it has gone, when it must be empty again.
    ASSERT_TRUE(waitUntil([&] { return !dropdown->isVisible(); }));
    EXPECT_EQ(w.model().dropdownFrameRef()->rect, QRectF());
}

TEST_F(AddressBarMonitorTest, MonitorsComeAndGoWithEditingAndThePanel)
{
    // The count is shared by every bar in the process, so the test compares differences from this
    // starting value.
    const int before = AddressBarMonitor::installedCount();
    Window w(pane);
    auto *second = new Breadcrumb(&pane, nullptr, &w.top);
    second->setGeometry(20, 60, 600, 36);
    second->show();

    w.model().beginEditing();
    EXPECT_EQ(AddressBarMonitor::installedCount(), before + 2) << "a key and a mouse monitor";
    w.model().historyClicked();
    EXPECT_EQ(AddressBarMonitor::installedCount(), before + 2) << "the same pair";
    w.model().setEditing(false);
    EXPECT_EQ(AddressBarMonitor::installedCount(), before + 2) << "the panel is still open";
    // Editing ended just before, so closing the panel removes the last reason for the monitors and
    // both go.
    w.model().setShowingHistory(false);
    EXPECT_EQ(AddressBarMonitor::installedCount(), before);

    // Two bars of one window: each keeps its own pair.
    w.model().beginEditing();
    second->model()->beginEditing();
    EXPECT_EQ(AddressBarMonitor::installedCount(), before + 4);
    second->model()->cancelEditing();
    EXPECT_EQ(AddressBarMonitor::installedCount(), before + 2);
    EXPECT_TRUE(w.model().keyMonitor() && w.model().mouseMonitor());
    EXPECT_FALSE(second->model()->keyMonitor());

    // A bar deleted while editing takes its monitors with it: Escape reaches the field again.
    delete w.bar;
    // From here on `w.bar` dangles. The window still cleans up correctly, because a deleted child
    // leaves its parent's list.
    EXPECT_EQ(AddressBarMonitor::installedCount(), before);
    w.field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return w.field->hasFocus(); }));
    Counter onField(w.field);
    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_EQ(onField.keys, 1);
}

TEST_F(AddressBarMonitorTest, KeysInAnotherWindowPass)
{
    Window a(pane);
    // Window B has a pane of its own, so nothing the two bars do meets in a shared browser state.
    BrowserState otherPane{platform::fileUrl(here)};
    Window b(otherPane);
    // Building window B made it the active one, so A is activated again before its panel opens.
    a.activate();
    a.openPanel();
    ASSERT_TRUE(a.model().showingHistory());
    b.field->setFocus();
    Counter onField(b.field);
    // QTest sends the key straight to the widget it is given, so B's field receives it although A
    // is the active window.
    QTest::keyClick(b.field, Qt::Key_Down);
    QTest::keyClick(b.field, Qt::Key_Escape);
    EXPECT_EQ(onField.keys, 2) << "window B's field had both keys";
    // Had A's bar taken the Down, its highlight would now be 0.
    EXPECT_EQ(a.model().highlightedIndex(), std::nullopt);
    EXPECT_TRUE(a.model().showingHistory());
}

} // namespace
} // namespace wf::test

namespace wf::test {
namespace {

// The delegate is one shared object for the process, so it is reset before and after each test to
// keep state from passing between them.
class AddressBarInBrowserWindowTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        AppDelegate::shared().resetForTesting();
    }
    void TearDown() override
    {
        BrowserWindowsTest::TearDown();
        AppDelegate::shared().resetForTesting();
    }
    TempTree tree;
};

TEST_F(AddressBarInBrowserWindowTest, CtrlDigitOpensARecentRowInsteadOfChangingTheView)
{
    const QString start = platform::canonicalPath(tree.dir(QStringLiteral("start")));
    tree.file(QStringLiteral("start/notes.txt"), "notes");
    const QString older = platform::canonicalPath(tree.dir(QStringLiteral("older")));
    const QString newer = platform::canonicalPath(tree.dir(QStringLiteral("newer")));
    TypedPathHistory::record(older);
    // Recorded last, so it is row 1 of the panel; `older` becomes row 2, the one Ctrl+2 opens.
    TypedPathHistory::record(newer);
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(start));
    ASSERT_TRUE(window);
    windows << window;
    window->activateWindow();
    window->windowHandle()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    BrowserState *pane = window->appState()->activeBrowser();
    // The menu bar binds Ctrl+2 to the list view.
    QAction *asList = nullptr;
    // Found by its shortcut and not by its text, so the test follows whichever action really holds
    // Ctrl+2.
    for (QAction *action : window->findChildren<QAction *>()) {
        if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_2))
            asList = action;
    }
    ASSERT_TRUE(asList);
    // A disabled action would not fire in any case, and the check that the bar kept the key from
    // it would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return asList->isEnabled(); }));
    // Starts from a view other than the list, so that the menu's Ctrl+2 would show as a change.
    pane->setViewMode(ViewMode::columns);
    // The test places a bar of its own in the window, over the pane.
    auto *bar = new Breadcrumb(pane, window->appState(), window);
    bar->setGeometry(40, 200, 500, 36);
    bar->show();
    bar->raise();

    bar->model()->historyClicked();
    ASSERT_TRUE(waitUntil([&] { return bar->dropdown() && bar->dropdown()->filterField()->hasFocus(); }));
    QTest::keyClick(bar->dropdown()->filterField(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(pane->currentURL(), platform::fileUrl(older)) << "the second Recents row";
    EXPECT_EQ(pane->viewMode(), ViewMode::columns) << "the menu bar's Ctrl+2 did not act";
    EXPECT_FALSE(bar->model()->showingHistory());

    // Closed, the bar lets the menu bar have Ctrl+2 again.
    ASSERT_TRUE(waitUntil([&] { return asList->isEnabled(); }));
    // Closing the panel can leave no widget with the focus; the window then takes the key.
    QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focused, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(pane->viewMode(), ViewMode::list);
}

} // namespace
} // namespace wf::test
