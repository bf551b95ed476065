/*
 * Checks how CloudProvidersService reads cloud providers' settings out of SQLite databases and
 * which folders it accepts as roots. Each test lays out its own home folder with a
 * CloudProviderHome, writes databases or files into it, and then calls the static readers. The
 * fixture skips the tests where the sqlite3 program is missing, since the databases are made and
 * locked with it. The last test also replaces the shared MountTable and has to take it out again
 * before it ends.
 */
#include "CloudProviderHome.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/MountTable.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::CloudProviderHome;

namespace {

class ProviderSettingsReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!wf::test::hasProgram(QStringLiteral("sqlite3")))
            GTEST_SKIP() << "sqlite3 is not installed";
    }
};

// Writes the home folder as "~", so that expectations hold wherever the test's home lies. The
// order of the roots is kept, so a comparison also checks their order.
QStringList localPaths(const QList<QUrl> &urls, const QString &home)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile().replace(home, QStringLiteral("~")));
    return paths;
}

} // namespace

TEST_F(ProviderSettingsReaders, QueryStringsTakesTheFirstColumnAndNeverFails)
{
    CloudProviderHome h;
    const QString db = h.path(QStringLiteral("t.db"));
    // Column b only fixes the order of the rows. Of the five, the NULL row is dropped while the
    // empty string stays, so four strings come back. QString() equals an empty string in Qt, so it
    // can stand for the '' row.
    ASSERT_TRUE(h.sqlite(db, QStringLiteral("CREATE TABLE t(a, b); INSERT INTO t VALUES('one', 1), (NULL, 2), (3, 3), ('', 4), ('wörd', 5);")));
    struct Case {
        const char *name;
        QString database;
        QString sql;
        QStringList expected;
    };
    const Case cases[] = {
        {"rows in order, NULL skipped, numbers as text", db, QStringLiteral("SELECT a FROM t ORDER BY b"),
         {QStringLiteral("one"), QStringLiteral("3"), QString(), QStringLiteral("wörd")}},
        {"a query that does not prepare", db, QStringLiteral("SELECT nope FROM t"), QStringList()},
        {"a missing database", h.path(QStringLiteral("missing.db")), QStringLiteral("SELECT a FROM t"), QStringList()},
        {"a file that is no database", h.file(QStringLiteral("plain.db"), "just text, long enough to be no header at all"),
         QStringLiteral("SELECT a FROM t"), QStringList()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CloudProvidersService::queryStrings(c.database, c.sql), c.expected) << c.name;
    // An ordinary SQLite open may create a missing file, so the query on missing.db must leave no
    // such file behind.
    EXPECT_FALSE(QFile::exists(h.path(QStringLiteral("missing.db")))) << "reading never creates a database";
}

TEST_F(ProviderSettingsReaders, DatabaseHeldByItsWriterIsStillRead)
{
    CloudProviderHome h;
    h.dir(QStringLiteral("Drive"));
    ASSERT_TRUE(h.googleDrive({QStringLiteral("$HOME/Drive")}));

    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {h.googleDriveDatabase()});
    ASSERT_TRUE(writer.waitForStarted());
    // The shell runs its input in order, so once "locked" is printed the BEGIN EXCLUSIVE before it
    // has been carried out. Reading earlier could get in before the lock.
    writer.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
    ASSERT_TRUE(wf::test::waitUntil([&] { return writer.readAllStandardOutput().contains("locked"); }, 10000));

    // The sqlite3 tool, reading the ordinary way, finds the database locked.
    const wf::test::ProcessResult blocked = wf::test::run(QStringLiteral("sqlite3"), {h.googleDriveDatabase(), QStringLiteral("SELECT * FROM roots")});
    EXPECT_NE(blocked.exitCode, 0) << "the writer really holds the lock";

    // This has to come before the COMMIT below, while the other process still has its transaction
    // open.
    EXPECT_EQ(localPaths(CloudProvidersService::googleDriveRoots(), h.home()), QStringList{QStringLiteral("~/Drive")});

    writer.write("COMMIT;\n.quit\n");
    // Ends the shell's input as well, so that waitForFinished does not wait on a process that
    // expects more.
    writer.closeWriteChannel();
    EXPECT_TRUE(writer.waitForFinished());
}

