// The Drawer's rows, cards, search results and drag source over the real Drawer and Shelf
// services and real folders: what they draw in each state, what a click or a drag does, what
// a drop into a folder does, and what a screen reader hears.

#include "drawer/DrawerService.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/DrawerCards.h"
#include "drawer/widgets/DrawerControls.h"
#include "drawer/widgets/DrawerDragSource.h"
#include "drawer/widgets/DrawerRows.h"
#include "drawer/widgets/DrawerSearchResults.h"
#include "operations/PendingDrop.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/RecordedCalls.h"
#include "support/RecordingDrawerWindows.h"
#include "platform/TimeSource.h"
#include "search/SearchIndex.h"
#include "ui/AppTheme.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include "support/IndexRows.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QAccessible>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

using namespace std::chrono_literals;

class DrawerRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        DrawerService::resetSharedForTesting();
        ThemeService::shared().apply(std::nullopt);
        ShelfService::shared().clear();
        ShelfService::shared().setMouseButtonsForTesting([] { return Qt::NoButton; });
        platform::RecordedCalls::takeForTesting();
        platform::resetBeepCount();
    }
    void TearDown() override
    {
        DrawerDragSource::setDragRunnerForTesting({});
        ShelfService::shared().clear();
        ShelfService::shared().setMouseButtonsForTesting({});
        ThemeService::shared().apply(std::nullopt);
        SearchIndex::shared().setSnapshotForTesting(nullptr);
        drawer.reset();
        drainPools();
        DrawerService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }

    FileItem fileItem(const QString &relative, bool folder = false)
    {
        const QString path = folder ? tree.dir(relative) : tree.file(relative, "x");
        FileItem item;
        item.url = platform::fileUrl(platform::canonicalPath(path));
        item.name = relative.mid(relative.lastIndexOf(u'/') + 1);
        item.isDirectory = folder;
        return item;
    }

    /// The widget drawn over magenta, with no background of its own.
    static QImage drawn(QWidget &widget)
    {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(255, 0, 255));
        QPainter painter(&image);
        widget.render(&painter, {}, {}, QWidget::DrawChildren);
        painter.end();
        return image;
    }
    static bool near(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    }
    /// `color` laid over magenta.
    static QColor overMagenta(const QColor &color)
    {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(255, 0, 255));
        QPainter(&image).fillRect(0, 0, 1, 1, color);
        return image.pixelColor(0, 0);
    }
    static void shoot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (const QString dir = qEnvironmentVariable("WF_SHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + u'/' + name + QStringLiteral(".png"));
        }
    }

    static void mouse(QWidget *target, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, target->mapTo(target->window(), at.toPoint()), target->mapToGlobal(at),
                          Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    /// Lists `folder` in the Drawer and waits for `count` items.
    bool show(const QString &folder, qsizetype count)
    {
        drawer->showFolder(platform::fileUrl(platform::canonicalPath(folder)));
        return waitUntil([&] { return drawer->folderItems().size() == count; }, 30000);
    }

    void index(const QStringList &files, const QStringList &folders)
    {
        const QString root = platform::canonicalPath(tree.path());
        QList<IndexRow> rows;
        for (const QString &name : files)
            rows.append({platform::canonicalPath(tree.file(name, "x")), false, 1, 0});
        for (const QString &name : folders)
            rows.append({platform::canonicalPath(tree.dir(name)), true, 0, 0});
        SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(buildIndex({root}, rows)));
    }
    /// Types `text` and lets the search's pause pass.
    void search(const QString &text)
    {
        drawer->setIsSearching(true);
        drawer->setQuery(text);
        clock->advanceBy(60ms);
    }

    platform::MemoryDefaultsStore store;
    TempTree tree;
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::unique_ptr<DrawerService> drawer
        = std::make_unique<DrawerService>(store, std::make_shared<FixedDrawerScreens>(), clock);
    /// The Drawer's windows, a panel among them, to see what a drag tells the Drawer.
    RecordingDrawerWindows windows;
    void recordWindows()
    {
        windows.panel = QRect(0, 0, 400, 800);
        drawer->setWindowsForTesting(&windows);
    }
};

// ---- Rows ---------------------------------------------------------------------------------------

