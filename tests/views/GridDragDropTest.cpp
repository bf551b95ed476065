// Dragging tiles out of the grid and dropping onto it, over real folder trees: what a drag
// carries, where a synthesized drag over the grid would land and what it would do, what a drop
// does on disk, spring-loaded folders, one real drag between two windows under Xvfb, and what
// another program hears of a real drop it made.

#include "GridTestSupport.h"

#include "archives/ArchiveEntryPromise.h"
#include "model/MailAttachmentInfo.h"
#include "model/locations/ArchiveEntryScheme.h"
#include "operations/PendingDrop.h"
#include "platform/TimeSource.h"
#include "sidebar/RecentsCache.h"
#include "support/FatVolume.h"
#include "support/PointerDrags.h"
#include "support/RecordingIslandNotices.h"
#include "support/XDisplay.h"
#include "support/XvfbChild.h"

#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryFile>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

class GridDragDrop : public ListTest
{
protected:
    void TearDown() override
    {
        FileDropOperation::setKeyReader({});
        ListTest::TearDown();
    }
    void holdKeys(Qt::KeyboardModifiers keys)
    {
        FileDropOperation::setKeyReader([keys] { return keys; });
    }
    TempTree tree;
};

/// Starts the grid's own drag, as a press and a move over selected tiles would.
class GridDragStarter : public BackgroundContextCollectionView
{
public:
    static void start(BackgroundContextCollectionView &view, Qt::DropActions actions)
    {
        (view.*&GridDragStarter::startDrag)(actions);
    }
};

