// The gallery in a pane on real folders: the item it shows and the stage for it, stepping and
// keys, the info panel and its handle, menus, the environment, the large preview, and the
// filmstrip's taps, paging, centring, wheel and records.

#include "GalleryTestSupport.h"
#include "ListTableSupport.h"
#include "ThumbnailTestSupport.h"

#include "app/AppState.h"
#include "browser/InspectorBridge.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "model/FileItemReader.h"
#include "operations/FileOperations.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/TimeSource.h"
#include "views/ElidedFileName.h"
#include "views/GalleryPreviewCache.h"
#include "views/widgets/GalleryFilmstrip.h"
#include "views/widgets/GalleryInfoPanel.h"
#include "views/widgets/GalleryPreview.h"
#include "views/widgets/GalleryView.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QPropertyAnimation>
#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

// Adds to ListTest the sample folders of these tests, a picture cache that starts empty and a
// thumbnailer that answers only when a test tells it to. That lets a test hold a load open and
// look at the view in the meantime.
class Gallery : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        platform::MemoryPressureMonitor::ignoreSystemForTesting();
        // The stage test selects d.mp4, which holds zeros and no film, so nothing should start
        // playing by itself.
        defaults.set(QStringLiteral("Wrenfold.settings.videoAutoplay"), false);
        GalleryPreviewCache::setShared(nullptr);
        thumbnails = std::make_shared<ScriptedThumbnailCache>();
        ThumbnailCache::setShared(thumbnails);
    }
    void TearDown() override
    {
        // A presenter set by a test refers to that test's locals, so it must not outlive the test.
        InspectorBridge::setQuickLookPresenter({});
        // Ends loads that a test left open, while the caches they belong to are still installed.
        for (qsizetype at = 0; at < thumbnails->requests.size(); ++at)
            if (!thumbnails->requests[at].promise->future().isFinished())
                thumbnails->answer(at, QImage());
        QCoreApplication::processEvents();
        ThumbnailCache::setShared(nullptr);
        GalleryPreviewCache::setShared(nullptr);
        // The base class is set up first and so is taken down last.
        ListTest::TearDown();
    }

    // Saves as JPEG whatever the suffix, and replaces a file already at that path, which the test
    // of a replaced file relies on. The green value of 140 is looked for again when the drawn
    // preview is checked.
    QString photo(const QString &relative, QSize size = {64, 48})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(30, 140, 90));
        const QString path = tree(relative);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    /// a.jpg, b.jpg, c.pdf, d.mp4, e (a folder), f.txt.
    QString mixed(const QString &name)
    {
        photo(name + QStringLiteral("/a.jpg"));
        photo(name + QStringLiteral("/b.jpg"));
        tree.file(name + QStringLiteral("/c.pdf"), "%PDF-1.4\n");
        // The content is all zeros, so it is the name that makes this a video.
        tree.file(name + QStringLiteral("/d.mp4"), QByteArray(64, 0));
        tree.dir(name + QStringLiteral("/e"));
        tree.file(name + QStringLiteral("/f.txt"), "text");
        return tree(name);
    }
    // Numbers are padded to five digits, so that order by name is order by number: n00002.txt
    // comes before n00010.txt, where n2 would come after n10.
    QString numbered(const QString &name, int count)
    {
        for (int at = 0; at < count; ++at)
            tree.file(QStringLiteral("%1/n%2.txt").arg(name).arg(at, 5, 10, QLatin1Char('0')));
        return tree(name);
    }

    TempTree tree;
    std::shared_ptr<ScriptedThumbnailCache> thumbnails;
};

} // namespace

// ---- The shown item and the stage ------------------------------------------------------

