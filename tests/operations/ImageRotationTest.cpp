// Turning pictures in place: the turn by corner colours, the refusals that leave the file as it
// was, the orientation tag, undo and redo, and what the file keeps; on real files made with Qt.

#include "operations/ImageRotation.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;

namespace {

QUrl local(const QString &path) { return platform::fileUrl(path); }

const QColor kCorners[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow}; // top-left, top-right, bottom-left, bottom-right

/// A picture whose four quarters have the four corner colours.
QImage quarters(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, kCorners[0]);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, kCorners[1]);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, kCorners[2]);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, kCorners[3]);
    return image;
}

/// The index of the corner colour nearest to `color` (JPEG shifts colours a little).
int nearestCorner(QColor color)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < 4; ++i) {
        const int distance = std::abs(color.red() - kCorners[i].red()) + std::abs(color.green() - kCorners[i].green())
            + std::abs(color.blue() - kCorners[i].blue());
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

/// The corner colours of the picture as shown (orientation applied), as indexes of kCorners.
QList<int> shownCorners(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    return {nearestCorner(image.pixelColor(0, 0)), nearestCorner(image.pixelColor(w, 0)),
            nearestCorner(image.pixelColor(0, h)), nearestCorner(image.pixelColor(w, h))};
}

QList<int> turnedCorners(const QList<int> &corners, bool clockwise)
{
    // Clockwise the left column becomes the top row; counter-clockwise the right one does.
    return clockwise ? QList<int>{corners[2], corners[0], corners[3], corners[1]}
                     : QList<int>{corners[1], corners[3], corners[0], corners[2]};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString mimeOf(const QString &path)
{
    return QString::fromUtf8(test::run(QStringLiteral("file"), {QStringLiteral("-b"), QStringLiteral("--mime-type"), path}).out).trimmed();
}

/// Two 1×1 frames of an animation.
QByteArray twoFrameGif()
{
    const QByteArray header("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19);
    const QByteArray frame("!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 23);
    return header + frame + frame + QByteArray(";");
}

/// A BMP header that declares 20000 × 20000 pixels and holds none of them.
QByteArray hugeBmpHeader()
{
    QByteArray bytes(54, '\0');
    auto put32 = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 20000);
    put32(22, 20000);
    bytes[26] = 1;  // planes
    bytes[28] = 24; // bits a pixel
    return bytes;
}

/// A JPEG whose EXIF orientation says "turn it clockwise to show it" (6).
QByteArray jpegWithOrientation6(const QImage &image)
{
    QByteArray jpeg = encoded(image, "JPEG");
    const QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08"              // big-endian TIFF header, IFD at 8
                          "\x00\x01"                                 // one entry
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00" // orientation, SHORT, 1, 6
                          "\x00\x00\x00\x00",                        // no next IFD
                          26);
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    jpeg.insert(2, app1);
    return jpeg;
}

class ImageRotationTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    }
    void TearDown() override
    {
        ImageRotation::setBeforeReplaceForTesting({});
        test::drainPools();
        platform::AlertService::shared().setTestAnswerer({});
    }

    static void rotate(const QString &path, bool clockwise, platform::UndoManager *undo = nullptr)
    {
        bool done = false;
        auto run = [&done](QCoro::Task<> task) -> QCoro::Task<> {
            co_await std::move(task);
            done = true;
        };
        QCoro::Task<> driving = run(ImageRotation::rotate(local(path), clockwise, undo));
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 30000)) << "the rotation hung";
        QCoreApplication::processEvents(); // the undo manager closes the turn's group
    }

    /// The hidden files a rotation may leave, as find lists them.
    QString leftovers() const
    {
        return QString::fromUtf8(
            test::run(QStringLiteral("find"), {tree.path(), QStringLiteral("-name"), QStringLiteral(".wrenfold-partial-*")}).out);
    }

    TempTree tree;
};

TEST_F(ImageRotationTest, canRotateGoesByTheExtensionOfALocalFile)
{
    EXPECT_TRUE(ImageRotation::canRotate(local(QStringLiteral("/x/a.jpg"))));
    EXPECT_TRUE(ImageRotation::canRotate(local(QStringLiteral("/x/a.PNG"))));
    EXPECT_TRUE(ImageRotation::canRotate(local(QStringLiteral("/x/a.svg"))));
    EXPECT_FALSE(ImageRotation::canRotate(local(QStringLiteral("/x/a.txt"))));
    EXPECT_FALSE(ImageRotation::canRotate(local(QStringLiteral("/x/a.xyz"))));
    EXPECT_FALSE(ImageRotation::canRotate(local(QStringLiteral("/x/noextension"))));
    EXPECT_FALSE(ImageRotation::canRotate(QUrl(QStringLiteral("https://example.com/a.jpg"))));
}

