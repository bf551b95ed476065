// Turning pictures in place: the turn by corner colours, the refusals that leave the file as it
// was, the orientation tag, the metadata (also on damaged input), undo and redo, and what the
// file keeps; on real files made with Qt and tagged with exiftool.

#include "inspect/LibHeif.h"
#include "operations/ExifBlock.h"
#include "operations/HeifRotation.h"
#include "operations/ImageRotation.h"
#include "operations/RotationMetadata.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"

#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtGui/QColorSpace>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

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

/// The corner colours of `image`, as indexes of kCorners.
QList<int> cornersOf(const QImage &image)
{
    if (image.isNull())
        return {};
    const int w = image.width() - 1;
    const int h = image.height() - 1;
    return {nearestCorner(image.pixelColor(0, 0)), nearestCorner(image.pixelColor(w, 0)),
            nearestCorner(image.pixelColor(0, h)), nearestCorner(image.pixelColor(w, h))};
}

/// The corner colours of the picture as Qt shows it (orientation applied).
QList<int> shownCorners(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return cornersOf(reader.read());
}

/// Every pixel's colour, row by row, without alpha; empty for no picture.
QList<QRgb> pixelsOf(const QImage &image)
{
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels.append(image.pixel(x, y) & 0xffffff);
    }
    return pixels;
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

/// The tags exiftool reads, by group and name, in numbers; without those of the file system.
QJsonObject exiftoolTags(const QString &path)
{
    const test::ProcessResult result =
        test::run(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-n"), path});
    QJsonObject tags = QJsonDocument::fromJson(result.out).array().first().toObject();
    for (const QString &key : tags.keys()) {
        if (key == QLatin1String("SourceFile") || key.startsWith(QLatin1String("System:")) || key.startsWith(QLatin1String("ExifTool:")))
            tags.remove(key);
    }
    return tags;
}

/// The corner colours as ImageMagick shows the picture, its orientation applied.
QList<int> cornersAsImageMagickShows(const QString &path)
{
    const QString shown = path + QStringLiteral(".shown.png");
    if (test::run(QStringLiteral("convert"), {path, QStringLiteral("-auto-orient"), shown}).exitCode != 0)
        return {};
    const QImage image(shown);
    QFile::remove(shown);
    return cornersOf(image);
}

/// The JPEG with its XMP segment moved before its Exif one, where Qt no longer reads the
/// orientation (other readers do).
QByteArray withXmpFirst(const QByteArray &jpeg)
{
    QByteArray exif, xmp, rest;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF && quint8(jpeg[at + 1]) != 0xDA) {
        const qsizetype length = 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]));
        const QByteArray segment = jpeg.mid(at, length);
        if (segment.startsWith(QByteArrayLiteral("\xFF\xE1")) && segment.mid(4).startsWith("Exif"))
            exif = segment;
        else if (segment.startsWith(QByteArrayLiteral("\xFF\xE1")) && segment.mid(4).startsWith("http://ns.adobe.com/xap/1.0/"))
            xmp = segment;
        else
            rest += segment;
        at += length;
    }
    return jpeg.left(2) + xmp + exif + rest + jpeg.mid(at);
}

/// A JPEG from its first scan on: the picture itself, after every marker segment.
QByteArray fromFirstScan(const QByteArray &jpeg)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        if (quint8(jpeg[at + 1]) == 0xDA)
            return jpeg.mid(at);
        at += 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]));
    }
    return {};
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
    EXPECT_TRUE(ImageRotation::canRotate(local(QStringLiteral("/x/IMG_0001.HEIC"))));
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
        QImageReader shown(path);
        shown.setAutoTransform(true);
        const QImage after = shown.read();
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

