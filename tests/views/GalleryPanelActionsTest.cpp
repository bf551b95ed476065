// The gallery info panel's actions and loader in a pane in gallery mode on real files: Rotate
// with its undo, Duplicate where nobody may write, Show in File Manager on a private bus, the
// shelf, share and Quick Look, Extract in mail storage, colour facts of a profiled JPEG, a slow
// read overtaken by a step, and Undo of a rename made in the name field.

#include "GalleryTestSupport.h"
#include "ListTableSupport.h"
#include "model/XattrTestSupport.h"
#include "support/FakeFileManager.h"
#include "support/PrivateBus.h"
#include "browser/PaneTestSupport.h"

#include "archives/ArchiveService.h"
#include "browser/InspectorBridge.h"
#include "drawer/ShelfService.h"
#include "inspect/ImageMetadata.h"
#include "model/FileItemReader.h"
#include "model/mail/MailAttachmentsService.h"
#include "platform/Beep.h"
#include "platform/ByteCountFormatter.h"
#include "platform/MemoryPressureMonitor.h"
#include "platform/SymbolNames.h"
#include "views/GalleryPreviewCache.h"
#include "views/widgets/GalleryActionBar.h"
#include "views/widgets/GalleryInfoPanel.h"
#include "views/widgets/GalleryPanelComponents.h"
#include "window/FileManagerReveal.h"

#include <QtCore/QDir>
#include <QtCore/QSemaphore>
#include <QtGui/QColorSpace>
#include <QtGui/QImageReader>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

// Serves both as the profile embedded in the test picture and as the source of the expected
// description, so no profile name is written into the test.
constexpr char kSrgbProfile[] = "/usr/share/color/icc/sRGB.icc"; // icc-profiles-free

