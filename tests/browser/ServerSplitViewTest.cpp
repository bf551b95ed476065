// The server split: the widths of its sides and trees, the stored share (and what it does with
// one that is no finite number), the middle divider and the tree divider dragged and clicked,
// the active side a press or the focus picks, and the sides as screen readers name them.

#include "LoadTestSupport.h"

#include "app/AppState.h"
#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"
#include "support/VolumesCacheSupport.h"
#include "browser/widgets/BrowserView.h"
#include "operations/RemoteOperations.h"
#include "remote/ServerSplitLayout.h"
#include "remote/widgets/ServerSideTree.h"
#include "remote/widgets/ServerSplitSide.h"
#include "remote/widgets/ServerSplitView.h"
#include "model/icons/FileIcons.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/FolderTreeModel.h"
#include "support/XvfbChild.h"
#include "sidebar/TreeStore.h"
#include "model/locations/LocationNames.h"
#include "ui/widgets/ResizeDragStrip.h"
#include "platform/UserFolders.h"
#include "window/widgets/ActivePaneOutline.h"

#include <QtGui/QAccessible>

#include <QtCore/QMutex>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QTemporaryDir>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtGui/QDropEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>

#include <QCoro/QCoroTask>

#include <cmath>
#include <limits>

using namespace wf;
using namespace wf::test;

namespace {

const QUrl kServer(QStringLiteral("sftp://ann@host/srv"));

TEST(ServerSplitLayout, WidthsOfTheSidesAndTheTrees)
{
    using namespace ServerSplitLayout;
    struct Split {
        double width;
        double split;
        Widths widths;
    };
    const Split splits[] = {
        {1001, 0.5, {500, 500}},
        {400, 0.5, {260, 139}},
        {1001, 0.1, {260, 740}},
        {1001, 0.95, {741, 259}},
    };
    for (const Split &c : splits)
        EXPECT_EQ(splitWidths(c.width, c.split), c.widths) << c.width << " at " << c.split;

    // A drag far right pins W − 260, and the share stored is that over W − 1.
    const double pinned = draggedLeft(500, 5000, 1001);
    EXPECT_EQ(pinned, 741);
    EXPECT_DOUBLE_EQ(splitOf(pinned, 1001), 741.0 / 1000);
    EXPECT_EQ(draggedLeft(500, -5000, 1001), 260);

    struct Tree {
        double column;
        double stored;
        double shown;
    };
    const Tree trees[] = {{1000, 600, 480}, {600, 600, 240}, {450, 600, 140}, {1000, 230, 230}};
    for (const Tree &c : trees)
        EXPECT_EQ(treeWidth(c.column, c.stored), c.shown) << c.column;
}

TEST(ServerSplitLayout, AStoredShareThatIsNoFiniteNumberCountsAsNone)
{
    using ServerSplitLayout::splitFromStored;
    EXPECT_EQ(splitFromStored(QVariant()), 0.5);
    EXPECT_EQ(splitFromStored(QVariant(std::numeric_limits<double>::quiet_NaN())), 0.5);
    EXPECT_EQ(splitFromStored(QVariant(std::numeric_limits<double>::infinity())), 0.5);
    EXPECT_EQ(splitFromStored(QVariant(-std::numeric_limits<double>::infinity())), 0.5);
    EXPECT_EQ(splitFromStored(QVariant(QStringLiteral("0.3"))), 0.5);
    // Other values are taken as they are: the layout clamps them.
    EXPECT_EQ(splitFromStored(QVariant(0.3)), 0.3);
    EXPECT_EQ(splitFromStored(QVariant(qlonglong(2))), 2.0);
    EXPECT_EQ(ServerSplitLayout::splitWidths(1001, splitFromStored(QVariant(std::numeric_limits<double>::quiet_NaN()))),
              (ServerSplitLayout::Widths{500, 500}));
}

QUrl onServer(const QString &path)
{
    QUrl url = kServer;
    url.setPath(path);
    return url;
}

FileItem serverFolder(const QString &path, bool hidden = false)
{
    FileItem item;
    item.url = onServer(path);
    item.name = platform::lastPathComponent(path);
    item.isDirectory = true;
    item.isHidden = hidden;
    return item;
}


class ServerSplit : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        folder = tree.dir(QStringLiteral("work/project"));
        tree.dir(QStringLiteral("work/project/inner"));
        fakes.answerRemote = [](const QUrl &) {
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(QList<FileItem>{itemAt(QStringLiteral("/srv/entry"))}));
        };
        pane = std::make_unique<LoadingPane>(local(folder));
        pane->openServer(kServer);
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
        ASSERT_TRUE(pane->serverCompanion());
    }
    void TearDown() override
    {
        view.reset();
        pane.reset();
        LoadTest::TearDown();
    }

    ServerSplitView &shown(int width = 1001)
    {
        view = std::make_unique<ServerSplitView>(pane.get(), pane->serverCompanion());
        view->resize(width, 500);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    /// A press (and a release) of `button` at `at` in `widget`, with its place on the screen.
    static void press(QWidget *widget, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(widget, button, {}, at);
        QTest::mouseRelease(widget, button, {}, at);
    }
    /// Drags `strip` by `distance` px to the right, in steps, or clicks it when `distance` is 0.
    static void dragStrip(QWidget *strip, int distance)
    {
        const QPoint at(strip->width() / 2, strip->height() / 2);
        // The strip moves with the width it sets: the pointer's place on the screen does not.
        const QPoint global = strip->mapToGlobal(at);
        const auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at + offset), QPointF(global + offset), Qt::LeftButton, buttons, {});
            QCoreApplication::sendEvent(strip, &event);
        };
        send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
        for (int step = 1; distance != 0 && step <= 4; ++step)
            send(QEvent::MouseMove, QPoint(distance * step / 4, 0), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, QPoint(distance, 0), Qt::NoButton);
    }
    static double ringOpacity(ServerSplitView &split)
    {
        return static_cast<QGraphicsOpacityEffect *>(split.outline()->graphicsEffect())->opacity();
    }
    std::optional<double> storedSplit() const { return defaults.doubleValue(QString::fromLatin1(ServerSplitLayout::kSplitKey)); }

    /// A server pane opened at the server's top and moved to /srv/data/reports, its tree
    /// shown in a split 1401 wide.
    ServerSideTree *deepServerTree()
    {
        const QHash<QString, QList<FileItem>> folders{
            {QStringLiteral("/"), {serverFolder(QStringLiteral("/srv"))}},
            {QStringLiteral("/srv"), {serverFolder(QStringLiteral("/srv/data")), serverFolder(QStringLiteral("/srv/.cache"), true)}},
            {QStringLiteral("/srv/data"), {serverFolder(QStringLiteral("/srv/data/reports"))}},
            {QStringLiteral("/srv/data/reports"), {}},
        };
        fakes.answerRemote = [folders](const QUrl &url) {
            const QString path = url.path().isEmpty() ? QStringLiteral("/") : url.path();
            return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(folders.value(path)));
        };
        // A server opened at its top, then a folder deep down.
        pane = std::make_unique<LoadingPane>(local(folder));
        pane->openServer(onServer(QStringLiteral("/")));
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading(); }));
        pane->navigate(onServer(QStringLiteral("/srv/data/reports")), true, true);
        EXPECT_TRUE(waitUntil([&] { return !pane->isLoading() && pane->currentURL().path() == QStringLiteral("/srv/data/reports"); }));
        pane->setShowsTree(true);
        return shown(1401).side(false)->tree();
    }

    TempTree tree;
    QString folder;
    std::unique_ptr<LoadingPane> pane;
    std::unique_ptr<ServerSplitView> view;
};

} // namespace