std::unique_ptr<QMimeData> filesData(const QList<QUrl> &urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

/// What the grid answers to a drag over a point: the action shown (Ignore for a refusal).
Qt::DropAction hover(GridPane &grid, const QMimeData &data, const QPoint &point, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    QDragEnterEvent enter(point, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid.viewport(), &enter);
    QDragMoveEvent move(point, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid.viewport(), &move);
    return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
}

Qt::DropAction drop(GridPane &grid, const QMimeData &data, const QPoint &point, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    (void)hover(grid, data, point, offered);
    QDropEvent event(point, offered, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(grid.viewport(), &event);
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
}

/// A point of empty space: right of the last tile of the first row.
QPoint emptySpace(GridPane &grid)
{
    return QPoint(grid.viewport()->width() - 12, 30);
}

QStringList findIn(const QString &folder)
{
    const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%P\\n")});
    QStringList lines = QString::fromUtf8(found.out).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

} // namespace

// ---- Decisions -----------------------------------------------------------------------------------

TEST_F(GridDragDrop, TheSameDecisionWhileHoveringAndAtTheDrop)
{
    tree.dir("pane/Dest");
    tree.dir("pane/Dragged/Inner");
    tree.file("pane/file.txt", "f");
    tree.file("pane/editor.desktop", "[Desktop Entry]\nType=Application\nName=E\nExec=e\n");
    const QString outside = tree.file("src/x.txt", "x");
    GridPane grid(tree("pane"), 900, 600);
    const QUrl here = platform::fileUrl(tree("pane"));
    const QUrl dest = platform::fileUrl(tree("pane/Dest"));
    const QUrl dragged = platform::fileUrl(tree("pane/Dragged"));
    const QUrl x = platform::fileUrl(outside);
    const QUrl file = platform::fileUrl(tree("pane/file.txt"));
    using Target = BackgroundContextCollectionView::DropTarget;
    const Target wholeGrid = std::optional<GridIndexPath>(std::nullopt);
    const auto tileOf = [&](const char *name) { return Target(grid.path(QString::fromLatin1(name))); };
    struct Case {
        const char *name;
        QList<QUrl> urls;
        std::optional<QString> over; ///< a tile; none for empty space
        Qt::KeyboardModifiers keys;
        Qt::DropActions offered;
        Qt::DropAction shown;
        Target highlight;
    };
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Case cases[] = {
        {"no key, one volume: move", {x}, QStringLiteral("Dest"), {}, all, Qt::MoveAction, tileOf("Dest")},
        {"Shift: move", {x}, QStringLiteral("Dest"), Qt::ShiftModifier, all, Qt::MoveAction, tileOf("Dest")},
        {"Ctrl: copy", {x}, QStringLiteral("Dest"), Qt::ControlModifier, all, Qt::CopyAction, tileOf("Dest")},
        {"Alt: none", {x}, QStringLiteral("Dest"), Qt::AltModifier, all, Qt::IgnoreAction, std::nullopt},
        {"Meta: none", {x}, QStringLiteral("Dest"), Qt::MetaModifier, all, Qt::IgnoreAction, std::nullopt},
        {"Ctrl+Shift: none", {x}, QStringLiteral("Dest"), Qt::ControlModifier | Qt::ShiftModifier, all, Qt::IgnoreAction, std::nullopt},
        {"a copy-only source, no key", {x}, QStringLiteral("Dest"), {}, Qt::CopyAction, Qt::CopyAction, tileOf("Dest")},
        {"a copy-only source, Shift", {x}, QStringLiteral("Dest"), Qt::ShiftModifier, Qt::CopyAction, Qt::IgnoreAction, std::nullopt},
        {"over a file tile: into the shown folder", {x}, QStringLiteral("file.txt"), {}, all, Qt::MoveAction, wholeGrid},
        {"over a desktop entry: a file", {x}, QStringLiteral("editor.desktop"), {}, all, Qt::MoveAction, wholeGrid},
        {"over empty space", {x}, std::nullopt, {}, all, Qt::MoveAction, wholeGrid},
        {"a folder over itself: moved where it lies", {dragged}, QStringLiteral("Dragged"), {}, all, Qt::IgnoreAction, std::nullopt},
        {"a folder over itself, copied beside itself", {dragged}, QStringLiteral("Dragged"), Qt::ControlModifier, all, Qt::CopyAction, wholeGrid},
        {"a move into the items' own folder", {file}, std::nullopt, {}, all, Qt::IgnoreAction, std::nullopt},
        {"a copy there", {file}, std::nullopt, Qt::ControlModifier, all, Qt::CopyAction, wholeGrid},
        {"no files at all", {}, QStringLiteral("Dest"), {}, all, Qt::IgnoreAction, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holdKeys(c.keys);
        const std::unique_ptr<QMimeData> data = filesData(c.urls);
        const QPoint point = c.over ? grid.iconPoint(*c.over) : emptySpace(grid);
        EXPECT_EQ(hover(grid, *data, point, c.offered), c.shown);
        EXPECT_EQ(grid.grid()->dropHighlight(), c.highlight);
        const std::optional<GridIndexPath> tile = grid.grid()->tileAt(point);
        const FileViewDropDecision decision = grid.coordinator()->decideDrop(tile, *data, PendingDrop::allowedActions(*data, c.offered), c.keys);
        if (c.shown != Qt::IgnoreAction) {
            EXPECT_EQ(decision.destination, c.highlight == tileOf("Dest") ? dest : here);
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(grid.viewport(), &leave);
        EXPECT_EQ(grid.grid()->dropHighlight(), std::nullopt) << "leaving clears the highlight";
    }
}

TEST_F(GridDragDrop, DraggedFoldersAndPlacesWithoutAFolderRefuse)
{
    tree.dir("top/Dragged/Inner/Deeper");
    tree.file("top/Dragged/Inner/a.txt");
    const QString outside = tree.file("src/x.txt", "x");
    const QUrl dragged = platform::fileUrl(tree("top/Dragged"));
    holdKeys(Qt::ControlModifier);
    {
        // The shown folder lies inside the dragged folder: a copy would feed on itself.
        GridPane grid(tree("top/Dragged/Inner"));
        const std::unique_ptr<QMimeData> data = filesData({dragged});
        EXPECT_EQ(hover(grid, *data, emptySpace(grid)), Qt::IgnoreAction);
        EXPECT_EQ(hover(grid, *data, grid.iconPoint(QStringLiteral("Deeper"))), Qt::IgnoreAction) << "nor a folder inside it";
        EXPECT_EQ(drop(grid, *data, emptySpace(grid)), Qt::IgnoreAction);
        EXPECT_EQ(findIn(tree("top/Dragged/Inner")), (QStringList{"Deeper", "a.txt"})) << "nothing was copied";
    }
    struct Place {
        const char *name;
        QUrl url;
        QList<QUrl> entries; ///< archive entries dragged; none: the outside file
        Qt::DropAction shown;
    };
    const QUrl entry(QStringLiteral("wrenfold-archive:///%1/photos.zip#a.jpg").arg(tree.path()));
    const Place places[] = {
        {"an archive's contents", QUrl(QStringLiteral("%1:///%2/photos.zip#").arg(QLatin1String(kArchiveEntryScheme), tree.path())), {}, Qt::IgnoreAction},
        {"the Recents page", RecentsCache::pageURL(), {}, Qt::IgnoreAction},
        {"archive entries into a local folder: copied", platform::fileUrl(tree("top")), {entry}, Qt::CopyAction},
        {"archive entries onto a server", QUrl(QStringLiteral("sftp://ann@127.0.0.1/home/ann")), {entry}, Qt::IgnoreAction},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        holdKeys({});
        BrowserState pane(place.url);
        GridPane grid(&pane, 700, 500, place.url.isLocalFile() && !place.url.path().startsWith(QLatin1String("/__wrenfold__")));
        std::unique_ptr<QMimeData> data = filesData(place.entries.isEmpty() ? QList<QUrl>{platform::fileUrl(outside)} : QList<QUrl>{});
        if (!place.entries.isEmpty())
            ArchiveEntryPromise::writeEntryURLs(*data, place.entries);
        EXPECT_EQ(hover(grid, *data, emptySpace(grid)), place.shown);
    }
}

// ---- On disk -------------------------------------------------------------------------------------

TEST_F(GridDragDrop, DropsMoveAndCopyOnDiskAsTheyShowed)
{
    tree.file("src/a.txt", "a");
    tree.file("src/b.txt", "b");
    tree.file("src/c.txt", "c");
    tree.file("src/d.txt", "d");
    tree.dir("pane/Box");
    GridPane grid(tree("pane"));
    struct Case {
        const char *name;
        QString file;
        Qt::KeyboardModifiers keys;
        std::optional<QString> over;
        QString landed; ///< relative to pane
        bool sourceStays;
        /// What the other program hears: a move leaves its answer before the items are in
        /// place, so it hears no action.
        Qt::DropAction answered;
    };
    const Case cases[] = {
        {"no key, one volume: moved", QStringLiteral("a.txt"), {}, std::nullopt, QStringLiteral("a.txt"), false, Qt::IgnoreAction},
        {"Ctrl: copied", QStringLiteral("b.txt"), Qt::ControlModifier, std::nullopt, QStringLiteral("b.txt"), true, Qt::CopyAction},
        {"onto a folder tile: inside it", QStringLiteral("c.txt"), {}, QStringLiteral("Box"), QStringLiteral("Box/c.txt"), false,
         Qt::IgnoreAction},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holdKeys(c.keys);
        const QString source = tree(QStringLiteral("src/") + c.file);
        const std::unique_ptr<QMimeData> data = filesData({platform::fileUrl(source)});
        const QPoint point = c.over ? grid.iconPoint(*c.over) : emptySpace(grid);
        EXPECT_EQ(drop(grid, *data, point), c.answered);
        ASSERT_TRUE(waitUntil([&] { return findIn(tree("pane")).contains(c.landed); }, 20000)) << findIn(tree("pane")).join(u' ').toStdString();
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(source) == c.sourceStays; }, 20000));
        grid.settle();
    }
}

// "file://tmp/x.txt" is x.txt on a computer called "tmp": a move of it refuses it by name and
// leaves /tmp/x.txt where it is, while the drop's own files go on.
TEST_F(GridDragDrop, AFileOfAnotherComputerIsRefusedByNameNeverMoved)
{
    tree.file("src/mine.txt", "m");
    tree.dir("pane");
    GridPane grid(tree("pane"));
    QTemporaryFile inTmp(QStringLiteral("/tmp/wf-elsewhere-XXXXXX.txt"));
    ASSERT_TRUE(inTmp.open());
    const QString name = platform::lastPathComponent(inTmp.fileName());
    const QUrl elsewhere = QUrl::fromEncoded("file://tmp/" + QUrl::toPercentEncoding(name));
    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    struct Case {
        const char *name;
        QList<QUrl> dropped;
        QString landed; ///< relative to pane; empty for nothing
    };
    const Case cases[] = {
        {"alone", {elsewhere}, {}},
        {"beside a file of ours", {elsewhere, platform::fileUrl(tree("src/mine.txt"))}, QStringLiteral("mine.txt")},
    };
    holdKeys(Qt::ShiftModifier);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notices.shown.clear();
        const std::unique_ptr<QMimeData> data = filesData(c.dropped);
        EXPECT_EQ(drop(grid, *data, emptySpace(grid)), Qt::IgnoreAction) << "the source hears that not everything was done";
        ASSERT_TRUE(waitUntil([&] { return !notices.shown.isEmpty(); }, 20000));
        EXPECT_EQ(notices.shown[0].title, QStringLiteral("Couldn’t use “%1”").arg(name));
        if (!c.landed.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return findIn(tree("pane")).contains(c.landed); }, 20000));
        }
        EXPECT_TRUE(QFileInfo::exists(inTmp.fileName()));
        EXPECT_FALSE(findIn(tree("pane")).contains(name));
        grid.settle();
    }
    IslandNotices::setShared(nullptr);
}

