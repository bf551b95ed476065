// The disk map as a person uses it: the placeholder while a volume is checked, the crumbs and
// the default focus, opening and selecting, the tray's rules, its Move to Trash, the item menu,
// Show in Folder, Quick Look, the kept style and a new tree; over trees of real files in a temp
// folder, made into a scan tree by the scanner's in-memory builder.

#include "diskspace/widgets/DiskMapView.h"

#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "diskspace/DiskMapLayout.h"
#include "diskspace/DiskNode.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/widgets/DiskMapCanvas.h"
#include "diskspace/widgets/DiskMapParts.h"
#include "inspect/QuickLookCoordinator.h"
#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"
#include "operations/FileOperations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "ui/widgets/FadeOutSnapshot.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace wf::test {
namespace {

using Service = DiskSpaceService;

/// A window that records its new tabs and holds one tab, the active one.
class TabsHost : public PaneHost
{
public:
    std::unique_ptr<BrowserState> tab = std::make_unique<BrowserState>(QUrl::fromLocalFile(QStringLiteral("/")));
    QList<QUrl> added;
    void addTab(const QUrl &url) override { added << url; }
    QList<BrowserState *> tabs() const override { return {tab.get()}; }
    QUuid activeTabID() const override { return tab->id(); }
};

class DiskMapViewTest : public ::testing::Test
{
protected:
    TempTree tree;
    platform::MemoryDefaultsStore defaults;
    std::unique_ptr<MountTable> mounts;
    Service &service = Service::shared();
    TabsHost host;
    std::unique_ptr<BrowserState> pane;
    QList<QList<QUrl>> trashed;
    QList<QList<QUrl>> previewed;
    QString volumePath;

    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        volumePath = platform::canonicalPath(tree.dir(QStringLiteral("media/Data")));
        setMediaRoots(QStringList{platform::canonicalPath(tree.dir(QStringLiteral("media")))});
        const QByteArray table = "1 0 254:0 / / ro - ext4 /dev/vda rw\n40 1 8:40 / " + volumePath.toUtf8() + " rw - ext4 /dev/sd40 rw\n";
        mounts = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), table));
        MountTable::setShared(mounts.get());
        service.resetForTesting();
        service.refreshVolumes();
        service.setSelectedVolume(platform::fileUrl(volumePath));
        pane = std::make_unique<BrowserState>(Service::pageURL());
        pane->setHost(&host);
        FileOperations::setMoveToTrashForTesting(
            [this](const QList<QUrl> &urls, platform::UndoManager *, const QString &) { trashed << urls; });
        QuickLookCoordinator::shared().setPresenter({[] { return false; }, [this](const QList<QUrl> &urls, QScreen *) { previewed << urls; }});
    }
    void TearDown() override
    {
        DiskMapMotion::setEnabled(true);
        ThemeService::shared().apply(std::nullopt);
        drainPools();
        QuickLookCoordinator::shared().resetForTesting();
        FileOperations::setMoveToTrashForTesting({});
        pane.reset();
        service.resetForTesting();
        MountTable::setShared(nullptr);
        setMediaRoots(std::nullopt);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// Real files under the volume, and the tree a check would make of them.
    std::shared_ptr<DiskScanResult> scanOf(const std::function<void(DiskTreeBuilder &, DiskNode *)> &build)
    {
        DiskTreeBuilder builder(volumePath);
        build(builder, builder.root());
        return builder.finish();
    }
    DiskNode *file(DiskTreeBuilder &builder, DiskNode *parent, const QString &name, qint64 size)
    {
        tree.file(QStringLiteral("media/Data") + relative(parent) + u'/' + name, "x");
        return builder.file(parent, name, size);
    }
    DiskNode *folder(DiskTreeBuilder &builder, DiskNode *parent, const QString &name)
    {
        tree.dir(QStringLiteral("media/Data") + relative(parent) + u'/' + name);
        return builder.folder(parent, name);
    }
    QString relative(DiskNode *node) const { return node->path().mid(volumePath.size()); }
    void show(const std::shared_ptr<DiskScanResult> &result, std::optional<VolumeUsage> usage = std::nullopt)
    {
        Service::VolumeState state;
        state.usage = usage;
        state.result = result;
        service.setCurrentState(state);
    }
    static VolumeUsage usageNamed(const QString &name, qint64 userData)
    {
        VolumeUsage usage;
        usage.name = name;
        usage.userData = userData;
        return usage;
    }
};

TEST(DiskMapCentre, TheSizeShrinksToFitTheCentreAndStopsAtItsSmallest)
{
    const QFont base = QApplication::font();
    const QString size = QStringLiteral("383.8 MB");
    const auto width = [&](double points) { return QFontMetricsF(diskMapFont(base, points, QFont::Bold)).horizontalAdvance(size); };
    EXPECT_EQ(fittedPoints(base, QFont::Bold, size, width(24) + 1, 24, 12), 24) << "room enough: the full size";
    const double narrower = width(24) * 0.7;
    const double points = fittedPoints(base, QFont::Bold, size, narrower, 24, 12);
    EXPECT_LT(points, 24);
    EXPECT_LE(width(points), narrower) << "it fits";
    EXPECT_GT(width(points + 1), narrower) << "and is the largest that does";
    EXPECT_EQ(fittedPoints(base, QFont::Bold, size, 3, 24, 12), 12) << "past the smallest it is elided instead";
}

