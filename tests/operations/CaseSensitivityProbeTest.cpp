// The case probe on real folders, and the volume's answer where nothing can be written.

#include "model/MountTable.h"
#include "operations/CaseSensitivityProbe.h"
#include "support/FatVolume.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(CaseSensitivityProbe, aFolderOnTheBuildDiskIsCaseSensitiveAndKeepsNoProbe)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("a/b"));
    EXPECT_EQ(CaseSensitivityProbe::probe(folder), std::optional<bool>(true));
    EXPECT_EQ(CaseSensitivityProbe::isCaseSensitive(folder), std::optional<bool>(true));
    EXPECT_TRUE(entries(folder).isEmpty());

    // A second spelling of the same folder is answered from the cache: nothing is made there.
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(::inotify_add_watch(watcher, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    EXPECT_EQ(CaseSensitivityProbe::isCaseSensitive(tree(QStringLiteral("a/./b"))), std::optional<bool>(true));
    char buffer[4096];
    EXPECT_LT(::read(watcher, buffer, sizeof buffer), 0);
    EXPECT_EQ(errno, EAGAIN);
    ::close(watcher);
}

TEST(CaseSensitivityProbe, aFolderWhereNothingCanBeMadeAsksTheVolume)
{
    TempTree tree;
    const QString tmpfs = tree.dir(QStringLiteral("t"));
    const QString unknown = tree.dir(QStringLiteral("u"));
    const QString fat = tree.dir(QStringLiteral("f"));
    const QString table = tree.file(QStringLiteral("mountinfo"),
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 1 0:50 / " + tmpfs.toUtf8() + " rw - tmpfs tmpfs rw\n"
        "41 1 0:51 / " + unknown.toUtf8() + " rw - fuse.mystery x rw\n"
        "42 1 8:17 / " + fat.toUtf8() + " rw - vfat /dev/sdb1 rw\n");
    MountTable mounts(table);
    MountTable::setShared(&mounts);
    int attempts = 0;
    CaseSensitivityProbe::setCreateFile([&](const QByteArray &) {
        ++attempts;
        return EACCES;
    });
    EXPECT_EQ(CaseSensitivityProbe::isCaseSensitive(tmpfs), std::optional<bool>(true));
    EXPECT_EQ(CaseSensitivityProbe::isCaseSensitive(fat), std::optional<bool>(false));
    EXPECT_EQ(CaseSensitivityProbe::isCaseSensitive(unknown), std::nullopt);
    EXPECT_EQ(CaseSensitivityProbe::isCaseSensitive(unknown + QStringLiteral("/")), std::nullopt);
    EXPECT_EQ(attempts, 3) << "unknown is cached too";
    MountTable unreadable(tree(QStringLiteral("none")));
    MountTable::setShared(&unreadable);
    EXPECT_EQ(CaseSensitivityProbe::volumeAnswer(tmpfs), std::optional<bool>(false));
    CaseSensitivityProbe::setCreateFile({});
    MountTable::setShared(nullptr);
}

TEST(CaseSensitivityProbe, aFatVolumeIsNotCaseSensitive)
{
    FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << fat.skipReason().toStdString();
    EXPECT_EQ(CaseSensitivityProbe::probe(fat.path(QString())), std::optional<bool>(false));
    EXPECT_TRUE(entries(fat.path(QString())).isEmpty());
}

} // namespace
