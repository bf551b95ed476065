// The icon grid's clicks, keys, type-to-select and what a screen reader reads of it, on real
// folders, offscreen; and once under Xvfb through the desktop's accessibility bus.

#include "GridTestSupport.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "model/CloudStateSupport.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/TimeSource.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "support/ScreenReaderChild.h"
#include "support/XvfbChild.h"
#include "views/widgets/GridAccessibility.h"
#include "window/PaneSlot.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>

#include <chrono>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

class GridInput : public ListTest
{
protected:
    void TearDown() override
    {
        ShortcutSettings::shared().resetForTesting();
        FileClipboard::shared().write({}, FileClipboard::Mode::copy);
        ListTest::TearDown();
    }
    TempTree tree;
};

/// A grid on a folder whose clicks are timed by a manual clock.
struct ClickGrid : GridPane {
    explicit ClickGrid(const QString &folder)
        : GridPane(folder, 700, 600)
    {
        grid()->setTimeSource(clock);
        (void)viewport()->grab();
    }
    /// The middle of a tile's name, or of its icon, in viewport coordinates.
    QPoint namePoint(const QString &name) const
    {
        const GridIndexPath at = *path(name);
        const QRectF frame = grid()->flowLayout().tileFrame(at.section, at.item);
        const QRectF field = grid()->recordFor(url(name))->gridCell->layout(frame.size()).name;
        return (field.center() + frame.topLeft()).toPoint() - QPoint(0, grid()->verticalScrollBar()->value());
    }
    void click(const QPoint &point, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, modifiers, point);
        settle();
    }
    /// A double click as the window system sends it: press, release, double click, release.
    void doubleClick(const QPoint &point)
    {
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(point), QPointF(viewport()->mapTo(viewport()->window(), point)),
                              QPointF(viewport()->mapToGlobal(point)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport(), &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        settle();
    }

    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>(100s);
};

/// Sends one key press to `target`; answers whether it was used.
bool press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {}, quint64 stamp = 0)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    event.setTimestamp(stamp);
    event.ignore();
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

// ---- Clicks --------------------------------------------------------------------------------------

