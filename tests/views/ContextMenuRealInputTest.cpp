// A list view's context menu under a real X server and window manager: a click into another
// program closes it, and that program gets the focus; a screen reader finds the menu a right
// click opens and follows its keys.

#include "views/widgets/ListView.h"
#include "window/widgets/ContextMenuPanel.h"

#include "ListTableSupport.h"
#include "support/AccessibleTree.h"
#include "support/ScreenReaderChild.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "ui/widgets/ContextMenuKey.h"
#include "ui/widgets/MenuAccessibility.h"
#include "ui/widgets/MenuKeyboard.h"

#include <QtCore/QDir>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace wf::test {
namespace {

constexpr char kChildFlag[] = "WF_MENU_REAL_INPUT_CHILD";

/// The child: a list view on a real display, its menu opened at a row; says "menu-open", then
/// waits for the menu to close and says "menu-closed".
TEST(DISABLED_ContextMenuRealInputChild, OpensAListsMenuAndWaitsForItToClose)
{
    if (qEnvironmentVariableIsEmpty(kChildFlag))
        GTEST_SKIP() << "run by ContextMenuRealInput only";
    TempTree tree;
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt"})
        tree.file(QStringLiteral("list/") + QLatin1String(name), "x");
    ListPane list(tree(QStringLiteral("list")));
    list.host.move(20, 20);
    list.host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return list.host.isActiveWindow(); }, 10000));
    ASSERT_EQ(list.pane->items().size(), 3);
    QCursor::setPos(120, 120);
    ASSERT_TRUE(waitUntil([] { return QCursor::pos() == QPoint(120, 120); }, 5000));
    list.view->buildContextMenu(list.pane->items().first());
    ASSERT_TRUE(ContextMenuPanel::shared().isShowing());
    ASSERT_TRUE(waitUntil([] { return ContextMenuPanel::shared().panel()->isVisible(); }));
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // For a person to look at: the menu over the list.
    const QString shot = qEnvironmentVariable(kChildFlag);
    QDir().mkpath(QFileInfo(shot).path());
    QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    std::printf("menu-open\n");
    std::fflush(stdout);
    ASSERT_TRUE(waitUntil([] { return !ContextMenuPanel::shared().isShowing(); }, 20000)) << "the menu stayed open";
    std::printf("menu-closed\n");
    std::fflush(stdout);
}

TEST(ContextMenuRealInput, AClickIntoAnotherProgramClosesTheMenuAndFocusesThatProgram)
{
    if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xdotool"), QStringLiteral("xterm")}))
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    ScopedEnvironment env;
    XDisplay display;
    display.start(env);
    if (HasFatalFailure())
        return;

    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("wf-xterm"), QStringLiteral("-geometry"),
                                          QStringLiteral("40x10+800+100")});
    ASSERT_TRUE(xterm.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("wf-xterm")})
            .exitCode == 0;
    }, 20000)) << "the xterm did not map";

    const QString shot = QStringLiteral(WF_BINARY_DIR "/renders/context-menu-real-input.png");
    QProcess child;
    QProcessEnvironment childEnv = QProcessEnvironment::systemEnvironment();
    childEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    childEnv.insert(QString::fromLatin1(kChildFlag), shot);
    child.setProcessEnvironment(childEnv);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DISABLED_ContextMenuRealInputChild.*"), QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    const auto said = [&](const char *line) {
        return waitUntil([&] {
            child.waitForReadyRead(50);
            out += child.readAllStandardOutput();
            return out.contains(line) || child.state() == QProcess::NotRunning;
        }, 30000) && out.contains(line);
    };
    ASSERT_TRUE(said("menu-open")) << out.constData() << child.readAllStandardError().constData();

    // A real click into the xterm, through the X server.
    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("150"),
                                              QStringLiteral("click"), QStringLiteral("1")}).exitCode, 0);
    EXPECT_TRUE(said("menu-closed")) << out.constData();
    ASSERT_TRUE(child.waitForFinished(20000));
    out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();

    // The click went on to the xterm, which the window manager focused.
    EXPECT_TRUE(waitUntil([] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")})
            .out.contains("wf-xterm");
    }, 10000)) << run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowname")}).out.constData();
    XDisplay::stop(xterm);
}