TEST_F(DrawerRowsTest, RowBackgroundFollowsHighlightStripeAndTheme)
{
    struct Case {
        const char *name;
        bool highlighted;
        bool striped;
        bool themed;
        bool insetFilled; // inside the 10 px inset
        bool edgeFilled;  // in the inset's margin
    };
    const Case cases[] = {
        {"plain", false, false, false, false, false},
        {"striped, system look: full width", false, true, false, true, true},
        {"striped, theme: inset", false, true, true, true, false},
        {"highlighted: inset", true, false, false, true, false},
        {"highlighted and striped: the highlight wins", true, true, false, true, false},
        {"highlighted and striped under a theme", true, true, true, true, false},
    };
    const FileItem item = fileItem(QStringLiteral("Report.txt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ThemeService::shared().apply(c.themed ? AppTheme::named(QStringLiteral("paper")) : std::nullopt);
        DrawerFileRow row(*drawer);
        row.resize(300, DrawerFileRow::kHeight);
        row.setLook({item, QStringLiteral("now"), QString(), c.highlighted, c.striped}, {});
        const QImage image = drawn(row);
        const QColor magenta(255, 0, 255);
        const QColor inset = image.pixelColor(row.width() - 13, 3);
        const QColor edge = image.pixelColor(4, 3);
        const QColor expected = overMagenta(c.highlighted ? ControlColors::selection() : ThemeService::alternateRowColor());
        EXPECT_EQ(near(inset, magenta), !c.insetFilled) << qPrintable(inset.name());
        if (c.insetFilled) {
            EXPECT_TRUE(near(inset, expected)) << qPrintable(inset.name()) << " vs " << qPrintable(expected.name());
        }
        EXPECT_EQ(near(edge, magenta), !c.edgeFilled) << qPrintable(edge.name());
        shoot(row, QStringLiteral("drawer-row-%1%2%3").arg(c.highlighted ? "h" : "").arg(c.striped ? "s" : "").arg(c.themed ? "t" : ""));
    }
}

TEST_F(DrawerRowsTest, RowMarksTheTrimmedTermAndShowsAChevronOnlyForFolders)
{
    DrawerFileRow row(*drawer);
    row.resize(300, DrawerFileRow::kHeight);
    row.setLook({fileItem(QStringLiteral("Report.txt")), QString(), QStringLiteral("  REP "), false, false}, {});
    EXPECT_EQ(row.markedRanges(), (QList<std::pair<int, int>>{{0, 3}}));
    EXPECT_FALSE(row.isEnterable());

    // The chevron's column at the trailing edge is drawn only for a folder.
    const auto chevronInk = [&] {
        const QImage image = drawn(row);
        int ink = 0;
        for (int x = row.width() - 28; x < row.width() - 14; ++x)
            for (int y = 12; y < 28; ++y)
                ink += near(image.pixelColor(x, y), QColor(255, 0, 255)) ? 0 : 1;
        return ink;
    };
    EXPECT_EQ(chevronInk(), 0);
    row.setLook({fileItem(QStringLiteral("Reports"), true), QString(), QString(), false, false}, {});
    EXPECT_TRUE(row.isEnterable());
    EXPECT_GT(chevronInk(), 0);
}

TEST_F(DrawerRowsTest, RowReadsAsASelectableListItem)
{
    QWidget window;
    auto *row = new DrawerFileRow(*drawer, &window);
    row->setLook({fileItem(QStringLiteral("notes.md")), QStringLiteral("Docs \u00B7 now"), QString(), false, false}, {});
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->role(), QAccessible::ListItem);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("notes.md"));
    EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Docs \u00B7 now"));
    EXPECT_TRUE(face->state().selectable);
    EXPECT_FALSE(face->state().selected);
    row->setHighlighted(true);
    EXPECT_TRUE(face->state().selected);
}

// ---- Click or drag --------------------------------------------------------------------------------