TEST_F(GridInput, ASlowSecondClickOnASelectedNameRenames)
{
    tree.file("c/alpha.txt");
    tree.file("c/beta.txt");
    enum class Where { name, icon };
    struct Click {
        std::chrono::milliseconds after;
        Where where = Where::name;
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case {
        const char *name;
        bool selectedFirst; ///< the file is selected before the first click
        QList<Click> clicks; ///< after a first plain click on the name
        bool renames;
    };
    const Case cases[] = {
        {"0.5 s", true, {{500ms}}, true},
        {"0.35 s", true, {{350ms}}, false},
        {"1.6 s", true, {{1600ms}}, false},
        {"on the icon, then the name", true, {{500ms, Where::icon}}, false},
        {"on the icon, then the name 0.5 s later", true, {{500ms, Where::icon}, {500ms}}, true},
        {"a file that was not selected", false, {}, false},
        {"with Ctrl", true, {{500ms, Where::name, Qt::ControlModifier}}, false},
        {"with Shift", true, {{500ms, Where::name, Qt::ShiftModifier}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClickGrid grid(tree("c"));
        const QUrl alpha = grid.url(QStringLiteral("alpha.txt"));
        if (c.selectedFirst) {
            grid.pane->setSelection({alpha});
            grid.settle();
        }
        grid.click(grid.namePoint(QStringLiteral("alpha.txt")));
        for (const Click &click : c.clicks) {
            grid.clock->advanceBy(click.after);
            grid.click(click.where == Where::name ? grid.namePoint(QStringLiteral("alpha.txt")) : grid.iconPoint(QStringLiteral("alpha.txt")),
                       click.modifiers);
            if (click.modifiers) {
                grid.pane->setSelection({alpha});
                grid.settle();
            }
        }
        EXPECT_EQ(grid.pane->renamingURL(), c.renames ? std::optional(alpha) : std::nullopt);
        grid.pane->setRenamingURL(std::nullopt);
    }
}

TEST_F(GridInput, ADoubleClickOpensOnceAndForgetsTheSlowClick)
{
    // The record: the double click forgets the click before it, so a click 0.5 s later is a
    // first click again.
    FileCollectionItem record;
    record.fileItem = FileItem{};
    record.fileItem->url = QUrl(QStringLiteral("file:///d/file.txt"));
    int opens = 0;
    int renames = 0;
    record.onActivate = [&](const FileItem &) { ++opens; };
    record.onSlowDoubleClick = [&](const FileItem &) { ++renames; };
    record.registerSingleClick(true, true, 10.0);
    record.handleDoubleClick();
    EXPECT_EQ(opens, 1);
    EXPECT_FALSE(record.slowClick.last.has_value());
    record.registerSingleClick(true, true, 10.5);
    EXPECT_EQ(renames, 0);

    // The grid: a double click on a folder opens it once.
    tree.dir("d/Inner");
    tree.file("d/Inner/x.txt");
    tree.file("d/file.txt");
    ClickGrid grid(tree("d"));
    const QUrl inner = grid.url(QStringLiteral("Inner"));
    grid.doubleClick(grid.iconPoint(QStringLiteral("Inner")));
    EXPECT_EQ(grid.pane->currentURL(), inner);
    EXPECT_EQ(grid.pane->backStack().size(), 1) << "opened once";
}

TEST_F(GridInput, ARecordWithoutAFileOrACallbackShowsNoMenu)
{
    FileCollectionItem bare;
    int menus = 0;
    bare.showContextMenu();
    bare.onContextMenu = [&](const FileItem &) { ++menus; };
    bare.showContextMenu();
    EXPECT_EQ(menus, 0) << "no file";
    FileCollectionItem unwired;
    unwired.fileItem = FileItem{};
    unwired.showContextMenu();
    unwired.fileItem = FileItem{};
    unwired.onContextMenu = [&](const FileItem &) { ++menus; };
    unwired.showContextMenu();
    EXPECT_EQ(menus, 1);

    // Committing hands over the draft and empties it; without a cell, the empty string.
    QStringList committed;
    FileCollectionItem renaming;
    renaming.fileItem = FileItem{};
    renaming.onCommitRename = [&](const FileItem &, const QString &name) { committed << name; };
    renaming.commitRename();
    renaming.cell().renameDraft = QStringLiteral("new name");
    renaming.commitRename();
    EXPECT_EQ(committed, (QStringList{QString(), QStringLiteral("new name")}));
    EXPECT_TRUE(renaming.gridCell->renameDraft.isEmpty());
}

class GridBadge : public CloudStateTest
{
};

TEST_F(GridBadge, AClickOnACloudOnlyFilesBadgeDownloadsItOnce)
{
    const QString file = evictedFile(QStringLiteral("report.pdf"));
    ClickGrid grid(QFileInfo(file).path());
    ASSERT_TRUE(grid.path(QStringLiteral("report.pdf")).has_value());
    grid.pane->setItems([&] {
        QList<FileItem> items = grid.pane->items();
        for (FileItem &item : items)
            if (item.name == QLatin1String("report.pdf"))
                item.isCloudEvicted = true;
        return items;
    }());
    grid.settle();
    (void)grid.viewport()->grab();
    FileCollectionItem *record = grid.grid()->recordFor(grid.url(QStringLiteral("report.pdf")));
    ASSERT_NE(record, nullptr);
    ASSERT_FALSE(record->gridCell->cloudBadge().isHidden());
    const GridIndexPath at = *grid.path(QStringLiteral("report.pdf"));
    const QRectF frame = grid.grid()->flowLayout().tileFrame(at.section, at.item);
    const QPoint badge = (record->gridCell->layout(frame.size()).badge.center() + frame.topLeft()).toPoint();
    const QList<QByteArray> before = probe.downloads();
    grid.click(badge);
    EXPECT_TRUE(waitUntil([&] { return probe.downloads().size() == before.size() + 1; }));
    EXPECT_TRUE(grid.pane->selection().isEmpty()) << "the badge's click selects nothing";
}

// ---- Keys ----------------------------------------------------------------------------------------

TEST_F(GridInput, KeysGoThroughTheGridsStepsInOrder)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("k/") + QLatin1String(name));
    GridPane grid(tree("k"));
    BackgroundContextCollectionView *view = grid.grid();
    QStringList ran;
    view->onGoBack = [&] { ran << "back"; };
    view->onOpen = [&] { ran << "open"; };
    view->onQuickLook = [&] { ran << "quickLook"; };
    view->onRename = [&] { ran << "rename"; };
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QStringList ran;
        int beeps = 0;
    };
    const Case cases[] = {
        {"Backspace", Qt::Key_Backspace, {}, {}, {"back"}},
        {"Shift+Backspace", Qt::Key_Backspace, Qt::ShiftModifier, {}, {"back"}},
        {"Ctrl+Backspace takes the shortcut steps", Qt::Key_Backspace, Qt::ControlModifier, {}, {}},
        {"forward Delete is not back", Qt::Key_Delete, {}, {}, {}},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, {}, {"open"}},
        {"Ctrl+Alt+Down", Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier, {}, {"open"}},
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, QStringLiteral("\x0f"), {"open"}},
        {"Space: Quick Look waits for its panel, and beeps", Qt::Key_Space, {}, QStringLiteral(" "), {}, 1},
        {"Return", Qt::Key_Return, {}, QStringLiteral("\r"), {"rename"}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), {"rename"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ran.clear();
        const int beeps = platform::beepCount();
        press(view, c.key, c.modifiers, c.text);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(platform::beepCount() - beeps, c.beeps);
    }

    // Space overridden away from Quick Look: it passes on and types nothing.
    QStringList typed;
    view->onTypeAhead = [&](const QString &text) { typed << text; };
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("F6"), 0}, CommandID::quickLook);
    ran.clear();
    EXPECT_FALSE(press(view, Qt::Key_Space, {}, QStringLiteral(" ")));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(typed.isEmpty());

    // "file.open" given the chord of an earlier command takes it from that command.
    ShortcutSettings::shared().setBinding(KeyboardShortcutBinding{QStringLiteral("n"), KeyboardShortcutBinding::control}, CommandID::openSelection);
    ran.clear();
    press(view, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
    EXPECT_EQ(ran, QStringList{"open"}) << "Ctrl+N left the new window for Open";
}