TEST_F(ImageRotationTest, aQuarterTurnEitherWayKeepsTheFormat)
{
    struct Case {
        const char *name;
        QString fileName;
        QImage image;
        const char *format;
        bool clockwise;
    } cases[] = {
        {"a large JPEG clockwise", "photo.jpg", quarters(4000, 3000), "JPEG", true},
        {"a large JPEG counter-clockwise", "photo2.jpg", quarters(4000, 3000), "JPEG", false},
        {"a PNG with alpha clockwise", "alpha.png", quarters(40, 30, QImage::Format_ARGB32), "PNG", true},
        {"a PNG with alpha counter-clockwise", "alpha2.png", quarters(40, 30, QImage::Format_ARGB32), "PNG", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tree.file(c.fileName, encoded(c.image, c.format));
        const QString mime = mimeOf(path);
        const QList<int> before = shownCorners(path);
        rotate(path, c.clockwise);
        const QImage after(path);
        EXPECT_EQ(after.size(), c.image.size().transposed());
        EXPECT_EQ(mimeOf(path), mime);
        EXPECT_EQ(shownCorners(path), turnedCorners(before, c.clockwise));
        if (QByteArray(c.format) == "PNG") {
            EXPECT_TRUE(after.hasAlphaChannel());
        }
    }
    EXPECT_EQ(platform::beepCount(), 0);
    EXPECT_EQ(leftovers(), QString());
}

TEST_F(ImageRotationTest, whatCannotBeTurnedStaysByteForByte)
{
    const QByteArray png = encoded(quarters(40, 30), "PNG");
    struct Case {
        const char *name;
        QString fileName;
        QByteArray contents;
        bool changedMeanwhile;
        int beeps;
        int alerts;
    } cases[] = {
        {"an unknown extension", "picture.xyz", png, false, 1, 0},
        {"a .png holding text", "notes.png", "not a picture at all", false, 1, 0},
        {"an SVG, readable but not writable", "drawing.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'><rect width='20' height='15' fill='red'/></svg>", false, 1, 0},
        {"a size above the limit", "huge.bmp", hugeBmpHeader(), false, 1, 0},
        {"a file changed while it was turned", "changing.png", png, true, 1, 0},
        {"an animation of two frames", "anim.gif", twoFrameGif(), false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        const QString path = tree.file(c.fileName, c.contents);
        ImageRotation::setBeforeReplaceForTesting(c.changedMeanwhile ? std::function<void(const QString &)>([](const QString &at) {
            QFile file(at);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("+");
        })
                                                                     : std::function<void(const QString &)>());
        rotate(path, true);
        EXPECT_EQ(readAll(path), c.changedMeanwhile ? c.contents + "+" : c.contents);
        EXPECT_EQ(platform::beepCount(), c.beeps);
        const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
        ASSERT_EQ(alerts.size(), c.alerts);
        if (c.alerts > 0) {
            EXPECT_EQ(alerts[0].title, QStringLiteral("“anim.gif” can’t be rotated"));
            EXPECT_EQ(alerts[0].message, QStringLiteral("It holds several pictures, such as the frames of an animation or the pages "
                                                         "of a document. Rotating it would keep only the first one, so it was left "
                                                         "as it is."));
            EXPECT_EQ(alerts[0].style, platform::Alert::Style::Warning);
            EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
        }
    }
    EXPECT_EQ(leftovers(), QString());
}

TEST_F(ImageRotationTest, anOrientationTagIsAppliedBeforeTheTurn)
{
    const QString path = tree.file(QStringLiteral("phone.jpg"), jpegWithOrientation6(quarters(80, 60)));
    if (!test::hasProgram(QStringLiteral("file")))
        GTEST_SKIP() << "file is not installed";
    const auto described = [&] { return QString::fromUtf8(test::run(QStringLiteral("file"), {path}).out); };
    ASSERT_TRUE(described().contains(QStringLiteral("orientation=upper-right"))) << described().toStdString();
    const QList<int> shown = shownCorners(path);
    rotate(path, true);
    EXPECT_EQ(shownCorners(path), turnedCorners(shown, true));
    EXPECT_FALSE(described().contains(QStringLiteral("orientation"))) << described().toStdString();
}

TEST_F(ImageRotationTest, undoWritesTheOriginalBackAndRedoTurnsAgain)
{
    const QString path = tree.file(QStringLiteral("photo.png"), encoded(quarters(40, 30), "PNG"));
    const QString saved = tree.file(QStringLiteral("saved.png"), readAll(path));
    platform::UndoManager undo;
    rotate(path, true, &undo);
    ASSERT_EQ(undo.undoActionName(), QStringLiteral("Rotate"));
    const QByteArray turned = readAll(path);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
        EXPECT_EQ(test::run(QStringLiteral("cmp"), {path, saved}).exitCode, 0);
        EXPECT_EQ(undo.redoActionName(), QStringLiteral("Rotate"));
        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }));
        EXPECT_EQ(QImage(path).size(), QSize(30, 40));
        EXPECT_EQ(shownCorners(path), turnedCorners(shownCorners(saved), true));
    }
    undo.undo();
    ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }));
    EXPECT_EQ(test::run(QStringLiteral("cmp"), {path, saved}).exitCode, 0);
    EXPECT_EQ(platform::beepCount(), 0);

    // Without an undo manager the picture turns and nothing is registered.
    platform::UndoManager untouched;
    rotate(path, false, nullptr);
    EXPECT_EQ(QImage(path).size(), QSize(30, 40));
    EXPECT_FALSE(untouched.canUndo());
    EXPECT_EQ(leftovers(), QString());
}

