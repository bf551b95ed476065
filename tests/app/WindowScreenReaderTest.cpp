// A browser window as a screen reader walks it over the accessibility bus: the tabs as page tabs
// in a page tab list, selected and closable; Next Tab and the sidebar's walk moving the reader's
// focus; one focused object at a time while the keyboard walks; and the list's current cell
// focused only while the list has the keyboard.

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "settings/ShortcutSettings.h"
#include "sidebar/widgets/SidebarKeyboard.h"
#include "sidebar/widgets/SidebarRow.h"
#include "sidebar/widgets/SidebarView.h"
#include "views/widgets/MarqueeTableView.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/TabPill.h"

#include "support/BrowserWindows.h"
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

/// Runs the child test `child` under a screen reader's bus, or says why it cannot.
std::optional<std::string> runChild(const char *child)
{
    if (qEnvironmentVariableIsSet(kScreenReaderChild))
        return "runs only as the parent";
    if (const std::optional<QString> missing = missingForScreenReader())
        return missing->toStdString() + " is missing";
    if (!expectPassesWithScreenReader(kScreenReaderChild, QStringLiteral("WindowScreenReaderChild.") + QLatin1String(child),
                                      QStringLiteral("1280x800x24")))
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
};

/// The lines of one walk of the reader.
QByteArrayList walkOnce(AccessibilityReader &reader, int &seen)
{
    reader.write("walk\n");
    const auto ended = [&] { return reader.out().count("end\n") > seen; };
    EXPECT_TRUE(waitUntil([&] { return reader.waitFor("end\n") && ended(); }, 60000)) << reader.out().constData();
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
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(platform::canonicalPath(tree(QStringLiteral("Alpha")))));
    windows << window;
    window->resize(1100, 700);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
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
    WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(platform::canonicalPath(tree(QStringLiteral("Files")))));
    windows << window;
    window->resize(1100, 700);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->appState()->activeBrowser()->chooseViewMode(ViewMode::list);
    MarqueeTableView *table = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        table = nullptr;
        for (MarqueeTableView *found : window->findChildren<MarqueeTableView *>()) {
            if (found->isVisible() && found->model() && found->model()->rowCount() == 3)
                table = found;
        }
        return table != nullptr;
    }, 20000));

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

} // namespace
} // namespace wf::test
