/*
 * Builds small folder trees on disk and checks the item counts and disk usage computed for them,
 * taking the expected sizes from the stat command.
 */
#include "model/icons/FolderStats.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using wf::FolderStats;
using wf::test::TempTree;

namespace {

// Measures disk space taken rather than file length: 20000 bytes stored in 4096-byte blocks take
// five of them, so stat reports 40 units of 512 and this returns 20480.
qint64 allocatedBytes(const QString &path)
{
    const auto result = wf::test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%b"), path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return result.out.trimmed().toLongLong() * 512;
}

} // namespace

TEST(FolderStats, CountsAndSizesTheFirstLevelOnly)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("f/report.txt"), QByteArray(20000, 'r'));
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("f/sub/part-%1").arg(i), QByteArray(8192, 'p'));
    tree.file(QStringLiteral("f/.hidden"), QByteArray(50000, 'h'));
    tree.dir(QStringLiteral("f/.cache"));
    const QString sub = tree(QStringLiteral("f/sub"));

    const FolderStats stats = FolderStats::compute(QUrl::fromLocalFile(tree(QStringLiteral("f"))));
    // The two items are report.txt and sub; .hidden and .cache are only counted. The 20 files in
    // sub add nothing, as sub brings just the directory's own allocation.
    EXPECT_EQ(stats.itemCount, 2);
    EXPECT_EQ(stats.hiddenCount, 2);
    EXPECT_EQ(stats.totalSize, allocatedBytes(file) + allocatedBytes(sub));
    EXPECT_GT(stats.totalSize, 0);
}

TEST(FolderStats, NothingReadableGivesZeros)
{
    TempTree tree;
    tree.file(QStringLiteral("plain"), "x");
    const QUrl cases[] = {
        QUrl::fromLocalFile(tree(QStringLiteral("missing"))),
        QUrl::fromLocalFile(tree(QStringLiteral("plain"))),
        QUrl(QStringLiteral("smb://host/share")),
    };
    for (const QUrl &url : cases)
        EXPECT_EQ(FolderStats::compute(url), FolderStats{}) << url.toString().toStdString();
}
