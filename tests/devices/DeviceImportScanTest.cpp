/*
 * Builds small folder trees on disk and made-up device items, then checks how the import code
 * decides which items the folder already holds. A scan turns the folder into names, sizes and
 * dates, a match key pairs those names with device items, and size or creation date settles the
 * pair. The index tests run the same comparison in the background through one shared index, so
 * they wait for a refresh to end before reading its answer.
 */
#include "devices/DeviceImport.h"
#include "model/DeviceImportIndex.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

const QString kUdid = QStringLiteral("00008030-001a35e23c38802e");

// The udid becomes the host of the URL, and QUrl lower-cases hosts, so an item built with an
// upper-case udid has the same URL as one built with the lower-case spelling.
FileItem deviceItem(const QString &name, std::optional<qint64> size, std::optional<QDateTime> created = {},
                    const QString &udid = kUdid)
{
    FileItem item;
    item.url = QUrl(QStringLiteral("wrenfold-device://%1/photos/100APPLE/%2").arg(udid, name));
    item.name = name;
    item.size = size;
    item.createdDate = created;
    return item;
}

// Gives the scan the "name size" shape of the find output, sorted so that the order of the walk
// doesn't matter. An unknown size shows as -1, which no line from find can match.
QStringList linesOf(const QList<DeviceImport::Existing> &found)
{
    QStringList lines;
    for (const DeviceImport::Existing &file : found)
        lines.append(QStringLiteral("%1 %2").arg(file.name).arg(file.size.value_or(-1)));
    lines.sort();
    return lines;
}

TEST(DeviceImportScan, FindsWhatFindFindsBelowTheFolder)
{
    TempTree tree;
    TempTree outside;
    outside.file("secret/outside.jpg", "not part of the folder");
    tree.file("IMG_0001.JPG", "12345");
    tree.file("2024-03-07/IMG_0002.HEIC", QByteArray(4000, 'h'));
    tree.file("2024-03-07/deeper/still/IMG_0003.MOV", QByteArray(70, 'm'));
    tree.file(".hidden.jpg", "x");
    tree.file(".thumbnails/IMG_0004.JPG", "inside a hidden folder");
    tree.file("empty.txt");
    tree.dir("empty-folder");
    tree.symlink("elsewhere", outside("secret"));
    tree.symlink("IMG_link.JPG", "IMG_0001.JPG");
    // A scan that opened this pipe for reading would block for want of a writer, so it has to list
    // the pipe without opening it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree("pipe")).constData(), 0600), 0);
    // The byte 0xE9 followed by a dot is not valid UTF-8. The name is therefore joined as raw
    // bytes and created with open(), since passing it through a QString would change it.
    const QByteArray latin1Name = QFile::encodeName(tree.path()) + "/caf\xe9.jpg";
    const int fd = ::open(latin1Name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);

    // -mindepth 1 keeps the start folder itself out of the -name test. Hidden entries are pruned
    // with all they contain, and what isn't a folder is printed. find doesn't follow links here,
    // so %s is a link's own size, not its target's.
    const ProcessResult find = run("find", {tree.path(), "-mindepth", "1", "-name", ".*", "-prune", "-o", "!", "-type",
                                            "d", "-printf", "%P %s\\n"});
    ASSERT_EQ(find.exitCode, 0) << find.err.toStdString();
    QStringList expected;
    // The last space precedes the size, and the last slash before it ends the folder part:
    // "2024-03-07/IMG_0002.HEIC 4000" becomes "IMG_0002.HEIC 4000". Without a slash the index is
    // -1, and mid(0) keeps the whole line.
    for (const QByteArray &line : find.out.split('\n'))
        if (!line.isEmpty()) {
            // The found names are relative paths; the scan gives names.
            const QByteArray name = line.mid(line.lastIndexOf('/', line.lastIndexOf(' ')) + 1);
            expected.append(platform::pathFromNative(name));
        }
    expected.sort();

    const QList<DeviceImport::Existing> found = DeviceImport::scanExisting(tree.path());
    // QDir cannot remove a name that is not UTF-8, so the test does.
    EXPECT_EQ(::unlink(latin1Name.constData()), 0);
    EXPECT_EQ(linesOf(found), expected);
    // Guards against both lists being short in the same way: four plain files, the Latin-1 name,
    // two links and the pipe make eight, with the two hidden entries left out.
    EXPECT_EQ(expected.size(), 8);
    for (const DeviceImport::Existing &file : found) {
        EXPECT_TRUE(file.created) << file.name.toStdString();
        // This name could only come from following the "elsewhere" link out of the folder.
        EXPECT_NE(file.name, "outside.jpg");
    }
}

TEST(DeviceImportScan, AMissingFolderOrACancelledScanGivesNothing)
{
    TempTree tree;
    tree.file("a/IMG_1.JPG", "1");
    EXPECT_TRUE(DeviceImport::scanExisting(tree("missing")).isEmpty());
    // A path to a regular file counts as no folder, even though the file itself exists.
    EXPECT_TRUE(DeviceImport::scanExisting(tree("a/IMG_1.JPG")).isEmpty());
    platform::CancelToken cancel;
    // Cancelled before the scan starts. The tree does hold a file, so an empty answer comes from
    // the token.
    cancel.cancel();
    EXPECT_TRUE(DeviceImport::scanExisting(tree.path(), cancel).isEmpty());
}