TEST_F(DrawerRowsTest, ThreePixelsIsAClickAndMoreStartsOneDrag)
{
    QWidget window;
    window.resize(300, 40);
    auto *row = new DrawerFileRow(*drawer, &window);
    row->setGeometry(0, 0, 300, 40);
    const FileItem item = fileItem(QStringLiteral("a.txt"));
    int clicks = 0;
    row->setLook({item, QString(), QString(), false, false}, [&] { ++clicks; });
    int drags = 0;
    DrawerDragSource::setDragRunnerForTesting([&](QDrag &, Qt::DropActions, Qt::DropAction) {
        ++drags;
        return Qt::CopyAction;
    });
    QWidget *source = row->dragSource();
    recordWindows();

    mouse(source, QEvent::MouseButtonPress, {10.0, 10.0}, Qt::LeftButton);
    mouse(source, QEvent::MouseMove, {13.0, 10.0}, Qt::LeftButton);
    mouse(source, QEvent::MouseButtonRelease, {13.0, 10.0}, Qt::NoButton);
    EXPECT_EQ(clicks, 1) << "exactly 3 px is still a click";
    EXPECT_EQ(drags, 0);

    mouse(source, QEvent::MouseButtonPress, {10.0, 10.0}, Qt::LeftButton);
    mouse(source, QEvent::MouseMove, {13.1, 10.0}, Qt::LeftButton);
    mouse(source, QEvent::MouseMove, {40.0, 20.0}, Qt::LeftButton);
    mouse(source, QEvent::MouseButtonRelease, {40.0, 20.0}, Qt::NoButton);
    EXPECT_EQ(clicks, 1) << "a drag never clicks";
    EXPECT_EQ(drags, 1) << "one drag per press";
    EXPECT_EQ(windows.take(), QStringList{QStringLiteral("fadeOut")}) << "faded for the drag, and not brought back after a drop";
    EXPECT_FALSE(drawer->isDragging());
}

TEST_F(DrawerRowsTest, TheDragCarriesExactURLsOffersThreeActionsAndFansTheIcons)
{
    const QString odd = platform::pathFromNative(QFile::encodeName(tree.path()) + "/caf\xe9.txt",
                                                 QFile::encodeName(tree.path()).size() + 9);
    const QByteArray oddBytes = QFile::encodeName(tree.path()) + "/caf\xe9.txt";
    FILE *made = fopen(oddBytes.constData(), "w");
    ASSERT_TRUE(made);
    fclose(made);
    const QUrl oddUrl = platform::fileUrl(odd);
    const QUrl other = fileItem(QStringLiteral("b.txt")).url;
    const QUrl third = fileItem(QStringLiteral("c.txt")).url;

    QByteArray uriList;
    QStringList formats;
    Qt::DropActions offered;
    Qt::DropAction proposed = Qt::IgnoreAction;
    QSize picture;
    QPoint hotSpot;
    Qt::DropActions inApp;
    DrawerDragSource::setDragRunnerForTesting([&](QDrag &drag, Qt::DropActions supported, Qt::DropAction preferred) {
        uriList = drag.mimeData()->data(QStringLiteral("text/uri-list"));
        formats = drag.mimeData()->formats();
        offered = supported;
        proposed = preferred;
        picture = drag.pixmap().deviceIndependentSize().toSize();
        hotSpot = drag.hotSpot();
        inApp = PendingDrop::allowedActions(*drag.mimeData(), supported);
        return Qt::IgnoreAction;
    });
    QWidget host;
    recordWindows();
    const Qt::DropAction answered = DrawerDragSource::runDrag(*drawer, &host, {oddUrl, other, third});
    EXPECT_EQ(answered, Qt::IgnoreAction);
    EXPECT_TRUE(uriList.contains("caf%E9.txt")) << uriList.constData();
    EXPECT_EQ(uriList.count("file://"), 3);
    EXPECT_EQ(offered, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(proposed, Qt::CopyAction);
    EXPECT_EQ(inApp, Qt::CopyAction | Qt::MoveAction) << "the app's own views read Copy and Move only";
    EXPECT_EQ(picture, QSize(32 + 8, 32 + 8)) << "three icons, 4 px apart";
    EXPECT_EQ(hotSpot, QPoint(16, 16)) << "the first icon centred under the pointer";
    EXPECT_EQ(windows.take(), (QStringList{QStringLiteral("fadeOut"), QStringLiteral("restore")})) << "refused: brought back";

    int drags = 0;
    DrawerDragSource::setDragRunnerForTesting([&](QDrag &, Qt::DropActions, Qt::DropAction) {
        ++drags;
        return Qt::CopyAction;
    });
    EXPECT_EQ(DrawerDragSource::runDrag(*drawer, &host, {}), Qt::IgnoreAction);
    EXPECT_EQ(drags, 0) << "nothing to drag, no drag";
    EXPECT_TRUE(windows.take().isEmpty());
    ::unlink(oddBytes.constData()); // the temporary folder cannot name it to remove it
}

TEST_F(DrawerRowsTest, AMoveElsewhereTakesTheFileOffTheShelfAndACopyLeavesIt)
{
    ShelfService &shelf = ShelfService::shared();
    const QUrl moved = fileItem(QStringLiteral("moved.txt")).url;
    const QUrl copied = fileItem(QStringLiteral("copied.txt")).url;
    shelf.add({moved, copied});
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 2; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return shelf.watchIsLiveForTesting(); }, 20000)) << "the Shelf sees files leave only once it watches";
    QWidget host;

    // Another program copies the one file and moves the other away.
    DrawerDragSource::setDragRunnerForTesting([&](QDrag &, Qt::DropActions, Qt::DropAction) {
        EXPECT_TRUE(QFile::rename(platform::localPathOrEmpty(copied), tree(QStringLiteral("elsewhere-copied.txt"))));
        return Qt::CopyAction;
    });
    DrawerDragSource::runDrag(*drawer, &host, {copied});
    DrawerDragSource::setDragRunnerForTesting([&](QDrag &, Qt::DropActions, Qt::DropAction) {
        EXPECT_TRUE(QFile::rename(platform::localPathOrEmpty(moved), tree(QStringLiteral("elsewhere-moved.txt"))));
        return Qt::MoveAction;
    });
    DrawerDragSource::runDrag(*drawer, &host, {moved});
    ASSERT_TRUE(waitUntil([&] { return !shelf.item(moved); }, 30000)) << "the moved file leaves the Shelf";
    // The copied file is gone from its place too, yet no watch takes it off: it turns missing.
    ASSERT_TRUE(waitUntil([&] { return shelf.item(copied) && shelf.item(copied)->isMissing; }, 30000));
    EXPECT_TRUE(shelf.item(copied));
}

