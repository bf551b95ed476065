#include "views/ThumbnailTestSupport.h"

#include "platform/FileUri.h"
#include "platform/Paths.h"
#include "platform/ThumbnailStore.h"
#include "support/TestSupport.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailGate.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QImageReader>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

// GNOME's own thumbnail factory, run as a child: the other programs of the desktop look up
// and write shared thumbnails exactly this way.
const QString kFactory = QStringLiteral(R"(
import os, sys
import gi
gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GnomeDesktop, Gio, GdkPixbuf
command, path = sys.argv[1], bytes.fromhex(sys.argv[2])
uri = Gio.File.new_for_path(path).get_uri()
mtime = int(os.stat(path).st_mtime)
factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
print(uri)
if command == "lookup":
    print(factory.lookup(uri, mtime) or "")
else:
    picture = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, False, 8, 120, 90)
    picture.fill(0xff000000)
    factory.save_thumbnail(picture, uri, mtime)
)");

const QString kPython = QStringLiteral("/usr/bin/python3");

// Every chunk of a PNG with its CRC checked by zlib, and the types in order: what a strict
// reader would refuse shows here before any desktop program meets it.
const QString kChunkCheck = QStringLiteral(R"(
import sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
at, types = 8, []
while at < len(data):
    length = int.from_bytes(data[at:at + 4], "big")
    kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
    crc = int.from_bytes(data[at + 8 + length:at + 12 + length], "big")
    assert zlib.crc32(kind + body) == crc, "bad CRC of " + kind.decode()
    types.append(kind.decode())
    at += 12 + length
print(" ".join(types))
)");

/// The chunk types of a PNG file in order, once every CRC is checked; empty when one is wrong.
QString checkedChunkTypes(const QString &path)
{
    const ProcessResult result = run(kPython, {QStringLiteral("-c"), kChunkCheck, path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return result.exitCode == 0 ? QString::fromLatin1(result.out.trimmed()) : QString();
}

bool hasFactory()
{
    return run(kPython, {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('GnomeDesktop', '3.0'); "
                                                               "from gi.repository import GnomeDesktop")})
               .exitCode == 0;
}

/// The factory's answer: the URI it names the file by, and the thumbnail it found (lookup).
std::pair<QByteArray, QByteArray> factory(const char *command, const QString &path)
{
    const ProcessResult result = run(kPython, {QStringLiteral("-c"), kFactory, QString::fromLatin1(command),
                                               QString::fromLatin1(platform::nativePath(path)->toHex())});
    const QList<QByteArray> lines = result.out.split('\n');
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return {lines.value(0), lines.value(1)};
}

QString writeJpeg(const QString &path)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const int fd = ::open(platform::nativePath(path)->constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
    return path;
}

int modeOf(const QString &path)
{
    struct stat info {};
    ::stat(platform::nativePath(path)->constData(), &info);
    return int(info.st_mode & 07777);
}

class SharedThumbnails : public ::testing::Test
{
protected:
    SharedThumbnails() { environment.set("XDG_CACHE_HOME", cacheHome.path()); }
    ~SharedThumbnails() override { drainPools(); }

    QStringList names() const
    {
        return {QStringLiteral("plain.jpg"), QStringLiteral("a b.jpg"), QStringLiteral("q;[x]#.jpg"), QStringLiteral("é.jpg"),
                platform::pathFromNative(QByteArray("\xff name.jpg")),
                QStringLiteral("a name long enough for any writer to think of compressing its URI.jpg"),
                QStringLiteral("Überraschung am Strand von Sète, Łódź und Ærøskøbing 2024 – 東京.jpg")};
    }
    /// Asks `cache` for a 128 px thumbnail of `path` and waits until it is in the shared folder.
    bool madeNormalThumbnail(ThumbnailCache &cache, const QString &path) const
    {
        return thumbnailOf(cache, path, 128).has_value() && waitUntil([&] { return QFileInfo::exists(normalFile(path)); });
    }
    QString normalFile(const QString &path) const
    {
        return cacheHome.path() + QStringLiteral("/thumbnails/normal/") + platform::ThumbnailStore::fileName(platform::glibFileUri(path));
    }

    TempTree files;
    TempTree cacheHome;
    ScopedEnvironment environment;
    ThumbnailGate gate{2};
};

} // namespace

