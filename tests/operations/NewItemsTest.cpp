/*
 * Checks how new folders and files get their names, what is logged for them, and how failures come
 * back. The table tests fill a fresh tree, clear the log, create one item and compare the returned
 * URL, the disk and the complete log. Failures must give an error and leave the log empty. The
 * permission check needs two processes: one test prepares the folders, then runs this same program
 * again as an unprivileged user with a filter that selects the child test.
 */
#include "operations/FileOperations.h"

#include "activity/ActivityLog.h"
#include "platform/Paths.h"

#include "support/ActivityItems.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using wf::test::TempTree;

namespace {

/// What a folder holds before the creation: plain files, folders and dangling links.
struct Existing {
    QStringList files;
    QStringList folders;
    QStringList danglingLinks;

    // Has to run before the creation under test, since these entries are what occupies the names.
    void make(const TempTree &tree) const
    {
        for (const QString &name : files)
            tree.file(name);
        for (const QString &name : folders)
            tree.dir(name);
        // The target's folder is not created, so the link exists while its target does not; a
        // check that follows links would take the name for free.
        for (const QString &name : danglingLinks)
            tree.symlink(name, QStringLiteral("nowhere/") + name);
    }
};

/// What an entry says, without the id and date the log gives it.
struct Logged {
    ActivityKind kind;
    QList<ActivityItem> items;
    std::optional<QString> place;
    // Compares every field, so an unexpected place or a further item in an entry makes the test
    // fail.
    friend bool operator==(const Logged &, const Logged &) = default;
};

// The entry expected for one created item: a name and a destination, but no origin and no place.
Logged createdEntry(ActivityKind kind, const QString &path)
{
    ActivityItem item;
    item.name = QFileInfo(path).fileName();
    item.to = path;
    return {kind, {item}, std::nullopt};
}

QList<Logged> loggedEntries()
{
    QList<Logged> logged;
    // Items go through withoutDiskFacts so that they can equal the bare ones from createdEntry.
    for (const ActivityEntry &entry : ActivityLog::entries())
        logged.append({entry.kind, test::withoutDiskFacts(entry.items), entry.place});
    return logged;
}

/// A creation in a folder holding `existing`: `baseName` asked, `expected` made.
struct NameCase {
    const char *name;
    Existing existing;
    QString baseName;
    QString expected;
};

// Numbers start at 2 and the first free one is taken: with "New" and "New 3" present the result is
// "New 2". Whatever holds the name counts, be it a folder, a file or a link.
TEST(NewItems, NewFolderTakesTheFirstFreeNameAndRecordsIt)
{
    const NameCase cases[] = {
        {"free", {}, "Untitled Folder", "Untitled Folder"},
        {"taken once", {{}, {"Untitled Folder"}, {}}, "Untitled Folder", "Untitled Folder 2"},
        {"taken twice", {{}, {"Untitled Folder", "Untitled Folder 2"}, {}}, "Untitled Folder", "Untitled Folder 3"},
        {"a file holds the name", {{"Untitled Folder"}, {}, {}}, "Untitled Folder", "Untitled Folder 2"},
        {"a dangling link holds the name", {{}, {}, {"Untitled Folder"}}, "Untitled Folder", "Untitled Folder 2"},
        {"never split at a dot", {{}, {"a.b"}, {}}, "a.b", "a.b 2"},
        {"a gap is not filled", {{}, {"New", "New 3"}, {}}, "New", "New 2"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        c.existing.make(tree);
        // The log is compared as a whole with a single entry, so that of the previous case must be
        // gone.
        ActivityLog::clearEntries();
        const std::expected<QUrl, platform::PosixError> made =
            FileOperations::newFolder(platform::fileUrl(tree.path()), c.baseName);
        // Stops here on failure, since reading the value of an expected that holds an error is
        // undefined.
        ASSERT_TRUE(made) << qPrintable(made.error().description);
        EXPECT_EQ(*made, platform::fileUrl(tree(c.expected)));
        EXPECT_TRUE(QFileInfo(tree(c.expected)).isDir());
        EXPECT_FALSE(QFileInfo(tree(c.expected)).isSymLink());
        EXPECT_EQ(loggedEntries(), QList{createdEntry(ActivityKind::newFolder, tree(c.expected))});
        for (const QString &link : c.existing.danglingLinks)
            EXPECT_FALSE(QFileInfo::exists(tree("nowhere/" + link))) << "a link's target is never made";
    }
}

// The number goes before the last extension: "archive.tar.gz" becomes "archive.tar 2.gz", while
// ".env" has nothing to split and becomes ".env 2".
TEST(NewItems, NewFileSplitsOnlyTheLastExtension)
{
    const NameCase cases[] = {
        {"free", {}, "Untitled.txt", "Untitled.txt"},
        {"taken once", {{"Untitled.txt"}, {}, {}}, "Untitled.txt", "Untitled 2.txt"},
        {"taken twice", {{"Untitled.txt", "Untitled 2.txt"}, {}, {}}, "Untitled.txt", "Untitled 3.txt"},
        {"only the last extension", {{"archive.tar.gz"}, {}, {}}, "archive.tar.gz", "archive.tar 2.gz"},
        {"no extension", {{"Makefile"}, {}, {}}, "Makefile", "Makefile 2"},
        {"a leading dot is no extension", {{".env"}, {}, {}}, ".env", ".env 2"},
        {"a folder holds the name", {{}, {"Untitled.txt"}, {}}, "Untitled.txt", "Untitled 2.txt"},
        {"a dangling link holds the name", {{}, {}, {"Untitled.txt"}}, "Untitled.txt", "Untitled 2.txt"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        c.existing.make(tree);
        ActivityLog::clearEntries();
        // Asked before the creation and must only propose: had it made the file, newFile would
        // find the name taken and end one number higher. An absent result becomes an empty URL,
        // which fails the comparison.
        EXPECT_EQ(FileOperations::freeNewItemURL(c.baseName, platform::fileUrl(tree.path())).value_or(QUrl()),
                  platform::fileUrl(tree(c.expected)));
        const std::expected<QUrl, QString> made = FileOperations::newFile(platform::fileUrl(tree.path()), c.baseName);
        ASSERT_TRUE(made) << qPrintable(made.error());
        EXPECT_EQ(*made, platform::fileUrl(tree(c.expected)));
        const QFileInfo info(tree(c.expected));
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(loggedEntries(), QList{createdEntry(ActivityKind::newFile, tree(c.expected))});
        for (const QString &link : c.existing.danglingLinks)
            EXPECT_FALSE(QFileInfo::exists(tree("nowhere/" + link))) << "a link's target is never made";
    }
}

TEST(NewItems, FreeNameInAFolderThatIsNotLocalKeepsItsScheme)
{
    // The name is appended to the folder's URL as it stands, with no number and with its space
    // kept.
    EXPECT_EQ(FileOperations::freeNewItemURL("Pasted Text.txt", QUrl("sftp://host/home/me/")).value_or(QUrl()),
              QUrl("sftp://host/home/me/Pasted Text.txt"));
}

// Where nothing can be made, both fail with their error and record nothing; the name search
// must not take an unreadable spot for a taken name and try forever.
TEST(NewItems, FailuresAreReportedAndNothingIsRecorded)
{
    TempTree tree;
    const QString file = tree.file("plain file");
    struct Case {
        const char *name;
        QUrl parent;
        // The errno value newFolder must report; a parent that is not local has no system call
        // behind it and is given as EINVAL.
        int error;
    };
    const Case cases[] = {
        {"the parent is a file", platform::fileUrl(file), ENOTDIR},
        {"the parent is missing", platform::fileUrl(tree("missing")), ENOENT},
        {"the parent is not local", QUrl("sftp://host/home"), EINVAL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        const std::expected<QUrl, platform::PosixError> folder = FileOperations::newFolder(c.parent, "Untitled Folder");
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error().code, c.error);
        const std::expected<QUrl, QString> newFile = FileOperations::newFile(c.parent, "Untitled.txt");
        ASSERT_FALSE(newFile);
        // newFile reports a text instead of a code, the same one for each of these causes.
        EXPECT_EQ(newFile.error(), QStringLiteral("Couldn’t create the file."));
        EXPECT_TRUE(ActivityLog::entries().isEmpty());
    }
}

// Run by NewItemsPermissions below as uid 65534, in its own process; skipped otherwise.
TEST(NewItemsAsNobody, Child)
{
    const QString fixture = qEnvironmentVariable("WF_NEW_ITEMS_NOBODY_FIXTURE");
    // In an ordinary run of all tests the variable is unset, so this test skips itself.
    if (fixture.isEmpty())
        GTEST_SKIP() << "runs only inside NewItemsPermissions.FoldersNobodyMayWriteOrSearch";
    // Root passes the permission checks, so the EACCES expected below would not occur.
    ASSERT_NE(::geteuid(), 0u);
    struct Case {
        const char *name;
        QString folder;
    };
    // In the first folder names can be looked up but nothing created. In the second even the
    // lookup is refused, and the search for a name has to end there instead of trying number after
    // number.
    const Case cases[] = {
        {"not writable", fixture + "/read-only"},
        {"not searchable", fixture + "/private"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityLog::clearEntries();
        const std::expected<QUrl, platform::PosixError> folder =
            FileOperations::newFolder(platform::fileUrl(c.folder), "Untitled Folder");
        ASSERT_FALSE(folder);
        EXPECT_EQ(folder.error().code, EACCES);
        const std::expected<QUrl, QString> file = FileOperations::newFile(platform::fileUrl(c.folder), "Untitled.txt");
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), QStringLiteral("Couldn’t create the file."));
        EXPECT_TRUE(ActivityLog::entries().isEmpty());
    }
}

TEST(NewItemsPermissions, FoldersNobodyMayWriteOrSearch)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString dir = nobody.folder();
    // 0755 lets others list and search but not write; 0700 shuts them out altogether.
    for (const auto &[sub, mode] : {std::pair{"/read-only", 0755}, {"/private", 0700}}) {
        const QByteArray path = QFile::encodeName(dir + QLatin1String(sub));
        // An existing folder is accepted, since the chmod that follows sets its mode in either
        // case.
        ASSERT_TRUE(::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) << sub;
        // Set separately because the mode given to mkdir is reduced by the umask.
        ASSERT_EQ(::chmod(path.constData(), mode_t(mode)), 0) << sub;
    }

    const test::ProcessResult child =
        nobody.runSelf({"--gtest_filter=NewItemsAsNobody.Child"}, {{"WF_NEW_ITEMS_NOBODY_FIXTURE", dir}});
    ASSERT_TRUE(child.finished) << "the child hung";
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    // The exit code alone is not enough: it is also 0 when the child test was skipped or the
    // filter matched nothing.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    // Looked at from the parent process, as the child's user cannot list the private folder.
    EXPECT_TRUE(QDir(dir + "/read-only").isEmpty());
    EXPECT_TRUE(QDir(dir + "/private").isEmpty());
}

} // namespace