TEST_F(GridInput, BackspaceEscapeAndTheFirstArrowWithTheHostsCallbacks)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("h/") + QLatin1String(name));
    GridPane grid(tree("h"));
    BackgroundContextCollectionView *view = grid.grid();

    // Backspace without history: used, and nothing else happens.
    grid.pane->setSelection({grid.url(QStringLiteral("b.txt"))});
    grid.settle();
    EXPECT_TRUE(press(view, Qt::Key_Backspace));
    EXPECT_EQ(grid.pane->currentURL(), platform::fileUrl(tree("h")));
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(QStringLiteral("b.txt"))});

    // Escape cancels a pending cut; without one it passes on.
    FileClipboard::shared().cut({grid.url(QStringLiteral("a.txt"))});
    EXPECT_TRUE(press(view, Qt::Key_Escape));
    EXPECT_FALSE(FileClipboard::shared().isCut(grid.url(QStringLiteral("a.txt"))));
    EXPECT_FALSE(press(view, Qt::Key_Escape));

    // Right with nothing selected picks the first file and stops; the next Right moves.
    grid.pane->setSelection({});
    grid.settle();
    EXPECT_TRUE(press(view, Qt::Key_Right));
    grid.settle();
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(QStringLiteral("a.txt"))});
    EXPECT_TRUE(press(view, Qt::Key_Right));
    grid.settle();
    EXPECT_EQ(grid.pane->selection(), QSet<QUrl>{grid.url(QStringLiteral("b.txt"))});
}

