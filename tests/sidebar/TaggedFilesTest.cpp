/*
 * Checks the search for tagged files against a small real tree whose tags are set with setfattr,
 * and compares the outcome with what getfattr reports. The fixture gives each item a known
 * modification time, so both the newest-first order and the cut at the limit can be written as
 * literal lists. A separate test puts its own attribute reader in the shared slot and cancels the
 * search from inside the first read, to measure how far a walk of 50,000 files still goes.
 */
#include "sidebar/TaggedFiles.h"

#include "model/FileIdentity.h"
#include "model/TagsService.h"
#include "platform/ExtendedAttributes.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;

namespace {

// A tree in the sandbox home (on disk: the temporary folder may be tmpfs, which keeps no user
// attributes), its items tagged through setfattr, each a minute newer than the one before.
class TaggedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure or a skip here keeps the test body from running, so the tests can rely
        // on root and the tagged items being in place.
        ASSERT_TRUE(dir.isValid());
        root = platform::canonicalPath(dir.path());
        const QString probe = file(QStringLiteral("probe"));
        // The attribute is tried on a throwaway file first. On a file system without user
        // attributes every later setfattr would fail, and the tests would report errors that say
        // nothing about the search.
        if (test::run(QStringLiteral("setfattr"), {"-n", "user.xdg.tags", "-v", "x", probe}).exitCode != 0)
            GTEST_SKIP() << "the sandbox's file system keeps no user attributes";
        QFile::remove(probe);
        // The order of these calls sets the ages. The probe took minute 1, so a/plain-work gets 2,
        // a/lower-work 3, b/workshop 4 and b/red-and-work 5. Moving a line changes the lists the
        // tests expect.
        tagged(QStringLiteral("a/plain-work"), "Work");
        tagged(QStringLiteral("a/lower-work"), "work");
        tagged(QStringLiteral("b/workshop"), "Workshop");
        tagged(QStringLiteral("b/red-and-work"), "Red,Work");
        // This file has the attribute but no tag in it, so it must stay out of the results, just
        // like a/untagged, which has no attribute at all.
        tagged(QStringLiteral("b/empty-list"), "");
        tagged(QStringLiteral("a/.hidden-work"), "Work");
        tagged(QStringLiteral(".git/in-dot-folder"), "Work");
        file(QStringLiteral("a/untagged"));
        // A hard link shares the inode, and with it the attribute and the time. The walk therefore
        // meets one tagged file under two paths and must report it once.
        ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("a/plain-work"))).constData(),
                         QFile::encodeName(path(QStringLiteral("b/link-to-work"))).constData()), 0);
    }

    QString path(const QString &relative) const { return root + QLatin1Char('/') + relative; }

    QString file(const QString &relative)
    {
        const QString p = path(relative);
        QDir().mkpath(platform::deletingLastPathComponent(p));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // Each item a minute newer than the one before, so the order is the order made.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000 + 60 * ++made, Qt::UTC);
        // The file is opened again only to set its time. The byte was flushed by the close above,
        // so no later write can move the modification time back to now.
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(when, QFileDevice::FileModificationTime);
        return p;
    }

    void tagged(const QString &relative, const char *tags)
    {
        const QString p = file(relative);
        EXPECT_EQ(test::run(QStringLiteral("setfattr"), {"-n", "user.xdg.tags", "-v", QString::fromUtf8(tags), p}).exitCode, 0)
            << relative.toStdString();
    }

    QStringList relativePaths(const QList<FileItem> &items) const
    {
        QStringList paths;
        // Cutting root.size() + 1 characters drops the root and the slash after it, which works
        // because root is canonical and has no trailing slash.
        for (const FileItem &item : items)
            paths << platform::localPathOrEmpty(item.url).mid(root.size() + 1);
        return paths;
    }

    QTemporaryDir dir{platform::homeFolderPath() + QStringLiteral("/tagged-XXXXXX")};
    QString root;
    int made = 0;
};

} // namespace

TEST_F(TaggedFilesTest, OneTagIgnoringCaseNewestFirst)
{
    // The hard link is the file tagged "Work" once more; either of its paths stands for it.
    QStringList found = relativePaths(TaggedFiles::findNow({root}, QStringLiteral("Work"), 1000));
    // Which of the two paths the walk meets first depends on directory order, so the link's path
    // is rewritten to the other before comparing.
    found.replaceInStrings(QStringLiteral("b/link-to-work"), QStringLiteral("a/plain-work"));
    // Tags match as whole names: "Red,Work" holds Work, "Workshop" does not. By age the matches
    // are minutes 5, 3 and 2.
    EXPECT_EQ(found, (QStringList{"b/red-and-work", "a/lower-work", "a/plain-work"}));
    EXPECT_EQ(relativePaths(TaggedFiles::findNow({root}, QStringLiteral("WORK"), 2)),
              (QStringList{"b/red-and-work", "a/lower-work"}));
    EXPECT_EQ(relativePaths(TaggedFiles::findNow({root}, QStringLiteral("Workshop"), 1000)), QStringList{"b/workshop"});
    EXPECT_TRUE(TaggedFiles::findNow({root}, QStringLiteral("Nothing"), 1000).isEmpty());
}