// Tests drive the panel through its buttons and fields, then wait for the background work to show
// in files, the undo manager, the beep count or the panel's facts. The hooks they install are
// process-wide, so TearDown resets them before it drains what is still running.
class GalleryPanelActions : public ListTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the settings written below go into `defaults`, which this class
        // does not declare itself.
        ListTest::SetUp();
        platform::MemoryPressureMonitor::ignoreSystemForTesting();
        defaults.set(QStringLiteral("Wrenfold.settings.videoAutoplay"), false);
        // Reset before as well as after each test, so no preview from an earlier test is reused.
        GalleryPreviewCache::setShared(nullptr);
    }
    void TearDown() override
    {
        // The hooks capture locals of the test body by reference, and those are gone once the body
        // returns. They are replaced before the leftover work below gets to run.
        ImageMetadata::setReaderForTesting({});
        InspectorBridge::setQuickLookPresenter({});
        ShelfService::setSharePickerPresenter({});
        ArchiveService::setExtractForTesting({});
        FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
        // The pools are drained before settling, so that whatever the finished work posts to the
        // event loop is handled here and not in the next test.
        drainPools();
        GalleryPane::settle();
        GalleryPreviewCache::setShared(nullptr);
        // The base goes last, so work finishing above still finds its state in place.
        ListTest::TearDown();
    }

    /// A pane over `folder` with a window whose undo manager it uses, in gallery mode, the
    /// panel on, showing `shown`.
    struct Shown {
        Shown(const QString &folder, const QString &shown, RecordingHost &host)
            : state(platform::fileUrl(folder))
        {
            // The host and the preview setting are in place before the gallery is built on the
            // state.
            state.setHost(&host);
            state.setShowPreview(true);
            gallery = std::make_unique<GalleryPane>(&state);
            // The URL is looked up through the pane, so the selection can only be made once the
            // pane exists; settling then brings up the panel for it.
            state.setSelection({gallery->url(shown)});
            GalleryPane::settle();
        }
        GalleryInfoPanel *panel() const { return gallery->view->infoPanel(); }
        // Null when there is no panel, so tests assert on it before they use the bar.
        GalleryActionBar *bar() const { return panel() ? panel()->actionBar() : nullptr; }

        // Declared before `gallery`, which holds a pointer to it: members are destroyed in reverse
        // order, so the pane goes first.
        BrowserState state;
        std::unique_ptr<GalleryPane> gallery;
    };

    /// Counts the pane's loads from here on.
    static std::shared_ptr<int> countLoads(BrowserState &state)
    {
        // The counter is shared between the caller and the connected lambda, so neither depends on
        // how long the other lives.
        auto loads = std::make_shared<int>(0);
        // Only the change to loading adds one; the change back adds nothing, so a full load counts
        // once. With the state as context too, the connection ends with it.
        QObject::connect(&state, &BrowserState::isLoadingChanged, &state, [loads, &state] { *loads += state.isLoading() ? 1 : 0; });
        return loads;
    }

    static QString value(const GroupedRows *rows, const QString &label)
    {
        // The first row with the label wins.
        for (const auto &[name, text] : rows->rows())
            if (name == label)
                return text;
        // A marker instead of an empty string, so a missing row differs from a row with empty
        // text.
        return QStringLiteral("<none>");
    }

    // A file that cannot be opened gives the same empty result as an empty file.
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    /// A 40 × 20 red picture with a blue square in its stored top-left corner, saved with the
    /// orientation "turn clockwise to show" (6), so it shows 20 × 40 with the square top right.
    /// ImageMagick 6 writes an orientation only into an Exif block the JPEG already has, so
    /// exiftool gives it one first.
    QString sidewaysPhoto(const QString &relative)
    {
        const QString path = tree(relative);
        QDir().mkpath(QFileInfo(path).path());
        const QString upright = path + QStringLiteral(".upright.jpg");
        // The rectangle includes both its corner points, so the square is 10 × 10 pixels.
        const ProcessResult drawn = run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("40x20"), QStringLiteral("xc:red"),
                                                                    QStringLiteral("-fill"), QStringLiteral("blue"), QStringLiteral("-draw"),
                                                                    QStringLiteral("rectangle 0,0 9,9"), upright});
        // EXPECT and not ASSERT, because ASSERT returns without a value and this helper returns a
        // path.
        EXPECT_EQ(drawn.exitCode, 0) << drawn.err.constData();
        // The "#" makes exiftool take 1 as the raw tag value, the upright orientation. Without
        // -overwrite_original it would leave a backup file in the folder.
        const ProcessResult exif = run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                                    QStringLiteral("-Orientation#=1"), upright});
        EXPECT_EQ(exif.exitCode, 0) << exif.err.constData();
        // RightTop means the first stored row is shown at the right side, which puts the stored
        // top-left corner at the top right.
        const ProcessResult turned = run(QStringLiteral("convert"), {upright, QStringLiteral("-orient"), QStringLiteral("RightTop"), path});
        EXPECT_EQ(turned.exitCode, 0) << turned.err.constData();
        // The intermediate picture lies in the folder the pane will show, so it has to go before
        // the gallery lists it.
        QFile::remove(upright);
        return path;
    }

    /// The picture as shown: its size and whether the blue square sits at each corner
    /// (top left, top right, bottom left, bottom right).
    static std::pair<QSize, QList<bool>> shown(const QString &path)
    {
        QImageReader reader(path);
        // QImageReader leaves the orientation unapplied by default; without this the stored 40 ×
        // 20 would be reported.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // JPEG is lossy, so the colours are compared with each other and not with exact values.
        const auto blue = [&](int x, int y) {
            const QColor colour = image.pixelColor(x, y);
            return colour.blue() > colour.red();
        };
        // Samples lie two pixels in from each edge: a width of 20 gives x = 17, with 19 as the
        // last column. That is well inside the 10-pixel square and away from the border.
        const int w = image.width() - 3;
        const int h = image.height() - 3;
        return {image.size(), {blue(2, 2), blue(w, 2), blue(2, h), blue(w, h)}};
    }

    TempTree tree;
};

} // namespace

// ---- Rotate --------------------------------------------------------------------------------