// The photo's own data goes with it: a JPEG turned by its orientation tag keeps every byte of
// its picture, and a picture turned pixel by pixel keeps every metadata block, upright and with
// its new size. exiftool reads both files; Qt and ImageMagick show them.
TEST_F(ImageRotationTest, aTurnKeepsEveryTagOfThePicture)
{
    for (const char *program : {"exiftool", "exiv2", "convert"}) {
        if (!test::hasProgram(QLatin1String(program)))
            GTEST_SKIP() << program << " is not installed";
    }
    const QString icc = tree.file(QStringLiteral("fixtures/srgb.icc"), QColorSpace(QColorSpace::SRgb).iccProfile());
    const QStringList everything{
        QStringLiteral("-Make=ACME"), QStringLiteral("-Model=ACME Z7"), QStringLiteral("-LensModel=Wide 24mm"),
        QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"), QStringLiteral("-ExposureTime=1/125"), QStringLiteral("-FNumber=2.8"),
        QStringLiteral("-ISO=200"), QStringLiteral("-GPSLatitude=51.5014"), QStringLiteral("-GPSLatitudeRef=N"),
        QStringLiteral("-GPSLongitude=0.1419"), QStringLiteral("-GPSLongitudeRef=W"), QStringLiteral("-Artist=Ann Example"),
        QStringLiteral("-Copyright=© Ann Example"), QStringLiteral("-XMP-dc:Subject=Holiday"), QStringLiteral("-XMP-dc:Title=By the sea"),
        QStringLiteral("-ICC_Profile<=") + icc};
    const QStringList jpegOnly{QStringLiteral("-IPTC:Keywords=Holiday"), QStringLiteral("-IPTC:City=London"),
                               QStringLiteral("-Comment=Taken at low tide")};
    const auto size = [](int width, int height) {
        return QStringList{QStringLiteral("-ExifImageWidth=%1").arg(width), QStringLiteral("-ExifImageHeight=%1").arg(height),
                           QStringLiteral("-XMP-exif:ExifImageWidth=%1").arg(width), QStringLiteral("-XMP-exif:ExifImageHeight=%1").arg(height)};
    };
    const auto oriented = [](int orientation) {
        return QStringList{QStringLiteral("-Orientation#=%1").arg(orientation), QStringLiteral("-XMP-tiff:Orientation#=%1").arg(orientation)};
    };
    struct Case {
        QString name;
        QString fileName;
        const char *format;
        QStringList exiftool;  ///< what exiftool writes into Qt's encoding of the picture
        QStringList exiv2;     ///< then what exiv2 changes
        bool xmpFirst;         ///< then its XMP segment goes first
        bool byTag;            ///< turned by the orientation tag, the picture's bytes untouched
        QStringList changing;  ///< tags the turn may add or change
    };
    QList<Case> cases;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // Both byte orders of Exif.
        const QStringList order{QStringLiteral("-ExifByteOrder=") + (orientation % 2 ? QStringLiteral("MM") : QStringLiteral("II"))};
        cases.append({QStringLiteral("a JPEG of orientation %1").arg(orientation), QStringLiteral("o%1.jpg").arg(orientation), "JPEG",
                      order + oriented(orientation) + everything + jpegOnly + size(80, 60), {}, false, true, {}});
    }
    cases.append({QStringLiteral("a JPEG without Exif"), QStringLiteral("bare.jpg"), "JPEG", {}, {}, false, true, {QStringLiteral("File:ExifByteOrder")}});
    cases.append({QStringLiteral("a JPEG whose Exif has no orientation"), QStringLiteral("unoriented.jpg"), "JPEG",
                  everything + jpegOnly + size(80, 60), {}, false, true, {}});
    // Qt applies no orientation stored as a long number, so it is turned pixel by pixel as Qt
    // shows it, and stands upright for readers that would apply it.
    cases.append({QStringLiteral("a JPEG whose orientation is a long number"), QStringLiteral("long.jpg"), "JPEG",
                  everything + jpegOnly + size(80, 60), {QStringLiteral("-Mset Exif.Image.Orientation Long 6")}, false, false, {}});
    cases.append({QStringLiteral("a JPEG whose XMP comes before its Exif"), QStringLiteral("xmpfirst.jpg"), "JPEG",
                  oriented(6) + everything + jpegOnly + size(80, 60), {}, true, false, {}});
    cases.append({QStringLiteral("a PNG with text, a profile, Exif and XMP"), QStringLiteral("text.png"), "PNG",
                  everything + size(80, 60) + oriented(1) + QStringList{QStringLiteral("-PNG:Author=Ann Example"),
                  QStringLiteral("-PNG:Description=Low tide, from the pier"), QStringLiteral("-PNG:Comment=Ünïcode is kept")},
                  {}, false, false, {}});
    // libexiv2 writes a TIFF's XMP packet anew, under its own name.
    cases.append({QStringLiteral("a TIFF with Exif, XMP, IPTC and a profile"), QStringLiteral("scan.tif"), "TIFF",
                  everything + size(80, 60) + oriented(1) + QStringList{QStringLiteral("-IPTC:Keywords=Holiday")}, {}, false, false,
                  {QStringLiteral("XMP-x:XMPToolkit")}});
    // Tags libexiv2 counts among the picture's own, as a scanner or ImageMagick writes them.
    cases.append({QStringLiteral("a TIFF with the tags of its picture"), QStringLiteral("page.tif"), "TIFF",
                  everything + oriented(1) + QStringList{QStringLiteral("-IFD0:FillOrder#=1"), QStringLiteral("-PageNumber=0 1"),
                  QStringLiteral("-WhitePoint=0.3127 0.329"), QStringLiteral("-PrimaryChromaticities=0.64 0.33 0.3 0.6 0.15 0.06"),
                  QStringLiteral("-HalftoneHints=0 255"), QStringLiteral("-ResolutionUnit#=3")}, {}, false, false,
                  {QStringLiteral("XMP-x:XMPToolkit")}});
    cases.append({QStringLiteral("a WebP with Exif, XMP and a profile"), QStringLiteral("web.webp"), "WEBP",
                  everything + size(80, 60) + oriented(1), {}, false, false, {}});

    // Encodings differ in what describes the pixels rather than the picture.
    const QRegularExpression encodingTags(QStringLiteral(
        "^(File:(EncodingProcess|YCbCrSubSampling|FileSize)|IFD0:(StripOffsets|StripByteCounts|RowsPerStrip)|RIFF:.*|"
        "Composite:(ImageSize|Megapixels))$"));
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const bool clockwise = index++ % 2 == 0;
        const QString path = tree.file(c.fileName, encoded(quarters(80, 60), c.format));
        if (!c.exiftool.isEmpty()) {
            ASSERT_EQ(test::run(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-overwrite_original")} + c.exiftool + QStringList{path}).exitCode, 0);
        }
        if (!c.exiv2.isEmpty()) {
            ASSERT_EQ(test::run(QStringLiteral("exiv2"), c.exiv2 + QStringList{path}).exitCode, 0);
        }
        if (c.xmpFirst)
            writeAll(path, withXmpFirst(readAll(path)));
        const QByteArray original = readAll(path);
        const QJsonObject before = exiftoolTags(path);
        const QList<int> shown = shownCorners(path);
        ASSERT_EQ(shown.size(), 4);
        if (c.exiftool.contains(QStringLiteral("-Make=ACME"))) {
            for (const char *tag : {"IFD0:Make", "ExifIFD:DateTimeOriginal", "GPS:GPSLatitude", "XMP-dc:Subject", "ICC_Profile:ProfileDescription"})
                ASSERT_TRUE(before.contains(QLatin1String(tag))) << tag << " in the fixture";
        }

        platform::UndoManager undo;
        rotate(path, clockwise, &undo);
        EXPECT_EQ(platform::beepCount(), 0);
        const QByteArray turned = readAll(path);
        const QJsonObject after = exiftoolTags(path);
        EXPECT_EQ(shownCorners(path), turnedCorners(shown, clockwise)) << "as Qt shows it";
        EXPECT_EQ(cornersAsImageMagickShows(path), turnedCorners(shown, clockwise));

        QStringList differences;
        QStringList keys = before.keys() + after.keys();
        keys.removeDuplicates();
        for (const QString &key : keys) {
            if (key.endsWith(QLatin1String(":Orientation")) || c.changing.contains(key) || (!c.byTag && encodingTags.match(key).hasMatch()))
                continue;
            const bool size = key.endsWith(QLatin1String("Width")) || key.endsWith(QLatin1String("Height"));
            if (size && !c.byTag) {
                // Width and height change places.
                QString other = key;
                other.replace(QLatin1String("Width"), QLatin1String("#")).replace(QLatin1String("Height"), QLatin1String("Width")).replace(u'#', QLatin1String("Height"));
                if (after.value(key) != before.value(other))
                    differences.append(key + QStringLiteral(": %1 for %2").arg(after.value(key).toVariant().toString(), before.value(other).toVariant().toString()));
                continue;
            }
            if (before.value(key) != after.value(key))
                differences.append(key + QStringLiteral(": %1 → %2").arg(before.value(key).toVariant().toString(), after.value(key).toVariant().toString()));
        }
        EXPECT_EQ(differences, QStringList());
        if (c.byTag) {
            EXPECT_EQ(fromFirstScan(turned), fromFirstScan(original)) << "the picture's data is the same";
            EXPECT_FALSE(fromFirstScan(turned).isEmpty());
            if (before.contains(QStringLiteral("XMP-tiff:Orientation"))) {
                EXPECT_EQ(after.value(QStringLiteral("XMP-tiff:Orientation")), after.value(QStringLiteral("IFD0:Orientation")));
            }
        } else {
            for (const QString &key : after.keys()) {
                if (key.endsWith(QLatin1String(":Orientation"))) {
                    EXPECT_EQ(after.value(key).toInt(), 1) << key.toStdString();
                }
            }
            EXPECT_EQ(QImageReader(path).size(), QSize(60, 80));
        }
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 30000));
        EXPECT_EQ(readAll(path), original) << "undo writes the old bytes back";
    }
    EXPECT_EQ(leftovers(), QString());
}