TEST_F(Gallery, TheShownItemFollowsTheSelectionAndTheStageFollowsItsKind)
{
    tree.dir(QStringLiteral("empty"));
    BrowserState empty(platform::fileUrl(tree(QStringLiteral("empty"))));
    GalleryPane none(&empty);
    EXPECT_FALSE(none.view->currentItem());
    EXPECT_EQ(none.view->stage(), GalleryView::Stage::empty);
    EXPECT_EQ(none.view->stageContent(), nullptr);

    BrowserState state(platform::fileUrl(mixed(QStringLiteral("mixed"))));
    GalleryPane gallery(&state);
    // Read from the listing and not written out, so the test does not depend on where the folder e
    // is sorted.
    const QString first = state.filteredItems().constFirst().name;
    EXPECT_EQ(gallery.current(), first) << "nothing selected";
    EXPECT_TRUE(state.selection().isEmpty()) << "the shown item is not written into the selection";

    // The selection is a set and has no order of its own. The expected name is therefore found by
    // walking the listing and taking whichever of the two comes first.
    state.setSelection({gallery.url(QStringLiteral("f.txt")), gallery.url(QStringLiteral("b.jpg"))});
    QString expected;
    for (const FileItem &item : state.filteredItems().toList())
        if (expected.isEmpty() && (item.name == QStringLiteral("b.jpg") || item.name == QStringLiteral("f.txt")))
            expected = item.name;
    EXPECT_EQ(gallery.current(), expected)
        << "the first selected in display order";

    state.setSelection({gallery.url(QStringLiteral("f.txt"))});
    state.setSearchQuery(QStringLiteral(".jpg"));
    GalleryPane::settle();
    EXPECT_EQ(gallery.current(), QStringLiteral("a.jpg")) << "a selection the filter hides falls back to the first shown";
    // The filter has to go before the table below: url() looks names up among the filtered items
    // and gives an empty URL for a hidden one.
    state.setSearchQuery(QString());
    GalleryPane::settle();

    // Folders and pictures share the preview stage, while the PDF and the text file get the file's
    // own preview.
    const struct {
        const char *name;
        GalleryView::Stage stage;
    } kinds[] = {
        {"e", GalleryView::Stage::preview},
        {"c.pdf", GalleryView::Stage::quickLook},
        {"d.mp4", GalleryView::Stage::video},
        {"a.jpg", GalleryView::Stage::preview},
        {"f.txt", GalleryView::Stage::quickLook},
    };
    for (const auto &kind : kinds) {
        state.setSelection({gallery.url(QString::fromLatin1(kind.name))});
        GalleryPane::settle();
        EXPECT_EQ(gallery.view->stage(), kind.stage) << kind.name;
        EXPECT_EQ(gallery.current(), QString::fromLatin1(kind.name));
    }
    // The same kind of file gives quickLook when it is local. stageFor() needs only the item, so
    // no server has to exist.
    FileItem server = FileItem::placeholderFor(QUrl(QStringLiteral("sftp://host/srv/a.pdf")));
    EXPECT_EQ(GalleryView::stageFor(server), GalleryView::Stage::preview) << "an item on a server";

    // A file's own preview is made anew for another path; the preview follows in place.
    state.setSelection({gallery.url(QStringLiteral("c.pdf"))});
    GalleryPane::settle();
    // A QPointer turns null when its widget is deleted, so it shows below whether the old content
    // is really gone and not just hidden.
    const QPointer<QWidget> box = gallery.view->stageContent();
    state.setSelection({gallery.url(QStringLiteral("f.txt"))});
    GalleryPane::settle();
    EXPECT_TRUE(box.isNull());
    state.setSelection({gallery.url(QStringLiteral("a.jpg"))});
    // Both pictures use the preview stage, so the widget must be the same one after the step. It
    // is compared with no event loop turn in between, so the switch happens within setSelection().
    const QPointer<QWidget> picture = gallery.view->stageContent();
    state.setSelection({gallery.url(QStringLiteral("b.jpg"))});
    EXPECT_EQ(gallery.view->stageContent(), picture.data());
}

TEST_F(Gallery, NeighboursAreTwoEitherSideInOrder)
{
    BrowserState state(platform::fileUrl(numbered(QStringLiteral("five"), 5)));
    GalleryPane gallery(&state);
    const QList<FileItem> items = state.filteredItems().toList();
    QList<QUrl> urls;
    for (const FileItem &item : gallery.view->neighbors(items[1]))
        urls.append(item.url);
    // Index 1 has a single item before it, so only index 0 comes from that side; indexes 2 and 3
    // follow, and the item itself is left out. An item that is not in the listing has no
    // neighbours.
    EXPECT_EQ(urls, (QList<QUrl>{items[0].url, items[2].url, items[3].url}));
    EXPECT_TRUE(gallery.view->neighbors(FileItem::placeholderFor(QUrl::fromLocalFile(QStringLiteral("/elsewhere")))).isEmpty());
}

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(Gallery, ArrowsStepWithinTheListingAndShiftGoesToThePane)
{
    BrowserState state(platform::fileUrl(numbered(QStringLiteral("three"), 3)));
    GalleryPane gallery(&state);
    const QList<FileItem> items = state.filteredItems().toList();
    // With an empty selection the shown item is items[0], so the first step already moves on to
    // items[1].
    gallery.key(Qt::Key_Right);
    EXPECT_EQ(state.selection(), QSet<QUrl>{items[1].url}) << "from nothing selected, the second";
    gallery.key(Qt::Key_Right);
    gallery.key(Qt::Key_Right);
    EXPECT_EQ(state.selection(), QSet<QUrl>{items[2].url}) << "no wrap at the end";
    gallery.key(Qt::Key_Left);
    gallery.key(Qt::Key_Left);
    gallery.key(Qt::Key_Left);
    EXPECT_EQ(state.selection(), QSet<QUrl>{items[0].url}) << "none at the start";
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    // Handed straight to the view's handler with items[0] selected. Whoever takes the key, the
    // result must not be items[1] alone, which is what a plain step would give.
    gallery.view->handleKeyPress(&shifted);
    EXPECT_EQ(state.selection().size() == 1 && state.selection().contains(items[1].url), false)
        << "Shift+Right is no gallery step";
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Set again because Shift+Right may have changed the selection, and the check below needs a
    // known start.
    state.setSelection({items[0].url});
    gallery.view->handleKeyPress(&down);
    EXPECT_NE(state.selection(), QSet<QUrl>{items[1].url}) << "Down is not a step";
}

