/*
 * Checks what ImageMetadata and VideoMetadata read from files and the texts they make of the
 * values. Table tests cover the formatting. Most others create files with tools such as convert,
 * exiftool, exiv2 and ffmpeg, read them with the code under test and compare the result with what
 * another program or Qt reports, so the expected values do not come from our own reader. A test or
 * a part of it is skipped when its tools are not installed. The helpers at the top run the tools
 * and bring their JSON into comparable form.
 */
#include "PreviewFixtures.h"

#include "inspect/ImageMetadata.h"
#include "inspect/VideoMetadata.h"
#include "platform/Paths.h"
#include "search/ImageMetadataTexts.h"
#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtGui/QColorSpace>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using namespace wf;

namespace {

// exiftool prints an array with one object per file, while ffprobe prints a single object; both
// end up as one object here. Output that is not JSON gives an empty object, so each value looked
// up in it is undefined. An array must have at least one element, as first() needs one.
QJsonObject toolJson(const QString &program, const QStringList &arguments)
{
    const test::ProcessResult result = test::run(program, arguments);
    const QJsonDocument document = QJsonDocument::fromJson(result.out);
    if (document.isArray())
        return document.array().first().toObject();
    return document.object();
}

bool tool(const QString &program, const QStringList &arguments)
{
    return test::run(program, arguments).exitCode == 0;
}

// A type of nullopt leaves the item untyped, which the load tests need. The item is marked as a
// file, so a test that wants a folder sets isDirectory again afterwards.
FileItem itemOf(const QString &path, std::optional<QString> type)
{
    FileItem item = FileItem::placeholderFor(platform::fileUrl(path));
    item.isDirectory = false;
    item.utType = type ? Boxed<QString>(*type) : Boxed<QString>();
    return item;
}

// exiftool writes a value that looks like a number without quotes even for a text tag, so a number
// is turned back into text: 0.3 becomes "0.3". A tag that is absent gives nullopt and thus equals
// an unset field.
std::optional<QString> textOf(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    return std::nullopt;
}

} // namespace

TEST(ImageMetadataTexts, NumbersAndCameras)
{
    struct NumberCase {
        double value;
        std::optional<QString> expected;
    };
    // Whole numbers get no decimals and others get one. The choice depends on the value before
    // rounding: 0.04 becomes "0.0", not "0". 1e300 is finite but too large to show, so it gives
    // nothing, as infinity and NaN do.
    const NumberCase numbers[] = {
        {50, QStringLiteral("50")}, {2.8, QStringLiteral("2.8")}, {0.04, QStringLiteral("0.0")}, {-2, QStringLiteral("-2")},
        {4.2, QStringLiteral("4.2")}, {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt}, {1e300, std::nullopt},
    };
    for (const NumberCase &c : numbers)
        EXPECT_EQ(metadataNumberText(c.value), c.expected) << c.value;

    struct CameraCase {
        std::optional<QString> make, model, expected;
    };
    // Both parts are trimmed and compared without regard to case: "ACME " is already in "acme z7",
    // so the model stands alone, in its own spelling. "ACME CORPORATION" is not in "ACME Z7", so
    // the two are joined even though a word repeats.
    const CameraCase cameras[] = {
        {QStringLiteral("ACME "), QStringLiteral("acme z7"), QStringLiteral("acme z7")},
        {QStringLiteral("Acme"), QStringLiteral("Z9"), QStringLiteral("Acme Z9")},
        {QStringLiteral(" Acme "), std::nullopt, QStringLiteral("Acme")},
        {std::nullopt, QStringLiteral("Z9"), QStringLiteral("Z9")},
        {QStringLiteral("ACME CORPORATION"), QStringLiteral("ACME Z7"), QStringLiteral("ACME CORPORATION ACME Z7")},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const CameraCase &c : cameras)
        EXPECT_EQ(cameraName(c.make, c.model), c.expected) << c.make.value_or(QString()).toStdString();
}

TEST(ImageMetadata, ShutterTexts)
{
    struct Case {
        std::optional<double> shutter;
        std::optional<QString> expected;
    };
    // Up to 0.25 the text is a fraction with the rounded reciprocal: 1 / 0.004 = 250 gives "1/250
    // s". Above that it is seconds with one decimal, so 1/3 gives "0.3 s". 1e-300 is positive and
    // finite, but its reciprocal of 1e300 is too large to show.
    const Case cases[] = {
        {0.004, QStringLiteral("1/250 s")}, {0.25, QStringLiteral("1/4 s")}, {0.3, QStringLiteral("0.3 s")},
        {1.0 / 3, QStringLiteral("0.3 s")}, {0.6, QStringLiteral("0.6 s")}, {0.8, QStringLiteral("0.8 s")}, {1, QStringLiteral("1 s")},
        {2.5, QStringLiteral("2.5 s")}, {0, std::nullopt}, {-1, std::nullopt}, {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt}, {1e-300, std::nullopt}, {1e300, std::nullopt},
    };
    for (const Case &c : cases) {
        ImageMetadata metadata;
        metadata.shutter = c.shutter;
        // The -99 only labels a failure for a case without a value.
        EXPECT_EQ(metadata.shutterText(), c.expected) << c.shutter.value_or(-99);
    }
}

