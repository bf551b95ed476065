// The workspace chip of a window and its menu: the lines each state of the window offers, what
// each line does (through real windows of the registry), its keys, and the chip's own look.

#include "workspaces/widgets/WorkspaceChip.h"
#include "workspaces/widgets/WorkspaceMenu.h"
#include "workspaces/widgets/WorkspaceMenuRow.h"

#include "app/AppState.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "platform/Paths.h"
#include "support/AccessibleTree.h"
#include "support/BrowserWindows.h"
#include "support/TestSupport.h"
#include "support/WindowStateTest.h"
#include "ui/ControlColors.h"
#include "window/PinnedTabsStore.h"
#include "window/widgets/TabBar.h"
#include "workspaces/WorkspaceLook.h"

#include <QtCore/QMap>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Workspace = WorkspacesService::Workspace;

QString saved(const QString &path)
{
    return savedLocationString(platform::fileUrl(path));
}

Workspace workspace(const QString &id, const QStringList &urls)
{
    Workspace w;
    w.id = id;
    w.name = QStringLiteral("Space ") + id;
    w.urls = urls;
    w.paneLayout = QStringLiteral("single");
    return w;
}

/// The width the menu takes to show every line whole: its own at the least.
int widthForAllLines(const WorkspaceMenu &menu)
{
    int wide = WorkspaceMenu::kWidth;
    for (const WorkspaceMenuRow *row : menu.rows())
        wide = std::max(wide, row->widthShowingAll());
    return wide;
}

QStringList titles(const WorkspaceMenu &menu)
{
    QStringList all;
    for (const WorkspaceMenuRow *row : menu.rows())
        all << row->title();
    return all;
}

class WorkspaceChipTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        WorkspacesService::shared().load();
        PinnedTabsStore::shared().setEntries({});
    }
    void TearDown() override
    {
        WorkspacesService::shared().removeAllForTesting();
        PinnedTabsStore::shared().setEntries({});
        WindowStateTest::TearDown();
    }
};

TEST_F(WorkspaceChipTest, TheMenuOffersWhatTheWindowAllows)
{
    const QString a = tree.dir(QStringLiteral("a")), b = tree.dir(QStringLiteral("b")), c = tree.dir(QStringLiteral("c"));
    const QString save = QStringLiteral("Save Window as Workspace…"), manage = QStringLiteral("Manage Workspaces…");
    const QString close = QStringLiteral("Close Workspace"), edit = QString::fromUtf8("Edit “Space A”…");
    const QString update = QString::fromUtf8("Update “Space A” from This Window");
    const QStringList spaces{"Space A", "Space B", "Space C"};
    struct Case {
        const char *name;
        bool saved;
        bool autoSync;
        std::optional<QString> shown;
        std::function<void(AppState &)> change;
        QStringList lines;
    };
    const Case cases[] = {
        {"nothing saved", false, false, std::nullopt, {}, {save}},
        {"three saved, none shown", true, false, std::nullopt, {}, spaces + QStringList{save, manage}},
        {"showing one as saved", true, false, QStringLiteral("A"), {}, spaces + QStringList{save, edit, manage, close}},
        {"showing one that saves itself, changed", true, true, QStringLiteral("A"),
         [&](AppState &app) { app.addTab(platform::fileUrl(b)); }, spaces + QStringList{save, edit, manage, close}},
        {"its tabs changed", true, false, QStringLiteral("A"), [&](AppState &app) { app.addTab(platform::fileUrl(b)); },
         spaces + QStringList{save, update, edit, manage, close}},
        {"changed, then kept as saved", true, false, QStringLiteral("A"),
         [&](AppState &app) {
             app.addTab(platform::fileUrl(b));
             app.dismissedWorkspaceDrift = app.workspaceFingerprint();
         },
         spaces + QStringList{save, edit, manage, close}},
        {"kept as saved, then changed again", true, false, QStringLiteral("A"),
         [&](AppState &app) {
             app.addTab(platform::fileUrl(b));
             app.dismissedWorkspaceDrift = app.workspaceFingerprint();
             app.addTab(platform::fileUrl(c));
         },
         spaces + QStringList{save, update, edit, manage, close}},
        {"only pinned tabs", true, false, QStringLiteral("A"),
         [&](AppState &app) {
             for (BrowserState *tab : app.tabs())
                 app.pinTab(tab->id());
         },
         spaces + QStringList{save, edit, manage, close}},
        {"a workspace deleted elsewhere", true, false, QStringLiteral("gone"), {}, spaces + QStringList{save, manage}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Workspace> list;
        if (c.saved) {
            for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
                Workspace w = workspace(id, {saved(a)});
                w.autoSync = c.autoSync;
                list << w;
            }
        }
        WorkspacesService::shared().setWorkspaces(list);
        AppState app(platform::fileUrl(a));
        app.setActiveWorkspaceID(c.shown);
        if (c.change)
            c.change(app);
        WorkspaceMenu menu(&app, {});
        EXPECT_EQ(titles(menu), c.lines);
        EXPECT_EQ(WorkspaceMenu::showsUpdateRow(app), c.lines.contains(update));
        for (const QString &id : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
            WorkspaceMenuRow *row = menu.workspaceRow(id);
            if (!c.saved) {
                EXPECT_FALSE(row);
                continue;
            }
            ASSERT_TRUE(row);
            const bool checked = c.shown == id;
            EXPECT_EQ(row->isChecked(), checked) << id.toStdString();
            EXPECT_EQ(row->hasNewWindowButton(), !checked) << "the checked row never offers a new window";
        }
        for (const QString &command : {save, manage, close, edit}) {
            if (WorkspaceMenuRow *row = menu.row(command)) {
                EXPECT_FALSE(row->hasNewWindowButton());
                EXPECT_FALSE(row->isChecked());
            }
        }
    }
}

