#include "rules/FolderRulesService.h"

#include "model/FileItemReader.h"
#include "model/MountTable.h"
#include "platform/Paths.h"

#include "support/ChildTest.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <atomic>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::TempTree;

namespace {

QList<FileItem> listing(const QString &folder)
{
    const FileItemReader::Listing listed = FileItemReader::listFolderNow(platform::fileUrl(folder), true, false);
    EXPECT_TRUE(listed.has_value());
    return listed.value_or(QList<FileItem>());
}

QSet<QString> pathsOf(const QList<FileItem> &items)
{
    QSet<QString> paths;
    for (const FileItem &item : items)
        paths.insert(platform::localPathOrEmpty(item.url));
    return paths;
}

QList<FileItem> walk(const QString &root, const QSet<QString> &excluding = {}, const platform::CancelToken &token = {})
{
    return QCoro::waitFor(FolderRulesService::subfolderItems(listing(root), excluding, token));
}

} // namespace

// Compared with find: six levels below the folder, no hidden entries, no links entered, the
// excluded folder neither entered nor (being an item of its parent) left out.
TEST(FolderRuleWalk, SameSetAsFind)
{
    TempTree tree;
    QString deep = QStringLiteral("a");
    for (int level = 1; level <= 8; ++level) {
        tree.file(deep + QStringLiteral("/file%1.txt").arg(level), "x");
        tree.file(deep + QStringLiteral("/.hidden%1").arg(level), "x");
        tree.file(deep + QStringLiteral("/.secret/inside.txt"), "x");
        deep += QStringLiteral("/l%1").arg(level);
    }
    tree.file(QStringLiteral("b/c/d.txt"), "x");
    tree.file(QStringLiteral("skip/e/f.txt"), "x");
    tree.file(QStringLiteral("outside/target/g.txt"), "x");
    tree.symlink(QStringLiteral("b/link"), tree(QStringLiteral("outside/target")));
    tree.file(QStringLiteral("top.txt"), "x");
    const QString root = tree.path();
    const QString skipped = tree(QStringLiteral("skip"));

    const test::ProcessResult find = test::run(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("2"), QStringLiteral("-maxdepth"),
                                                                        QStringLiteral("7"), QStringLiteral("!"), QStringLiteral("-path"), QStringLiteral("*/.*"),
                                                                        QStringLiteral("!"), QStringLiteral("-type"), QStringLiteral("l")});
    ASSERT_EQ(find.exitCode, 0);
    QSet<QString> expected;
    for (const QByteArray &line : find.out.split('\n')) {
        const QString path = QString::fromUtf8(line);
        if (!line.isEmpty() && !path.startsWith(skipped + u'/'))
            expected.insert(path);
    }
    // find leaves out the link itself (-type l); the walk lists it as an item of its folder.
    expected.insert(tree(QStringLiteral("b/link")));

    const QSet<QString> found = pathsOf(walk(root, {skipped}));
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(found.contains(tree(QStringLiteral("a/l1/l2/l3/l4/l5/l6/l7/file8.txt")))) << "deeper than six levels";
    EXPECT_TRUE(found.contains(tree(QStringLiteral("a/l1/l2/l3/l4/l5/file6.txt"))));
}

TEST(FolderRuleWalk, StopsAfterTheFolderThatPassesTheLimit)
{
    TempTree tree;
    for (int folder = 0; folder < 50; ++folder) {
        const QByteArray dir = platform::nativePath(tree.dir(QStringLiteral("f%1").arg(folder, 2, 10, QLatin1Char('0')))).value();
        for (int file = 0; file < 500; ++file) {
            const QByteArray path = dir + "/n" + QByteArray::number(file);
            FILE *made = ::fopen(path.constData(), "w");
            ASSERT_NE(made, nullptr);
            ::fclose(made);
        }
    }
    const QList<FileItem> found = walk(tree.path());
    EXPECT_EQ(found.size(), 20'000) << "forty folders of 500 reach the limit exactly, and no folder is listed after";
}

TEST(FolderRuleWalk, OtherFileSystemsAndCancelling)
{
    TempTree tree;
    tree.file(QStringLiteral("one/a.txt"), "x");
    tree.file(QStringLiteral("two/b.txt"), "x");
    tree.file(QStringLiteral("share/c.txt"), "x");
    MountTable table(tree.file(QStringLiteral("mountinfo"),
                               "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "40 28 0:40 / " + tree(QStringLiteral("share")).toUtf8() + " rw - tmpfs tmpfs rw\n"));
    MountTable::setShared(&table);
    const QSet<QString> found = pathsOf(walk(tree.path()));
    MountTable::setShared(nullptr);
    EXPECT_TRUE(found.contains(tree(QStringLiteral("one/a.txt"))));
    EXPECT_FALSE(found.contains(tree(QStringLiteral("share/c.txt")))) << "another file system is not entered";

    platform::CancelToken token;
    token.cancel();
    EXPECT_TRUE(walk(tree.path(), {}, token).isEmpty());
}

// Cancelled while it lists the second folder, the walk gives the first folder's items.
TEST(FolderRuleWalk, CancelledAfterTheFirstFolder)
{
    TempTree tree;
    for (const char *folder : {"a", "b", "c"}) {
        for (int i = 0; i < 3; ++i)
            tree.file(QStringLiteral("%1/f%2.txt").arg(QLatin1String(folder)).arg(i), "x");
    }
    const QList<FileItem> top = listing(tree.path());
    platform::CancelToken token;
    std::atomic<int> listings = 0;
    FileItemReader::setListingFaultForTesting([&](const QString &) -> std::optional<platform::PosixError> {
        if (++listings == 2)
            token.cancel();
        return std::nullopt;
    });
    const QList<FileItem> found = QCoro::waitFor(FolderRulesService::subfolderItems(top, {}, token));
    test::drainPools();
    FileItemReader::setListingFaultForTesting({});
    ASSERT_EQ(found.size(), 3);
    const QString parent = platform::deletingLastPathComponent(platform::localPathOrEmpty(found.first().url));
    for (const FileItem &item : found)
        EXPECT_EQ(platform::deletingLastPathComponent(platform::localPathOrEmpty(item.url)), parent);
}

// A real tmpfs mounted inside the tree, in a mount namespace of the test's own.
TEST(FolderRuleWalk, AMountedFileSystemIsNotEntered)
{
    if (const QString why = test::runWithPrivateMounts(QStringLiteral("FolderRuleWalkMounts.DISABLED_TmpfsInside")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TEST(FolderRuleWalkMounts, DISABLED_TmpfsInside)
{
    TempTree tree;
    tree.file(QStringLiteral("plain/a.txt"), "x");
    const QString mounted = tree.dir(QStringLiteral("mounted"));
    ASSERT_TRUE(test::mountTmpfs(mounted, QStringLiteral("size=1m")));
    tree.file(QStringLiteral("mounted/inside.txt"), "x");
    const QSet<QString> found = pathsOf(walk(tree.path()));
    test::run(QStringLiteral("umount"), {mounted});
    EXPECT_TRUE(found.contains(tree(QStringLiteral("plain/a.txt"))));
    EXPECT_FALSE(found.contains(tree(QStringLiteral("mounted/inside.txt"))));
}