TEST_F(GalleryPanelActions, RotateTurnsThePictureAsShownKeepsItsTagsAndUndoes)
{
    if (!hasProgram(QStringLiteral("convert")) || !hasProgram(QStringLiteral("exiftool")))
        GTEST_SKIP() << "ImageMagick's convert and exiftool are needed to write the orientation";
    const QString folder = tree.dir(QStringLiteral("turn"));
    const QString photo = sidewaysPhoto(QStringLiteral("turn/side.jpg"));
    ASSERT_EQ(shown(photo), std::make_pair(QSize(20, 40), QList<bool>{false, true, false, false})) << "the fixture shows sideways";
    // Not every file system keeps user attributes, so the tag is set and checked only where they
    // work.
    const bool tags = userXattrsWork(folder);
    if (tags) {
        ASSERT_TRUE(setfattrValue(photo, QStringLiteral("user.xdg.tags"), "Work"));
    }
    // Taken after the tag is set and before the pane opens. The copy lies outside the shown
    // folder, so it does not appear in the gallery.
    const QByteArray before = bytes(photo);
    const QString saved = tree.file(QStringLiteral("before.jpg"), before);

    RecordingHost host;
    Shown pane(folder, QStringLiteral("side.jpg"), host);
    ASSERT_NE(pane.bar(), nullptr);
    ASSERT_EQ(pane.bar()->primaryButton()->text(), QStringLiteral("Rotate"));
    EXPECT_EQ(pane.bar()->primarySymbol(), QStringLiteral("rotate.right"));
    ASSERT_NE(pane.panel(), nullptr);
    // Dimensions are read in the background and are missing from the facts at first.
    ASSERT_TRUE(waitUntil([&] { return pane.panel()->facts().dimensions.has_value(); }, 20000));
    EXPECT_EQ(value(pane.panel()->informationRows(), QStringLiteral("Dimensions")), QStringLiteral("20×40")) << "the size as shown";
    // Counting starts after the pane's first load, so what is counted from here is the reload that
    // follows the rotation.
    const std::shared_ptr<int> loads = countLoads(pane.state);
    platform::resetBeepCount();
    pane.bar()->primaryButton()->click();
    // The undo step appears once the turn has succeeded; the reload is waited for separately,
    // since the two need not come together.
    ASSERT_TRUE(waitUntil([&] { return host.undo().canUndo(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return *loads >= 1; }));

    // As shown it turns clockwise: the square goes from top right to bottom right.
    EXPECT_EQ(shown(photo), std::make_pair(QSize(40, 20), QList<bool>{false, false, false, true}));
    EXPECT_EQ(host.undo().undoActionName(), QStringLiteral("Rotate"));
    EXPECT_EQ(platform::beepCount(), 0);
    if (tags) {
        EXPECT_EQ(getfattrValue(photo, QStringLiteral("user.xdg.tags")), QByteArray("Work")) << "the tag stays with the file";
    }

    host.undo().undo();
    // Undo also works in the background; the step becoming redoable shows that it has finished.
    ASSERT_TRUE(waitUntil([&] { return host.undo().canRedo(); }, 20000));
    // Comparing bytes and not pixels shows that the file itself is restored, not turned back and
    // encoded again.
    EXPECT_EQ(run(QStringLiteral("cmp"), {photo, saved}).exitCode, 0) << "Undo writes the earlier bytes back";
    host.undo().redo();
    // Both conditions are needed: the redo must be used up and a new undo step registered before
    // the picture is looked at.
    ASSERT_TRUE(waitUntil([&] { return host.undo().canUndo() && !host.undo().canRedo(); }, 20000));
    EXPECT_EQ(shown(photo), std::make_pair(QSize(40, 20), QList<bool>{false, false, false, true})) << "Redo turns it again";
}

TEST_F(GalleryPanelActions, RotateThatCannotTurnBeepsAndWithoutAKeyWindowRegistersNothing)
{
    if (!hasProgram(QStringLiteral("convert")) || !hasProgram(QStringLiteral("exiftool")))
        GTEST_SKIP() << "ImageMagick's convert and exiftool are needed to write the orientation";
    const QString folder = tree.dir(QStringLiteral("turns"));
    // Named as a picture, so Rotate is offered, but text inside.
    const QString fake = tree.file(QStringLiteral("turns/notes.jpg"), "just some text");
    const QString photo = sidewaysPhoto(QStringLiteral("turns/side.jpg"));

    RecordingHost host;
    Shown pane(folder, QStringLiteral("notes.jpg"), host);
    ASSERT_NE(pane.bar(), nullptr);
    ASSERT_EQ(pane.bar()->primaryButton()->text(), QStringLiteral("Rotate"));
    // Counts again from zero for this pane; the counter is set back by hand before the second
    // rotation below.
    std::shared_ptr<int> loads = countLoads(pane.state);
    platform::resetBeepCount();
    pane.bar()->runPrimary();
    // Decoding fails in the background, so the beep is the first sign that the attempt is over.
    ASSERT_TRUE(waitUntil([&] { return platform::beepCount() == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return *loads >= 1; })) << "the pane reloads also after a failure";
    EXPECT_EQ(bytes(fake), QByteArray("just some text"));
    EXPECT_FALSE(host.undo().canUndo());

    // From here the host reports no key window, and so there is no undo manager to register with.
    host.hasKeyWindow = false;
    pane.state.setSelection({pane.gallery->url(QStringLiteral("side.jpg"))});
    GalleryPane::settle();
    ASSERT_NE(pane.bar(), nullptr);
    const QByteArray before = bytes(photo);
    *loads = 0;
    pane.bar()->runPrimary();
    // No undo step will come to wait for, so the end is recognised by changed bytes together with
    // a reload.
    ASSERT_TRUE(waitUntil([&] { return bytes(photo) != before && *loads >= 1; }, 20000)) << "it turns";
    EXPECT_EQ(shown(photo).first, QSize(40, 20));
    EXPECT_FALSE(host.undo().canUndo()) << "no window, no undo step";
    // Still the one beep of the failed attempt: the count was not reset, so a beep from the second
    // rotation would make it two.
    EXPECT_EQ(platform::beepCount(), 1);
}

// ---- Duplicate where the process may not write ------------------------------------------------

/// Runs as uid 65534 in a folder root owns.
TEST(GalleryPanelActionsAsNobody, Child)
{
    // The parent test passes the folder in the environment. In an ordinary run of the suite the
    // variable is absent and this test skips.
    const QString folder = qEnvironmentVariable("WF_GALLERY_NOBODY_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only inside GalleryPanelActions.DuplicateWhereNobodyMayWriteBeepsOnce";
    // Root passes permission checks, so as root the copy would succeed and the test would show
    // nothing.
    ASSERT_NE(::geteuid(), 0u);
    // A plain TEST has no fixture, so it installs and removes its own settings store.
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    BrowserState state(platform::fileUrl(folder));
    state.setShowPreview(true);
    {
        // The inner scope destroys the pane before the last drain and before the settings store is
        // taken away.
        GalleryPane gallery(&state);
        ASSERT_NE(gallery.view->infoPanel(), nullptr);
        GalleryActionBar *bar = gallery.view->infoPanel()->actionBar();
        platform::resetBeepCount();
        bar->runMore(QStringLiteral("Duplicate"));
        // Waits for the first beep, then lets all remaining work end before the exact count, so a
        // second, late beep would be noticed.
        EXPECT_TRUE(waitUntil([] { return platform::beepCount() >= 1; }, 20000));
        drainPools();
        GalleryPane::settle();
        EXPECT_EQ(platform::beepCount(), 1);
        // The only file is the report.txt the parent wrote; a duplicate would make two.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1) << "no copy";
    }
    drainPools();
    platform::DefaultsStore::setShared(nullptr);
}

TEST_F(GalleryPanelActions, DuplicateWhereNobodyMayWriteBeepsOnce)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString folder = nobody.folder() + QStringLiteral("/Owned by root");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Set explicitly because mkpath is subject to the umask. With 0755 another user can enter and
    // list the folder but create nothing in it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QFile file(folder + QStringLiteral("/report.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("report");
    file.close();
    // Readable by everybody, so that the duplicate fails on writing the copy and not on reading
    // the source.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // Starts this same test program again as the other user, limited to the one child test.
    const ProcessResult child =
        nobody.runSelf({QStringLiteral("--gtest_filter=GalleryPanelActionsAsNobody.Child")}, {{QStringLiteral("WF_GALLERY_NOBODY_FOLDER"), folder}});
    ASSERT_TRUE(child.finished);
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    // The exit code is also 0 when the child test skips or the filter matches nothing, so the line
    // counting one passed test is required too.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("report.txt")});
}

// ---- Show in File Manager, the shelf, share and Quick Look ------------------------------------

TEST_F(GalleryPanelActions, ShowInFileManagerReachesAnotherProgramAndIsAbsentWhileWrenfoldHoldsTheName)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    const QString folder = tree.dir(QStringLiteral("reveal"));
    tree.file(QStringLiteral("reveal/a b.txt"), "x");
    // This connection plays the application itself and is the one the reveal code is told to use.
    QDBusConnection own = bus.connect(QStringLiteral("wrenfold"));
    FileManagerReveal::setConnectionForTesting(own);
    const QString entry = QStringLiteral("Show in File Manager");

    // Wrenfold answers for the file manager itself: asking would only come back here.
    ASSERT_TRUE(own.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
    RecordingHost host;
    {
        Shown pane(folder, QStringLiteral("a b.txt"), host);
        ASSERT_NE(pane.bar(), nullptr);
        EXPECT_FALSE(pane.bar()->moreEntries().contains(entry));
    }
    // The name has to be free before the fake can own it; otherwise its registerService below
    // would fail.
    own.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));

    FakeFileManager fake;
    QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
    // The object is registered before the name, so a caller that finds the service also finds
    // something to answer at the path.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(FileManagerReveal::kServiceName)));
    {
        Shown pane(folder, QStringLiteral("a b.txt"), host);
        ASSERT_NE(pane.bar(), nullptr);
        // While another program owns the name, the entry is offered and stands last in the menu.
        EXPECT_EQ(pane.bar()->moreEntries().constLast(), entry);
        const QUrl url = pane.panel()->item().url;
        pane.bar()->runMore(entry);
        ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));
        // One call with two arguments: the list of URIs and an empty startup id. The space in the
        // name arrives encoded, as "a%20b.txt".
        EXPECT_EQ(fake.calls(), (QList<QStringList>{{QString::fromUtf8(url.toEncoded())}, {QString()}}));
    }
    // Qt keeps a named connection until it is disconnected, so the object is withdrawn while
    // `fake` still exists.
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    service.unregisterService(QString::fromLatin1(FileManagerReveal::kServiceName));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
    // The reveal code lets go of its connection before that connection is closed.
    FileManagerReveal::setConnectionForTesting(QDBusConnection(QString()));
    QDBusConnection::disconnectFromBus(QStringLiteral("wrenfold"));
}