TEST_F(GridInput, TheGridGetsItsKeysBeforeTheWindowsShortcuts)
{
    tree.file("w/a.txt");
    GridPane grid(tree("w"));
    QAction windowOpen(&grid.host);
    windowOpen.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    grid.host.addAction(&windowOpen);
    int windowOpens = 0;
    QObject::connect(&windowOpen, &QAction::triggered, [&] { ++windowOpens; });
    grid.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid.host));
    grid.grid()->setFocus();
    int gridOpens = 0;
    grid.grid()->onOpen = [&] { ++gridOpens; };
    QTest::keyClick(grid.grid(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(gridOpens, 1);
    EXPECT_EQ(windowOpens, 0);
}

// ---- Type-to-select ------------------------------------------------------------------------------

TEST_F(GridInput, TypedTextSelectsTheFirstNameThatBeginsWithIt)
{
    for (const char *name : {"apple.txt", "apricot.txt", "peach.txt", "pear.txt", "-minus.txt", "_under.txt", ",comma.txt", "+plus.txt", "$dollar.txt"})
        tree.file(QStringLiteral("t/") + QLatin1String(name));
    GridPane grid(tree("t"));
    BackgroundContextCollectionView *view = grid.grid();
    struct Key {
        QString text;
        quint64 at; ///< ms
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case {
        const char *name;
        QList<Key> keys;
        std::optional<QString> selected; ///< none: the selection stays empty
        bool used = true;
    };
    const Case cases[] = {
        {"a and p 0.5 s apart", {{"a", 1000}, {"p", 1500}}, QStringLiteral("apple.txt")},
        {"a and p 0.7 s apart", {{"a", 10000}, {"p", 10700}}, QStringLiteral("peach.txt")},
        {"a and p exactly 0.6 s apart", {{"a", 20000}, {"p", 20600}}, QStringLiteral("apple.txt")},
        {"Shift+A", {{"A", 30000, Qt::ShiftModifier}}, QStringLiteral("apple.txt")},
        {"a hyphen", {{"-", 40000}}, QStringLiteral("-minus.txt")},
        {"an underscore", {{"_", 50000}}, QStringLiteral("_under.txt")},
        {"a comma", {{",", 60000}}, QStringLiteral(",comma.txt")},
        {"a full stop types but matches nothing shown", {{".", 70000}}, std::nullopt},
        {"a plus passes on", {{"+", 80000}}, std::nullopt, false},
        {"a dollar passes on", {{"$", 90000}}, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.pane->setSelection({});
        grid.settle();
        bool used = true;
        for (const Key &key : c.keys)
            used = press(view, key.text.isEmpty() ? 0 : int(key.text.at(0).toUpper().unicode()), key.modifiers, key.text, key.at) && used;
        grid.settle();
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(grid.pane->selection(), c.selected ? QSet<QUrl>{grid.url(*c.selected)} : QSet<QUrl>{});
    }
}

TEST_F(GridInput, AFirstMatchInACollapsedGroupSelectsNothing)
{
    tree.file("g/apple.png");
    tree.file("g/apple.txt");
    GridPane grid(tree("g"));
    grid.pane->setGroupByKind(true);
    grid.pane->toggleGroupCollapsed(GroupKind::image);
    grid.settle();
    press(grid.grid(), Qt::Key_A, {}, QStringLiteral("a"), 1000);
    grid.settle();
    EXPECT_TRUE(grid.pane->selection().isEmpty()) << "the image comes first and is hidden";
}

// ---- Focus ---------------------------------------------------------------------------------------

TEST_F(GridInput, AClickIntoAPanesGridMakesItTheActivePane)
{
    const QString a = tree.dir("a");
    const QString b = tree.dir("b");
    tree.file("b/x.txt");
    AppState app(platform::fileUrl(a));
    app.setPaneLayout(PaneLayout::row2, {platform::fileUrl(b)});
    ASSERT_EQ(app.panes().size(), 2);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    QList<GridView *> grids;
    for (int at = 0; at < 2; ++at) {
        BrowserState *pane = app.panes().at(at)->browser();
        pane->setViewMode(ViewMode::grid);
        pane->load();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->listedURL() == pane->currentURL(); }));
        grids << new GridView(pane, &window);
        layout->addWidget(grids.back());
    }
    window.resize(1000, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    app.focusPane(0, false);
    BackgroundContextCollectionView *second = grids[1]->collection()->collectionView();
    QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return app.activeBrowser() == app.panes().at(1)->browser(); }));
}