TEST(VideoMetadata, Texts)
{
    struct RateCase {
        std::optional<double> rate;
        std::optional<QString> expected;
    };
    // Rates are rounded to two decimals and then lose trailing zeros: 30000 / 1001 = 29.97003
    // gives "29.97", 24.999 gives 25.00 and so "25", and 30.004 gives "30". Zero, negative and
    // non-finite rates have no text.
    const RateCase rates[] = {
        {29.97, QStringLiteral("29.97 fps")}, {30000.0 / 1001, QStringLiteral("29.97 fps")}, {23.976, QStringLiteral("23.98 fps")},
        {24, QStringLiteral("24 fps")}, {24.999, QStringLiteral("25 fps")}, {59.94, QStringLiteral("59.94 fps")},
        {30.004, QStringLiteral("30 fps")}, {0, std::nullopt}, {std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt}, {-1, std::nullopt},
    };
    for (const RateCase &c : rates)
        EXPECT_EQ(VideoMetadata::frameRateText(c.rate), c.expected) << c.rate.value_or(-99);

    struct DurationCase {
        std::optional<double> seconds;
        std::optional<QString> expected;
    };
    // The seconds are rounded before they are split into hours and minutes. 3599.5 becomes 3600
    // and shows "1:00:00"; rounding after the split would give 60 seconds in the last place. 3725
    // is 3600 + 2 × 60 + 5, hence "1:02:05", with minutes padded only when there are hours.
    const DurationCase durations[] = {
        {9.4, QStringLiteral("0:09")}, {75, QStringLiteral("1:15")}, {3599.4, QStringLiteral("59:59")}, {3599.5, QStringLiteral("1:00:00")},
        {3600, QStringLiteral("1:00:00")}, {3725, QStringLiteral("1:02:05")}, {0, std::nullopt}, {-1, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt}, {std::nan(""), std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const DurationCase &c : durations)
        EXPECT_EQ(VideoMetadata::durationText(c.seconds), c.expected) << c.seconds.value_or(-99);

    // Packs four characters with the first in the highest byte. Each goes through quint8 first,
    // because char may be signed: \x8e would otherwise become negative and its sign bits would
    // overwrite the three characters before it.
    const auto code = [](const char *text) {
        return (quint32(quint8(text[0])) << 24) | (quint32(quint8(text[1])) << 16) | (quint32(quint8(text[2])) << 8) | quint8(text[3]);
    };
    EXPECT_EQ(VideoMetadata::fourCharCodeText(code("hev1")), QStringLiteral("hev1"));
    EXPECT_EQ(VideoMetadata::fourCharCodeText(code("    ")), QString::number(code("    "))) << "spaces only: the number";
    // The byte 0x8e is é in Mac OS Roman but a control character in Latin-1, so this case tells
    // the two decodings apart.
    EXPECT_EQ(VideoMetadata::fourCharCodeText(code("abc\x8e")), QStringLiteral("abcé")) << "Mac OS Roman";
    EXPECT_EQ(VideoMetadata::codecName(code("ap4x")), QStringLiteral("ProRes"));
    EXPECT_EQ(VideoMetadata::codecName(code("muxa")), QStringLiteral("HEVC with Alpha"));
}

// Every image fixture read as exiftool reads it, field by field, and the Exif values as exiv2
// prints them.
TEST(ImageMetadata, ReadsWhatExiftoolReads)
{
    if (!test::hasProgram(QStringLiteral("exiftool")) || !test::hasProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    test::TempTree tree;
    // The profile comes from Qt, so the test does not depend on a profile file being installed.
    const QString icc = tree("srgb.icc");
    {
        // The inner scope closes the file, which writes out its buffer before exiftool reads it.
        QFile file(icc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QColorSpace(QColorSpace::SRgb).iccProfile());
    }
    struct Fixture {
        QString path;
        bool tagged;
        bool profile;
    };
    QList<Fixture> fixtures;
    // Makes one image and, if asked, adds Exif tags and the colour profile. A format that this
    // convert cannot write is left out of the list instead of failing the test; the count below
    // limits how many may be left out.
    const auto make = [&](const QString &name, const QStringList &convertArguments, bool tagged, bool profile) {
        const QString path = tree(name);
        if (!tool(QStringLiteral("convert"), convertArguments + QStringList{path}))
            return;
        // With -overwrite_original exiftool leaves no backup file next to the image.
        if (tagged)
            tool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=ACME "),
                                               QStringLiteral("-Model=ACME Z7"), QStringLiteral("-LensModel=Wide 24mm"), QStringLiteral("-ISO=100"),
                                               QStringLiteral("-FocalLength=50"), QStringLiteral("-FNumber=1.8"), QStringLiteral("-ExposureTime=0.004"),
                                               QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"), path});
        // The <= form makes exiftool take the tag's value from the named file.
        if (profile)
            tool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-ICC_Profile<=") + icc, path});
        fixtures.append({path, tagged, profile});
    };
    const QStringList photo{QStringLiteral("-size"), QStringLiteral("120x80"), QStringLiteral("gradient:red-blue")};
    make(QStringLiteral("photo.jpg"), photo, true, true);
    make(QStringLiteral("plain.jpg"), photo, false, false);
    make(QStringLiteral("photo.png"), photo, true, true);
    make(QStringLiteral("photo.tif"), photo, true, false);
    make(QStringLiteral("photo.webp"), photo, true, false);
    make(QStringLiteral("gray16.png"), QStringList{QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:"), QStringLiteral("-depth"),
                                                   QStringLiteral("16"), QStringLiteral("-colorspace"), QStringLiteral("Gray")}, false, false);
    make(QStringLiteral("cmyk.jpg"), photo + QStringList{QStringLiteral("-colorspace"), QStringLiteral("CMYK")}, false, false);
    // HEIC goes through its own encoder from a PNG, and its tags are written afterwards. Without
    // heif-enc the other formats are still compared.
    if (test::hasProgram(QStringLiteral("heif-enc"))) {
        const QString png = tree("for-heic.png");
        tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:green"), png});
        if (tool(QStringLiteral("heif-enc"), {QStringLiteral("-o"), tree("photo.heic"), png})) {
            tool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Make=ACME"), QStringLiteral("-Model=Z7"),
                                               QStringLiteral("-ISO=200"), tree("photo.heic")});
            fixtures.append({tree("photo.heic"), true, false});
        }
    }
    // convert should give seven images, and HEIC may add one. The floor lets a build without one
    // of the formats pass, but keeps the loop below from passing with hardly anything to compare.
    ASSERT_GE(fixtures.size(), 6);
    for (const Fixture &fixture : fixtures) {
        SCOPED_TRACE(fixture.path.toStdString());
        const std::optional<ImageMetadata> ours = ImageMetadata::read(platform::fileUrl(fixture.path));
        ASSERT_TRUE(ours.has_value());
        // -n makes exiftool print plain numbers, such as 0.004 where it would print 1/250. Without
        // it some values would arrive as strings, and the comparison of numbers below would take
        // them for absent.
        const QJsonObject peer = toolJson(QStringLiteral("exiftool"), {QStringLiteral("-j"), QStringLiteral("-n"), fixture.path});
        EXPECT_EQ(ours->pixelWidth, peer.value(QStringLiteral("ImageWidth")).toInt());
        EXPECT_EQ(ours->pixelHeight, peer.value(QStringLiteral("ImageHeight")).toInt());
        // The peer's make and model go through the same cameraName, so this checks only that the
        // tags are read; how they are joined is checked in NumbersAndCameras.
        EXPECT_EQ(ours->camera, cameraName(textOf(peer.value(QStringLiteral("Make"))), textOf(peer.value(QStringLiteral("Model")))));
        EXPECT_EQ(ours->lens, textOf(peer.value(QStringLiteral("LensModel"))));
        // Both directions count: a tag that exiftool does not see must not be reported by us
        // either.
        if (peer.contains(QStringLiteral("ISO"))) {
            EXPECT_EQ(ours->iso, peer.value(QStringLiteral("ISO")).toInt());
        } else {
            EXPECT_EQ(ours->iso, std::nullopt);
        }
        // Compares an optional number with a JSON one. If the peer has no number, ours has to be
        // empty; if it has one, ours has to be there and within 1e-6, which allows for a rational
        // being printed as a rounded decimal.
        const auto close = [](std::optional<double> ours, const QJsonValue &theirs) {
            if (!theirs.isDouble())
                return !ours.has_value();
            return ours && std::fabs(*ours - theirs.toDouble()) < 1e-6;
        };
        EXPECT_TRUE(close(ours->focalLength, peer.value(QStringLiteral("FocalLength"))));
        EXPECT_TRUE(close(ours->aperture, peer.value(QStringLiteral("FNumber"))));
        EXPECT_TRUE(close(ours->shutter, peer.value(QStringLiteral("ExposureTime"))));
        if (peer.contains(QStringLiteral("DateTimeOriginal"))) {
            // Exif separates the parts of the date with colons as well, so the format is spelled
            // out.
            EXPECT_EQ(ours->captureDate, QDateTime::fromString(peer.value(QStringLiteral("DateTimeOriginal")).toString(), QStringLiteral("yyyy:MM:dd HH:mm:ss")));
        } else {
            EXPECT_EQ(ours->captureDate, std::nullopt);
        }
        EXPECT_EQ(ours->colorProfile, textOf(peer.value(QStringLiteral("ProfileDescription"))));
        // exiftool takes this from an embedded profile, so images without one have nothing to
        // compare here. The profile stores the name padded to four characters, "RGB " for example,
        // hence the trimming; case is ignored too.
        if (peer.contains(QStringLiteral("ColorSpaceData"))) {
            EXPECT_EQ(ours->colorSpace.value_or(QString()).toLower(), peer.value(QStringLiteral("ColorSpaceData")).toString().trimmed().toLower());
        }
        if (fixture.tagged && !fixture.path.endsWith(QStringLiteral(".heic")) && test::hasProgram(QStringLiteral("exiv2"))) {
            // The second peer; it misreads HEIC, so that one is left to exiftool.
            const QString printed = QString::fromUtf8(test::run(QStringLiteral("exiv2"), {QStringLiteral("-pt"), fixture.path}).out);
            // exiv2 prints the tag's name, type, number of values and value in columns. For an ISO
            // of 100 the pattern asks for Short, then 1, then 100.
            EXPECT_TRUE(printed.contains(QRegularExpression(QStringLiteral("Exif.Photo.ISOSpeedRatings\\s+Short\\s+1\\s+%1").arg(*ours->iso))));
            EXPECT_TRUE(printed.contains(QStringLiteral("ACME Z7")));
        }
    }
    // The colour space of images without a profile is not compared in the loop, so these are read
    // again and checked against fixed names. Unlike in the loop, the three images must exist here.
    const std::optional<ImageMetadata> gray = ImageMetadata::read(platform::fileUrl(tree("gray16.png")));
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->colorSpace, QStringLiteral("Gray"));
    const std::optional<ImageMetadata> cmyk = ImageMetadata::read(platform::fileUrl(tree("cmyk.jpg")));
    ASSERT_TRUE(cmyk);
    EXPECT_EQ(cmyk->colorSpace, QStringLiteral("CMYK"));
    const std::optional<ImageMetadata> plain = ImageMetadata::read(platform::fileUrl(tree("plain.jpg")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->camera, std::nullopt) << "no Exif: size and colour only";
    EXPECT_EQ(plain->colorSpace, QStringLiteral("RGB"));
}

