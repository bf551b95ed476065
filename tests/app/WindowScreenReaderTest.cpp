// A browser window as a screen reader walks it over the accessibility bus: the tabs as page tabs
// in a page tab list, selected and closable; Next Tab and the sidebar's walk moving the reader's
// focus; one focused object at a time while the keyboard walks; the list's current cell
// focused only while the list has the keyboard; and Tab round Home, a page of favourites, Free Up
// Space, a folder with its preview and the Settings window landing each time on one named object.

#include "app/AppState.h"
#include "app/UpdaterController.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/PaneContent.h"
#include "browser/widgets/BrowserView.h"
#include "diskspace/DiskSpaceService.h"
#include "model/MountTable.h"
#include "platform/Paths.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/StartPage.h"
#include "sidebar/widgets/SidebarKeyboard.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarView.h"
#include "views/widgets/MarqueeTableView.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/TabPill.h"
#include "window/widgets/ToolbarHistoryButton.h"
#include "window/widgets/TopToolbar.h"

#include "support/BrowserWindows.h"
#include "support/PaneWidgets.h"
#include "support/ScreenReaderChild.h"
#include "support/TestSupport.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

constexpr char kScreenReaderChild[] = "WF_WINDOW_SCREEN_READER_CHILD";

// For each line on stdin, walks this process's tree and prints its page tabs (name, selected,
// actions) and every focused object, then "end".
constexpr char kReader[] = R"PY(
import sys, pyatspi
def walk(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        role = node.getRoleName()
        state = node.getState()
        # What is not showing holds nothing that shows: a hidden window or page is passed by.
        if depth > 0 and not state.contains(pyatspi.STATE_SHOWING):
            return
        if role == "page tab":
            actions = []
            try:
                action = node.queryAction()
                actions = [action.getName(i) for i in range(action.nActions)]
            except Exception:
                pass
            parent = node.parent
            out.append("tab|%s|%s|%d|%s" % (parent.getRoleName() + ":" + parent.name, node.name,
                                             state.contains(pyatspi.STATE_SELECTED), ",".join(actions)))
        if state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_SHOWING):
            out.append("focused|%s|%s" % (role, node.name))
        for index in range(node.childCount):
            walk(node.getChildAtIndex(index), depth + 1, out)
    except Exception:
        return
desktop = pyatspi.Registry.getDesktop(0)
print("ready"); sys.stdout.flush()
for line in sys.stdin:
    if line.strip() == "quit":
        break
    out = []
    for app in desktop:
        if app is not None and app.get_process_id() == int(sys.argv[1]):
            walk(app, 0, out)
    for entry in out:
        print(entry)
    print("end"); sys.stdout.flush()
)PY";

/// Runs the child test `child` under a screen reader's bus within `deadline` milliseconds, or
/// says why it cannot.
std::optional<std::string> runChild(const char *child, int deadline = 120000)
{
    if (qEnvironmentVariableIsSet(kScreenReaderChild))
        return "runs only as the parent";
    if (const std::optional<QString> missing = missingForScreenReader())
        return missing->toStdString() + " is missing";
    if (!expectPassesWithScreenReader(kScreenReaderChild, QStringLiteral("WindowScreenReaderChild.") + QLatin1String(child),
                                      QStringLiteral("1280x800x24"), deadline))
        return "no private bus";
    return std::nullopt;
}

TEST(WindowScreenReader, TabsAndTheSidebarWalkOverTheAccessibilityBus)
{
    if (const std::optional<std::string> skipped = runChild("Walk"))
        GTEST_SKIP() << *skipped;
}

class WindowScreenReaderChild : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        // The Settings window's About page uses the app's one updater: made over the process's
        // own store, never over the test's store that goes with the test.
        UpdaterController::shared();
        BrowserWindowsTest::SetUp();
    }

    /// A browser window at `url`, 1100 by 700, shown and active.
    WrenfoldWindow *openActive(const QUrl &url)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(url);
        windows << window;
        window->resize(1100, 700);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
};

