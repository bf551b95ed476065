// The Drawer's column in a plain frameless window of the panel's size, over the real Drawer
// and Shelf services and real folders: which body shows, the header's buttons and keys, the
// path bar's crumbs, the places tree, and the handles that size and move the Drawer.

#include "drawer/DrawerService.h"
#include "drawer/DrawerTree.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/DrawerCards.h"
#include "drawer/widgets/DrawerContentView.h"
#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerHandles.h"
#include "drawer/widgets/DrawerPathBar.h"
#include "drawer/widgets/DrawerPlacesTree.h"
#include "drawer/widgets/DrawerSearchResults.h"
#include "model/locations/LocationNames.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "search/SearchIndex.h"
#include "sidebar/RecentsCache.h"
#include "ui/ControlColors.h"
#include "ui/widgets/FloatingSurface.h"

#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QDir>
#include <QtCore/QSemaphore>
#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

QUrl url(const QString &path)
{
    return platform::fileUrl(platform::canonicalPath(path));
}

class DrawerContentViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        DrawerService::resetSharedForTesting();
        ShelfService::shared().clear();
        RecentsCache::setFetchSourceForTesting([this](int, int) { return QtFuture::makeReadyFuture(recentItems); });
        home = tree.dir(QStringLiteral("home/me"));
        tree.dir(QStringLiteral("home/me/Documents/Reports"));
        drawer->treePlaces = [this] { return QList<QUrl>{url(home)}; };
    }
    void TearDown() override
    {
        panel.reset();
        ShelfService::shared().clear();
        SearchIndex::shared().setSnapshotForTesting(nullptr);
        RecentsCache::setFetchSourceForTesting({});
        DrawerTree::setListingHookForTesting({});
        drawer.reset();
        drainPools();
        DrawerService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
        setMediaRoots(std::nullopt);
    }

    /// The view in a frameless window of the panel's size, laid out.
    DrawerView &host(QSize size = {400, 800}, QPoint at = {600, 0})
    {
        panel = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool);
        panel->setGeometry(QRect(at, size));
        view = new DrawerView(*drawer, panel.get());
        view->setGeometry(panel->rect());
        panel->show();
        EXPECT_TRUE(waitUntil([&] { return view->columnGeometry().height() > 0; }));
        return *view;
    }
    /// Lets pending layouts run before a picture is taken.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] {
            const QRect before = view->columnGeometry();
            QCoreApplication::processEvents();
            return view->columnGeometry() == before;
        }));
    }
    static void mouse(QWidget *target, QEvent::Type type, QPointF global)
    {
        const QPointF local = target->mapFromGlobal(global);
        QMouseEvent event(type, local, target->window()->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    /// Drags from the middle of `target` by `by`, in global coordinates.
    static void dragBy(QWidget *target, QPointF by)
    {
        const QPointF start = target->mapToGlobal(QPointF(target->rect().center()));
        mouse(target, QEvent::MouseButtonPress, start);
        mouse(target, QEvent::MouseMove, start + by / 2);
        mouse(target, QEvent::MouseMove, start + by);
        mouse(target, QEvent::MouseButtonRelease, start + by);
    }
    void index(const QStringList &files)
    {
        const QString root = platform::canonicalPath(tree.path());
        QList<IndexRow> rows;
        for (const QString &name : files)
            rows.append({platform::canonicalPath(tree.file(name, "x")), false, 1, 0});
        SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(buildIndex({root}, rows)));
    }
    void shoot(const QString &name)
    {
        const QImage image = panel->grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString dir = qEnvironmentVariable("WF_SHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + u'/' + name + QStringLiteral(".png"));
        }
    }

    platform::MemoryDefaultsStore store;
    TempTree tree;
    QString home;
    QList<FileItem> recentItems;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<DrawerService> drawer = std::make_unique<DrawerService>(store, std::make_shared<FixedDrawerScreens>(), clock);
    std::unique_ptr<QWidget> panel;
    DrawerView *view = nullptr;
};