// ---- Cards ----------------------------------------------------------------------------------------

TEST_F(DrawerRowsTest, RecentsShowTheNoteWhenEmptyElseEightStripedRows)
{
    DrawerRecentsModule recents(*drawer);
    recents.resize(360, 500);
    recents.setItems({});
    const QList<DrawerNote *> notes = recents.findChildren<DrawerNote *>();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first()->text(), DrawerRecentsModule::emptyText());
    EXPECT_EQ(notes.first()->symbol(), QStringLiteral("clock"));
    EXPECT_TRUE(recents.rows().isEmpty());

    QList<FileItem> items;
    for (int i = 0; i < 10; ++i) {
        FileItem item = fileItem(QStringLiteral("Downloads/f%1.txt").arg(i));
        item.lastOpenedDate = QDateTime::currentDateTime().addSecs(-3600 * (i + 1));
        items.append(item);
    }
    recents.setItems(items);
    const QList<DrawerFileRow *> rows = recents.rows();
    ASSERT_EQ(rows.size(), 8);
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows.at(i)->look().striped, i % 2 == 1);
        EXPECT_TRUE(rows.at(i)->look().detail.startsWith(QStringLiteral("Downloads \u00B7 "))) << qPrintable(rows.at(i)->look().detail);
    }
    for (DrawerNote *note : recents.findChildren<DrawerNote *>())
        EXPECT_TRUE(note->isHidden()) << "the note goes";

    // A click highlights the row.
    QWidget *source = rows.at(2)->dragSource();
    mouse(source, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    mouse(source, QEvent::MouseButtonRelease, {20, 20}, Qt::NoButton);
    EXPECT_EQ(drawer->highlighted(), items.at(2).url);
    EXPECT_TRUE(rows.at(2)->isHighlighted());
    recents.show();
    shoot(recents, QStringLiteral("drawer-recents"));
}