TEST_F(Gallery, CommandKeysActOnTheShownItem)
{
    BrowserState state(platform::fileUrl(numbered(QStringLiteral("keys"), 3)));
    GalleryPane gallery(&state);
    const QList<FileItem> items = state.filteredItems().toList();
    QList<QList<QUrl>> shown;
    InspectorBridge::setQuickLookPresenter([&](const QList<QUrl> &urls, BrowserState *) { shown.append(urls); });

    // Renaming: every key is the field's.
    state.setRenamingURL(items[2].url);
    // Unhandled keys go on to the text field. If the gallery took Right here, the cursor in the
    // name could not move and the selection would change under the rename.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    EXPECT_FALSE(gallery.view->handleKeyPress(&right));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    EXPECT_FALSE(gallery.view->handleKeyPress(&letter));
    EXPECT_TRUE(state.selection().isEmpty());
    // Ends the rename; otherwise the gallery would go on refusing the keys that follow.
    state.setRenamingURL(std::nullopt);

    // Quick Look with nothing selected shows the first item.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // The selection is still empty here, so the item has to come from what the gallery shows.
    EXPECT_TRUE(gallery.view->handleKeyPress(&space));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QList<QUrl>{items[0].url});

    // Rename selects the shown item, then renames it.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Nothing else in this test selects items[0], so the selection found afterwards comes from
    // these keys.
    EXPECT_TRUE(gallery.view->handleKeyPress(&enter));
    EXPECT_EQ(state.selection(), QSet<QUrl>{items[0].url});
    EXPECT_EQ(state.renamingURL(), items[0].url);
}

// ---- The info panel and its handle -----------------------------------------------------------

TEST_F(Gallery, ThePanelShowsWithAnItemAndThePreviewAndItsHandleSavesAtTheEnd)
{
    const QString folder = numbered(QStringLiteral("panel"), 3);
    // A whole AppState and not a bare BrowserState, because the panel's width is kept by the
    // window and read back from it.
    AppState app(platform::fileUrl(folder));
    BrowserState *state = app.activeBrowser();
    state->setShowPreview(false);
    GalleryPane gallery(state);
    EXPECT_EQ(gallery.view->infoPanel(), nullptr);
    // The panel and its handle are made when the setting is turned on, in a view that already
    // exists.
    state->setShowPreview(true);
    GalleryPane::settle();
    ASSERT_NE(gallery.view->infoPanel(), nullptr);
    ASSERT_NE(gallery.view->resizeHandle(), nullptr);
    EXPECT_EQ(gallery.view->infoPanel()->item().url, state->filteredItems().constFirst().url);
    EXPECT_EQ(gallery.view->infoPanel()->width(), int(app.galleryInfoWidth()));

    const QString key = QString::fromLatin1(GalleryView::kInfoWidthKey);
    // Removes a value stored earlier, so that one found after the drag could only have been
    // written by the drag.
    defaults.remove(key);
    PreviewResizeHandle *handle = gallery.view->resizeHandle();
    // Motion to the left is negative and widens the panel. Moves of 500 either way pass the whole
    // range, so the width ends at its limits, 480 and 260.
    handle->dragged(-500);
    EXPECT_EQ(app.galleryInfoWidth(), 480) << "never above the range";
    EXPECT_EQ(gallery.view->infoPanel()->width(), 480) << "the panel follows live";
    handle->dragged(500);
    EXPECT_EQ(app.galleryInfoWidth(), 260) << "never below it";
    EXPECT_FALSE(defaults.value(key).isValid()) << "nothing stored while dragging";
    // The end of a drag: this is the step that writes the width to the settings, once for the
    // whole drag.
    gallery.view->saveInfoWidth();
    EXPECT_EQ(defaults.value(key).toDouble(), 260);

    // From 300 a move of -200 asks for 500, which the range alone would cut to 480. The window of
    // 700 lowers that further to 340, leaving 360 for everything beside the panel.
    EXPECT_EQ(PreviewResizeHandle::widthFor(300, -200, {260, 480}, 700), 340) << "a window 700 wide";

    tree.dir(QStringLiteral("panel-empty"));
    AppState emptyWindow(platform::fileUrl(tree(QStringLiteral("panel-empty"))));
    emptyWindow.activeBrowser()->setShowPreview(true);
    GalleryPane empty(emptyWindow.activeBrowser());
    EXPECT_EQ(empty.view->infoPanel(), nullptr) << "an empty folder shows no panel";
    EXPECT_EQ(empty.view->resizeHandle(), nullptr);
}

// ---- Menus and the environment -----------------------------------------------------------------