TEST_F(ProviderSettingsReaders, HomeFolderWithUrlCharactersIsReadWhole)
{
    // "#" and "?" would end the path of the database's URI, and "%" start an escape.
    CloudProviderHome h(QStringLiteral("odd #1 ?x=y 100%"));
    h.dir(QStringLiteral("Drive"));
    h.dir(QStringLiteral("Sync/Team"));
    ASSERT_TRUE(h.googleDrive({QStringLiteral("$HOME/Drive")}));
    ASSERT_TRUE(h.synologyDrive({QStringLiteral("$HOME/Sync/Team")}));

    EXPECT_EQ(localPaths(CloudProvidersService::googleDriveRoots(), h.home()), QStringList{QStringLiteral("~/Drive")});
    EXPECT_EQ(localPaths(CloudProvidersService::synologyDriveRoots(), h.home()), QStringList{QStringLiteral("~/Sync/Team")});
}

TEST_F(ProviderSettingsReaders, AcceptedRoots)
{
    CloudProviderHome h;
    h.dir(QStringLiteral("Dropbox"));
    h.dir(QStringLiteral("Documents"));
    h.file(QStringLiteral("file"));
    // Makes Documents a standard folder of this home, which is the reason its case below is
    // refused although the folder exists.
    h.file(QStringLiteral(".config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
    QFile::link(h.path(QStringLiteral("Dropbox")), h.path(QStringLiteral("link")));
    // A share mounted below the home folder: what lies on it is taken on trust, never stat'ed.
    const QString mountInfo = h.file(QStringLiteral("mountinfo"),
                                     QStringLiteral("40 28 0:40 / %1 rw - cifs //nas/share rw\n")
                                         .arg(h.path(QStringLiteral("Share")).replace(u' ', QStringLiteral("\\040")))
                                         .toUtf8());
    // The table is a local whose address becomes the shared one, so it must be unset before the
    // function returns. The checks in between are EXPECTs, which do not return early, so that line
    // is reached even after a failure.
    MountTable table(mountInfo);
    MountTable::setShared(&table);

    struct Case {
        const char *name;
        QString path;
        std::optional<QString> expected;
    };
    // An accepted path loses its trailing slash, and a link keeps its own path instead of its
    // target's. "Dropbox/../.." starts inside the home but ends at the home's parent, so it is
    // refused. The Share folder is never made on disk, so only the mount table can account for the
    // last case.
    const Case cases[] = {
        {"a folder in the home folder", h.path(QStringLiteral("Dropbox/")), h.path(QStringLiteral("Dropbox"))},
        {"a link to a folder", h.path(QStringLiteral("link")), h.path(QStringLiteral("link"))},
        {"the home folder itself", h.home(), std::nullopt},
        {"a standard folder", h.path(QStringLiteral("Documents")), std::nullopt},
        {"a plain file", h.path(QStringLiteral("file")), std::nullopt},
        {"nothing there", h.path(QStringLiteral("missing")), std::nullopt},
        {"outside the home folder", QDir::tempPath(), std::nullopt},
        {"leaving the home folder through ..", h.path(QStringLiteral("Dropbox/../..")), std::nullopt},
        {"a relative path", QStringLiteral("Dropbox"), std::nullopt},
        {"not yet visible on a listed share", h.path(QStringLiteral("Share/Dropbox")), h.path(QStringLiteral("Share/Dropbox"))},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> root = CloudProvidersService::acceptedRoot(c.path);
        EXPECT_EQ(root ? std::optional(root->toLocalFile()) : std::nullopt, c.expected) << c.name;
    }
    MountTable::setShared(nullptr);
}
