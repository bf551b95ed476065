// The bottom island row in a real window's content: laid over the bottom of the main column's
// panes, above the status bar, taking clicks only on its elements.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "inspect/widgets/PreviewPanel.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/TransferIsland.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/IslandNoticeService.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/GridView.h"
#include "views/widgets/ListView.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/PaneView.h"
#include "terminal/widgets/TerminalPanel.h"
#include "ui/widgets/PartMotion.h"
#include "window/PaneSlot.h"
#include "window/widgets/StatusBar.h"

#include "support/ShelfItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace wf::test {
namespace {

/// What a content view's islands ask for, set up for a test: a store of defaults, a transfer
/// service on a clock of its own, and a floating Shelf holding `items`, folded; all put back
/// when it goes.
struct IslandSurroundings {
    explicit IslandSurroundings(const QList<QUrl> &items)
    {
        platform::DefaultsStore::setShared(&defaults);
        FileTransferService::setShared(&service);
        ShelfService &shelf = ShelfService::shared();
        shelf.setPosition(ShelfService::Position::floating);
        shelf.setItemsForTesting(bareShelfItems(items));
        shelf.setExpanded(false);
    }
    ~IslandSurroundings()
    {
        ShelfService::shared().setExpanded(false);
        ShelfService::shared().setItemsForTesting({});
        FileTransferService::setShared(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DefaultsStore::setShared(nullptr);
    }
    IslandSurroundings(const IslandSurroundings &) = delete;
    IslandSurroundings &operator=(const IslandSurroundings &) = delete;

    platform::MemoryDefaultsStore defaults;
    FileTransferService service{std::make_shared<platform::ManualTimeSource>()};
};

TEST(ContentViewIsland, TheRowLiesOverTheBottomOfTheMainColumnAndLetsClicksBesideItThrough)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    FileTransferService service(std::make_shared<platform::ManualTimeSource>());
    FileTransferService::setShared(&service);
    TempTree tree;
    for (const char *name : {"Budget.numbers", "Holiday.mov", "Notes.txt", "Photos"})
        tree.file(QString::fromLatin1(name), "x");
    {
        AppState app(platform::fileUrl(tree.path()));
        ContentView view(&app);
        view.resize(1100, 700);
        view.show();
        auto *row = view.findChild<BottomIslandRow *>();
        ASSERT_TRUE(row);
        EXPECT_EQ(service.islandHosts(), 1);

        IslandNoticeService::Notice notice;
        notice.id = QUuid::createUuid();
        notice.symbol = QStringLiteral("checkmark");
        notice.tone = IslandNoticeService::Tone::positive;
        notice.title = QStringLiteral("Rule applied");
        notice.subtitle = QStringLiteral("3 items moved to Archive");
        IslandNoticeService::shared().show(notice);
        FileTransferOperation copy;
        copy.id = QUuid::createUuid();
        copy.status = FileTransferStatus::running;
        copy.isExternal = true;
        copy.destinationFolder = platform::fileUrl(QDir::homePath());
        copy.items = {FileTransferItem{QUuid::createUuid(), platform::fileUrl(tree(QStringLiteral("Holiday.mov"))),
                                       platform::fileUrl(QDir::homePath() + QStringLiteral("/Holiday.mov")),
                                       800'000'000, 300'000'000, 0, FileTransferItemStatus::copying, std::nullopt}};
        for (int i = 0; i < 10; ++i)
            copy.samples.append({QDateTime::fromSecsSinceEpoch(1'700'000'000 + i), 40'000'000 + (i % 3) * 9'000'000});
        service.append(copy);
        ASSERT_EQ(row->elements().size(), 2);
        ASSERT_TRUE(waitUntil([&] {
            return std::ranges::none_of(row->elements(), [](QWidget *e) { return e->parentWidget()->graphicsEffect(); });
        }, 10000)) << "still fading in";
        QTest::qWait(300); // the capsule's progress fill
        EXPECT_TRUE(qobject_cast<TransferIsland *>(row->elements().front()));
        const QRect main(view.paneView()->mapTo(&view, QPoint()), view.paneView()->size());
        auto *status = view.findChild<StatusBar *>();
        ASSERT_TRUE(status && status->isVisible());
        for (QWidget *element : row->elements()) {
            const QRect at(element->mapTo(&view, QPoint()), element->size());
            EXPECT_TRUE(main.contains(at)) << "outside the main column above the status bar";
            EXPECT_FALSE(at.intersects(status->geometry())) << "over the status bar's texts";
        }
        // Beside the elements, at their height, the clicks reach the pane or the status bar.
        const QWidget *first = row->elements().front();
        const QPoint beside(main.left() + 20, first->mapTo(&view, first->rect().center()).y());
        QWidget *hit = view.childAt(beside);
        EXPECT_TRUE(hit && !row->isAncestorOf(hit) && hit != row);
        QWidget *onIsland = view.childAt(first->mapTo(&view, first->rect().center()));
        EXPECT_TRUE(onIsland && row->isAncestorOf(onIsland));

        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
        QDir().mkpath(folder);
        view.grab().save(folder + QStringLiteral("/window-notice-and-transfer.png"));

        // Expanded, the card grows up from the same bottom line.
        service.setIslandExpanded(true);
        auto *island = qobject_cast<TransferIsland *>(row->elements().front());
        ASSERT_TRUE(island);
        EXPECT_EQ(island->face(), TransferIsland::Face::card);
        ASSERT_TRUE(waitUntil([&] { return !island->parentWidget()->graphicsEffect() && island->faceWidget()->graphicsEffect() == nullptr; }, 2000));
        QTest::qWait(BottomIslandRow::kAnimationMilliseconds + 100);
        const QRect card(island->faceWidget()->mapTo(&view, QPoint()), island->faceWidget()->size());
        EXPECT_EQ(status->geometry().top() - card.bottom() - 1, BottomIslandRow::kBottomInset);
        view.grab().save(folder + QStringLiteral("/window-card.png"));
        IslandNoticeService::shared().dismissNotice();
    }
    EXPECT_EQ(service.islandHosts(), 0);
    FileTransferService::setShared(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::DefaultsStore::setShared(nullptr);
}

/// The last of `count` files in a list's rows, or in the one section of an icon grid; none
/// before they are all there.
QModelIndex lastFile(const QAbstractItemView *items, int count = 160)
{
    const QAbstractItemModel *model = items->model();
    if (!model)
        return {};
    if (model->rowCount() == count)
        return model->index(count - 1, 0);
    const QModelIndex section = model->index(0, 0);
    return model->rowCount() == 1 && model->rowCount(section) == count ? model->index(count - 1, 0, section) : QModelIndex();
}

// The folded Shelf stays over the window for as long as it holds items: the files end above
// it, in the list and in the icons alike, so the last ones can be scrolled into sight and
// clicked, and take the room back once the Shelf is empty.
TEST(ContentViewIsland, TheFilesEndAboveTheShelfsCapsule)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    FileTransferService service(std::make_shared<platform::ManualTimeSource>());
    FileTransferService::setShared(&service);
    ShelfService &shelf = ShelfService::shared();
    shelf.setPosition(ShelfService::Position::floating);
    shelf.setExpanded(false);
    shelf.setItemsForTesting({});
    TempTree tree;
    constexpr int kFiles = 160;
    for (int i = 0; i < kFiles; ++i)
        tree.file(QStringLiteral("file %1.txt").arg(i, 3, 10, QLatin1Char('0')), "x");
    for (const ViewMode mode : {ViewMode::list, ViewMode::grid}) {
        SCOPED_TRACE(rawValue(mode).toStdString());
        AppState app(platform::fileUrl(tree.path()));
        app.activeBrowser()->setViewMode(mode);
        ContentView view(&app);
        view.resize(1100, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QWidget *files = nullptr;
        QAbstractItemView *items = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            if (auto *list = view.findChild<ListView *>(); list && list->isVisible()) {
                files = list;
                items = list->table();
            } else if (auto *grid = view.findChild<GridView *>(); grid && grid->isVisible()) {
                files = grid;
                items = grid->collection()->collectionView();
            }
            return items && lastFile(items).isValid();
        }, 20000));
        const auto viewportInView = [&] { return QRect(items->viewport()->mapTo(&view, QPoint()), items->viewport()->size()); };
        const QRect filesInView(files->mapTo(&view, QPoint()), files->size());
        ASSERT_TRUE(waitUntil([&] { return viewportInView().bottom() >= filesInView.bottom() - 2; }, 10000))
            << "without the capsule the files reach the bottom";

        shelf.setItemsForTesting(bareShelfItems({platform::fileUrl(QStringLiteral("/tmp/a.txt")), platform::fileUrl(QStringLiteral("/tmp/b.txt"))}));
        auto *row = view.findChild<BottomIslandRow *>();
        ASSERT_TRUE(row);
        ASSERT_EQ(row->elements().size(), 1);
        auto *capsule = qobject_cast<ShelfCapsule *>(row->elements().front());
        ASSERT_TRUE(capsule);
        ASSERT_TRUE(waitUntil([&] { return capsule->size() == BottomIslandRow::shownSize(capsule); }, 10000)) << "still growing";
        const QRect pill(capsule->mapTo(&view, QPoint()), capsule->size());
        ASSERT_TRUE(filesInView.intersects(pill)) << "the capsule lies over the files";
        ASSERT_TRUE(waitUntil([&] { return viewportInView().bottom() < pill.top(); }, 10000))
            << "the files still run under the capsule";

        // Scrolled to the end, the last file shows whole above the capsule, and a click there
        // lands on it.
        const QModelIndex last = lastFile(items);
        ASSERT_TRUE(waitUntil([&] {
            items->scrollToBottom();
            const QRect rect = items->visualRect(last);
            return rect.isValid() && items->viewport()->rect().contains(rect);
        }, 10000));
        const QRect rect = items->visualRect(last);
        EXPECT_LT(items->viewport()->mapTo(&view, rect.bottomLeft()).y(), pill.top());
        EXPECT_EQ(items->indexAt(rect.center()), last);
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
        QDir().mkpath(folder);
        view.grab().save(folder + QStringLiteral("/window-%1-above-shelf-capsule.png").arg(rawValue(mode)));

        // The Shelf emptied: the room goes back to the files.
        shelf.setItemsForTesting({});
        EXPECT_TRUE(waitUntil([&] { return viewportInView().bottom() >= filesInView.bottom() - 2; }, 10000));
    }
    FileTransferService::setShared(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::DefaultsStore::setShared(nullptr);
}

/// Where `widget` lies in `view`.
QRect placedIn(const QWidget *widget, const QWidget *view)
{
    return QRect(widget->mapTo(view, QPoint()), widget->size());
}

// The embedded terminal ends the content: the Shelf, folded or open, sits above its prompt
// while it is open, and back above the status bar once it closes.
TEST(ContentViewIsland, TheShelfSitsAboveTheTerminalPanel)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    defaults.setBool(QLatin1String(PaneView::kEmbeddedTerminalKey), true);
    FileTransferService service(std::make_shared<platform::ManualTimeSource>());
    FileTransferService::setShared(&service);
    ShelfService &shelf = ShelfService::shared();
    shelf.setPosition(ShelfService::Position::floating);
    shelf.setExpanded(false);
    shelf.setItemsForTesting(bareShelfItems({platform::fileUrl(QStringLiteral("/tmp/a.txt"))}));
    TempTree tree;
    tree.file(QStringLiteral("Notes.txt"), "x");
    {
        AppState app(platform::fileUrl(tree.path()));
        ContentView view(&app);
        view.resize(1100, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        auto *row = view.findChild<BottomIslandRow *>();
        auto *status = view.findChild<StatusBar *>();
        ASSERT_TRUE(row && status);
        for (const bool open : {false, true}) {
            SCOPED_TRACE(open ? "card" : "capsule");
            shelf.setExpanded(open);
            const auto shelfElement = [&]() -> QWidget * {
                const QList<QWidget *> shown = row->elements();
                return shown.size() == 1 && (open ? bool(qobject_cast<ShelfCard *>(shown.front())) : bool(qobject_cast<ShelfCapsule *>(shown.front())))
                    ? shown.front()
                    : nullptr;
            };
            const auto restsOn = [&](int edge) {
                QWidget *element = shelfElement();
                return element && element->size() == BottomIslandRow::shownSize(element)
                    && placedIn(element, &view).bottom() + 1 + BottomIslandRow::kBottomInset == edge;
            };
            ASSERT_TRUE(waitUntil([&] { return restsOn(status->geometry().top()); }, 10000)) << "not above the status bar";

            app.panes().front()->setTerminal(TerminalDock{true, 300});
            TerminalPanel *terminal = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                terminal = view.paneView()->terminalPanel();
                return terminal && terminal->isVisible() && placedIn(terminal, &view).bottom() + 1 == status->geometry().top()
                    && restsOn(placedIn(terminal, &view).top());
            }, 10000)) << "not above the terminal's panel";
            EXPECT_FALSE(placedIn(shelfElement(), &view).intersects(placedIn(terminal, &view)));
            const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
            QDir().mkpath(folder);
            view.grab().save(folder + QStringLiteral("/window-shelf-%1-above-terminal.png").arg(open ? u"card" : u"capsule"));

            app.panes().front()->setTerminal(TerminalDock{false, 300});
            EXPECT_TRUE(waitUntil([&] { return restsOn(status->geometry().top()); }, 10000)) << "did not come back down";
        }
        shelf.setExpanded(false);
    }
    shelf.setItemsForTesting({});
    FileTransferService::setShared(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::DefaultsStore::setShared(nullptr);
}

// The preview panel reaches down to the status bar at the side of the content: the Shelf's
// card, opened by Add to Shelf, keeps to the width beside it and covers none of its rows, and
// takes the whole width again once the panel closes.
TEST(ContentViewIsland, TheShelfKeepsClearOfThePreviewPanel)
{
    IslandSurroundings surroundings({platform::fileUrl(QStringLiteral("/tmp/a.txt")), platform::fileUrl(QStringLiteral("/tmp/b.txt")), platform::fileUrl(QStringLiteral("/tmp/c.txt"))});
    ShelfService &shelf = ShelfService::shared();
    TempTree tree;
    tree.file(QStringLiteral("Notes.txt"), "x");
    {
        AppState app(platform::fileUrl(tree.path()));
        BrowserState *pane = app.activeBrowser();
        pane->setViewMode(ViewMode::list);
        ContentView view(&app);
        view.resize(1100, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        auto *row = view.findChild<BottomIslandRow *>();
        ASSERT_TRUE(row);
        const auto card = [&]() -> QWidget * {
            const QList<QWidget *> shown = row->elements();
            return shown.size() == 1 && qobject_cast<ShelfCard *>(shown.front()) ? shown.front() : nullptr;
        };
        auto *status = view.findChild<StatusBar *>();
        ASSERT_TRUE(status);
        // The card at rest above the status bar, as wide as the room beside the panel lets it be.
        const auto settled = [&]() -> QWidget * {
            QWidget *element = card();
            return element && placedIn(element, &view).bottom() + 1 + BottomIslandRow::kBottomInset == status->geometry().top()
                ? element
                : nullptr;
        };
        pane->setShowPreview(true);
        shelf.setExpanded(true);
        QWidget *preview = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            preview = view.paneView()->sidePreview();
            QWidget *element = settled();
            // The panel at rest in its place, not on its way in from the edge.
            return preview && preview->isVisible() && !PartMotion::of(preview) && element
                && !placedIn(element, &view).intersects(placedIn(preview, &view));
        }, 20000)) << "the card covers the preview panel";
        const QRect beside = placedIn(settled(), &view);
        EXPECT_LT(beside.right(), placedIn(preview, &view).left());
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
        QDir().mkpath(folder);
        view.grab().save(folder + QStringLiteral("/window-shelf-beside-preview.png"));