// A TIFF of the other byte order whose bits run from the least significant: the tags come
// over in this file's order, and the new strips are written in the picture's bit order.
TEST_F(ImageRotationTest, aTiffKeepsItsBitOrderAcrossByteOrders)
{
    for (const char *program : {"exiftool", "convert"}) {
        if (!test::hasProgram(QLatin1String(program)))
            GTEST_SKIP() << program << " is not installed";
    }
    // Colours whose bytes read otherwise backwards, in a picture of four quarters.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0x12, 0x34, 0x56));
    QPainter(&picture).fillRect(0, 0, 20, 15, QColor(0xC8, 0x0A, 0x31));
    const QString png = tree.file(QStringLiteral("source.png"), encoded(picture, "PNG"));
    const QString path = tree(QStringLiteral("lsb.tif"));
    ASSERT_EQ(test::run(QStringLiteral("convert"), {png, QStringLiteral("-define"), QStringLiteral("tiff:endian=msb"), QStringLiteral("-define"),
                                                    QStringLiteral("tiff:fill-order=lsb"), QStringLiteral("-compress"), QStringLiteral("none"), path})
                  .exitCode, 0);
    ASSERT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-PageNumber=2 5"),
                                                     QStringLiteral("-Artist=Ann Example"), path}).exitCode, 0);
    const QJsonObject before = exiftoolTags(path);
    ASSERT_EQ(before.value(QStringLiteral("File:ExifByteOrder")), QStringLiteral("MM"));
    ASSERT_EQ(before.value(QStringLiteral("IFD0:FillOrder")), 2);
    ASSERT_EQ(pixelsOf(QImage(path)), pixelsOf(picture)) << "Qt reads the fixture as it was drawn";

    rotate(path, true);
    EXPECT_EQ(platform::beepCount(), 0);
    const QJsonObject after = exiftoolTags(path);
    for (const char *tag : {"IFD0:FillOrder", "IFD0:PageNumber", "IFD0:Artist", "IFD0:WhitePoint", "IFD0:PrimaryChromaticities"}) {
        EXPECT_EQ(after.value(QLatin1String(tag)), before.value(QLatin1String(tag))) << tag;
    }
    const QImage turned = picture.transformed(QTransform().rotate(90));
    EXPECT_EQ(pixelsOf(QImage(path)), pixelsOf(turned)) << "as Qt reads it";
    const QString shown = tree(QStringLiteral("shown.png"));
    ASSERT_EQ(test::run(QStringLiteral("convert"), {path, shown}).exitCode, 0);
    EXPECT_EQ(pixelsOf(QImage(shown)), pixelsOf(turned)) << "as ImageMagick reads it";
}