TEST_F(DrawerRowsTest, AnEmptyFolderShowsNoRowsAndStillTheDropZone)
{
    const QString folder = tree.dir(QStringLiteral("empty"));
    ASSERT_TRUE(show(folder, 0));
    QWidget window;
    window.resize(360, 400);
    auto *card = new DrawerFolderModule(*drawer, &window);
    card->setGeometry(0, 0, 360, card->sizeHint().height());
    window.show();
    EXPECT_TRUE(card->rows()->madeRows().isEmpty());
    EXPECT_TRUE(card->dropZone()->isVisibleTo(&window));
    EXPECT_EQ(card->dropZone()->height(), 64);
    EXPECT_EQ(card->scroll()->huggedHeight(), 1);
}

TEST_F(DrawerRowsTest, AFileDragOverTheFolderCardGrowsTheZoneAndLeavingShrinksIt)
{
    const QString folder = tree.dir(QStringLiteral("target"));
    tree.file(QStringLiteral("target/one.txt"), "1");
    ASSERT_TRUE(show(folder, 1));
    QWidget window;
    window.resize(360, 400);
    auto *card = new DrawerFolderModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 300);
    window.show();
    QMimeData data;
    data.setUrls({fileItem(QStringLiteral("dragged.txt")).url});
    QDragEnterEvent enter(QPoint(100, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(card->isDropTargeted());
    ASSERT_TRUE(waitUntil([&] { return card->dropZone()->height() == 96; }));
    shoot(*card, QStringLiteral("drawer-folder-targeted"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->isDropTargeted());
    ASSERT_TRUE(waitUntil([&] { return card->dropZone()->height() == 64; }));
}

TEST_F(DrawerRowsTest, ADropOnAFolderThatIsGoneIsRefusedWithOneBeep)
{
    const QString folder = tree.dir(QStringLiteral("going"));
    ASSERT_TRUE(show(folder, 0));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QWidget window;
    auto *card = new DrawerFolderModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 300);
    window.show();
    QMimeData data;
    data.setUrls({platform::fileUrl(tree.file(QStringLiteral("dropped.txt"), "d"))});
    // A drop goes where the drag entered.
    QDragEnterEvent enter(QPoint(100, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(DrawerRowsTest, ADropOnAFolderThatCannotTakeFilesIsRefusedWithOneBeep)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString folder = tree.dir(QStringLiteral("locked"));
    ASSERT_TRUE(show(folder, 0));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QWidget window;
    auto *card = new DrawerFolderModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 300);
    window.show();
    QMimeData data;
    const QString dropped = tree.file(QStringLiteral("dropped.txt"), "d");
    data.setUrls({platform::fileUrl(dropped)});
    // A drop goes where the drag entered.
    QDragEnterEvent enter(QPoint(100, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &drop);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/dropped.txt")));
}

TEST_F(DrawerRowsTest, TheShelfCardComesWithTheFirstItemAndGoesWithTheLast)
{
    QWidget window;
    window.resize(360, 120);
    auto *card = new DrawerShelfModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 56);
    window.show();
    EXPECT_FALSE(card->isVisibleTo(&window));
    ShelfService &shelf = ShelfService::shared();
    const QUrl first = fileItem(QStringLiteral("s1.txt")).url;
    const QUrl gone = fileItem(QStringLiteral("s2.txt")).url;
    const QUrl last = fileItem(QStringLiteral("s3.txt")).url;
    shelf.add({first, gone, last});
    ASSERT_TRUE(waitUntil([&] { return card->isVisibleTo(&window); }, 20000));
    EXPECT_TRUE(card->summaryText().endsWith(QStringLiteral(" \u00B7 drag to drop all"))) << qPrintable(card->summaryText());
    EXPECT_TRUE(card->summaryText().startsWith(shelf.summary()));

    // Dragging the card drags the Shelf's files that are there, in Shelf order.
    ASSERT_TRUE(waitUntil([&] { return shelf.watchIsLiveForTesting(); }, 20000));
    ASSERT_TRUE(QFile::remove(platform::localPathOrEmpty(gone)));
    ASSERT_TRUE(waitUntil([&] { return shelf.item(gone) && shelf.item(gone)->isMissing; }, 30000));
    QList<QUrl> dragged;
    DrawerDragSource::setDragRunnerForTesting([&](QDrag &drag, Qt::DropActions, Qt::DropAction) {
        dragged = drag.mimeData()->urls();
        return Qt::IgnoreAction;
    });
    QWidget *source = card->findChild<DrawerDragSource *>();
    ASSERT_TRUE(source);
    mouse(source, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    mouse(source, QEvent::MouseMove, {40, 20}, Qt::LeftButton);
    mouse(source, QEvent::MouseButtonRelease, {40, 20}, Qt::NoButton);
    EXPECT_EQ(dragged, (QList<QUrl>{first, last}));
    shoot(window, QStringLiteral("drawer-shelf-card"));

    shelf.remove(first);
    shelf.remove(gone);
    EXPECT_TRUE(card->isVisibleTo(&window));
    shelf.remove(last);
    EXPECT_FALSE(card->isVisibleTo(&window));
}

TEST_F(DrawerRowsTest, TheShelfCardTakesDroppedFilesForTheShelf)
{
    ShelfService &shelf = ShelfService::shared();
    const QUrl first = fileItem(QStringLiteral("on1.txt")).url;
    shelf.add({first});
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 1; }, 20000));
    QWidget window;
    window.resize(360, 120);
    auto *card = new DrawerShelfModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 56);
    window.show();
    const QUrl dropped = fileItem(QStringLiteral("dropped.txt")).url;
    QMimeData data;
    data.setUrls({dropped});
    QDragEnterEvent enter(QPoint(100, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_NE(drop.dropAction(), Qt::MoveAction) << "the Shelf holds a reference: never Move";
    EXPECT_TRUE(waitUntil([&] { return shelf.item(dropped) != nullptr; }, 20000));
    EXPECT_TRUE(QFile::exists(platform::localPathOrEmpty(dropped)));

    // Text alone is no file for the Shelf.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(100, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(DrawerRowsTest, TenThousandItemsMakeOnlyTheRowsInViewAndTheHighlightScrollsJustEnough)
{
    const QString folder = tree.dir(QStringLiteral("big"));
    const QByteArray base = QFile::encodeName(folder);
    for (int i = 0; i < 10000; ++i) {
        const QByteArray path = base + "/file" + QByteArray::number(100000 + i) + ".txt";
        FILE *made = fopen(path.constData(), "w");
        ASSERT_TRUE(made);
        fclose(made);
    }
    ASSERT_TRUE(show(folder, 10000));
    QWidget window;
    window.resize(360, 420);
    auto *card = new DrawerFolderModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 420);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return card->scroll()->viewport()->height() > 100; }));
    const int view = card->scroll()->viewport()->height();
    const auto made = [&] { return card->rows()->madeRows().size(); };
    EXPECT_LE(made(), view / DrawerFileRow::kHeight + 2);
    EXPECT_GE(made(), view / DrawerFileRow::kHeight);
    EXPECT_EQ(card->scroll()->huggedHeight(), 10000 * DrawerFileRow::kHeight);

    // Moving the highlight below the view scrolls by the least amount that shows the row.
    QScrollBar *bar = card->scroll()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    const int target = view / DrawerFileRow::kHeight + 3;
    drawer->setHighlighted(drawer->folderItems().at(target).url);
    EXPECT_EQ(bar->value(), (target + 1) * DrawerFileRow::kHeight - view);
    bool shown = false;
    for (DrawerFileRow *row : card->rows()->madeRows())
        shown = shown || (row->isVisible() && row->isHighlighted() && row->item().url == drawer->folderItems().at(target).url);
    EXPECT_TRUE(shown);
    EXPECT_LE(made(), view / DrawerFileRow::kHeight + 2);
    const int kept = bar->value();
    drawer->setHighlighted(std::nullopt);
    EXPECT_EQ(bar->value(), kept) << "no highlight scrolls nothing";

    bar->setValue(bar->maximum());
    EXPECT_LE(made(), view / DrawerFileRow::kHeight + 2);
    bool lastMade = false;
    for (DrawerFileRow *row : card->rows()->madeRows())
        lastMade = lastMade || row->item().url == drawer->folderItems().last().url;
    EXPECT_TRUE(lastMade);
    shoot(window, QStringLiteral("drawer-folder-big"));
}

