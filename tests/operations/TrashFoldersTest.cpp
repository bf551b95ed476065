// The Trash folders the Trash page lists: the home Trash, and the freedesktop Trash folders of
// this user at the top of each local volume, with the checks that make a shared one trusted.

#include "model/MountTable.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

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

TEST(TrashFolders, WhatLiesInATrash)
{
    const QString files = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
    const QString uid = QString::number(::getuid());
    const QString other = QString::number(::getuid() + 1);
    struct Case {
        const char *name;
        QString path;
        bool inside;
    };
    const Case cases[] = {
        {"directly in the home Trash", files + QStringLiteral("/report.pdf"), true},
        {"written with a trailing slash", files + QStringLiteral("/Folder/"), true},
        {"inside a trashed folder of the home Trash", files + QStringLiteral("/Folder/inner.txt"), false},
        {"the home Trash's files folder itself", files, false},
        {"the home Trash's info folder", files + QStringLiteral("/../info/report.pdf.trashinfo"), false},
        {"in a volume's own Trash", QStringLiteral("/media/usb/.Trash-") + uid + QStringLiteral("/files/a.txt"), true},
        {"deep in a volume's own Trash", QStringLiteral("/media/usb/.Trash-") + uid + QStringLiteral("/files/F/G/h"), true},
        {"a volume's own Trash folder itself", QStringLiteral("/media/usb/.Trash-") + uid, false},
        {"in a volume's shared Trash", QStringLiteral("/mnt/disk/.Trash/") + uid + QStringLiteral("/files/a.txt"), true},
        {"the user's folder of the shared Trash itself", QStringLiteral("/mnt/disk/.Trash/") + uid, false},
        {"another user's Trash", QStringLiteral("/media/usb/.Trash-") + other + QStringLiteral("/files/a.txt"), false},
        {"another user's shared Trash", QStringLiteral("/mnt/disk/.Trash/") + other + QStringLiteral("/files/a"), false},
        {"a look-alike name", QStringLiteral("/media/usb/.Trash-") + uid + QStringLiteral("x/files/a"), false},
        {"an ordinary file", QDir::homePath() + QStringLiteral("/Documents/a.txt"), false},
        {"the root", QStringLiteral("/"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isInsideTrash(QUrl::fromLocalFile(c.path)), c.inside) << c.name;
    EXPECT_FALSE(isInsideTrash(QUrl(QStringLiteral("sftp://host") + files + QStringLiteral("/a")))) << "not a local file";
}

TEST(TrashFolders, ATrashFolderIsTheFilesFolderOfTheHomeTrashOrOfThisUsersVolumeTrash)
{
    const QString uid = QString::number(::getuid());
    const QString home = platform::localPathOrEmpty(homeTrashURL());
    const struct {
        QString path;
        bool trash;
    } cases[] = {
        {home, true},
        {home + QStringLiteral("/"), true},
        {QStringLiteral("/media/me/USB/.Trash-") + uid + QStringLiteral("/files"), true},
        {QStringLiteral("/media/me/USB/.Trash/") + uid + QStringLiteral("/files"), true},
        {QStringLiteral("/media/me/USB/./.Trash/") + uid + QStringLiteral("/files/"), true},
        {platform::deletingLastPathComponent(home), false},                  // the Trash's own folder
        {QStringLiteral("/media/me/USB/.Trash-") + uid, false},
        {QStringLiteral("/media/me/USB/.Trash-99999/files"), false},         // another user's
        {QStringLiteral("/media/me/USB/.Trash/99999/files"), false},
        {home + QStringLiteral("/report.pdf"), false},                        // an item inside
        {QStringLiteral("/media/me/USB/.Trash-") + uid + QStringLiteral("/files/a"), false},
        {QStringLiteral("/media/me/USB/files"), false},
        {QStringLiteral("/files"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isTrashFolder(platform::fileUrl(c.path)), c.trash) << qPrintable(c.path);
    EXPECT_FALSE(isTrashFolder(QUrl(QStringLiteral("sftp://host/.Trash-") + uid + QStringLiteral("/files"))));
}