// Each exposure time shown as exiftool prints it: a fraction up to a quarter second, seconds
// from there on (0.8 s is no "1/1 s").
TEST(ImageMetadata, ShutterTextsAreWhatExiftoolPrints)
{
    if (!test::hasProgram(QStringLiteral("exiftool")) || !test::hasProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    test::TempTree tree;
    const QString plain = tree("plain.jpg");
    ASSERT_TRUE(tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("16x12"), QStringLiteral("xc:gray"), plain}));
    // The values lie on both sides of the switch at a quarter second: 1/4 stays a fraction, while
    // 1/3 prints as 0.3 and 1/2 as 0.5. 2.04 prints as 2, because a zero decimal left by rounding
    // is dropped.
    const QStringList exposures{QStringLiteral("1/4000"), QStringLiteral("1/60"), QStringLiteral("1/4"), QStringLiteral("1/3"), QStringLiteral("1/2"),
                                QStringLiteral("0.6"), QStringLiteral("0.8"), QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2"),
                                QStringLiteral("2.04"), QStringLiteral("30")};
    QStringList paths;
    for (const QString &exposure : exposures) {
        // Each exposure gets its own copy of the image, numbered by its place in the list, so that
        // one exiftool run can print them all.
        const QString path = tree(QStringLiteral("e%1.jpg").arg(paths.size()));
        ASSERT_TRUE(QFile::copy(plain, path));
        ASSERT_TRUE(tool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                       QStringLiteral("-ExposureTime=") + exposure, path}));
        paths.append(path);
    }
    // Here -n is left out, since the printed text is what is compared. exiftool lists files in the
    // order of its arguments, so entry i belongs to exposure i.
    const QJsonArray printed = QJsonDocument::fromJson(test::run(QStringLiteral("exiftool"), QStringList{QStringLiteral("-j"),
                                                                 QStringLiteral("-ExposureTime")} + paths).out).array();
    // Has to stop the test on a mismatch, because the loop uses one index for all three lists.
    ASSERT_EQ(printed.size(), exposures.size());
    for (qsizetype i = 0; i < exposures.size(); ++i) {
        SCOPED_TRACE(exposures[i].toStdString());
        // A fraction such as 1/60 arrives as a JSON string and 0.3 as a number; textOf makes text
        // of both.
        const std::optional<QString> theirs = textOf(printed[i].toObject().value(QStringLiteral("ExposureTime")));
        ASSERT_TRUE(theirs);
        const std::optional<ImageMetadata> ours = ImageMetadata::read(platform::fileUrl(paths[i]));
        ASSERT_TRUE(ours);
        // exiftool prints no unit, so it is added before comparing.
        EXPECT_EQ(ours->shutterText(), *theirs + QStringLiteral(" s"));
    }
}