TEST_F(DiskMapViewTest, WhileCheckedItSaysHowMuchWasReadAndNeverFillsTheBar)
{
    DiskMapView view(pane.get());
    struct Case {
        const char *name;
        qint64 userData;
        qint64 read;
        std::optional<double> bar;
    };
    const Case cases[] = {
        {"part read", 10000, 2500, 0.25},
        {"more than the used size", 1000, 5000, 0.98},
        {"no used size: a spinner", 0, 5000, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Service::VolumeState state;
        state.usage = usageNamed(QStringLiteral("Data"), c.userData);
        state.isScanning = true;
        state.progress.bytes = c.read;
        service.setCurrentState(state);
        EXPECT_TRUE(view.showsPlaceholder());
        EXPECT_EQ(view.placeholderProgress(), c.bar);
        EXPECT_TRUE(view.placeholderText().startsWith(QStringLiteral("Checking ")));
        EXPECT_TRUE(view.placeholderText().endsWith(QStringLiteral(" so far. The map appears when it’s done.")));
    }
}

TEST_F(DiskMapViewTest, ItOpensAtTheRootOfAnotherVolumeAndFoldersOpenWhileFilesAndPackagesAreSelected)
{
    DiskNode *docs = nullptr, *inner = nullptr, *empty = nullptr, *app = nullptr, *big = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        docs = folder(b, root, QStringLiteral("Docs"));
        inner = folder(b, docs, QStringLiteral("Inner"));
        file(b, inner, QStringLiteral("deep.bin"), 4000000);
        empty = folder(b, root, QStringLiteral("Empty"));
        app = folder(b, root, QStringLiteral("Tool.app"));
        file(b, app, QStringLiteral("binary"), 3000000);
        big = file(b, root, QStringLiteral("big.iso"), 9000000);
    });
    show(result, usageNamed(QStringLiteral("Backup"), 20000000));
    DiskMapView view(pane.get());
    ASSERT_FALSE(view.showsPlaceholder());
    EXPECT_EQ(view.focusNode(), result->root) << "not the startup volume: its root";
    EXPECT_EQ(view.crumbTitles(), QStringList{QStringLiteral("Backup")});

    struct Step {
        const char *name;
        DiskNode *tapped;
        DiskNode *focus;
        DiskNode *selected;
    };
    const Step steps[] = {
        {"a file is selected", big, result->root, big},
        {"an empty folder is selected", empty, result->root, empty},
        {"an application is selected", app, result->root, app},
        {"a folder opens and the selection goes", docs, docs, nullptr},
        {"and its folder", inner, inner, nullptr},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        view.open(step.tapped);
        EXPECT_EQ(view.focusNode(), step.focus);
        EXPECT_EQ(view.selectedNode(), step.selected);
    }
    EXPECT_EQ(view.crumbTitles(), (QStringList{QStringLiteral("Backup"), QStringLiteral("Docs"), QStringLiteral("Inner")}));
    view.goUp();
    EXPECT_EQ(view.focusNode(), docs) << "the centre goes up a level";
    view.focusOn(result->root);
    EXPECT_EQ(view.crumbTitles(), QStringList{QStringLiteral("Backup")});
    EXPECT_EQ(view.largestList()->count(), 4);

    // A new tree opens at its default focus, with nothing selected and an empty tray.
    view.open(docs);
    view.collect(big);
    show(scanOf([&](DiskTreeBuilder &b, DiskNode *root) { file(b, root, QStringLiteral("other.bin"), 2000000); }));
    EXPECT_NE(view.focusNode(), docs);
    EXPECT_TRUE(view.collected().isEmpty());
    EXPECT_EQ(view.selectedNode(), nullptr);
}