TEST(FileUris, AreEscapedAsGLibEscapesThem)
{
    const std::pair<QString, const char *> cases[] = {
        {QStringLiteral("/tmp/q 2;[x].jpg"), "file:///tmp/q%202%3B%5Bx%5D.jpg"},
        {QStringLiteral("/a/-_.!~*'()/:@&=+$,"), "file:///a/-_.!~*'()/:@&=+$,"},
        {QStringLiteral("/a/#?%\"<>\\^`{|}"), "file:///a/%23%3F%25%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {QStringLiteral("/é"), "file:///%C3%A9"},
        {platform::pathFromNative(QByteArray("/x\xff")), "file:///x%FF"},
    };
    for (const auto &[path, uri] : cases)
        EXPECT_EQ(platform::glibFileUri(path), QByteArray(uri)) << path.toStdString();
    EXPECT_TRUE(platform::glibFileUri(QStringLiteral("relative")).isEmpty());
}

TEST_F(SharedThumbnails, GnomeFindsWhatWrenfoldMadeUnderTheSameUri)
{
    if (!hasFactory())
        GTEST_SKIP() << "needs python3-gi and gir1.2-gnomedesktop-3.0";
    ThumbnailCache cache(std::make_shared<platform::ThumbnailGenerator>(), &gate);
    for (const QString &name : names()) {
        SCOPED_TRACE(platform::displayText(name).toStdString());
        const QString path = writeJpeg(files.path() + u'/' + name);
        ASSERT_TRUE(madeNormalThumbnail(cache, path));
        const auto [uri, found] = factory("lookup", path);
        EXPECT_EQ(uri, platform::glibFileUri(path));
        EXPECT_EQ(found, *platform::nativePath(normalFile(path)));
        EXPECT_EQ(modeOf(normalFile(path)), 0600);
    }
    EXPECT_EQ(modeOf(cacheHome.path() + QStringLiteral("/thumbnails")), 0700);
    EXPECT_EQ(modeOf(cacheHome.path() + QStringLiteral("/thumbnails/normal")), 0700);
    for (const QString &name : names())
        removeByBytes(files.path() + u'/' + name);
}

TEST_F(SharedThumbnails, GioCountsWhatWrenfoldMadeAsValid)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "needs gio (libglib2.0-bin)";
    ThumbnailCache cache(std::make_shared<platform::ThumbnailGenerator>(), &gate);
    for (const QString &name : names()) {
        SCOPED_TRACE(platform::displayText(name).toStdString());
        const QString path = writeJpeg(files.path() + u'/' + name);
        ASSERT_TRUE(madeNormalThumbnail(cache, path));
        // Named by its URI, since a name that is not UTF-8 has no other form for an argument;
        // GLib finds the thumbnail from the file's path again, by its own escaping.
        const ProcessResult info = run(gio, {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("thumbnail::is-valid"),
                                             QString::fromLatin1(platform::glibFileUri(path))});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        EXPECT_TRUE(info.out.contains("thumbnail::is-valid: TRUE")) << info.out.toStdString();
        const QString chunks = checkedChunkTypes(normalFile(path));
        EXPECT_TRUE(chunks.startsWith(QStringLiteral("IHDR tEXt tEXt tEXt tEXt tEXt "))) << chunks.toStdString();
        EXPECT_FALSE(chunks.contains(QStringLiteral("zTXt")) || chunks.contains(QStringLiteral("iTXt"))) << chunks.toStdString();
    }
    for (const QString &name : names())
        removeByBytes(files.path() + u'/' + name);
}

TEST_F(SharedThumbnails, WrenfoldUsesWhatGnomeMadeAndReplacesItOnceStale)
{
    if (!hasFactory())
        GTEST_SKIP() << "needs python3-gi and gir1.2-gnomedesktop-3.0";
    auto generator = std::make_shared<CountingGenerator>();
    for (const QString &name : names()) {
        SCOPED_TRACE(platform::displayText(name).toStdString());
        const QString path = writeJpeg(files.path() + u'/' + name);
        factory("save", path);
        ASSERT_TRUE(QFileInfo::exists(normalFile(path)));
        ThumbnailCache cache(generator, &gate);
        const std::optional<QImage> image = thumbnailOf(cache, path, 128);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(120, 90));
        EXPECT_EQ(image->pixelColor(5, 5), QColor(Qt::red)) << "GNOME's picture, not one made anew";
        EXPECT_EQ(generator->calls, 0);

        const timespec times[2] = {{1'643'767'322, 0}, {1'643'767'322, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, platform::nativePath(path)->constData(), times, 0), 0);
        ThumbnailCache fresh(generator, &gate);
        ASSERT_TRUE(thumbnailOf(fresh, path, 128).has_value());
        EXPECT_EQ(generator->calls, 1) << "the stale thumbnail is ignored";
        struct stat info {};
        ::stat(platform::nativePath(path)->constData(), &info);
        EXPECT_TRUE(waitUntil([&] {
            QFile stored(normalFile(path));
            return stored.open(QIODevice::ReadOnly)
                   && stored.readAll().contains(QByteArray("Thumb::MTime", 13) + QByteArray::number(qint64(info.st_mtim.tv_sec)));
        })) << "and replaced";
        EXPECT_EQ(modeOf(normalFile(path)), 0600);
        generator->calls = 0;
        removeByBytes(path);
    }
}