TEST_F(ServerSplit, TheDividerSetsTheShareAndTheNextSplitStartsFromIt)
{
    ServerSplitView &split = shown();
    EXPECT_EQ(split.side(true)->geometry(), QRect(0, 0, 500, 500));
    EXPECT_EQ(split.side(false)->geometry(), QRect(501, 0, 500, 500));
    EXPECT_EQ(split.divider()->width(), 10);
    EXPECT_LT(split.divider()->x(), 500);
    EXPECT_GT(split.divider()->geometry().right(), 500);

    // Far right: pinned at W − 260, stored as that over W − 1. (The focus given to the new
    // window may have moved the ring to its side first: its fade ends before the drag.)
    ASSERT_TRUE(waitUntil([&] { return ringOpacity(split) >= 0.999; }));
    const BrowserState::ServerSide active = pane->serverSide();
    dragStrip(split.divider(), 4000);
    EXPECT_EQ(pane->serverSide(), active) << "the divider belongs to neither side";
    EXPECT_GE(ringOpacity(split), 0.999) << "a drag moves the ring without fading it";
    EXPECT_EQ(split.side(true)->width(), 741);
    EXPECT_EQ(split.side(false)->width(), 259);
    ASSERT_TRUE(storedSplit());
    EXPECT_DOUBLE_EQ(*storedSplit(), 741.0 / 1000);

    // A drag starts from the width at its start; a click without a move stores too.
    dragStrip(split.divider(), -141);
    EXPECT_EQ(split.side(true)->width(), 600);
    defaults.setDouble(QString::fromLatin1(ServerSplitLayout::kSplitKey), 0.25);
    dragStrip(split.divider(), 0);
    EXPECT_DOUBLE_EQ(*storedSplit(), 600.0 / 1000);

    // Another split starts from the last stored share, read once when it is made.
    defaults.setDouble(QString::fromLatin1(ServerSplitLayout::kSplitKey), 0.4);
    ServerSplitView later(pane.get(), pane->serverCompanion());
    later.resize(1001, 500);
    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    defaults.setDouble(QString::fromLatin1(ServerSplitLayout::kSplitKey), 0.7);
    later.resize(1001, 400);
    EXPECT_EQ(later.side(true)->width(), 400);
}