TEST_F(Gallery, AStageRightClickOpensTheShownItemsMenuOnTheNextTurnAtThePointer)
{
    BrowserState state(platform::fileUrl(numbered(QStringLiteral("menu"), 3)));
    GalleryPane gallery(&state);
    const QList<FileItem> items = state.filteredItems().toList();
    state.setSelection({items[1].url});
    // The menu panel is shared by the whole process and may still hold calls from earlier tests.
    ContextMenuPanel::shared().clearCallsForTesting();
    QWidget *stage = gallery.view->stageContent();
    ASSERT_NE(stage, nullptr);
    const QPoint local(stage->width() / 2, stage->height() / 2);
    QCursor::setPos(stage->mapToGlobal(local));
    // Read back from the system and not taken from the line above, since the platform decides
    // where the pointer really lands.
    const QPoint at = QCursor::pos();
    // Only the press is sent, as the menu belongs to it. The call is recorded a turn later, so the
    // list is checked both before and after settle().
    QTest::mousePress(stage, Qt::RightButton, {}, local);
    EXPECT_TRUE(ContextMenuPanel::shared().calls().empty()) << "not within the click";
    GalleryPane::settle();
    ASSERT_FALSE(ContextMenuPanel::shared().calls().empty());
    EXPECT_EQ(ContextMenuPanel::shared().calls().back().kind, ContextMenuPanel::Call::Kind::fileMenu);
    EXPECT_EQ(ContextMenuPanel::shared().calls().back().at, at);
    ASSERT_TRUE(ContextMenuPanel::shared().lastFileMenu());
    EXPECT_EQ(state.selection(), QSet<QUrl>{items[1].url}) << "the selection stays";
    // Leaves no button held down for whatever runs next.
    QTest::mouseRelease(stage, Qt::RightButton, {}, local);
}

TEST_F(Gallery, TheMiniLayoutAndTheTreeBesideHideTheHeaderAndChips)
{
    BrowserState state(platform::fileUrl(numbered(QStringLiteral("env"), 2)));
    GalleryPane gallery(&state);
    EXPECT_TRUE(gallery.view->header()->isVisible());
    EXPECT_TRUE(gallery.view->chipsBar()->isVisible());
    // Set on the host and not on the gallery, so this also covers the way the value reaches a
    // child widget.
    EnvironmentValues::setMiniLayout(&gallery.host, true);
    GalleryPane::settle();
    EXPECT_FALSE(gallery.view->header()->isVisible());
    EXPECT_FALSE(gallery.view->chipsBar()->isVisible());
    // Back to normal first, so that the header can be hidden only by the tree.
    EnvironmentValues::setMiniLayout(&gallery.host, false);
    EnvironmentValues::setTreeBeside(&gallery.host, true);
    GalleryPane::settle();
    EXPECT_FALSE(gallery.view->header()->isVisible());
}

// ---- The large preview -------------------------------------------------------------------------

namespace {

/// A preview of its own, shown offscreen.
struct ShownPreview {
    ShownPreview()
    {
        // The size matters to the tests: the centre is at (200, 150), and the space is larger than
        // the largest icon.
        preview.resize(400, 300);
        preview.show();
    }
    GalleryPreview preview;
};

// Loads through the shared cache and waits, so that a preview made afterwards finds the picture
// already kept. The result is empty if no picture could be made.
std::optional<QImage> cacheAndWait(const FileItem &item)
{
    bool done = false;
    std::optional<QImage> result;
    [](FileItem item, bool &done, std::optional<QImage> &result) -> QCoro::Task<> {
        QCoro::Task<std::optional<QImage>> asking = GalleryPreviewCache::shared().image(item);
        result = co_await asking;
        done = true;
    }(item, done, result);
    EXPECT_TRUE(waitUntil([&] { return done; }, 20000));
    return result;
}

// Reads date and size from the disk at the moment of the call, so a file that was changed needs a
// new call to get its new key. The file must exist.
FileItem itemAt(const QString &path)
{
    return *FileItemReader::fromUrl(QUrl::fromLocalFile(path));
}

} // namespace

TEST_F(Gallery, AKeptPictureShowsInTheSameTurnAndAFreshViewShowsTheIcon)
{
    const FileItem shot = itemAt(photo(QStringLiteral("p/a.jpg"), {300, 200}));
    // Put into the cache beforehand, because only a kept picture can be shown without waiting.
    ASSERT_TRUE(cacheAndWait(shot));
    ShownPreview shown;
    shown.preview.setItem(shot);
    // Checked with no event loop turn after setItem(); a picture set later would let the icon
    // flash up first.
    ASSERT_TRUE(shown.preview.picture()) << "no icon frame first";
    const QImage grab = shown.preview.grab().toImage();
    // The middle of the preview, where the photo's green of 140 must appear. The tolerance of 3
    // allows for what JPEG compression changes.
    EXPECT_NEAR(QColor(grab.pixel(200, 150)).green(), 140, 3) << "the picture is what is drawn";

    const FileItem text = itemAt(tree.file(QStringLiteral("p/notes.txt"), "x"));
    ShownPreview fresh;
    fresh.preview.setItem(text);
    EXPECT_FALSE(fresh.preview.picture());
    ASSERT_TRUE(waitUntil([&] { return !thumbnails->requests.isEmpty(); }));
    // A null answer means that no thumbnail exists, so the preview has to stay with the icon.
    thumbnails->answer(0, QImage());
    GalleryPane::settle();
    EXPECT_FALSE(fresh.preview.picture());
    EXPECT_EQ(fresh.preview.iconRect().size(), QSize(160, 160)) << "the icon at most 160 in a larger space";
}