TEST(DeviceImportScan, MatchKeys)
{
    // One " copy" or " copy N" before the extension is dropped, then the rest is lower-cased. The
    // suffix is matched with its case, so " Copy" stays in the key, and of " copy 2 copy" just the
    // last part goes.
    EXPECT_EQ(DeviceImport::matchKey("IMG_0001 copy 2.JPG"), "img_0001.jpg");
    EXPECT_EQ(DeviceImport::matchKey("IMG_0001 copy.JPG"), "img_0001.jpg");
    EXPECT_EQ(DeviceImport::matchKey("IMG_0001 Copy.JPG"), "img_0001 copy.jpg");
    EXPECT_EQ(DeviceImport::matchKey("IMG_0001 copy 2 copy.JPG"), "img_0001 copy 2.jpg");
    EXPECT_EQ(DeviceImport::matchKey("notes copy"), "notes");
    EXPECT_EQ(DeviceImport::matchKey("IMG_0001.JPG"), "img_0001.jpg");
}

// One file in the folder against one item on the device; present says whether the item counts as
// already imported.
struct MatchCase {
    const char *what;
    DeviceImport::Existing file;
    FileItem item;
    bool present;
};

TEST(DeviceImportScan, DecidesWhichItemsAreAlreadyThere)
{
    const QDateTime noon = QDateTime::fromString("2024-03-07T12:00:00Z", Qt::ISODate);
    // The keys must agree first. After that, equal known sizes are enough, or creation dates less
    // than two seconds apart: 1.5 s matches although the sizes are 100 and 200, while 2 s does
    // not.
    const QList<MatchCase> cases{
        {"a copy of the same size", {"IMG_0001 copy 2.JPG", 100, {}}, deviceItem("IMG_0001.jpg", 100), true},
        {"Copy with a capital", {"IMG_0001 Copy.JPG", 100, {}}, deviceItem("IMG_0001.JPG", 100), false},
        {"another extension", {"IMG_0001.JPG", 100, {}}, deviceItem("IMG_0001.HEIC", 100), false},
        {"other size, 1.5 s apart", {"IMG_0001.JPG", 100, noon}, deviceItem("IMG_0001.JPG", 200, noon.addMSecs(1500)), true},
        {"other size, 2 s apart", {"IMG_0001.JPG", 100, noon}, deviceItem("IMG_0001.JPG", 200, noon.addSecs(2)), false},
        {"other size, no date on the item", {"IMG_0001.JPG", 100, noon}, deviceItem("IMG_0001.JPG", 200), false},
        {"other name", {"IMG_0002.JPG", 100, noon}, deviceItem("IMG_0001.JPG", 100, noon), false},
        // A reused name with a size unknown on either side proves nothing by itself.
        {"unknown file size, dates apart", {"IMG_0001.JPG", std::nullopt, noon}, deviceItem("IMG_0001.JPG", 100, noon.addSecs(3600)), false},
        {"unknown item size, no dates", {"IMG_0001.JPG", 100, {}}, deviceItem("IMG_0001.JPG", std::nullopt), false},
        {"unknown file size, 1 s apart", {"IMG_0001.JPG", std::nullopt, noon}, deviceItem("IMG_0001.JPG", 100, noon.addSecs(1)), true},
    };
    for (const MatchCase &c : cases) {
        const DeviceImport::NewItems result = DeviceImport::newItems({c.item}, {c.file});
        EXPECT_EQ(result.items.isEmpty(), c.present) << c.what;
        EXPECT_EQ(result.present, c.present ? 1 : 0) << c.what;
    }

    // The album is neither new nor present, so four inputs give two new items and one present. The
    // new ones keep their input order, and "a.jpg" accounts for "A.JPG" despite the case.
    FileItem album = deviceItem("100APPLE", std::nullopt);
    album.isDirectory = true;
    const QList<FileItem> items{deviceItem("B.JPG", 5), album, deviceItem("A.JPG", 5), deviceItem("C.JPG", 5)};
    const DeviceImport::NewItems mixed = DeviceImport::newItems(items, {{"a.jpg", 5, {}}});
    ASSERT_EQ(mixed.items.size(), 2);
    EXPECT_EQ(mixed.items[0].name, "B.JPG");
    EXPECT_EQ(mixed.items[1].name, "C.JPG");
    EXPECT_EQ(mixed.present, 1);
}