TEST_F(GalleryPanelActions, ShareShelfAndQuickLookGetExactlyTheShownItem)
{
    const QString folder = tree.dir(QStringLiteral("send"));
    tree.file(QStringLiteral("send/a.txt"), "a");
    tree.file(QStringLiteral("send/b.txt"), "b");
    RecordingHost host;
    Shown pane(folder, QStringLiteral("b.txt"), host);
    // The selection goes to two items and back to one, so actions that still held the wider
    // selection would pass on a.txt as well.
    pane.state.setSelection({pane.gallery->url(QStringLiteral("a.txt")), pane.gallery->url(QStringLiteral("b.txt"))});
    pane.state.setSelection({pane.gallery->url(QStringLiteral("b.txt"))});
    GalleryPane::settle();
    ASSERT_NE(pane.bar(), nullptr);
    const QUrl shownURL = pane.gallery->url(QStringLiteral("b.txt"));
    ASSERT_EQ(pane.panel()->item().url, shownURL);

    QList<QList<QUrl>> shared;
    QList<QList<QUrl>> looked;
    // Both presenters only record their URLs, so no picker or preview window opens during the
    // test.
    ShelfService::setSharePickerPresenter([&](const QList<QUrl> &urls) { shared.append(urls); });
    InspectorBridge::setQuickLookPresenter([&](const QList<QUrl> &urls, BrowserState *) { looked.append(urls); });
    // The shelf is shared by the whole process; it is emptied before the test for an exact
    // comparison and afterwards for the next test.
    ShelfService::shared().clear();

    pane.bar()->share();
    pane.bar()->quickLook();
    pane.bar()->runMore(QStringLiteral("Add to Shelf"));
    // The outer list counts the calls and the inner one holds the URLs of a call: one call with
    // one URL.
    EXPECT_EQ(shared, QList<QList<QUrl>>{{shownURL}});
    EXPECT_EQ(looked, QList<QList<QUrl>>{{shownURL}});
    // Adding ends a moment later.
    EXPECT_TRUE(waitUntil([&] { return ShelfService::shared().urls() == QList<QUrl>{shownURL}; }, 20000));
    ShelfService::shared().clear();
}