TEST_F(ServerSplit, APressOfAnyButtonInASideMakesItActiveAndStillReachesTheView)
{
    ServerSplitView &split = shown();
    // Both sides show their lists, which are what a press reaches and what takes the focus.
    for (bool localSide : {true, false}) {
        BrowserView *sideView = split.side(localSide)->view();
        ASSERT_TRUE(waitUntil([&] { return sideView->content() == PaneContent::listing && sideView->contentWidget(); }, 20000));
    }
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            return false;
        }
    };
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(int(button));
        for (bool localSide : {true, false}) {
            QWidget *content = split.side(localSide)->view()->contentWidget();
            ASSERT_TRUE(content);
            Counter counter;
            content->installEventFilter(&counter);
            const int before = localSide ? 0 : 1;
            Q_UNUSED(before);
            press(content, QPoint(content->width() / 2, content->height() - 5), button);
            content->removeEventFilter(&counter);
            EXPECT_EQ(pane->serverSide(), localSide ? BrowserState::ServerSide::local : BrowserState::ServerSide::server);
            EXPECT_GE(counter.presses, 1) << "the press still reached the view";
            EXPECT_EQ(split.outline()->geometry(), split.side(localSide)->geometry());
            EXPECT_TRUE(waitUntil([&] { return ringOpacity(split) >= 0.999; })) << "the ring fades in on its new side";
        }
    }

    // A press in another window changes nothing.
    pane->setServerSide(BrowserState::ServerSide::server);
    QWidget other;
    other.resize(200, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    press(&other, QPoint(20, 20));
    EXPECT_EQ(pane->serverSide(), BrowserState::ServerSide::server);

    // The focus coming into a side by Tab makes it active, like a press.
    other.hide();
    QWidget *target = split.side(true)->view()->keyboardTarget();
    ASSERT_TRUE(target);
    split.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&split));
    target->clearFocus();
    target->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(waitUntil([&] { return pane->serverSide() == BrowserState::ServerSide::local; }))
        << "focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << " target " << target->metaObject()->className() << " has focus " << target->hasFocus()
        << " inside " << split.side(true)->isAncestorOf(QApplication::focusWidget());
}

TEST_F(ServerSplit, TheSidesAreNamedGroupsAndATreeDragStartsFromTheShownWidth)
{
    BrowserState &companion = *pane->serverCompanion();
    companion.setTreeWidth(600);
    companion.setShowsTree(true);
    ServerSplitView &split = shown(1401);
    EXPECT_EQ(split.side(true)->accessibleName(), QStringLiteral("This computer, project"));
    EXPECT_EQ(split.side(false)->accessibleName(), QStringLiteral("host, srv"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(split.side(true))->role(), QAccessible::Grouping);

    ServerSplitSide *side = split.side(true);
    ASSERT_TRUE(side->tree());
    ASSERT_TRUE(side->treeDivider());
    EXPECT_EQ(side->treeDivider()->objectName(), QStringLiteral("server.tree.divider"));
    EXPECT_EQ(side->treeDivider()->accessibleName(), QStringLiteral("Resize folder tree"));
    EXPECT_EQ(side->tree()->objectName(), QStringLiteral("server.tree"));
    // C 700: the tree gets min(600, 480, 700 − 360) = 340, and the view leaves out its own bars.
    EXPECT_EQ(side->shownTreeWidth(), 340);
    EXPECT_EQ(side->tree()->width(), 340);
    EXPECT_EQ(side->view()->x(), 341);

    // From 340 as shown, not the 600 stored: 40 px left gives 300.
    dragStrip(side->treeDivider(), -40);
    EXPECT_EQ(companion.treeWidth(), 300);
    EXPECT_EQ(side->tree()->width(), 300);
    EXPECT_EQ(BrowserState::serverTreeWidth(true), 300);
    EXPECT_EQ(BrowserState::serverTreeWidth(false), 230) << "the server side's width stays";

    // The server side without its tree shows its view alone.
    EXPECT_FALSE(split.side(false)->tree());
    EXPECT_EQ(split.side(false)->view()->geometry(), split.side(false)->rect());
}

TEST_F(ServerSplit, TheLocalTreeFollowsTheFolderAndARowClickMovesOnlyTheCompanion)
{
    BrowserState &companion = *pane->serverCompanion();
    companion.setShowsTree(true);
    ServerSplitView &split = shown(1401);
    ServerSideTree *sideTree = split.side(true)->tree();
    ASSERT_TRUE(sideTree);
    FolderTreeModel &model = sideTree->folderModel();
    const QUrl project = TreeStore::canonicalURL(local(folder));
    ASSERT_TRUE(waitUntil([&] { return model.indexOf(project).isValid(); }, 20000)) << "the folder is revealed";
    EXPECT_TRUE(model.isCurrent(model.indexOf(project)));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), platform::loginName()) << "home first, by the login name";

    // The current row: no history. Another row: the companion goes there, the server stays.
    const int backs = int(companion.backStack().size());
    sideTree->openRow(model.indexOf(project));
    EXPECT_EQ(companion.backStack().size(), backs);
    const QUrl inner = TreeStore::canonicalURL(local(folder + QStringLiteral("/inner")));
    companion.tree()->toggleExpanded(project);
    ASSERT_TRUE(waitUntil([&] { return model.indexOf(inner).isValid(); }, 20000));
    sideTree->openRow(model.indexOf(inner));
    EXPECT_TRUE(waitUntil([&] { return companion.currentURL() == local(folder + QStringLiteral("/inner")); }));
    EXPECT_EQ(pane->currentURL(), kServer);
    EXPECT_TRUE(waitUntil([&] { return model.isCurrent(model.indexOf(inner)); }));
}