TEST_F(DiskMapViewTest, TheTrayCollectsOnceAndMovesItsItemsToTheTrashInOneCall)
{
    DiskNode *docs = nullptr, *a = nullptr, *b2 = nullptr, *other = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        docs = folder(b, root, QStringLiteral("Docs"));
        a = file(b, docs, QStringLiteral("a.bin"), 12000000);
        b2 = file(b, docs, QStringLiteral("b.bin"), 3000000);
        other = file(b, root, QStringLiteral("other.bin"), 2000000);
    });
    show(result);
    DiskMapView view(pane.get());
    EXPECT_EQ(view.traySubtitle(), QStringLiteral("Nothing yet"));
    view.collect(a);
    EXPECT_EQ(view.traySubtitle(), QStringLiteral("1 item · ") + platform::formattedByteCount(12000000));
    view.collect(b2);
    view.collect(a);
    EXPECT_EQ(view.collected(), (QList<DiskNode *>{a, b2})) << "once";
    view.collect(docs);
    EXPECT_EQ(view.collected(), QList<DiskNode *>{docs}) << "what the folder holds leaves the tray";
    view.collect(a);
    EXPECT_EQ(view.collected(), QList<DiskNode *>{docs}) << "already inside a collected folder";
    {
        const auto collectAction = [](const QMenu &menu) {
            for (QAction *action : menu.actions()) {
                if (action->text() == u"Collect")
                    return action;
            }
            return static_cast<QAction *>(nullptr);
        };
        std::unique_ptr<QMenu> menu(view.makeMenu(a, nullptr));
        ASSERT_TRUE(collectAction(*menu));
        EXPECT_TRUE(collectAction(*menu)->isEnabled()) << "Collect stays offered inside a collected folder";
        std::unique_ptr<QMenu> docsMenu(view.makeMenu(docs, nullptr));
        ASSERT_TRUE(collectAction(*docsMenu));
        EXPECT_FALSE(collectAction(*docsMenu)->isEnabled());
    }
    view.collect(other);
    view.uncollect(docs);
    EXPECT_EQ(view.collected(), QList<DiskNode *>{other});
    view.collect(docs);
    view.trashCollected();
    EXPECT_TRUE(view.collected().isEmpty()) << "the tray empties at once";
    EXPECT_EQ(view.traySubtitle(), QStringLiteral("Nothing yet"));
    ASSERT_TRUE(waitUntil([&] { return !trashed.isEmpty(); }, 10000));
    EXPECT_EQ(trashed.first(), (QList<QUrl>{other->url(), docs->url()})) << "one call, in tray order";

    // Dropped URLs: one in the tree is collected, one elsewhere is not.
    view.collectURLs({platform::fileUrl(tree.file(QStringLiteral("elsewhere.bin"), "e")), a->url()});
    EXPECT_EQ(view.collected(), QList<DiskNode *>{a});
}

TEST_F(DiskMapViewTest, TheMenuShowInFolderQuickLookAndSpace)
{
    const QString home = platform::homeFolderPath();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Downloads")));
    DiskNode *plain = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) { plain = file(b, root, QStringLiteral("plain.bin"), 2000000); });
    // Nodes of the home folder and its Downloads, from a tree rooted at the home.
    DiskTreeBuilder homeBuilder(home);
    DiskNode *downloads = homeBuilder.folder(homeBuilder.root(), QStringLiteral("Downloads"));
    const auto homeTree = homeBuilder.finish();
    show(result);
    DiskMapView view(pane.get());
    struct Case {
        const char *name;
        DiskNode *node;
        bool trashable;
    };
    const Case cases[] = {{"the home folder", homeTree->root, false}, {"its Downloads", downloads, false}, {"an ordinary file", plain, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMenu> menu(view.makeMenu(c.node, nullptr));
        QStringList titles;
        for (const QAction *action : menu->actions())
            titles << action->text();
        // A folder with something to show opens first.
        const QStringList expected = QStringList(opensOnTap(*c.node) ? QStringList{"Open"} : QStringList())
            + QStringList{"Quick Look", "Show in Folder", "Collect", "Move to Trash"};
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(menu->actions().last()->isEnabled(), c.trashable);
    }

    view.showInFolder(plain);
    EXPECT_EQ(host.added, QList<QUrl>{platform::fileUrl(volumePath)});
    EXPECT_EQ(host.tab->selectAfterLoad(), plain->url());

    // Space previews the selection; without one it goes on.
    QKeyEvent nothing(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&view, &nothing);
    EXPECT_FALSE(nothing.isAccepted());
    EXPECT_TRUE(previewed.isEmpty());
    view.open(plain);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&view, &space);
    EXPECT_TRUE(space.isAccepted());
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_EQ(previewed.first(), QList<QUrl>{plain->url()});
}

TEST_F(DiskMapViewTest, TheStyleIsKeptForEveryMapAndAnythingElseReadsAsBlocks)
{
    struct Case {
        const char *stored;
        DiskMapStyle style;
    };
    for (const Case &c : {Case{"sunburst", DiskMapStyle::sunburst}, Case{"treemap", DiskMapStyle::treemap}, Case{"pie", DiskMapStyle::treemap}}) {
        SCOPED_TRACE(c.stored);
        defaults.setString(QLatin1String(DiskMapView::kStyleKey), QString::fromLatin1(c.stored));
        const DiskMapView view(pane.get());
        EXPECT_EQ(view.style(), c.style);
    }
    DiskMapView view(pane.get());
    view.setStyle(DiskMapStyle::sunburst);
    EXPECT_EQ(defaults.stringValue(QLatin1String(DiskMapView::kStyleKey)), QStringLiteral("sunburst"));
}