// ---- Extract in mail storage ------------------------------------------------------------------

TEST_F(GalleryPanelActions, ExtractOfAnArchiveInMailStorageBeepsAndExtractsNothing)
{
    const QString folder = tree.dir(QStringLiteral("mail"));
    // The state shows an ordinary folder. The attachment is only a placeholder with a path in mail
    // storage, so no file has to exist there.
    BrowserState state(platform::fileUrl(folder));
    ASSERT_TRUE(loadAndWait(state));
    const QUrl attachment = platform::fileUrl(QLatin1String(MailAttachmentsService::kPagePath) + QStringLiteral("/acct/photos.zip"));
    // Guards the premise: were the path not recognised, the rest would test an ordinary archive.
    ASSERT_TRUE(isInMailStorage(attachment));
    int extracted = 0;
    // Counts the calls in place of extracting, so a single call that gets through is visible
    // below.
    ArchiveService::setExtractForTesting([&](const QUrl &, const QUrl &, platform::UndoManager *, BrowserState *, bool) { ++extracted; });
    GalleryActionBar bar(FileItem::placeholderFor(attachment), &state);
    // Extract is still offered for such an archive; the refusal comes only when it is run.
    ASSERT_EQ(bar.primary(), GalleryActions::Primary::extract);
    EXPECT_EQ(bar.primarySymbol(), QStringLiteral("archivebox"));
    platform::resetBeepCount();
    bar.runPrimary();
    GalleryPane::settle();
    EXPECT_EQ(platform::beepCount(), 1);
    EXPECT_EQ(extracted, 0);
    // An extraction under way would show as an item named after the archive without its suffix,
    // "photos" for photos.zip.
    EXPECT_FALSE(std::ranges::any_of(state.items(), [](const FileItem &item) { return item.name == QStringLiteral("photos"); }))
        << "no placeholder";
}

// ---- The primary button's symbol ------------------------------------------------------------

