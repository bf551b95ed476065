// The Trash folders the Trash page lists: the home Trash, and the freedesktop Trash folders of
// this user at the top of each local volume, with the checks that make a shared one trusted.

#include "network/MountTable.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;

namespace {

void setMode(const QString &path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << qPrintable(path);
}

} // namespace

TEST(TrashFolders, EveryLocalVolumeGivesTheTrashFoldersItHasOfThisUser)
{
    const QString uid = QString::number(::getuid());
    const QString ownFiles = QStringLiteral("/.Trash-") + uid + QStringLiteral("/files");
    const QString sharedFiles = QStringLiteral("/.Trash/") + uid + QStringLiteral("/files");
    struct Case {
        const char *name;
        QByteArray type;
        QByteArray source;
        std::function<void(const TempTree &tree, const QString &top)> layout;
        QStringList expected; ///< below the volume's top
    };
    const Case cases[] = {
        {"own Trash folder", "ext4", "/dev/sdz1", [&](const TempTree &t, const QString &top) { t.dir(top + ownFiles); }, {ownFiles}},
        {"own Trash without its files folder", "ext4", "/dev/sdz1",
         [&](const TempTree &t, const QString &top) { t.dir(top + QStringLiteral("/.Trash-") + uid); }, {}},
        {"own Trash of another user", "ext4", "/dev/sdz1", [&](const TempTree &t, const QString &top) { t.dir(top + QStringLiteral("/.Trash-99999/files")); }, {}},
        {"shared sticky Trash", "vfat", "/dev/sdz2",
         [&](const TempTree &t, const QString &top) {
             t.dir(top + sharedFiles);
             setMode(t(top + QStringLiteral("/.Trash")), 01777);
         },
         {sharedFiles}},
        {"shared Trash without the sticky bit", "vfat", "/dev/sdz2",
         [&](const TempTree &t, const QString &top) {
             t.dir(top + sharedFiles);
             setMode(t(top + QStringLiteral("/.Trash")), 0777);
         },
         {}},
        {"shared Trash that is a link to a sticky folder", "vfat", "/dev/sdz2",
         [&](const TempTree &t, const QString &top) {
             t.dir(QStringLiteral("elsewhere/") + uid + QStringLiteral("/files"));
             setMode(t(QStringLiteral("elsewhere")), 01777);
             t.symlink(top + QStringLiteral("/.Trash"), t(QStringLiteral("elsewhere")));
         },
         {}},
        {"both forms", "ext4", "/dev/sdz1",
         [&](const TempTree &t, const QString &top) {
             t.dir(top + sharedFiles);
             setMode(t(top + QStringLiteral("/.Trash")), 01777);
             t.dir(top + ownFiles);
         },
         {sharedFiles, ownFiles}},
        {"network share", "cifs", "//nas/share", [&](const TempTree &t, const QString &top) { t.dir(top + ownFiles); }, {}},
        {"system image", "squashfs", "/dev/loop3", [&](const TempTree &t, const QString &top) { t.dir(top + ownFiles); }, {}},
        {"memory file system", "tmpfs", "tmpfs", [&](const TempTree &t, const QString &top) { t.dir(top + ownFiles); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString top = QStringLiteral("vol");
        tree.dir(top);
        c.layout(tree, top);
        MountTable table(tree.file(QStringLiteral("mountinfo"),
                                   "40 1 8:17 / " + tree(top).toUtf8() + " rw - " + c.type + " " + c.source + " rw\n"));
        MountTable::setShared(&table);
        QList<QUrl> expected{homeTrashURL()};
        for (const QString &folder : c.expected)
            expected << platform::fileUrl(tree(top) + folder);
        EXPECT_EQ(allTrashFolderURLs(), expected);
        MountTable::setShared(nullptr);
    }
}