// ---- As a screen reader sees it ------------------------------------------------------------------

constexpr char kScreenReaderChild[] = "WF_MENU_SCREEN_READER_CHILD";

// Says "ready", then at each line on stdin: first the rows of the popup menu the application
// lists (role, name, focused), once one is there; then the name of its focused row.
constexpr char kMenuReader[] = R"PY(
import sys, time, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
app = None
for candidate in desktop:
    if candidate is not None and candidate.get_process_id() == int(sys.argv[1]):
        app = candidate
if app is None:
    print("no app"); sys.exit(2)
def menu():
    for index in range(app.childCount):
        child = app.getChildAtIndex(index)
        if child is not None and child.getRoleName() == "popup menu":
            return child
    return None
print("ready"); sys.stdout.flush()
sys.stdin.readline()
shown = None
for attempt in range(300):
    shown = menu()
    if shown is not None and shown.childCount > 0:
        break
    time.sleep(0.1)
if shown is None:
    print("no menu"); sys.exit(3)
print("menu|%s|%s" % (shown.getRoleName(), shown.name))
for index in range(shown.childCount):
    item = shown.getChildAtIndex(index)
    print("item|%s|%s|%d" % (item.getRoleName(), item.name, item.getState().contains(pyatspi.STATE_FOCUSED)))
print("listed"); sys.stdout.flush()
sys.stdin.readline()
for index in range(shown.childCount):
    item = shown.getChildAtIndex(index)
    if item.getState().contains(pyatspi.STATE_FOCUSED):
        print("focused|%s" % item.name)
print("done"); sys.stdout.flush()
)PY";

bool xdotool(const QStringList &arguments)
{
    return run(QStringLiteral("xdotool"), arguments).exitCode == 0;
}

TEST(ContextMenuScreenReader, ARightClickPutsTheMenuAndItsItemsInTheTreeAndTheKeysWalkIt)
{
    if (qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = missingForScreenReader())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    if (!expectPassesWithScreenReader(kScreenReaderChild, QStringLiteral("ContextMenuScreenReader.Child"), QStringLiteral("1024x768x24")))
        GTEST_SKIP() << "no private bus";
}

