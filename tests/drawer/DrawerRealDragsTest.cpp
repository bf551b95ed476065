// The Drawer's rows and its path bar under a real X server with a window manager, the mouse
// moved by xdotool: what another application gets from a row dragged onto it, what the app's
// own views may take, the Shelf after the other side moved or copied a file, the first click
// on a window without focus, and moving the pinned Drawer by its bar.

#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/DrawerContentView.h"
#include "drawer/widgets/DrawerPathBar.h"
#include "drawer/widgets/DrawerRows.h"
#include "support/PointerDrags.h"
#include "support/RecordingDrawerWindows.h"
#include "operations/PendingDrop.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/RecordedCalls.h"

#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "support/XvfbChild.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtGui/QDropEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace wf::test {
namespace {

/// One of the app's own views: it says which actions a drag allows it.
class InAppTarget : public QWidget
{
public:
    InAppTarget() { setAcceptDrops(true); }
    std::optional<Qt::DropActions> allowed;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        allowed = PendingDrop::allowedActions(*event->mimeData(), event->possibleActions());
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
};

bool exposed(QWidget &widget)
{
    return widget.windowHandle() && widget.windowHandle()->isExposed();
}

TEST(DrawerRealDrags, RowsDragOutTakeTheFirstClickAndTellTheShelfOfMoves)
{
    static constexpr char kFlag[] = "WF_DRAWER_DND_X11_CHILD";
    if (!qEnvironmentVariableIsSet(kFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xterm")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        expectPassesUnderXvfb(kFlag, QStringLiteral("DrawerRealDrags.RowsDragOutTakeTheFirstClickAndTellTheShelfOfMoves"),
                              QStringLiteral("1280x800x24"));
        return;
    }
    QProcess manager;
    startWindowManager(manager);
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    ShelfService &shelf = ShelfService::shared();
    shelf.clear();
    DrawerService drawer(defaults, std::make_shared<FixedDrawerScreens>());
    // The Drawer's windows, a panel among them, to see what each drag tells the Drawer.
    RecordingDrawerWindows windows;
    windows.panel = QRect(0, 0, 400, 800);
    drawer.setWindowsForTesting(&windows);
    TempTree tree;
    const QByteArray rawName = QFile::encodeName(tree.dir(QStringLiteral("give"))) + "/caf\xe9.txt";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary folder cannot name it to remove it.
    const auto unlinkRaw = qScopeGuard([&] { ::unlink(rawName.constData()); });
    const QUrl raw = platform::fileUrl(platform::pathFromNative(rawName));
    const QUrl moved = platform::fileUrl(platform::canonicalPath(tree.file(QStringLiteral("give/moved.txt"), "m")));
    const QUrl copied = platform::fileUrl(platform::canonicalPath(tree.file(QStringLiteral("give/copied.txt"), "c")));

    LineChild peer;
    peer.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_dndpeer_child"));
    ASSERT_TRUE(waitUntil([&] { return !peer.send(QStringLiteral("where")).startsWith(QLatin1String("at 0 0")); }, 20000));
    const QPoint peerCentre = centreOf(peer.send(QStringLiteral("where")));

    QWidget window;
    window.setWindowTitle(QStringLiteral("drawer rows"));
    window.setGeometry(40, 100, 360, 60);
    auto *row = new DrawerFileRow(drawer, &window);
    row->setGeometry(0, 10, 360, DrawerFileRow::kHeight);
    int clicks = 0;
    const auto look = [&](const QUrl &url) {
        FileItem item;
        item.url = url;
        item.name = platform::urlPath(url).section(u'/', -1);
        row->setLook({item, QString(), QString(), false, false}, [&] { ++clicks; });
    };
    look(raw);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return exposed(window); }, 20000));
    const auto rowCentre = [&] { return row->mapToGlobal(row->rect().center()); };

    // One click on the row while another program has the focus runs the row's action.
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"), {QStringLiteral("-geometry"), QStringLiteral("40x10+500+500"), QStringLiteral("-title"),
                                          QStringLiteral("focus-holder")});
    ASSERT_TRUE(xterm.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).out.contains("focus-holder");
    }, 20000)) << "the xterm never took the focus";
    ASSERT_TRUE(waitUntil([&] { return !window.isActiveWindow(); }, 20000));
    const QPoint at = rowCentre();
    ASSERT_EQ(run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                              QStringLiteral("click"), QStringLiteral("1")}).exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return clicks == 1; }, 20000)) << "the first click did not reach the row";
    XDisplay::stop(xterm);

    // A row of a file named with the byte 0xE9: the other side gets that exact URL, offered
    // Copy, Move and Link; the panel fades for the drag and stays away after the drop.
    windows.take();
    dragWithTheMouse(rowCentre(), peerCentre);
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dropped")) != QLatin1String("none"); }, 20000));
    EXPECT_EQ(peer.send(QStringLiteral("dropped")), QStringLiteral("dropped copy ") + QString::fromLatin1(raw.toEncoded()));
    EXPECT_EQ(peer.send(QStringLiteral("offered")), QStringLiteral("offered copy,move,link"));
    ASSERT_TRUE(waitUntil([&] { return !drawer.isDragging() && !windows.calls.isEmpty(); }, 20000));
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("fadeOut")});
    EXPECT_EQ(clicks, 1) << "a drag is no click";

    // The app's own views read Copy and Move only.
    InAppTarget target;
    target.setGeometry(40, 300, 300, 200);
    target.show();
    ASSERT_TRUE(waitUntil([&] { return exposed(target); }, 20000));
    dragWithTheMouse(rowCentre(), target.mapToGlobal(target.rect().center()));
    ASSERT_TRUE(waitUntil([&] { return target.allowed.has_value(); }, 20000));
    EXPECT_EQ(*target.allowed, Qt::CopyAction | Qt::MoveAction);
    target.hide();
    windows.take();

    // Dropped on nothing: refused, and the panel comes back.
    dragWithTheMouse(rowCentre(), QPoint(1200, 760));
    ASSERT_TRUE(waitUntil([&] { return windows.calls.size() >= 2; }, 20000));
    EXPECT_EQ(windows.take(), (QStringList{QStringLiteral("fadeOut"), QStringLiteral("restore")}));

    // The other side answers Move and moves the file: its Shelf item leaves. A copy stays.
    shelf.add({moved, copied});
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 2 && shelf.watchIsLiveForTesting(); }, 20000));
    ASSERT_EQ(peer.send(QStringLiteral("answer move")), QStringLiteral("ok"));
    look(moved);
    dragWithTheMouse(rowCentre(), peerCentre);
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dropped")).startsWith(QLatin1String("dropped move ")); }, 20000));
    const QUrl away = platform::fileUrl(tree(QStringLiteral("moved-away.txt")));
    ASSERT_EQ(peer.send(QStringLiteral("mv ") + QString::fromLatin1(moved.toEncoded()) + u' ' + QString::fromLatin1(away.toEncoded())),
              QStringLiteral("ok"));
    EXPECT_TRUE(waitUntil([&] { return !shelf.item(moved); }, 30000)) << "the moved file stayed on the Shelf";

    ASSERT_EQ(peer.send(QStringLiteral("answer copy")), QStringLiteral("ok"));
    look(copied);
    dragWithTheMouse(rowCentre(), peerCentre);
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dropped")).startsWith(QLatin1String("dropped copy ")); }, 20000));
    const QUrl elsewhere = platform::fileUrl(tree(QStringLiteral("copied-elsewhere.txt")));
    ASSERT_EQ(peer.send(QStringLiteral("mv ") + QString::fromLatin1(copied.toEncoded()) + u' ' + QString::fromLatin1(elsewhere.toEncoded())),
              QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return shelf.item(copied) && shelf.item(copied)->isMissing; }, 30000));
    EXPECT_TRUE(shelf.item(copied)) << "a copy leaves the item on the Shelf";

    shelf.clear();
    platform::DefaultsStore::setShared(nullptr);
    XDisplay::stop(manager);
}

