/*
 * Checks the way from a mail root to a stored attachment: picking the version folder, opening its
 * SQLite index read-only, turning rows into values, naming accounts, and going from a mailbox path
 * and message number to a file and its type. The tests follow roughly that order, building their
 * input in temporary trees and fixtures and comparing with literal expectations. A failed
 * attachment query must give no value, which callers can tell from the empty list of an empty
 * index, while a failed account read gives an empty map. The permission check takes two tests: one
 * prepares files and modes, then starts this same program as another user to run the other.
 */
#include "MailFixture.h"
#include "MailFixtureSchema.h"

#include "model/mail/MailDataReader.h"
#include "model/mail/SQLiteReader.h"

#include "platform/MailStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;
namespace mail = wf::MailAttachmentsService;

namespace {

// Counts this process's open descriptors through Linux's /proc. System adds pipes, sockets and
// devices, which Files alone leaves out. Listing the folder may itself take a descriptor, so the
// number means something only when compared with another call's, as the leak test does.
int openFileCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

// ---------------------------------------------------------------- version folders

TEST(MailCurrentFolder, PicksTheHighestVersionHoldingAnIndex)
{
    struct Case {
        const char *name;
        // Names here get a MailData folder holding an index file; those in withoutIndex get the
        // folder alone. A name such as V11 in the second list is therefore a higher version that
        // must still lose.
        QStringList withIndex;
        QStringList withoutIndex;
        std::optional<QString> expected;
    };
    // Text order would put V9 above V100, so the third case fails under a string comparison. In
    // the signed case V+12 reads as 12 and V-20 as -20, so with V10 beside them 12 wins, and the
    // folder's own spelling, plus sign included, comes back.
    const Case cases[] = {
        {"only V10 has an index", {"V10"}, {"V9", "V11"}, "V10"},
        {"the highest with an index wins", {"V9", "V10"}, {"V11"}, "V10"},
        {"numbers, not text, are compared", {"V9", "V10", "V100"}, {}, "V100"},
        {"not V<number>: lower case, bare, letters", {"v12", "V", "Vx", "V1a", "V 3", "V+"}, {}, std::nullopt},
        {"a sign is part of the number", {"V+12", "V-20", "V10"}, {}, "V+12"},
        {"no candidate holds an index", {}, {"V9", "V10"}, std::nullopt},
        {"empty root", {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        // One byte is no database, so this also fixes that the folder is chosen by the index file
        // being there, not by opening it.
        for (const QString &name : c.withIndex)
            tree.file(QStringLiteral("Mail/%1/MailData/Envelope Index").arg(name), "x");
        for (const QString &name : c.withoutIndex)
            tree.dir(QStringLiteral("Mail/%1/MailData").arg(name));
        // Needed for the empty root case, where neither loop makes anything: the root must exist
        // and be empty, not be missing.
        tree.dir(QStringLiteral("Mail"));
        const std::optional<QString> found = mail::currentMailFolder(tree("Mail"));
        if (c.expected)
            EXPECT_EQ(found, tree("Mail/" + *c.expected));
        else
            EXPECT_EQ(found, std::nullopt) << qPrintable(found.value_or(QString()));
    }
}

// With no argument the root comes from the shared store; with one, the argument decides, whether
// or not a store is present.
TEST(MailCurrentFolder, DefaultRootComesFromTheMailStore)
{
    // This platform has no mail store: nothing, whatever the home folder holds.
    TempTree home;
    // A complete tree in the usual place, so that the empty result below can't be put down to a
    // missing index. The same tree is found once its root is passed in.
    home.file(QStringLiteral("Library/Mail/V10/MailData/Envelope Index"), "x");
    EXPECT_FALSE(platform::MailStore::shared().exists());
    EXPECT_EQ(mail::currentMailFolder(), std::nullopt);
    EXPECT_EQ(mail::currentMailFolder(home("Library/Mail")), home("Library/Mail/V10"));

    MailFixture fixture;
    // Declared after the fixture, so it is destroyed first and the pointer it was given never
    // outlives the store.
    MailFixture::Installed installed(&fixture.store);
    EXPECT_EQ(mail::currentMailFolder(), fixture.mailFolder);
    // A root that is passed in but missing gives nothing; it does not fall back to the installed
    // store, which would have given a folder.
    EXPECT_EQ(mail::currentMailFolder(fixture.tree("missing")), std::nullopt);
}

// ---------------------------------------------------------------- opening databases

TEST(SQLiteReader, UriEncodesThePath)
{
    struct Case {
        const char *path;
        const char *uri;
    };
    // A raw '?' would start the query, '#' the fragment and '%' an escape, so SQLite would open
    // another path. Slashes stay as separators. Text outside ASCII is escaped byte by byte from
    // its UTF-8 form: é is two bytes and becomes %C3%A9.
    const Case cases[] = {
        {"/Mail/V10/MailData/Envelope Index", "file:/Mail/V10/MailData/Envelope%20Index?mode=ro"},
        {"/a/what?#%.db", "file:/a/what%3F%23%25.db?mode=ro"},
        {"/a/b-c_d~e!$&'()*+,;=:@.db", "file:/a/b-c_d~e!$&'()*+,;=:@.db?mode=ro"},
        {"/a/\xc3\xa9t\xc3\xa9.db", "file:/a/%C3%A9t%C3%A9.db?mode=ro"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SQLiteReader::uriForPath(c.path), QByteArray(c.uri)) << c.path;
}

TEST(SQLiteReader, OpensReadOnlyThroughItsUriWithABusyTimeout)
{
    TempTree tree;
    // Characters that mean something in a URI, in the folder and in the file name.
    const QString db = tree("odd ?#% folder/Envelope Index");
    tree.dir(QStringLiteral("odd ?#% folder"));
    // The database has to be made by other means, since a connection with mode=ro can't create
    // one.
    ASSERT_TRUE(runSql(db, QStringLiteral("CREATE TABLE t(x); INSERT INTO t VALUES(42);")));

    std::optional<SQLiteReader> reader = SQLiteReader::open(db);
    ASSERT_TRUE(reader);
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader->handle(), "SELECT x FROM t", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 42);
    // Finalized before the next use of the variable and before the reader goes away: a statement
    // left alive keeps SQLite from fully closing the connection.
    sqlite3_finalize(statement);

    ASSERT_EQ(sqlite3_prepare_v2(reader->handle(), "PRAGMA busy_timeout", -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2000);
    sqlite3_finalize(statement);

    EXPECT_EQ(sqlite3_exec(reader->handle(), "INSERT INTO t VALUES(1)", nullptr, nullptr, nullptr), SQLITE_READONLY);
    // Compared with 1 and not just tested for truth, because SQLite answers -1 when no database of
    // that name is attached.
    EXPECT_EQ(sqlite3_db_readonly(reader->handle(), "main"), 1);
}

// SQLite's plain open call creates a missing file. Here that would leave an empty database behind
// and turn a missing index into one that seems to hold nothing.
TEST(SQLiteReader, MissingFileFailsAndNothingIsCreated)
{
    TempTree tree;
    EXPECT_FALSE(SQLiteReader::open(tree("none.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(tree("none.sqlite")));
    // The bytes are U+FFFD, the character decoders put in place of input they can't read. No such
    // folder was made, so the open must fail like that of any missing path.
    EXPECT_FALSE(SQLiteReader::open(tree("dir/with\xef\xbf\xbd/db")));
}

// Runs the successful, moved, missing and unreadable cases twenty times over, so that one
// descriptor lost per round shows as a difference of twenty.
TEST(SQLiteReader, ClosesItsConnectionOnEveryPath)
{
    TempTree tree;
    const QString db = tree("a.sqlite");
    ASSERT_TRUE(runSql(db, QStringLiteral("CREATE TABLE t(x);")));
    const QString notADatabase = tree.file(QStringLiteral("text.sqlite"), QByteArray(4096, 'x'));
    // Taken after the input files are written, so that whatever making them opened for good is
    // already counted.
    const int before = openFileCount();
    for (int i = 0; i < 20; ++i) {
        {
            std::optional<SQLiteReader> reader = SQLiteReader::open(db);
            ASSERT_TRUE(reader);
            // Moving from an optional leaves it holding a moved-from reader, so two readers are
            // destroyed at the end of this block. The connection must be closed by exactly one of
            // them and must still work through the new owner.
            std::optional<SQLiteReader> moved = std::move(reader);
            ASSERT_EQ(sqlite3_exec(moved->handle(), "SELECT * FROM t", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // SQLite usually hands back a handle even when opening fails, and that handle needs
        // closing too.
        EXPECT_FALSE(SQLiteReader::open(tree("missing.sqlite")));
        // Opens lazily, then every query fails: the rows are unreadable, the file closed.
        if (std::optional<SQLiteReader> reader = SQLiteReader::open(notADatabase)) {
            EXPECT_EQ(mail::attachmentRows(*reader), std::nullopt);
        }
        // This call takes a path and manages its own connection, so its failure path is counted
        // separately from the reader's.
        EXPECT_TRUE(mail::accounts(notADatabase).isEmpty());
    }
    EXPECT_EQ(openFileCount(), before);
}

// ---------------------------------------------------------------- the attachment query

TEST(MailAttachmentRows, MapsColumnsAndNullsInQueryOrder)
{
    MailFixture f;
    MailRow full = mailRow(11, 1, "report.pdf", 1700000300);
    // The prefix and the subject are joined without a separator, so the space in "Re: " is what
    // gives "Re: Papers".
    full.part = QStringLiteral("1.2");
    full.subjectPrefix = QStringLiteral("Re: ");
    MailRow nulls = mailRow(12, 2, "scan", 1700000200);
    // Missing text columns become empty strings in the result, but a missing message ID stays
    // absent, so callers can tell that there is none.
    nulls.part = std::nullopt;
    nulls.address = std::nullopt;
    nulls.displayName = std::nullopt;
    nulls.subject = std::nullopt;
    nulls.messageID = std::nullopt;
    // A date of 0 is kept as the first second of 1970, not treated as unknown.
    MailRow noDate = mailRow(13, 3, "old.txt", 0);
    noDate.displayName = QString();
    // This row and the two nameless ones carry later dates than the rows that are kept. If one
    // slipped through a newest-first query, it would come out ahead of row 11 as well as raise the
    // count.
    MailRow deleted = mailRow(14, 4, "gone.txt", 1700000400);
    deleted.deleted = true;
    const MailRow nameless = mailRow(15, 5, std::nullopt, 1700000500);
    const MailRow emptyName = mailRow(16, 6, QString(), 1700000600);
    // Added as 13, 11, 12 but expected as 11, 12, 13, which is falling date order: 1700000300,
    // 1700000200, 0. Insertion order must not show through.
    ASSERT_TRUE(f.add({noDate, full, nulls, deleted, nameless, emptyName}));

    std::optional<SQLiteReader> reader = SQLiteReader::open(f.envelopeIndex);
    ASSERT_TRUE(reader);
    const std::optional<QList<mail::Row>> rows = mail::attachmentRows(*reader);
    ASSERT_TRUE(rows);
    // An assertion that ends the test, because at() below must not be called past the end of a
    // shorter list.
    ASSERT_EQ(rows->size(), 3);

    const mail::Row expectedFull{11, 1, "1.2", "report.pdf", QDateTime::fromSecsSinceEpoch(1700000300, Qt::UTC),
                                 "ann@example.com", "Ann Example", "Re: Papers", "imap://ACCOUNT-1/INBOX",
                                 QStringLiteral("<m1@example.com>")};
    const mail::Row expectedNulls{12, 2, "", "scan", QDateTime::fromSecsSinceEpoch(1700000200, Qt::UTC),
                                  "", "", "", "imap://ACCOUNT-1/INBOX", std::nullopt};
    EXPECT_EQ(rows->at(0), expectedFull);
    EXPECT_EQ(rows->at(1), expectedNulls);
    EXPECT_EQ(rows->at(2).id, 13);
    EXPECT_EQ(rows->at(2).received, QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    // Qt treats null and empty strings as equal, so this holds for either form.
    EXPECT_EQ(rows->at(2).displayName, QString());
}

TEST(MailAttachmentRows, EmptyIndexGivesAnEmptyListAndAFailingQueryGivesNothing)
{
    MailFixture f;
    {
        std::optional<SQLiteReader> reader = SQLiteReader::open(f.envelopeIndex);
        ASSERT_TRUE(reader);
        const auto rows = mail::attachmentRows(*reader);
        ASSERT_TRUE(rows);
        EXPECT_TRUE(rows->isEmpty());
    }

    // Three rows whose third fails while stepping (a runtime error in a column): the two rows
    // read before must not be returned as if they were the whole index.
    ASSERT_TRUE(f.add({mailRow(1, 1, "a", 300),
                       mailRow(2, 2, "b", 200),
                       mailRow(3, 3, "c", 100)}));
    // The view takes over the table's name, so the attachment query runs unchanged against it.
    // json() raises an error when evaluated on malformed text, and CASE evaluates it just for row
    // 3, which has the lowest date and so is reached last.
    ASSERT_TRUE(runSql(f.envelopeIndex, QStringLiteral(
        "ALTER TABLE attachments RENAME TO attachment_rows;"
        "CREATE VIEW attachments(ROWID, message, attachment_id, name) AS SELECT ROWID, message, "
        "attachment_id, CASE WHEN ROWID = 3 THEN json('not json') ELSE name END FROM attachment_rows;")));
    // Runs the same query in the command line tool to prove the setup: two lines printed, then an
    // error. If SQLite evaluated the bad column before giving out a row, the check below would
    // pass without having tested partial results.
    const ProcessResult cli = run(QStringLiteral("sqlite3"), {f.envelopeIndex, QString::fromLatin1(mail::kAttachmentQuery)});
    ASSERT_NE(cli.exitCode, 0);
    ASSERT_EQ(cli.out.count('\n'), 2) << "the oracle must see two rows before the failure";

    std::optional<SQLiteReader> reader = SQLiteReader::open(f.envelopeIndex);
    ASSERT_TRUE(reader);
    EXPECT_EQ(mail::attachmentRows(*reader), std::nullopt);

    // Now the name the query uses is gone, so it fails while being prepared, not while stepping.
    // Opening still succeeds, since that does not look at the tables.
    ASSERT_TRUE(runSql(f.envelopeIndex, QStringLiteral("DROP VIEW attachments;")));
    std::optional<SQLiteReader> broken = SQLiteReader::open(f.envelopeIndex);
    ASSERT_TRUE(broken);
    EXPECT_EQ(mail::attachmentRows(*broken), std::nullopt);
}

// ---------------------------------------------------------------- accounts

TEST(MailAccounts, BuildsTheMapFromTheRowsThatNameAnAccount)
{
    MailFixture f;
    // Type 2 exists but has no name, so an account that points to it gains nothing to be called
    // by.
    ASSERT_TRUE(runSql(f.accountsDb, QStringLiteral("INSERT INTO ZACCOUNTTYPE VALUES(1, 'IMAP'), (2, NULL);")));
    // pk, identifier, description, user name, parent, type
    ASSERT_TRUE(f.addAccount(1, "NOAT", std::nullopt, "justaname"));
    ASSERT_TRUE(f.addAccount(2, "DESC", "Work", "justaname"));
    ASSERT_TRUE(f.addAccount(3, "MAILONLY", std::nullopt, "me@example.com"));
    ASSERT_TRUE(f.addAccount(4, "TWICE", "First", "a@example.com"));
    // The same identifier again: the later row replaces the earlier one, name and address
    // together.
    ASSERT_TRUE(f.addAccount(5, "TWICE", "Second", "b@example.com"));
    ASSERT_TRUE(f.addAccount(6, "PARENT", "Family", "family@example.com"));
    // Has its own description and address, yet both give way to those of its parent, row 6.
    ASSERT_TRUE(f.addAccount(7, "CHILD", "Child's own", "child@example.com", 6));
    ASSERT_TRUE(f.addAccount(8, "TYPED", std::nullopt, "typed", std::nullopt, 1));
    ASSERT_TRUE(f.addAccount(9, "UNTYPED", std::nullopt, std::nullopt, std::nullopt, 2));
    // An empty identifier is dropped like a null one, even though the row has a usable name.
    ASSERT_TRUE(f.addAccount(10, "", "Empty identifier", "e@example.com"));
    ASSERT_TRUE(f.addAccount(11, std::nullopt, "No identifier", "n@example.com"));

    const mail::AccountMap expected{
        {"DESC", {"Work", std::nullopt}},
        {"MAILONLY", {"me@example.com", "me@example.com"}},
        {"TWICE", {"Second", "b@example.com"}},
        {"PARENT", {"Family", "family@example.com"}},
        {"CHILD", {"Family", "family@example.com"}},
        {"TYPED", {"IMAP", std::nullopt}},
    };
    const mail::AccountMap found = mail::accounts(f.accountsDb);
    // Equal sizes plus every expected key being present rule out extra entries, such as NOAT or
    // UNTYPED, without naming them.
    EXPECT_EQ(found.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Checked first because value() returns a default-made entry for an absent key, which
        // would hide why the comparison failed.
        ASSERT_TRUE(found.contains(it.key()));
        EXPECT_EQ(found.value(it.key()), it.value());
    }
}

TEST(MailAccounts, AnyFailureGivesAnEmptyMapNeverAPartialOne)
{
    MailFixture f;
    EXPECT_TRUE(mail::accounts(f.tree("missing.sqlite")).isEmpty());
    ASSERT_TRUE(f.addAccount(1, "A", "One", std::nullopt));
    ASSERT_TRUE(f.addAccount(2, "B", "Two", std::nullopt));
    ASSERT_TRUE(f.addAccount(3, "C", "Three", std::nullopt));
    // The control: all three rows can be read, so the empty maps that follow come from the
    // failures and not from accounts without names.
    EXPECT_EQ(mail::accounts(f.accountsDb).size(), 3);

    // The third row fails while stepping: the two before it must not make a partial map.
    ASSERT_TRUE(runSql(f.accountsDb, QStringLiteral(
        "ALTER TABLE ZACCOUNT RENAME TO account_rows;"
        "CREATE VIEW ZACCOUNT(Z_PK, ZIDENTIFIER, ZACCOUNTDESCRIPTION, ZUSERNAME, ZPARENTACCOUNT, ZACCOUNTTYPE) "
        "AS SELECT Z_PK, CASE WHEN Z_PK = 3 THEN json('not json') ELSE ZIDENTIFIER END, "
        "ZACCOUNTDESCRIPTION, ZUSERNAME, ZPARENTACCOUNT, ZACCOUNTTYPE FROM account_rows;")));
    EXPECT_TRUE(mail::accounts(f.accountsDb).isEmpty());

    // With the view gone the query can't be prepared at all, the other point at which a read may
    // fail.
    ASSERT_TRUE(runSql(f.accountsDb, QStringLiteral("DROP VIEW ZACCOUNT;")));
    EXPECT_TRUE(mail::accounts(f.accountsDb).isEmpty());
}

// ---------------------------------------------------------------- folders and files

TEST(MailMailboxFolder, FollowsTheMailboxPathToItsDataFolder)
{
    struct Case {
        const char *name;
        QString account;
        QString path;
        QStringList make; // folders to make below the version folder
        std::optional<QString> expected;
    };
    // 36 characters with dashes, the written length of a UUID. The case with rejected names cuts
    // one to 35, uses 36 letters without a dash, and leaves one valid name without Data, so that
    // just uuid2 qualifies.
    const QString uuid = QStringLiteral("0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0");
    const QString uuid2 = QStringLiteral("1B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0");
    const Case cases[] = {
        {"inbox", "ACC", "/INBOX", {"ACC/INBOX.mbox/" + uuid + "/Data"}, "ACC/INBOX.mbox/" + uuid + "/Data"},
        {"nested", "ACC", "/Archive/2024", {"ACC/Archive.mbox/2024.mbox/" + uuid + "/Data"},
         "ACC/Archive.mbox/2024.mbox/" + uuid + "/Data"},
        {"empty pieces dropped", "ACC", "//INBOX/", {"ACC/INBOX.mbox/" + uuid + "/Data"}, "ACC/INBOX.mbox/" + uuid + "/Data"},
        {"35 characters, no dash, no Data are passed over", "ACC", "/INBOX",
         {"ACC/INBOX.mbox/" + uuid.left(35) + "/Data", "ACC/INBOX.mbox/" + QString(36, 'A') + "/Data",
          "ACC/INBOX.mbox/" + uuid, "ACC/INBOX.mbox/" + uuid2 + "/Data"},
         "ACC/INBOX.mbox/" + uuid2 + "/Data"},
        {"nothing qualifies", "ACC", "/INBOX", {"ACC/INBOX.mbox/" + uuid + "/Messages"}, std::nullopt},
        {"no such mailbox", "ACC", "/Sent", {"ACC/INBOX.mbox/" + uuid + "/Data"}, std::nullopt},
        {"the account must stay inside", "..", "/INBOX", {"INBOX.mbox/" + uuid + "/Data"}, std::nullopt},
        {"empty account", "", "/INBOX", {"INBOX.mbox/" + uuid + "/Data"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        // The version folder sits one level down, so that ".." would still find a tree.
        tree.dir(QStringLiteral("Mail/V10"));
        // For the empty account this plants INBOX.mbox directly in the version folder, exactly
        // where joining an empty name would lead, so finding nothing there is a real refusal.
        for (const QString &folder : c.make)
            tree.dir("Mail/V10/" + folder);
        // Mail/V10/../INBOX.mbox is this folder. Without it the ".." case would give nothing
        // simply because there was nothing to find.
        if (QString(c.name) == QLatin1String("the account must stay inside"))
            tree.dir("Mail/INBOX.mbox/" + uuid + "/Data");
        const auto found = mail::mailboxFolder(tree("Mail/V10"), c.account, c.path);
        if (c.expected)
            EXPECT_EQ(found, tree("Mail/V10/" + *c.expected));
        else
            EXPECT_EQ(found, std::nullopt) << qPrintable(found.value_or(QString()));
    }
}

// The message number is divided by 1000 and the digits of the result become folders, last digit
// first: 20500 gives 20, hence 0/2, and 123456 gives 123, hence 3/2/1. Below 1000 nothing is left
// and there are no digit folders. The full number is still used under Attachments.
TEST(MailAttachmentFile, SpreadsLargeMessageIdsOverDigitFolders)
{
    struct Case {
        qint64 message;
        const char *partFolder;
    };
    const Case cases[] = {
        {999, "Data/Attachments/999/2"},
        {1000, "Data/1/Attachments/1000/2"},
        {20500, "Data/0/2/Attachments/20500/2"},
        {123456, "Data/3/2/1/Attachments/123456/2"},
        {0, "Data/Attachments/0/2"},
    };
    // One tree serves all cases, since different message numbers lead to different folders.
    TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(mail::partFolder(tree("Data"), c.message, QStringLiteral("2")), tree(c.partFolder));
        const QString file = tree.file(QString::fromLatin1(c.partFolder) + "/photo.jpg", "x");
        EXPECT_EQ(mail::attachmentFile(tree("Data"), c.message, QStringLiteral("2"), QStringLiteral("photo.jpg")), file);
    }
}

// A file with the wanted name wins; otherwise the first entry in the part folder not starting with
// a dot is taken. Dot-files can be found by name but never by this fallback.
TEST(MailAttachmentFile, FindsTheNamedFileOrTheFirstVisibleEntry)
{
    struct Case {
        const char *name;
        QString part;
        QString lookFor;
        QStringList files; // inside Data/Attachments/5/<part> unless they start with "/"
        std::optional<QString> expected;
    };
    // In the cases that climb, the planted file lies where the joined path would lead: from
    // Data/Attachments/5/2, "../../../secret.txt" reaches Data/secret.txt. A bad name is ignored
    // and the fallback still runs, which is why doc.pdf is found and why "sub/inner.txt" gives the
    // folder "sub". A bad part gives nothing at all, because there is no folder left to look in.
    const Case cases[] = {
        {"named file", "2", "a.pdf", {"a.pdf", "b.pdf"}, "a.pdf"},
        {"stored under another name", "2", "a.pdf", {"renamed.pdf"}, "renamed.pdf"},
        {"only dot-files", "2", "a.pdf", {".DS_Store", ".hidden"}, std::nullopt},
        {"dot-files passed over", "2", "a.pdf", {".DS_Store", "real.pdf"}, "real.pdf"},
        {"no part folder", "2", "a.pdf", {}, std::nullopt},
        {"a dot-file found by name", "2", ".profile", {".profile"}, ".profile"},
        // Untrusted names from the database.
        {"name climbing out is never followed", "2", "../../secret.txt", {"/Attachments/secret.txt", "/secret.txt"}, std::nullopt},
        {"name climbing out falls back to the part's own file", "2", "../../../secret.txt",
         {"/secret.txt", "doc.pdf"}, "doc.pdf"},
        {"name with a slash", "2", "sub/inner.txt", {"sub/inner.txt"}, "sub"},
        {"name '..'", "2", "..", {".keep"}, std::nullopt},
        {"empty part", "", "a.pdf", {"/a.pdf", "/Attachments/5/a.pdf"}, std::nullopt},
        {"part '.'", ".", "a.pdf", {"/Attachments/5/a.pdf"}, std::nullopt},
        {"part '..'", "..", "a.pdf", {"/Attachments/a.pdf"}, std::nullopt},
        {"part with a slash", "../5", "a.pdf", {"/Attachments/5/a.pdf"}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString data = tree.dir(QStringLiteral("Data"));
        const QString part = QStringLiteral("Data/Attachments/5/") + c.part;
        for (const QString &file : c.files) {
            // A leading slash places the file relative to Data, outside the part folder, which is
            // how the cases set up files that must not be returned.
            if (file.startsWith(QLatin1Char('/')))
                tree.file(QStringLiteral("Data") + file, "planted");
            else
                tree.file(part + QLatin1Char('/') + file, "x");
        }
        const auto found = mail::attachmentFile(data, 5, c.part, c.lookFor);
        // The expected path is built inside the part folder, so a planted file of the same name
        // elsewhere can't satisfy it.
        if (c.expected)
            EXPECT_EQ(found, tree(part + QLatin1Char('/') + *c.expected));
        else
            EXPECT_EQ(found, std::nullopt) << qPrintable(found.value_or(QString()));
    }
}

// ---------------------------------------------------------------- sniffing

TEST(MailSniffing, RecognisesFourTypesByTheirFirstBytesAsFileDoes)
{
    TempTree tree;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The format is passed explicitly because Qt otherwise takes it from the file's suffix, and
    // there is none.
    ASSERT_TRUE(image.save(tree("png"), "PNG"));
    ASSERT_TRUE(image.save(tree("jpeg"), "JPEG"));
    // The smallest GIF: a 1×1 image.
    tree.file(QStringLiteral("gif"), QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c"
                                                         "00000000010001000002024401003b"));
    tree.file(QStringLiteral("pdf"), "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");

    struct Case {
        const char *file;
        std::optional<QString> expected;
    };
    const Case known[] = {
        {"png", "image/png"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"}, {"pdf", "application/pdf"}};
    for (const Case &c : known) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(mail::sniffedContentType(tree(c.file)), c.expected);
        // The file program acts as a second opinion on the samples themselves where it is
        // installed; without it the literal expectations still apply.
        if (hasProgram(QStringLiteral("file"))) {
            const ProcessResult oracle = run(QStringLiteral("file"), {"-b", "--mime-type", tree(c.file)});
            EXPECT_EQ(QString::fromUtf8(oracle.out.trimmed()), *c.expected);
        }
    }

    // Four bytes are enough to be recognised and three are not, even when those three are the same
    // opening bytes.
    tree.file(QStringLiteral("jpeg-start"), QByteArray::fromHex("ffd8ffe0"));
    tree.file(QStringLiteral("three-bytes"), QByteArray::fromHex("ffd8ff"));
    tree.file(QStringLiteral("text"), "hello world");
    tree.file(QStringLiteral("empty"), "");
    tree.file(QStringLiteral("png-but-short"), QByteArray::fromHex("895045"));
    // The last entry names a file that was never written: failing to open gives the same absent
    // result as unknown or short content.
    const Case edges[] = {
        {"jpeg-start", "image/jpeg"}, {"three-bytes", std::nullopt}, {"text", std::nullopt},
        {"empty", std::nullopt}, {"png-but-short", std::nullopt}, {"missing", std::nullopt},
    };
    for (const Case &c : edges)
        EXPECT_EQ(mail::sniffedContentType(tree(c.file)), c.expected) << c.file;
}

// ---------------------------------------------------------------- permissions

// Run by MailPermissions below as uid 65534, in its own process; skipped otherwise.
TEST(MailPermissionsAsNobody, Child)
{
    const QString fixture = qEnvironmentVariable("WF_MAIL_NOBODY_FIXTURE");
    if (fixture.isEmpty())
        GTEST_SKIP() << "runs only inside MailPermissions.UnreadableRootAndDatabase";
    // Root passes permission checks whatever the modes say, so running as root would make the
    // refusals below fail to appear.
    ASSERT_NE(::geteuid(), 0u);
    // The root can be passed through but not listed: the index's existence is no help.
    ASSERT_TRUE(QFileInfo::exists(fixture + "/Locked/V10/MailData/Envelope Index"));
    EXPECT_EQ(mail::currentMailFolder(fixture + "/Locked"), std::nullopt);
    // A listable root whose index cannot be read: found, but never opened.
    EXPECT_EQ(mail::currentMailFolder(fixture + "/Open"), fixture + "/Open/V3");
    EXPECT_FALSE(SQLiteReader::open(fixture + "/Open/V3/MailData/Envelope Index"));
    EXPECT_TRUE(mail::accounts(fixture + "/Accounts-unreadable.sqlite").isEmpty());
    // The control: what nobody may read opens and reads.
    std::optional<SQLiteReader> readable = SQLiteReader::open(fixture + "/Locked/V10/MailData/Envelope Index");
    ASSERT_TRUE(readable);
    EXPECT_TRUE(mail::attachmentRows(*readable));
    EXPECT_EQ(mail::accounts(fixture + "/Accounts.sqlite").size(), 1);
}

// Builds two mail roots and two account databases with chosen modes, then lets another user's
// process judge them, because the current user owns the files and may not be refused.
TEST(MailPermissions, UnreadableRootAndDatabase)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString dir = nobody.folder();
    // Sets exact bits, whatever the umask left. A failed ASSERT inside a lambda leaves just the
    // lambda, so the test records the failure but carries on.
    const auto mode = [](const QString &path, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0) << qPrintable(path); };
    QDir().mkpath(dir + "/Locked/V10/MailData");
    QDir().mkpath(dir + "/Open/V3/MailData");
    ASSERT_TRUE(runSql(dir + "/Locked/V10/MailData/Envelope Index", QString::fromLatin1(kEnvelopeIndexSchema)));
    ASSERT_TRUE(runSql(dir + "/Open/V3/MailData/Envelope Index", QString::fromLatin1(kEnvelopeIndexSchema)));
    ASSERT_TRUE(runSql(dir + "/Accounts.sqlite", QString::fromLatin1(kAccountsSchema) + "INSERT INTO ZACCOUNT(ZIDENTIFIER, ZACCOUNTDESCRIPTION) VALUES('A', 'Home');"));
    // Holds the same account as the readable copy, so an empty map in the child comes from the
    // mode and not from a table without rows.
    ASSERT_TRUE(runSql(dir + "/Accounts-unreadable.sqlite", QString::fromLatin1(kAccountsSchema) + "INSERT INTO ZACCOUNT(ZIDENTIFIER, ZACCOUNTDESCRIPTION) VALUES('A', 'Home');"));
    for (const char *folder : {"/Locked/V10", "/Locked/V10/MailData", "/Open", "/Open/V3", "/Open/V3/MailData"})
        mode(dir + folder, 0755);
    // 0711 gives others the right to pass through but not to list, so a known path below works
    // while the search for V folders sees nothing.
    mode(dir + "/Locked", 0711);
    for (const char *file : {"/Locked/V10/MailData/Envelope Index", "/Accounts.sqlite"})
        mode(dir + file, 0644);
    // Read access for the owner alone, inside folders that others can both list and enter.
    for (const char *file : {"/Open/V3/MailData/Envelope Index", "/Accounts-unreadable.sqlite"})
        mode(dir + file, 0600);

    // Runs this same test program again, limited to the one child test and told where the prepared
    // files are.
    const ProcessResult child =
        nobody.runSelf({"--gtest_filter=MailPermissionsAsNobody.Child"}, {{"WF_MAIL_NOBODY_FIXTURE", dir}});
    ASSERT_TRUE(child.finished);
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    // The exit code is also 0 when the child test skips or the filter matches nothing. This line
    // of output shows that one test really ran and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}