// The size as the picture is shown: what Qt's reader shows, for each orientation and format.
TEST(ImageMetadata, TheShownSizeTurnsWithTheOrientation)
{
    if (!test::hasProgram(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    test::TempTree tree;
    // The sides differ, so a quarter turn shows as 72 × 80; with a square picture a forgotten turn
    // would go unnoticed.
    QImage picture(80, 72, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    struct Case {
        QString name;
        const char *format;
        int orientation;
    };
    QList<Case> cases;
    // These are all the orientations Exif defines. Values 5 to 8 include a quarter turn and swap
    // the sides; 1 to 4 only mirror the picture or turn it by half.
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.append({QStringLiteral("photo%1.jpg").arg(orientation), "jpeg", orientation});
    cases.append({QStringLiteral("scan6.tif"), "tiff", 6});
    // Qt shows a PNG as stored, whatever its Exif says: so does its size.
    cases.append({QStringLiteral("drawing6.png"), "png", 6});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = test::writeImage(tree, c.name, picture, c.format);
        // The # after the tag name makes exiftool take the value as the raw number instead of as
        // the orientation's description.
        ASSERT_TRUE(tool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                       QStringLiteral("-Orientation#=%1").arg(c.orientation), path}));
        QImageReader reader(path);
        // Without this the reader would return the pixels as stored, and the expected size would
        // never turn.
        reader.setAutoTransform(true);
        const QSize shown = reader.read().size();
        const std::optional<ImageMetadata> metadata = ImageMetadata::read(platform::fileUrl(path));
        ASSERT_TRUE(metadata);
        // pixelWidth and pixelHeight stay as stored for each orientation; only shownSize() swaps
        // them.
        EXPECT_EQ(QSize(metadata->pixelWidth, metadata->pixelHeight), QSize(80, 72)) << "as stored";
        EXPECT_EQ(metadata->shownSize(), shown);
        // Checks the size against fixed numbers as well, so the test does not rest on Qt's reader
        // alone. PNG is left out because its sides stay unswapped even with orientation 6.
        if (QByteArray(c.format) != "png") {
            EXPECT_EQ(metadata->shownSize(), c.orientation >= 5 ? QSize(72, 80) : QSize(80, 72));
        }
    }
}