TEST_F(TaggedFilesTest, AllTaggedFilesKeepTheNewestWithinTheLimit)
{
    // Four files qualify, at minutes 5, 4, 3 and 2. A limit of 3 must drop the oldest,
    // a/plain-work, and not simply whichever file the walk reached last.
    EXPECT_EQ(relativePaths(TaggedFiles::findNow({root}, std::nullopt, 3)),
              (QStringList{"b/red-and-work", "b/workshop", "a/lower-work"}));
    const QList<FileItem> all = TaggedFiles::findNow({root}, std::nullopt, 5000);
    ASSERT_EQ(all.size(), 4) << relativePaths(all).join(u' ').toStdString();
    EXPECT_EQ(all[0].tagNames.value_or(QStringList()), (QStringList{"Red", "Work"})) << "rows carry their tags";

    // What getfattr finds with a tag, hidden entries left out, is the same set of files.
    const test::ProcessResult listed =
        test::run(QStringLiteral("getfattr"), {"-R", "--absolute-names", "-n", "user.xdg.tags", root});
    QSet<FileIdentity> expected;
    QString current;
    // getfattr prints a "# file: " header, eight characters long, before the attributes of each
    // file, so current names the file a tag line belongs to. Dot entries are looked for only below
    // the root, since a dot folder above it must not rule everything out.
    for (const QByteArray &line : listed.out.split('\n')) {
        if (line.startsWith("# file: "))
            current = QString::fromUtf8(line.mid(8));
        else if (line.startsWith("user.xdg.tags=") && line != "user.xdg.tags=\"\"" && !current.mid(root.size()).contains(u"/."))
            expected.insert(*fileIdentity(platform::fileUrl(current)));
    }
    // Both sets hold file identities instead of paths, so the hard link, which getfattr lists
    // under both names, counts once here too.
    QSet<FileIdentity> found;
    for (const FileItem &item : all)
        found.insert(*fileIdentity(item.url));
    EXPECT_EQ(found, expected);
}

TEST_F(TaggedFilesTest, ACancelledSearchDeliversNothing)
{
    // The token is already cancelled when the search starts. Both the direct call and the future
    // from find() must still finish, with an empty list.
    platform::CancelToken token;
    token.cancel();
    EXPECT_TRUE(TaggedFiles::findNow({root}, std::nullopt, 1000, token).isEmpty());
    EXPECT_TRUE(TaggedFiles::find(QStringLiteral("Work"), 1000, token).result().isEmpty());
}

namespace {

// Reads no attribute from disk: every item carries "Work". The first read cancels the token,
// and every read after it is counted, with the folder it was made in.
class CancellingAttributes : public platform::ExtendedAttributes
{
public:
    explicit CancellingAttributes(platform::CancelToken token) : m_token(std::move(token)) { }
    // The attribute name is ignored, so each file looks tagged "Work" and both searches below, for
    // any tag and for Work, would have matches to deliver.
    std::expected<QByteArray, int> value(const QByteArray &path, const QByteArray &) override
    {
        const QByteArray folder = path.left(path.lastIndexOf('/'));
        // Cancelling from inside a read fixes the moment exactly: the walk is in its first folder
        // with one file read. The first read itself is not counted.
        if (!m_token.isCancelled())
            m_token.cancel();
        else
            ++readsAfterCancel;
        folders.insert(folder);
        return QByteArray("Work");
    }
    int readsAfterCancel = 0;
    QSet<QByteArray> folders;

private:
    // The test hands the same token to findNow, so a cancel made through this member has to reach
    // the walk.
    platform::CancelToken m_token;
};

} // namespace

TEST(TaggedFilesCancel, ACancelAfterTheFirstFolderStopsAWalkOfFiftyThousandFiles)
{
    constexpr int folders = 50, filesPerFolder = 1000;
    test::TempTree tree;
    for (int f = 0; f < folders; ++f) {
        const QByteArray folder = QFile::encodeName(tree.dir(QStringLiteral("f%1").arg(f)));
        for (int i = 0; i < filesPerFolder; ++i) {
            const QByteArray name = folder + "/file" + QByteArray::number(i);
            // The files are made with plain system calls to keep 50,000 creations quick. O_EXCL
            // makes a name that already exists an error, so the number of files is certain.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    const QString root = platform::canonicalPath(tree.path());
    for (const std::optional<QString> &tag : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Work"))}) {
        SCOPED_TRACE(tag.value_or(QStringLiteral("any tag")).toStdString());
        platform::CancelToken token;
        CancellingAttributes attributes(token);
        // The reader lives on this loop's stack, so the shared slot is cleared right after the
        // search, before any check and before the object is destroyed.
        platform::ExtendedAttributes::setShared(&attributes);
        const QList<FileItem> found = TaggedFiles::findNow({root}, tag, 5000, token);
        platform::ExtendedAttributes::setShared(nullptr);
        EXPECT_TRUE(found.isEmpty()) << "a cancelled walk delivers nothing";
        // The walk went no further than the folder it was in when the token fired.
        EXPECT_EQ(attributes.folders.size(), 1);
        // Finishing the current folder is allowed: that makes at most 999 reads after the first
        // one. Going on into another folder would also show up in the folder count above.
        EXPECT_LT(attributes.readsAfterCancel, filesPerFolder);
    }
}

TEST(TaggedFilesRoots, TheHomeFolderComesFirst)
{
    const QStringList roots = TaggedFiles::searchRoots();
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.first(), platform::homeFolderPath());
}
