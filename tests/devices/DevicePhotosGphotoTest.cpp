// The photo session over a real libgphoto2 camera: its "Directory Browse" driver serving a
// folder of real photos and a movie, found through WRENFOLD_DISK_CAMERAS, with the gphoto2
// command as the oracle of what the camera holds.

#include "devices/DevicePhotosSession.h"
#include "model/MobileDeviceService.h"
#include "platform/CameraDevice.h"
#include "platform/ThreadPools.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Item URLs carry this serial as their host, where it appears in lower case, so the expected URLs
// below differ from it in case only.
const QString kSerial = QStringLiteral("00008030001A35E23C38802E");

// True only when the tool ran to its end and returned 0. The output is handed over on failure too,
// so a caller can print it.
bool run(const QString &program, const QStringList &arguments, QByteArray *out = nullptr)
{
    const ProcessResult result = wf::test::run(program, arguments, 60000);
    if (out)
        *out = result.out;
    return result.finished && result.exitCode == 0;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing copy is
// told apart from an empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Says only that an answer came, not that it was a success. Tests call it before result(), because
// QFuture::result() blocks the thread until there is one.
template <typename T>
bool settles(const QFuture<T> &future)
{
    return waitUntil([&] { return future.isFinished(); }, 60000);
}

// Builds a small camera roll on disk, has the browser find it as a camera and attaches a session
// to it. The four files differ in what they carry: two photos with a position and an embedded
// thumbnail, a movie, and a plain photo outside any album.
class DevicePhotosGphotoTest : public ::testing::Test
{
protected:
    TempTree roll;
    std::shared_ptr<DevicePhotosSession> session;
    std::shared_ptr<platform::CameraDevice> camera;
    // Set when a tool is missing. The session and camera are then null, so each test has to check
    // this before it touches them.
    QString skip;

    void SetUp() override
    {
        // The loop runs on after a miss, so with several tools missing the last one is named.
        for (const char *tool : {"gphoto2", "convert", "exiftool", "ffmpeg"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                skip = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        }
        if (!skip.isEmpty())
            return;
        const QString album = roll.dir("DCIM/100APPLE");
        const QString thumb = roll("thumb.jpg.src");
        // Decimal degrees with north and east references, so both values read back positive.
        const QStringList gps = {"-q", "-overwrite_original", "-GPSLatitude=48.8566", "-GPSLatitudeRef=N",
                                 "-GPSLongitude=2.3522", "-GPSLongitudeRef=E"};
        ASSERT_TRUE(run("convert", {"-size", "640x480", "gradient:red-blue", album + "/IMG_0001.JPG"}));
        // The "jpg:" prefix sets the format, since the name ends in .src. The size differs from
        // the 640x480 photo, which lets a test tell the embedded thumbnail from a scaled picture.
        ASSERT_TRUE(run("convert", {"-size", "160x120", "xc:green", "jpg:" + thumb}));
        // In exiftool "<=" takes the tag's value from a file, here the bytes of the small JPEG.
        ASSERT_TRUE(run("exiftool", QStringList(gps) << "-ThumbnailImage<=" + thumb << album + "/IMG_0001.JPG"));
        // Taken away before the scan, so the roll holds just the four files that the tests count.
        QFile::remove(thumb);
        ASSERT_TRUE(run("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "color=c=blue:s=64x48:d=1", "-c:v", "mpeg4",
                                   "-f", "mov", album + "/IMG_0001.MOV"}));
        // A space and a "#" both need escaping in a URL. Copied after exiftool ran, so this photo
        // has the position and thumbnail as well.
        ASSERT_TRUE(QFile::copy(album + "/IMG_0001.JPG", album + "/IMG 3#.JPG"));
        ASSERT_TRUE(run("convert", {"-size", "64x64", "xc:yellow", roll("TOP.JPG")}));

        // Entries have the form serial=folder and are split by semicolons. The first one has no
        // "=" and must be passed over without spooiling the second.
        qputenv("WRENFOLD_DISK_CAMERAS", (QStringLiteral("nonsense;") + kSerial + u'=' + roll.path()).toUtf8());
        const std::shared_ptr<platform::CameraBrowser> browser = platform::CameraBrowser::gphoto(roll("no-sys"));
        const QFuture<QList<platform::CameraInfo>> scan = browser->scan();
        ASSERT_TRUE(settles(scan));
        // Cleared after the scan has finished, so the variable stands for the whole scan and does
        // not reach later tests in this process.
        qunsetenv("WRENFOLD_DISK_CAMERAS");
        const QList<platform::CameraInfo> found = scan.result();
        // A real camera plugged into the machine may be in the scan as well, so the disk camera is
        // looked up by its port and not by position.
        const auto disk = std::find_if(found.cbegin(), found.cend(), [](const auto &c) { return c.port.startsWith("disk:"); });
        ASSERT_NE(disk, found.cend());
        EXPECT_EQ(disk->port, "disk:" + roll.path());
        EXPECT_EQ(disk->model, "Directory Browse");
        EXPECT_EQ(disk->serialNumber, kSerial);
        camera = browser->device(*disk);
        session = std::make_shared<DevicePhotosSession>(kSerial);
        session->attach(camera);
    }
    // The session is closed while its camera still exists, and the pools are drained last. The
    // roll is a member and outlives this method, so jobs that are still running keep their files
    // until they end.
    void TearDown() override
    {
        if (session)
            session->close();
        session.reset();
        camera.reset();
        drainPools();
    }

    // Returns an empty list after recording a failure, because the ASSERT macros cannot be used in
    // a function that returns a value. The isFinished() check comes first so that result() is
    // never asked on a listing that timed out.
    QList<FileItem> listed(const QString &path)
    {
        const auto listing = session->list(path);
        EXPECT_TRUE(settles(listing));
        if (!listing.isFinished() || !listing.result()) {
            ADD_FAILURE() << "no listing: " << (listing.isFinished() ? listing.result().error().description().toStdString() : "");
            return {};
        }
        return *listing.result();
    }
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would run on with a null session.
#define SKIP_WITHOUT_TOOLS()                                                                                           \
    if (!skip.isEmpty())                                                                                               \
    GTEST_SKIP() << skip.toStdString()

} // namespace

TEST_F(DevicePhotosGphotoTest, TheListingHoldsWhatGphoto2ListsWithTheSizesOnDisk)
{
    SKIP_WITHOUT_TOOLS();
    QByteArray out;
    ASSERT_TRUE(run("gphoto2", {"--camera", "Directory Browse", "--port", "disk:" + roll.path(), "-L"}, &out));
    QStringList expected;
    // Takes the text between the number and the "rd" column. A line such as "#2   IMG 3#.JPG   rd
    // 12 KB" gives "IMG 3#.JPG", with the inner space kept, since the match ends only at blanks
    // followed by "rd". The multiline option lets "^" match at each line.
    static const QRegularExpression line(QStringLiteral("^#\\d+\\s+(.+?)\\s+rd\\s"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromUtf8(out)); match.hasNext();)
        expected << match.next().captured(1);
    // Checked first, so output the pattern cannot read fails here with its text, and the items
    // indexed below do exist once the lists agree.
    ASSERT_EQ(expected.size(), 4) << out.constData();

    const QList<FileItem> items = listed(QStringLiteral("/photos"));
    QStringList names;
    for (const FileItem &item : items)
        names << item.name;
    // Compares the order as well as the names, and the fixed indexes below rest on that order.
    EXPECT_EQ(names, expected);
    for (const FileItem &item : items) {
        SCOPED_TRACE(item.url.toString().toStdString());
        // Roll is the session's name for files outside an album and is no folder on disk, so those
        // URLs map back to the top of the tree.
        const QString onDisk = item.url.path().startsWith("/photos/Roll/") ? roll(item.name) : roll("DCIM/100APPLE/" + item.name);
        EXPECT_EQ(item.size, QFileInfo(onDisk).size());
    }
    EXPECT_EQ(items[0].url.path(), "/photos/Roll/TOP.JPG") << "a file at the top has no album";
    EXPECT_EQ(items[1].url.toString(QUrl::FullyEncoded), "wrenfold-device://00008030001a35e23c38802e/photos/100APPLE/IMG%203%23.JPG");
    EXPECT_EQ(items[3].utType.value_or(QString()), "video/quicktime");
    // The root path lists the same items as the photos path.
    EXPECT_EQ(FileItem::urls(listed(QStringLiteral("/"))), FileItem::urls(items));
    EXPECT_TRUE(session->canDeleteOneFile());
}

TEST_F(DevicePhotosGphotoTest, PhotosComeOffTheCameraOnceAndAreDeletedOnIt)
{
    SKIP_WITHOUT_TOOLS();
    ASSERT_EQ(listed(QStringLiteral("/photos")).size(), 4);
    // Read before the deletion further down takes the file away.
    const QByteArray original = readAll(roll("DCIM/100APPLE/IMG 3#.JPG"));
    // The escaped and the raw spelling have to reach the same file and the same copy.
    for (const QString &path : {QStringLiteral("/photos/100APPLE/IMG%203%23.JPG"), QStringLiteral("/photos/100APPLE/IMG 3#.JPG")}) {
        SCOPED_TRACE(path.toStdString());
        const auto copy = session->download(path);
        ASSERT_TRUE(settles(copy));
        ASSERT_TRUE(copy.result()) << copy.result().error().description().toStdString();
        EXPECT_EQ(readAll(copy.result()->toLocalFile()), original);
    }
    EXPECT_EQ(session->cameraDownloads(), 1) << "the second call reuses the copy";

    // Into a file of the person's: replaced whole, nothing left beside it.
    TempTree downloads;
    const QString target = downloads.file("IMG_0001.MOV", "older");
    const auto placed = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.MOV"), QUrl::fromLocalFile(target), 0, {});
    ASSERT_TRUE(settles(placed));
    ASSERT_TRUE(placed.result());
    EXPECT_EQ(readAll(target), readAll(roll("DCIM/100APPLE/IMG_0001.MOV")));
    // Hidden entries are included so that a leftover partial file with a leading dot would show.
    EXPECT_EQ(QDir(downloads.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {"IMG_0001.MOV"});

    // The outer optional says that the coroutine answered, the inner one whether there was an
    // image.
    std::optional<std::optional<QImage>> thumbnail;
    // The lambda captures nothing and takes all it needs as parameters: those live in the
    // coroutine's frame, while captures would die with the temporary lambda at its first
    // suspension.
    [](DevicePhotosSession &s, QUrl url, std::optional<std::optional<QImage>> &into) -> QCoro::Task<> {
        into = co_await s.thumbnail(url);
    }(*session, session->itemURL(QStringLiteral("/photos/100APPLE/IMG_0001.JPG")), thumbnail);
    ASSERT_TRUE(waitUntil([&] { return thumbnail.has_value(); }, 60000));
    ASSERT_TRUE(thumbnail->has_value()) << "the photo's embedded thumbnail";
    EXPECT_EQ((*thumbnail)->size(), QSize(160, 120));

    const auto removal = session->remove(QStringLiteral("/photos/100APPLE/IMG%203%23.JPG"), false);
    ASSERT_TRUE(settles(removal));
    ASSERT_TRUE(removal.result()) << removal.result().error().description().toStdString();
    EXPECT_FALSE(QFileInfo::exists(roll("DCIM/100APPLE/IMG 3#.JPG")));
    EXPECT_EQ(listed(QStringLiteral("/photos")).size(), 3) << "the next listing is what the camera has now";

    // After close the copies are gone, and the camera opens again for the next one.
    session->close();
    // Asked without a new listing, so the session must open the camera and find the file by
    // itself.
    const auto again = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(settles(again));
    ASSERT_TRUE(again.result()) << again.result().error().description().toStdString();
    EXPECT_EQ(readAll(again.result()->toLocalFile()), readAll(roll("DCIM/100APPLE/IMG_0001.JPG")));
    // One for the photo fetched twice, one for the movie and one after close: 1 + 1 + 1. The
    // thumbnail adds none, and closing does not reset the count.
    EXPECT_EQ(session->cameraDownloads(), 3);
}

TEST_F(DevicePhotosGphotoTest, LocationsAreReadFromTheStartOfEachPhoto)
{
    SKIP_WITHOUT_TOOLS();
    QByteArray oracle;
    // With -n and -s3 exiftool prints bare numbers, such as "48.8566 2.3522", which split into
    // latitude and longitude.
    ASSERT_TRUE(run("exiftool", {"-n", "-s3", "-GPSPosition", roll("DCIM/100APPLE/IMG_0001.JPG")}, &oracle));
    const QStringList parts = QString::fromUtf8(oracle).split(u' ', Qt::SkipEmptyParts);
    ASSERT_EQ(parts.size(), 2);

    const QList<FileItem> items = listed(QStringLiteral("/photos"));
    EXPECT_TRUE(session->coordinates().isEmpty()) << "a listing carries no position";
    bool done = false;
    [](DevicePhotosSession &s, QList<QUrl> urls, bool &done) -> QCoro::Task<> {
        co_await s.readLocations(urls);
        done = true;
    }(*session, FileItem::urls(items), done);
    ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
    const QUrl photo = session->itemURL(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(session->coordinates().contains(photo));
    // Compared with a tolerance because EXIF stores positions as fractions.
    EXPECT_NEAR(session->coordinates()[photo].latitude, parts[0].toDouble(), 1e-6);
    EXPECT_NEAR(session->coordinates()[photo].longitude, parts[1].toDouble(), 1e-6);
    // Items without a position get no entry at all, instead of one holding zeros.
    EXPECT_FALSE(session->coordinates().contains(session->itemURL(QStringLiteral("/photos/100APPLE/IMG_0001.MOV"))));
    EXPECT_FALSE(session->coordinates().contains(session->itemURL(QStringLiteral("/photos/Roll/TOP.JPG"))));
    EXPECT_EQ(listed(QStringLiteral("/photos")).size(), 4);
    EXPECT_TRUE(session->coordinates().contains(photo)) << "a later listing keeps what was read";
}

TEST_F(DevicePhotosGphotoTest, ACameraThatGoesAwayEndsItsSession)
{
    SKIP_WITHOUT_TOOLS();
    ASSERT_EQ(listed(QStringLiteral("/photos")).size(), 4);
    // Removing the folder stands in for unplugging. The listing before it makes the photo known,
    // so the failure comes from the lost camera and not from an unknown item.
    ASSERT_TRUE(QDir(roll.path()).removeRecursively());
    const auto copy = session->download(QStringLiteral("/photos/100APPLE/IMG_0001.JPG"));
    ASSERT_TRUE(settles(copy));
    ASSERT_FALSE(copy.result());
    EXPECT_EQ(copy.result().error().deviceError(), DeviceError::disconnected());
    EXPECT_FALSE(session->hasCamera());
    // No wait follows, so the future must come back already finished.
    const auto later = camera->mediaFiles();
    ASSERT_TRUE(later.isFinished()) << "a removed camera's jobs fail at once";
    EXPECT_EQ(later.result().error().kind, platform::CameraError::Kind::removed);
}

TEST(CameraPorts, SerialsAreReadFromTheUsbDeviceAtThePortsBusAndDeviceNumbers)
{
    TempTree sys;
    // The files hold "1" and "7" with a newline while the port says "001,007", so the two are
    // matched as numbers and not as text.
    sys.file("bus/usb/devices/1-1/busnum", "1\n");
    sys.file("bus/usb/devices/1-1/devnum", "7\n");
    sys.file("bus/usb/devices/1-1/serial", "00008030001A35E23C38802E\n");
    sys.file("bus/usb/devices/1-2/busnum", "1\n");
    sys.file("bus/usb/devices/1-2/devnum", "8\n");
    // An interface folder beside the devices has no busnum or devnum and must not disturb the
    // search.
    sys.dir("bus/usb/devices/1-1:1.0");
    const struct {
        const char *port;
        const char *serial;
    } cases[] = {
        {"usb:001,007", "00008030001A35E23C38802E"},
        {"usb:001,008", ""}, // a device without a serial
        {"usb:002,007", ""},
        {"usb:", ""},
        {"disk:/media/card", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(platform::usbSerialForPort(sys.path(), QString::fromLatin1(c.port)), QString::fromLatin1(c.serial));
    }
}

TEST(CameraPorts, DiskCamerasAreNamedBySerialAndAbsoluteFolder)
{
    // Of five entries two survive: the second has no serial, B2 has a relative folder and C3 has
    // no "=". The blanks around D4 and its folder are trimmed.
    const QList<platform::CameraInfo> cameras =
        platform::diskCamerasFromText(QStringLiteral("A1=/tmp/roll; =/tmp/x;B2=relative;C3;D4 = /srv/photos "));
    ASSERT_EQ(cameras.size(), 2);
    // The extra parentheses keep the commas in the braces from being read as macro arguments.
    EXPECT_EQ(cameras[0], (platform::CameraInfo {"disk:/tmp/roll", "Directory Browse", "A1"}));
    EXPECT_EQ(cameras[1], (platform::CameraInfo {"disk:/srv/photos", "Directory Browse", "D4"}));
}

TEST(CameraScans, StoppingWaitsForTheScanInFlightAndLaterScansLoadNoDriver)
{
    // The app stops scanning as it quits: a scan still loading drivers then would unload them
    // while the exit handlers run.
    TempTree sys;
    const std::shared_ptr<platform::CameraBrowser> browser = platform::CameraBrowser::gphoto(sys("no-sys"));
    const QFuture<QList<platform::CameraInfo>> inFlight = browser->scan();
    // Nothing waits between this call and the check below it, so stopScanning itself has to block
    // until the scan is done.
    browser->stopScanning();
    EXPECT_TRUE(inFlight.isFinished()) << "stopping returned while a scan still ran";

    TempTree folder;
    qputenv("WRENFOLD_DISK_CAMERAS", (kSerial + u'=' + folder.path()).toUtf8());
    const QFuture<QList<platform::CameraInfo>> later = browser->scan();
    ASSERT_TRUE(settles(later));
    qunsetenv("WRENFOLD_DISK_CAMERAS");
    // Folders named by the environment need no driver search, so they are still answered.
    ASSERT_EQ(later.result().size(), 1);
    EXPECT_EQ(later.result().first().port, "disk:" + folder.path());
}