/// A TIFF as the plainest scanner writes it: 8 × 4 RGB pixels, uncompressed, in one strip, with
/// only the tags that lay them out (no resolution, no sample format, no planar configuration),
/// in either byte order. The left half is red, the right half blue.
QByteArray bareTiff(bool littleEndian)
{
    QByteArray bytes;
    const auto put16 = [&](quint16 value) {
        const char b[2] = {char(littleEndian ? value & 0xFF : value >> 8), char(littleEndian ? value >> 8 : value & 0xFF)};
        bytes.append(b, 2);
    };
    const auto put32 = [&](quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((value >> (littleEndian ? 8 * i : 8 * (3 - i))) & 0xFF));
    };
    bytes.append(littleEndian ? "II" : "MM");
    put16(42);
    put32(8);
    constexpr quint16 kShort = 3, kLong = 4;
    constexpr int kEntries = 9;
    const quint32 bitsAt = 8 + 2 + kEntries * 12 + 4;
    const quint32 pixelsAt = bitsAt + 6;
    const struct { quint16 tag, type; quint32 value; } entries[kEntries] = {
        {0x0100, kShort, 8}, {0x0101, kShort, 4}, {0x0102, kShort, bitsAt}, {0x0103, kShort, 1}, {0x0106, kShort, 2},
        {0x0111, kLong, pixelsAt}, {0x0115, kShort, 3}, {0x0116, kShort, 4}, {0x0117, kLong, 8 * 4 * 3},
    };
    put16(kEntries);
    for (const auto &entry : entries) {
        put16(entry.tag);
        put16(entry.type);
        put32(entry.tag == 0x0102 ? 3 : 1);
        if (entry.type == kShort && entry.tag != 0x0102) {
            put16(quint16(entry.value));
            put16(0);
        } else {
            put32(entry.value);
        }
    }
    put32(0);
    for (int i = 0; i < 3; ++i)
        put16(8);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            bytes.append(x < 4 ? QByteArray("\xFF\x00\x00", 3) : QByteArray("\x00\x00\xFF", 3));
    }
    return bytes;
}

