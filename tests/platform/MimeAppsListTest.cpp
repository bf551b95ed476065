#include "platform/FileManagerActivation.h"
#include "platform/MimeAppsList.h"

#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace wf;
namespace MimeAppsList = platform::MimeAppsList;

namespace {

const QString kFolders = QStringLiteral("inode/directory");
const QString kOurs = QStringLiteral("com.fenwickery.wrenfold.desktop");

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

// Turning the folder default on and off again through the real file: only our id changes, a
// linked list stays a link to the same file, and the mode is kept.
TEST(MimeAppsList, OnThenOffChangesOnlyOurId)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> before; // none: no file at all
        QByteArray on;
        QByteArray off;
        bool linked = false;
    };
    const QByteArray busy = "# kept by hand\n"
                            "[Default Applications]\n"
                            "text/plain=editor.desktop;\n"
                            "\n"
                            "[Added Associations]\n"
                            "image/png=viewer.desktop;\n"
                            "[Removed Associations]\n"
                            "inode/directory=gone.desktop;\n"
                            "Key = odd spacing\n";
    const Case cases[] = {
        {"no file", std::nullopt,
         "[Default Applications]\ninode/directory=com.fenwickery.wrenfold.desktop;\n\n[Added Associations]\n"
         "inode/directory=com.fenwickery.wrenfold.desktop;\n",
         "[Default Applications]\n\n[Added Associations]\n"},
        {"other groups, comments and types", busy,
         "# kept by hand\n"
         "[Default Applications]\n"
         "inode/directory=com.fenwickery.wrenfold.desktop;\n"
         "text/plain=editor.desktop;\n"
         "\n"
         "[Added Associations]\n"
         "inode/directory=com.fenwickery.wrenfold.desktop;\n"
         "image/png=viewer.desktop;\n"
         "[Removed Associations]\n"
         "inode/directory=gone.desktop;\n"
         "Key = odd spacing\n",
         busy},
        {"another folder opener", "[Default Applications]\ninode/directory=other.desktop;\n[Added Associations]\ninode/directory=other.desktop;\n",
         "[Default Applications]\ninode/directory=com.fenwickery.wrenfold.desktop;other.desktop;\n[Added Associations]\n"
         "inode/directory=com.fenwickery.wrenfold.desktop;other.desktop;\n",
         // The person's own opener stays behind ours, so it is theirs again afterwards.
         "[Default Applications]\ninode/directory=other.desktop;\n[Added Associations]\ninode/directory=other.desktop;\n"},
        {"a linked list of mode 0600", busy,
         "# kept by hand\n"
         "[Default Applications]\n"
         "inode/directory=com.fenwickery.wrenfold.desktop;\n"
         "text/plain=editor.desktop;\n"
         "\n"
         "[Added Associations]\n"
         "inode/directory=com.fenwickery.wrenfold.desktop;\n"
         "image/png=viewer.desktop;\n"
         "[Removed Associations]\n"
         "inode/directory=gone.desktop;\n"
         "Key = odd spacing\n",
         busy, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::DesktopSandbox desktop;
        const QString list = MimeAppsList::userListPath();
        ASSERT_EQ(list, desktop.configHome() + QStringLiteral("/mimeapps.list"));
        QString real = list;
        if (c.linked) {
            real = desktop.tree().file(QStringLiteral("dotfiles/mimeapps.list"), *c.before);
            ::chmod(QFile::encodeName(real).constData(), 0600);
            ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/mimeapps.list"), list));
        } else if (c.before) {
            test::DesktopSandbox::write(list, *c.before);
            ::chmod(QFile::encodeName(list).constData(), 0640);
        }
        const mode_t mode = c.before ? modeOf(real) : 0;

        ASSERT_EQ(MimeAppsList::write(list, MimeAppsList::withDefault(MimeAppsList::read(list), kFolders, kOurs, MimeAppsList::KeepOthers::yes)), std::nullopt);
        EXPECT_EQ(MimeAppsList::read(real), c.on);
        ASSERT_EQ(MimeAppsList::write(list, MimeAppsList::withoutDefault(MimeAppsList::read(list), kFolders, kOurs)), std::nullopt);
        EXPECT_EQ(MimeAppsList::read(real), c.off);
        if (c.before) {
            EXPECT_EQ(modeOf(real), mode);
            const test::ProcessResult same = test::run(QStringLiteral("cmp"), {real, desktop.tree().file(QStringLiteral("expected"), c.off)});
            EXPECT_EQ(same.exitCode, 0) << same.out.constData();
        }
        EXPECT_EQ(QFileInfo(list).isSymLink(), c.linked);
        EXPECT_EQ(QDir(QFileInfo(real).path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "no temporary file is left";
    }
}

TEST(MimeAppsList, WithoutDefaultLeavesOtherApplicationsAndGroups)
{
    // Our id in the middle of a list, in a group that is neither of ours, and as a prefix of
    // another id.
    const QByteArray before = "[Added Associations]\n"
                              "inode/directory=a.desktop;com.fenwickery.wrenfold.desktop;b.desktop;\n"
                              "inode/directory2=com.fenwickery.wrenfold.desktop;\n"
                              "[Other]\n"
                              "inode/directory=com.fenwickery.wrenfold.desktop;\n"
                              "[Default Applications]\n"
                              "inode/directory=com.fenwickery.wrenfold.desktop.old;\n";
    EXPECT_EQ(MimeAppsList::withoutDefault(before, kFolders, kOurs),
              QByteArray("[Added Associations]\n"
                         "inode/directory=a.desktop;b.desktop;\n"
                         "inode/directory2=com.fenwickery.wrenfold.desktop;\n"
                         "[Other]\n"
                         "inode/directory=com.fenwickery.wrenfold.desktop;\n"
                         "[Default Applications]\n"
                         "inode/directory=com.fenwickery.wrenfold.desktop.old;\n"));
    EXPECT_EQ(MimeAppsList::withoutDefault("no newline at the end", kFolders, kOurs), QByteArray("no newline at the end"));
}

TEST(MimeAppsList, AFailedWriteLeavesTheFileAsItWas)
{
    test::TempTree tree;
    const QString list = tree.file(QStringLiteral("conf/mimeapps.list"), "[Default Applications]\n");
    // A loop of links names no file to write.
    tree.symlink(QStringLiteral("conf/loop-a"), tree(QStringLiteral("conf/loop-b")));
    tree.symlink(QStringLiteral("conf/loop-b"), tree(QStringLiteral("conf/loop-a")));
    EXPECT_NE(MimeAppsList::write(tree(QStringLiteral("conf/loop-a")), "x"), std::nullopt);
    // A folder in the way of the file.
    tree.dir(QStringLiteral("conf/taken"));
    EXPECT_NE(MimeAppsList::write(tree(QStringLiteral("conf/taken")), "x"), std::nullopt);
    EXPECT_EQ(MimeAppsList::read(list), QByteArray("[Default Applications]\n"));
    EXPECT_EQ(QDir(tree(QStringLiteral("conf"))).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3)
        << "the list and the two links, no temporary file";
}

TEST(FileManagerActivation, ExecQuotesAndReadsBack)
{
    test::DesktopSandbox desktop;
    const QString cases[] = {QStringLiteral("/usr/bin/wrenfold"), QStringLiteral("/opt/My Apps/wrenfold"),
                             QStringLiteral("/opt/a\"b$c`d\\e/wrenfold")};
    for (const QString &program : cases) {
        SCOPED_TRACE(program.toStdString());
        ASSERT_EQ(platform::FileManagerActivation::write(program), std::nullopt);
        EXPECT_EQ(platform::FileManagerActivation::namedExecutable(), program);
    }
    EXPECT_EQ(platform::FileManagerActivation::filePath(),
              desktop.dataHome() + QStringLiteral("/dbus-1/services/org.freedesktop.FileManager1.service"));
    EXPECT_EQ(platform::FileManagerActivation::text(QStringLiteral("/opt/My Apps/wrenfold")),
              QByteArray("[D-BUS Service]\nName=org.freedesktop.FileManager1\nExec=\"/opt/My Apps/wrenfold\"\n"));
    platform::FileManagerActivation::removeIfNaming(QStringLiteral("/somebody/else"));
    EXPECT_TRUE(QFileInfo::exists(platform::FileManagerActivation::filePath())) << "a file naming another program stays";
    platform::FileManagerActivation::removeIfNaming(cases[2]);
    EXPECT_FALSE(QFileInfo::exists(platform::FileManagerActivation::filePath()));
    EXPECT_EQ(platform::FileManagerActivation::namedExecutable(), std::nullopt);
}