        pane->setShowPreview(false);
        EXPECT_TRUE(waitUntil([&] {
            QWidget *element = settled();
            return element && placedIn(element, &view).center().x() > beside.center().x();
        }, 20000)) << "the card did not take the whole width back";
        shelf.setExpanded(false);
    }
}

// Adding to the Shelf opens it and leaves the keyboard on the files: Escape there closes it.
TEST(ContentViewIsland, EscapeInTheFilesClosesAnOpenShelf)
{
    IslandSurroundings surroundings({platform::fileUrl(QStringLiteral("/tmp/a.txt"))});
    ShelfService &shelf = ShelfService::shared();
    TempTree tree;
    tree.file(QStringLiteral("Notes.txt"), "x");
    {
        AppState app(platform::fileUrl(tree.path()));
        app.activeBrowser()->setViewMode(ViewMode::list);
        ContentView view(&app);
        view.resize(1100, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        ListView *list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = view.findChild<ListView *>();
            return list && list->isVisible() && list->table()->model() && list->table()->model()->rowCount() == 1;
        }, 20000));
        list->table()->setFocus();
        shelf.setExpanded(true);
        ASSERT_TRUE(waitUntil([&] { return list->table()->hasFocus(); }, 10000)) << "the Shelf took the keyboard";
        QTest::keyClick(list->table(), Qt::Key_Escape);
        EXPECT_FALSE(shelf.isExpanded());
        EXPECT_TRUE(list->table()->hasFocus());
    }
}

} // namespace
} // namespace wf::test
