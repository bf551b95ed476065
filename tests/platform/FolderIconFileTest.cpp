/*
 * Checks how a folder's custom icon is read from its ".directory" file, and how the image loader
 * limits size. A table writes one such file per row into a fresh folder and expects a theme name,
 * an image or nothing, within a second each. The rows include FIFOs, endless devices and oversized
 * files, where a plain open or read might never return. A second test pins the image limit to the
 * exact byte.
 */
#include "platform/FolderIconFile.h"

#include "platform/ImageFile.h"
#include "support/PngBytes.h"
#include "support/TestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
using platform::FolderIconFile;
using test::pngHeader;

namespace {

// A 4 x 3 image in one opaque colour. PNG is lossless, so the tests can compare its size and a
// pixel exactly.
QByteArray smallPng()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, not the calling
// test. The file is flushed and closed when the function ends.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray directoryFile(const QString &icon)
{
    return QStringLiteral("[Desktop Entry]\nIcon=%1\n").arg(icon).toUtf8();
}

} // namespace

// Every way a folder's ".directory" can name (or fail to name) an icon; none of them may block.
TEST(FolderIconFile, CustomIconTable)
{
    test::TempTree tree;
    const QString png = tree.file(QStringLiteral("images/icon.png"), smallPng());
    // The header claims 10,000,000,000 pixels, 40 GB at 4 bytes each, so it has to be refused
    // before memory is set aside for it.
    const QString huge = tree.file(QStringLiteral("images/huge.png"), pngHeader(100000, 100000));
    const QString garbage = tree.file(QStringLiteral("images/garbage.png"), QByteArray(2000, 'x'));
    const QString fifo = tree(QStringLiteral("images/fifo.png"));
    // Opening a FIFO for reading normally blocks until someone writes, and here nobody ever does.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString pngLink = tree.symlink(QStringLiteral("images/link.png"), png);

    enum class Expect { none, theme, image };
    struct Case {
        const char *name;
        std::function<void(const QString &folder)> setUp;
        Expect expect;
        const char *themeName = nullptr;
    };
    const auto withFile = [&](const QByteArray &contents) {
        // Copies the bytes into the returned function, because the argument is usually a temporary
        // that is gone before the row's setUp runs.
        return [contents](const QString &folder) { writeFile(folder + "/.directory", contents); };
    };
    // In the last row a valid Icon line comes first and kMaxFileBytes of '#' follow, so the file
    // exceeds the limit by the length of its real lines. Only its size can be the reason that
    // "folder-blue" is not returned.
    const Case cases[] = {
        {"a theme name", withFile(directoryFile("folder-blue")), Expect::theme, "folder-blue"},
        {"a PNG path", withFile(directoryFile(png)), Expect::image},
        {"a link to a PNG", withFile(directoryFile(pngLink)), Expect::image},
        {"a missing image file", withFile(directoryFile(tree("images/missing.png"))), Expect::none},
        {"a FIFO", withFile(directoryFile(fifo)), Expect::none},
        {"/dev/zero", withFile(directoryFile("/dev/zero")), Expect::none},
        {"a header declaring 100000 x 100000 pixels", withFile(directoryFile(huge)), Expect::none},
        {"a broken image", withFile(directoryFile(garbage)), Expect::none},
        {"a relative path", withFile(directoryFile("images/icon.png")), Expect::none},
        {"an empty value", withFile(directoryFile("")), Expect::none},
        {"Icon= in another group", withFile("[Other]\nIcon=folder-blue\n"), Expect::none},
        {"no .directory", [](const QString &) {}, Expect::none},
        {".directory is a FIFO",
         [](const QString &folder) { ::mkfifo(QFile::encodeName(folder + "/.directory").constData(), 0600); }, Expect::none},
        {".directory links to /dev/zero",
         [](const QString &folder) { QFile::link(QStringLiteral("/dev/zero"), folder + "/.directory"); }, Expect::none},
        {".directory is larger than a settings file can be",
         withFile(directoryFile("folder-blue") + QByteArray(FolderIconFile::kMaxFileBytes, '#')), Expect::none},
    };
    int index = 0;
    for (const Case &c : cases) {
        // A folder of its own for each row, so that no ".directory" from an earlier row is left in
        // it.
        const QString folder = tree.dir(QStringLiteral("folder-%1").arg(index++));
        c.setUp(folder);
        QElapsedTimer timer;
        timer.start();
        const std::optional<platform::FolderIcon> icon = FolderIconFile::customIcon(folder);
        EXPECT_LT(timer.elapsed(), 1000) << c.name;
        switch (c.expect) {
        case Expect::none:
            EXPECT_FALSE(icon.has_value()) << c.name;
            break;
        case Expect::theme:
            // An icon is either a theme name or an image; each of the two cases also checks that
            // the other part is empty.
            ASSERT_TRUE(icon.has_value()) << c.name;
            EXPECT_EQ(icon->themeName, QString::fromUtf8(c.themeName)) << c.name;
            EXPECT_TRUE(icon->image.isNull()) << c.name;
            break;
        case Expect::image:
            ASSERT_TRUE(icon.has_value()) << c.name;
            EXPECT_TRUE(icon->themeName.isEmpty()) << c.name;
            EXPECT_EQ(icon->image.size(), QSize(4, 3)) << c.name;
            EXPECT_EQ(icon->image.pixel(1, 1), qRgba(10, 200, 30, 255)) << c.name;
            break;
        }
        // Existence is separate from usability: a FIFO or a broken icon still counts as a
        // ".directory" that is there. QFileInfo::exists() follows links and is false for a
        // dangling one, hence the isSymLink() test beside it.
        EXPECT_EQ(FolderIconFile::exists(folder), QFileInfo(folder + "/.directory").exists() || QFileInfo(folder + "/.directory").isSymLink())
            << c.name;
    }
}

TEST(FolderIconFile, ImageLimitCountsTheDeclaredPixels)
{
    test::TempTree tree;
    const QString huge = tree.file(QStringLiteral("huge.png"), pngHeader(100000, 100000));
    QImageReader reader(huge);
    // Shows that the header itself can be read, so the refusal that follows is not simply due to a
    // malformed file.
    ASSERT_EQ(reader.size(), QSize(100000, 100000)) << "the fixture's header must read";
    EXPECT_FALSE(platform::readImageFile(huge).has_value());
    const QString png = tree.file(QStringLiteral("small.png"), smallPng());
    EXPECT_TRUE(platform::readImageFile(png).has_value());
    // The image takes 4 x 3 pixels at 4 bytes, 48 bytes in all. A limit of 47 refuses it and 48
    // accepts it, so the limit is inclusive.
    EXPECT_FALSE(platform::readImageFile(png, 4 * 3 * 4 - 1).has_value()) << "one byte under the image's size";
    EXPECT_TRUE(platform::readImageFile(png, 4 * 3 * 4).has_value());
}
