// The bytes a file or folder stands for in a transfer, checked against find and stat on real
// trees.

#include "model/BulkDirectoryReader.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

qint64 total(const QString &path)
{
    return FileTransferService::totalBytes(platform::fileUrl(path));
}

// What find adds up for everything below a folder that is not a folder.
qint64 findSum(const QString &folder)
{
    const ProcessResult found = run(QStringLiteral("find"), {folder, QStringLiteral("!"), QStringLiteral("-type"),
                                                             QStringLiteral("d"), QStringLiteral("-printf"),
                                                             QStringLiteral("%s\\n")});
    EXPECT_EQ(found.exitCode, 0) << found.err.constData();
    qint64 sum = 0;
    for (const QByteArray &line : found.out.split('\n')) {
        if (!line.isEmpty())
            sum += line.toLongLong();
    }
    return sum;
}

qint64 statSize(const QString &path)
{
    const ProcessResult stat = run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%s"), path});
    EXPECT_EQ(stat.exitCode, 0) << stat.err.constData();
    return stat.exitCode == 0 ? stat.out.trimmed().toLongLong() : -1;
}

} // namespace

TEST(TransferTotals, FolderSumsTheLengthsOfEverythingBelowItThatIsNotAFolder)
{
    TempTree tree;
    tree.file(QStringLiteral("d/a.txt"), QByteArray(1234, 'a'));
    tree.file(QStringLiteral("d/.hidden"), QByteArray(77, 'h'));
    tree.file(QStringLiteral("d/sub/deeper/b.bin"), QByteArray(5000, 'b'));
    tree.file(QStringLiteral("d/.dotdir/c"), QByteArray(3, 'c'));
    tree.dir(QStringLiteral("d/empty"));
    tree.symlink(QStringLiteral("d/link"), QStringLiteral("a.txt"));
    tree.symlink(QStringLiteral("d/sub/outside"), tree(QStringLiteral("elsewhere-big")));
    tree.file(QStringLiteral("elsewhere-big"), QByteArray(100000, 'x'));

    const QString folder = tree(QStringLiteral("d"));
    EXPECT_EQ(total(folder), findSum(folder));
    EXPECT_EQ(total(folder), 1234 + 77 + 5000 + 3 + qint64(std::strlen("a.txt"))
                                 + qint64(tree(QStringLiteral("elsewhere-big")).toUtf8().size()))
        << "links count their own length, never their target's";
    EXPECT_EQ(total(tree(QStringLiteral("d/empty"))), 0);
}

TEST(TransferTotals, FileGivesItsLength)
{
    TempTree tree;
    const QString small = tree.file(QStringLiteral("small.txt"), QByteArray(10, 's'));
    const QString big = tree.file(QStringLiteral("big.bin"), QByteArray(300000, 'b'));
    const QString empty = tree.file(QStringLiteral("empty"));
    const QString link = tree.symlink(QStringLiteral("link"), big);
    for (const QString &path : {small, big, empty, link}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(total(path), statSize(path));
    }

    // Holes count: the size a person sees in the list, not what the disk holds.
    const QString sparse = tree(QStringLiteral("sparse"));
    ASSERT_EQ(run(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("10M"), sparse}).exitCode, 0);
    EXPECT_EQ(total(sparse), 10 * 1024 * 1024);
}

TEST(TransferTotals, WhatIsNotThereOrNotLocalGivesZero)
{
    TempTree tree;
    EXPECT_EQ(total(tree(QStringLiteral("missing"))), 0);
    EXPECT_EQ(total(tree(QStringLiteral("no-such-\xC3\xA9"))), 0);
    EXPECT_EQ(FileTransferService::totalBytes(QUrl(QStringLiteral("sftp://host/home/me/file.txt"))), 0);
    EXPECT_EQ(FileTransferService::totalBytes(QUrl()), 0);

    // A path holding a surrogate that stands for no byte names no file.
    EXPECT_EQ(total(tree.path() + QStringLiteral("/bad-") + QChar(0xDC10)), 0);
    // A name that is not UTF-8 gives 0 while missing, and its size once it is there: the URL
    // keeps its bytes.
    const QByteArray rawName = QFile::encodeName(tree.path()) + "/raw-\xE9";
    const QString rawPath = platform::pathFromNative(rawName);
    EXPECT_EQ(total(rawPath), 0);
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    struct stat status {};
    ASSERT_EQ(::lstat(rawName.constData(), &status), 0);
    EXPECT_EQ(total(rawPath), qint64(status.st_size));
    ::unlink(rawName.constData()); // QTemporaryDir cannot name it to remove it
}

// A copy takes what is mounted below a folder along, as `cp -a` does; other walkers stay on
// the folder's own device.
TEST(TransferTotals, FileSystemsMountedBelowAFolderCount)
{
    TempTree tree;
    tree.file(QStringLiteral("d/own.txt"), QByteArray(10, 'o'));
    const QString mountPoint = tree.dir(QStringLiteral("d/mnt"));
    const ProcessResult mounted = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                QStringLiteral("wf-test"), mountPoint});
    if (mounted.exitCode != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mounted.err.constData();
    tree.file(QStringLiteral("d/mnt/inner/far.txt"), QByteArray(1000, 'f'));

    const QString folder = tree(QStringLiteral("d"));
    EXPECT_EQ(total(folder), 1010);
    EXPECT_EQ(total(folder), findSum(folder));

    qint64 sameDevice = 0;
    BulkDirectoryReader reader;
    (void)reader.walk(folder, {}, [&](const BulkDirectoryReader::Entry &entry) {
        sameDevice += entry.type == BulkDirectoryReader::Type::Directory ? 0 : qint64(entry.dataSize);
        return true;
    });
    EXPECT_EQ(sameDevice, 10) << "the reader stays on the root's device unless asked";

    EXPECT_EQ(run(QStringLiteral("umount"), {mountPoint}).exitCode, 0);
}