TEST_F(ServerSplit, InAWindowOfTheSplitAloneNextPaneSwitchesSidesAndCopyToOtherPaneCrossesOver)
{
    QList<RemoteOperations::Call> calls;
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        calls.append(call);
        return true;
    });
    const auto restore = qScopeGuard([] { RemoteOperations::setScriptForTesting({}); });
    AppState state(local(folder));
    state.setTabs({pane.get()});
    state.setActiveTabID(pane->id());
    ASSERT_EQ(state.onlyServerSplit(), pane.get());
    BrowserState &companion = *pane->serverCompanion();

    EXPECT_EQ(state.activeBrowser(), pane.get());
    EXPECT_EQ(state.otherPaneBrowser(), &companion);
    state.focusNextPane(true);
    EXPECT_EQ(pane->serverSide(), BrowserState::ServerSide::local);
    EXPECT_EQ(state.activeBrowser(), &companion);
    EXPECT_EQ(state.otherPaneBrowser(), pane.get());

    // From the local side onto the server side's folder, through the remote transfers.
    const QUrl file = local(tree.file(QStringLiteral("work/project/a.txt"), "a"));
    companion.setSelection({file});
    bool answer = false;
    QCoro::waitFor([&]() -> QCoro::Task<> { answer = co_await state.transferSelectionToOtherPane(false, nullptr); }());
    EXPECT_TRUE(answer);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].operation, QStringLiteral("transfer"));
    EXPECT_EQ(calls[0].urls, QList<QUrl>{file});
    EXPECT_EQ(calls[0].target, kServer);

    state.focusNextPane(false);
    EXPECT_EQ(pane->serverSide(), BrowserState::ServerSide::server);
    state.setTabs({});
}