// A turned TIFF holds the tags the file had and those that lay out its new pixels, nothing the
// encoder would add of its own: no resolution of 96 dpi, no unit, no sample format.
TEST_F(ImageRotationTest, aTiffTurnAddsNoTagTheFileDidNotHave)
{
    if (!test::hasProgram(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    // What only the encoding of the pixels decides (Qt writes its TIFFs little-endian).
    const QStringList layout{QStringLiteral("File:ExifByteOrder"), QStringLiteral("IFD0:ImageWidth"), QStringLiteral("IFD0:ImageHeight"), QStringLiteral("IFD0:StripOffsets"),
                             QStringLiteral("IFD0:RowsPerStrip"), QStringLiteral("IFD0:StripByteCounts"), QStringLiteral("File:ImageWidth"),
                             QStringLiteral("File:ImageHeight"), QStringLiteral("File:FileSize"), QStringLiteral("Composite:ImageSize"),
                             QStringLiteral("Composite:Megapixels")};
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const QString path = tree.file(littleEndian ? QStringLiteral("bare-ii.tif") : QStringLiteral("bare-mm.tif"), bareTiff(littleEndian));
        const QImage picture(path);
        ASSERT_EQ(picture.size(), QSize(8, 4)) << "Qt reads the fixture";
        const QJsonObject before = exiftoolTags(path);
        ASSERT_FALSE(before.contains(QStringLiteral("IFD0:XResolution")));

        rotate(path, littleEndian);
        EXPECT_EQ(platform::beepCount(), 0);
        const QJsonObject after = exiftoolTags(path);
        EXPECT_EQ(after.value(QStringLiteral("IFD0:ImageWidth")), 4);
        EXPECT_EQ(after.value(QStringLiteral("IFD0:ImageHeight")), 8);
        for (const QString &key : after.keys()) {
            if (!layout.contains(key)) {
                EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString() << (before.contains(key) ? " changed" : " was added");
            }
        }
        for (const QString &key : before.keys()) {
            if (!layout.contains(key)) {
                EXPECT_TRUE(after.contains(key)) << key.toStdString() << " went";
            }
        }
        EXPECT_EQ(pixelsOf(QImage(path)), pixelsOf(picture.transformed(QTransform().rotate(littleEndian ? 90 : -90))));
    }
}

// Qt reads an animated PNG as its first frame: turning that would drop the others.
TEST_F(ImageRotationTest, anAnimatedPngIsLeftAsItIs)
{
    if (!test::hasProgram(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString path = tree("moving.png");
    ASSERT_EQ(test::run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                                   QStringLiteral("-i"), QStringLiteral("testsrc=size=16x12:rate=5"), QStringLiteral("-t"),
                                                   QStringLiteral("0.6"), QStringLiteral("-f"), QStringLiteral("apng"), path})
                  .exitCode,
              0);
    const QByteArray before = readAll(path);
    rotate(path, true);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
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

// A JPEG whose orientation tag is only given a new value is written in place: the file keeps
// its inode, and so its birth ("Created") time and its hard links, through the turn, its undo
// and its redo. A file this user may not write is still replaced, as before.
TEST_F(ImageRotationTest, aTurnOfTheOrientationValueAloneKeepsTheFileItself)
{
    const std::optional<QByteArray> tagged = RotationMetadata::turnedByOrientation(encoded(quarters(40, 30), "JPEG"), true);
    ASSERT_TRUE(tagged);
    const auto statOf = [](const QString &path, const char *format) {
        return test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QString::fromLatin1(format), path}).out.trimmed();
    };
    for (const mode_t mode : {0644, 0444}) {
        SCOPED_TRACE(mode);
        const QString path = tree.file(QStringLiteral("%1.jpg").arg(mode, 0, 8), *tagged);
        const QString twin = path + QStringLiteral(".twin");
        ASSERT_EQ(::link(path.toLocal8Bit().constData(), twin.toLocal8Bit().constData()), 0);
        ASSERT_EQ(::chmod(path.toLocal8Bit().constData(), mode), 0);
        // A read-only file is one this user may not write, unless they may write any.
        const bool inPlace = ::access(path.toLocal8Bit().constData(), W_OK) == 0;
        const QByteArray inode = statOf(path, "%i");
        const QByteArray born = statOf(path, "%W");
        const QList<int> shown = shownCorners(path);
        platform::UndoManager undo;
        rotate(path, false, &undo);
        EXPECT_EQ(platform::beepCount(), 0);
        const QByteArray turned = readAll(path);
        EXPECT_EQ(shownCorners(path), turnedCorners(shown, false));
        ASSERT_EQ(turned.size(), tagged->size());
        int changed = 0;
        for (qsizetype i = 0; i < turned.size(); ++i)
            changed += turned[i] != tagged->at(i);
        EXPECT_EQ(changed, 1) << "the orientation value alone";
        EXPECT_EQ(statOf(path, "%i") == inode, inPlace);
        EXPECT_EQ(statOf(path, "%a"), QByteArray::number(mode, 8));
        EXPECT_EQ(readAll(twin) == turned, inPlace) << "a hard link sees the turn when the file is written in place";
        if (inPlace && born != "0") {
            EXPECT_EQ(statOf(path, "%W"), born) << "the file keeps its birth time";
        }
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 30000));
        EXPECT_EQ(readAll(path), *tagged);
        EXPECT_EQ(statOf(path, "%i") == inode, inPlace) << "undone in place too";
        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }, 30000));
        EXPECT_EQ(readAll(path), turned);
        EXPECT_EQ(statOf(path, "%i") == inode, inPlace);
    }

    // A change by another program just before the write leaves the file as that program left it.
    const QString path = tree.file(QStringLiteral("changing.jpg"), *tagged);
    ImageRotation::setBeforeReplaceForTesting([](const QString &at) {
        QFile file(at);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("+");
    });
    rotate(path, true);
    EXPECT_EQ(readAll(path), *tagged + "+");
    EXPECT_EQ(platform::beepCount(), 1);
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