TEST_F(DiskMapViewTest, TheLargestRowsBarTheirSizeAgainstTheLargestAndTheHoveredRowOffersQuickLook)
{
    DiskNode *pictures = nullptr, *movie = nullptr, *notes = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        pictures = folder(b, root, QStringLiteral("Pictures"));
        file(b, pictures, QStringLiteral("a.jpg"), 2000000);
        movie = file(b, root, QStringLiteral("film.mkv"), 8000000);
        notes = file(b, root, QStringLiteral("notes.txt"), 1000000);
    });
    show(result, usageNamed(QStringLiteral("Data"), 20000000));
    DiskMapView view(pane.get());
    view.resize(1000, 640);
    view.show();
    view.open(notes);
    QListWidget *list = view.largestList();
    ASSERT_EQ(list->count(), 3);
    struct Row {
        DiskNode *node;
        double fraction;
        bool selected;
    };
    const Row rows[] = {{movie, 1.0, false}, {pictures, 0.25, false}, {notes, 0.125, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QListWidgetItem *item = list->item(i);
        EXPECT_EQ(item->data(LargestRowDelegate::nodeRole).value<void *>(), rows[i].node);
        EXPECT_NEAR(item->data(LargestRowDelegate::fractionRole).toDouble(), rows[i].fraction, 1e-9);
        EXPECT_EQ(item->data(LargestRowDelegate::colorRole).toInt(), int(mapColor(*rows[i].node, DiskMapPlaces::current())));
        EXPECT_EQ(item->data(LargestRowDelegate::selectedRole).toBool(), rows[i].selected);
        // What a screen reader says of the row: its name and its size.
        EXPECT_EQ(item->data(Qt::AccessibleTextRole).toString(),
                  item->text() + QStringLiteral(", ") + platform::formattedByteCount(rows[i].node->size));
    }
    EXPECT_NE(list->item(1)->data(LargestRowDelegate::colorRole), list->item(0)->data(LargestRowDelegate::colorRole))
        << "Pictures takes its own colour";

    // Pointing a row shows its eye button inside that row; the button previews that row's item.
    QToolButton *eye = view.rowQuickLook();
    EXPECT_FALSE(eye->isVisible());
    const QRect second = list->visualItemRect(list->item(1));
    QMouseEvent move(QEvent::MouseMove, QPointF(second.center()), list->viewport()->mapToGlobal(QPointF(second.center())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    ASSERT_TRUE(eye->isVisible());
    EXPECT_TRUE(second.contains(eye->geometry())) << "the button sits in the hovered row";
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Quick Look"));
    EXPECT_FALSE(eye->accessibleName().isEmpty());
    eye->click();
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_EQ(previewed.first(), QList<QUrl>{pictures->url()});
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(eye->isVisible());
}

TEST_F(DiskMapViewTest, TheStylePillSlidesItsCapsuleToThePickedSegmentAndCrumbsMarkTheFocus)
{
    DiskNode *docs = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        docs = folder(b, root, QStringLiteral("Docs"));
        file(b, docs, QStringLiteral("a.bin"), 2000000);
    });
    show(result, usageNamed(QStringLiteral("Data"), 20000000));
    DiskMapView view(pane.get());
    view.resize(1000, 640);
    view.show();
    DiskMapStylePill *pill = view.stylePill();
    QAbstractButton *blocks = pill->segment(0);
    QAbstractButton *rings = pill->segment(1);
    EXPECT_EQ(blocks->size(), QSize(26, 22));
    EXPECT_EQ(blocks->accessibleName(), QStringLiteral("Blocks"));
    EXPECT_EQ(rings->accessibleName(), QStringLiteral("Rings"));
    EXPECT_NE(rings->focusPolicy() & Qt::TabFocus, 0) << "the keyboard reaches the segments";
    EXPECT_TRUE(blocks->isChecked());
    ASSERT_TRUE(waitUntil([&] { return pill->capsuleRect() == QRectF(blocks->geometry()); }, 20000));

    rings->click();
    EXPECT_EQ(view.style(), DiskMapStyle::sunburst);
    EXPECT_TRUE(rings->isChecked());
    EXPECT_FALSE(blocks->isChecked());
    ASSERT_TRUE(waitUntil([&] { return !pill->isSliding(); }, 20000));
    EXPECT_EQ(pill->capsuleRect(), QRectF(rings->geometry())) << "the capsule comes to rest behind Rings";
    // The chosen segment clicked again stays chosen.
    rings->click();
    EXPECT_TRUE(rings->isChecked());
    EXPECT_EQ(view.style(), DiskMapStyle::sunburst);

    view.open(docs);
    const QList<DiskMapCrumb *> crumbs = view.findChildren<DiskMapCrumb *>();
    ASSERT_EQ(crumbs.size(), 2);
    QStringList marked;
    for (const DiskMapCrumb *crumb : crumbs) {
        if (crumb->isFocusCrumb())
            marked << crumb->text();
    }
    EXPECT_EQ(marked, QStringList{QStringLiteral("Docs")}) << "only the folder in focus is on the capsule";
}