TEST_F(Gallery, NeighboursArePrefetchedOnlyWhenNeitherKeptNorLoading)
{
    const FileItem a = itemAt(photo(QStringLiteral("n/a.jpg")));
    const FileItem b = itemAt(photo(QStringLiteral("n/b.jpg")));
    const FileItem c = itemAt(tree.file(QStringLiteral("n/c.pdf"), "%PDF"));
    const FileItem d = itemAt(tree.file(QStringLiteral("n/d.pdf"), "%PDF"));
    ShownPreview alone;
    alone.preview.setItem(a);
    EXPECT_EQ(alone.preview.prefetchesStarted(), 0) << "no neighbours";

    ASSERT_TRUE(cacheAndWait(b)); // kept
    ShownPreview first;
    // The thumbnailer is never answered here, so d is still loading when the next preview is given
    // its neighbours.
    first.preview.setItem(d); // c is not loading yet; d's own load is running
    ShownPreview stepping;
    stepping.preview.setItem(a, {b, c, d});
    // The count is read at once: the choice of what to prefetch is made within setItem(), against
    // the state of the shared cache and not of this one preview.
    EXPECT_EQ(stepping.preview.prefetchesStarted(), 1) << "only c: b is kept, d is loading";
    EXPECT_TRUE(GalleryPreviewCache::shared().isLoading(GalleryPreviewCache::key(c)));
}

TEST_F(Gallery, ALateLoadWritesNothingAndStepsShowTheNewItemsIconUntilItsPicture)
{
    const FileItem c = itemAt(tree.file(QStringLiteral("l/c.pdf"), "%PDF"));
    const FileItem d = itemAt(tree.file(QStringLiteral("l/d.pdf"), "%PDF"));
    {
        // Held by pointer so that the preview can be destroyed while its loads are still waiting.
        auto shown = std::make_unique<ShownPreview>();
        shown->preview.setItem(c, {d});
        // One request for c itself and one for its neighbour d.
        ASSERT_TRUE(waitUntil([&] { return thumbnails->requests.size() == 2; }));
        shown.reset(); // gone while waiting
        // The answers arrive when the preview no longer exists, so the resumed load must end
        // without touching it.
        thumbnails->answer(0, QImage(10, 10, QImage::Format_ARGB32));
        thumbnails->answer(1, QImage(12, 12, QImage::Format_ARGB32));
        GalleryPane::settle();
        // A prefetch belongs to the cache and goes on without the preview that asked for it.
        EXPECT_TRUE(waitUntil([&] { return GalleryPreviewCache::shared().holds(GalleryPreviewCache::key(d)); }))
            << "the prefetch ran to its end";
    }
    // Without an empty cache c and d could be answered from memory, and the third and fourth
    // requests would never come. The thumbnailer stays, so its numbering goes on from 2.
    GalleryPreviewCache::setShared(nullptr);
    ShownPreview shown;
    shown.preview.setItem(c);
    ASSERT_TRUE(waitUntil([&] { return thumbnails->requests.size() == 3; }));
    shown.preview.setItem(d); // c's load is overtaken
    // Request 2 is c's, answered after the preview has moved on to d. The sizes 10 and 12 tell the
    // two pictures apart.
    thumbnails->answer(2, QImage(10, 10, QImage::Format_ARGB32));
    GalleryPane::settle();
    EXPECT_FALSE(shown.preview.picture()) << "c's picture never shows for d";
    ASSERT_TRUE(waitUntil([&] { return thumbnails->requests.size() == 4; }));
    thumbnails->answer(3, QImage(12, 12, QImage::Format_ARGB32));
    ASSERT_TRUE(waitUntil([&] { return shown.preview.picture().has_value(); }));
    EXPECT_EQ(shown.preview.picture()->size(), QSize(12, 12));

    // Stepping on to a picture not yet made: the icon, not the last picture.
    const FileItem e = itemAt(tree.file(QStringLiteral("l/e.pdf"), "%PDF"));
    shown.preview.setItem(e);
    // The picture of d was on show a moment ago and must be dropped as soon as the item changes.
    EXPECT_FALSE(shown.preview.picture());
}

TEST_F(Gallery, AReplacedFileLoadsAgain)
{
    const QString path = photo(QStringLiteral("r/a.jpg"));
    ShownPreview shown;
    shown.preview.setItem(itemAt(path));
    ASSERT_TRUE(waitUntil([&] { return shown.preview.picture().has_value(); }, 20000));
    const int loads = GalleryPreviewCache::shared().loadsStarted();
    photo(QStringLiteral("r/a.jpg"), {90, 30});
    // Sets a date far from that of the first write. Both writes may fall so close together that
    // their own dates would not differ.
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2002-01-01"), path}), 0);
    shown.preview.setItem(itemAt(path));
    // The first picture is 64 wide, so a width of 90 can only come from the new file.
    ASSERT_TRUE(waitUntil([&] { return shown.preview.picture() && shown.preview.picture()->width() == 90; }, 20000));
    // One more load and no second one: the new version is decoded once.
    EXPECT_EQ(GalleryPreviewCache::shared().loadsStarted(), loads + 1);
}

// ---- The filmstrip -------------------------------------------------------------------------

