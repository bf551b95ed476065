#include "views/ThumbnailTestSupport.h"

#include "platform/FileUri.h"
#include "platform/Paths.h"
#include "platform/ThumbnailGenerator.h"
#include "platform/ThumbnailStore.h"
#include "platform/ThumbnailerRunner.h"
#include "support/TestSupport.h"
#include "model/FileItem.h"
#include "views/CellThumbnails.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailMemo.h"
#include "views/ThumbnailGate.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>

#include <gtest/gtest.h>

#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;
using namespace std::chrono_literals;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

/// The shared folder, the data folders (fixture thumbnailers) and a cache over the real
/// generator, all in temporary folders.
class RealGeneration : public ::testing::Test
{
protected:
    RealGeneration()
    {
        environment.set("XDG_CACHE_HOME", cacheHome.path());
        environment.set("XDG_DATA_HOME", dataHome.path());
        platform::ThumbnailerRunner::setKillTimeoutForTesting(3s);
        restart();
    }
    ~RealGeneration() override
    {
        cache.reset();
        drainPools();
        platform::ThumbnailerRunner::setKillTimeoutForTesting(10s);
    }

    /// Reads the thumbnailers again, the test's own first (the system's claim neither text
    /// nor PDF; the data folders stay, as the MIME database lives there).
    void onlyFixtureThumbnailers() { restart(); }
    /// A new cache over a new generator (which reads the thumbnailers again).
    void restart()
    {
        cache = std::make_unique<ThumbnailCache>(std::make_shared<platform::ThumbnailGenerator>(), &gate);
    }
    QString thumbnailer(const QString &name, const QString &mimeType, const QString &script, const QString &arguments)
    {
        const QString program = dataHome.file(QStringLiteral("bin/") + name, script.toUtf8());
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dataHome.file(QStringLiteral("thumbnailers/%1.thumbnailer").arg(name),
                      QStringLiteral("[Thumbnailer Entry]\nExec=%1 %2\nMimeType=%3;\n").arg(program, arguments, mimeType).toUtf8());
        return program;
    }

    TempTree files;
    TempTree cacheHome;
    TempTree dataHome;
    ScopedEnvironment environment;
    ThumbnailGate gate{2};
    std::unique_ptr<ThumbnailCache> cache;
};

/// A PNG of `width` × `height` grey pixels, compressed as it is written (the file stays small).
bool writeHugePng(const QString &path, int width, int height, bool withPixels)
{
    const QString script = QStringLiteral(R"(
import struct, sys, zlib
path, width, height, pixels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
    packer = zlib.compressobj(9)
    data = b""
    if pixels:
        row = b"\x00" + b"\x80" * width
        parts = []
        for _ in range(height):
            parts.append(packer.compress(row))
        data = b"".join(parts)
    data += packer.flush()
    out.write(chunk(b"IDAT", data))
    out.write(chunk(b"IEND", b""))
)");
    return run(kPython, {QStringLiteral("-c"), script, path, QString::number(width), QString::number(height),
                         withPixels ? QStringLiteral("1") : QStringLiteral("0")},
               120000)
               .exitCode == 0;
}

QString makeJpeg(const QString &path, int width, int height, int quality = 90)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(200, (y * 255) / height, int(random.bounded(256)));
    }
    image.save(path, "JPEG", quality);
    return path;
}

} // namespace

