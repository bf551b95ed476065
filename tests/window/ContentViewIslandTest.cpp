// The bottom island row in a real window's content: laid over the bottom of the main column's
// panes, above the status bar, taking clicks only on its elements.

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/BottomIslandRow.h"
#include "operations/widgets/TransferIsland.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "ui/IslandNoticeService.h"
#include "views/widgets/ContextMenuTableView.h"
#include "views/widgets/ListView.h"
#include "window/widgets/ContentView.h"
#include "window/widgets/PaneView.h"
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

// The folded Shelf stays over the window for as long as it holds items: the list ends above it,
// so its last rows can be scrolled into sight and clicked, and takes the room back once the
// Shelf is empty.
TEST(ContentViewIsland, TheListEndsAboveTheShelfsCapsule)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    FileTransferService service(std::make_shared<platform::ManualTimeSource>());
    FileTransferService::setShared(&service);
    ShelfService &shelf = ShelfService::shared();
    shelf.setPosition(ShelfService::Position::floating);
    shelf.setExpanded(false);
    TempTree tree;
    for (int i = 0; i < 80; ++i)
        tree.file(QStringLiteral("file %1.txt").arg(i, 2, 10, QLatin1Char('0')), "x");
    {
        AppState app(platform::fileUrl(tree.path()));
        app.activeBrowser()->setViewMode(ViewMode::list);
        ContentView view(&app);
        view.resize(1100, 700);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ListView *list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = view.findChild<ListView *>();
            return list && list->isVisible() && list->table()->model() && list->table()->model()->rowCount() == 80;
        }, 20000));
        ContextMenuTableView *table = list->table();
        const auto viewportInView = [&] { return QRect(table->viewport()->mapTo(&view, QPoint()), table->viewport()->size()); };
        const QRect listInView(list->mapTo(&view, QPoint()), list->size());
        ASSERT_TRUE(waitUntil([&] { return viewportInView().bottom() >= listInView.bottom() - 2; }, 10000))
            << "without the capsule the list reaches the bottom";

        shelf.setItemsForTesting(bareShelfItems({platform::fileUrl(QStringLiteral("/tmp/a.txt")), platform::fileUrl(QStringLiteral("/tmp/b.txt"))}));
        auto *row = view.findChild<BottomIslandRow *>();
        ASSERT_TRUE(row);
        ASSERT_EQ(row->elements().size(), 1);
        auto *capsule = qobject_cast<ShelfCapsule *>(row->elements().front());
        ASSERT_TRUE(capsule);
        ASSERT_TRUE(waitUntil([&] { return capsule->size() == BottomIslandRow::shownSize(capsule); }, 10000)) << "still growing";
        const QRect pill(capsule->mapTo(&view, QPoint()), capsule->size());
        ASSERT_TRUE(listInView.intersects(pill)) << "the capsule lies over the list";
        ASSERT_TRUE(waitUntil([&] { return viewportInView().bottom() < pill.top(); }, 10000))
            << "the list still runs under the capsule";

        // Scrolled to its end, the last row shows whole above the capsule, and a click there
        // lands on it.
        table->scrollToBottom();
        const QModelIndex last = table->model()->index(79, 0);
        ASSERT_TRUE(waitUntil([&] {
            const QRect rect = table->visualRect(last);
            return rect.isValid() && table->viewport()->rect().contains(rect);
        }, 10000));
        const QRect lastInView(table->viewport()->mapTo(&view, table->visualRect(last).topLeft()), table->visualRect(last).size());
        EXPECT_LT(lastInView.bottom(), pill.top());
        EXPECT_EQ(table->indexAt(table->visualRect(last).center()).row(), 79);
        const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
        QDir().mkpath(folder);
        view.grab().save(folder + QStringLiteral("/window-list-above-shelf-capsule.png"));

        // The Shelf emptied: the room goes back to the list.
        shelf.setItemsForTesting({});
        EXPECT_TRUE(waitUntil([&] { return viewportInView().bottom() >= listInView.bottom() - 2; }, 10000));
    }
    shelf.setItemsForTesting({});
    FileTransferService::setShared(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