// ---- The body -------------------------------------------------------------------------------------

TEST_F(DrawerContentViewTest, TheBodyFollowsSearchTreeShelfAndFolder)
{
    index({QStringLiteral("apple.txt")});
    DrawerView &v = host();
    const auto body = [&] {
        QStringList names;
        for (QWidget *card : v.bodyCards())
            names << card->objectName();
        return names;
    };
    EXPECT_EQ(body(), QStringList{QStringLiteral("drawer.recents")}) << "no folder: Recents";
    shoot(QStringLiteral("drawer-view-recents"));

    struct Case {
        const char *name;
        bool searching;
        QString query;
        bool tree;
        QStringList expected;
    };
    const Case cases[] = {
        {"search with nothing typed: the cards", true, QString(), false, {QStringLiteral("drawer.recents")}},
        {"search with spaces and a tab: the cards", true, QStringLiteral("  \t"), false, {QStringLiteral("drawer.recents")}},
        {"search with spaces, tree on: the tree", true, QStringLiteral("  "), true, {QStringLiteral("drawer.places")}},
        {"search with text: the results", true, QStringLiteral("a"), false, {QStringLiteral("drawer.results")}},
        {"search with text wins over the tree", true, QStringLiteral("a"), true, {QStringLiteral("drawer.results")}},
        {"tree alone", false, QString(), true, {QStringLiteral("drawer.places")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawer->setIsSearching(c.searching);
        drawer->setShowsTree(c.tree);
        drawer->setQuery(c.query);
        EXPECT_EQ(body(), c.expected);
        EXPECT_EQ(v.searchField()->isVisibleTo(panel.get()), c.searching);
        EXPECT_EQ(v.pathBar()->isVisibleTo(panel.get()), !c.searching);
    }
    drawer->setIsSearching(false);
    drawer->setShowsTree(false);

    // One Shelf item brings the Shelf card above the folder's.
    const QString folder = tree.dir(QStringLiteral("shown"));
    drawer->showFolder(url(folder));
    EXPECT_EQ(body(), QStringList{QStringLiteral("drawer.folder")});
    ShelfService::shared().add({url(tree.file(QStringLiteral("shelved.txt"), "s"))});
    ASSERT_TRUE(waitUntil([&] { return body() == QStringList({QStringLiteral("drawer.shelf"), QStringLiteral("drawer.folder")}); }, 20000));
    settle();
    shoot(QStringLiteral("drawer-view-folder"));
}

TEST_F(DrawerContentViewTest, RecentsListAtMostEightFilesAndNoFolder)
{
    for (int i = 0; i < 10; ++i) {
        FileItem item;
        item.url = url(tree.file(QStringLiteral("r/f%1.txt").arg(i), "x"));
        item.name = QStringLiteral("f%1.txt").arg(i);
        recentItems.append(item);
        if (i == 2) {
            FileItem folder;
            folder.url = url(tree.dir(QStringLiteral("r/folder")));
            folder.name = QStringLiteral("folder");
            folder.isDirectory = true;
            recentItems.append(folder);
        }
    }
    RecentsCache::shared().refresh();
    DrawerView &v = host();
    ASSERT_TRUE(waitUntil([&] { return v.recents()->rows().size() == 8; }, 20000));
    for (DrawerFileRow *row : v.recents()->rows())
        EXPECT_FALSE(row->item().isDirectory);
}

// ---- The header -----------------------------------------------------------------------------------

TEST_F(DrawerContentViewTest, TheSearchButtonEntersAndLeavesSearchAndFocusFollows)
{
    DrawerView &v = host();
    panel->activateWindow();
    EXPECT_FALSE(v.searchField()->lineEdit()->hasFocus()) << "the first showing sets no focus";
    EXPECT_EQ(v.searchButton()->objectName(), QStringLiteral("drawer.search"));
    EXPECT_EQ(v.searchButton()->toolTip(), DrawerView::searchHelp());
    v.searchButton()->click();
    EXPECT_TRUE(drawer->isSearching());
    EXPECT_EQ(v.searchButton()->symbol(), QStringLiteral("xmark"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(v.searchButton())->text(QAccessible::Name), DrawerView::backHelp());
    EXPECT_TRUE(waitUntil([&] { return v.searchField()->lineEdit()->hasFocus(); })) << "the caret goes into the field";
    QTest::keyClicks(v.searchField()->lineEdit(), QStringLiteral("memo"));
    EXPECT_EQ(drawer->query(), QStringLiteral("memo"));

    v.searchButton()->click();
    EXPECT_FALSE(drawer->isSearching());
    EXPECT_EQ(drawer->query(), QString()) << "leaving search empties the query";
    EXPECT_TRUE(v.pathBar()->isVisibleTo(panel.get()));
    EXPECT_FALSE(v.searchField()->lineEdit()->hasFocus());
    EXPECT_EQ(v.searchButton()->symbol(), QStringLiteral("magnifyingglass"));
}

TEST_F(DrawerContentViewTest, ArrowsInTheFieldMoveTheHighlightAndReturnOpensIt)
{
    index({QStringLiteral("memo1.txt"), QStringLiteral("memo2.txt")});
    const QString folder = tree.dir(QStringLiteral("memos"));
    QList<IndexRow> rows{{platform::canonicalPath(tree("memo1.txt")), false, 1, 0},
                         {platform::canonicalPath(tree("memo2.txt")), false, 1, 0},
                         {platform::canonicalPath(folder), true, 0, 0}};
    SearchIndex::shared().setSnapshotForTesting(
        std::make_shared<const FileIndex>(buildIndex({platform::canonicalPath(tree.path())}, rows)));
    DrawerView &v = host();
    drawer->setIsSearching(true);
    QTest::keyClicks(v.searchField()->lineEdit(), QStringLiteral("memo"));
    clock->advanceBy(60ms);
    ASSERT_TRUE(waitUntil([&] { return drawer->foundFiles().size() == 2 && drawer->foundFolders().size() == 1; }, 20000));
    drawer->setHighlighted(std::nullopt);

    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(v.searchField()->lineEdit(), &down);
    EXPECT_TRUE(down.isAccepted());
    EXPECT_EQ(drawer->highlighted(), drawer->foundFiles().at(0).url) << "the first row";
    QTest::keyClick(v.searchField()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(v.searchField()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(v.searchField()->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(drawer->highlighted(), url(folder)) << "the last row stays";
    QTest::keyClick(v.searchField()->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(drawer->highlighted(), drawer->foundFiles().at(1).url);
    EXPECT_EQ(v.searchField()->text(), QStringLiteral("memo")) << "the arrows never reach the text";
    QTest::keyClick(v.searchField()->lineEdit(), Qt::Key_Down);
    QTest::keyClick(v.searchField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(drawer->folder(), url(folder)) << "Return shows the highlighted folder";
    EXPECT_FALSE(drawer->isSearching());
}

// ---- Around the column ----------------------------------------------------------------------------

TEST_F(DrawerContentViewTest, HandlesSitOnTheSideAwayFromTheEdgeAndTheFrameIsReported)
{
    drawer->setEdge(DrawerService::Edge::left);
    DrawerView &v = host();
    ASSERT_TRUE(waitUntil([&] { return v.widthHandle()->geometry().left() == v.columnGeometry().right() + 1 - 5; }));
    const QRect column = v.columnGeometry();
    EXPECT_EQ(v.widthHandle()->geometry(), QRect(column.right() + 1 - 5, column.top(), 10, column.height()))
        << "on the right of a left-edge Drawer";
    EXPECT_EQ(v.heightHandle()->geometry(), QRect(column.left(), column.bottom() + 1 - 5, column.width(), 10));
    EXPECT_EQ(drawer->stackTop, column.top());
    EXPECT_EQ(drawer->stackHeight, column.height());
    EXPECT_EQ(column.left(), 20);
    EXPECT_EQ(column.width(), 400 - 40);
    drawer->setEdge(DrawerService::Edge::right);
    EXPECT_TRUE(waitUntil([&] { return v.widthHandle()->geometry().left() == v.columnGeometry().left() - 5; }));

    // A height limit holds the column.
    for (int i = 0; i < 30; ++i)
        tree.file(QStringLiteral("many/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    drawer->showFolder(url(tree("many")));
    ASSERT_TRUE(waitUntil([&] { return drawer->folderItems().size() == 30; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return v.columnGeometry().height() > 300; })) << v.columnGeometry().height();
    drawer->setMaxHeight(300.0);
    ASSERT_TRUE(waitUntil([&] { return v.columnGeometry().height() == 300; })) << v.columnGeometry().height();
    EXPECT_EQ(drawer->stackHeight, 300);
    EXPECT_EQ(drawer->stackTop, v.columnGeometry().top());
    EXPECT_TRUE(v.interactiveRegion().contains(v.mapTo(panel.get(), v.columnGeometry().center())));
    EXPECT_FALSE(v.interactiveRegion().contains(QPoint(3, 3))) << "the clear margin lets clicks through";
}

// Where nothing composites the panel shows one opaque square: the column and both handle strips
// all lie inside it, on either edge, so that nothing the column draws is cut and nothing around
// it shows the black of an uncomposited window.
TEST_F(DrawerContentViewTest, TheOpaqueFrameHoldsTheColumnAndBothHandles)
{
    for (const DrawerService::Edge edge : {DrawerService::Edge::right, DrawerService::Edge::left}) {
        SCOPED_TRACE(edge == DrawerService::Edge::right ? "right edge" : "left edge");
        drawer->setEdge(edge);
        DrawerView &v = host();
        settle();
        const QRect frame = v.opaqueFrame();
        EXPECT_EQ(frame, v.columnGeometry().adjusted(-5, -5, 5, 5));
        for (QWidget *handle : {static_cast<QWidget *>(v.widthHandle()), static_cast<QWidget *>(v.heightHandle())})
            EXPECT_TRUE(frame.contains(handle->geometry())) << handle->metaObject()->className();
        const QRegion outside = v.interactiveRegion().translated(-v.mapTo(panel.get(), QPoint())) - QRegion(frame);
        EXPECT_TRUE(outside.isEmpty()) << "what takes clicks lies in the frame";
    }
}

// A surface hidden before its window is first shown takes its shadow with it: the search field
// and the bodies not shown, hidden while the view was made, left their shadows in the column's
// top-left corner, a dark smudge.
TEST_F(DrawerContentViewTest, EveryShadowShownLiesUnderASurfaceShown)
{
    DrawerView &v = host();
    settle();
    ASSERT_TRUE(v.searchField()->isHidden());
    const auto strayShadows = [&] {
        QWidget *column = v.searchField()->parentWidget();
        QList<QRect> under;
        for (auto *surface : column->findChildren<FloatingSurface *>(Qt::FindDirectChildrenOnly)) {
            const ShadowLook &look = surface->shadowLook();
            if (surface->isVisible())
                under << surface->geometry().adjusted(-look.reach, -look.reach + look.offset, look.reach, look.reach + look.offset);
        }
        int stray = 0;
        for (QWidget *child : column->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const bool shadow = child->metaObject() == &QWidget::staticMetaObject && child->testAttribute(Qt::WA_TransparentForMouseEvents);
            if (shadow && child->isVisible() && !under.contains(child->geometry()))
                ++stray;
        }
        return stray;
    };
    EXPECT_EQ(strayShadows(), 0);
    drawer->setIsSearching(true);
    ASSERT_TRUE(waitUntil([&] { return v.searchField()->isVisible(); }));
    settle();
    EXPECT_EQ(strayShadows(), 0) << "searching";
}

// ---- The path bar -----------------------------------------------------------------------------------

TEST_F(DrawerContentViewTest, PathBarShowsRecentsOrTheCrumbsOfTheFolder)
{
    DrawerPathBar bar(*drawer);
    bar.resize(320, DrawerPathBar::kHeight);
    EXPECT_TRUE(bar.crumbs().isEmpty()) << "Recents has no crumbs";
    const QLabel *title = bar.findChild<QLabel *>(QStringLiteral("drawer.recentsTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Recents"));

    drawer->showFolder(url(QStringLiteral("/")));
    ASSERT_EQ(bar.crumbs().size(), 1);
    EXPECT_EQ(bar.crumbs().first()->text(), rootVolumeTitle());
    // The title opens the folder chooser, as the chevron does, and closes it again.
    ASSERT_FALSE(drawer->showsTree());
    bar.crumbs().first()->click();
    EXPECT_TRUE(drawer->showsTree()) << "a click on the capsule's title opens it";
    bar.crumbs().first()->click();
    EXPECT_FALSE(drawer->showsTree());
    EXPECT_EQ(drawer->folder(), url(QStringLiteral("/"))) << "the folder stays";
    EXPECT_FALSE(bar.findChild<QLabel *>(QStringLiteral("drawer.crumbSeparator")));

    // A folder of a volume under a media root begins at the volume's folder.
    const QString media = tree.dir(QStringLiteral("media/me"));
    const QString photos = tree.dir(QStringLiteral("media/me/USB/Photos/2024"));
    setMediaRoots(QStringList{platform::canonicalPath(media)});
    drawer->showFolder(url(photos));
    QStringList names;
    for (DrawerCrumbButton *crumb : bar.crumbs())
        names << crumb->text();
    EXPECT_EQ(names, (QStringList{QStringLiteral("USB"), QStringLiteral("Photos"), QStringLiteral("2024")}));
    EXPECT_TRUE(bar.crumbs().first()->isEnabled());
    EXPECT_EQ(bar.crumbs().first()->objectName(), QStringLiteral("drawer.crumb"));
    bar.crumbs().at(1)->click();
    EXPECT_EQ(drawer->folder(), url(tree("media/me/USB/Photos")));

    // Narrow, the leading crumbs fold away and the shown folder stays.
    const QString deep = tree.dir(QStringLiteral("media/me/USB/a-long-folder-name/another-long-folder-name/the-shown-folder"));
    drawer->showFolder(url(deep));
    bar.resize(200, DrawerPathBar::kHeight);
    bar.show();
    ASSERT_TRUE(waitUntil([&] { return bar.crumbs().size() == 4 && bar.crumbs().last()->isVisible() && bar.crumbs().last()->width() > 0; }));
    const QRect shown(QPoint(0, 0), bar.size());
    const auto inSight = [&](QWidget *crumb) { return shown.intersects(QRect(crumb->mapTo(&bar, QPoint(0, 0)), crumb->size())); };
    EXPECT_TRUE(inSight(bar.crumbs().last()));
    EXPECT_FALSE(inSight(bar.crumbs().first())) << "the first crumb folds into the ellipsis";
    bar.hide();

    // The chooser shows the tree and hides it again.
    EXPECT_EQ(bar.chooser()->objectName(), QStringLiteral("drawer.tree"));
    EXPECT_EQ(bar.chooser()->toolTip(), QStringLiteral("Choose a folder"));
    bar.chooser()->click();
    EXPECT_TRUE(drawer->showsTree());
    bar.chooser()->click();
    EXPECT_FALSE(drawer->showsTree());

    // The whole capsule is the chooser's: a click on its title (Recents, or the shown folder's
    // crumb), on its symbol or between them opens it; a press that drags away does not.
    bar.resize(360, DrawerPathBar::kHeight);
    bar.show();
    ASSERT_FALSE(drawer->isPinned());
    struct Case {
        const char *name;
        bool recents;
        std::function<QPoint()> at;
        bool opens;
    };
    const Case cases[] = {
        {"the Recents title", true, [&] { return bar.findChild<QWidget *>(QStringLiteral("drawer.recentsTitle"))->mapTo(&bar, QPoint(4, 8)); }, true},
        {"the symbol before it", true, [] { return QPoint(20, DrawerPathBar::kHeight / 2); }, true},
        {"the shown folder's title", false, [&] { return bar.crumbs().last()->mapTo(&bar, QPoint(3, 8)); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.recents)
            drawer->showRecents(true);
        else
            drawer->showFolder(url(tree("media/me/USB/Photos")));
        ASSERT_TRUE(waitUntil([&] { return c.recents ? bar.findChild<QWidget *>(QStringLiteral("drawer.recentsTitle")) != nullptr
                                                     : !bar.crumbs().isEmpty() && bar.crumbs().last()->isVisible(); }));
        drawer->setShowsTree(false);
        QWidget *under = bar.childAt(c.at());
        QTest::mouseClick(under ? under : &bar, Qt::LeftButton, {}, (under ? under : &bar)->mapFrom(&bar, c.at()));
        EXPECT_EQ(drawer->showsTree(), c.opens);
    }
    drawer->setShowsTree(false);
    const QPoint from(20, DrawerPathBar::kHeight / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, from);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, from + QPoint(60, 0));
    EXPECT_FALSE(drawer->showsTree()) << "a press that slid away is no click";
    bar.hide();
}

// ---- The tree ---------------------------------------------------------------------------------------

TEST_F(DrawerContentViewTest, TreeRowsIndentDiscloseAndWaitForTheirListing)
{
    const QString empty = tree.dir(QStringLiteral("home/me/Empty"));
    Q_UNUSED(empty);
    auto held = std::make_shared<QSemaphore>();
    auto holding = std::make_shared<std::atomic_bool>(false);
    DrawerTree::setListingHookForTesting([held, holding](const QUrl &) {
        if (holding->load())
            held->acquire();
    });
    DrawerView &v = host();
    drawer->setShowsTree(true);
    DrawerTreeModule *module = v.tree();
    ASSERT_TRUE(module->row(RecentsCache::pageURL()));
    EXPECT_TRUE(module->row(RecentsCache::pageURL())->look().selected) << "no folder: Recents is selected";
    EXPECT_EQ(module->row(RecentsCache::pageURL())->leadingPadding(), 2);
    DrawerTreeRow *place = module->row(url(home));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->look().unfolds, std::optional<bool>(false)) << "not listed yet: a folded chevron";
    EXPECT_EQ(place->leadingPadding(), 2);

    // Unfolding home lists it; its children show once the listing is in.
    place->toggle();
    ASSERT_TRUE(waitUntil([&] { return module->row(url(tree("home/me/Documents"))) != nullptr; }, 20000));
    DrawerTreeRow *documents = module->row(url(tree("home/me/Documents")));
    EXPECT_EQ(documents->look().depth, 1);
    EXPECT_EQ(module->row(url(home))->look().unfolds, std::optional<bool>(true));

    // A listing held back: a folded chevron and no child rows meanwhile.
    holding->store(true);
    documents->toggle();
    documents = module->row(url(tree("home/me/Documents")));
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->look().unfolds, std::optional<bool>(true));
    EXPECT_FALSE(module->row(url(tree("home/me/Documents/Reports"))));
    holding->store(false);
    held->release();
    ASSERT_TRUE(waitUntil([&] { return module->row(url(tree("home/me/Documents/Reports"))) != nullptr; }, 20000));
    DrawerTreeRow *reports = module->row(url(tree("home/me/Documents/Reports")));
    EXPECT_EQ(reports->leadingPadding(), 30) << "depth 2";

    // A listed folder without subfolders has no disclosure.
    DrawerTreeRow *emptyRow = module->row(url(tree("home/me/Empty")));
    ASSERT_TRUE(emptyRow);
    emptyRow->toggle();
    ASSERT_TRUE(waitUntil([&] {
        DrawerTreeRow *row = module->row(url(tree("home/me/Empty")));
        return row && !row->look().unfolds.has_value();
    }, 20000));
    settle();
    shoot(QStringLiteral("drawer-view-tree"));

    // Choosing a row shows it and leaves the tree.
    module->row(url(tree("home/me/Documents/Reports")))->choose();
    EXPECT_EQ(drawer->folder(), url(tree("home/me/Documents/Reports")));
    EXPECT_FALSE(drawer->showsTree());
}

TEST_F(DrawerContentViewTest, TheKeyboardRingAndTheUnfoldAction)
{
    DrawerView &v = host();
    drawer->showFolder(url(home));
    drawer->setShowsTree(true);
    DrawerTreeModule *module = v.tree();
    DrawerTreeRow *place = module->row(url(home));
    ASSERT_TRUE(place);
    EXPECT_TRUE(place->look().selected);
    EXPECT_TRUE(place->look().keyed);
    EXPECT_EQ(place->ringColor(), ControlColors::withOpacity(ControlColors::onAccent(), 0.7)) << "keyed and selected: white";
    drawer->setTreeHighlighted(RecentsCache::pageURL());
    DrawerTreeRow *recents = module->row(RecentsCache::pageURL());
    EXPECT_TRUE(recents->look().keyed);
    EXPECT_FALSE(recents->look().selected);
    EXPECT_EQ(recents->ringColor(), ControlColors::accent()) << "keyed alone: the accent";
    EXPECT_EQ(place->ringColor(), QColor(Qt::transparent));

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(place);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("me"));
    EXPECT_TRUE(face->state().selected);
    QAccessibleActionInterface *actions = face->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Unfold")));
    const bool wasExpanded = drawer->tree()->expanded().contains(url(home));
    actions->doAction(QStringLiteral("Unfold"));
    EXPECT_NE(drawer->tree()->expanded().contains(url(home)), wasExpanded);

    const QSet<QUrl> before = drawer->tree()->expanded();
    QAccessibleInterface *recentsFace = QAccessible::queryAccessibleInterface(module->row(RecentsCache::pageURL()));
    recentsFace->actionInterface()->doAction(QStringLiteral("Unfold"));
    EXPECT_EQ(drawer->tree()->expanded(), before) << "Unfold on Recents does nothing";
    EXPECT_TRUE(drawer->showsTree());
}

TEST_F(DrawerContentViewTest, MovingTheTreeHighlightBelowTheViewScrollsJustEnough)
{
    for (int i = 0; i < 40; ++i)
        tree.dir(QStringLiteral("home/me/d%1").arg(i, 2, 10, QLatin1Char('0')));
    DrawerView &v = host({400, 400});
    drawer->setShowsTree(true);
    DrawerTreeModule *module = v.tree();
    module->row(url(home))->toggle();
    ASSERT_TRUE(waitUntil([&] { return module->row(url(tree("home/me/d39"))) != nullptr; }, 20000));
    QScrollBar *bar = module->scroll()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && module->scroll()->viewport()->height() < module->scroll()->widget()->height(); }));
    EXPECT_EQ(bar->value(), 0);
    DrawerTreeRow *target = module->row(url(tree("home/me/d20")));
    drawer->setTreeHighlighted(url(tree("home/me/d20")));
    EXPECT_EQ(bar->value(), target->geometry().bottom() + 1 - module->scroll()->viewport()->height());
    const int kept = bar->value();
    drawer->setTreeHighlighted(std::nullopt);
    EXPECT_EQ(bar->value(), kept);
}

// ---- Handles ------------------------------------------------------------------------------------------

TEST_F(DrawerContentViewTest, TheWidthHandleWidensAwayFromTheEdgeWithinItsLimits)
{
    DrawerView &v = host({400, 800}, {600, 0});
    const int rightSide = panel->geometry().right();
    drawer->setWidth(360);
    dragBy(v.widthHandle(), {-50, 0});
    EXPECT_EQ(drawer->width(), 410);
    EXPECT_EQ(panel->width(), 450);
    EXPECT_EQ(panel->geometry().right(), rightSide) << "the screen-edge side stays";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    struct Case {
        double dx;
        double width;
    };
    for (const Case c : {Case{-2000, 560}, Case{2000, 300}}) {
        SCOPED_TRACE(c.dx);
        dragBy(v.widthHandle(), {c.dx, 0});
        EXPECT_EQ(drawer->width(), c.width);
        EXPECT_EQ(panel->width(), int(c.width) + 40);
        EXPECT_EQ(panel->geometry().right(), rightSide);
    }
    // Pinned, the frame is kept.
    drawer->setIsPinned(true);
    dragBy(v.widthHandle(), {-20, 0});
    ASSERT_TRUE(drawer->pinnedFrame.has_value());
    EXPECT_EQ(drawer->pinnedFrame->toRect(), panel->geometry());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DrawerContentViewTest, TheHeightHandleSetsTheLimitTwiceWhileCentred)
{
    DrawerView &v = host({400, 800});
    drawer->stackHeight = 400;
    dragBy(v.heightHandle(), {0, 30});
    EXPECT_EQ(drawer->maxHeight(), std::optional<double>(460)) << "centred: twice the movement";
    drawer->setPinnedTop(100.0);
    drawer->stackHeight = 400;
    drawer->setMaxHeight(std::nullopt);
    dragBy(v.heightHandle(), {0, 30});
    EXPECT_EQ(drawer->maxHeight(), std::optional<double>(430)) << "pinned: the movement";
    dragBy(v.heightHandle(), {0, -5000});
    EXPECT_EQ(drawer->maxHeight(), std::optional<double>(220)) << "never below 220";
    drawer->stackHeight = 400;
    drawer->setMaxHeight(std::nullopt);
    dragBy(v.heightHandle(), {0, 5000});
    EXPECT_EQ(drawer->maxHeight(), std::optional<double>(800 - 40 - 100)) << "never more than the window allows";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(DrawerContentViewTest, TheGrabberMovesTheWindowSidewaysAndTheColumnUpAndDown)
{
    DrawerView &v = host({400, 800}, {600, 50});
    drawer->setIsPinned(true);
    ASSERT_TRUE(waitUntil([&] { return v.grabber()->isVisibleTo(panel.get()); }));
    EXPECT_EQ(v.grabber()->cursor().shape(), Qt::OpenHandCursor);
    const int y = panel->y();
    drawer->setPinnedTop(100.0);
    dragBy(v.grabber(), {-40, -5000});
    EXPECT_EQ(drawer->pinnedTop(), std::optional<double>(20));
    EXPECT_EQ(panel->x(), 560);
    EXPECT_EQ(panel->y(), y) << "the window's y never changes";
    dragBy(v.grabber(), {0, 5000});
    EXPECT_EQ(drawer->pinnedTop(), std::optional<double>(800 - 160));
    EXPECT_EQ(panel->y(), y);

    // The press shows the closed hand, and the release lets it go exactly once.
    const QPointF start = v.grabber()->mapToGlobal(QPointF(v.grabber()->rect().center()));
    mouse(v.grabber(), QEvent::MouseButtonPress, start);
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    mouse(v.grabber(), QEvent::MouseMove, start + QPointF(300, 0));
    mouse(v.grabber(), QEvent::MouseButtonRelease, start + QPointF(300, 0));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Unpinned, the bar's empty part moves nothing; pinned it moves the window.
    const QPoint at = panel->pos();
    drawer->setIsPinned(true);
    dragBy(v.pathBar(), {-100, 0});
    EXPECT_EQ(panel->pos(), at + QPoint(-100, 0));
}

} // namespace
} // namespace wf::test