/// Keeps a picture of a canvas as its backing store would: each paint event draws only the
/// region it was given over what was there. A hover that repaints too little leaves a stale
/// highlight or card behind in it.
class PartialPicture : public QObject
{
public:
    explicit PartialPicture(QWidget *canvas)
        : m_canvas(canvas)
        , picture(full())
    {
        canvas->installEventFilter(this);
    }
    /// The whole canvas drawn afresh.
    QImage full()
    {
        QImage image(m_canvas->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        m_rendering = true;
        m_canvas->render(&image);
        m_rendering = false;
        return image;
    }
    /// Draws the regions painted since the last call into the picture; how many there were.
    int apply()
    {
        const QList<QRegion> regions = std::exchange(m_regions, {});
        m_rendering = true;
        for (const QRegion &region : regions)
            m_canvas->render(&picture, region.boundingRect().topLeft(), region);
        m_rendering = false;
        return int(regions.size());
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_rendering)
            m_regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
    int pending() const { return int(m_regions.size()); }
    QWidget *m_canvas;
    bool m_rendering = false;
    QImage picture;
    QList<QRegion> m_regions;
};

TEST_F(DiskMapViewTest, AHoverRepaintsWhatItChangesAndLeavesNothingStaleBehind)
{
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        DiskNode *docs = folder(b, root, QStringLiteral("Docs"));
        for (int i = 0; i < 6; ++i)
            file(b, docs, QStringLiteral("part-%1.bin").arg(i), 6000000 + i * 1000000);
        for (int i = 0; i < 8; ++i)
            file(b, root, QStringLiteral("file-%1.bin").arg(i), 3000000 + i * 2000000);
    });
    show(result, usageNamed(QStringLiteral("Data"), 200000000));
    for (const DiskMapStyle style : {DiskMapStyle::treemap, DiskMapStyle::sunburst}) {
        SCOPED_TRACE(style == DiskMapStyle::treemap ? "blocks" : "rings");
        DiskMapView view(pane.get());
        view.setStyle(style);
        view.resize(900, 560);
        view.show();
        // A selected item too: its outline is drawn over the picture as the hover is.
        view.open(result->root->children.back());
        DiskMapCanvas *canvas = style == DiskMapStyle::treemap ? static_cast<DiskMapCanvas *>(view.treemap()) : view.sunburst();
        // Points on items, from the finished layout: each move lands on another item, or on
        // the same one further on, so that the card always moves.
        QList<QPointF> points;
        ASSERT_TRUE(waitUntil([&] {
            points.clear();
            if (style == DiskMapStyle::treemap) {
                for (const TreemapCanvas::Placed &placed : view.treemap()->placed())
                    points << placed.frame.center() << placed.frame.center() + QPointF(3, 2);
            } else {
                const Sunburst::Geometry geometry = Sunburst::Geometry::of(canvas->size());
                for (const Sunburst::Arc &arc : view.sunburst()->arcs()) {
                    const double angle = (arc.start + arc.end) / 2;
                    const auto [inner, outer] = geometry.rings[arc.ring];
                    for (const double radius : {(inner + outer) / 2, (inner + outer) / 2 + 3}) {
                        points << QPointF(canvas->width() / 2.0 + radius * std::sin(angle),
                                          canvas->height() / 2.0 - radius * std::cos(angle));
                    }
                }
            }
            return points.size() >= 8 && canvas->isVisible();
        }, 20000));
        QCoreApplication::processEvents();
        PartialPicture partial(canvas);
        for (qsizetype i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(i);
            QMouseEvent move(QEvent::MouseMove, points[i], canvas->mapToGlobal(points[i]), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &move);
            ASSERT_FALSE(canvas->hoveredID().isEmpty());
            ASSERT_TRUE(waitUntil([&] { return partial.pending() > 0; }, 20000)) << "the card moved, so something is painted";
            partial.apply();
            ASSERT_EQ(partial.picture, partial.full());
        }
        // Leaving takes the highlight and the card away.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(canvas, &leave);
        ASSERT_TRUE(waitUntil([&] { return partial.pending() > 0; }, 20000));
        partial.apply();
        EXPECT_EQ(partial.picture, partial.full());
        EXPECT_TRUE(canvas->hoverCardLines().isEmpty());
    }
}

TEST_F(DiskMapViewTest, SpaceInTheLargestListPreviewsTheSelectedRowAndOtherwiseGoesOn)
{
    DiskNode *film = nullptr, *notes = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        film = file(b, root, QStringLiteral("film.mkv"), 8000000);
        notes = file(b, root, QStringLiteral("notes.txt"), 1000000);
    });
    show(result);
    DiskMapView view(pane.get());
    QListWidget *list = view.largestList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_NE(list->focusPolicy() & Qt::TabFocus, 0) << "the keyboard reaches the list";

    // Nothing selected: the list does not take the key (it would select the row under its
    // cursor), and it goes on past the view.
    list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    QKeyEvent nothing(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(list, &nothing);
    EXPECT_FALSE(nothing.isAccepted());
    EXPECT_TRUE(previewed.isEmpty());
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // The keyboard moved the selection to a row: Space previews that row's item.
    list->setCurrentRow(1);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(list, &space);
    EXPECT_TRUE(space.isAccepted());
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_EQ(previewed.first(), QList<QUrl>{notes->url()});

    // A row the map selected is the list's selected row too.
    view.open(film);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->data(LargestRowDelegate::nodeRole).value<void *>(), film);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(list, &again);
    ASSERT_EQ(previewed.size(), 2);
    EXPECT_EQ(previewed.last(), QList<QUrl>{film->url()});
}