TEST_F(ServerSplit, TheServerTreeUnfoldsToTheFolderAndTheKeysMoveFoldAndOpen)
{
    ServerSideTree *sideTree = deepServerTree();
    ASSERT_TRUE(sideTree);
    FolderTreeModel &model = sideTree->folderModel();
    const auto row = [&](const char *path) { return model.indexOf(TreeStore::canonicalURL(onServer(QString::fromUtf8(path)))); };

    // "/", /srv and /srv/data unfold, and the folder's row is the current one.
    ASSERT_TRUE(waitUntil([&] { return row("/srv/data/reports").isValid(); }, 20000));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("ann@host"));
    EXPECT_EQ(model.rowCount(row("/srv")), 1) << "hidden folders never appear";
    EXPECT_TRUE(model.isCurrent(row("/srv/data/reports")));
    EXPECT_EQ(sideTree->currentIndex(), row("/srv/data/reports"));
    EXPECT_TRUE(row("/").isValid() && row("/srv").isValid() && row("/srv/data").isValid());

    // A server folder keeps its chevron until its listing shows no subfolder.
    const QUrl reports = TreeStore::canonicalURL(onServer(QStringLiteral("/srv/data/reports")));
    EXPECT_TRUE(pane->tree()->isExpandable(reports));
    sideTree->setFocus();
    const auto key = [&](Qt::Key k) { QTest::keyClick(sideTree, k); };
    key(Qt::Key_Right); // unfolds, which lists it
    EXPECT_TRUE(waitUntil([&] { return !pane->tree()->isExpandable(reports); }));
    key(Qt::Key_Left); // unfolded: folds
    EXPECT_FALSE(pane->tree()->expanded().contains(reports));
    key(Qt::Key_Left); // not unfolded: to the parent
    EXPECT_EQ(sideTree->currentIndex(), row("/srv/data"));
    key(Qt::Key_Left); // unfolded: folds, and the current folder's row goes until it is unfolded again
    EXPECT_FALSE(row("/srv/data/reports").isValid());
    key(Qt::Key_Right); // unfolds
    ASSERT_TRUE(waitUntil([&] { return row("/srv/data/reports").isValid(); }));
    key(Qt::Key_Right); // unfolded: to the first child
    EXPECT_EQ(sideTree->currentIndex(), row("/srv/data/reports"));
    const int backs = int(pane->backStack().size());
    key(Qt::Key_Return); // the current folder: nothing
    EXPECT_EQ(pane->backStack().size(), backs);
    key(Qt::Key_Up);
    EXPECT_EQ(sideTree->currentIndex(), row("/srv/data"));
    key(Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return pane->currentURL().path() == QStringLiteral("/srv/data"); }));
    EXPECT_EQ(pane->backStack().size(), backs + 1);

    // A chevron click only folds.
    const QModelIndex srv = row("/srv");
    QTest::mouseClick(sideTree->viewport(), Qt::LeftButton, {}, sideTree->chevronRect(srv).center());
    EXPECT_FALSE(row("/srv/data").isValid());
    EXPECT_EQ(pane->currentURL().path(), QStringLiteral("/srv/data"));
}

TEST_F(ServerSplit, FilesDroppedOnAServerTreeRowGoToItsFolderThroughTheRemoteTransfers)
{
    QList<RemoteOperations::Call> calls;
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        calls.append(call);
        return true;
    });
    const auto restore = qScopeGuard([] { RemoteOperations::setScriptForTesting({}); });
    fakes.answerRemote = [](const QUrl &url) {
        const QList<FileItem> below = url.path() == QStringLiteral("/") || url.path().isEmpty() ? QList<FileItem>{serverFolder(QStringLiteral("/srv"))}
                                                                                                : QList<FileItem>{serverFolder(QStringLiteral("/srv/in"))};
        return QtFuture::makeReadyFuture(RemoteSessionRegistry::Listing(below));
    };
    pane->setShowsTree(true);
    ServerSplitView &split = shown(1401);
    ServerSideTree *sideTree = split.side(false)->tree();
    ASSERT_TRUE(sideTree);
    FolderTreeModel &model = sideTree->folderModel();
    const QUrl in = TreeStore::canonicalURL(onServer(QStringLiteral("/srv/in")));
    ASSERT_TRUE(waitUntil([&] { return model.indexOf(in).isValid(); }, 20000));

    const QUrl file = local(tree.file(QStringLiteral("work/project/up.txt"), "up"));
    QMimeData data;
    data.setUrls({file});
    const QPoint at = sideTree->visualRect(model.indexOf(in)).center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sideTree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sideTree->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(model.tint(model.indexOf(in)), FolderTreeModel::Tint::dropTargeted) << "the row is tinted while files hover";
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(sideTree->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls.first().operation, QStringLiteral("transfer"));
    EXPECT_EQ(calls.first().urls, QList<QUrl>{file});
    EXPECT_EQ(TreeStore::canonicalURL(calls.first().target), in);
    EXPECT_NE(model.tint(model.indexOf(in)), FolderTreeModel::Tint::dropTargeted);
}

TEST_F(ServerSplit, AFolderOutsideHomePutsTheRootVolumeLastASpaceAboveIt)
{
    BrowserState &companion = *pane->serverCompanion();
    companion.navigate(local(QStringLiteral("/usr/local")), true, true);
    ASSERT_TRUE(waitUntil([&] { return companion.currentURL() == local(QStringLiteral("/usr/local")) && !companion.isLoading(); }));
    companion.setShowsTree(true);
    ServerSplitView &split = shown(1401);
    ServerSideTree *sideTree = split.side(true)->tree();
    ASSERT_TRUE(sideTree);
    FolderTreeModel &model = sideTree->folderModel();
    const int roots = model.rowCount();
    ASSERT_GE(roots, 2);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), platform::loginName());
    const QModelIndex last = model.index(roots - 1, 0);
    EXPECT_EQ(model.url(last), TreeStore::canonicalURL(local(QStringLiteral("/"))));
    EXPECT_EQ(model.data(last, Qt::DisplayRole).toString(), rootVolumeTitle());
    EXPECT_EQ(sideTree->visualRect(model.index(0, 0)).height(), ServerSideTree::kRowHeight);
    EXPECT_EQ(sideTree->visualRect(last).height(), ServerSideTree::kRowHeight + ServerSideTree::kRootGap);

    // Gone home, the side's top is home: "/" is a root no more.
    companion.navigate(local(platform::homeFolderPath()), true, true);
    const QUrl slash = TreeStore::canonicalURL(local(QStringLiteral("/")));
    EXPECT_TRUE(waitUntil([&] {
        FolderTreeModel &now = sideTree->folderModel();
        return now.rowCount() > 0 && now.url(now.index(now.rowCount() - 1, 0)) != slash;
    }));
    EXPECT_TRUE(sideTree->folderModel().isCurrent(sideTree->folderModel().index(0, 0)));
}