TEST_F(DrawerRowsTest, AClickOnAFolderRowShowsItAndOnAFileHighlightsIt)
{
    const QString folder = tree.dir(QStringLiteral("top"));
    tree.dir(QStringLiteral("top/inner"));
    tree.file(QStringLiteral("top/z.txt"), "z");
    ASSERT_TRUE(show(folder, 2));
    QWidget window;
    window.resize(360, 400);
    auto *card = new DrawerFolderModule(*drawer, &window);
    card->setGeometry(0, 0, 360, 300);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return card->rows()->madeRows().size() == 2; }));
    const auto click = [&](DrawerFileRow *row) {
        mouse(row->dragSource(), QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
        mouse(row->dragSource(), QEvent::MouseButtonRelease, {20, 20}, Qt::NoButton);
    };
    DrawerFileRow *file = card->rows()->madeRows().at(1);
    ASSERT_EQ(file->item().name, QStringLiteral("z.txt"));
    click(file);
    EXPECT_EQ(drawer->highlighted(), file->item().url);
    DrawerFileRow *inner = card->rows()->madeRows().at(0);
    ASSERT_EQ(inner->item().name, QStringLiteral("inner"));
    const QUrl innerUrl = inner->item().url;
    click(inner);
    EXPECT_EQ(drawer->folder(), innerUrl);
    EXPECT_EQ(drawer->highlighted(), std::nullopt);
}