TEST_F(WorkspaceChipTest, TheNewWindowButtonShowsOnlyUnderThePointerOrTheHighlight)
{
    const QString a = tree.dir(QStringLiteral("a"));
    WorkspacesService::shared().setWorkspaces({workspace("A", {saved(a)}), workspace("B", {saved(a)})});
    AppState app(platform::fileUrl(a));
    app.setActiveWorkspaceID(QStringLiteral("A"));
    WorkspaceMenu menu(&app, {});
    menu.show();
    WorkspaceMenuRow *other = menu.workspaceRow("B");
    WorkspaceMenuRow *own = menu.workspaceRow("A");
    EXPECT_FALSE(other->newWindowButton());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(other, &enter);
    ASSERT_TRUE(other->newWindowButton());
    EXPECT_EQ(other->newWindowButton()->size(), QSize(22, 18));
    EXPECT_EQ(other->newWindowButton()->toolTip(), "Open in New Window");
    EXPECT_EQ(other->newWindowButton()->accessibleName(), "Open in New Window");
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(other, &leave);
    EXPECT_FALSE(other->newWindowButton());
    QCoreApplication::sendEvent(own, &enter);
    EXPECT_FALSE(own->newWindowButton()) << "the window's own workspace";
    EXPECT_EQ(menu.width(), widthForAllLines(menu)) << "no line cut";

    // The keyboard's highlight stands for the pointer.
    QCoreApplication::sendEvent(own, &leave);
    EXPECT_EQ(menu.highlighted(), -1);
    QTest::keyClick(&menu, Qt::Key_Down);
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.highlighted(), 1);
    EXPECT_TRUE(other->newWindowButton());
}

