#include "operations/TrashFolders.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace wf;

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
