/*
 * Checks how CloudBadgeState picks a badge for a file and how that badge is worded, keyed and
 * drawn. The derivation tests pass a FileItem to forItem(), which takes the rest from shared
 * state: the shared ICloudStatusService, the settings and the device import index. They therefore
 * arrange that state before asking. The text and image tests build states directly and need no
 * service. Images come through a cache, so tests about drawing empty it first, and the last test
 * also writes the badges out as PNG files.
 */
#include "CloudStateSupport.h"

#include "model/DeviceImportIndex.h"
#include "model/FileItemReader.h"
#include "model/locations/CloudBadgeState.h"
#include "operations/TrashFolders.h"
#include "model/SystemColors.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

using namespace wf;
using namespace wf::test;
using Kind = CloudBadgeState::Kind;
using platform::CloudDownloadingStatus;

namespace {

// Used for failure messages. The switch has no default, so a compiler that warns about unhandled
// enumerators points here when a kind is added.
const char *kindName(std::optional<CloudBadgeState> state)
{
    if (!state)
        return "none";
    switch (state->kind()) {
    case Kind::downloading: return "downloading";
    case Kind::cloudOnly: return "cloudOnly";
    case Kind::removing: return "removing";
    case Kind::uploading: return "uploading";
    case Kind::synced: return "synced";
    case Kind::conflict: return "conflict";
    case Kind::error: return "error";
    case Kind::imported: return "imported";
    }
    return "?";
}

// `evicted` has three values: true for contents held in the cloud, false for a local file, and
// nullopt for an item without any cloud state, which gets no badge.
FileItem record(const QString &path, std::optional<bool> evicted, bool folder = false,
                std::optional<CloudSyncState> sync = std::nullopt)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = item.url.fileName();
    item.isDirectory = folder;
    item.isCloudEvicted = evicted;
    item.cloudSync = sync;
    return item;
}

// The colour of a pixel of an image, without premultiplication.
QColor pixel(const QImage &image, int x, int y)
{
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

// Each channel is compared on its own and alpha is ignored. With the default tolerance, 250
// against 240 passes and 250 against 230 does not.
bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The image cache and the import index outlive a single test. The cache is emptied before each
// test and the index after it, so neither carries over into the next.
class CloudBadges : public CloudStateTest
{
protected:
    CloudBadges() { CloudBadgeState::clearImageCache(); }
    ~CloudBadges() override { DeviceImportIndex::shared().setImported({}); }
};

} // namespace