TEST_F(RealGeneration, BadInputAnswersNoneQuicklyWithoutStallingAndIsRememberedAsFailed)
{
    const QString hugePixels = files(QStringLiteral("huge.png"));
    const QString hugeDeclared = files(QStringLiteral("declared.png"));
    if (!writeHugePng(hugePixels, 30000, 30000, true) || !writeHugePng(hugeDeclared, 100000, 100000, false))
        GTEST_SKIP() << "no python3 to build the PNGs";
    EXPECT_LT(QFileInfo(hugePixels).size(), 2'000'000);
    const QString fifo = files(QStringLiteral("x.png"));
    ASSERT_EQ(::mkfifo(platform::nativePath(fifo)->constData(), 0600), 0);
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);

    struct Case {
        const char *name;
        QString path;
        QString thumbnailerScript; ///< a fixture thumbnailer for text files, when set
    };
    const QString sleeper = QStringLiteral("#!/bin/sh\nsleep 100\n");
    const QString hog = QStringLiteral("#!/usr/bin/python3\nheap = []\nwhile True:\n    heap.append(bytearray(50 * 1024 * 1024))\n");
    const QString fails = QStringLiteral("#!/bin/sh\nexit 1\n");
    const QString silent = QStringLiteral("#!/bin/sh\nexit 0\n");
    const Case cases[] = {
        {"30000 x 30000 PNG", hugePixels, {}},
        {"PNG declaring 100000 x 100000", hugeDeclared, {}},
        {"empty JPEG", files.file(QStringLiteral("empty.jpg")), {}},
        {"FIFO named .png", fifo, {}},
        {"text named .png", files.file(QStringLiteral("text.png"), "just some words\n"), {}},
        {"random bytes named .pdf", files.file(QStringLiteral("noise.pdf"), noise), {}},
        {"thumbnailer that sleeps", files.file(QStringLiteral("sleeps.txt"), "a"), sleeper},
        {"thumbnailer that allocates", files.file(QStringLiteral("hogs.txt"), "b"), hog},
        {"thumbnailer that exits 1", files.file(QStringLiteral("fails.txt"), "c"), fails},
        {"thumbnailer that writes nothing", files.file(QStringLiteral("silent.txt"), "d"), silent},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.thumbnailerScript.isEmpty()) {
            QDir(dataHome(QStringLiteral("thumbnailers"))).removeRecursively();
            thumbnailer(QStringLiteral("fixture"), QStringLiteral("text/plain"), c.thumbnailerScript, QStringLiteral("%i %o"));
            onlyFixtureThumbnailers();
        }
        QElapsedTimer timer;
        timer.start();
        const std::shared_ptr<Answer> answer = ask(*cache, c.path, 128);
        const double longest = longestGuiTurnCpuMs([&] { return answer->done; }, 15000);
        EXPECT_TRUE(answer->done);
        EXPECT_LT(timer.elapsed(), 12000);
        EXPECT_FALSE(answer->image.has_value());
        EXPECT_LT(longest, 50) << "the GUI thread never worked 50 ms in one turn";
        EXPECT_TRUE(cache->holdsFailure(cacheKey(c.path, 128)));
    }
    const QString good = makeJpeg(files(QStringLiteral("good.jpg")), 640, 480);
    const std::optional<QImage> image = thumbnailOf(*cache, good, 128);
    ASSERT_TRUE(image.has_value()) << "a good JPEG right after still gets its thumbnail";
    EXPECT_EQ(image->size(), QSize(128, 96));
}

TEST_F(RealGeneration, ACutJpegGivesItsPartialPictureOnceAndKeepsIt)
{
    const QString whole = makeJpeg(files(QStringLiteral("whole.jpg")), 4000, 3000);
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString cut = files.file(QStringLiteral("cut.jpg"), source.read(200 * 1024));

    const QImage full = platform::readThumbnailImage(whole, 256);
    const std::optional<QImage> partial = thumbnailOf(*cache, cut, 128, 2.0);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->size(), QSize(256, 192));
    const QColor top = partial->pixelColor(128, 1);
    const QColor expected = full.pixelColor(128, 1);
    EXPECT_NEAR(top.red(), expected.red(), 24);
    EXPECT_NEAR(top.green(), expected.green(), 24);
    const QColor bottom = partial->pixelColor(128, 190);
    EXPECT_EQ(bottom.red(), bottom.green()) << "the missing rows are grey";
    EXPECT_EQ(bottom.green(), bottom.blue());

    const QString stored = cacheHome.path() + QStringLiteral("/thumbnails/large/")
                           + platform::ThumbnailStore::fileName(platform::glibFileUri(cut));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(stored); })) << "kept like any thumbnail";
    EXPECT_TRUE(cache->holdsImage(cacheKey(cut, 128)));
}