TEST_F(GridDragDrop, FilesFromAnotherVolumeAreCopiedWithoutAKey)
{
    FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(fat.skipReason());
    for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
        QFile file(fat.path(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    tree.dir("pane");
    GridPane grid(tree("pane"));
    struct Case {
        const char *name;
        QString file;
        Qt::KeyboardModifiers keys;
        Qt::DropActions offered;
        Qt::DropAction shown;
        bool sourceStays;
        Qt::DropAction answered; ///< what the other program hears once dropped
    };
    const Case cases[] = {
        {"no key: copied", QStringLiteral("one.txt"), {}, Qt::CopyAction | Qt::MoveAction, Qt::CopyAction, true, Qt::CopyAction},
        // Shown as a move and carried out as one: the queue copies the file over, then
        // removes its source.
        {"Shift, a source that allows a move: moved", QStringLiteral("two.txt"), Qt::ShiftModifier,
         Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, false, Qt::IgnoreAction},
        {"Shift, a copy-only source: refused", QStringLiteral("three.txt"), Qt::ShiftModifier, Qt::CopyAction, Qt::IgnoreAction, true,
         Qt::IgnoreAction},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        holdKeys(c.keys);
        const std::unique_ptr<QMimeData> data = filesData({platform::fileUrl(fat.path(c.file))});
        EXPECT_EQ(hover(grid, *data, emptySpace(grid), c.offered), c.shown);
        EXPECT_EQ(drop(grid, *data, emptySpace(grid), c.offered), c.answered);
        if (c.shown != Qt::IgnoreAction) {
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(tree(QStringLiteral("pane/") + c.file)); }, 20000));
            EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(fat.path(c.file)) == c.sourceStays; }, 20000));
        } else {
            grid.settle();
            EXPECT_FALSE(QFileInfo::exists(tree(QStringLiteral("pane/") + c.file))) << "a refusal does nothing";
        }
    }
}