TEST(FilmstripNames, KeepTheNumberAndTheExtensionOfWhatTheyCut)
{
    QFont font;
    // The widths below are measured with these same metrics, so the cases hold whichever font the
    // machine supplies.
    font.setPixelSize(11);
    const QFontMetricsF metrics(font);
    const auto advance = [&](const QString &text) { return metrics.horizontalAdvance(text); };
    // Qt's plain cut in the middle, which is the expected result where no number stands before the
    // extension or the room is too small.
    const auto qtCut = [&](const QString &name, double width) { return metrics.elidedText(name, Qt::ElideMiddle, width); };
    struct Case {
        const char *name;
        QString file;
        double width;
        QString shown;
    };
    const QString camera = QStringLiteral("IMG_4821.jpg");
    const QString holiday = QStringLiteral("PICT_Sommer_4821.jpg");
    const QString copy = QStringLiteral("IMG_Sommer_4821 (2).jpg");
    const QString screenshot = QStringLiteral("Screenshot 2024-03-12 at 10.15.32.png");
    const QString faces = QStringLiteral("😀😀😀_0042.png");
    const QString words = QStringLiteral("holiday at the beach.png");
    const QString track = QStringLiteral("Track 01 - Song.mp3");
    // Most widths are the exact advance of the expected text, so that text just fits and one more
    // character would not. In "Track 01 - Song.mp3" the number is followed by words, so it is not
    // kept and the plain cut applies.
    const Case cases[] = {
        {"a name that fits", camera, advance(camera), camera},
        {"the head gets the room left", holiday, advance(QStringLiteral("PICT…4821.jpg")), QStringLiteral("PICT…4821.jpg")},
        {"the number's first digits go before the extension", camera, advance(QStringLiteral("…821.jpg")), QStringLiteral("…821.jpg")},
        {"too narrow for the extension", camera, advance(QStringLiteral("…jp")), qtCut(camera, advance(QStringLiteral("…jp")))},
        {"a copy's number too", copy, advance(QStringLiteral("IMG…4821 (2).jpg")), QStringLiteral("IMG…4821 (2).jpg")},
        {"a time of day", screenshot, advance(QStringLiteral("Scr…10.15.32.png")), QStringLiteral("Scr…10.15.32.png")},
        {"characters beyond the first plane", faces, advance(QStringLiteral("😀…0042.png")), QStringLiteral("😀…0042.png")},
        {"no number", words, 60, qtCut(words, 60)},
        {"a number before words", track, 60, qtCut(track, 60)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(elidedFileName(c.file, metrics, c.width), c.shown) << c.name;

    // At every width: within it, one head and one tail of the name, no character parted.
    for (const QString &name : {camera, holiday, copy, screenshot, faces, QStringLiteral("e\u0301te\u0301_0007.jpg")}) {
        // Steps of one pixel pass through every point where a character drops out, which a few
        // chosen widths could miss.
        for (double width = 8; width <= advance(name); width += 1) {
            const QString shown = elidedFileName(name, metrics, width);
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 at %2: %3").arg(name).arg(width).arg(shown)));
            // An emoji takes two UTF-16 units, and a cut between them would leave half a pair.
            EXPECT_TRUE(shown.isValidUtf16());
            // Here the name is whole or was cut by Qt, so the rules for head and tail below are
            // not asked of it.
            if (shown == qtCut(name, width))
                continue;
            EXPECT_LE(advance(shown), width);
            const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
            ASSERT_GE(ellipsis, 0);
            // The text before the ellipsis must open the name and the text after it must close it,
            // so nothing is cut out in a second place.
            EXPECT_TRUE(name.startsWith(shown.left(ellipsis)));
            EXPECT_TRUE(name.endsWith(shown.mid(ellipsis + 1)));
            EXPECT_FALSE(ellipsis < name.size() && name.at(ellipsis).isMark()) << "a letter cut from its accent";
        }
    }

    // In the filmstrip's cells, plain and current, numbered names stay apart.
    for (const bool current : {false, true}) {
        // The two names differ in the last digit before the extension, the part a user needs to
        // tell shots of one series apart.
        const QString first = FilmstripList::shownName(QStringLiteral("IMG_20240312_104512.jpg"), current);
        const QString second = FilmstripList::shownName(QStringLiteral("IMG_20240312_104513.jpg"), current);
        EXPECT_NE(first, second) << qPrintable(first);
        EXPECT_TRUE(first.endsWith(QStringLiteral("512.jpg"))) << qPrintable(first);
        EXPECT_EQ(FilmstripList::shownName(QStringLiteral("a.jpg"), current), QStringLiteral("a.jpg"));
    }
}

TEST_F(Gallery, FilmstripTapsSelectAndAQuickSecondTapOpens)
{
    const QString folder = numbered(QStringLiteral("taps"), 3);
    BrowserState state(platform::fileUrl(folder));
    GalleryPane gallery(&state);
    // Time moves only by advanceBy(), so the gaps between taps are exact however slow the machine
    // is.
    auto clock = std::make_shared<platform::ManualTimeSource>(1s);
    gallery.view->setTimeSource(clock);
    GalleryFilmstrip *strip = gallery.view->filmstrip();
    const QList<FileItem> items = state.filteredItems().toList();
    QList<QUrl> opened;
    // Records the URL in place of opening the file. It refers to a local list, so it is taken out
    // again below.
    FileOperations::setWorkspaceOpenerForTesting([&](const QUrl &url) { opened.append(url); });

    struct Tap {
        // The index into items; after is the time since the tap before it, not since the start of
        // the case.
        int item;
        std::chrono::milliseconds after;
    };
    const struct {
        const char *name;
        QList<Tap> taps;
        int opens;
    } cases[] = {
        {"0.2 s apart", {{0, 0ms}, {0, 200ms}}, 1},
        {"0.5 s apart", {{0, 0ms}, {0, 500ms}}, 0},
        {"A then B", {{0, 0ms}, {1, 100ms}}, 0},
        {"three quick", {{0, 0ms}, {0, 100ms}, {0, 100ms}}, 1},
        {"exactly 0.35 s", {{0, 0ms}, {0, 350ms}}, 0},
    };
    for (const auto &c : cases) {
        opened.clear();
        // A long pause, so that the last tap of one case and the first of the next never make a
        // pair.
        clock->advanceBy(10s);
        for (const Tap &tap : c.taps) {
            clock->advanceBy(tap.after);
            strip->tap(items[tap.item]);
            EXPECT_EQ(state.selection(), QSet<QUrl>{items[tap.item].url}) << c.name;
        }
        // Lets pool work and posted events run out before counting, so that an open still on its
        // way is not missed.
        drainPools();
        GalleryPane::settle();
        EXPECT_EQ(opened.size(), c.opens) << c.name;
    }
    FileOperations::setWorkspaceOpenerForTesting({});

    // A right click on an unselected cell selects it and opens its menu.
    ContextMenuPanel::shared().clearCallsForTesting();
    strip->rightClick(items[2]);
    EXPECT_EQ(state.selection(), QSet<QUrl>{items[2].url});
    // As on the stage, the menu opens a turn after the click.
    GalleryPane::settle();
    ASSERT_FALSE(ContextMenuPanel::shared().calls().empty());
    EXPECT_EQ(ContextMenuPanel::shared().lastFileMenu()->selection.url, items[2].url);
}

TEST_F(Gallery, FilmstripPagesByTheVisibleWidthAndCentresTheShownItem)
{
    // A width of 400 gives a step of 320: 50 + 320 is 370, while 50 - 320 stops at 0. Narrow
    // strips, and a width of 0, use a step of 120, so a page always moves.
    EXPECT_EQ(GalleryFilmstrip::pageTarget(50, 400, -1), 0);
    EXPECT_EQ(GalleryFilmstrip::pageTarget(50, 400, +1), 370);
    EXPECT_EQ(GalleryFilmstrip::pageTarget(0, 150, +1), 120);
    EXPECT_EQ(GalleryFilmstrip::pageTarget(0, 0, +1), 120) << "before any geometry";

    BrowserState state(platform::fileUrl(numbered(QStringLiteral("paging"), 60)));
    GalleryPane gallery(&state);
    GalleryFilmstrip *strip = gallery.view->filmstrip();
    QScrollBar *bar = strip->list()->horizontalScrollBar();
    // Makes sure there is room to scroll, so that the end of the strip does not cut the page
    // short.
    ASSERT_GT(bar->maximum(), 1000);
    bar->setValue(50);
    strip->page(+1);
    // Uses the real width of the viewport, which need not be that of the window.
    EXPECT_EQ(strip->pageAnimation()->endValue().toInt(), int(GalleryFilmstrip::pageTarget(50, strip->list()->viewport()->width(), 1)));
    EXPECT_EQ(strip->pageAnimation()->duration(), 250);
    EXPECT_EQ(strip->pageAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
    ASSERT_TRUE(waitUntil([&] { return strip->pageAnimation()->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(bar->value(), strip->pageAnimation()->endValue().toInt());
    bar->setValue(50);
    strip->page(-1);
    ASSERT_TRUE(waitUntil([&] { return strip->pageAnimation()->state() == QAbstractAnimation::Stopped; }));
    // 50 is less than one page, so paging back ends at the start of the strip.
    EXPECT_EQ(bar->value(), 0);

    // True if the middle of the viewport lies within half a cell of the cell's own middle.
    // visualRect() is in viewport coordinates, so the scroll position is already counted in.
    const auto centred = [&](const QUrl &url) {
        const QList<FileItem> items = strip->list()->items().toList();
        const qsizetype at = std::distance(items.begin(), std::ranges::find_if(items, [&](const FileItem &item) { return item.url == url; }));
        const QRect cell = strip->list()->visualRect(strip->list()->model()->index(int(at), 0));
        return std::abs(cell.center().x() - strip->list()->viewport()->width() / 2) <= cell.width() / 2;
    };
    // Rows 30, 31 and 45 of 60 lie well away from both ends; nearer to them the scroll range would
    // keep a cell from reaching the middle.
    const QList<FileItem> items = state.filteredItems().toList();
    state.setSelection({items[30].url});
    gallery.key(Qt::Key_Right);
    EXPECT_TRUE(centred(items[31].url)) << "a step centres its cell";
    EXPECT_EQ(strip->list()->current(), items[31].url);
    EXPECT_EQ(strip->list()->selectionModel()->currentIndex().row(), 31) << "screen readers see it selected";

    state.setRevealTarget(items[45].url);
    // Scrolled within setRevealTarget(), while the target itself is cleared a turn later.
    EXPECT_TRUE(centred(items[45].url));
    GalleryPane::settle();
    EXPECT_FALSE(state.revealTarget()) << "cleared on the next turn";
}

TEST_F(Gallery, FilmstripTurnsVerticalWheelMotionSidewaysOnlyOverItself)
{
    const QPointF at(10, 10);
    const auto wheel = [&](QPoint pixels, QPoint angle) {
        // The phase and the inverted flag are given values other than the defaults, so that a
        // redirect which forgot to copy them would show.
        return QWheelEvent(at, at, pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, true);
    };
    // The larger direction decides. A motion of (0, -120) becomes (-120, 0), and (30, 90) becomes
    // (90, 0). For (160, 20) there is no new event, and the original goes on as it is.
    const QWheelEvent vertical = wheel({0, -30}, {0, -120});
    const std::unique_ptr<QWheelEvent> moved = GalleryFilmstrip::redirectedWheel(vertical, true);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->angleDelta(), QPoint(-120, 0));
    EXPECT_EQ(moved->pixelDelta(), QPoint(-30, 0));
    EXPECT_EQ(moved->phase(), Qt::ScrollUpdate);
    EXPECT_TRUE(moved->inverted());
    EXPECT_FALSE(GalleryFilmstrip::redirectedWheel(vertical, false)) << "over the stage";
    EXPECT_FALSE(GalleryFilmstrip::redirectedWheel(wheel({40, 5}, {160, 20}), true)) << "horizontal passes";
    const std::unique_ptr<QWheelEvent> diagonal = GalleryFilmstrip::redirectedWheel(wheel({10, 40}, {30, 90}), true);
    ASSERT_TRUE(diagonal);
    EXPECT_EQ(diagonal->angleDelta(), QPoint(90, 0)) << "its own horizontal part is dropped";
    EXPECT_EQ(diagonal->pixelDelta(), QPoint(40, 0));

    BrowserState state(platform::fileUrl(numbered(QStringLiteral("wheel"), 60)));
    GalleryPane gallery(&state);
    GalleryFilmstrip *strip = gallery.view->filmstrip();
    QScrollBar *bar = strip->list()->horizontalScrollBar();
    bar->setValue(0);
    // No real pointer rests on the strip here, and motion is redirected only while the strip
    // counts as hovered.
    strip->setHoveringForTesting(true);
    // An angle without pixels is what a notched mouse wheel sends; 120 is one notch.
    QWheelEvent turned(QPointF(5, 5), strip->list()->viewport()->mapToGlobal(QPointF(5, 5)), {}, {0, -120}, Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent through the application, so that the event passes the installed filters before the
    // viewport gets it.
    QApplication::sendEvent(strip->list()->viewport(), &turned);
    EXPECT_GT(bar->value(), 0) << "the strip moved sideways";
}

TEST_F(Gallery, EachShownGalleryInstallsOneWheelFilter)
{
    const QString folder = numbered(QStringLiteral("modes"), 3);
    BrowserState state(platform::fileUrl(folder));
    // The count is for the whole process, so the checks compare against where it stood.
    const int before = GalleryFilmstrip::installedWheelFilters();
    // A second round shows that the first left nothing behind that would add up.
    for (int round = 0; round < 2; ++round) {
        {
            GalleryPane gallery(&state);
            EXPECT_EQ(GalleryFilmstrip::installedWheelFilters(), before + 1);
            // The filter belongs to being shown, not to existing: hiding removes it, and showing
            // again installs one and not a second.
            gallery.view->hide();
            EXPECT_EQ(GalleryFilmstrip::installedWheelFilters(), before);
            gallery.view->show();
            EXPECT_EQ(GalleryFilmstrip::installedWheelFilters(), before + 1);
        }
        EXPECT_EQ(GalleryFilmstrip::installedWheelFilters(), before) << "a gallery that goes removes its filter";
    }
}

TEST_F(Gallery, TenThousandItemsKeepRecordsOnlyForTheVisibleCells)
{
    BrowserState state(platform::fileUrl(numbered(QStringLiteral("many"), 10000)));
    GalleryPane gallery(&state, 900, 600);
    FilmstripList *list = gallery.view->filmstrip()->list();
    // Paints at once, so that the cells in view have been drawn when the records are counted.
    list->viewport()->repaint();
    GalleryPane::settle();
    // Cells are 80 apart, and the 2 stand for those cut off at either edge. A viewport of 880
    // gives 11 + 2 = 13, and with the slack of 4 at most 17 records for 10,000 items.
    const int visible = list->viewport()->width() / 80 + 2;
    EXPECT_GT(list->recordCount(), 0);
    EXPECT_LE(list->recordCount(), visible + 4);
    EXPECT_TRUE(list->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size() < 10) << "no widget per cell";
    // The model still holds the full listing, so the low count does not come from a shortened one.
    EXPECT_EQ(list->model()->rowCount(), 10000);
}