TEST(DeviceImportScan, SizeChecksReadTheDisk)
{
    TempTree tree;
    const QString file = tree.file("copy.jpg", "12345");
    // A timeout is recorded as a failure but doesn't end the helper, which still goes on to ask
    // for the result.
    const auto wait = [](auto future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 30000));
        return future.result();
    };
    EXPECT_TRUE(wait(DeviceImport::isExistingFolder(QUrl::fromLocalFile(tree.path()))));
    EXPECT_FALSE(wait(DeviceImport::isExistingFolder(QUrl::fromLocalFile(file))));
    EXPECT_FALSE(wait(DeviceImport::isExistingFolder(QUrl::fromLocalFile(tree("missing")))));
    EXPECT_EQ(wait(DeviceImport::fileSize(QUrl::fromLocalFile(file))), 5);
    EXPECT_EQ(wait(DeviceImport::fileSize(QUrl::fromLocalFile(tree("missing")))), std::nullopt);
    EXPECT_TRUE(wait(DeviceImport::sizeMatches(QUrl::fromLocalFile(file), 5)));
    EXPECT_FALSE(wait(DeviceImport::sizeMatches(QUrl::fromLocalFile(file), 4)));
    // Neither zero nor an unknown expected size may pass for a match with a file of five bytes.
    EXPECT_FALSE(wait(DeviceImport::sizeMatches(QUrl::fromLocalFile(file), 0)));
    EXPECT_FALSE(wait(DeviceImport::sizeMatches(QUrl::fromLocalFile(file), std::nullopt)));
}

// The index is shared by the whole process, so it is emptied before and after each test; otherwise
// one test's marks would show up in the next.
class DeviceImportIndexTest : public ::testing::Test
{
protected:
    DeviceImportIndex &index = DeviceImportIndex::shared();
    void SetUp() override { index.setImported(QHash<QString, QSet<QUrl>>()); }
    void TearDown() override { index.setImported(QHash<QString, QSet<QUrl>>()); }
};

TEST_F(DeviceImportIndexTest, MarksTheItemsTheFolderHolds)
{
    TempTree tree;
    tree.file("2024/IMG_0001.JPG", "12345");
    // The first refresh uses the upper-case udid and later ones the lower-case one. Both must
    // reach the same set, or the later refresh could not clear the first one's mark.
    const QString upper = kUdid.toUpper();
    const QList<FileItem> items{deviceItem("IMG_0001.JPG", 5, {}, upper), deviceItem("IMG_0002.JPG", 5, {}, upper)};
    EXPECT_FALSE(index.isImported(items[0].url));
    QSignalSpy changed(&index, &DeviceImportIndex::importedChanged);
    index.refresh(upper, items, tree.path());
    ASSERT_TRUE(waitUntil([&] { return !index.isRefreshing(upper); }, 30000));
    EXPECT_TRUE(index.isImported(items[0].url));
    EXPECT_TRUE(index.isImported(QUrl(QStringLiteral("wrenfold-device://%1/photos/100APPLE/IMG_0001.JPG").arg(upper))));
    EXPECT_FALSE(index.isImported(items[1].url));
    // The index answers for device URLs: the local file that caused the match is not itself
    // marked, nor is the same name on another device.
    EXPECT_FALSE(index.isImported(QUrl::fromLocalFile(tree("2024/IMG_0001.JPG"))));
    EXPECT_FALSE(index.isImported(deviceItem("IMG_0001.JPG", 5, {}, "never-refreshed").url));
    EXPECT_EQ(changed.size(), 1);

    // A deleted folder empties the set once; the same answer again changes nothing.
    const int version = index.version();
    ASSERT_TRUE(QDir(tree("2024")).removeRecursively());
    index.refresh(kUdid, items, tree.path());
    ASSERT_TRUE(waitUntil([&] { return !index.isRefreshing(kUdid); }, 30000));
    EXPECT_FALSE(index.isImported(items[0].url));
    EXPECT_EQ(index.version(), version + 1);
    index.refresh(kUdid, items, tree.path());
    ASSERT_TRUE(waitUntil([&] { return !index.isRefreshing(kUdid); }, 30000));
    // With no folder the set would be empty, which it already is, so the version must not move.
    index.refresh(kUdid, items, std::nullopt);
    EXPECT_EQ(index.version(), version + 1);
}

TEST_F(DeviceImportIndexTest, OnlyTheLastOfTwoQuickRefreshesIsStored)
{
    TempTree first;
    TempTree second;
    first.file("IMG_0001.JPG", "12345");
    second.file("IMG_0002.JPG", "12345");
    const QList<FileItem> items{deviceItem("IMG_0001.JPG", 5), deviceItem("IMG_0002.JPG", 5)};
    QSignalSpy changed(&index, &DeviceImportIndex::importedChanged);
    index.refresh(kUdid, items, first.path());
    // Started while the first refresh may still be running, so the two scans can end in either
    // order.
    index.refresh(kUdid, items, second.path());
    ASSERT_TRUE(waitUntil([&] { return !index.isRefreshing(kUdid); }, 30000));
    // The first scan's answer may still be on its way back: wait for its watcher as well.
    ASSERT_TRUE(waitUntil([&] { return index.findChildren<QObject *>().isEmpty(); }, 30000));
    // Just the first folder holds this item, so a mark here would mean the older answer was
    // stored. The single signal below also rules out its being stored briefly and then replaced.
    EXPECT_FALSE(index.isImported(items[0].url));
    EXPECT_TRUE(index.isImported(items[1].url));
    EXPECT_EQ(changed.size(), 1);
}

} // namespace