TEST(DrawerRealDrags, DraggingThePinnedBarMovesTheWindowSidewaysAndTheColumnDown)
{
    static constexpr char kFlag[] = "WF_DRAWER_MOVE_X11_CHILD";
    if (!qEnvironmentVariableIsSet(kFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        if (const std::optional<QString> missing = XDisplay::missingProgram())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        expectPassesUnderXvfb(kFlag, QStringLiteral("DrawerRealDrags.DraggingThePinnedBarMovesTheWindowSidewaysAndTheColumnDown"),
                              QStringLiteral("1280x800x24"));
        return;
    }
    QProcess manager;
    startWindowManager(manager);
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    ShelfService::shared().clear();
    DrawerService drawer(defaults, std::make_shared<FixedDrawerScreens>());
    drawer.setIsPinned(true);
    drawer.setPinnedTop(100.0);

    QWidget panel(nullptr, Qt::FramelessWindowHint | Qt::Tool);
    panel.setGeometry(700, 0, 400, 780);
    auto *view = new DrawerView(drawer, &panel);
    view->setGeometry(panel.rect());
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return exposed(panel) && view->pathBar()->isVisible() && view->columnGeometry().top() == 100; }, 20000));
    panel.move(700, 0);
    ASSERT_TRUE(waitUntil([&] { return panel.geometry().topLeft() == QPoint(700, 0); }, 20000)) << panel.geometry().x();
    const QRect before = panel.geometry();
    // The bar's empty part: between the Recents label and the chooser.
    DrawerPathBar *bar = view->pathBar();
    const QPoint from = bar->mapToGlobal(QPoint(bar->width() - 60, bar->height() / 2));
    dragWithTheMouse(from, from + QPoint(-100, 50));
    ASSERT_TRUE(waitUntil([&] { return panel.geometry().x() == before.x() - 100; }, 20000)) << panel.geometry().x();
    EXPECT_EQ(panel.geometry().y(), before.y()) << "the window's y stays";
    EXPECT_EQ(drawer.pinnedTop(), std::optional<double>(150));
    platform::DefaultsStore::setShared(nullptr);
    XDisplay::stop(manager);
}

} // namespace
} // namespace wf::test
