/*
 * Runs installDownload over a table of destinations and inspects the result with stat, ls and cmp,
 * independently of the code under test. Each case lays out its destination, builds a partial file
 * in a folder of its own, installs it, and expects either the whole new content or the old state
 * untouched. Destinations lie in a temporary tree or on /dev/shm, so that both a rename and a copy
 * between file systems are exercised.
 */
#include "operations/RemoteOperations.h"

#include "platform/FileFlags.h"
#include "platform/NewFileMode.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

QString shell(const QString &program, const QStringList &arguments)
{
    return QString::fromUtf8(run(program, arguments).out).trimmed();
}

// A rename within one file system keeps the inode number while a copy gets a new one, which is how
// the test tells the two apart.
QString inode(const QString &path)
{
    return shell(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%i"), path});
}

QStringList listing(const QString &folder)
{
    // -A lists dotfiles but not "." and "..", so a hidden staging file would show up too.
    return shell(QStringLiteral("ls"), {QStringLiteral("-A"), folder}).split(u'\n', Qt::SkipEmptyParts);
}

bool sameBytes(const QString &a, const QString &b)
{
    // cmp exits with 1 for a difference and 2 for trouble such as a missing file; both count as
    // not the same.
    return run(QStringLiteral("cmp"), {a, b}).exitCode == 0;
}

/// A finished download as a session leaves it: a private file in a folder of its own.
QString partialFile(const QByteArray &content)
{
    const QString path = RemoteEditService::temporaryURL(QStringLiteral("/srv/report.txt")).value().toLocalFile();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the buffered bytes, so the file is complete on disk before anyone installs
    // it.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0600);
    return path;
}

} // namespace

TEST(RemoteDownloadPlacementTest, PlacesWithoutLosingAnything)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/wrenfold-placement-XXXXXX"));
    struct Case {
        const char *name;
        bool onOtherDisk;      // the destination is on /dev/shm, the partial on the cache's disk
        const char *existing;  // "", "file" or "folder"
        // Covers files only: the folder case sets it and still expects a refusal.
        bool mayReplace;
        bool locked;           // the existing file cannot be replaced
        const char *code;      // the support code, or "ok"
    };
    const Case cases[] = {
        {"nothing there", false, "", false, false, "ok"},
        {"nothing there, on another disk", true, "", false, false, "ok"},
        {"a file there, not to be replaced", false, "file", false, false, "WF-FS-001"},
        {"a file there, not to be replaced, on another disk", true, "file", false, false, "WF-FS-001"},
        {"a file there, to be replaced", false, "file", true, false, "ok"},
        {"a file there, to be replaced, on another disk", true, "file", true, false, "ok"},
        {"a folder there", false, "folder", true, false, "WF-FS-001"},
        {"a replace that fails", false, "file", true, true, "WF-ERR-1"},
        {"a replace that fails, on another disk", true, "file", true, true, "WF-ERR-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onOtherDisk && !shm.isValid())
            GTEST_SKIP() << "needs /dev/shm";
        const TempTree tree;
        // The /dev/shm folder is shared by the whole loop, so each case takes a subfolder named
        // after its hash; the tree is new for each case and a fixed name will do.
        const QString folder = c.onOtherDisk ? shm.path() + u'/' + QString::number(qHash(QLatin1String(c.name))) : tree.dir(QStringLiteral("dest"));
        QDir().mkpath(folder);
        const QString destination = folder + QStringLiteral("/report.txt");
        const QString oldContent = QStringLiteral("old bytes");
        if (QLatin1String(c.existing) == QLatin1String("file")) {
            QFile file(destination);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(oldContent.toUtf8());
        } else if (QLatin1String(c.existing) == QLatin1String("folder")) {
            // The entry inside lets the last check notice a folder that was emptied or made anew.
            QDir().mkpath(destination + QStringLiteral("/inside"));
        }
        const QString old = tree.file(QStringLiteral("old-copy"), oldContent.toUtf8());
        // GTEST_SKIP leaves the whole test, not just this case, so the locked cases stand last in
        // the table.
        if (c.locked && !platform::FileFlags::shared().setImmutable(QFile::encodeName(destination), true))
            GTEST_SKIP() << "cannot lock a file here";

        const QString partial = partialFile("new bytes, more of them");
        // Installing uses up the partial file, so a twin of its content and its inode number are
        // taken beforehand.
        const QString partialCopy = tree.file(QStringLiteral("new-copy"), "new bytes, more of them");
        const QString partialInode = inode(partial);
        const std::expected<void, RemoteError> placed =
            RemoteOperations::installDownload(QUrl::fromLocalFile(partial), QUrl::fromLocalFile(destination), c.mayReplace);
        // An immutable file cannot be deleted, so the flag is cleared before any assertion can
        // return and before the tree is cleaned up.
        if (c.locked)
            platform::FileFlags::shared().setImmutable(QFile::encodeName(destination), false);

        EXPECT_EQ(placed ? QStringLiteral("ok") : RemoteFailure::supportCode(placed.error()).code, QLatin1String(c.code));
        EXPECT_EQ(listing(folder), QStringList{QStringLiteral("report.txt")}) << "no staging file is left";
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(partial).path())) << "the partial file's folder is removed";
        if (placed) {
            EXPECT_TRUE(sameBytes(destination, partialCopy));
            EXPECT_EQ(inode(destination) == partialInode, !c.onOtherDisk) << "a rename on one disk, a copy across";
            struct stat placedStatus {};
            ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &placedStatus), 0);
            // The mask drops the file type and keeps the permission bits. The partial file was
            // 0600, so the mode must be set during the install where new files get another one.
            EXPECT_EQ(placedStatus.st_mode & 07777, platform::newFileMode()) << "the mode of any new file";
        } else if (QLatin1String(c.existing) == QLatin1String("file")) {
            EXPECT_TRUE(sameBytes(destination, old)) << "the old file is intact";
        } else {
            EXPECT_EQ(listing(destination), QStringList{QStringLiteral("inside")}) << "the folder is untouched";
        }
    }
}

} // namespace wf::test