/// The shown list of `window` with `rows` rows, or none.
MarqueeTableView *shownTable(const QWidget *window, int rows)
{
    for (MarqueeTableView *found : window->findChildren<MarqueeTableView *>()) {
        if (found->isVisible() && found->model() && found->model()->rowCount() == rows)
            return found;
    }
    return nullptr;
}

/// The lines of one walk of the reader.
QByteArrayList walkOnce(AccessibilityReader &reader, int &seen)
{
    reader.write("walk\n");
    EXPECT_TRUE(reader.waitForOut([&](const QByteArray &out) { return out.count("end\n") > seen; })) << reader.out().constData();
    QByteArray out = reader.out();
    int from = 0;
    for (int walk = 0; walk < seen; ++walk)
        from = int(out.indexOf("end\n", from)) + 4;
    ++seen;
    return out.mid(from, out.indexOf("end\n", from) - from).split('\n');
}

QByteArrayList startingWith(const QByteArrayList &lines, const QByteArray &prefix)
{
    QByteArrayList found;
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

TEST_F(WindowScreenReaderChild, Walk)
{
    if (!qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs as the child of TabsAndTheSidebarWalkOverTheAccessibilityBus";
    TempTree tree;
    tree.file(QStringLiteral("Alpha/a.txt"), "a");
    tree.file(QStringLiteral("Beta/b.txt"), "b");
    WrenfoldWindow *window = openActive(platform::fileUrl(platform::canonicalPath(tree(QStringLiteral("Alpha")))));
    ASSERT_TRUE(window->isActiveWindow());
    AppState *state = window->appState();
    state->addTab(platform::fileUrl(platform::canonicalPath(tree(QStringLiteral("Beta")))));
    ASSERT_TRUE(waitUntil([&] { return state->tabs().size() == 2 && window->findChildren<TabPill *>().size() == 2; }, 20000));
    state->selectTabAt(0);
    ASSERT_TRUE(waitUntil([&] {
        const QList<TabPill *> pills = window->findChildren<TabPill *>();
        return std::ranges::all_of(pills, [](const TabPill *pill) { return !pill->title().isEmpty(); });
    }, 20000));

    AccessibilityReader reader(kReader);
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(reader.waitFor("ready\n")) << reader.out().constData() << reader.errors().constData();
    int walks = 0;

    // The tabs: page tabs named by their titles in the page tab list, the shown one selected,
    // each with the close action.
    const QByteArrayList first = walkOnce(reader, walks);
    const QByteArrayList tabs = startingWith(first, "tab|");
    EXPECT_EQ(tabs, (QByteArrayList{"tab|page tab list:Tabs|Alpha|1|Press,close", "tab|page tab list:Tabs|Beta|0|Press,close"}))
        << first.join('\n').constData();
    EXPECT_LE(startingWith(first, "focused|").size(), 1) << first.join('\n').constData();

    // Next Tab by its key: the reader hears the tab chosen, then the keyboard's new place.
    const std::optional<KeyboardShortcutBinding> next = ShortcutSettings::shared().binding(CommandID::nextTab);
    ASSERT_TRUE(next && next->keyboardShortcut());
    // The bridge turns on once the bus answers, which a busy machine can delay.
    ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 20000));
    caught().clear();
    QAccessible::installUpdateHandler(catchEvent);
    QTest::keySequence(window->windowHandle(), *next->keyboardShortcut());
    const bool switched = waitUntil([&] { return state->activeTab() == state->tabs().at(1); }, 20000);
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_TRUE(switched);
    TabPill *beta = nullptr;
    for (TabPill *pill : window->findChildren<TabPill *>()) {
        if (&pill->tab() == state->tabs().at(1))
            beta = pill;
    }
    ASSERT_TRUE(beta);
    EXPECT_TRUE(std::ranges::any_of(caught(), [&](const CaughtEvent &event) { return event.type == QAccessible::Focus && event.object == beta; }))
        << "a focus event for the tab chosen";
    QByteArrayList afterSwitch;
    waitUntil([&] {
        afterSwitch = walkOnce(reader, walks);
        return startingWith(afterSwitch, "tab|").contains("tab|page tab list:Tabs|Beta|1|Press,close");
    }, 30000);
    EXPECT_TRUE(startingWith(afterSwitch, "tab|").contains("tab|page tab list:Tabs|Beta|1|Press,close")) << afterSwitch.join('\n').constData();

    // The sidebar's walk: each row the cursor reaches is focused and selected, alone.
    SidebarKeyboard *stop = window->contentView()->sidebar()->keyboardStop();
    stop->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == stop; }));
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        caught().clear();
        QAccessible::installUpdateHandler(catchEvent);
        const std::optional<SidebarKeyboard::Entry> before = stop->current();
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        waitUntil([&] { return stop->current() && (!before || stop->current()->key != before->key); });
        QAccessible::installUpdateHandler(nullptr);
        const std::optional<SidebarKeyboard::Entry> entry = stop->current();
        ASSERT_TRUE(entry);
        if (entry->kind != SidebarKeyboard::Entry::Kind::row)
            continue;
        auto *row = qobject_cast<SidebarRow *>(entry->widget.data());
        ASSERT_TRUE(row);
        EXPECT_TRUE(std::ranges::any_of(caught(), [&](const CaughtEvent &event) { return event.type == QAccessible::Focus && event.object == row; }))
            << "a focus event for " << row->item().name.toStdString();
        // The bus carries the change after the key: the reader looks again until it has come.
        const QByteArrayList wanted{"focused|list item|" + row->item().name.toUtf8()};
        QByteArrayList lines;
        waitUntil([&] {
            lines = walkOnce(reader, walks);
            return startingWith(lines, "focused|") == wanted;
        }, 30000);
        EXPECT_EQ(startingWith(lines, "focused|"), wanted) << lines.join('\n').constData();
    }
    reader.write("quit\n");
}

