/*
 * Runs the mail attachment listing against a throwaway mail store made of an index database, an
 * accounts database and attachment files on disk. Rows and files go in through the fixture, the
 * listing is read back, and the resulting items are compared with what a case expects, down to
 * their URLs. Further tests cover the cache in front of the listing and the helpers for mailbox
 * names, addresses and storage paths. The cache, MailStore and DefaultsStore are shared by the
 * whole process, so the tests clear or reset them around their checks.
 */
#include "MailFixture.h"

#include "model/mail/MailAttachmentsService.h"
#include "model/mail/MailDataReader.h"

#include "platform/DefaultsStore.h"
#include "platform/MailStore.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace wf;
using namespace wf::test;
namespace mail = wf::MailAttachmentsService;

namespace {

const QString kInbox = QStringLiteral("imap://ACCOUNT-1/INBOX");
const QString kReceipts = QStringLiteral("imap://ACCOUNT-1/Archive/Receipts");

QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// One attachment row for the tables below; each gets its own message.
struct Attachment {
    // Serves as the row's id and as its message's id, so ids must differ within one case.
    qint64 id;
    QString name;
    qint64 received;
    std::optional<QByteArray> file = std::nullopt; // written below the mailbox when set
    // The common default makes rows come from one sender unless a case says otherwise, which is
    // what lets equal names be grouped.
    std::optional<QString> address = QStringLiteral("ann@example.com");
    QString mailboxURL = kInbox;
    std::optional<QString> displayName = QStringLiteral("Ann Example");
};

// What one listed entry should show.
struct Entry {
    QString name;
    qint64 timesReceived;
    bool downloaded;
    qint64 received;
    QString mailbox = QStringLiteral("Inbox");
    std::optional<qint64> size = std::nullopt;
};

// Stores the rows in the index and, where file is set, writes the bytes below the mailbox's
// folder; an empty array still writes a file, of zero bytes. The part "2" has to agree with the
// part mailRow() gives its rows, or the reader would look in another folder. Files go under
// ACCOUNT-1 whatever the URL says, so a row with a file needs a mailbox of that account.
bool add(const MailFixture &f, const QList<Attachment> &attachments)
{
    QList<MailRow> rows;
    for (const Attachment &a : attachments) {
        MailRow row = mailRow(a.id, a.id, a.name, a.received);
        row.address = a.address;
        row.displayName = a.displayName;
        row.mailboxURL = a.mailboxURL;
        rows << row;
        if (a.file) {
            const QString data = f.mailbox(QStringLiteral("ACCOUNT-1"), QUrl(a.mailboxURL).path());
            f.attachment(data, a.id, QStringLiteral("2"), a.name, *a.file);
        }
    }
    return f.add(rows);
}

// Passes the fixture's paths straight in, so the tests that use it need no shared MailStore.
std::optional<QList<FileItem>> read(const MailFixture &f, const mail::Options &options = {})
{
    return mail::readAttachments(f.mailFolder, f.accountsDb, options);
}

// Blocks the test until the future has finished. The inner optional is the outcome, with nullopt
// for a listing that could not be read.
std::optional<QList<FileItem>> await(QFuture<std::optional<QList<FileItem>>> future)
{
    future.waitForFinished();
    return future.result();
}

// The cache outlives a single test, so it is emptied on both sides: before, against listings left
// by other tests in the process, and after, so that this fixture's listing is not handed to a
// later one.
class MailServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { mail::Cache::shared().clear(); }
    void TearDown() override { mail::Cache::shared().clear(); }
};

// An item without mail data becomes an entry with zero counts and an empty mailbox instead of
// being dereferenced, so it shows up as a mismatch in the comparison.
QList<Entry> entriesOf(const QList<FileItem> &items)
{
    QList<Entry> entries;
    for (const FileItem &item : items) {
        Entry e{item.name, item.mail ? item.mail->timesReceived : 0, item.mail && item.mail->isDownloaded,
                item.mail ? item.mail->received.toSecsSinceEpoch() : 0};
        e.mailbox = item.mail ? item.mail->mailbox : QString();
        e.size = item.size;
        entries << e;
    }
    return entries;
}