// ---- Screen readers ------------------------------------------------------------------------------

TEST_F(GridInput, AScreenReaderReadsTheGridAsAList)
{
    tree.file("r/notes.txt", "hello");
    tree.file("r/photo.png", QByteArray(2048, 'x'));
    tree.dir("r/Work");
    GridPane grid(tree("r"));
    grid.pane->setGroupByKind(true);
    grid.settle();
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid.grid());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("r"));

    // Headers before their tiles, in display order.
    struct Child {
        QAccessible::Role role;
        QString name;
    };
    QList<Child> children;
    for (int at = 0; at < list->childCount(); ++at)
        children.append({list->child(at)->role(), list->child(at)->text(QAccessible::Name)});
    ASSERT_EQ(children.size(), 6);
    EXPECT_EQ(children[0].role, QAccessible::Button);
    EXPECT_EQ(children[0].name, QStringLiteral("Folders, 1 item, expanded"));
    EXPECT_EQ(children[1].role, QAccessible::ListItem);
    EXPECT_EQ(children[1].name, QStringLiteral("Work"));
    EXPECT_EQ(children[2].name, QStringLiteral("Images, 1 item, expanded"));
    EXPECT_EQ(children[3].name, QStringLiteral("photo.png"));
    EXPECT_EQ(children[5].name, QStringLiteral("notes.txt"));
    EXPECT_EQ(list->child(3)->text(QAccessible::Description), platform::formattedByteCount(2048)) << "the information line";
    EXPECT_EQ(list->indexOfChild(list->child(5)), 5);

    // States: selectable, selected, focusable, focused while current with the keyboard.
    grid.grid()->setFocus();
    grid.pane->setSelection({grid.url(QStringLiteral("notes.txt"))});
    grid.settle();
    grid.grid()->setCurrentTile(*grid.path(QStringLiteral("notes.txt")));
    const QAccessible::State notes = list->child(5)->state();
    EXPECT_TRUE(notes.selectable && notes.selected && notes.focusable && notes.focused);
    const QAccessible::State photo = list->child(3)->state();
    EXPECT_TRUE(photo.selectable && !photo.selected && !photo.focused);
    EXPECT_FALSE(photo.offscreen);
    EXPECT_TRUE(grid.viewport()->rect().translated(grid.viewport()->mapToGlobal(QPoint(0, 0))).contains(list->child(3)->rect()));

    // A header's press toggles its group; counts off leave the count out.
    QAccessibleActionInterface *action = list->child(2)->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    grid.settle();
    EXPECT_TRUE(grid.pane->collapsedGroups().contains(GroupKind::image));
    list = QAccessible::queryAccessibleInterface(grid.grid());
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), QStringLiteral("Images, 1 item, collapsed"));
    grid.pane->setShowGroupCounts(false);
    grid.settle();
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Folders, expanded"));
}

TEST_F(GridInput, AHundredThousandTilesAreCountedWithoutBeingMade)
{
    const QString folder = tree.dir("big");
    ASSERT_EQ(run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && seq -f 'f-%06g' 0 99999 | xargs touch").arg(folder)})
                  .exitCode,
              0);
    GridPane grid(folder, 1000, 700);
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid.grid());
    EXPECT_EQ(list->childCount(), 100000);
    EXPECT_EQ(GridAccessibility::madeChildren(grid.grid()), 0);
    EXPECT_EQ(list->child(99999)->text(QAccessible::Name), QStringLiteral("f-099999"));
    EXPECT_EQ(GridAccessibility::madeChildren(grid.grid()), 1);
}

// ---- As a screen reader sees it ------------------------------------------------------------------