TEST_F(ImageRotationTest, theFileKeepsItsModeAttributesAndLink)
{
    const QString path = tree.file(QStringLiteral("tagged.png"), encoded(quarters(40, 30), "PNG"));
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0640), 0);
    const QByteArray tags("Red\nHoliday");
    const bool hasAttributes = ::setxattr(path.toLocal8Bit().constData(), "user.xdg.tags", tags.constData(), std::size_t(tags.size()), 0) == 0;
    const QString link = tree.symlink(QStringLiteral("link.png"), path);
    rotate(link, true);
    EXPECT_EQ(QImage(path).size(), QSize(30, 40));
    EXPECT_EQ(test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), path}).out.trimmed(), QByteArray("640"));
    EXPECT_EQ(test::run(QStringLiteral("test"), {QStringLiteral("-L"), link}).exitCode, 0) << "the link stays a link";
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);
    if (!hasAttributes)
        GTEST_SKIP() << "this file system keeps no user attributes";
    QByteArray value(64, '\0');
    const ssize_t got = ::getxattr(path.toLocal8Bit().constData(), "user.xdg.tags", value.data(), std::size_t(value.size()));
    ASSERT_GT(got, 0);
    EXPECT_EQ(value.left(got), tags);
}

// Run by ImageRotationPermissions below as uid 65534, in its own process; skipped otherwise.
TEST_F(ImageRotationTest, AsNobodyChild)
{
    const QString fixture = qEnvironmentVariable("WF_ROTATION_NOBODY_FIXTURE");
    if (fixture.isEmpty())
        GTEST_SKIP() << "runs only inside ImageRotationPermissions.aFolderNobodyMayWriteKeepsThePicture";
    ASSERT_NE(::geteuid(), 0u);
    rotate(fixture + QStringLiteral("/locked/photo.png"), true);
    EXPECT_EQ(platform::beepCount(), 1);
}

TEST(ImageRotationPermissions, aFolderNobodyMayWriteKeepsThePicture)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString folder = nobody.folder() + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/photo.png");
    writeAll(path, encoded(quarters(40, 30), "PNG"));
    const QByteArray before = readAll(path);
    ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), 0666), 0);
    ASSERT_EQ(::chmod(folder.toLocal8Bit().constData(), 0755), 0);
    const test::ProcessResult child = nobody.runSelf({QStringLiteral("--gtest_filter=ImageRotationTest.AsNobodyChild")},
                                                     {{QStringLiteral("WF_ROTATION_NOBODY_FIXTURE"), nobody.folder()}});
    ASSERT_TRUE(child.finished) << "the child hung";
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("photo.png")});
}

} // namespace