TEST_F(CloudBadges, DerivationFollowsTheFirstRuleThatDecides)
{
    // The qualifier is needed: the new variable hides the member function of the same name, even
    // within its own initializer.
    const QString drive = this->drive();
    const QString file = drive + QStringLiteral("/a.txt");
    const QString folder = drive + QStringLiteral("/Folder");
    const QUrl photo(QStringLiteral("wrenfold-device://phone1/DCIM/IMG_1.HEIC"));
    const QString trashed = homeTrashURL().toLocalFile() + QStringLiteral("/a.txt");
    FileItem photoItem;
    photoItem.url = photo;
    photoItem.name = QStringLiteral("IMG_1.HEIC");

    using Setup = std::function<void(ICloudStatusService &)>;
    // The index is keyed by device, and "phone1" is the host part of the photo's URL.
    const auto importPhoto = [photo] { DeviceImportIndex::shared().setImported({{QStringLiteral("phone1"), {photo}}}); };
    const auto settingOff = [this] { defaults.setBool(kShowICloudDrive, false); };
    // refresh() starts a scan that finishes later, so the result may be read only after the wait.
    // A failing ASSERT in here leaves the lambda, not the test.
    const auto scanOf = [](ICloudStatusService &s) {
        s.refresh(true);
        ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }));
    };

    // An empty `setup` means the fresh state is enough, and an empty `expected` means no badge at
    // all.
    struct Case {
        const char *name;
        FileItem item;
        Setup setup;
        std::optional<CloudBadgeState> expected;
    };
    // Many rows set two signals against each other to pin which wins. An imported photo keeps its
    // badge with the drive hidden, so the import is looked at before the setting. An item without
    // cloud state gets nothing even while it downloads. The item's own flag counts until a scan
    // has finished: the same file flagged as evicted is cloudOnly before a scan and synced after
    // one that found nothing. The setups hold references to locals, which is fine because they run
    // inside this function.
    const Case cases[] = {
        {"an imported phone photo", photoItem, [&](auto &) { importPhoto(); }, CloudBadgeState(Kind::imported)},
        {"an imported photo with the drive hidden", photoItem, [&](auto &) { importPhoto(); settingOff(); },
         CloudBadgeState(Kind::imported)},
        {"a phone photo not imported", photoItem, {}, std::nullopt},
        {"the drive hidden", record(file, true), [&](auto &) { settingOff(); }, std::nullopt},
        {"a setting that is not a bool counts as shown", record(file, false),
         [this](auto &) { defaults.set(kShowICloudDrive, QStringLiteral("no")); }, CloudBadgeState(Kind::synced)},
        {"no cloud state, even while downloading", record(file, std::nullopt),
         [&](ICloudStatusService &s) { s.download(url(file), false); }, std::nullopt},
        {"in the home Trash", record(trashed, true), {}, std::nullopt},
        {"an own download", record(file, true), [&](ICloudStatusService &s) { s.download(url(file), false); },
         CloudBadgeState::downloading(0.0, true)},
        {"a removal", record(file, false), [&](ICloudStatusService &s) { s.removeDownload(url(file), false); },
         CloudBadgeState(Kind::removing)},
        {"uploading", record(file, false, false, CloudSyncState::uploading), {}, CloudBadgeState(Kind::uploading)},
        {"a conflict", record(file, false, false, CloudSyncState::conflict), {}, CloudBadgeState(Kind::conflict)},
        {"a sync error", record(file, false, false, CloudSyncState::error), {}, CloudBadgeState(Kind::error)},
        {"before the first scan, cloud-only by its own flag", record(file, true), {}, CloudBadgeState(Kind::cloudOnly)},
        {"before the first scan, local by its own flag", record(file, false), {}, CloudBadgeState(Kind::synced)},
        {"after a scan that found nothing", record(file, true), scanOf, CloudBadgeState(Kind::synced)},
        {"after a scan that found it", record(drive + QStringLiteral("/found.txt"), false),
         [&](ICloudStatusService &s) {
             // The file has to exist before the scan starts. The item's flag says local, so
             // cloudOnly can only come from the scan.
             evictedFile(QStringLiteral("found.txt"));
             scanOf(s);
         },
         CloudBadgeState(Kind::cloudOnly)},
        {"confirmed local wins over its own flag", record(file, true), [&](ICloudStatusService &s) { s.markLocal(url(file)); },
         CloudBadgeState(Kind::synced)},
        {"a placeholder is cloud-only even when confirmed local", record(drive + QStringLiteral("/.b.pdf.icloud"), false),
         [&](ICloudStatusService &s) { s.markLocal(url(drive + QStringLiteral("/.b.pdf.icloud"))); },
         CloudBadgeState(Kind::cloudOnly)},
        {"a folder with an evicted file below it", record(folder, false, true),
         [&](ICloudStatusService &s) { s.removeDownload(url(folder + QStringLiteral("/x")), false); },
         CloudBadgeState(Kind::cloudOnly)},
        {"a folder counts by what lies below it, not itself", record(drive + QStringLiteral("/Solo"), true, true),
         [&](ICloudStatusService &s) {
             // The folder itself is reported as not downloaded, and its own flag says evicted as
             // well, yet nothing evicted lies below it.
             probe.setValues(tree.dir(QStringLiteral("Mobile Documents/com~apple~CloudDocs/Solo")),
                             ubiquitous(CloudDownloadingStatus::notDownloaded));
             scanOf(s);
             // Proves that the scan did record the folder. Without this, synced could just mean
             // that the scan had missed it.
             ASSERT_TRUE(s.evictedPaths().contains(drive + QStringLiteral("/Solo")));
         },
         CloudBadgeState(Kind::synced)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a service of its own and fresh settings.
        ICloudStatusService fresh(clock);
        // forItem() takes no service, so the one for this case has to be the shared one. It lives
        // for a single turn of the loop.
        ICloudStatusService::setShared(&fresh);
        // The reset comes before the setup, which may change the setting or the index again.
        defaults.remove(kShowICloudDrive);
        DeviceImportIndex::shared().setImported({});
        // Calling an empty std::function throws std::bad_function_call, and several rows have no
        // setup.
        if (c.setup)
            c.setup(fresh);
        const std::optional<CloudBadgeState> state = CloudBadgeState::forItem(c.item);
        EXPECT_EQ(state, c.expected) << kindName(state) << " instead of " << kindName(c.expected);
    }
    // The last `fresh` has been destroyed by now, so the fixture's service must be shared again
    // before anything else asks for it.
    ICloudStatusService::setShared(&service);
}