TEST_F(RealGeneration, EveryNameReachesAThumbnailerAsOneArgumentAndNothingElseRuns)
{
    const QString sample = files(QStringLiteral("sample.png"));
    QImage dot(8, 8, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    ASSERT_TRUE(dot.save(sample));
    const QString records = files.dir(QStringLiteral("records"));
    thumbnailer(QStringLiteral("recorder"), QStringLiteral("text/plain"),
                QStringLiteral("#!/bin/sh\nrecord=%1/$$\n{ printf '%s\\n' \"$#\"; for word in \"$@\"; do printf '[%s]\\n' \"$word\"; done;"
                               " readlink \"$1\"; } > \"$record\"\ncp %2 \"$2\"\n")
                    .arg(records, sample),
                QStringLiteral("%i %o %u %s"));
    onlyFixtureThumbnailers();

    const QString folder = files.dir(QStringLiteral("names"));
    QList<QString> names = {QStringLiteral("a b.txt"), QStringLiteral("say \"hi\".txt"), QStringLiteral("$(touch pwned).txt"),
                            QStringLiteral("-rf.txt")};
    names.append(platform::pathFromNative(QByteArray("\xff.txt")));
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        const int fd = ::open(platform::nativePath(path)->constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "text\n", 5), 5);
        ::close(fd);
        SCOPED_TRACE(platform::displayText(name).toStdString());
        const std::optional<QImage> image = thumbnailOf(*cache, path, 32);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->pixelColor(2, 2), QColor(Qt::blue));
    }
    const QStringList written = QDir(records).entryList(QDir::Files);
    ASSERT_EQ(written.size(), names.size());
    QSet<QByteArray> targets;
    for (const QString &record : written) {
        QFile file(records + u'/' + record);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines[0], "4") << "exactly the four words of the Exec line";
        EXPECT_TRUE(lines[1].startsWith("[/") && lines[1].endsWith(".txt]")) << lines[1].toStdString();
        EXPECT_EQ(lines[4], "[128]") << "made at the box of the shared folder";
        targets.insert(lines[5]);
    }
    for (const QString &name : names)
        EXPECT_TRUE(targets.contains(*platform::nativePath(folder + u'/' + name))) << "the link leads to the file itself";
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/pwned")));
    for (const QString &name : names)
        removeByBytes(folder + u'/' + name);
}