TEST_F(DiskMapViewTest, TheKeyboardDrillsInWithReturnOrTheMenusOpenAndGoesUpWithBackspaceOrAltUp)
{
    DiskNode *projects = nullptr, *old = nullptr, *film = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        projects = folder(b, root, QStringLiteral("Projects"));
        old = folder(b, projects, QStringLiteral("Old"));
        file(b, old, QStringLiteral("archive.tar"), 9000000);
        file(b, projects, QStringLiteral("plan.txt"), 2000000);
        film = file(b, root, QStringLiteral("film.mkv"), 4000000);
    });
    show(result);
    DiskMapView view(pane.get());
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QListWidget *list = view.largestList();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }, 30000));
    const auto rowNode = [&] { return list->currentItem() ? list->currentItem()->data(LargestRowDelegate::nodeRole).value<void *>() : nullptr; };

    // The arrows move between the rows, and the map's selection follows them.
    ASSERT_EQ(rowNode(), projects) << "the first row is where the keys start";
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(rowNode(), film);
    EXPECT_EQ(view.selectedNode(), film);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(view.focusNode(), projects) << "Return opens the folder row";
    EXPECT_EQ(rowNode(), old);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(view.focusNode(), old);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(view.focusNode(), projects) << "Alt+Up goes up";
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(view.focusNode(), result->root) << "so does Backspace";
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(view.focusNode(), result->root) << "not past the root";

    // The menu's Open drills in as well; a file's menu has none.
    std::unique_ptr<QMenu> menu(view.makeMenu(projects, &view));
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Open"));
    menu->actions().first()->trigger();
    EXPECT_EQ(view.focusNode(), projects);
    std::unique_ptr<QMenu> fileMenu(view.makeMenu(film, &view));
    for (QAction *action : fileMenu->actions())
        EXPECT_NE(action->text(), QStringLiteral("Open"));
}

TEST_F(DiskMapViewTest, InANarrowTrayTheChipsGiveUpTheirNamesWidthButShowTheirSizeAndTheirButton)
{
    DiskMapMotion::setEnabled(false);
    QList<DiskNode *> files;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        for (const char *name : {"a rather long name for a disk image.iso", "another name of a length that fills the tray.dmg"})
            files << file(b, root, QString::fromUtf8(name), 5000000 + 1000000 * files.size());
    });
    show(result);
    DiskMapView view(pane.get());
    view.resize(760, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (DiskNode *node : files)
        view.collect(node);
    const QList<DiskMapTrayChip *> chips = view.tray()->findChildren<DiskMapTrayChip *>();
    ASSERT_EQ(chips.size(), 2);
    QWidget *viewport = chips.first()->parentWidget()->parentWidget();
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::all_of(chips, [&](DiskMapTrayChip *chip) {
            return chip->presence() >= 1 && chip->width() < chip->sizeHint().width();
        });
    }, 30000)) << "the tray is too narrow for both at their full names";
    for (DiskMapTrayChip *chip : chips) {
        SCOPED_TRACE(chip->accessibleName().toStdString());
        const QRect inViewport(chip->mapTo(viewport, QPoint(0, 0)), chip->size());
        EXPECT_TRUE(viewport->rect().contains(inViewport)) << "the chip is not cut";
        EXPECT_TRUE(chip->rect().contains(chip->removeButton()->geometry())) << "its × shows";
        EXPECT_GE(chip->width(), chip->minimumSizeHint().width());
    }
}

TEST_F(DiskMapViewTest, TheRootCrumbMarksTheDiskThatHoldsTheHomeAsTheHeaderDoes)
{
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) { file(b, root, QStringLiteral("film.mkv"), 4000000); });
    const auto rootSymbol = [&](const DiskMapView &view) {
        const QList<DiskMapCrumb *> crumbs = view.findChildren<DiskMapCrumb *>();
        return crumbs.isEmpty() ? QString() : crumbs.first()->property("symbolName").toString();
    };
    {
        show(result);
        DiskMapView view(pane.get());
        EXPECT_EQ(rootSymbol(view), QStringLiteral("externaldrive")) << "a volume without the home";
    }
    // The home on this volume, as a /home of its own would be.
    ScopedEnvironment env;
    env.set("HOME", tree.dir(QStringLiteral("media/Data/me")));
    ASSERT_EQ(Service::startupVolume(), platform::fileUrl(volumePath));
    show(result);
    DiskMapView view(pane.get());
    EXPECT_EQ(rootSymbol(view), QStringLiteral("internaldrive"));
}