// Text for the failure message. A size of "-" means the item has none, which is not the same as 0.
std::string describe(const QList<Entry> &entries)
{
    std::string text;
    for (const Entry &e : entries) {
        text += QStringLiteral("  %1 ×%2 %3 @%4 in %5 size %6\n")
                    .arg(e.name)
                    .arg(e.timesReceived)
                    .arg(e.downloaded ? "downloaded" : "not downloaded")
                    .arg(e.received)
                    .arg(e.mailbox, e.size ? QString::number(*e.size) : QStringLiteral("-"))
                    .toStdString();
    }
    return text;
}

// Sits in the same namespace as Entry, so comparing two lists of entries finds it by
// argument-dependent lookup. Each field takes part; a field added to Entry has to be added here
// too, or differences in it go unseen.
bool operator==(const Entry &a, const Entry &b)
{
    return a.name == b.name && a.timesReceived == b.timesReceived && a.downloaded == b.downloaded
        && a.received == b.received && a.mailbox == b.mailbox && a.size == b.size;
}

} // namespace

// Rows are taken newest first. A row joins an earlier entry when the names match ignoring case and
// either the sender or the size of the downloaded file is the same; two downloaded files of
// different sizes stay apart even when one sender sent both. Joining raises timesReceived, and the
// entry keeps the newest date.
TEST_F(MailServiceTest, RowsBecomeEntries)
{
    // 30000 bytes lie well above the 20480 from which images are listed, and 30001 differs by a
    // single byte, which is enough for a separate entry.
    const QByteArray big(30000, 'x');
    const QByteArray bigger(30001, 'x');
    struct Case {
        const char *name;
        QList<Attachment> rows; // newest first is up to the received dates
        // With default options .ics, .vcs and .vcf files are left out by extension, so a file
        // named just "ics" stays. Images are left out below 20480 bytes, but that needs a file on
        // disk: far.png has none, so there is no size to judge by and it is listed.
        mail::Options options;
        // Compared in order: an entry stands where its first row appeared, and a later copy does
        // not move it.
        QList<Entry> expected;
    };
    // The second flag lets invitations and contact cards in, as the case with {false, true} shows;
    // with both set, small images are listed as well.
    const mail::Options all{true, true};
    // The case of the replaced entry, step by step: the row from 400 has no file and opens the
    // entry; the row from 300, same sender, brings 30000 bytes, which the entry takes over; Bob's
    // row from 200 joins by that size; the row from 100 has no file and joins by sender. The
    // result is received 4 times, dated 400. Further down, a mailbox URL lacking an account or a
    // readable path drops its row, while a slash at the end does no harm.
    const Case cases[] = {
        {"three copies, none downloaded",
         {{1, "a.pdf", 300}, {2, "a.pdf", 200}, {3, "A.PDF", 100}}, {},
         {{"a.pdf", 3, false, 300}}},
        {"an older downloaded copy takes the place of the newest",
         {{1, "a.pdf", 300}, {2, "a.pdf", 200, big, "ann@example.com", kReceipts}}, {},
         {{"a.pdf", 2, true, 300, "Receipts", 30000}}},
        {"a downloaded newest copy counts the older ones",
         {{1, "a.pdf", 300, big}, {2, "a.pdf", 200}, {3, "a.pdf", 100}}, {},
         {{"a.pdf", 3, true, 300, "Inbox", 30000}}},
        {"same name and size from different senders",
         {{1, "a.pdf", 300, big, "ann@example.com"}, {2, "a.pdf", 200, big, "bob@example.com"}}, {},
         {{"a.pdf", 2, true, 300, "Inbox", 30000}}},
        {"same name and sender, different sizes",
         {{1, "a.pdf", 300, big}, {2, "a.pdf", 200, bigger}}, {},
         {{"a.pdf", 1, true, 300, "Inbox", 30000}, {"a.pdf", 1, true, 200, "Inbox", 30001}}},
        {"a replaced entry still gathers copies of its size",
         {{1, "a.pdf", 400}, {2, "a.pdf", 300, big}, {3, "a.pdf", 200, big, "bob@example.com"}, {4, "a.pdf", 100}}, {},
         {{"a.pdf", 4, true, 400, "Inbox", 30000}}},
        {"other senders stay apart while not downloaded",
         {{1, "a.pdf", 300}, {2, "a.pdf", 200, std::nullopt, "bob@example.com"}}, {},
         {{"a.pdf", 1, false, 300}, {"a.pdf", 1, false, 200}}},
        {"order of first appearance",
         {{1, "c.txt", 300}, {2, "b.txt", 200}, {3, "c.txt", 100}, {4, "a.txt", 50}}, {},
         {{"c.txt", 2, false, 300}, {"b.txt", 1, false, 200}, {"a.txt", 1, false, 50}}},
        {"invitations and contact cards left out",
         {{1, "invite.ics", 300}, {2, "Invite.ICS", 200}, {3, "card.vcf", 100}, {4, "old.vcs", 90}, {5, "ics", 80}}, {},
         {{"ics", 1, false, 80}}},
        {"invitations included when asked",
         {{1, "invite.ics", 300}, {2, "card.vcf", 100}}, {false, true},
         {{"invite.ics", 1, false, 300}, {"card.vcf", 1, false, 100}}},
        {"small downloaded images left out, from 20480 bytes listed",
         {{1, "small.png", 300, pngBytes(20479)}, {2, "edge.png", 200, pngBytes(20480)}, {3, "far.png", 100}}, {},
         {{"edge.png", 1, true, 200, "Inbox", 20480}, {"far.png", 1, false, 100}}},
        {"a small image without extension is sniffed and left out",
         {{1, "scan", 300, pngBytes(100)}, {2, "notes", 200, QByteArray("plain text")}}, {},
         {{"notes", 1, true, 200, "Inbox", 10}}},
        {"small images included when asked",
         {{1, "small.png", 300, pngBytes(100)}, {2, "scan", 200, pngBytes(100)}}, all,
         {{"small.png", 1, true, 300, "Inbox", 100}, {"scan", 1, true, 200, "Inbox", 100}}},
        {"a small file that is no image is listed",
         {{1, "tiny.pdf", 300, QByteArray("%PDF-1.4")}}, {},
         {{"tiny.pdf", 1, true, 300, "Inbox", 8}}},
        {"an empty file is not downloaded",
         {{1, "empty.pdf", 300, QByteArray()}}, {},
         {{"empty.pdf", 1, false, 300}}},
        {"mailbox URLs without account or path are skipped",
         {{1, "a.pdf", 300, std::nullopt, "x", "imap:///INBOX"}, {2, "b.pdf", 200, std::nullopt, "x", "imap://ACCOUNT-1/"},
          {3, "c.pdf", 100, std::nullopt, "x", "imap://ACCOUNT-1/%zz"}, {4, "d.pdf", 50, std::nullopt, "x", "INBOX"},
          {5, "e.pdf", 40, std::nullopt, "x", "imap://ACCOUNT-1/INBOX/"}},
         {}, {{"e.pdf", 1, false, 40}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, so ids and files of one case cannot meet those of another.
        MailFixture f;
        ASSERT_TRUE(add(f, c.rows));
        const std::optional<QList<FileItem>> items = read(f, c.options);
        ASSERT_TRUE(items);
        const QList<Entry> found = entriesOf(*items);
        EXPECT_TRUE(found == c.expected) << "found:\n" << describe(found) << "expected:\n" << describe(c.expected);
    }
}

TEST_F(MailServiceTest, ItemFieldsOfDownloadedAndMissingAttachments)
{
    MailFixture f;
    ASSERT_TRUE(f.addAccount(1, "ACCOUNT-1", "Work", "me@example.com"));
    const QByteArray pdf = "%PDF-1.4\n" + QByteArray(30000, 'x');
    // Message 1500 is in the thousands, so its folder sits below an extra level named 1, as
    // Data/1/Attachments/1500. A small id such as 6 lies directly below Data/Attachments.
    MailRow onDisk = mailRow(7, 1500, "report.pdf", 1700000300);
    onDisk.subjectPrefix = QStringLiteral("Fwd: ");
    MailRow missing = mailRow(8, 2, "a/b.txt", 1700000200);
    missing.mailboxURL = QStringLiteral("imap://OTHER/Archive/Receipts");
    // The display name is set but empty, so the sender's name falls back to the address. In
    // noSender both are absent, and both fields end up empty.
    missing.displayName = QString();
    missing.messageID = std::nullopt;
    MailRow noSender = mailRow(9, 3, "c.txt", 1700000100);
    noSender.address = std::nullopt;
    noSender.displayName = std::nullopt;
    ASSERT_TRUE(f.add({onDisk, missing, noSender}));
    const QString file = f.attachment(f.mailbox("ACCOUNT-1", "/INBOX"), 1500, "2", "report.pdf", pdf);

    const std::optional<QList<FileItem>> items = read(f);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3);

    FileItem expected;
    expected.url = QUrl::fromLocalFile(file);
    expected.name = QStringLiteral("report.pdf");
    expected.size = pdf.size();
    // Both dates come from the time the mail was received, not from the file, which was written
    // during the test.
    expected.modifiedDate = at(1700000300);
    expected.dateAdded = at(1700000300);
    expected.utType = QStringLiteral("application/pdf");
    // The subject is the prefix joined to the row's own "Papers". The account's name and address
    // come from the accounts database, found through the id ACCOUNT-1; OTHER is not in there, so
    // the next item gets the general name "Mail" and no address.
    expected.mail = MailAttachmentInfo{"Ann Example", "ann@example.com", "Fwd: Papers", at(1700000300), "ACCOUNT-1",
                                       "Work", QStringLiteral("me@example.com"), "Inbox",
                                       QStringLiteral("<m1@example.com>"), true, 1};
    EXPECT_EQ(items->at(0), expected);
    EXPECT_TRUE(file.contains(QStringLiteral("/Data/1/Attachments/1500/2/report.pdf"))) << qPrintable(file);

    // Not on disk: a place below the page, "/" in the name shown as ":"; unknown account.
    expected = FileItem{};
    // The 8 in this path is the row's id, not the message's, which is 2, so two attachments of one
    // message get different places.
    expected.url = QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Mail Attachments/8/a:b.txt"));
    expected.name = QStringLiteral("a/b.txt");
    expected.modifiedDate = at(1700000200);
    expected.dateAdded = at(1700000200);
    // With no file to look into, the type has to come from the name, and size stays unset.
    expected.utType = QStringLiteral("text/plain");
    expected.mail = MailAttachmentInfo{"ann@example.com", "ann@example.com", "Papers", at(1700000200), "OTHER",
                                       "Mail", std::nullopt, "Receipts", std::nullopt, false, 1};
    EXPECT_EQ(items->at(1), expected);
    // No shared MailStore is installed in this test; lying below the page is enough to count as
    // mail storage.
    EXPECT_TRUE(isInMailStorage(items->at(1).url));

    const MailAttachmentInfo &noSenderInfo = *items->at(2).mail;
    EXPECT_EQ(noSenderInfo.senderName, QString());
    EXPECT_EQ(noSenderInfo.senderAddress, QString());
}

// An attachment's name and part come from the index and go into a path, so a file may count as
// downloaded just when it is a direct child of its message's part folder. The rows here break that
// rule in different ways, and must be listed as not downloaded, with a usable place below the
// page.
TEST_F(MailServiceTest, NamesFromTheDatabaseNeverReachFilesOutsideTheirPartFolder)
{
    MailFixture f;
    const QString data = f.mailbox("ACCOUNT-1", "/INBOX");
    // Files that a crafted row could point at: outside any part folder, and a sibling part.
    const QString secret = f.tree.file(QStringLiteral("Mail/V10/ACCOUNT-1/INBOX.mbox/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0/Data/Attachments/secret.txt"),
                                       QByteArray(30000, 's'));
    const QString home = f.tree.file(QStringLiteral("secret.txt"), QByteArray(30000, 'h'));
    // For message 6 a file of the right name lies in part 3, and the next one in the message's
    // folder itself. A row with no part, or with the part ".", must pick up neither.
    f.attachment(data, 6, "3", "other.pdf", QByteArray(30000, 'o'));
    f.tree.file(QStringLiteral("Mail/V10/ACCOUNT-1/INBOX.mbox/0B1C2D3E-4F50-6172-8394-A5B6C7D8E9F0/Data/Attachments/6/other.pdf"),
                QByteArray(30000, 'p'));

    MailRow climbing = mailRow(1, 5, "../../secret.txt", 300);
    MailRow deep = mailRow(2, 5, "../../../../../../../../secret.txt", 290);
    MailRow noPart = mailRow(3, 6, "other.pdf", 280);
    noPart.part = std::nullopt; // would make the message's own folder the part folder
    MailRow dotPart = mailRow(4, 6, "other.pdf", 270);
    dotPart.part = QStringLiteral(".");
    // Names that as a URL component would name the row folder or the page itself.
    MailRow dotDot = mailRow(5, 7, "..", 260);
    MailRow dot = mailRow(6, 7, ".", 250);
    dot.part = QStringLiteral("1.2");
    MailRow dotDotWithoutPart = mailRow(7, 10, "..", 240);
    dotDotWithoutPart.part = QStringLiteral("..");
    dotDotWithoutPart.address = QStringLiteral("bob@example.com"); // another sender: not a copy of the first
    // A file that is a link to a file outside the store, and a part folder that is a link to
    // a folder outside it.
    const QString linkedFolder = MailAttachmentsService::partFolder(data, 8, QStringLiteral("2"));
    QDir().mkpath(linkedFolder);
    ASSERT_TRUE(QFile::link(home, linkedFolder + QStringLiteral("/linked.txt")));
    MailRow linkedFile = mailRow(8, 8, "linked.txt", 230);
    const QString outside = f.tree.file(QStringLiteral("outside/outside.txt"), QByteArray(30000, 'x'));
    const QString linkedPart = MailAttachmentsService::partFolder(data, 9, QStringLiteral("2"));
    // Just the parent is made, because the link has to take the part folder's own name, which must
    // still be free.
    QDir().mkpath(platform::deletingLastPathComponent(linkedPart));
    ASSERT_TRUE(QFile::link(platform::deletingLastPathComponent(outside), linkedPart));
    MailRow linkedPartRow = mailRow(9, 9, "outside.txt", 220);
    ASSERT_TRUE(f.add({climbing, deep, noPart, dotPart, dotDot, dot, dotDotWithoutPart, linkedFile, linkedPartRow}));

    const std::optional<QList<FileItem>> items = read(f);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 8); // the two "other.pdf" rows are one attachment received twice
    const QString page = QStringLiteral("/__wrenfold__/Mail Attachments/");
    QList<QUrl> urls;
    for (const FileItem &item : *items) {
        SCOPED_TRACE(item.name.toStdString());
        EXPECT_FALSE(item.mail->isDownloaded);
        // The files outside the part folders hold 30000 bytes, so an item that had reached one
        // would show a size here.
        EXPECT_FALSE(item.size);
        EXPECT_NE(item.url, QUrl::fromLocalFile(secret));
        EXPECT_NE(item.url, QUrl::fromLocalFile(home));
        EXPECT_NE(item.url, QUrl::fromLocalFile(outside));
        // Exactly one component below a row folder of the page.
        const QString path = item.url.toLocalFile();
        // Fatal, because mid() below takes the prefix for granted; in the same way the check on
        // the number of components guards below[1].
        ASSERT_TRUE(path.startsWith(page)) << qPrintable(path);
        const QStringList below = path.mid(page.size()).split(u'/');
        ASSERT_EQ(below.size(), 2) << qPrintable(path);
        EXPECT_TRUE(platform::isSafeChildName(below[1])) << qPrintable(path);
        urls.append(item.url);
    }
    // The two links keep their names in the place shown, since those names are fine as components;
    // it is the link's target that rules the file out.
    for (const char *expected : {"5/2", "6/1.2", "7/7", "8/linked.txt", "9/outside.txt"})
        EXPECT_TRUE(urls.contains(QUrl::fromLocalFile(page + QLatin1String(expected)))) << expected;
}