namespace {

constexpr char kScreenReaderChild[] = "WF_GRID_SCREEN_READER_CHILD";

// Finds the grid's list in this process, prints its items (role, name, selected), then, after a
// line on stdin, the name of the focused item.
constexpr char kReader[] = R"PY(
import sys, pyatspi
def find(node, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if node.getRoleName() == "list" and node.name == "reading":
            return node
        for index in range(node.childCount):
            found = find(node.getChildAtIndex(index), depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None
desktop = pyatspi.Registry.getDesktop(0)
grid = None
for app in desktop:
    if app is not None and app.get_process_id() == int(sys.argv[1]):
        grid = find(app)
if grid is None:
    print("no grid"); sys.exit(2)
for index in range(grid.childCount):
    item = grid.getChildAtIndex(index)
    print("item|%s|%s|%d" % (item.getRoleName(), item.name, item.getState().contains(pyatspi.STATE_SELECTED)))
print("ready"); sys.stdout.flush()
sys.stdin.readline()
for index in range(grid.childCount):
    item = grid.getChildAtIndex(index)
    if item.getState().contains(pyatspi.STATE_FOCUSED):
        print("focused|%s" % item.name)
print("done"); sys.stdout.flush()
)PY";

} // namespace

TEST(GridScreenReader, ItemsRolesNamesAndFocusOverTheAccessibilityBus)
{
    if (qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = missingForScreenReader())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    if (!expectPassesWithScreenReader(kScreenReaderChild, QStringLiteral("GridScreenReader.Child")))
        GTEST_SKIP() << "no private bus";
}

TEST(GridScreenReader, Child)
{
    if (!qEnvironmentVariableIsSet(kScreenReaderChild))
        GTEST_SKIP() << "runs as the child of ItemsRolesNamesAndFocusOverTheAccessibilityBus";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    TempTree tree;
    for (const char *name : {"alpha.txt", "beta.txt", "gamma.txt", "delta2.txt"})
        tree.file(QStringLiteral("reading/") + QLatin1String(name));
    {
        GridPane grid(tree("reading"));
        grid.host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid.host));
        grid.pane->setSelection({grid.url(QStringLiteral("alpha.txt"))});
        grid.settle();
        grid.grid()->setFocus();
        grid.grid()->setCurrentTile(*grid.path(QStringLiteral("alpha.txt")));

        AccessibilityReader reader(kReader);
        ASSERT_TRUE(reader.started());
        // The reader's questions are answered by this process's event loop.
        ASSERT_TRUE(reader.waitFor("ready\n")) << reader.out().constData() << reader.errors().constData();
        const QByteArray &out = reader.out();
        EXPECT_TRUE(out.contains("item|list item|alpha.txt|1\n")) << out.constData();
        EXPECT_TRUE(out.contains("item|list item|beta.txt|0\n")) << out.constData();
        EXPECT_LT(out.indexOf("alpha.txt"), out.indexOf("beta.txt")) << "display order";

        ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Right")}).exitCode, 0);
        ASSERT_TRUE(waitUntil([&] { return grid.grid()->currentURL() == grid.url(QStringLiteral("beta.txt")); }));
        reader.write("go\n");
        ASSERT_TRUE(reader.waitFor("done\n")) << out.constData();
        EXPECT_TRUE(out.contains("focused|beta.txt\n")) << out.constData();

        // What the bridge hears: a focus event per arrow key, and the selection changing. (Only
        // a platform with an accessibility bridge dispatches events, so this is checked here.)
        // The bridge turns on once the bus answers, which a busy machine can delay.
        ASSERT_TRUE(waitUntil([] { return QAccessible::isActive(); }, 20000));
        caught().clear();
        QAccessible::installUpdateHandler(catchEvent);
        for (int step = 0; step < 2; ++step) {
            press(grid.grid(), Qt::Key_Right);
            grid.settle();
        }
        QAccessible::installUpdateHandler(nullptr);
        QList<int> focused;
        bool selectionAnnounced = false;
        for (const CaughtEvent &event : caught()) {
            if (event.type == QAccessible::Focus && event.object == grid.grid())
                focused << event.child;
            selectionAnnounced = selectionAnnounced || event.type == QAccessible::Selection;
        }
        EXPECT_EQ(focused, (QList<int>{2, 3}));
        EXPECT_TRUE(selectionAnnounced);
    }
    platform::DefaultsStore::setShared(nullptr);
}