TEST_F(WorkspaceChipTest, TheChipFitsItsNameAndTakesTheWorkspacesTint)
{
    const QString a = tree.dir(QStringLiteral("a"));
    Workspace plain = workspace("P", {saved(a)});
    plain.color = WorkspaceColor::none;
    WorkspacesService::shared().setWorkspaces({plain});
    AppState app(platform::fileUrl(a));
    TabBar bar(&app);
    bar.resize(1000, bar.sizeHint().height());
    bar.show();
    WorkspaceChip *chip = bar.workspaceChip();
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->title(), "Workspaces");
    EXPECT_EQ(chip->toolTip(), "Workspaces");
    EXPECT_EQ(chip->accessibleName(), "Workspaces");
    EXPECT_EQ(chip->objectName(), "workspaces.chip");
    EXPECT_EQ(chip->height(), 30);
    EXPECT_FALSE(chip->fillColor()) << "the glass chip";
    EXPECT_DOUBLE_EQ(chip->glassTint(), 0.12);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(chip, &enter);
    EXPECT_DOUBLE_EQ(chip->glassTint(), 0.16);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chip, &leave);

    // Padding: 11 and 6 at 30, 14 and 9 above.
    EXPECT_EQ(WorkspaceChip::padding(30), std::pair(11, 6));
    EXPECT_EQ(WorkspaceChip::padding(36), std::pair(14, 9));
    const int at30 = chip->sizeHint().width();
    chip->setFullHeight(36);
    EXPECT_EQ(chip->sizeHint(), QSize(at30 + 6, 36));
    chip->setFullHeight(30);

    // Showing a workspace: the strip hears of the new width.
    auto *area = bar.findChild<QWidget *>(QStringLiteral("tabs.area"));
    ASSERT_TRUE(area);
    QCoreApplication::processEvents();
    const int before = chip->width();
    app.setActiveWorkspaceID(QStringLiteral("P"));
    EXPECT_EQ(chip->title(), "Space P");
    EXPECT_NE(chip->width(), before);
    EXPECT_EQ(chip->width(), chip->sizeHint().width());
    QTRY_COMPARE(area->geometry().right() + 1, bar.width() - 10 - chip->width() - 8 - 4);
    EXPECT_EQ(chip->geometry().right() + 1, bar.width() - 10);

    // No colour: a grey capsule with white text.
    EXPECT_EQ(chip->fillColor(), ControlColors::withOpacity(workspaceTint(WorkspaceColor::none), 0.9));
    QImage shot(chip->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    chip->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor middle = shot.pixelColor(3, chip->height() / 2);
    const QColor gray = workspaceTint(WorkspaceColor::none);
    EXPECT_NEAR(middle.red(), gray.red(), 4);
    EXPECT_NEAR(middle.alphaF(), 0.9, 0.02);
    bool white = false;
    for (int x = 0; x < shot.width() && !white; ++x) {
        for (int y = 0; y < shot.height() && !white; ++y)
            white = shot.pixelColor(x, y) == QColor(Qt::white);
    }
    EXPECT_TRUE(white) << "the name in white";

    // A rename through the store redraws the chip with the new name.
    Workspace renamed = *WorkspacesService::shared().workspace("P");
    renamed.name = QStringLiteral("Renamed and longer");
    WorkspacesService::shared().replace(renamed);
    EXPECT_EQ(chip->toolTip(), "Renamed and longer");
    EXPECT_EQ(chip->width(), chip->sizeHint().width());

    // The round form: 36 across whatever height the host gives.
    chip->setIconOnly(true);
    chip->setFullHeight(30);
    EXPECT_EQ(chip->size(), QSize(36, 36));

    // A workspace deleted elsewhere: the chip reads "Workspaces" again.
    WorkspacesService::shared().setWorkspaces({});
    EXPECT_EQ(chip->toolTip(), "Workspaces");
}