TEST_F(MailServiceTest, UnreadableIndexGivesNothing)
{
    MailFixture f;
    // Failure is nullopt, as distinct from an empty list. A folder that is not there and an index
    // lacking a table both count as failures.
    EXPECT_EQ(mail::readAttachments(f.tree("nowhere"), f.accountsDb, {}), std::nullopt);
    ASSERT_TRUE(runSql(f.envelopeIndex, QStringLiteral("DROP TABLE mailboxes;")));
    EXPECT_EQ(read(f), std::nullopt);
    // A missing accounts database only costs the account names.
    MailFixture g;
    // Needs a second fixture, because the index of f has just lost a table.
    ASSERT_TRUE(g.add({mailRow(1, 1, "a.pdf", 10)}));
    const auto items = mail::readAttachments(g.mailFolder, g.tree("no-accounts.sqlite"), {});
    ASSERT_TRUE(items);
    EXPECT_EQ(items->at(0).mail->accountName, QStringLiteral("Mail"));
}

namespace {

// Seconds and nanoseconds are both kept, so that a time can be put back exactly. If stat() fails,
// the zeroed struct gives time 0.
struct timespec modificationTime(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Sets access and modification time to the same value. A failed ASSERT in a helper returns from
// the helper alone; the calling test goes on, marked as failed.
void setModificationTime(const QString &path, const struct timespec &time)
{
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// Rows are added while the modification time is held still, so the count tells who answered: a
// stale number means the cache, an up-to-date one means the index was read.
TEST_F(MailServiceTest, TheListingIsCachedWhileTheIndexStampAndOptionsStay)
{
    MailFixture f;
    // attachments() is given options but no paths, so it has to find the fixture through the
    // shared MailStore.
    MailFixture::Installed installed(&f.store);
    const mail::Options plain;
    const mail::Options more{true, true};
    qint64 nextId = 1;
    // Adds a row behind the cache's back: the index changes, its modification time does not.
    const auto addUnnoticed = [&] {
        // Taken before the row is added and put back afterwards. The row's name contains its id,
        // so no two rows are grouped and the count equals the number of rows.
        const struct timespec before = modificationTime(f.envelopeIndex);
        ASSERT_TRUE(f.add({mailRow(nextId, nextId, QStringLiteral("file%1.pdf").arg(nextId), 1000 + nextId)}));
        ++nextId;
        setModificationTime(f.envelopeIndex, before);
    };
    // -1 stands for a failed read, so it cannot be mistaken for an empty listing.
    const auto count = [&](const mail::Options &options) -> qsizetype {
        const auto items = await(mail::attachments(options));
        return items ? items->size() : -1;
    };

    addUnnoticed();
    EXPECT_EQ(count(plain), 1);
    addUnnoticed();
    EXPECT_EQ(count(plain), 1) << "the same call again must not read the index";
    EXPECT_EQ(count(more), 2) << "other options read again";
    // The cache holds one listing at a time: reading with other options replaced it, so this call
    // reads again and sees both rows. Listings kept per option would still answer 1 here.
    EXPECT_EQ(count(plain), 2) << "and back again";

    addUnnoticed();
    struct timespec later = modificationTime(f.envelopeIndex);
    // Ten whole seconds make a difference even where file times are coarse.
    later.tv_sec += 10;
    setModificationTime(f.envelopeIndex, later);
    EXPECT_EQ(count(plain), 3) << "touching the index reads again";

    addUnnoticed();
    const QString wal = f.envelopeIndex + QStringLiteral("-wal");
    // The index keeps its time here, so the new log file alone changes the stamp.
    f.tree.file(QStringLiteral("Mail/V10/MailData/Envelope Index-wal"));
    EXPECT_EQ(count(plain), 4) << "a write-ahead log appearing reads again";
    const mail::IndexStamp stamp = mail::indexStamp(f.mailFolder);
    // One part is for the index and one for its log; both are set now that both files exist.
    ASSERT_EQ(stamp.size(), 2);
    EXPECT_TRUE(stamp[0] && stamp[1]);

    // A failed read leaves the earlier listing in the cache.
    const QString saved = f.tree("saved index");
    ASSERT_TRUE(QFile::copy(f.envelopeIndex, saved));
    const struct timespec stamped = modificationTime(f.envelopeIndex);
    {
        // The inner block closes the file, so the bytes are written out before the index is read
        // again.
        QFile broken(f.envelopeIndex);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(8192, 'x'));
    }
    EXPECT_EQ(count(plain), -1);
    // QFile::copy() refuses to overwrite, so the broken file has to go first.
    ASSERT_TRUE(QFile::remove(f.envelopeIndex));
    ASSERT_TRUE(QFile::copy(saved, f.envelopeIndex));
    addUnnoticed();
    // The index is back at the time the cached listing was read with, though it now holds five
    // rows. Getting four shows that the failed read neither replaced nor dropped the listing.
    setModificationTime(f.envelopeIndex, stamped);
    EXPECT_EQ(count(plain), 4) << "the listing cached before the failure";

    // A mail root that cannot be listed: nothing, and the cache stays.
    const platform::FixedMailStore elsewhere(f.tree("no such root"), f.accountsDb);
    // The shared pointer moves to a store on this stack and must go back to the fixture's. The
    // four that follow come from the cache, since the index holds five rows.
    platform::MailStore::setShared(&elsewhere);
    EXPECT_EQ(count(plain), -1);
    platform::MailStore::setShared(&f.store);
    EXPECT_EQ(count(plain), 4);

    // load() always reads.
    EXPECT_EQ(await(mail::load(plain))->size(), 5);
    EXPECT_EQ(await(mail::load(plain, f.mailFolder, f.accountsDb))->size(), 5);
    EXPECT_EQ(await(mail::load(plain, f.tree("nowhere"))), std::nullopt);
}

TEST_F(MailServiceTest, NoMailStoreMeansNoListing)
{
    // Relies on the store that is in place when no test has installed one, so tests that run
    // earlier must have reset the shared pointer.
    EXPECT_FALSE(platform::MailStore::shared().exists());
    EXPECT_EQ(await(mail::attachments({})), std::nullopt);
    EXPECT_EQ(await(mail::load({})), std::nullopt);
    EXPECT_FALSE(mail::mailFolderExists());

    MailFixture f;
    MailFixture::Installed installed(&f.store);
    EXPECT_TRUE(mail::mailFolderExists());
    // A store is installed, but its folder is not on disk, and the answer goes by the folder.
    const platform::FixedMailStore missing(f.tree("gone"), {});
    platform::MailStore::setShared(&missing);
    EXPECT_FALSE(mail::mailFolderExists());
}

TEST(MailAttachmentsService, SwitchIsOffUntilWritten)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    EXPECT_FALSE(mail::isEnabled());
    defaults.setBool(QLatin1String(mail::kEnabledKey), true);
    EXPECT_TRUE(mail::isEnabled());
    // A string that reads "true" is not a boolean, so it turns the switch off again; the stored
    // type counts, not the text.
    defaults.setString(QLatin1String(mail::kEnabledKey), QStringLiteral("true"));
    EXPECT_FALSE(mail::isEnabled());
    // defaults lives on this stack, so the shared pointer is reset before it goes.
    platform::DefaultsStore::setShared(nullptr);
}

TEST(MailAttachmentsService, InMailStorageIsStrictlyBelowTheMailRootOrThePage)
{
    TempTree tree;
    const QString root = tree.dir(QStringLiteral("Mail"));
    const platform::FixedMailStore store(root, {});
    struct Case {
        QUrl url;
        bool withStore;
        bool withoutStore;
    };
    // The path is cleaned before it is compared, and it has to lie below a root, not be one.
    // root/V10/../.. climbs to the parent of Mail, and MailBox/x shares a prefix but no folder.
    // Paths below the page count with or without a store, while https and sftp URLs do not count
    // even when their path has the same text.
    const Case cases[] = {
        {QUrl::fromLocalFile(root + "/V10/MailData/Envelope Index"), true, false},
        {QUrl::fromLocalFile(root + "/x"), true, false},
        {QUrl::fromLocalFile(root), false, false},
        {QUrl::fromLocalFile(root + "/"), false, false},
        {QUrl::fromLocalFile(root + "/V10/../.."), false, false},
        {QUrl::fromLocalFile(root + "Box/x"), false, false},
        {QUrl::fromLocalFile("/__wrenfold__/Mail Attachments/12/a.pdf"), true, true},
        {QUrl::fromLocalFile("/__wrenfold__/Mail Attachments/"), false, false},
        {QUrl::fromLocalFile("/__wrenfold__/Mail Attachments"), false, false},
        {QUrl::fromLocalFile("/__wrenfold__/Mail AttachmentsX/1/a"), false, false},
        {QUrl::fromLocalFile("/__wrenfold__/Mail Attachments/12/../../Recents/x"), false, false},
        {QUrl("https://example.com/__wrenfold__/Mail Attachments/1/a"), false, false},
        {QUrl("sftp://host" + root + "/x"), false, false},
    };
    for (const Case &c : cases) {
        // Each URL is asked about twice, with and without the store. Ending on nullptr also leaves
        // no pointer to store once the test returns.
        platform::MailStore::setShared(&store);
        EXPECT_EQ(isInMailStorage(c.url), c.withStore) << qPrintable(c.url.toString());
        platform::MailStore::setShared(nullptr);
        EXPECT_EQ(isInMailStorage(c.url), c.withoutStore) << qPrintable(c.url.toString());
    }
    EXPECT_EQ(mail::pageURL(), QUrl::fromLocalFile("/__wrenfold__/Mail Attachments"));
}

TEST(MailAttachmentsService, MailboxNamesAndAddresses)
{
    struct NameCase {
        QString path;
        QString name;
    };
    // The last component is the name, and INBOX in any case is shown as Inbox. Slashes around the
    // path are ignored, but a path made of nothing else, such as "///", comes back unchanged.
    const NameCase names[] = {
        {"INBOX", "Inbox"}, {"/INBOX/", "Inbox"}, {"inbox", "Inbox"}, {"Archive/Receipts", "Receipts"},
        {"/Archive/INBOX", "Inbox"}, {"Inboxes", "Inboxes"}, {"", ""}, {"///", "///"},
    };
    for (const NameCase &c : names)
        EXPECT_EQ(mail::mailboxName(c.path), c.name) << qPrintable(c.path);

    struct AddressCase {
        QString url;
        std::optional<mail::MailboxAddress> address;
    };
    // User, port, query and fragment are dropped, slashes around the path are trimmed, and percent
    // codes are decoded, so A%20B gives the account "A B". The account keeps its capitals, as in
    // AbC-dEf, although QUrl would lowercase a host. The scheme may be missing but the two slashes
    // may not, and a bad code such as %zz or a port that is no number gives nullopt.
    const AddressCase addresses[] = {
        {"imap://ACCOUNT-1/INBOX", mail::MailboxAddress{"ACCOUNT-1", "INBOX"}},
        {"ews://AbC-dEf/Archive/2024/", mail::MailboxAddress{"AbC-dEf", "Archive/2024"}},
        {"imap://someone@ACC:993/INBOX", mail::MailboxAddress{"ACC", "INBOX"}},
        {"imap://A%20B/IN%20BOX", mail::MailboxAddress{"A B", "IN BOX"}},
        {"imap://ACC/INBOX?x=1#y", mail::MailboxAddress{"ACC", "INBOX"}},
        {"//ACC/INBOX", mail::MailboxAddress{"ACC", "INBOX"}},
        {"imap:///INBOX", std::nullopt},
        {"imap://ACC/", std::nullopt},
        {"imap://ACC", std::nullopt},
        {"INBOX", std::nullopt},
        {"imap:/ACC/INBOX", std::nullopt},
        {"imap://ACC/%zz", std::nullopt},
        {"imap://ACC:x/INBOX", std::nullopt},
        {"", std::nullopt},
    };
    for (const AddressCase &c : addresses) {
        const auto found = mail::mailboxAddress(c.url);
        EXPECT_EQ(found, c.address) << qPrintable(c.url) << " gave "
                                    << qPrintable(found ? found->account + " | " + found->path : QStringLiteral("nothing"));
    }
}