// What a turn does to the metadata on damaged input: a file cut anywhere, or with offsets that
// point past its end, is refused or kept as it is, never read beyond its bytes.

/// The HEIC picture as libheif's own converter shows it (its rotation applied).
QImage heifShown(const QString &path)
{
    const QString shown = path + QStringLiteral(".shown.png");
    if (test::run(QStringLiteral("heif-convert"), {path, shown}).exitCode != 0)
        return {};
    const QImage image(shown);
    QFile::remove(shown);
    return image;
}

/// What heif-info says of the primary picture ("64x32").
QString heifInfoSize(const QString &path)
{
    const QString out = QString::fromUtf8(test::run(QStringLiteral("heif-info"), {path}).out);
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("image: (\\d+x\\d+)")).match(out);
    return match.captured(1);
}

/// The HEIC at `path` encoded again by libheif with its stored pixels kept and `orientation`
/// written as its rotation property, as a phone writes a photo taken sideways.
QByteArray withRotationProperty(const QString &path, heif_orientation orientation)
{
    const LibHeif *lib = LibHeif::get();
    const QByteArray bytes = readAll(path);
    heif_context *source = lib->context_alloc();
    heif_context *target = lib->context_alloc();
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    heif_encoder *encoder = nullptr;
    heif_encoding_options *options = lib->encoding_options_alloc();
    options->image_orientation = orientation;
    QByteArray written;
    const bool made = lib->context_read_from_memory_without_copy(source, bytes.constData(), size_t(bytes.size()), nullptr).code == heif_error_Ok
        && lib->context_get_primary_image_handle(source, &handle).code == heif_error_Ok
        && lib->decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code == heif_error_Ok
        && lib->context_get_encoder_for_format(target, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && lib->context_encode_image(target, image, encoder, options, nullptr).code == heif_error_Ok
        && lib->writeTo(target, written);
    if (encoder)
        lib->encoder_release(encoder);
    if (image)
        lib->image_release(image);
    if (handle)
        lib->image_handle_release(handle);
    lib->encoding_options_free(options);
    lib->context_free(target);
    lib->context_free(source);
    return made ? written : QByteArray();
}

class HeifRotationTest : public ImageRotationTest
{
public:
    void SetUp() override
    {
        for (const char *program : {"heif-enc", "heif-info", "heif-convert", "exiftool"}) {
            if (!test::hasProgram(QString::fromLatin1(program)))
                GTEST_SKIP() << program << " is not installed";
        }
        ASSERT_TRUE(LibHeif::get()) << "libheif cannot be loaded";
        ImageRotationTest::SetUp();
    }

    /// A 64 × 32 HEIC made by heif-enc from a JPEG with a camera's Exif.
    QString heic(const QString &name) const
    {
        const QString jpeg = tree.file(name + QStringLiteral(".jpg"), encoded(quarters(64, 32), "JPEG"));
        const QString icc = tree.file(name + QStringLiteral(".icc"), QColorSpace(QColorSpace::DisplayP3).iccProfile());
        EXPECT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=ACME"),
                                                         QStringLiteral("-Artist=Ada"), QStringLiteral("-icc_profile<=") + icc, jpeg}).exitCode, 0);
        const QString path = tree.path() + QLatin1Char('/') + name + QStringLiteral(".heic");
        EXPECT_EQ(test::run(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("95"), QStringLiteral("-o"), path, jpeg}).exitCode, 0);
        QFile::remove(jpeg);
        EXPECT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                         QStringLiteral("-XMP-dc:Title=Harbour"), path}).exitCode, 0);
        return path;
    }
};

