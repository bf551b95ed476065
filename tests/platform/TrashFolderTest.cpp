// One freedesktop Trash folder: which folder at the top of a volume is trusted, the numbered
// names in "files/", and that a failed move leaves no info file; on real temporary folders
// standing in for a volume's top directory.

#include "platform/Paths.h"
#include "platform/Trash.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;

namespace {

QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

TEST(TrashFolder, onlyATrustworthyFolderAtTheTopIsUsed)
{
    const QString uid = QString::number(::getuid());
    const QByteArray own = ".Trash-" + uid.toUtf8();
    const struct Case {
        const char *name;
        QByteArray setup; // shell, run in the top directory
        QString root;     // relative to the top; empty for ENOTSUP
    } cases[] = {
        {"nothing there yet", "true", ".Trash-" + uid},
        {"a sticky shared folder", "mkdir -m 1777 .Trash", ".Trash/" + uid},
        {"a shared folder without the sticky bit", "mkdir -m 0777 .Trash", ".Trash-" + uid},
        {"a link to a sticky folder", "mkdir -m 1777 real && ln -s real .Trash", ".Trash-" + uid},
        {"the own folder is a file", "touch " + own, QString()},
        {"the own folder is someone else's", "mkdir -m 0700 " + own + " && chown 65534 " + own, QString()},
        {"the own folder is a link", "mkdir -m 0700 real && ln -s real " + own, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup.contains("chown") && ::geteuid() != 0)
            continue; // only root can give a folder away
        TempTree tree;
        const QString top = platform::canonicalPath(tree.path());
        const test::ProcessResult made = test::run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && ") + QString::fromUtf8(c.setup), top});
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        const std::expected<platform::Trash, platform::PosixError> trash = platform::Trash::topDirectory(top, ::getuid());
        if (c.root.isEmpty()) {
            ASSERT_FALSE(trash.has_value()) << trash->root().toStdString();
            EXPECT_EQ(trash.error().code, ENOTSUP);
            continue;
        }
        ASSERT_TRUE(trash.has_value()) << trash.error().description.toStdString();
        EXPECT_EQ(trash->root(), top + u'/' + c.root);
        EXPECT_EQ(trash->topdir(), top);
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(trash->root()).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        ASSERT_TRUE(trash->prepare());
        EXPECT_EQ(entries(trash->root()), (QStringList{"files", "info"}));
    }
}

TEST(TrashFolder, namesAreNumberedAndAFailedMoveLeavesNoInfo)
{
    TempTree tree;
    const QString top = platform::canonicalPath(tree.path());
    const platform::Trash trash = platform::Trash::home(top + QStringLiteral("/data/Trash"));
    ASSERT_TRUE(trash.prepare());
    const auto split = [](const QString &name) {
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot > 0 ? std::pair{name.left(dot), name.mid(dot + 1)} : std::pair{name, QString()};
    };
    // "files/a.txt" taken without an info file (another program's half-finished work), and
    // "info/a 2.txt.trashinfo" claimed without an item: the next free name of both is 3.
    tree.file(QStringLiteral("data/Trash/files/a.txt"), "stray");
    tree.file(QStringLiteral("data/Trash/info/a 2.txt.trashinfo"), "[Trash Info]\nPath=/elsewhere\n");
    const QString item = tree.file(QStringLiteral("docs/a.txt"), "mine");
    const std::expected<QString, platform::PosixError> moved = trash.moveIn(item, split);
    ASSERT_TRUE(moved.has_value()) << moved.error().description.toStdString();
    EXPECT_EQ(*moved, trash.filesFolder() + QStringLiteral("/a 3.txt"));
    EXPECT_EQ(entries(trash.filesFolder()), (QStringList{"a 3.txt", "a.txt"}));
    EXPECT_EQ(entries(trash.infoFolder()), (QStringList{"a 2.txt.trashinfo", "a 3.txt.trashinfo"}));
    EXPECT_EQ(trash.originalPath(QStringLiteral("a 3.txt")), platform::canonicalPath(item));

    // An item that is not there: the rename fails, and the claim goes with it.
    const std::expected<QString, platform::PosixError> missing = trash.moveIn(top + QStringLiteral("/docs/gone.txt"), split);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_EQ(entries(trash.infoFolder()), (QStringList{"a 2.txt.trashinfo", "a 3.txt.trashinfo"}));

    // A relative path is written for a top-directory Trash and read back beneath it.
    const std::expected<platform::Trash, platform::PosixError> volume = platform::Trash::topDirectory(top, ::getuid());
    ASSERT_TRUE(volume.has_value());
    ASSERT_TRUE(volume->prepare());
    const QString deep = tree.file(QStringLiteral("docs/sub dir/b%.txt"), "b");
    const std::expected<QString, platform::PosixError> inVolume = volume->moveIn(deep, split);
    ASSERT_TRUE(inVolume.has_value());
    QFile info(volume->infoPath(QStringLiteral("b%.txt")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("\nPath=docs/sub%20dir/b%25.txt\n"));
    EXPECT_EQ(volume->originalPath(QStringLiteral("b%.txt")), platform::canonicalPath(deep));
    EXPECT_EQ(platform::Trash::holdingFilesFolder(volume->filesFolder(), ::getuid()).topdir(), top);
}

} // namespace