TEST_F(RealGeneration, DesktopGeneratorsMakeThumbnailsOfTheirTypes)
{
    struct Case {
        const char *name;
        QString path;
        QString skip;       ///< why the case cannot run here, when it cannot
        bool tallerThanWide = false;
    };
    QList<Case> cases;

    const QString pdf = files(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
    }
    cases.append({"PDF through pdftoppm", pdf, hasProgram(QStringLiteral("pdftoppm")) ? QString() : QStringLiteral("needs poppler-utils")});

    const QString png = files(QStringLiteral("source.png"));
    QImage source(400, 300, QImage::Format_RGB32);
    source.fill(Qt::darkGreen);
    source.save(png);
    const QString heic = files(QStringLiteral("photo.heic"));
    const bool heicMade = hasProgram(QStringLiteral("heif-enc"))
                          && run(QStringLiteral("heif-enc"), {png, QStringLiteral("-o"), heic}).exitCode == 0;
    cases.append({"HEIC", heic, heicMade && hasProgram(QStringLiteral("heif-thumbnailer")) ? QString() : QStringLiteral("needs libheif-examples and heif-thumbnailer")});

    const QString svg = files.file(QStringLiteral("drawing.svg"),
                                   "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'>"
                                   "<rect width='200' height='100' fill='#00ff00'/></svg>");
    cases.append({"SVG", svg, QFileInfo::exists(QStringLiteral("/usr/share/thumbnailers/librsvg.thumbnailer")) ? QString() : QStringLiteral("needs librsvg2-common")});

    const bool magick = hasProgram(QStringLiteral("convert"));
    for (const char *type : {"webp", "tiff"}) {
        const QString path = files(QStringLiteral("picture.") + QLatin1String(type));
        const bool made = magick && run(QStringLiteral("convert"), {png, path}).exitCode == 0;
        const bool readable = platform::ThumbnailGenerator::decodesInProcess(QStringLiteral("image/") + QLatin1String(type));
        cases.append({type, path, made && readable ? QString() : QStringLiteral("needs ImageMagick and qt6-image-formats-plugins")});
    }
    // A camera's portrait photo: landscape pixels and an EXIF orientation of 6 ("RightTop").
    const QString turned = files(QStringLiteral("turned.jpg"));
    {
        QFile jpeg(makeJpeg(turned, 400, 300));
        ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
        const QByteArray plain = jpeg.readAll();
        jpeg.close();
        const QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08" "\x00\x01" "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                              "\x00\x00\x00\x00", 26);
        const QByteArray exif = QByteArray("Exif\x00\x00", 6) + tiff;
        QByteArray segment("\xff\xe1");
        segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
        ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
        jpeg.write(plain.left(2) + segment + plain.mid(2));
    }
    cases.append({"JPEG turned by EXIF", turned, QString(), true});
    cases.append({"MP4", QString(), QStringLiteral("needs ffmpeg and ffmpegthumbnailer")});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.skip.isEmpty() || (c.path.isEmpty())) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << c.skip.toStdString() << '\n';
            continue;
        }
        const std::optional<QImage> image = thumbnailOf(*cache, c.path, 128);
        ASSERT_TRUE(image.has_value());
        EXPECT_LE(std::max(image->width(), image->height()), 128);
        EXPECT_GE(std::max(image->width(), image->height()), 64);
        if (c.tallerThanWide) {
            EXPECT_GT(image->height(), image->width());
        }
    }
}

TEST_F(RealGeneration, AThumbnailerClaimingPdfGoesBeforePdftoppm)
{
    if (!hasProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "needs poppler-utils";
    const QString marker = files(QStringLiteral("used"));
    thumbnailer(QStringLiteral("pdf"), QStringLiteral("application/pdf"),
                QStringLiteral("#!/bin/sh\ntouch %1\nexec pdftoppm -f 1 -l 1 -singlefile -scale-to \"$1\" -png \"$2\" \"${3%.png}\"\n").arg(marker),
                QStringLiteral("%s %i %o"));
    onlyFixtureThumbnailers();
    const QString pdf = files(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
    }
    const std::optional<QImage> image = thumbnailOf(*cache, pdf, 64);
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(QFileInfo::exists(marker));
    const QColor middle = image->pixelColor(image->width() / 2, image->height() / 2);
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 60);
}

TEST_F(RealGeneration, AListCellOfAPdfGetsItsFirstPage)
{
    if (!hasProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "needs poppler-utils";
    const QString pdf = files(QStringLiteral("cell.pdf"));
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::red);
        writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), Qt::blue);
    }
    std::shared_ptr<ThumbnailCache> shared(cache.release());
    ThumbnailCache::setShared(shared);
    ThumbnailMemo::removeAll();
    FileItem item;
    item.url = QUrl::fromLocalFile(pdf);
    item.name = QStringLiteral("cell.pdf");
    item.utType = QStringLiteral("application/pdf");
    item.size = QFileInfo(pdf).size();
    item.modifiedDate = QFileInfo(pdf).lastModified();
    QImage delivered;
    const CellThumbnailRequest request = loadCellThumbnail(item, 48, [&](const QImage &image) { delivered = image; });
    EXPECT_TRUE(request.started);
    ASSERT_TRUE(waitUntil([&] { return !delivered.isNull(); }, 20000));
    const QColor middle = delivered.pixelColor(delivered.width() / 2, delivered.height() / 2);
    EXPECT_GT(middle.red(), 200) << "the first page, not the second";
    EXPECT_LT(middle.blue(), 60);
    ThumbnailCache::setShared(nullptr);
    ThumbnailMemo::removeAll();
}
