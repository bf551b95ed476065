// What a quarter turn does to a picture's metadata, on damaged input: a file cut anywhere, or
// with offsets that point past its end, is refused or kept as it is, never read beyond its
// bytes. The whole turn on real files is in ImageRotationTest.

#include "operations/ExifBlock.h"
#include "operations/RotationMetadata.h"

#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Puts the orientation arithmetic, the metadata carriers and the Exif parser through input from
// complete down to empty. `picture` and `encoded` make small images into file bytes in memory,
// exiftool adds real tags to them, and the cut test feeds every prefix of the result back in. The
// last test builds its Exif blocks by hand, byte by byte, so that each one lies about a single
// thing. The tests share no state and can run in any order; the cut test is skipped where exiftool
// is missing.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, Qt::blue);
    return image;
}

} // namespace

TEST(RotationMetadata, TheEightOrientationsTurnAndTurnBack)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // Ends up with five values, the start and one per turn, and the fifth equals the first.
        // That is why four distinct ones are expected: a function that made half turns, going 1,
        // 3, 1, 3, 1, would also come back to its start but leave only two.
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
    // The picture is not square, so a turn that forgot to swap the sides would show: 24 by 16
    // becomes 16 by 24.
    const QImage image = picture(24, 16);
    const QImage turned = image.transformed(QTransform().rotate(90));
    struct Fixture {
        const char *format;
        const char *name;
    } fixtures[] = {{"jpeg", "a.jpg"}, {"png", "a.png"}, {"webp", "a.webp"}};
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.format);
        const QString path = tree.file(QString::fromLatin1(f.name), encoded(image, f.format));
        // The `#` makes exiftool take 6 as the raw number instead of a description. The
        // orientation is written twice, in Exif and in XMP, so both kinds of metadata are present
        // to be cut through.
        ASSERT_EQ(test::run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-Orientation#=6"),
                                                         QStringLiteral("-Make=ACME"), QStringLiteral("-ExifImageWidth=24"),
                                                         QStringLiteral("-XMP-dc:Subject=Sea"), QStringLiteral("-XMP-tiff:Orientation#=6"), path})
                      .exitCode,
                  0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        const QByteArray pixels = encoded(turned, f.format);
        // Both ends are included: length 0 is the empty file and the last length is the complete
        // one. For the shorter lengths `carried` may answer either way; the call only has to come
        // back.
        for (qsizetype length = 0; length <= whole.size(); ++length) {
            // `left` copies the prefix into a buffer of its own, so a reader that runs past the
            // cut does not find the rest of the file there.
            const QByteArray cut = whole.left(length);
            // Only JPEG goes through `turnedByOrientation` here. No answer counts as a refusal,
            // but an answer must still begin with the JPEG start marker FF D8.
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
        // The literal macro keeps the zero byte inside the string; a plain C string conversion
        // would stop after "MM".
        QByteArray bytes = QByteArrayLiteral("MM\0*");
        // Writes the offset high byte first. An offset of 8 becomes 00 00 00 08 and points right
        // behind this eight-byte header.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((first >> shift) & 0xff));
        // The four closing zeros are the offset of the next directory, meaning there is none. With
        // one entry the block is 8 + 2 + 12 + 4 = 26 bytes long; with a count of 0xffff and no
        // entries it is 14 bytes that claim 65535 entries of 12 bytes.
        bytes.append(char(count >> 8)).append(char(count & 0xff)).append(entries).append(4, '\0');
        return bytes;
    };
    // One directory entry: tag 0x8769, type 4, count 1, value 0x7ffffff0. The length is passed
    // because the bytes contain zeros.
    const QByteArray exifPointerPastTheEnd("\x87\x69\0\x04\0\0\0\x01\x7f\xff\xff\xf0", 12);
    // Tag 0x0112 with type 2, text, where a number is expected. The literal is split before the 6
    // because "\x026" would be read as a single hex escape.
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
        // Checked before the parse result matters, so a block that cannot be parsed must keep its
        // length too.
        EXPECT_EQ(ExifBlock::upright(c.tiff, QSize(16, 24)).size(), c.tiff.size()) << "kept, only changed in place";
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->orientation(), c.orientation);
        parsed->setPixelSize(QSize(16, 24));
        EXPECT_EQ(parsed->bytes(), c.tiff) << "nothing it could follow to change";
        // Asked before `setOrientation`, which may change the block the question is about.
        const bool tagged = parsed->hasOrientationTag();
        EXPECT_EQ(parsed->setOrientation(3), !tagged) << "a tag of another shape is left alone";
    }
}