TEST_F(GalleryPanelActions, ThePrimaryButtonCarriesItsSymbolWhiteOnTheAccent)
{
    const QString folder = tree.dir(QStringLiteral("symbols"));
    // The contents are not valid archives or pictures, so the button has to be chosen without
    // decoding them.
    const struct {
        QString path;
        QString symbol;
    } cases[] = {
        {tree.file(QStringLiteral("symbols/a.zip"), "PK"), QStringLiteral("archivebox")},
        {tree.file(QStringLiteral("symbols/p.jpg"), "x"), QStringLiteral("rotate.right")},
        {tree.file(QStringLiteral("symbols/t.txt"), "x"), QStringLiteral("arrow.up.forward.app")},
    };
    BrowserState state(platform::fileUrl(folder));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        GalleryActionBar bar(*FileItemReader::fromUrl(QUrl::fromLocalFile(c.path)), &state);
        EXPECT_EQ(bar.primarySymbol(), c.symbol);
        EXPECT_FALSE(platform::SymbolNames::themeIconName(c.symbol).isEmpty()) << "a theme draws it";
        const QImage glyph = bar.primaryButton()->icon().pixmap(12, 12).toImage();
        ASSERT_FALSE(glyph.isNull());
        bool white = false;
        // Looks for one nearly opaque, nearly white pixel and stops there. The limits leave room
        // for smoothed edges, where few pixels reach pure white.
        for (int y = 0; y < glyph.height() && !white; ++y)
            for (int x = 0; x < glyph.width() && !white; ++x)
                white = qAlpha(glyph.pixel(x, y)) > 200 && QColor(glyph.pixel(x, y)).lightness() > 240;
        EXPECT_TRUE(white) << "drawn white";
    }
}

// ---- The loader ------------------------------------------------------------------------------

TEST_F(GalleryPanelActions, AProfiledJpegShowsItsColourSpaceAndProfileUnderShowAll)
{
    if (!hasProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "ImageMagick's convert is needed to embed the profile";
    if (!QFile::exists(QString::fromLatin1(kSrgbProfile)))
        GTEST_SKIP() << kSrgbProfile << " is missing: install icc-profiles-free (scripts/packages.txt)";
    const QString folder = tree.dir(QStringLiteral("colour"));
    const QString photo = tree(QStringLiteral("colour/profiled.jpg"));
    const ProcessResult made = run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("32x24"), QStringLiteral("xc:#3080c0"),
                                                               QStringLiteral("-profile"), QString::fromLatin1(kSrgbProfile), photo});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    // Qt reads the description from the same file that convert embeds, so the expectation follows
    // whatever profile is installed.
    const QString expected = QColorSpace::fromIccProfile(bytes(QString::fromLatin1(kSrgbProfile))).description();
    // An empty description would let a row with empty text pass as correct.
    ASSERT_FALSE(expected.isEmpty());

    RecordingHost host;
    Shown pane(folder, QStringLiteral("profiled.jpg"), host);
    GalleryInfoPanel *panel = pane.panel();
    ASSERT_NE(panel, nullptr);
    // The fact is already loaded when the row is found missing, so the row is held back by the
    // short view and not by a slow read.
    ASSERT_TRUE(waitUntil([&] { return panel->facts().colorProfile.has_value(); }, 20000));
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Color profile")), QStringLiteral("<none>")) << "only under Show All";
    // The button in the section's header switches to Show All, and the rows are there without
    // another wait.
    panel->informationHeader()->trailingButton()->click();
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Color space")), QStringLiteral("RGB"));
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Color profile")), expected);
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Dimensions")), QStringLiteral("32×24"));

    // A picture without a profile has a colour space but no profile row.
    const QString plain = tree(QStringLiteral("colour/plain.jpg"));
    ASSERT_EQ(run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("32x24"), QStringLiteral("xc:gray"), QStringLiteral("-type"),
                                              QStringLiteral("Grayscale"), plain})
                  .exitCode,
              0);
    pane.state.reload();
    // plain.jpg was written after the folder had loaded. Its URL stays empty until the reload has
    // listed it, and selecting before that would select nothing.
    ASSERT_TRUE(waitUntil([&] { return !pane.gallery->url(QStringLiteral("plain.jpg")).isEmpty(); }, 20000));
    pane.state.setSelection({pane.gallery->url(QStringLiteral("plain.jpg"))});
    GalleryPane::settle();
    // Fetched again because the selection has changed since the pointer was taken.
    panel = pane.panel();
    ASSERT_TRUE(waitUntil([&] { return panel->facts().colorSpace.has_value(); }, 20000));
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Color space")), QStringLiteral("Gray"));
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Color profile")), QStringLiteral("<none>"));
}