// ---- Dragging out ---------------------------------------------------------------------------------

TEST_F(GridDragDrop, ADragCarriesTheSelectedTilesThatCanGo)
{
    tree.file("out/a file.txt", "a");
    tree.dir("out/Folder");
    tree.file("out/mail.pdf", "m");
    GridPane grid(tree("out"));
    const QUrl file = grid.url(QStringLiteral("a file.txt"));
    const QUrl folder = grid.url(QStringLiteral("Folder"));
    grid.pane->setSelection({file, folder});
    grid.settle();
    std::unique_ptr<QMimeData> data(grid.coordinator()->dragData());
    ASSERT_TRUE(data);
    const QList<QUrl> carried = data->urls();
    EXPECT_EQ(carried, (QList<QUrl>{grid.url(grid.coordinator()->items.at(0).name), grid.url(grid.coordinator()->items.at(1).name)}))
        << "in display order";
    EXPECT_EQ(QSet<QUrl>(carried.cbegin(), carried.cend()), (QSet<QUrl>{file, folder}));
    EXPECT_TRUE(data->data(QStringLiteral("text/uri-list")).contains("/a%20file.txt"));
    EXPECT_EQ(PendingDrop::allowedActions(*data, Qt::IgnoreAction), grid.coordinator()->dragMasks.inApp)
        << "the folder's in-app actions travel with the drag";

    // Archive entries travel under the private type; an attachment not downloaded stays.
    FileItem entry;
    entry.url = QUrl(QStringLiteral("wrenfold-archive:///%1/photos.zip#a.jpg").arg(tree.path()));
    entry.name = QStringLiteral("a.jpg");
    FileItem mail = FileItem::placeholderFor(grid.url(QStringLiteral("mail.pdf")));
    MailAttachmentInfo info;
    info.isDownloaded = false;
    mail.mail = info;
    FileItem plain = FileItem::placeholderFor(file);
    grid.pane->setItems({entry, mail, plain});
    grid.pane->bumpItemsRevision();
    grid.settle();
    ASSERT_EQ(grid.shownNames().size(), 3);
    struct Case {
        const char *name;
        QSet<QUrl> selected;
        QList<QUrl> files;
        QList<QUrl> entries;
        bool drags;
    };
    const Case cases[] = {
        {"an archive entry", {entry.url}, {}, {entry.url}, true},
        {"an attachment not downloaded, alone", {mail.url}, {}, {}, false},
        {"with a file", {mail.url, file}, {file}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        grid.pane->setSelection(c.selected);
        grid.settle();
        std::unique_ptr<QMimeData> carried(grid.coordinator()->dragData());
        ASSERT_EQ(bool(carried), c.drags);
        if (!carried)
            continue;
        EXPECT_EQ(carried->urls(), c.files);
        EXPECT_EQ(ArchiveEntryPromise::entryURLs(*carried), c.entries);
    }
}

TEST_F(GridDragDrop, EveryDragThatStartsHereEndsInTheDragEndHandlerOnce)
{
    tree.file("e/one.txt", "1");
    GridPane grid(tree("e"));
    for (const QSet<QUrl> &selected : {QSet<QUrl>{grid.url(QStringLiteral("one.txt"))}, QSet<QUrl>{}}) {
        grid.pane->setSelection(selected);
        grid.settle();
        const int before = dragEndCountForTesting();
        ArchiveEntryPromise::setDragInProgress(true);
        GridDragStarter::start(*grid.grid(), Qt::CopyAction | Qt::MoveAction);
        EXPECT_EQ(dragEndCountForTesting() - before, 1) << (selected.isEmpty() ? "nothing to carry" : "a file");
        EXPECT_FALSE(ArchiveEntryPromise::dragInProgress());
    }
    EXPECT_TRUE(QFileInfo::exists(tree("e/one.txt")));
}

// ---- Spring-loaded folders -----------------------------------------------------------------------

TEST_F(GridDragDrop, HoldingADragOverAFolderOpensIt)
{
    tree.dir("s/Alpha/Inside");
    tree.dir("s/Beta");
    tree.file("s/file.txt");
    const QUrl home = platform::fileUrl(tree("s"));
    const QUrl alpha = platform::fileUrl(tree("s/Alpha"));
    const QUrl beta = platform::fileUrl(tree("s/Beta"));
    const std::unique_ptr<QMimeData> data = filesData({platform::fileUrl(tree.file("elsewhere/x.txt"))});
    const QString delayKey = QString::fromLatin1(FileDropOperation::kSpringingDelayKey);
    const QString enabledKey = QString::fromLatin1(FileDropOperation::kSpringingEnabledKey);
    enum class Over { alpha, beta, file, empty };
    struct Step {
        Over over;
        std::chrono::milliseconds then; ///< the clock moves on this much afterwards
    };
    struct Case {
        const char *name;
        std::optional<QVariant> delay;
        QList<Step> steps;
        std::optional<QUrl> opened; ///< none: the pane stays
    };
    const Case cases[] = {
        {"the default opens after 0.5 s", std::nullopt, {{Over::alpha, 499ms}}, std::nullopt},
        {"the default, held 0.5 s", std::nullopt, {{Over::alpha, 500ms}}, alpha},
        {"between two folders only the one held opens", std::nullopt, {{Over::alpha, 400ms}, {Over::beta, 400ms}, {Over::beta, 100ms}}, beta},
        {"a file tile stops; back starts a full countdown", std::nullopt, {{Over::alpha, 400ms}, {Over::file, 200ms}, {Over::alpha, 400ms}}, std::nullopt},
        {"empty space stops", std::nullopt, {{Over::alpha, 400ms}, {Over::empty, 200ms}}, std::nullopt},
        {"a delay of 0.05 springs at 0.1", 0.05, {{Over::alpha, 100ms}}, alpha},
        {"a delay of 0.05 not before 0.1", 0.05, {{Over::alpha, 99ms}}, std::nullopt},
        {"a delay of 10 springs at 3", 10.0, {{Over::alpha, 3000ms}}, alpha},
        {"a delay of \"soon\" is 0.5", QStringLiteral("soon"), {{Over::alpha, 500ms}}, alpha},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.delay)
            defaults.set(delayKey, *c.delay);
        else
            defaults.remove(delayKey);
        GridPane grid(tree("s"));
        auto clock = std::make_shared<platform::ManualTimeSource>(100s);
        grid.grid()->setTimeSource(clock);
        for (const Step &step : c.steps) {
            const QPoint point = step.over == Over::alpha  ? grid.iconPoint(QStringLiteral("Alpha"))
                                 : step.over == Over::beta ? grid.iconPoint(QStringLiteral("Beta"))
                                 : step.over == Over::file ? grid.iconPoint(QStringLiteral("file.txt"))
                                                           : emptySpace(grid);
            hover(grid, *data, point);
            clock->advanceBy(step.then);
        }
        EXPECT_EQ(grid.pane->currentURL(), c.opened.value_or(home));
    }
    defaults.remove(delayKey);

    // Switched off: the target is tracked, nothing counts; switched on, the next change of
    // target counts.
    {
        defaults.setBool(enabledKey, false);
        GridPane grid(tree("s"));
        auto clock = std::make_shared<platform::ManualTimeSource>(100s);
        grid.grid()->setTimeSource(clock);
        const Qt::DropAction before = hover(grid, *data, grid.iconPoint(QStringLiteral("Alpha")));
        EXPECT_EQ(grid.grid()->springTarget(), grid.path(QStringLiteral("Alpha")));
        EXPECT_FALSE(grid.grid()->springCountdownRunning());
        defaults.setBool(enabledKey, true);
        clock->advanceBy(1s);
        EXPECT_EQ(grid.pane->currentURL(), home) << "on again, the same target still does not count";
        hover(grid, *data, grid.iconPoint(QStringLiteral("Beta")));
        EXPECT_TRUE(grid.grid()->springCountdownRunning());
        EXPECT_EQ(hover(grid, *data, grid.iconPoint(QStringLiteral("Beta"))), before) << "the same answer with a countdown";
        clock->advanceBy(500ms);
        EXPECT_EQ(grid.pane->currentURL(), beta);
    }

    // After a spring, the folder tile under the pointer in the new folder counts anew; a drop
    // before the delay opens nothing.
    {
        GridPane grid(tree("s"));
        auto clock = std::make_shared<platform::ManualTimeSource>(100s);
        grid.grid()->setTimeSource(clock);
        hover(grid, *data, grid.iconPoint(QStringLiteral("Alpha")));
        clock->advanceBy(500ms);
        ASSERT_EQ(grid.pane->currentURL(), alpha);
        ASSERT_TRUE(grid.loaded());
        grid.settle();
        EXPECT_FALSE(grid.grid()->springTarget().has_value()) << "cleared by the spring";
        hover(grid, *data, grid.iconPoint(QStringLiteral("Inside")));
        EXPECT_TRUE(grid.grid()->springCountdownRunning());
        QDropEvent event(grid.iconPoint(QStringLiteral("Inside")), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        holdKeys(Qt::ControlModifier);
        QCoreApplication::sendEvent(grid.viewport(), &event);
        EXPECT_FALSE(grid.grid()->springCountdownRunning()) << "a drop stops the countdown";
        clock->advanceBy(1s);
        EXPECT_EQ(grid.pane->currentURL(), alpha);
    }

    // A folder in a collapsed group is never a target.
    {
        GridPane grid(tree("s"));
        grid.pane->setGroupByKind(true);
        const GridIndexPath shown = *grid.path(QStringLiteral("Alpha"));
        grid.pane->toggleGroupCollapsed(GroupKind::folder);
        grid.settle();
        EXPECT_FALSE(grid.coordinator()->folderURL(shown).has_value());
        EXPECT_FALSE(grid.path(QStringLiteral("Alpha")).has_value());
    }
}

// ---- A real drag ---------------------------------------------------------------------------------

namespace {

constexpr char kRealDragChild[] = "WF_GRID_REAL_DRAG_CHILD";

} // namespace

TEST(GridRealDrag, ATileDraggedOntoAFolderTileOfAnotherWindowLandsInside)
{
    if (qEnvironmentVariableIsSet(kRealDragChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    expectPassesUnderXvfb(kRealDragChild, QStringLiteral("GridRealDrag.Child"), QStringLiteral("1400x700x24"));
}

TEST(GridRealDrag, Child)
{
    if (!qEnvironmentVariableIsSet(kRealDragChild))
        GTEST_SKIP() << "runs as the child of ATileDraggedOntoAFolderTileOfAnotherWindowLandsInside";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    TempTree tree;
    tree.file("from/carried.txt", "c");
    tree.dir("to/Target");
    {
        GridPane from(tree("from"), 600, 500);
        GridPane to(tree("to"), 600, 500);
        from.host.move(20, 40);
        to.host.move(700, 40);
        from.host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&to.host));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&from.host));
        const QPoint start = from.viewport()->mapToGlobal(from.iconPoint(QStringLiteral("carried.txt")));
        const QPoint end = to.viewport()->mapToGlobal(to.iconPoint(QStringLiteral("Target")));
        // One xdotool run makes the whole gesture, so that it goes on while the drag runs in
        // this process's event loop.
        QStringList gesture{QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y()),
                            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2")};
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = start + (end - start) * step / 12;
            gesture << QStringLiteral("mousemove") << QString::number(at.x()) << QString::number(at.y()) << QStringLiteral("sleep")
                    << QStringLiteral("0.05");
        }
        gesture << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), gesture);
        ASSERT_TRUE(xdotool.waitForStarted());
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(tree("to/Target/carried.txt")); }, 20000));
        EXPECT_FALSE(QFileInfo::exists(tree("from/carried.txt"))) << "moved within the volume";
        EXPECT_TRUE(waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 20000));
    }
    platform::DefaultsStore::setShared(nullptr);
}