TEST(WindowScreenReader, TheListsCurrentCellIsFocusedOnlyWhileTheListHasTheKeyboard)
{
    if (const std::optional<std::string> skipped = runChild("ListCells"))
        GTEST_SKIP() << *skipped;
}

TEST_F(WindowScreenReaderChild, ListCells)
{
    if (!qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs as the child of TheListsCurrentCellIsFocusedOnlyWhileTheListHasTheKeyboard";
    TempTree tree;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("Files/") + QLatin1String(name), "x");
    WrenfoldWindow *window = openActive(platform::fileUrl(platform::canonicalPath(tree(QStringLiteral("Files")))));
    ASSERT_TRUE(window->isActiveWindow());
    window->appState()->activeBrowser()->chooseViewMode(ViewMode::list);
    MarqueeTableView *table = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (table = shownTable(window, 3)) != nullptr; }, 20000));

    AccessibilityReader reader(kReader);
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(reader.waitFor("ready\n")) << reader.out().constData() << reader.errors().constData();
    int walks = 0;
    const auto focusedOnce = [&](const QByteArrayList &wanted) {
        QByteArrayList lines;
        waitUntil([&] {
            lines = walkOnce(reader, walks);
            return startingWith(lines, "focused|") == wanted;
        }, 30000);
        EXPECT_EQ(startingWith(lines, "focused|"), wanted) << lines.join('\n').constData();
    };

    // A click: the cell clicked is the one focused object.
    const QModelIndex first = table->model()->index(0, 0);
    const QString firstName = first.data().toString();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(first).center());
    ASSERT_TRUE(waitUntil([&] { return table->hasFocus() && table->currentIndex().row() == 0; }));
    focusedOnce({"focused|table cell|" + firstName.toUtf8()});

    // Down: the reader hears the next cell, and only it is focused.
    caught().clear();
    QAccessible::installUpdateHandler(catchEvent);
    QTest::keyClick(table, Qt::Key_Down);
    const bool moved = waitUntil([&] { return table->currentIndex().row() == 1; });
    QAccessible::installUpdateHandler(nullptr);
    ASSERT_TRUE(moved);
    const QModelIndex second = table->currentIndex();
    QAccessibleInterface *tableInterface = QAccessible::queryAccessibleInterface(table);
    ASSERT_TRUE(tableInterface && tableInterface->tableInterface());
    QAccessibleInterface *secondCell = tableInterface->tableInterface()->cellAt(second.row(), second.column());
    ASSERT_TRUE(secondCell);
    EXPECT_TRUE(std::ranges::any_of(caught(), [&](const CaughtEvent &event) {
        return event.type == QAccessible::Focus && event.object == table && tableInterface->child(event.child) == secondCell;
    })) << "a focus event naming the cell reached";
    focusedOnce({"focused|table cell|" + second.data().toString().toUtf8()});

    // Tab moves on: the list's cell is no longer focused, and one object at most is.
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget() != table; }));
    QByteArrayList lines;
    waitUntil([&] {
        lines = walkOnce(reader, walks);
        return startingWith(lines, "focused|table cell|").isEmpty();
    }, 30000);
    EXPECT_EQ(startingWith(lines, "focused|table cell|"), QByteArrayList()) << lines.join('\n').constData();
    EXPECT_LE(startingWith(lines, "focused|").size(), 1) << lines.join('\n').constData();

    // Back in the list by the keyboard: its current cell is focused again, alone.
    table->setFocus(Qt::BacktabFocusReason);
    focusedOnce({"focused|table cell|" + second.data().toString().toUtf8()});
    reader.write("quit\n");
}