TEST_F(CloudBadges, DownloadsShowTheirFractionAndWhoCanStopThem)
{
    const QString file = evictedFile(QStringLiteral("movie.mov"));
    const FileItem item = record(file, true);
    // The service files downloads and watches under this key rather than under the URL.
    const QString key = ICloudStatusService::pathKey(url(file));

    // Another process's download: no stop offered, and drawing it renews its watch.
    auto progress = std::make_shared<platform::PublishedProgress>(platform::PublishedProgress::Values{0.5, 100, {}, {}});
    // The published progress reaches the service in its own time, so the test waits for the key to
    // turn up before it asks for a badge.
    service.watch(url(file));
    probe.publish(file, progress);
    ASSERT_TRUE(waitUntil([&] { return service.externalDownloads().contains(key); }));
    // Moves the time on from that of the watch() call above. Otherwise the check below would hold
    // even if drawing renewed nothing.
    clock->advanceBy(std::chrono::seconds(5));
    EXPECT_EQ(CloudBadgeState::forItem(item), CloudBadgeState::downloading(0.5, false));
    EXPECT_EQ(service.watched().value(key), clock->now()) << "drawing another process's download watches it";

    // Without a total there is no fraction.
    progress->setValues({0.6, 0, {}, {}});
    // The service reports an unknown fraction as -1.0, and the badge turns that into an empty
    // optional. The second value, 0, is the total that makes it unknown.
    ASSERT_TRUE(waitUntil([&] { return service.downloadProgress(url(file)) == -1.0; }));
    EXPECT_EQ(CloudBadgeState::forItem(item), CloudBadgeState::downloading(std::nullopt, false));
}

TEST_F(CloudBadges, DrawingACloudOnlyFileWatchesItButAFolderIsNot)
{
    const QString file = drive() + QStringLiteral("/f.txt");
    const QString folder = drive() + QStringLiteral("/Folder");
    // Marks a file inside the folder as evicted without a scan, which is enough to make the folder
    // cloud-only.
    service.removeDownload(url(folder + QStringLiteral("/inner")), false);
    // More than a check: forItem() itself registers the watch for the file. These two calls must
    // come before the assertions on watched().
    ASSERT_EQ(CloudBadgeState::forItem(record(file, true)), CloudBadgeState(Kind::cloudOnly));
    ASSERT_EQ(CloudBadgeState::forItem(record(folder, false, true)), CloudBadgeState(Kind::cloudOnly));
    EXPECT_TRUE(service.watched().contains(file));
    EXPECT_FALSE(service.watched().contains(folder));
}