namespace {

constexpr char kAnswerChild[] = "WF_GRID_DROP_ANSWER_CHILD";

QPoint peerCentre(const QString &at)
{
    const QStringList words = at.split(u' ');
    return {words.value(1).toInt() + words.value(3).toInt() / 2, words.value(2).toInt() + words.value(4).toInt() / 2};
}

} // namespace

TEST(GridRealDrag, AnotherProgramHearsOnlyWhatTheDropDid)
{
    if (qEnvironmentVariableIsSet(kAnswerChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = missingForXvfbChild())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    expectPassesUnderXvfb(kAnswerChild, QStringLiteral("GridRealDrag.AnswerChild"), QStringLiteral("1280x800x24"));
}

TEST(GridRealDrag, AnswerChild)
{
    if (!qEnvironmentVariableIsSet(kAnswerChild))
        GTEST_SKIP() << "runs as the child of AnotherProgramHearsOnlyWhatTheDropDid";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    TempTree tree;
    tree.dir("to");
    LineChild peer;
    peer.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_dndpeer_child"));
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("where")).startsWith(QLatin1String("at ")); }, 20000));
    const QPoint from = peerCentre(peer.send(QStringLiteral("where")));
    {
        GridPane to(tree("to"), 560, 300);
        to.host.move(60, 440);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&to.host));
        const QPoint onto = to.viewport()->mapToGlobal(emptySpace(to));
        const auto withPort = [&](const QString &path) {
            QUrl url = platform::fileUrl(path);
            url.setHost(QStringLiteral("localhost"));
            url.setPort(8080);
            return url;
        };
        struct Case {
            const char *name;
            QString file;   ///< under from/
            bool refused;   ///< carried with a port: no file here
            QString offered;
            QString heard;
            bool lands;
        };
        const Case cases[] = {
            {"refused by name, copy offered", QStringLiteral("port-copy.txt"), true, QStringLiteral("copy"), QStringLiteral("none"), false},
            {"refused by name, move offered", QStringLiteral("port-move.txt"), true, QStringLiteral("move"), QStringLiteral("none"), false},
            {"a good copy", QStringLiteral("copied.txt"), false, QStringLiteral("copy"), QStringLiteral("copy"), true},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const QString source = tree.file(QStringLiteral("from/") + c.file, "bytes");
            const QUrl url = c.refused ? withPort(source) : platform::fileUrl(source);
            ASSERT_EQ(peer.send(QStringLiteral("drag ") + c.offered + u' ' + QString::fromLatin1(url.toEncoded())), QStringLiteral("armed"));
            dragWithTheMouse(from, onto);
            ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dragged")) != QLatin1String("dragged pending"); }, 20000));
            EXPECT_EQ(peer.send(QStringLiteral("dragged")), QStringLiteral("dragged ") + c.heard);
            const QString landed = tree(QStringLiteral("to/") + c.file);
            if (c.lands) {
                EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(landed); }, 20000));
            } else {
                ASSERT_TRUE(waitUntil([&] { return !notices.shown.isEmpty(); }, 20000)) << "the refusal is told";
                notices.shown.clear();
                EXPECT_FALSE(QFileInfo::exists(landed));
                EXPECT_TRUE(QFileInfo::exists(source));
            }
        }
    }
    IslandNotices::setShared(nullptr);
    platform::DefaultsStore::setShared(nullptr);
}
