#include "platform/GioFiles.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;
using platform::GioFiles;

namespace {

constexpr qsizetype kChunk = 1024 * 1024;

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

/// Overwrites one byte of a file with its complement, as a disk that kept the wrong byte would.
void spoil(const QString &path, qint64 offset)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, offset), 1);
    byte = char(~byte);
    ASSERT_EQ(::pwrite(fd, &byte, 1, offset), 1);
    ::close(fd);
}

} // namespace

TEST(GioFilesComparedCopy, ReadsBackWhatIsWrittenWhileLaterBytesGoOver)
{
    test::TempTree tree;
    // More chunks than a compared copy holds: the writer cannot finish before reading back.
    const QByteArray data = randomBytes(12 * kChunk + 5, 3);
    const QString source = tree.file(QStringLiteral("source.bin"), data);
    const QString target = tree(QStringLiteral("copy.bin"));

    std::atomic<qint64> written = 0;
    std::atomic<qint64> compared = 0;
    std::atomic<qint64> writtenAtFirstCompare = -1;
    std::mutex stretchesLock;
    std::vector<std::pair<qint64, qint64>> stretches;
    GioFiles::ReadBack readBack;
    readBack.progress = [&](qint64 bytes) {
        qint64 none = -1;
        writtenAtFirstCompare.compare_exchange_strong(none, written.load());
        compared += bytes;
    };
    readBack.before = [&](qint64 offset, qint64 length) {
        const std::lock_guard lock(stretchesLock);
        stretches.emplace_back(offset, length);
    };
    const GioFiles::Cancel cancel({});
    const auto same = GioFiles::copyFileCompared(source, target, kChunk, [&](qint64 bytes) { written += bytes; }, readBack, cancel);
    ASSERT_TRUE(same) << same.error().description.toStdString();
    EXPECT_TRUE(*same);
    EXPECT_EQ(contentsOf(target), data);
    EXPECT_EQ(written.load(), data.size());
    EXPECT_EQ(compared.load(), data.size());
    EXPECT_GE(writtenAtFirstCompare.load(), 0);
    EXPECT_LT(writtenAtFirstCompare.load(), data.size()) << "the first bytes were compared before the last went over";
    // Every byte is read back once, in order.
    qint64 next = 0;
    for (const auto &[offset, length] : stretches) {
        EXPECT_EQ(offset, next);
        next = offset + length;
    }
    EXPECT_EQ(next, data.size());
}

TEST(GioFilesComparedCopy, AByteTheCopyDoesNotHoldAsSentIsFound)
{
    const QByteArray data = randomBytes(10 * kChunk + 17, 5);
    // The first byte, one in the middle of a chunk the writer is long past, the very last.
    for (const qint64 wrong : {qint64(0), qint64(4 * kChunk + 333), qint64(data.size() - 1)}) {
        SCOPED_TRACE(wrong);
        test::TempTree tree;
        const QString source = tree.file(QStringLiteral("source.bin"), data);
        const QString target = tree(QStringLiteral("copy.bin"));
        GioFiles::ReadBack readBack;
        readBack.before = [&](qint64 offset, qint64 length) {
            if (wrong >= offset && wrong < offset + length)
                spoil(target, wrong);
        };
        const GioFiles::Cancel cancel({});
        const auto same = GioFiles::copyFileCompared(source, target, kChunk, {}, readBack, cancel);
        ASSERT_TRUE(same) << same.error().description.toStdString();
        EXPECT_FALSE(*same);
    }
}

TEST(GioFilesComparedCopy, NeverReplacesAnItemAndStopsAtACancel)
{
    test::TempTree tree;
    const QByteArray data = randomBytes(12 * kChunk, 7);
    const QString source = tree.file(QStringLiteral("source.bin"), data);
    const QString taken = tree.file(QStringLiteral("taken.bin"), "keep me");
    const GioFiles::Cancel never({});
    const auto refused = GioFiles::copyFileCompared(source, taken, kChunk, {}, {}, never);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, EEXIST);
    EXPECT_EQ(contentsOf(taken), "keep me");

    platform::CancelToken token;
    const GioFiles::Cancel cancel({token});
    qint64 sent = 0;
    const auto stopped = GioFiles::copyFileCompared(
        source, tree(QStringLiteral("stopped.bin")), kChunk,
        [&](qint64 bytes) {
            if ((sent += bytes) >= 2 * kChunk)
                token.cancel();
        },
        {}, cancel);
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancelled());
    EXPECT_LT(sent, data.size());
}

TEST(GioFilesComparedCopy, AnEmptyFileIsCopiedAndCompared)
{
    test::TempTree tree;
    const QString source = tree.file(QStringLiteral("empty"), {});
    const GioFiles::Cancel cancel({});
    const auto same = GioFiles::copyFileCompared(source, tree(QStringLiteral("copy")), kChunk, {}, {}, cancel);
    ASSERT_TRUE(same) << same.error().description.toStdString();
    EXPECT_TRUE(*same);
    EXPECT_TRUE(QFileInfo(tree(QStringLiteral("copy"))).isFile());
    EXPECT_EQ(QFileInfo(tree(QStringLiteral("copy"))).size(), 0);
}