TEST(ImageMetadata, TagsOfTheWrongShape)
{
    if (!test::hasProgram(QStringLiteral("exiv2")) || !test::hasProgram(QStringLiteral("convert")))
        GTEST_SKIP() << "exiv2 or ImageMagick is not installed";
    test::TempTree tree;
    // One image per case: the exiv2 commands that write its tags, and a check of the field they
    // affect.
    struct Case {
        const char *name;
        QStringList edits;
        std::function<void(const ImageMetadata &)> check;
    };
    // A tag of the wrong type costs only its own field: a make stored as a number leaves the model
    // "Z7" as the camera. Of two ISO values the first counts, and text is not converted to a
    // number, so an ISO of "100" as Ascii gives nothing. A date counts only in the form with
    // colons that Exif uses.
    const QList<Case> cases = {
        {"ISO written as 100 0", {QStringLiteral("set Exif.Photo.ISOSpeedRatings Short 100 0")}, [](const ImageMetadata &m) { EXPECT_EQ(m.iso, 100); }},
        {"a single 200", {QStringLiteral("set Exif.Photo.ISOSpeedRatings Short 200")}, [](const ImageMetadata &m) { EXPECT_EQ(m.iso, 200); }},
        {"ISO stored as text", {QStringLiteral("set Exif.Photo.ISOSpeedRatings Ascii 100")}, [](const ImageMetadata &m) { EXPECT_EQ(m.iso, std::nullopt); }},
        {"make stored as a number", {QStringLiteral("set Exif.Image.Make Short 5"), QStringLiteral("set Exif.Image.Model Ascii Z7")},
         [](const ImageMetadata &m) { EXPECT_EQ(m.camera, QStringLiteral("Z7")); }},
        {"make ACME with model acme z7", {QStringLiteral("set Exif.Image.Make Ascii ACME "), QStringLiteral("set Exif.Image.Model Ascii acme z7")},
         [](const ImageMetadata &m) { EXPECT_EQ(m.camera, QStringLiteral("acme z7")); }},
        {"a date with hyphens", {QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2024-05-06 07:08:09")},
         [](const ImageMetadata &m) { EXPECT_EQ(m.captureDate, std::nullopt); }},
        {"a date with colons", {QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2024:05:06 07:08:09")},
         [](const ImageMetadata &m) { EXPECT_EQ(m.captureDate, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))); }},
        {"exposure 0", {QStringLiteral("set Exif.Photo.ExposureTime Rational 0/1")}, [](const ImageMetadata &m) { EXPECT_EQ(m.shutterText(), std::nullopt); }},
        {"exposure 1/3", {QStringLiteral("set Exif.Photo.ExposureTime Rational 1/3")}, [](const ImageMetadata &m) { EXPECT_EQ(m.shutterText(), QStringLiteral("0.3 s")); }},
        {"exposure 1", {QStringLiteral("set Exif.Photo.ExposureTime Rational 1/1")}, [](const ImageMetadata &m) { EXPECT_EQ(m.shutterText(), QStringLiteral("1 s")); }},
        {"focal length as text", {QStringLiteral("set Exif.Photo.FocalLength Ascii 50")}, [](const ImageMetadata &m) { EXPECT_EQ(m.focalLength, std::nullopt); }},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, so that no tag of an earlier case remains in it.
        const QString path = tree(QStringLiteral("case%1.jpg").arg(index++));
        ASSERT_TRUE(tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("32x24"), QStringLiteral("xc:red"), path}));
        QStringList arguments;
        // Each command is a single argument starting with -M. No shell is meant to split it, so
        // the spaces inside stay part of the command.
        for (const QString &edit : c.edits)
            arguments << QStringLiteral("-M") + edit;
        ASSERT_TRUE(tool(QStringLiteral("exiv2"), arguments + QStringList{path}));
        const std::optional<ImageMetadata> metadata = ImageMetadata::read(platform::fileUrl(path));
        ASSERT_TRUE(metadata);
        c.check(*metadata);
    }

    // A two-page TIFF reports its first page.
    const QString a = tree("a.png"), b = tree("b.png"), multi = tree("multi.tif");
    // The pages have different sizes, 40 × 30 and 90 × 70, so the size read tells which page it
    // came from.
    ASSERT_TRUE(tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("xc:red"), a}));
    ASSERT_TRUE(tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("90x70"), QStringLiteral("xc:blue"), b}));
    ASSERT_TRUE(tool(QStringLiteral("convert"), {a, b, multi}));
    const std::optional<ImageMetadata> first = ImageMetadata::read(platform::fileUrl(multi));
    ASSERT_TRUE(first);
    EXPECT_EQ(QSize(first->pixelWidth, first->pixelHeight), QSize(40, 30));
}

