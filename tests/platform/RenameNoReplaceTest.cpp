// Renames that must never replace, on the build disk (renameat2 takes the flag) and on a FUSE
// FAT volume (it refuses the flag and links, so the claims run); files made only where nothing
// is, seen whole or not at all, also when their process is killed while writing them.

#include "platform/Paths.h"
#include "platform/RenameNoReplace.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(CreateFileExclusively, WhateverHoldsTheNameStaysAndAFreeNameGetsTheWholeFile)
{
    TempTree tree;
    const QString root = tree.path();
    tree.file(QStringLiteral("file"), "theirs");
    tree.file(QStringLiteral("target"), "pointed at");
    tree.dir(QStringLiteral("folder"));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/target"), root + QStringLiteral("/link")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));
    for (const char *name : {"file", "folder", "link", "dangling"}) {
        SCOPED_TRACE(name);
        const auto made = platform::createFileExclusively(root + u'/' + QLatin1String(name), "mine");
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().code, EEXIST);
    }
    EXPECT_EQ(readAll(root + QStringLiteral("/file")), "theirs");
    EXPECT_EQ(readAll(root + QStringLiteral("/target")), "pointed at");
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/nowhere"))) << "no link followed";

    const QByteArray contents(3 * 1024 * 1024 + 17, 'x');
    ASSERT_TRUE(platform::createFileExclusively(root + QStringLiteral("/new"), contents));
    EXPECT_EQ(readAll(root + QStringLiteral("/new")), contents);
    ASSERT_TRUE(platform::createFileExclusively(root + QStringLiteral("/empty")));
    EXPECT_EQ(readAll(root + QStringLiteral("/empty")), QByteArray());
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              (QStringList{"dangling", "empty", "file", "folder", "link", "new", "target"}))
        << "nothing else left beside them";
    const auto missing = platform::createFileExclusively(root + QStringLiteral("/no/such/folder/file"), "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

// A child writes a large file and is killed while the write runs: its name is either missing
// or holds all of it, never a part.
TEST(CreateFileExclusively, AProcessKilledWhileWritingLeavesNoPartOfTheFile)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("made"));
    const QString path = folder + QStringLiteral("/claim");
    const QByteArray contents(64 * 1024 * 1024, 'y');
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(path);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            (void)::write(ready[1], "g", 1);
            (void)platform::createFileExclusively(path, contents);
            ::_exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        // Killed once the write has begun: the child holds a file in the folder open, or the
        // name is there already.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(child);
        const auto writing = [&] {
            if (QFileInfo::exists(path))
                return true;
            for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
                if (fd.symLinkTarget().startsWith(folder + u'/'))
                    return true;
            }
            return false;
        };
        const bool begun = waitUntil(writing, 20000);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(begun);
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(QFileInfo(path).size(), contents.size()) << "a file under its name is whole";
        }
        EXPECT_LE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System).size(), 1);
    }
}

} // namespace