TEST_F(SharedThumbnails, AStoredThumbnailCountsOnlyForItsOwnFileVersion)
{
    const platform::ThumbnailStore store;
    const QString path = writeJpeg(files(QStringLiteral("v.jpg")));
    platform::ThumbnailSubject subject{path, platform::glibFileUri(path), 1'700'000'000, 4096, QStringLiteral("image/jpeg")};
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(store.write(subject, picture, 200));
    const std::optional<QImage> large = store.read(subject, 256);
    ASSERT_TRUE(large.has_value());
    EXPECT_EQ(large->size(), QSize(256, 128)) << "fitted to the large box, never enlarged beyond it";
    const std::optional<QImage> normal = store.read(subject, 100);
    ASSERT_TRUE(normal.has_value()) << "a larger folder serves a smaller size, scaled down";
    EXPECT_EQ(normal->size(), QSize(100, 50));
    EXPECT_FALSE(store.read(subject, 400).has_value()) << "a smaller folder never serves a larger size";

    platform::ThumbnailSubject changed = subject;
    changed.mtime += 1;
    EXPECT_FALSE(store.read(changed, 256).has_value());
    changed = subject;
    changed.size += 1;
    EXPECT_FALSE(store.read(changed, 256).has_value());

    EXPECT_FALSE(store.hasFailure(subject));
    ASSERT_TRUE(store.recordFailure(subject));
    EXPECT_TRUE(store.hasFailure(subject));
    changed = subject;
    changed.mtime += 1;
    EXPECT_FALSE(store.hasFailure(changed));
}

// Another file given the name with the same time and size is another file: a thumbnail or a
// failure of ours says which inode it was made of. One another program wrote says nothing of
// it, and still counts for any.
TEST_F(SharedThumbnails, OursCountOnlyForTheInodeTheyWereMadeOf)
{
    const platform::ThumbnailStore store;
    const QString path = writeJpeg(files(QStringLiteral("i.jpg")));
    platform::ThumbnailSubject subject{path, platform::glibFileUri(path), 1'700'000'000, 4096, QStringLiteral("image/jpeg"), 41};
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(store.write(subject, picture, 128));
    platform::ThumbnailSubject other = subject;
    other.inode = 42;
    platform::ThumbnailSubject unknown = subject;
    unknown.inode = 0;
    EXPECT_TRUE(store.read(subject, 128).has_value());
    EXPECT_FALSE(store.read(other, 128).has_value());
    EXPECT_TRUE(store.read(unknown, 128).has_value()) << "an inode not known passes over the key";
    ASSERT_TRUE(store.recordFailure(subject));
    EXPECT_TRUE(store.hasFailure(subject));
    EXPECT_FALSE(store.hasFailure(other));

    // As another program writes one: the standard's keys alone.
    picture.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(subject.uri));
    picture.setText(QStringLiteral("Thumb::MTime"), QString::number(subject.mtime));
    picture.setText(QStringLiteral("Thumb::Size"), QString::number(subject.size));
    ASSERT_TRUE(picture.save(store.filePath(QStringLiteral("normal"), subject.uri), "PNG"));
    EXPECT_TRUE(store.read(other, 128).has_value());
}

TEST_F(SharedThumbnails, ThumbnailsWithCompressedKeysStillCount)
{
    // What Wrenfold wrote before, and other programs may: Qt's writer puts every text longer
    // than 40 characters into a zTXt chunk.
    const platform::ThumbnailStore store;
    const QString path = writeJpeg(files(QStringLiteral("a name long enough for a compressed URI.jpg")));
    const platform::ThumbnailSubject subject{path, platform::glibFileUri(path), 1'700'000'000, 4096, QStringLiteral("image/jpeg")};
    ASSERT_GE(subject.uri.size(), 40);
    QImage picture(128, 64, QImage::Format_RGB32);
    picture.fill(Qt::green);
    picture.setText(QStringLiteral("Thumb::URI"), QString::fromLatin1(subject.uri));
    picture.setText(QStringLiteral("Thumb::MTime"), QString::number(subject.mtime));
    picture.setText(QStringLiteral("Thumb::Size"), QString::number(subject.size));
    const QString stored = store.filePath(QStringLiteral("normal"), subject.uri);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(stored).path()));
    ASSERT_TRUE(picture.save(stored, "PNG"));
    ASSERT_TRUE(checkedChunkTypes(stored).contains(QStringLiteral("zTXt"))) << "the fixture holds a compressed key";

    const std::optional<QImage> read = store.read(subject, 128);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), QSize(128, 64));
    platform::ThumbnailSubject changed = subject;
    changed.mtime += 1;
    EXPECT_FALSE(store.read(changed, 128).has_value());
}