// A HEIC without a rotation property (heif-enc writes none) is encoded again with its pixels
// turned: heif-info sees the new size, exiftool the camera's tags, the XMP and the colour
// profile, and undo gives the original
// bytes back, redo the turn again.
TEST_F(HeifRotationTest, aHeicIsTurnedBothWaysKeepingItsExifWithUndoAndRedo)
{
    const QString path = heic(QStringLiteral("photo"));
    const QByteArray original = readAll(path);
    ASSERT_TRUE(HeifRotation::isHeif(original));
    ASSERT_EQ(heifInfoSize(path), QStringLiteral("64x32"));
    const QList<int> before = cornersOf(heifShown(path));
    ASSERT_EQ(before, (QList<int>{0, 1, 2, 3}));
    const QString profile = exiftoolTags(path).value(QStringLiteral("ICC_Profile:ProfileDescription")).toString();
    ASSERT_FALSE(profile.isEmpty()) << "heif-enc keeps the JPEG's colour profile";

    platform::UndoManager undo;
    for (const bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise);
        rotate(path, clockwise, &undo);
        EXPECT_EQ(platform::beepCount(), 0);
        EXPECT_EQ(heifInfoSize(path), QStringLiteral("32x64"));
        EXPECT_EQ(cornersOf(heifShown(path)), turnedCorners(before, clockwise));
        const QJsonObject tags = exiftoolTags(path);
        EXPECT_EQ(tags.value(QStringLiteral("IFD0:Make")).toString(), QStringLiteral("ACME"));
        EXPECT_EQ(tags.value(QStringLiteral("IFD0:Artist")).toString(), QStringLiteral("Ada"));
        EXPECT_EQ(tags.value(QStringLiteral("IFD0:Orientation")).toInt(1), 1);
        EXPECT_EQ(tags.value(QStringLiteral("XMP-dc:Title")).toString(), QStringLiteral("Harbour"));
        EXPECT_EQ(tags.value(QStringLiteral("ICC_Profile:ProfileDescription")).toString(), profile);
        EXPECT_EQ(mimeOf(path), QStringLiteral("image/heic"));
        const QByteArray turned = readAll(path);

        ASSERT_EQ(undo.undoActionName(), QStringLiteral("Rotate"));
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 30000));
        EXPECT_EQ(readAll(path), original);
        undo.redo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canUndo() && !undo.canRedo(); }, 30000));
        EXPECT_EQ(cornersOf(heifShown(path)), turnedCorners(before, clockwise));
        EXPECT_EQ(heifInfoSize(path), QStringLiteral("32x64"));
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 30000));
        EXPECT_EQ(readAll(path), original);
    }
    EXPECT_EQ(leftovers(), QString());
}

// A photo that already says how it is turned (a rotation property) only gets a new value
// there: one byte changes, the picture data stays as it was encoded, the file keeps its inode.
TEST_F(HeifRotationTest, aRotationPropertyIsGivenANewValueAlone)
{
    const QString plain = heic(QStringLiteral("plain"));
    const QList<int> stored = cornersOf(heifShown(plain));
    struct Case {
        heif_orientation orientation;
        bool clockwise;
    } cases[] = {
        {heif_orientation_rotate_90_cw, true},
        {heif_orientation_rotate_90_cw, false},
        {heif_orientation_rotate_180, true},
        {heif_orientation_rotate_90_cw_then_flip_horizontally, true},
        {heif_orientation_rotate_90_cw_then_flip_horizontally, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << (c.clockwise ? " clockwise" : " counter-clockwise"));
        const QByteArray made = withRotationProperty(plain, c.orientation);
        ASSERT_FALSE(made.isEmpty());
        ASSERT_TRUE(HeifRotation::turnedByRotation(made, c.clockwise));
        const QString path = tree.file(QStringLiteral("turned%1.heic").arg(n++), made);
        const QList<int> shown = cornersOf(heifShown(path));
        ASSERT_EQ(shown.size(), 4);
        ASSERT_NE(shown, stored);
        const auto inodeOf = [](const QString &at) {
            struct stat status {};
            return ::stat(at.toLocal8Bit().constData(), &status) == 0 ? status.st_ino : ino_t(0);
        };
        const ino_t inode = inodeOf(path);
        platform::UndoManager undo;
        rotate(path, c.clockwise, &undo);
        EXPECT_EQ(platform::beepCount(), 0);
        EXPECT_EQ(cornersOf(heifShown(path)), turnedCorners(shown, c.clockwise));
        const QByteArray turned = readAll(path);
        ASSERT_EQ(turned.size(), made.size());
        int changed = 0;
        for (qsizetype i = 0; i < turned.size(); ++i)
            changed += turned[i] != made[i];
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(inodeOf(path), inode);
        undo.undo();
        ASSERT_TRUE(test::waitUntil([&] { return undo.canRedo(); }, 30000));
        EXPECT_EQ(readAll(path), made);
    }
    // A cut file's boxes are never read past their end (the sanitizer builds see it).
    const QByteArray made = withRotationProperty(plain, heif_orientation_rotate_90_cw);
    for (qsizetype cut = 0; cut < made.size(); cut += 3)
        (void)HeifRotation::turnedByRotation(made.left(cut), true);
    EXPECT_FALSE(HeifRotation::turnedByRotation(made.left(made.size() - 1), true));
}