TEST_F(WorkspaceChipTest, ReturnAndSpaceOpenTheMenuAsAClickDoes)
{
    const QString a = tree.dir(QStringLiteral("a"));
    AppState app(platform::fileUrl(a));
    QWidget host;
    auto *chip = new WorkspaceChip(&app, &host);
    host.show();
    chip->setFocus();
    EXPECT_EQ(chip->focusPolicy(), Qt::StrongFocus);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(chip, key);
        ASSERT_TRUE(chip->menu()) << key;
        EXPECT_TRUE(chip->menu()->isVisible());
        QTest::keyClick(chip->menu(), Qt::Key_Escape);
        EXPECT_FALSE(chip->menu());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WorkspaceChipTest, TheMenuIsAsWideAsItsLongestLineWithinTheScreen)
{
    const QString a = tree.dir(QStringLiteral("a"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect room = screen->availableGeometry();
    struct Case {
        const char *what;
        QString name;
        bool whole; ///< every line fits
    };
    const Case cases[] = {
        {"a long name", QStringLiteral("Quarterly Reports and Their Many Appendices"), true},
        {"a name longer than the screen", QString(400, u'W'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workspace named = workspace("A", {saved(a)});
        named.name = c.name;
        WorkspacesService::shared().setWorkspaces({named, workspace("B", {saved(a)})});
        AppState app(platform::fileUrl(a));
        QWidget host;
        host.setGeometry(QRect(room.topLeft() + QPoint(room.width() - 300, 40), QSize(300, 40)));
        auto *chip = new WorkspaceChip(&app, &host);
        chip->move(300 - chip->width() - 4, 8);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        chip->openMenu();
        ASSERT_TRUE(chip->menu());
        const QRect frame = chip->menu()->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_GE(frame.width(), WorkspaceMenu::kWidth);
        EXPECT_EQ(frame.width() == widthForAllLines(*chip->menu()), c.whole);
        chip->closeMenu();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WorkspaceChipTest, TheMenuOpensInsideTheScreensAvailableArea)
{
    const QString a = tree.dir(QStringLiteral("a"));
    WorkspacesService::shared().setWorkspaces({workspace("A", {saved(a)}), workspace("B", {saved(a)})});
    AppState app(platform::fileUrl(a));
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect room = screen->availableGeometry();
    const struct {
        const char *name;
        QPoint hostAt; ///< relative to the available area's top-left corner
    } cases[] = {
        {"at the right edge", {room.width() - 300, 40}},
        {"past the right edge", {room.width() - 60, 40}},
        {"in the bottom right corner", {room.width() - 300, room.height() - 40}},
        {"at the left edge", {0, 40}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.setGeometry(QRect(room.topLeft() + c.hostAt, QSize(300, 40)));
        auto *chip = new WorkspaceChip(&app, &host);
        chip->move(300 - chip->width() - 4, 8);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        chip->openMenu();
        ASSERT_TRUE(chip->menu());
        const QRect frame = chip->menu()->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_EQ(frame.width(), widthForAllLines(*chip->menu())) << "cut by nothing";
        chip->closeMenu();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opened just above the bottom edge, then grown by workspaces saved meanwhile.
    QWidget host;
    auto *chip = new WorkspaceChip(&app, &host);
    host.setGeometry(QRect(room.topLeft() + QPoint(100, 40), QSize(300, 40)));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    chip->openMenu();
    ASSERT_TRUE(chip->menu());
    const int first = chip->menu()->height();
    chip->closeMenu();
    host.move(room.left() + 100, room.bottom() - 8 - chip->height() - 4 - first - 10);
    chip->openMenu();
    ASSERT_TRUE(chip->menu());
    const QPointer<WorkspaceMenu> menu = chip->menu();
    EXPECT_GT(menu->frameGeometry().top(), chip->mapToGlobal(QPoint(0, 0)).y()) << "below the chip while there is room";
    QList<Workspace> more = WorkspacesService::shared().workspaces();
    for (const char *id : {"C", "D", "E", "F"})
        more << workspace(id, {saved(a)});
    WorkspacesService::shared().setWorkspaces(more);
    ASSERT_TRUE(waitUntil([&] { return menu && menu->rows().size() >= 6 && menu->height() > first; }));
    EXPECT_TRUE(room.contains(menu->frameGeometry())) << menu->frameGeometry().y() << " " << menu->height();
    chip->closeMenu();
}

class WorkspaceMenuActions : public BrowserWindowsTest
{
protected:
    TempTree tree;
    QList<std::optional<QUrl>> opened;

    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        WorkspacesService::shared().load();
        WindowOpenerBridge::shared().setOpenWindow([this](std::optional<QUrl> folder) -> QWindow * {
            opened << folder;
            return nullptr;
        });
    }
    void TearDown() override
    {
        WorkspacesService::shared().removeAllForTesting();
        BrowserWindowsTest::TearDown();
    }
    WrenfoldWindow *open(const QString &folder)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(folder));
        windows << window;
        return window;
    }
    static WorkspaceMenu *menuOf(WrenfoldWindow *window)
    {
        WorkspaceChip *chip = window->findChild<WorkspaceChip *>();
        chip->openMenu();
        return chip->menu();
    }
};

TEST_F(WorkspaceMenuActions, EachLineActsThenCloses)
{
    const QString a = tree.dir(QStringLiteral("a")), b = tree.dir(QStringLiteral("b"));
    WorkspacesService::shared().setWorkspaces({workspace("A", {saved(a)}), workspace("B", {saved(b)})});
    WrenfoldWindow *first = open(a);
    WrenfoldWindow *second = open(b);
    AppState *showing = first->appState();
    showing->applyWorkspace(*WorkspacesService::shared().workspace("A"));
    AppState *plain = second->appState();
    ASSERT_TRUE(waitUntil([] { return WindowRegistry::shared().windows().size() == 2; }));

    // Save: a fresh request each time.
    std::optional<QUuid> lastRequest;
    for (int round = 0; round < 2; ++round) {
        WorkspaceMenu *menu = menuOf(first);
        menu->row(QStringLiteral("Save Window as Workspace…"))->trigger();
        EXPECT_FALSE(first->findChild<WorkspaceChip *>()->menu()) << "closed after";
        ASSERT_TRUE(showing->workspaceSheet());
        EXPECT_FALSE(showing->workspaceSheet()->editing);
        EXPECT_FALSE(showing->workspaceSheet()->fromFolders);
        EXPECT_NE(showing->workspaceSheet()->id, lastRequest);
        lastRequest = showing->workspaceSheet()->id;
        showing->setWorkspaceSheet(std::nullopt);
    }
    // Edit: the window's workspace.
    menuOf(first)->row(QString::fromUtf8("Edit “Space A”…"))->trigger();
    ASSERT_TRUE(showing->workspaceSheet() && showing->workspaceSheet()->editing);
    EXPECT_EQ(showing->workspaceSheet()->editing->id, "A");
    EXPECT_FALSE(showing->workspaceSheet()->fromFolders);
    showing->setWorkspaceSheet(std::nullopt);
    // Manage.
    menuOf(first)->row(QStringLiteral("Manage Workspaces…"))->trigger();
    EXPECT_TRUE(showing->showWorkspaceManager());
    showing->setShowWorkspaceManager(false);

    // Update: the window written into its workspace, and a set-aside difference forgotten.
    showing->addTab(platform::fileUrl(b));
    showing->dismissedWorkspaceDrift = QStringLiteral("older");
    WorkspaceMenu *menu = menuOf(first);
    ASSERT_TRUE(menu->row(QString::fromUtf8("Update “Space A” from This Window")));
    menu->row(QString::fromUtf8("Update “Space A” from This Window"))->trigger();
    EXPECT_EQ(WorkspacesService::shared().workspace("A")->urls, (QStringList{saved(a), saved(b)}));
    EXPECT_FALSE(showing->dismissedWorkspaceDrift);

    // A row of the workspace another window shows brings that window forward: no new window.
    menuOf(second)->workspaceRow("A")->trigger();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(plain->workspaceToast()) << "bringing a window forward tells nothing";
    EXPECT_EQ(plain->activeWorkspaceID(), std::nullopt);
    // A row in a window showing none: a window of its own, with the toast here.
    menuOf(second)->workspaceRow("B")->trigger();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(WindowOpenerBridge::shared().pendingWorkspaceID(), "B");
    EXPECT_TRUE(plain->workspaceToast());
    WindowOpenerBridge::shared().setPendingWorkspaceID(std::nullopt);
    // A row in a window showing another: applied in place.
    menuOf(first)->workspaceRow("B")->trigger();
    EXPECT_EQ(showing->activeWorkspaceID(), "B");
    EXPECT_EQ(opened.size(), 1);
    // Its button: a new window even so.
    menuOf(first)->workspaceRow("A")->triggerInNewWindow();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(WindowOpenerBridge::shared().pendingWorkspaceID(), "A");
    WindowOpenerBridge::shared().setPendingWorkspaceID(std::nullopt);

    // Close: the menu goes before the window does.
    QPointer<WorkspaceChip> chip = first->findChild<WorkspaceChip *>();
    std::optional<bool> menuOpenAtClose;
    struct CloseWatch : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Close)
                seen();
            return false;
        }
    } watch;
    watch.seen = [&] { menuOpenAtClose = chip && chip->menu() && chip->menu()->isVisible(); };
    first->installEventFilter(&watch);
    menuOf(first)->row(QStringLiteral("Close Workspace"))->trigger();
    ASSERT_TRUE(menuOpenAtClose.has_value()) << "the window was asked to close";
    EXPECT_FALSE(*menuOpenAtClose);
}

TEST_F(WorkspaceMenuActions, KeysMoveTheHighlightAndOpen)
{
    const QString a = tree.dir(QStringLiteral("a"));
    WorkspacesService::shared().setWorkspaces({workspace("A", {saved(a)}), workspace("B", {saved(a)}), workspace("C", {saved(a)})});
    WrenfoldWindow *window = open(a);
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift+Return" : "Return");
        opened.clear();
        WindowOpenerBridge::shared().setPendingWorkspaceID(std::nullopt);
        WorkspaceMenu *menu = menuOf(window);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(opened.size(), 1);
        EXPECT_EQ(WindowOpenerBridge::shared().pendingWorkspaceID(), "B") << "the second workspace";
        EXPECT_FALSE(window->findChild<WorkspaceChip *>()->menu());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Shift+Return in a window that shows a workspace opens the other in a window of its own.
    window->appState()->applyWorkspace(*WorkspacesService::shared().workspace("A"));
    opened.clear();
    WorkspaceMenu *menu = menuOf(window);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(window->appState()->activeWorkspaceID(), "A") << "this window keeps its own";
}

TEST_F(WorkspaceMenuActions, TheMenuIsAMenuOfItsLinesAndTheKeysWalkIt)
{
    const QString a = tree.dir(QStringLiteral("a"));
    WorkspacesService::shared().setWorkspaces({workspace("Alpha", {saved(a)}), workspace("Beta", {saved(a)}), workspace("Gamma", {saved(a)})});
    WrenfoldWindow *window = open(a);
    window->appState()->applyWorkspace(*WorkspacesService::shared().workspace("Alpha"));
    WorkspaceChip *chip = window->findChild<WorkspaceChip *>();
    WorkspaceMenu *menu = menuOf(window);
    ASSERT_TRUE(menu && menu->isVisible());

    const QList<QAccessibleInterface *> popups = accessiblePopups();
    ASSERT_EQ(popups.size(), 1) << "the application lists the open menu";
    QAccessibleInterface *popup = popups.first();
    EXPECT_EQ(popup->object(), menu);
    EXPECT_EQ(describeAccessible(popup), QStringLiteral("PopupMenu Workspaces focused"));
    const QStringList lines = describeChildren(popup);
    EXPECT_EQ(missingInOrder(lines, {"MenuItem Space Alpha checked", "MenuItem Space Beta unchecked", "MenuItem Space Gamma unchecked",
                                     "MenuItem Save Window as Workspace…", "MenuItem Edit “Space Alpha”…", "MenuItem Manage Workspaces…",
                                     "MenuItem Close Workspace"}),
              QString())
        << qPrintable(lines.join(u'\n'));
    EXPECT_EQ(lines.size(), menu->rows().size()) << "the header and the dividers are no lines";

    const struct {
        const char *keys;
        int highlighted;
    } steps[] = {
        {"Down", 0}, {"End", int(menu->rows().size()) - 1}, {"Down", 0}, {"Up", int(menu->rows().size()) - 1},
        {"Home", 0}, {"s", 1}, {"s", 2}, {"s", 3}, {"m", 5}, {"e", 4}, {"c", 6},
    };
    const QMap<QString, Qt::Key> named{{"Down", Qt::Key_Down}, {"Up", Qt::Key_Up}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.keys);
        const QString key = QString::fromLatin1(step.keys);
        if (named.contains(key))
            QTest::keyClick(menu, named.value(key));
        else
            QTest::keyClicks(menu, key);
        EXPECT_EQ(menu->highlighted(), step.highlighted) << qPrintable(lines.join(u'\n'));
        EXPECT_TRUE(popup->child(step.highlighted)->state().focused);
    }
    EXPECT_EQ(menu->rows().at(5)->title(), QStringLiteral("Manage Workspaces…"));

    // Escape closes and gives the chip the keyboard back.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(chip->menu());
    EXPECT_TRUE(waitUntil([chip, window] { return window->focusWidget() == chip; }));
    EXPECT_TRUE(accessiblePopups().isEmpty());
}

} // namespace
} // namespace wf::test