TEST(ImageMetadata, LoadOpensOnlyImages)
{
    test::TempTree tree;
    // Atomic because load() returns a future, and the reader may run on another thread.
    std::atomic<int> reads{0};
    ImageMetadata::setReaderForTesting([&](const QUrl &) {
        ++reads;
        return std::optional<ImageMetadata>(ImageMetadata{1, 1});
    });
    FileItem folder = itemOf(tree.dir("box"), QStringLiteral("inode/directory"));
    // itemOf marks everything as a file, so the folder has to be marked here.
    folder.isDirectory = true;
    const FileItem untyped = itemOf(tree.file("x"), std::nullopt);
    const FileItem text = itemOf(tree.file("a.txt", "hi"), QStringLiteral("text/plain"));
    // A folder, an item without a type and a text file: each has to finish with nothing, and the
    // counter below shows that the reader was not called for them.
    for (const FileItem &item : {folder, untyped, text}) {
        auto loading = ImageMetadata::load(item);
        loading.waitForFinished();
        EXPECT_EQ(loading.result(), std::nullopt);
    }
    EXPECT_EQ(reads.load(), 0) << "nothing opened";
    // The file is empty, so the 1 × 1 result can only come from the hook. The type alone decides
    // that an item is read.
    auto image = ImageMetadata::load(itemOf(tree.file("a.png"), QStringLiteral("image/png")));
    image.waitForFinished();
    EXPECT_EQ(image.result(), (ImageMetadata{1, 1}));
    EXPECT_EQ(reads.load(), 1);
    // The hook holds a reference to the local counter, so it is removed before the counter goes
    // out of scope.
    ImageMetadata::setReaderForTesting({});
    test::drainPools();
}

TEST(ImageMetadata, BadInputGivesNothingOrWhatIsThere)
{
    test::TempTree tree;
    QByteArray noise(8192, Qt::Uninitialized);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator generator(3);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    EXPECT_EQ(ImageMetadata::read(platform::fileUrl(tree.file("noise.jpg", noise))), std::nullopt);
    EXPECT_EQ(ImageMetadata::read(platform::fileUrl(tree("missing.jpg"))), std::nullopt) << "a file removed before the read";

    // A 30,000 × 30,000 PNG header: its size, read without decoding anything.
    const std::optional<ImageMetadata> huge = ImageMetadata::read(platform::fileUrl(tree.file("huge.png", test::pngHeaderOnly(30000, 30000))));
    ASSERT_TRUE(huge);
    EXPECT_EQ(QSize(huge->pixelWidth, huge->pixelHeight), QSize(30000, 30000));

    // A JPEG cut right after its Exif block still gives its record.
    if (test::hasProgram(QStringLiteral("convert")) && test::hasProgram(QStringLiteral("exiv2"))) {
        const QString whole = tree("whole.jpg");
        ASSERT_TRUE(tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("xc:red"), whole}));
        ASSERT_TRUE(tool(QStringLiteral("exiv2"), {QStringLiteral("-Mset Exif.Image.Model Ascii Z7"), whole}));
        // Reads back the edited image, since exiv2 decides where the Exif segment goes and how
        // long it is.
        QFile file(whole);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Walk the segments to the end of the Exif one (APP1).
        qsizetype end = 0;
        // Starts after the two-byte start marker. A segment is 0xFF, its type and a big-endian
        // length that counts its own two bytes but not the marker, so the next one begins 2 +
        // length further on: a segment at 2 with length 16 is followed by one at 20. The loop
        // condition keeps all four header bytes within the data.
        for (qsizetype at = 2; at + 4 < bytes.size();) {
            const int length = (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]);
            if (quint8(bytes[at + 1]) == 0xE1) {
                // The first byte after the segment, so left(end) keeps the whole Exif block and
                // nothing behind it.
                end = at + 2 + length;
                break;
            }
            at += 2 + length;
        }
        // Zero means that no Exif segment was found, and the cut file would be empty.
        ASSERT_GT(end, 0);
        const std::optional<ImageMetadata> cut = ImageMetadata::read(platform::fileUrl(tree.file("cut.jpg", bytes.left(end))));
        ASSERT_TRUE(cut) << "the record of what is there";
        EXPECT_EQ(cut->camera, QStringLiteral("Z7"));
        EXPECT_EQ(cut->pixelWidth, 0) << "the frame header is gone: no width";
    }
}