TEST_F(DiskMapViewTest, TheTrayChipsSlideInAndOutAndTheirButtonTakesTheItemOut)
{
    QList<DiskNode *> files;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        for (const char *name : {"alpha.iso", "a rather long name for a disk image that will not fit.dmg", "gamma.bin"})
            files << file(b, root, QString::fromUtf8(name), 5000000 + 1000000 * files.size());
    });
    show(result);
    DiskMapView view(pane.get());
    view.resize(1100, 640);
    view.show();
    for (DiskNode *node : files)
        view.collect(node);
    const QList<DiskMapTrayChip *> chips = view.tray()->findChildren<DiskMapTrayChip *>();
    ASSERT_EQ(chips.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        DiskMapTrayChip *chip = chips[i];
        EXPECT_EQ(chip->node(), files[i]);
        EXPECT_EQ(chip->accessibleName(), QString::fromUtf8(files[i]->name.data(), qsizetype(files[i]->name.size())) + QStringLiteral(", ")
                                              + platform::formattedByteCount(files[i]->size));
        QAbstractButton *remove = chip->removeButton();
        QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(remove);
        ASSERT_NE(readable, nullptr);
        EXPECT_EQ(readable->role(), QAccessible::Button);
        EXPECT_EQ(remove->size(), QSize(16, 16));
        EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove from Collected"));
        EXPECT_TRUE(remove->accessibleName().startsWith(QStringLiteral("Remove ")));
        EXPECT_TRUE(remove->mask().contains(QPoint(8, 8)));
        EXPECT_FALSE(remove->mask().contains(QPoint(0, 0))) << "the button takes clicks in its circle";
        EXPECT_LT(chip->presence(), 1.0) << "it slides in";
    }
    ASSERT_TRUE(waitUntil([&] { return chips[0]->presence() == 1.0 && chips[2]->presence() == 1.0; }, 20000));
    EXPECT_LE(chips[1]->width(), 8 + 18 + 6 + DiskMapTrayChip::kNameWidth + 6 + 80 + 6 + 16 + 4) << "the long name is cut";
    EXPECT_EQ(chips[0]->height(), chips[0]->sizeHint().height());

    // The button takes its item out at once; its chip slides out and goes.
    QPointer<DiskMapTrayChip> leaving = chips[1];
    leaving->removeButton()->click();
    EXPECT_EQ(view.collected(), (QList<DiskNode *>{files[0], files[2]}));
    EXPECT_EQ(view.traySubtitle(), QStringLiteral("2 items · ") + platform::formattedByteCount(files[0]->size + files[2]->size));
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(leaving->isLeaving());
    EXPECT_FALSE(leaving->removeButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return leaving.isNull(); }, 20000));
    // Collected again, it comes back as a new chip at the end.
    view.collect(files[1]);
    QList<DiskNode *> order;
    for (const DiskMapTrayChip *chip : view.tray()->findChildren<DiskMapTrayChip *>()) {
        if (!chip->isLeaving())
            order << chip->node();
    }
    EXPECT_EQ(order, (QList<DiskNode *>{files[0], files[2], files[1]}));
}

TEST_F(DiskMapViewTest, ANewFolderComesInWithTheSpringAndTheStylesCrossFade)
{
    DiskNode *docs = nullptr;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        docs = folder(b, root, QStringLiteral("Docs"));
        file(b, docs, QStringLiteral("a.bin"), 4000000);
        file(b, docs, QStringLiteral("b.bin"), 3000000);
        file(b, root, QStringLiteral("c.bin"), 2000000);
    });
    show(result);
    for (const bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "with motion" : "without");
        DiskMapMotion::setEnabled(moving);
        DiskMapView view(pane.get());
        view.setStyle(DiskMapStyle::treemap);
        view.resize(900, 560);
        view.show();
        TreemapView *blocks = view.treemap();
        ASSERT_TRUE(waitUntil([&] { return !blocks->isLayingOut() && !blocks->placed().isEmpty(); }, 20000));
        EXPECT_EQ(blocks->changeProgress(), 1.0) << "the first layout shows at once";
        // The change as it starts, with the new layout: a slow machine may finish it before a
        // later look.
        std::optional<std::pair<int, QEasingCurve::Type>> started;
        const QMetaObject::Connection noting = QObject::connect(blocks, &DiskMapCanvas::laidOut, [&] {
            if (QVariantAnimation *change = blocks->change())
                started = std::pair{change->duration(), change->easingCurve().type()};
        });
        view.open(docs);
        ASSERT_TRUE(waitUntil([&] { return !blocks->isLayingOut(); }, 20000));
        QObject::disconnect(noting);
        if (moving) {
            ASSERT_TRUE(started.has_value());
            EXPECT_EQ(started->first, DiskMapMotion::kSpringMs);
            EXPECT_EQ(started->second, QEasingCurve::OutBack) << "a spring overshoots a little";
            ASSERT_TRUE(waitUntil([&] { return blocks->change() == nullptr; }, 20000));
        } else {
            EXPECT_FALSE(started.has_value());
        }
        EXPECT_EQ(blocks->changeProgress(), 1.0);

        // The rings, hidden, laid nothing out; shown, they lay out the folder now in focus, at once.
        EXPECT_TRUE(view.sunburst()->arcs().isEmpty());
        view.setStyle(DiskMapStyle::sunburst);
        QPointer<FadeOutSnapshot> fading = view.findChild<FadeOutSnapshot *>();
        EXPECT_EQ(!fading.isNull(), moving) << "the blocks fade out over the rings";
        ASSERT_TRUE(waitUntil([&] { return !view.sunburst()->isLayingOut() && !view.sunburst()->arcs().isEmpty(); }, 20000));
        EXPECT_EQ(view.sunburst()->arcs().first().node->parent, docs);
        EXPECT_EQ(view.sunburst()->change(), nullptr) << "a style shown is no change of folder";
        if (fading) {
            ASSERT_TRUE(waitUntil([&] { return fading.isNull(); }, 20000));
        }
    }
}

/// Saves a picture where a person can look at it: <build>/renders/<name>.png.
void keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(WF_BINARY_DIR "/renders");
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