TEST(ContextMenuScreenReader, Child)
{
    if (!qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs as the child of ARightClickPutsTheMenuAndItsItemsInTheTreeAndTheKeysWalkIt";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    installMenuAccessibility();
    installContextMenuKey();
    {
        TempTree tree;
        for (const char *name : {"Alpha 1.txt", "Beta 2.txt", "Gamma.txt"})
            tree.file(QStringLiteral("reading/") + QLatin1String(name), "x");
        ListPane list(tree(QStringLiteral("reading")));
        list.host.move(20, 20);
        list.host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list.host));
        ContextMenuTableView *table = list.view->table();
        table->setFocus();
        const QList<FileItem> items = list.pane->items();
        ASSERT_EQ(items.size(), 3);
        ASSERT_EQ(items[0].name, QStringLiteral("Alpha 1.txt"));
        list.settle();

        AccessibilityReader reader(kMenuReader);
        ASSERT_TRUE(reader.started());
        ASSERT_TRUE(reader.waitFor("ready\n")) << reader.out().constData() << reader.errors().constData();
        EXPECT_TRUE(accessiblePopups().isEmpty());

        // A real right click on the row of "Alpha 1.txt".
        int row = 0;
        while (row < list.coordinator()->rowCount() && list.coordinator()->itemAt(row)->url != items[0].url)
            ++row;
        ASSERT_LT(row, list.coordinator()->rowCount());
        const QPoint at = table->viewport()->mapToGlobal(table->visualRect(table->model()->index(row, 0)).center());
        ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                             QStringLiteral("3")}));
        ContextMenuPanel &panel = ContextMenuPanel::shared();
        ASSERT_TRUE(waitUntil([&panel] { return panel.isShowing() && panel.panel()->isVisible(); }));
        EXPECT_EQ(list.pane->selection(), QSet<QUrl>{items[0].url});
        reader.write("go\n");
        ASSERT_TRUE(reader.waitFor("listed\n")) << reader.out().constData() << reader.errors().constData();
        const QByteArray &out = reader.out();
        EXPECT_TRUE(out.contains("menu|popup menu|Alpha 1.txt\n")) << out.constData();
        EXPECT_TRUE(out.contains("item|menu item|Move to Trash|0\n")) << out.constData();
        EXPECT_TRUE(out.contains("item|menu item|Get Info|0\n")) << out.constData();

        // Real keys: the menu's highlight moves, the list's selection behind it stays.
        MenuKeyboard *keyboard = MenuKeyboard::of(panel.panel());
        ASSERT_TRUE(keyboard);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down")}));
        ASSERT_TRUE(waitUntil([keyboard] { return keyboard->current() == keyboard->items().value(1); }));
        EXPECT_EQ(list.pane->selection(), QSet<QUrl>{items[0].url}) << "the arrows reached the list behind the menu";
        const QString second = keyboard->current()->menuItemText();
        reader.write("go\n");
        ASSERT_TRUE(reader.waitFor("done\n")) << out.constData();
        EXPECT_TRUE(out.contains("focused|" + second.toUtf8() + "\n")) << out.constData();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        ASSERT_TRUE(waitUntil([&panel] { return !panel.isShowing(); }));
        ASSERT_TRUE(waitUntil([table] { return table->hasFocus(); })) << "Escape gives the list the keyboard back";

        // What the bridge hears (only a platform with a bridge dispatches events): the menu
        // Shift+F10 opens starts, its highlight has the focus, it ends.
        // The bridge turns on once the bus answers, which a busy machine can delay.
        ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 20000));
        caught().clear();
        QAccessible::installUpdateHandler(catchEvent);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("shift+F10")}));
        const bool opened = waitUntil([&panel] { return panel.isShowing() && panel.panel(); });
        // Kept to compare the events' objects with: both are gone once the menu closed.
        const QWidget *menu = panel.panel();
        const QWidget *first = nullptr;
        if (opened) {
            xdotool({QStringLiteral("key"), QStringLiteral("Down")});
            if (waitUntil([menu] { return MenuKeyboard::of(menu) && MenuKeyboard::of(menu)->current(); }))
                first = widgetOf(MenuKeyboard::of(menu)->current());
        }
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        waitUntil([&panel] { return !panel.isShowing(); });
        QAccessible::installUpdateHandler(nullptr);
        ASSERT_TRUE(opened) << "Shift+F10 opened no menu";
        EXPECT_EQ(panel.lastFileMenu()->selection.url, items[0].url) << "the menu of the current row";
        const auto heard = [](QAccessible::Event type, const QWidget *object) {
            return std::ranges::find_if(caught(), [&](const CaughtEvent &event) { return event.type == type && (!object || event.object == object); })
                   - caught().begin();
        };
        const qsizetype count = caught().size();
        ASSERT_TRUE(first) << "Down highlighted no row";
        EXPECT_LT(heard(QAccessible::PopupMenuStart, menu), count);
        EXPECT_LT(heard(QAccessible::Focus, first), count) << "the highlighted row";
        EXPECT_LT(heard(QAccessible::PopupMenuStart, menu), heard(QAccessible::Focus, first));
        EXPECT_LT(heard(QAccessible::Focus, first), heard(QAccessible::PopupMenuEnd, menu));
        EXPECT_LT(heard(QAccessible::PopupMenuEnd, menu), count);
    }
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