// Each clip read as ffprobe reads it.
TEST(VideoMetadata, ReadsWhatFfprobeReads)
{
    if (!test::hasProgram(QStringLiteral("ffmpeg")) || !test::hasProgram(QStringLiteral("ffprobe")))
        GTEST_SKIP() << "ffmpeg is not installed";
    test::TempTree tree;
    // ffmpeg draws this pattern itself, so no sample film is needed: two seconds of 320 × 240 at
    // 25 frames per second.
    const QStringList source{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=320x240:rate=25")};
    // Makes a clip from the common source unless another input is given. The path is empty if
    // ffmpeg could not make it, for example because it lacks the encoder.
    const auto clip = [&](const QString &name, const QStringList &arguments, const QStringList &input = {}) {
        return test::ffmpegFixture(tree, name, (input.isEmpty() ? source : input) + arguments);
    };
    // codec is the name we expect to show, which is not always the name of the encoder or the tag.
    struct Case {
        QString path;
        const char *codec;
    };
    // The name goes by the tag in the file: libx265 output tagged hvc1 is "HEVC", but the same
    // encoder's output tagged hev1 is shown as the bare tag. ProRes profiles 4 and 5 carry
    // different tags and share one name. The clips at 30000/1001 and 24000/1001 check rates that
    // are not whole numbers.
    QList<Case> cases = {
        {clip(QStringLiteral("h264.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")}), "H.264"},
        {clip(QStringLiteral("hvc1.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-tag:v"), QStringLiteral("hvc1")}), "HEVC"},
        {clip(QStringLiteral("hev1.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-tag:v"), QStringLiteral("hev1")}), "hev1"},
        {clip(QStringLiteral("ap4h.mov"), {QStringLiteral("-c:v"), QStringLiteral("prores_ks"), QStringLiteral("-profile:v"), QStringLiteral("4")}), "ProRes"},
        {clip(QStringLiteral("ap4x.mov"), {QStringLiteral("-c:v"), QStringLiteral("prores_ks"), QStringLiteral("-profile:v"), QStringLiteral("5")}), "ProRes"},
        {clip(QStringLiteral("mjpeg.mov"), {QStringLiteral("-c:v"), QStringLiteral("mjpeg")}), "Motion JPEG"},
        {clip(QStringLiteral("mpeg4.mp4"), {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}), "MPEG-4"},
        {clip(QStringLiteral("vp9.webm"), {QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-b:v"), QStringLiteral("100k")}), "VP9"},
        {clip(QStringLiteral("ntsc.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-r"), QStringLiteral("30000/1001")}), "H.264"},
        {clip(QStringLiteral("film.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-r"), QStringLiteral("24000/1001")}), "H.264"},
        {clip(QStringLiteral("long.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx264")},
              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=75:size=16x16:rate=1")}), "H.264"},
        {clip(QStringLiteral("portrait.mp4"), {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90")}), "H.264"},
    };
    for (const Case &c : cases) {
        if (c.path.isEmpty()) {
            // The note in the output shows which runs compared fewer clips, as the test still
            // passes.
            std::cout << "[ skipped ] a clip this ffmpeg cannot make\n";
            continue;
        }
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<VideoMetadata> ours = VideoMetadata::read(c.path);
        ASSERT_TRUE(ours.has_value());
        const QJsonObject probe = toolJson(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
                                                                        QStringLiteral("-show_streams"), QStringLiteral("-show_format"), c.path});
        QJsonObject video;
        // Takes the first video stream, as a file may list streams of other kinds before it.
        for (const QJsonValue &stream : probe.value(QStringLiteral("streams")).toArray()) {
            if (stream.toObject().value(QStringLiteral("codec_type")).toString() == u"video") {
                video = stream.toObject();
                break;
            }
        }
        EXPECT_EQ(ours->width, video.value(QStringLiteral("width")).toInt());
        EXPECT_EQ(ours->height, video.value(QStringLiteral("height")).toInt());
        EXPECT_EQ(ours->codec, QString::fromLatin1(c.codec));
        const QString tag = video.value(QStringLiteral("codec_tag_string")).toString();
        // Applies where the expected name is the tag itself, as for hev1, and confirms that
        // ffprobe sees the same tag. "[0][0][0][0]" is how ffprobe prints a stream without a tag.
        if (tag != QStringLiteral("[0][0][0][0]") && QString::fromLatin1(c.codec) == tag) {
            EXPECT_EQ(ours->codec, tag);
        }
        // ffprobe gives the average rate as a fraction, such as 30000/1001, which is divided here.
        // A rate it does not know has 0 below the line and is not compared.
        const QStringList rate = video.value(QStringLiteral("avg_frame_rate")).toString().split(u'/');
        if (rate.size() == 2 && rate.at(1).toDouble() > 0) {
            // A rate we failed to read becomes -1, which is far from any real rate and so fails.
            EXPECT_NEAR(ours->frameRate.value_or(-1), rate.at(0).toDouble() / rate.at(1).toDouble(), 1e-6);
        }
        const double duration = probe.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        EXPECT_NEAR(ours->duration.value_or(-1), duration, 1e-3);
        if (test::hasProgram(QStringLiteral("mediainfo"))) {
            const QJsonObject info = toolJson(QStringLiteral("mediainfo"), {QStringLiteral("--Output=JSON"), c.path});
            const QJsonArray tracks = info.value(QStringLiteral("media")).toObject().value(QStringLiteral("track")).toArray();
            if (!tracks.isEmpty()) {
                // The first track describes the file as a whole. The tolerance is wider than for
                // ffprobe, 0.05 s instead of 0.001 s, since the two programs need not measure the
                // length in the same way.
                EXPECT_NEAR(ours->duration.value_or(-1), tracks.first().toObject().value(QStringLiteral("Duration")).toString().toDouble(), 0.05);
            }
        }
    }
    // Read again by name to check fixed numbers, which holds our reader to 320 × 240 whatever
    // ffprobe says. If the clip could not be made there is nothing to read, and the check is left
    // out.
    const std::optional<VideoMetadata> portrait = VideoMetadata::read(tree("portrait.mp4"));
    if (portrait) {
        EXPECT_EQ(QSize(portrait->width, portrait->height), QSize(320, 240)) << "the stored size, not turned";
    }
    // The clip has 75 frames at one per second, so the length read from a real file goes through
    // the same formatting as in the Texts test: 75 s gives "1:15".
    const std::optional<VideoMetadata> longClip = VideoMetadata::read(tree("long.mp4"));
    if (longClip) {
        EXPECT_EQ(VideoMetadata::durationText(longClip->duration), QStringLiteral("1:15"));
    }

    // A sound file in a film container, so the answer has to come from the streams and not from
    // the file's name or format.
    const QString audio = test::ffmpegFixture(tree, QStringLiteral("sound.mov"),
                                              {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"), QStringLiteral("aac")});
    if (!audio.isEmpty()) {
        EXPECT_EQ(VideoMetadata::read(audio), std::nullopt) << "no video stream";
    }
}

TEST(VideoMetadata, BadInputAndTypes)
{
    test::TempTree tree;
    QByteArray noise(16384, Qt::Uninitialized);
    QRandomGenerator generator(11);
    for (char &byte : noise)
        byte = char(generator.bounded(256));
    EXPECT_EQ(VideoMetadata::read(tree.file("noise.mov", noise)), std::nullopt);
    const QString clip = test::h264Clip(tree);
    if (!clip.isEmpty()) {
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first 4096 bytes still look like the start of a clip, unlike the noise above, so the
        // reader has to give up later, on the data that is cut off.
        EXPECT_EQ(VideoMetadata::read(tree.file("cut.mp4", file.read(4096))), std::nullopt) << "cut to 4 KiB";
    }
    FileItem folder = itemOf(tree.dir("box"), QStringLiteral("inode/directory"));
    folder.isDirectory = true;
    // The files are empty and their types are not video, so only the item's type and folder flag
    // can settle the answer.
    for (const FileItem &item : {folder, itemOf(tree.file("x"), std::nullopt), itemOf(tree.file("a.png"), QStringLiteral("image/png"))}) {
        auto loading = VideoMetadata::load(item);
        // Checked right after the call, without waiting: load() has to return a future that is
        // already finished, not one that finishes later on another thread. It also comes before
        // result(), which would otherwise block and hide the difference.
        ASSERT_TRUE(loading.isFinished()) << "answered without opening the file";
        EXPECT_EQ(loading.result(), std::nullopt);
    }
}