// Under a real X server: a local file's row dragged with the mouse onto the server side's list
// goes to the server's folder through the remote transfers.
TEST_F(ServerSplit, ARealDragFromTheLocalListToTheServerListUploads)
{
    static constexpr char kFlag[] = "WF_SERVER_SPLIT_X11_CHILD";
    if (!qEnvironmentVariableIsSet(kFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        expectPassesUnderXvfb(kFlag, QStringLiteral("ServerSplit.ARealDragFromTheLocalListToTheServerListUploads"),
                              QStringLiteral("1280x800x24"));
        return;
    }
    QList<RemoteOperations::Call> calls;
    RemoteOperations::setScriptForTesting([&](const RemoteOperations::Call &call) -> std::optional<bool> {
        calls.append(call);
        return true;
    });
    const auto restore = qScopeGuard([] { RemoteOperations::setScriptForTesting({}); });
    const QString file = tree.file(QStringLiteral("work/project/up.txt"), "up");
    pane->serverCompanion()->reload();
    ServerSplitView &split = shown(1001);
    split.move(20, 20);
    BrowserView *localView = split.side(true)->view();
    BrowserView *serverView = split.side(false)->view();
    for (BrowserView *sideView : {localView, serverView})
        ASSERT_TRUE(waitUntil([&] { return sideView->content() == PaneContent::listing && sideView->contentWidget(); }, 20000));
    auto *list = localView->contentWidget()->findChild<QAbstractItemView *>();
    ASSERT_TRUE(list);
    QModelIndex row;
    ASSERT_TRUE(waitUntil([&] {
        for (int at = 0; at < list->model()->rowCount(); ++at) {
            const QModelIndex index = list->model()->index(at, 0);
            if (index.data(Qt::DisplayRole).toString() == QStringLiteral("up.txt"))
                row = index;
        }
        return row.isValid();
    }, 20000));
    const QPoint from = list->viewport()->mapToGlobal(list->visualRect(row).center());
    const QPoint to = serverView->mapToGlobal(QPoint(serverView->width() / 2, serverView->height() - 40));
    const QString script = QStringLiteral(
        "xdotool mousemove %1 %2; sleep 0.3; xdotool mousedown 1; sleep 0.2;"
        "for i in $(seq 1 30); do xdotool mousemove $((%1 + (%3 - %1) * i / 30)) $((%2 + (%4 - %2) * i / 30)); sleep 0.05; done;"
        "sleep 0.5; xdotool mouseup 1")
                               .arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
    QProcess pointer;
    pointer.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    ASSERT_TRUE(pointer.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return !calls.isEmpty(); }, 30000)) << "the drop reached no transfer";
    ASSERT_TRUE(waitUntil([&] { return pointer.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(calls.first().operation, QStringLiteral("transfer"));
    EXPECT_EQ(calls.first().urls, QList<QUrl>{local(file)});
    EXPECT_EQ(calls.first().target, kServer);
}

TEST_F(ServerSplit, AScreenReaderHearsEachTreeRowWithItsStateAndTheChevronTurns)
{
    ServerSideTree *sideTree = deepServerTree();
    ASSERT_TRUE(sideTree);
    FolderTreeModel &model = sideTree->folderModel();
    const auto row = [&](const char *path) { return model.indexOf(TreeStore::canonicalURL(onServer(QString::fromUtf8(path)))); };
    ASSERT_TRUE(waitUntil([&] { return row("/srv/data/reports").isValid(); }, 20000));

    QAccessibleInterface *treeReader = QAccessible::queryAccessibleInterface(sideTree);
    ASSERT_TRUE(treeReader);
    EXPECT_EQ(treeReader->role(), QAccessible::Tree);
    const auto rows = [&] {
        QStringList read;
        for (int i = 0; i < treeReader->childCount(); ++i) {
            QAccessibleInterface *child = treeReader->child(i);
            const QAccessible::State state = child->state();
            QString line = child->text(QAccessible::Name) + u'|' + child->text(QAccessible::Value);
            if (state.selected)
                line += QStringLiteral("|selected");
            if (state.expanded)
                line += QStringLiteral("|expanded");
            else if (state.collapsed)
                line += QStringLiteral("|collapsed");
            EXPECT_EQ(child->role(), QAccessible::TreeItem);
            EXPECT_EQ(treeReader->indexOfChild(child), i) << "a child is found where it is";
            read << line;
        }
        return read;
    };
    // reports keeps its chevron until its listing shows no subfolder.
    EXPECT_EQ(rows(), (QStringList{"ann@host|expanded|expanded", "srv|expanded|expanded", "data|expanded|expanded",
                                   "reports|current|selected|collapsed"}));

    // The toggle action folds like the chevron, which turns in 0.12 s from where it stood.
    QAccessibleInterface *data = treeReader->child(2);
    ASSERT_TRUE(data->actionInterface());
    EXPECT_TRUE(data->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    EXPECT_DOUBLE_EQ(sideTree->chevronTurn(row("/srv/data")), 90);
    data->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(sideTree->isTurning(row("/srv/data")));
    EXPECT_GT(sideTree->chevronTurn(row("/srv/data")), 45) << "it starts from unfolded";
    EXPECT_EQ(rows(), (QStringList{"ann@host|expanded|expanded", "srv|expanded|expanded", "data||collapsed"}))
        << "the current row goes with its folded parent";
    EXPECT_EQ(data->text(QAccessible::Name), "data") << "the interface keeps its folder when the rows change";
    ASSERT_TRUE(waitUntil([&] { return !sideTree->isTurning(row("/srv/data")); }, 20000));
    EXPECT_DOUBLE_EQ(sideTree->chevronTurn(row("/srv/data")), 0);

    // The press action opens the row's folder in the side, with history.
    const int backs = int(pane->backStack().size());
    data->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(waitUntil([&] { return pane->currentURL().path() == QStringLiteral("/srv/data"); }));
    EXPECT_EQ(pane->backStack().size(), backs + 1);
    EXPECT_TRUE(waitUntil([&] { return data->text(QAccessible::Value) == QStringLiteral("current"); }));
}

TEST_F(ServerSplit, TheLocalTreeRootsFollowTheVolumesAsTheyComeAndGo)
{
    // Volumes of a mount table written here, mounted on folders outside the home folder (the
    // test's own tree lies in it).
    QTemporaryDir outside(QStringLiteral("/tmp/wf-volumes-XXXXXX"));
    ASSERT_TRUE(outside.isValid());
    const QString media = QDir(outside.path()).canonicalPath() + QStringLiteral("/media");
    const auto at = [&](const char *relative) { return media + u'/' + QLatin1String(relative); };
    for (const char *folder : {"USB/photos/2024", "USB/photos/2023", "CAM/DCIM", "Share/docs"})
        ASSERT_TRUE(QDir().mkpath(at(folder)));
    setMediaRoots(QStringList{media});
    const auto mountLine = [&](int id, const char *device, const char *name, const char *type, const char *source) {
        return QStringLiteral("%1 1 %2 / %3/%4 rw - %5 %6 rw\n").arg(id).arg(QLatin1String(device), media, QLatin1String(name),
                                                                         QLatin1String(type), QLatin1String(source)).toUtf8();
    };
    const QByteArray root = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    std::unique_ptr<MountTable> table;
    const auto mount = [&](const QByteArray &lines) {
        auto next = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), root + lines));
        MountTable::setShared(next.get());
        table = std::move(next);
        return test::refreshVolumesCache();
    };
    const auto cleanUp = qScopeGuard([&] {
        MountTable::setShared(nullptr);
        test::refreshVolumesCache();
        setMediaRoots(std::nullopt);
    });
    const QByteArray usb = mountLine(3, "8:17", "USB", "vfat", "/dev/sdb1");
    const QByteArray share = mountLine(4, "0:50", "Share", "cifs", "//nas/share");
    ASSERT_TRUE(mount(usb + share));

    BrowserState &companion = *pane->serverCompanion();
    const QUrl year = local(at("USB/photos/2024"));
    companion.navigate(year, true, true);
    ASSERT_TRUE(waitUntil([&] { return companion.currentURL() == year && !companion.isLoading(); }));
    companion.setShowsTree(true);
    ServerSplitView &split = shown(1401);
    ServerSideTree *sideTree = split.side(true)->tree();
    ASSERT_TRUE(sideTree);
    const auto canonical = [](const QString &path) { return TreeStore::canonicalURL(local(path)); };
    const QUrl home = canonical(platform::homeFolderPath());
    const auto roots = [&] {
        FolderTreeModel &model = sideTree->folderModel();
        QList<QUrl> urls;
        for (int i = 0; i < model.rowCount(); ++i)
            urls << model.url(model.index(i, 0));
        return urls;
    };

    // Home first, then the stick, unfolded down to the folder; the share is no volume of its own.
    EXPECT_EQ(roots(), (QList<QUrl>{home, canonical(at("USB"))}));
    ASSERT_TRUE(waitUntil([&] { return sideTree->folderModel().indexOf(canonical(year.toLocalFile())).isValid(); }, 20000));
    FolderTreeModel *model = &sideTree->folderModel();
    EXPECT_TRUE(model->isCurrent(model->indexOf(canonical(year.toLocalFile()))));
    EXPECT_EQ(model->data(model->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("USB")) << "a volume's own name";

    // A camera card comes: the roots are made again, the volumes in the volume list's order,
    // the stick's folder still shown.
    ASSERT_TRUE(mount(usb + share + mountLine(5, "8:33", "CAM", "exfat", "/dev/sdc1")));
    EXPECT_TRUE(waitUntil([&] { return roots().size() == 3; }, 20000));
    EXPECT_EQ(roots(), (QList<QUrl>{home, canonical(at("CAM")), canonical(at("USB"))}));
    ASSERT_TRUE(waitUntil([&] { return sideTree->folderModel().indexOf(canonical(year.toLocalFile())).isValid(); }, 20000));

    // The card goes: the roots are made again without it.
    ASSERT_TRUE(mount(usb + share));
    EXPECT_TRUE(waitUntil([&] { return roots().size() == 2; }, 20000));
    EXPECT_EQ(roots(), (QList<QUrl>{home, canonical(at("USB"))}));

    // A folder on no volume and outside home: "/" comes last.
    const QUrl elsewhere = local(outside.path());
    companion.navigate(elsewhere, true, true);
    ASSERT_TRUE(waitUntil([&] { return companion.currentURL() == elsewhere && !companion.isLoading(); }));
    EXPECT_TRUE(waitUntil([&] { return roots().size() == 3 && roots().last() == canonical(QStringLiteral("/")); }, 20000));
    EXPECT_EQ(roots(), (QList<QUrl>{home, canonical(at("USB")), canonical(QStringLiteral("/"))}));

    // On the share: its root comes last, as the side's top.
    const QUrl docs = local(at("Share/docs"));
    companion.navigate(docs, true, true);
    ASSERT_TRUE(waitUntil([&] { return companion.currentURL() == docs && !companion.isLoading(); }));
    EXPECT_TRUE(waitUntil([&] { return !roots().isEmpty() && roots().last() == canonical(at("Share")); }, 20000));
    EXPECT_EQ(roots(), (QList<QUrl>{home, canonical(at("USB")), canonical(at("Share"))}));
}

TEST_F(ServerSplit, ALocalRowsIconIsMadeOffTheGuiThreadAndItsChevronProbedAfter)
{
    QMutex mutex;
    QHash<QUrl, bool> madeOnPool;
    QThread *gui = QThread::currentThread();
    setFileIconMakerForTesting([&](const QUrl &url, bool resolve, std::optional<bool> isDirectory) {
        {
            const QMutexLocker lock(&mutex);
            madeOnPool.insert(url, QThread::currentThread() != gui);
        }
        return FileIcons::makeIcon(url, resolve, isDirectory);
    });
    const auto restore = qScopeGuard([] { setFileIconMakerForTesting({}); });
    FileIcons::clearAll();
    BrowserState &companion = *pane->serverCompanion();
    companion.setShowsTree(true);
    ServerSplitView &split = shown(1401);
    ServerSideTree *sideTree = split.side(true)->tree();
    ASSERT_TRUE(sideTree);
    const QUrl project = TreeStore::canonicalURL(local(folder));
    const auto made = [&] {
        const QMutexLocker lock(&mutex);
        return madeOnPool.contains(project);
    };
    ASSERT_TRUE(waitUntil(made, 30000)) << "the row's icon is asked for when it is drawn";
    {
        const QMutexLocker lock(&mutex);
        EXPECT_TRUE(madeOnPool.value(project)) << "made on a pool, never on the GUI thread";
    }
    FolderTreeModel &model = sideTree->folderModel();
    EXPECT_TRUE(waitUntil([&] { return model.icon(model.indexOf(project)).has_value(); }, 30000));
    // Then the folder is looked into for its chevron: it holds "inner".
    EXPECT_TRUE(waitUntil([&] { return companion.tree()->hasChildren().value(project, false); }, 30000));
}