TEST_F(GalleryPanelActions, ASlowReadOfOneItemNeverLandsOnTheNext)
{
    const QString folder = tree.dir(QStringLiteral("slow"));
    tree.file(QStringLiteral("slow/a.png"), "not read");
    tree.file(QStringLiteral("slow/b.png"), "not read");
    // Two signals: `started` tells the test that the read of a.png has begun, and `release` lets
    // that read end.
    QSemaphore release;
    QSemaphore started;
    // Replaces the real reader, so the files need no valid picture data. It runs in the
    // background, where blocking does not stop the test.
    ImageMetadata::setReaderForTesting([&](const QUrl &url) -> std::optional<ImageMetadata> {
        ImageMetadata metadata;
        if (url.fileName() == QStringLiteral("a.png")) {
            started.release();
            // The time limit frees the background thread even if the test never gets as far as
            // releasing it.
            release.tryAcquire(1, 20000);
            // Every value differs from those for b.png, and only a.png has a profile, so any mix
            // of the two would show.
            metadata.pixelWidth = 1111;
            metadata.pixelHeight = 2222;
            metadata.colorSpace = QStringLiteral("CMYK");
            metadata.colorProfile = QStringLiteral("Slow Profile");
            return metadata;
        }
        metadata.pixelWidth = 30;
        metadata.pixelHeight = 20;
        metadata.colorSpace = QStringLiteral("RGB");
        return metadata;
    });

    RecordingHost host;
    Shown pane(folder, QStringLiteral("a.png"), host);
    GalleryInfoPanel *panel = pane.panel();
    ASSERT_NE(panel, nullptr);
    // Stepping on before the read has begun would leave nothing to overtake. Looking at
    // available() does not take the signal away.
    ASSERT_TRUE(waitUntil([&] { return started.available() == 1; }, 20000)) << "a's read is under way";
    pane.gallery->key(Qt::Key_Right);
    ASSERT_EQ(pane.gallery->current(), QStringLiteral("b.png"));
    // This matters for the test: with a fresh panel for b.png, a late result for a.png would have
    // nowhere to land.
    ASSERT_EQ(pane.panel(), panel) << "the same panel shows the next item";
    // The facts of b.png arrive while the read of a.png is still held back.
    ASSERT_TRUE(waitUntil([&] { return panel->facts().dimensions.has_value(); }, 20000));
    // Now the late result is let through, and draining and settling give it every chance to land
    // before the checks.
    release.release();
    drainPools();
    GalleryPane::settle();
    EXPECT_EQ(panel->item().name, QStringLiteral("b.png"));
    EXPECT_EQ(panel->facts().dimensions, QSize(30, 20));
    EXPECT_EQ(panel->facts().colorSpace, QStringLiteral("RGB"));
    EXPECT_FALSE(panel->facts().colorProfile) << "a's profile never shows on b";
    panel->setShowMore(true);
    EXPECT_EQ(value(panel->informationRows(), QStringLiteral("Dimensions")), QStringLiteral("30×20"));
}

// ---- Rename from the name field -------------------------------------------------------------

TEST_F(GalleryPanelActions, ARenameInTheNameFieldIsUndoneOnTheWindowsUndoManager)
{
    const QString folder = tree.dir(QStringLiteral("undo"));
    const QString old = tree.file(QStringLiteral("undo/old.txt"), "old");
    RecordingHost host;
    Shown pane(folder, QStringLiteral("old.txt"), host);
    GalleryInfoPanel *panel = pane.panel();
    ASSERT_NE(panel, nullptr);
    panel->nameField()->setText(QStringLiteral("new.txt"));
    // Setting the text alone renames nothing; committing starts the rename.
    panel->commitRename();
    const QString renamed = tree(QStringLiteral("undo/new.txt"));
    // The file on disk and the undo step are both awaited, because undoing too early would find no
    // step to undo.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(renamed) && host.undo().canUndo(); }, 20000));
    // The selection holds URLs, so it must move to the new one or the panel would lose its item.
    ASSERT_TRUE(waitUntil([&] { return pane.state.selection() == QSet<QUrl>{platform::fileUrl(renamed)}; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return pane.panel() && pane.panel()->item().name == QStringLiteral("new.txt"); }, 20000))
        << "the panel follows the renamed item";
    host.undo().undo();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(old); }, 20000));
    EXPECT_FALSE(QFile::exists(renamed));
    EXPECT_EQ(bytes(old), QByteArray("old"));
}

// ---- Pictures --------------------------------------------------------------------------------