TEST(RotationMetadata, TheEightOrientationsTurnAndTurnBack)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        QList<int> seen{orientation};
        int turned = orientation;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(RotationMetadata::turnedOrientation(RotationMetadata::turnedOrientation(turned, true), false), turned);
            turned = RotationMetadata::turnedOrientation(turned, true);
            seen.append(turned);
        }
        EXPECT_EQ(turned, orientation) << "four quarter turns are a whole one";
        EXPECT_EQ(QSet<int>(seen.cbegin(), seen.cend()).size(), 4) << "each quarter shows it another way";
        // A turn keeps a mirrored picture mirrored: 2, 4, 5 and 7 stay among themselves.
        const bool mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
        for (int value : seen)
            EXPECT_EQ(value == 2 || value == 4 || value == 5 || value == 7, mirrored) << value;
    }
}

TEST(RotationMetadata, ACutFileIsNeverReadPastItsEnd)
{
    if (!test::hasProgram(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    test::TempTree tree;
    const QImage image = quarters(24, 16);
    const QImage turned = image.transformed(QTransform().rotate(90));
    struct Fixture {
        const char *format;
        const char *name;
    } fixtures[] = {{"jpeg", "a.jpg"}, {"png", "a.png"}, {"webp", "a.webp"}};
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.format);
        const QString path = tree.file(QString::fromLatin1(f.name), encoded(image, f.format));
        ASSERT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"),
                                                         QStringLiteral("-Make=ACME"), QStringLiteral("-ExifImageWidth=24"),
                                                         QStringLiteral("-XMP-dc:Subject=Sea"), QStringLiteral("-XMP-tiff:Orientation#=6"), path})
                      .exitCode,
                  0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        const QByteArray pixels = encoded(turned, f.format);
        for (qsizetype length = 0; length <= whole.size(); ++length) {
            const QByteArray cut = whole.left(length);
            if (QByteArray(f.format) == "jpeg") {
                const std::optional<QByteArray> tagged = RotationMetadata::turnedByOrientation(cut, true);
                if (tagged) {
                    EXPECT_TRUE(tagged->startsWith("\xFF\xD8")) << length;
                }
            }
            const std::optional<QByteArray> carried = RotationMetadata::carried(f.format, cut, pixels, turned.size());
            if (length == whole.size()) {
                EXPECT_TRUE(carried.has_value()) << "the whole file carries";
            }
        }
    }
}

TEST(RotationMetadata, ExifOffsetsPastTheEndAreNotFollowed)
{
    // Big-endian header; the first directory at `first`, with `count` entries.
    const auto block = [](quint32 first, quint16 count, QByteArray entries) {
        QByteArray bytes = QByteArrayLiteral("MM\0*");
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((first >> shift) & 0xff));
        bytes.append(char(count >> 8)).append(char(count & 0xff)).append(entries).append(4, '\0');
        return bytes;
    };
    const QByteArray exifPointerPastTheEnd("\x87\x69\0\x04\0\0\0\x01\x7f\xff\xff\xf0", 12);
    const QByteArray orientationAsText("\x01\x12\0\x02\0\0\0\x02" "6\0\0\0", 12);
    struct Case {
        const char *name;
        QByteArray tiff;
        bool reads;
        std::optional<int> orientation;
    } cases[] = {
        {"no header", QByteArrayLiteral("JUNKJUNKJUNK"), false, std::nullopt},
        {"the first directory past the end", block(0x7ffffff0, 0, {}), false, std::nullopt},
        {"more entries than there are bytes", block(8, 0xffff, {}), false, std::nullopt},
        {"the Exif directory past the end", block(8, 1, exifPointerPastTheEnd), true, std::nullopt},
        {"an orientation written as text", block(8, 1, orientationAsText), true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ExifBlock> parsed = ExifBlock::parse(c.tiff);
        ASSERT_EQ(parsed.has_value(), c.reads);
        EXPECT_EQ(ExifBlock::upright(c.tiff, QSize(16, 24)).size(), c.tiff.size()) << "kept, only changed in place";
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->orientation(), c.orientation);
        parsed->setPixelSize(QSize(16, 24));
        EXPECT_EQ(parsed->bytes(), c.tiff) << "nothing it could follow to change";
        const bool tagged = parsed->hasOrientationTag();
        EXPECT_EQ(parsed->setOrientation(3), !tagged) << "a tag of another shape is left alone";
    }
}

} // namespace