TEST_F(DiskMapViewTest, WhenTheTreeGoesTheMapsForgetItBeforeTheyAreLaidOutAgain)
{
    // A volume unmounted while its map shows: the service lets its tree go.
    DiskNode *docs = nullptr;
    std::shared_ptr<DiskScanResult> result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        docs = folder(b, root, QStringLiteral("Docs"));
        file(b, docs, QStringLiteral("a.bin"), 4000000);
        file(b, root, QStringLiteral("c.bin"), 2000000);
    });
    show(result);
    DiskMapView view(pane.get());
    view.setStyle(DiskMapStyle::treemap);
    view.resize(900, 560);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return !view.treemap()->isLayingOut() && !view.treemap()->placed().isEmpty(); }, 20000));
    view.open(docs);
    ASSERT_TRUE(waitUntil([&] { return !view.treemap()->isLayingOut(); }, 20000));

    const std::weak_ptr<DiskScanResult> gone = result;
    result.reset();
    show(nullptr);
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(view.showsPlaceholder());
    EXPECT_EQ(view.treemap()->focusNode(), nullptr);
    EXPECT_EQ(view.sunburst()->focusNode(), nullptr);
    // Both maps laid out again, the hidden one included, with nothing of the old tree.
    view.setStyle(DiskMapStyle::sunburst);
    view.resize(700, 500);
    view.setStyle(DiskMapStyle::treemap);
    view.resize(900, 560);
    ASSERT_TRUE(waitUntil([&] { return !view.treemap()->isLayingOut() && !view.sunburst()->isLayingOut(); }, 20000));
    EXPECT_TRUE(view.treemap()->placed().isEmpty());
}

TEST_F(DiskMapViewTest, ItsLooksUnderTheSystemLookAndACustomTheme)
{
    DiskMapMotion::setEnabled(false);
    QList<DiskNode *> items;
    const auto result = scanOf([&](DiskTreeBuilder &b, DiskNode *root) {
        const char *folders[] = {"Pictures", "Music", "Projects", "Downloads"};
        for (int f = 0; f < 4; ++f) {
            DiskNode *dir = folder(b, root, QString::fromUtf8(folders[f]));
            for (int i = 0; i < 9; ++i)
                file(b, dir, QStringLiteral("item-%1.bin").arg(i), (40 - 4 * f) * 1000000 + i * 700000);
            items << dir;
        }
        for (int i = 0; i < 12; ++i)
            items << file(b, root, QStringLiteral("loose-%1.iso").arg(i), 9000000 + i * 1500000);
    });
    for (const char *themeID : {"", "nightshade"}) {
        const QString id = QString::fromLatin1(themeID);
        SCOPED_TRACE(themeID);
        ThemeService::shared().apply(id.isEmpty() ? std::nullopt : AppTheme::named(id));
        const QString suffix = id.isEmpty() ? QStringLiteral("system") : id;
        Service::VolumeState checking;
        checking.usage = usageNamed(QStringLiteral("Data"), 200000000);
        checking.isScanning = true;
        checking.progress.bytes = 80000000;
        service.setCurrentState(checking);
        DiskMapView view(pane.get());
        view.resize(1200, 720);
        view.show();
        keep(view.grab().toImage(), QStringLiteral("disk-map-placeholder-") + suffix);

        show(result, usageNamed(QStringLiteral("Data"), 200000000));
        view.collect(items[2]);
        view.collect(items[5]);
        view.collect(items[7]);
        ASSERT_TRUE(waitUntil([&] { return !view.treemap()->isLayingOut() && !view.treemap()->placed().isEmpty(); }, 20000));
        view.open(items[6]);
        // Crumbs made while the view shows appear on the next turn of the event loop.
        ASSERT_TRUE(waitUntil([&] {
            const QList<DiskMapCrumb *> crumbs = view.findChildren<DiskMapCrumb *>();
            return !crumbs.isEmpty() && crumbs.first()->isVisible();
        }, 20000));
        const QImage blocks = view.grab().toImage();
        keep(blocks, QStringLiteral("disk-map-blocks-") + suffix);
        view.setStyle(DiskMapStyle::sunburst);
        ASSERT_TRUE(waitUntil([&] { return !view.sunburst()->isLayingOut() && !view.sunburst()->arcs().isEmpty(); }, 20000));
        keep(view.grab().toImage(), QStringLiteral("disk-map-rings-") + suffix);
        const QImage tray = view.tray()->grab().toImage();
        keep(tray, QStringLiteral("disk-map-tray-") + suffix);

        // The tray floats on the floating fill; each chip is a capsule a step darker or lighter.
        const QColor floating = ThemeService::floatingStyle();
        const QPoint inside(view.tray()->width() / 2, 4);
        EXPECT_LE(std::abs(tray.pixelColor(inside).lightness() - floating.lightness()), 2);
        const QList<DiskMapTrayChip *> chips = view.tray()->findChildren<DiskMapTrayChip *>();
        ASSERT_EQ(chips.size(), 3);
        const QPoint inChip = chips[0]->mapTo(view.tray(), QPoint(chips[0]->height() / 2, 3));
        EXPECT_NE(tray.pixelColor(inChip), tray.pixelColor(inside)) << "the capsule is drawn";
        const QPoint outsideChip = chips[0]->mapTo(view.tray(), QPoint(0, 0));
        EXPECT_EQ(tray.pixelColor(outsideChip), tray.pixelColor(inside)) << "its corner is round";
        view.setStyle(DiskMapStyle::treemap);
    }
}

} // namespace
} // namespace wf::test