TEST_F(GalleryPanelActions, ThePanelDrawsForAFolderAPictureAnArchiveAndAServerItem)
{
    const QString folder = tree.dir(QStringLiteral("look"));
    tree.dir(QStringLiteral("look/Holiday"));
    tree.file(QStringLiteral("look/Holiday/inside.txt"), "x");
    // A real picture, so that the panel has a preview to draw; the archive is just two bytes,
    // enough for its button.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(30, 140, 90));
    ASSERT_TRUE(picture.save(tree(QStringLiteral("look/beach.jpg")), "JPG"));
    tree.file(QStringLiteral("look/photos.zip"), "PK");
    // The images go into the build directory to be looked at by eye. The test itself checks only
    // that they could be written.
    const QString review = QStringLiteral(WF_BINARY_DIR "/review/gallery");
    QDir().mkpath(review);
    RecordingHost host;
    Shown pane(folder, QStringLiteral("Holiday"), host);
    const struct {
        const char *name;
        QString primary;
    } cases[] = {{"Holiday", QStringLiteral("Open")}, {"beach.jpg", QStringLiteral("Rotate")}, {"photos.zip", QStringLiteral("Extract")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pane.state.setSelection({pane.gallery->url(QString::fromLatin1(c.name))});
        GalleryPane::settle();
        GalleryInfoPanel *panel = pane.panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(panel->item().name, QString::fromLatin1(c.name));
        // At least one load must have started before draining means anything; afterwards the grab
        // shows a filled panel and not one still loading.
        ASSERT_TRUE(waitUntil([&] { return panel->loadsStarted() > 0 && !panel->actionBar()->primaryButton()->text().isEmpty(); }));
        drainPools();
        GalleryPane::settle();
        EXPECT_EQ(panel->actionBar()->primaryButton()->text(), c.primary);
        EXPECT_TRUE(panel->grab().save(review + QStringLiteral("/panel-%1.png").arg(QLatin1String(c.name))));
    }

    // Built without a pane around it, on a placeholder, so no connection to a server is needed.
    GalleryInfoPanel server(FileItem::placeholderFor(QUrl(QStringLiteral("sftp://files.example/srv/report.zip"))), &pane.state);
    // With no pane to lay it out, the panel needs a size and has to be shown before it is grabbed.
    server.resize(300, 700);
    server.show();
    GalleryPane::settle();
    EXPECT_EQ(server.actionBar()->primaryButton()->text(), QStringLiteral("Extract")) << "a zip on a server";
    EXPECT_NE(server.originRows(), nullptr);
    // An item on a server has rows for its origin but no section for opening it with local
    // applications.
    EXPECT_EQ(server.openWithSection(), nullptr);
    EXPECT_TRUE(server.grab().save(review + QStringLiteral("/panel-server.png")));
}

TEST_F(GalleryPanelActions, ALongKindIsCutRatherThanTheRowRunningPastTheEdge)
{
    const QString file = tree.file(QStringLiteral("notes.txt"), "notes");
    // There is no browser state here: the test is about layout and takes no action.
    GalleryInfoPanel panel(*FileItemReader::fromUrl(QUrl::fromLocalFile(file)), nullptr);
    panel.resize(260, 700);
    panel.show();
    // The applications found rebuild the column: look once the load's steps are over.
    for (int step = 0; step < 4; ++step) {
        drainPools();
        GalleryPane::settle();
    }
    // Looked up afresh on each use, because the labels may be replaced when the column is rebuilt.
    const auto chips = [&] { return panel.findChildren<QLabel *>(QStringLiteral("galleryFactChip")); };
    const ProvenanceBadge *badge = panel.findChild<ProvenanceBadge *>();
    // The kind comes first and the size second; the checks below rely on that order.
    ASSERT_EQ(chips().size(), 2);
    ASSERT_NE(badge, nullptr);
    const QWidget *row = badge->parentWidget();
    // Mapped into the panel's coordinates, since the badge's own position is relative to its row.
    const int rightEdge = badge->mapTo(&panel, QPoint(badge->width(), 0)).x();
    // At a width of 260 the badge must end at 244 or before.
    EXPECT_LE(rightEdge, panel.width() - 16) << "the badge stays inside the panel's inset";
    EXPECT_GE(badge->width(), badge->sizeHint().width()) << "the badge is never squeezed";
    EXPECT_GE(chips()[1]->width(), chips()[1]->sizeHint().width()) << "nor the size";
    EXPECT_LE(row->mapTo(&panel, QPoint(row->width(), 0)).x(), panel.width());
    // factChips() gives the full text, while the label holds what is drawn, so comparing the two
    // shows whether the kind was cut.
    const QString kind = panel.factChips().front();
    EXPECT_FALSE(kind.endsWith(u'…')) << "the whole kind is still known: " << kind.toStdString();
    // Whether the kind fits depends on its wording and the font, so both outcomes are allowed; if
    // it is cut, the tooltip must carry the whole text.
    if (chips()[0]->text() != kind) {
        EXPECT_TRUE(chips()[0]->text().endsWith(u'…'));
        EXPECT_EQ(chips()[0]->toolTip(), kind);
    }
    // The file holds "notes", which is 5 bytes.
    EXPECT_EQ(chips()[1]->text(), platform::formattedByteCount(5)) << "the size is never cut";

    // Wide enough: nothing is cut.
    panel.resize(480, 700);
    GalleryPane::settle();
    EXPECT_EQ(chips()[0]->text(), kind);
    // The tooltip exists only for a cut kind, so it has to be gone again once the text fits.
    EXPECT_TRUE(chips()[0]->toolTip().isEmpty());
}