TEST(WindowScreenReader, EachTabLandsOnOneNamedFocusedObject)
{
    // About a hundred stops, each read by a walk of the whole tree over the bus: half a minute
    // on an idle machine, given several times that and still inside the runner's five minutes.
    if (const std::optional<std::string> skipped = runChild("TabWalk", 270000))
        GTEST_SKIP() << *skipped;
}

/// The widget with the keyboard and its parents up to its window, by class and object name.
std::string describeFocus()
{
    QStringList chain;
    for (const QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        chain.prepend(QString::fromLatin1(widget->metaObject()->className()) + u'(' + widget->objectName() + u')');
        if (widget->isWindow())
            break;
    }
    return chain.isEmpty() ? std::string("nothing") : chain.join(QStringLiteral(" > ")).toStdString();
}

/// The name of the object Qt's bridge reports focused: the focus widget's own, or the item
/// inside it that holds the focus.
QString focusedName()
{
    QWidget *widget = QApplication::focusWidget();
    QAccessibleInterface *node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    for (int depth = 0; node && depth < 8; ++depth) {
        QAccessibleInterface *inner = node->focusChild();
        if (!inner || inner == node)
            break;
        node = inner;
    }
    return node ? node->text(QAccessible::Name) : QString();
}

TEST_F(WindowScreenReaderChild, TabWalk)
{
    if (!qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs as the child of EachTabLandsOnOneNamedFocusedObject";
    TempTree tree;
    tree.file(QStringLiteral("Files/notes.txt"), "Notes for the walk\nA second line\n");
    tree.file(QStringLiteral("Files/other.txt"), "o");
    tree.dir(QStringLiteral("Files/Folder"));
    const QUrl files = platform::fileUrl(platform::canonicalPath(tree(QStringLiteral("Files"))));
    WrenfoldWindow *window = openActive(files);
    ASSERT_TRUE(window->isActiveWindow());
    AppState *state = window->appState();
    BrowserState *pane = state->activeBrowser();

    AccessibilityReader reader(kReader);
    ASSERT_TRUE(reader.started());
    ASSERT_TRUE(reader.waitFor("ready\n")) << reader.out().constData() << reader.errors().constData();
    // The bridge turns on once the bus answers, which a busy machine can delay.
    ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 20000));
    int walks = 0;

    // The reader, looking until the bus has carried the keyboard's move (the object Qt has
    // the focus on, or at least another than before): exactly one object showing and focused,
    // with a name and a role a person can use.
    QByteArray before;
    const auto expectOneNamedFocus = [&](const std::string &where) {
        SCOPED_TRACE(where + " at " + describeFocus());
        const QByteArray name = focusedName().toUtf8();
        QByteArrayList lines;
        QByteArrayList focused;
        waitUntil([&] {
            lines = walkOnce(reader, walks);
            focused = startingWith(lines, "focused|");
            return focused.size() == 1 && (focused.constFirst().endsWith('|' + name) || focused.constFirst() != before);
        }, 15000);
        before = focused.value(0);
        ASSERT_EQ(focused.size(), 1) << lines.join('\n').constData();
        const QByteArrayList parts = focused.constFirst().split('|');
        ASSERT_EQ(parts.size(), 3) << focused.constFirst().constData();
        EXPECT_FALSE(parts.at(2).trimmed().isEmpty()) << focused.constFirst().constData();
        for (const char *meaningless : {"filler", "unknown", "invalid", "redundant object", "application"})
            EXPECT_NE(parts.at(1), meaningless) << focused.constFirst().constData();
    };
    // From where the keyboard stands, Tab round the window: each stop is read, until the
    // keyboard comes back to the first or has made `stops` stops. A page that fails at three
    // stops has told enough, and the walk goes on to the next within the child's time.
    const auto failures = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    const auto walkTheStops = [&](QWidget *top, const std::string &page, int stops) {
        QWidget *first = QApplication::focusWidget();
        ASSERT_TRUE(first) << page;
        const int failedBefore = failures();
        expectOneNamedFocus(page + ", as it is shown");
        for (int stop = 1; stop <= stops && failures() - failedBefore < 3; ++stop) {
            QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
            expectOneNamedFocus(page + ", Tab " + std::to_string(stop));
            if (QApplication::focusWidget() == first)
                break;
        }
    };
    const auto contentShown = [&] {
        BrowserView *view = paneContentView(window, pane);
        return view && !pane->isLoading() && view->content() == PaneContentChoice::choose(*pane).content;
    };
    const auto paneHasTheKeyboard = [&] {
        const BrowserView *view = paneContentView(window, pane);
        QWidget *focus = QApplication::focusWidget();
        return view && focus && focus != view && view->isAncestorOf(focus);
    };

    // Home by the toolbar's button, as a person clicks it: the page takes the keyboard.
    {
        QWidget *home = window->contentView()->toolbar()->startButton();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, home->mapTo(window, home->rect().center()));
        ASSERT_TRUE(waitUntil([&] { return pane->currentURL() == StartPage::pageURL() && contentShown(); }, 20000));
        EXPECT_TRUE(waitUntil(paneHasTheKeyboard, 20000)) << describeFocus();
        walkTheStops(window, "Home", 20);
    }

    // Pages without a folder of their own, then Free Up Space.
    for (const auto &[name, url] : {std::pair{"All Favorites", PinnedItemsService::pageURL()}, std::pair{"Network", networkPageURL()},
                                    std::pair{"Free Up Space", DiskSpaceService::pageURL()}}) {
        pane->navigate(url);
        ASSERT_TRUE(waitUntil([&] { return pane->currentURL() == url && contentShown(); }, 20000)) << name;
        EXPECT_TRUE(waitUntil(paneHasTheKeyboard, 20000)) << name << ": " << describeFocus();
        walkTheStops(window, name, 20);
    }

    // A folder in the list with its preview: Tab goes from the list into the preview's parts.
    {
        pane->navigate(files);
        pane->setShowPreview(true);
        pane->chooseViewMode(ViewMode::list);
        MarqueeTableView *table = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (table = shownTable(window, 3)) != nullptr && contentShown(); }, 20000));
        QModelIndex notes;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, 0).data().toString().startsWith(QLatin1String("notes")))
                notes = table->model()->index(row, 0);
        }
        ASSERT_TRUE(notes.isValid());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(notes).center());
        ASSERT_TRUE(waitUntil([&] { return table->hasFocus() && table->currentIndex().row() == notes.row(); }, 20000));
        walkTheStops(window, "the folder with its preview", 25);
    }

    // The Settings window, as it opens.
    {
        QWidget *settings = WindowOpener::openSettings();
        ASSERT_TRUE(settings);
        windows << settings;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
        settings->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == settings; }, 20000));
        walkTheStops(settings, "Settings", 25);
    }
    reader.write("quit\n");
}

} // namespace
} // namespace wf::test