// ---- Results --------------------------------------------------------------------------------------

TEST_F(DrawerRowsTest, ResultsShowTheirNotesAndSectionsByWhatWasFound)
{
    struct Case {
        const char *name;
        QStringList files;
        QStringList folders;
        bool dropIndexAfter;
        QStringList captions;
    };
    const QString preparing = DrawerResultsModule::preparingText();
    const QString nothing = DrawerResultsModule::nothingFoundText();
    const Case cases[] = {
        {"files and folders", {QStringLiteral("plan1.txt"), QStringLiteral("plan2.txt"), QStringLiteral("plan3.txt")},
         {QStringLiteral("plans"), QStringLiteral("a/plans")}, false, {QStringLiteral("Files"), QStringLiteral("Folders")}},
        {"files only: no Folders header", {QStringLiteral("plan1.txt")}, {}, false, {QStringLiteral("Files")}},
        {"folders only: no Files header", {}, {QStringLiteral("plans")}, false, {QStringLiteral("Folders")}},
        {"nothing: only the note", {}, {}, false, {nothing}},
        {"index getting ready: the note above the sections", {QStringLiteral("plan1.txt")}, {}, true, {preparing, QStringLiteral("Files")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drawer = std::make_unique<DrawerService>(store, std::make_shared<FixedDrawerScreens>(), clock);
        index(c.files + QStringList{QStringLiteral("other.bin")}, c.folders);
        DrawerResultsModule results(*drawer);
        results.resize(360, 600);
        search(QStringLiteral("plan"));
        ASSERT_TRUE(waitUntil([&] { return drawer->foundFiles().size() == c.files.size() && drawer->foundFolders().size() == c.folders.size()
                                           && !drawer->indexMissing(); }, 20000));
        if (c.dropIndexAfter) {
            SearchIndex::shared().setSnapshotForTesting(nullptr);
            search(QStringLiteral("pla"));
            ASSERT_TRUE(waitUntil([&] { return drawer->indexMissing(); }, 20000));
        }
        EXPECT_EQ(results.captions(), c.captions);
        // Striping restarts in each section, whose first row is never striped.
        QList<bool> stripes;
        for (DrawerFileRow *row : results.rows())
            stripes << row->look().striped;
        QList<bool> expected;
        for (qsizetype i = 0; i < c.files.size(); ++i)
            expected << (i % 2 == 1);
        for (qsizetype i = 0; i < c.folders.size(); ++i)
            expected << (i % 2 == 1);
        EXPECT_EQ(stripes, expected);
        for (DrawerFileRow *row : results.rows())
            EXPECT_EQ(row->look().term, drawer->query());
        if (QString(c.name) == QLatin1String("files and folders")) {
            EXPECT_EQ(results.scroll()->maximumHeight(), results.scroll()->widget()->sizeHint().height()) << "as tall as the results";
            shoot(results, QStringLiteral("drawer-results"));
        }
        drawer->setIsSearching(false);
        drainPools();
    }
}

TEST_F(DrawerRowsTest, MovingTheHighlightBelowTheResultsScrollsJustEnough)
{
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files << QStringLiteral("memo%1.txt").arg(i);
    index(files, {QStringLiteral("memos"), QStringLiteral("x/memos"), QStringLiteral("y/memos")});
    QWidget window;
    window.resize(360, 200);
    auto *results = new DrawerResultsModule(*drawer, &window);
    results->setGeometry(0, 0, 360, 200);
    window.show();
    search(QStringLiteral("memo"));
    ASSERT_TRUE(waitUntil([&] { return results->rows().size() == 11; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return results->scroll()->verticalScrollBar()->maximum() > 0; }));
    QScrollBar *bar = results->scroll()->verticalScrollBar();
    EXPECT_EQ(bar->value(), 0);

    DrawerFileRow *target = results->rows().at(9);
    drawer->setHighlighted(target->item().url);
    const int viewport = results->scroll()->viewport()->height();
    EXPECT_EQ(bar->value(), target->geometry().bottom() + 1 - viewport) << "the row's bottom at the view's bottom";
    EXPECT_TRUE(target->isHighlighted());

    // A click on a found folder opens it in the Drawer, which ends the search.
    DrawerFileRow *folder = results->rows().at(8);
    ASSERT_TRUE(folder->item().isDirectory);
    const QUrl folderUrl = folder->item().url;
    mouse(folder->dragSource(), QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    mouse(folder->dragSource(), QEvent::MouseButtonRelease, {20, 20}, Qt::NoButton);
    EXPECT_EQ(drawer->folder(), folderUrl);
    EXPECT_FALSE(drawer->isSearching());
}

// ---- Controls ---------------------------------------------------------------------------------------

TEST_F(DrawerRowsTest, PinButtonFollowsAndTogglesPinning)
{
    DrawerPinButton pin(*drawer);
    EXPECT_EQ(pin.objectName(), QStringLiteral("drawer.pin"));
    EXPECT_EQ(pin.symbol(), QStringLiteral("pin"));
    EXPECT_EQ(pin.toolTip(), DrawerPinButton::pinHelp());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&pin);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->text(QAccessible::Name), DrawerPinButton::pinHelp());
    EXPECT_FALSE(face->state().checked);
    pin.click();
    EXPECT_TRUE(drawer->isPinned());
    EXPECT_EQ(pin.symbol(), QStringLiteral("pin.fill"));
    EXPECT_TRUE(pin.isPressedLook());
    EXPECT_EQ(pin.toolTip(), DrawerPinButton::unpinHelp());
    EXPECT_EQ(face->text(QAccessible::Name), DrawerPinButton::unpinHelp());
    EXPECT_TRUE(face->state().checked);
    drawer->setIsPinned(false);
    EXPECT_EQ(pin.symbol(), QStringLiteral("pin"));
    EXPECT_FALSE(pin.isChecked());
}

TEST_F(DrawerRowsTest, HuggingScrollIsAsTallAsItsContentAndAtLeastOnePixel)
{
    auto *empty = new QWidget;
    HuggingScroll none(empty);
    EXPECT_EQ(none.huggedHeight(), 1);
    HuggingScroll zero(new QWidget, 0.0);
    EXPECT_EQ(zero.huggedHeight(), 1);
    HuggingScroll told(new QWidget, 400.0);
    EXPECT_EQ(told.huggedHeight(), 400);
    EXPECT_EQ(told.maximumHeight(), 400);
}

TEST_F(DrawerRowsTest, SearchFieldIsNamedAndItsClearButtonEmptiesIt)
{
    DrawerSearchField field;
    QStringList edits;
    QObject::connect(&field, &DrawerSearchField::textChanged, [&](const QString &text) { edits << text; });
    EXPECT_EQ(field.lineEdit()->placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(field.lineEdit())->text(QAccessible::Name), QStringLiteral("Search"));
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));
    field.setText(QStringLiteral("abc"));
    EXPECT_TRUE(field.clearButton()->isVisibleTo(&field));
    EXPECT_TRUE(edits.isEmpty()) << "what the owner sets is not an edit";
    field.clearButton()->click();
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(edits, QStringList{QString()});
    EXPECT_FALSE(field.clearButton()->isVisibleTo(&field));
}

} // namespace
} // namespace wf::test