TEST(CloudBadgeTexts, TooltipsAndGridSubtitles)
{
    struct Case {
        const char *name;
        CloudBadgeState state;
        QString tooltip;
        std::optional<QString> subtitle; // for 10 bytes
    };
    // Values are cut, not rounded: 0.999 shows 99 % and 9 of 10 bytes, and 0.004 shows 0 % and
    // "Zero bytes". The offer to stop appears for an own download with a known fraction.
    const Case cases[] = {
        {"download without a fraction", CloudBadgeState::downloading(std::nullopt, true), QStringLiteral("Downloading…"),
         QStringLiteral("Downloading…")},
        {"own download", CloudBadgeState::downloading(0.5, true), QStringLiteral("Downloading 50 %. Click to stop."),
         QStringLiteral("5 bytes of 10 bytes")},
        {"another app's download", CloudBadgeState::downloading(0.999, false), QStringLiteral("Downloading 99 %"),
         QStringLiteral("9 bytes of 10 bytes")},
        {"a fraction below one percent", CloudBadgeState::downloading(0.004, true),
         QStringLiteral("Downloading 0 %. Click to stop."), QStringLiteral("Zero bytes of 10 bytes")},
        {"cloud-only", CloudBadgeState(Kind::cloudOnly), QStringLiteral("Only in the cloud. Click to download."),
         QStringLiteral("In the cloud")},
        {"removing", CloudBadgeState(Kind::removing), QStringLiteral("Removing download…"), std::nullopt},
        {"uploading", CloudBadgeState(Kind::uploading), QStringLiteral("Uploading local changes"), std::nullopt},
        {"synced", CloudBadgeState(Kind::synced), QStringLiteral("Downloaded and in sync"), std::nullopt},
        {"conflict", CloudBadgeState(Kind::conflict), QStringLiteral("Conflict: two versions of this item"),
         QStringLiteral("Conflict")},
        {"error", CloudBadgeState(Kind::error), QStringLiteral("Sync error"), QStringLiteral("Sync error")},
        {"imported", CloudBadgeState(Kind::imported), QStringLiteral("Already in the import folder"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.tooltip(), c.tooltip);
        EXPECT_EQ(c.state.gridSubtitle(10), c.subtitle);
    }
    // The fraction is known here, but without a size there are no bytes to count, so the plain
    // text is used.
    EXPECT_EQ(CloudBadgeState::downloading(0.5, true).gridSubtitle(std::nullopt), QStringLiteral("Downloading…"))
        << "without a total";
    // Units are decimal: a quarter of 4,000,000 bytes is 1,000,000, shown as 1 MB.
    EXPECT_EQ(CloudBadgeState::downloading(0.25, true).gridSubtitle(4'000'000), QStringLiteral("1 MB of 4 MB"));
}

TEST(CloudBadgeTexts, CacheKeysAndSymbols)
{
    struct Case {
        const char *name;
        CloudBadgeState state;
        qreal size;
        QString key;
        QString symbol;
    };
    // The key holds whole numbers, cut downwards: 0.999 becomes 99 and size 16.9 becomes 16. An
    // unknown fraction is written as -1, hence the double hyphen in "dl--1-true-32". Downloads
    // have no symbol, as they are drawn as rings. Conflict and error share one symbol but need
    // different keys.
    const Case cases[] = {
        {"own download", CloudBadgeState::downloading(0.42, true), 16, QStringLiteral("dl-42-true-16"), QString()},
        {"another app's download, fractional size", CloudBadgeState::downloading(0.999, false), 16.9,
         QStringLiteral("dl-99-false-16"), QString()},
        {"no fraction", CloudBadgeState::downloading(std::nullopt, true), 32, QStringLiteral("dl--1-true-32"), QString()},
        {"cloud-only", CloudBadgeState(Kind::cloudOnly), 16, QStringLiteral("cloudOnly-16"), QStringLiteral("icloud.dashed")},
        {"removing", CloudBadgeState(Kind::removing), 16, QStringLiteral("removing-16"), QStringLiteral("icloud")},
        {"uploading", CloudBadgeState(Kind::uploading), 16, QStringLiteral("uploading-16"), QStringLiteral("arrow.up")},
        {"synced", CloudBadgeState(Kind::synced), 16, QStringLiteral("synced-16"), QStringLiteral("checkmark.icloud")},
        {"conflict", CloudBadgeState(Kind::conflict), 16, QStringLiteral("conflict-16"), QStringLiteral("exclamationmark")},
        {"error", CloudBadgeState(Kind::error), 16, QStringLiteral("error-16"), QStringLiteral("exclamationmark")},
        {"imported", CloudBadgeState(Kind::imported), 20.5, QStringLiteral("imported-20"), QStringLiteral("checkmark")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.imageCacheKey(c.size), c.key);
        EXPECT_EQ(c.state.symbolName(), c.symbol);
    }
}

// Both badges show the same symbol on discs of different colours. If the cache told them apart by
// symbol, the second one drawn would take the colour of the first, so both orders are tried.
TEST(CloudBadgeImages, ConflictAndErrorKeepTheirColoursWhicheverIsDrawnFirst)
{
    const QColor orange = SystemColors::orange.in(ColorScheme::light);
    const QColor red = SystemColors::red.in(ColorScheme::light);
    for (const bool errorFirst : {false, true}) {
        SCOPED_TRACE(errorFirst ? "error first" : "conflict first");
        // Each order has to start with an empty cache, or the second round would get the pictures
        // of the first.
        CloudBadgeState::clearImageCache();
        const CloudBadgeState conflict(Kind::conflict);
        const CloudBadgeState error(Kind::error);
        // Called for its effect on the cache; the picture itself is not needed yet.
        if (errorFirst)
            (void)error.image(16);
        const QImage conflictImage = conflict.image(16);
        const QImage errorImage = error.image(16);
        // A point on the disc away from the symbol.
        EXPECT_TRUE(near(pixel(conflictImage, 3, 8), orange)) << qPrintable(pixel(conflictImage, 3, 8).name());
        EXPECT_TRUE(near(pixel(errorImage, 3, 8), red)) << qPrintable(pixel(errorImage, 3, 8).name());
        // QImage::cacheKey() is the same for copies that share their data, while a newly drawn
        // image would get another key, even with equal pixels.
        EXPECT_EQ(conflict.image(16).cacheKey(), conflictImage.cacheKey()) << "taken from the cache";
    }
}

TEST(CloudBadgeImages, ProgressRingsDrawTheirArcs)
{
    // The states compared below have different cache keys: 0.004 gives dl-0 and 0.02 gives dl-2,
    // no fraction gives dl--1 and 0.25 gives dl-25. Equal images therefore mean equal drawing, not
    // one cache entry returned twice.
    CloudBadgeState::clearImageCache();
    // The smallest arc is a fiftieth of a turn, and a download without a fraction draws a quarter.
    EXPECT_EQ(CloudBadgeState::downloading(0.004, true).image(32), CloudBadgeState::downloading(0.02, true).image(32));
    EXPECT_NE(CloudBadgeState::downloading(0.02, true).image(32), CloudBadgeState::downloading(0.1, true).image(32));
    EXPECT_EQ(CloudBadgeState::downloading(std::nullopt, true).image(32), CloudBadgeState::downloading(0.25, true).image(32));

    // The arc runs clockwise from twelve o'clock: at a quarter it covers the upper right, not the
    // upper left; the stop square fills the centre of an own download only.
    const QImage quarter = CloudBadgeState::downloading(0.25, true).image(32);
    const QImage other = CloudBadgeState::downloading(0.25, false).image(32);
    const QColor accent = SystemColors::accent.in(ColorScheme::light);
    // The point lies ten pixels right of and ten above the centre at 16, 16, so it is halfway
    // along a quarter arc. The next check uses its mirror image on the left.
    EXPECT_TRUE(near(pixel(quarter, 26, 6), accent, 40)) << qPrintable(pixel(quarter, 26, 6).name());
    EXPECT_FALSE(near(pixel(quarter, 6, 6), accent, 40)) << qPrintable(pixel(quarter, 6, 6).name());
    // This is the stop square. The download of another process has none, which is why the two
    // images must differ although their arcs are the same.
    EXPECT_TRUE(near(pixel(quarter, 16, 16), accent, 20)) << qPrintable(pixel(quarter, 16, 16).name());
    EXPECT_NE(other, quarter);
}

TEST(CloudBadgeImages, EveryBadgeAtSixteenAndThirtyTwoPixels)
{
    // Saved for a person to look at; each must draw something.
    const QString folder = QStringLiteral(WF_BINARY_DIR "/badges");
    // QImage::save() does not create folders, so the folder has to exist first.
    QDir().mkpath(folder);
    const CloudBadgeState states[] = {
        CloudBadgeState::downloading(0.42, true), CloudBadgeState::downloading(0.42, false),
        CloudBadgeState::downloading(std::nullopt, true), CloudBadgeState(Kind::cloudOnly),
        CloudBadgeState(Kind::removing), CloudBadgeState(Kind::uploading), CloudBadgeState(Kind::synced),
        CloudBadgeState(Kind::conflict), CloudBadgeState(Kind::error), CloudBadgeState(Kind::imported),
    };
    // And one sheet of them all, four times larger, on a window background.
    const int columns = int(std::size(states));
    // A cell is 36 * 4 = 144 pixels wide and high. That holds the larger badge, 32 * 4 = 128, with
    // a margin of 8 on each side. Ten states in two rows, one per size, make 1440 by 288 pixels.
    QImage sheet(columns * 36 * 4, 2 * 36 * 4, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(SystemColors::window.in(ColorScheme::light));
    // Declared after the sheet, so that it is destroyed first if an ASSERT leaves the test early.
    // A painter must not outlive the image it paints on.
    QPainter sheetPainter(&sheet);
    for (const int size : {16, 32}) {
        for (int column = 0; column < columns; ++column) {
            const CloudBadgeState &state = states[column];
            const QImage image = state.image(size);
            // Column 3 at size 32 goes to x = 440, y = 152 and is enlarged to 128 by 128. The
            // smaller size uses the upper row.
            sheetPainter.drawImage(QRect(column * 144 + 8, (size == 16 ? 0 : 144) + 8, size * 4, size * 4), image);
            SCOPED_TRACE(qPrintable(state.imageCacheKey(size)));
            // The size is asserted first because the loops below read pixels up to it.
            ASSERT_EQ(image.size(), QSize(size, size));
            int ink = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    ink += qAlpha(image.pixel(x, y)) > 0;
            // More than an eighth of the pixels must not be fully transparent: over 32 of 256 at
            // the small size and over 128 of 1024 at the large one.
            EXPECT_GT(ink, size * size / 8);
            // The cache key serves as the file name, as in dl-42-true-16.png, so badges that
            // differ in state or size do not overwrite each other.
            EXPECT_TRUE(image.save(folder + QLatin1Char('/') + state.imageCacheKey(size) + QStringLiteral(".png")));
        }
    }
    // Painting has to be finished before the sheet is saved.
    sheetPainter.end();
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/all-badges-x4.png")));
}
