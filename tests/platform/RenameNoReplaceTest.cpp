// Renames that must never replace, on the build disk (renameat2 takes the flag) and on a FUSE
// FAT volume (it refuses the flag and links, so the claims run).

#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace wf;
using namespace wf::test;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

/// Renames files and folders onto free and taken names below `root`; both file systems must
/// agree on every case.
void checkRenames(const QString &root)
{
    ASSERT_TRUE(platform::createFileExclusively(root + QStringLiteral("/a"), "mine"));
    ASSERT_TRUE(platform::createFileExclusively(root + QStringLiteral("/taken"), "theirs"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/folder")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/full/inside")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/emptyFolder")));

    // Taken names stay as they were, whatever is there.
    const auto ontoFile = platform::renameNoReplace(root + QStringLiteral("/a"), root + QStringLiteral("/taken"));
    ASSERT_FALSE(ontoFile);
    EXPECT_EQ(ontoFile.error().code, EEXIST);
    EXPECT_EQ(readAll(root + QStringLiteral("/taken")), "theirs");
    EXPECT_EQ(readAll(root + QStringLiteral("/a")), "mine");
    for (const char *target : {"full", "emptyFolder", "taken"}) {
        SCOPED_TRACE(target);
        const auto ontoFolder = platform::renameNoReplace(root + QStringLiteral("/folder"), root + u'/' + QLatin1String(target));
        EXPECT_FALSE(ontoFolder);
        EXPECT_TRUE(QFileInfo(root + QStringLiteral("/folder")).isDir());
    }
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/full/inside")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/emptyFolder")).isDir());
    EXPECT_EQ(readAll(root + QStringLiteral("/taken")), "theirs");

    // Free names are taken, and no claim is left behind.
    ASSERT_TRUE(platform::renameNoReplace(root + QStringLiteral("/a"), root + QStringLiteral("/b")));
    EXPECT_EQ(readAll(root + QStringLiteral("/b")), "mine");
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a")));
    ASSERT_TRUE(platform::renameNoReplace(root + QStringLiteral("/emptyFolder"), root + QStringLiteral("/moved")));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/moved")).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/emptyFolder")));
    QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("b"), QStringLiteral("folder"), QStringLiteral("full"),
                                  QStringLiteral("moved"), QStringLiteral("taken")}));
}

TEST(RenameNoReplace, neverReplacesOnTheBuildDisk)
{
    TempTree tree;
    checkRenames(tree.path());
    const auto missing = platform::renameNoReplace(tree(QStringLiteral("nothing")), tree(QStringLiteral("x")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

TEST(RenameNoReplace, neverReplacesWhereTheFlagIsRefused)
{
    FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << fat.skipReason().toStdString();
    checkRenames(fat.path(QStringLiteral("root")).chopped(5));
    // Once the volume is known to refuse the flag, later renames go straight to the link path
    // and must still never replace.
    const QString again = fat.path(QStringLiteral("again"));
    ASSERT_TRUE(QDir().mkpath(again));
    checkRenames(again);
}

TEST(RenameNoReplace, allowsChangingOnlyTheLetterCaseOfOneItem)
{
    FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << fat.skipReason().toStdString();
    const QString lower = fat.path(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(platform::createFileExclusively(lower, "x"));
    ASSERT_TRUE(platform::renameNoReplace(lower, fat.path(QStringLiteral("Photo.JPG"))));
    EXPECT_EQ(readAll(fat.path(QStringLiteral("photo.jpg"))), "x");
    EXPECT_EQ(QDir(fat.path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("Photo.JPG")});
    // Another item under a third spelling is no case change of ours.
    ASSERT_TRUE(platform::createFileExclusively(fat.path(QStringLiteral("other.txt")), "y"));
    EXPECT_FALSE(platform::renameNoReplace(fat.path(QStringLiteral("other.txt")), fat.path(QStringLiteral("PHOTO.jpg"))));
    EXPECT_EQ(readAll(fat.path(QStringLiteral("Photo.JPG"))), "x");
}

} // namespace
