#include "platform/Paths.h"
#include "remote/ftp/FTPListingParser.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

RemoteConnection anonymousServer()
{
    RemoteConnection connection;
    connection.scheme = RemoteScheme::ftp;
    connection.host = QStringLiteral("files.example.org");
    connection.port = 2121;
    connection.path = QStringLiteral("/");
    return connection;
}

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// What a listing line should give; an empty name: no item at all.
struct Expected {
    QString name;
    bool isDirectory = false;
    std::optional<qint64> size = std::nullopt;
    std::optional<qint64> mode = std::nullopt;
    std::optional<QString> owner = std::nullopt;
    std::optional<QString> group = std::nullopt;
    std::optional<QDateTime> date = std::nullopt;
    bool isSymlink = false;
};

void expectItem(const std::optional<FileItem> &item, const Expected &expected, const char *line)
{
    SCOPED_TRACE(line);
    if (expected.name.isEmpty()) {
        EXPECT_FALSE(item) << "no item, but got " << item->name.toStdString();
        return;
    }
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, expected.name);
    EXPECT_EQ(item->isDirectory, expected.isDirectory);
    EXPECT_EQ(item->size, expected.size);
    EXPECT_EQ(item->posixMode.has_value(), expected.mode.has_value());
    if (item->posixMode && expected.mode) {
        EXPECT_EQ(*item->posixMode, *expected.mode) << QString::number(*item->posixMode, 8).toStdString();
    }
    EXPECT_EQ(item->owner.has_value() ? std::optional(*item->owner) : std::nullopt, expected.owner);
    EXPECT_EQ(item->group.has_value() ? std::optional(*item->group) : std::nullopt, expected.group);
    EXPECT_EQ(item->modifiedDate, expected.date);
    EXPECT_EQ(item->isSymlink, expected.isSymlink);
    EXPECT_EQ(item->isHidden, expected.name.startsWith(QLatin1Char('.')));
    EXPECT_EQ(platform::urlPath(item->url), QStringLiteral("/pub/") + expected.name);
    EXPECT_FALSE(item->createdDate || item->dateAdded || item->lastOpenedDate || item->tagNames);
}

TEST(FTPListingParserTest, MLSDLines)
{
    struct Case {
        const char *line;
        Expected expected;
    };
    const Case cases[] = {
        {"type=dir;modify=20240102030405;unix.mode=755; my folder",
         {QStringLiteral("my folder"), true, std::nullopt, 0040755, std::nullopt, std::nullopt, utc(2024, 1, 2, 3, 4, 5)}},
        {"type=file;size=1024;UNIX.OWNER=ann;Unix.Group=staff;unix.mode=0644; notes.txt",
         {QStringLiteral("notes.txt"), false, 1024, 0100644, QStringLiteral("ann"), QStringLiteral("staff")}},
        {"Type=DIR;unix.uid=1000;unix.gid=100; up", {QStringLiteral("up"), true, std::nullopt, std::nullopt,
                                                      QStringLiteral("1000"), QStringLiteral("100")}},
        // The facts end at the first space, so a space inside a value pushes the rest into the name.
        {"type=file;x.note=a b;size=3; name", {QStringLiteral("b;size=3; name")}},
        {"type=cdir;modify=20240102030405; /pub", {}},
        {"type=pdir;modify=20240102030405; /", {}},
        {"type=dir;unix.mode=0o2775; python", {QStringLiteral("python"), true, std::nullopt, 0042775}},
        {"type=file;size=1; .", {}},
        {"type=file;size=1; ..", {}},
        // A link as the server names it is listed as a file.
        {"type=OS.unix=symlink;size=5; latest", {QStringLiteral("latest"), false, 5}},
        {"size=7; untyped", {QStringLiteral("untyped"), false, 7}},
        {"type=file;size=abc;modify=2024; unreadable", {QStringLiteral("unreadable")}},
        {"type=file;size=-5; negative", {QStringLiteral("negative")}},
        {"type=file;size=99999999999999999999; too big", {QStringLiteral("too big")}},
        {"type=file;size=+12;modify=20240102030405.123; signed", {QStringLiteral("signed"), false, 12, std::nullopt,
                                                                  std::nullopt, std::nullopt, utc(2024, 1, 2, 3, 4, 5)}},
        // Later facts win; pieces without a key or a value count for nothing.
        {"type=file;=x;size=;unix.owner=a;unix.uid=7;unix.mode=17755; later", {QStringLiteral("later"), false, std::nullopt,
                                                                                0107755, QStringLiteral("7")}},
        {"type=file;size=1;nospace", {}},
        {"type=file; .profile", {QStringLiteral(".profile")}},
    };
    for (const Case &c : cases) {
        FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"));
        const QList<FileItem> items = parser.parseMLSD(QString::fromUtf8(c.line));
        ASSERT_LE(items.size(), 1) << c.line;
        expectItem(items.isEmpty() ? std::nullopt : std::optional(items.first()), c.expected, c.line);
    }
}

TEST(FTPListingParserTest, UnixLines)
{
    const QDateTime june = utc(2026, 6, 1, 12);
    struct Case {
        const char *line;
        QDateTime now;
        Expected expected;
    };
    const Case cases[] = {
        {"-rw-r--r--    1 ann      staff        1024 Mar  5 14:07 report.pdf", june,
         {QStringLiteral("report.pdf"), false, 1024, 0100644, QStringLiteral("ann"), QStringLiteral("staff"), utc(2026, 3, 5, 14, 7)}},
        // More than a day ahead of now: the year before.
        {"-rw-r--r--    1 ann      staff        1024 Mar  5 14:07 report.pdf", utc(2026, 3, 1),
         {QStringLiteral("report.pdf"), false, 1024, 0100644, QStringLiteral("ann"), QStringLiteral("staff"), utc(2025, 3, 5, 14, 7)}},
        // Within a day ahead (a server in another time zone): still this year.
        {"-rw-r--r--    1 ann      staff        1024 Mar  5 14:07 report.pdf", utc(2026, 3, 5, 2),
         {QStringLiteral("report.pdf"), false, 1024, 0100644, QStringLiteral("ann"), QStringLiteral("staff"), utc(2026, 3, 5, 14, 7)}},
        {"drwxr-xr-x 2 root root 4096 Dec 31 2019 old", june,
         {QStringLiteral("old"), true, 4096, 0040755, QStringLiteral("root"), QStringLiteral("root"), utc(2019, 12, 31)}},
        {"drwxr-xr-x 2 root root 4096 DEC 31 1969 ancient", june,
         {QStringLiteral("ancient"), true, 4096, 0040755, QStringLiteral("root"), QStringLiteral("root")}},
        {"lrwxrwxrwx 1 root root 8 Jan 1 2020 www -> /var/www", june,
         {QStringLiteral("www"), false, 8, 0100777, QStringLiteral("root"), QStringLiteral("root"), utc(2020, 1, 1), true}},
        {"-rwsr-sr-t 1 a b 0 Jan 1 2020 sticky", june,
         {QStringLiteral("sticky"), false, 0, 0107755, QStringLiteral("a"), QStringLiteral("b"), utc(2020, 1, 1)}},
        {"-rwSr--r-T 1 a b 0 Jan 1 2020 capitals", june,
         {QStringLiteral("capitals"), false, 0, 0105644, QStringLiteral("a"), QStringLiteral("b"), utc(2020, 1, 1)}},
        {"-rw-r--r--+ 1 a b 0 Jan 1 2020 acl", june,
         {QStringLiteral("acl"), false, 0, std::nullopt, QStringLiteral("a"), QStringLiteral("b"), utc(2020, 1, 1)}},
        {"-rw-r--r-- 1 a b 5 Jan 1 2020 two  spaces ", june,
         {QStringLiteral("two  spaces "), false, 5, 0100644, QStringLiteral("a"), QStringLiteral("b"), utc(2020, 1, 1)}},
        {"-rw-r--r-- 1 a b 5 Jan 1 2020 a -> b", june,
         {QStringLiteral("a -> b"), false, 5, 0100644, QStringLiteral("a"), QStringLiteral("b"), utc(2020, 1, 1)}},
        {"-rw-r--r-- 1 a b 99999999999999999999 Jan 1 2020 huge", june,
         {QStringLiteral("huge"), false, std::nullopt, 0100644, QStringLiteral("a"), QStringLiteral("b"), utc(2020, 1, 1)}},
        {"-rw-r--r-- 1 a b 5 Feb 30 2020 no-such-day", june,
         {QStringLiteral("no-such-day"), false, 5, 0100644, QStringLiteral("a"), QStringLiteral("b")}},
        {"-rw-r--r-- 1 a b 5 Foo 3 12:00 no-such-month", june,
         {QStringLiteral("no-such-month"), false, 5, 0100644, QStringLiteral("a"), QStringLiteral("b")}},
        {"-rw-r--r-- 1 a b 5 Jan 1 12: half-a-time", june,
         {QStringLiteral("half-a-time"), false, 5, 0100644, QStringLiteral("a"), QStringLiteral("b")}},
        // Without a group column nothing is left after the eighth field.
        {"-rw-r--r-- 1 owner 1024 Mar 5 14:07 name", june, {}},
        {"total 12", june, {}},
        {"crw-rw-rw- 1 root root 1, 3 Jan 1 2020 null", june, {}},
        {"drwxr-xr-x 2 root root 4096 Jan 1 2020 .", june, {}},
        {"drwxr-xr-x 2 root root 4096 Jan 1 2020 ..", june, {}},
    };
    for (const Case &c : cases) {
        FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"), c.now);
        expectItem(parser.parseUnixLine(QString::fromUtf8(c.line)), c.expected, c.line);
    }
}

TEST(FTPListingParserTest, DOSLines)
{
    const QDateTime now = local(2026, 12, 30, 12);
    struct Case {
        const char *line;
        QDateTime now;
        Expected expected;
    };
    const Case cases[] = {
        {"12-31-23  11:05PM       <DIR>          x", now, {QStringLiteral("x"), true, std::nullopt, std::nullopt,
                                                           std::nullopt, std::nullopt, local(2023, 12, 31, 23, 5)}},
        {"01-02-24  09:15AM                 2048 my report.docx", now, {QStringLiteral("my report.docx"), false, 2048,
                                                                      std::nullopt, std::nullopt, std::nullopt, local(2024, 1, 2, 9, 15)}},
        {"  06-15-24  12:00AM  17 padded  ", now, {QStringLiteral("padded"), false, 17, std::nullopt, std::nullopt, std::nullopt,
                                                   local(2024, 6, 15, 0, 0)}},
        // The hundred years of two-digit years run from 80 years back to 20 ahead.
        {"06-15-46  12:00PM  1 oldest", now, {QStringLiteral("oldest"), false, 1, std::nullopt, std::nullopt, std::nullopt,
                                             local(1946, 6, 15, 12, 0)}},
        {"06-15-45  12:00PM  1 newest", now, {QStringLiteral("newest"), false, 1, std::nullopt, std::nullopt, std::nullopt,
                                             local(2045, 6, 15, 12, 0)}},
        {"02-29-00  01:00PM  1 leap", local(2080, 1, 1), {QStringLiteral("leap"), false, 1, std::nullopt, std::nullopt,
                                                         std::nullopt, local(2000, 2, 29, 13, 0)}},
        {"06-15-99  01:00PM  1 last", local(2080, 1, 1), {QStringLiteral("last"), false, 1, std::nullopt, std::nullopt,
                                                         std::nullopt, local(2099, 6, 15, 13, 0)}},
        {"12-31-23  25:99PM  5 bad-time", now, {QStringLiteral("bad-time"), false, 5}},
        {"12-31-23  11:05PM  99999999999999999999 huge", now, {QStringLiteral("huge"), false, std::nullopt, std::nullopt,
                                                              std::nullopt, std::nullopt, local(2023, 12, 31, 23, 5)}},
        {"1231-23  11:05PM  5 one-dash", now, {}},
        {"12-31-23-1  11:05PM  5 three-dashes", now, {}},
        {"12-31-23  11:05PM  abc not-a-size", now, {}},
        {"12-31-23  11:05PM  <DIR>", now, {}},
        {"12-31-23  11:05PM  <DIR> ..", now, {}},
    };
    for (const Case &c : cases) {
        FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"), c.now);
        expectItem(parser.parseDOSLine(QString::fromUtf8(c.line)), c.expected, c.line);
    }
}

TEST(FTPListingParserTest, ListLinesTryUnixThenDOSAndSkipTheRest)
{
    FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"), utc(2026, 6, 1));
    const QList<FileItem> items = parser.parseLIST(
        QStringLiteral("total 8\r\n\r\n-rw-r--r-- 1 a b 5 Jan 1 2020 unix.txt\r\n"
                       "12-31-23  11:05PM       <DIR>          dos folder\r\nsomething else entirely\r\n"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).name, QStringLiteral("unix.txt"));
    EXPECT_EQ(items.at(1).name, QStringLiteral("dos folder"));
    EXPECT_TRUE(items.at(1).isDirectory);
}

TEST(FTPListingParserTest, LinesEndAtEveryNewline)
{
    const QString text = QStringLiteral("a\r\nb\rc\nd") + QChar(0x2028) + u'e' + QChar(0x85) + u'f' + QChar(0x2029)
                         + QStringLiteral("g\v\fh\n\n\r\n");
    QStringList lines;
    for (const QStringView line : listingLines(text))
        lines.append(line.toString());
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}));
    EXPECT_TRUE(listingLines(QString()).isEmpty());
}

TEST(FTPListingParserTest, BytesThatAreNotUtf8AreReadLineByLineAsLatin1)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QString utf8;
        QString latin1;
    };
    const Case cases[] = {
        {"all UTF-8", "caf\xc3\xa9\r\nb\n\n", QStringLiteral("café\r\nb\n\n"), {}},
        {"empty", {}, {}, {}},
        {"mixed", "caf\xe9\r\nna\xc3\xafve\r\n\n\xff\n", QStringLiteral("naïve\r\n"), QStringLiteral("café\r\n") + QChar(0xff) + u'\n'},
        {"cut UTF-8 at the end", "ok\n\xc3", QStringLiteral("ok\n"), QString(QChar(0xc3)) + u'\n'},
    };
    for (const Case &c : cases) {
        const FTPDecodedListing decoded = decodeListing(c.bytes);
        EXPECT_EQ(decoded.utf8, c.utf8) << c.name;
        EXPECT_EQ(decoded.latin1, c.latin1) << c.name;
    }
}

TEST(FTPListingParserTest, ItemURLsKeepEveryNameExactly)
{
    RemoteConnection connection = anonymousServer();
    connection.scheme = RemoteScheme::ftps;
    connection.user = QStringLiteral("ann");
    struct Case {
        QString folder;
        QString name;
        QString path;
    };
    const Case cases[] = {
        {QStringLiteral("/"), QStringLiteral("top"), QStringLiteral("/top")},
        {QString(), QStringLiteral("top"), QStringLiteral("/top")},
        {QStringLiteral("pub"), QStringLiteral("rel"), QStringLiteral("/pub/rel")},
        {QStringLiteral("/pub/"), QStringLiteral("slash"), QStringLiteral("/pub/slash")},
        {QStringLiteral("/pub"), QStringLiteral("100% sure"), QStringLiteral("/pub/100% sure")},
        {QStringLiteral("/pub"), QStringLiteral("a#b?c;d"), QStringLiteral("/pub/a#b?c;d")},
        {QStringLiteral("/pub"), QStringLiteral("%2F"), QStringLiteral("/pub/%2F")},
        {QStringLiteral("/a b"), QStringLiteral("café"), QStringLiteral("/a b/café")},
    };
    for (const Case &c : cases) {
        FTPListingParser parser(connection, c.folder);
        const QList<FileItem> items = parser.parseMLSD(QStringLiteral("type=file; ") + c.name);
        ASSERT_EQ(items.size(), 1) << c.name.toStdString();
        const QUrl &url = items.first().url;
        EXPECT_EQ(platform::urlPath(url), c.path) << c.name.toStdString();
        EXPECT_EQ(platform::urlFileName(url), c.name);
        EXPECT_EQ(url.scheme(), QStringLiteral("ftps"));
        EXPECT_EQ(url.userName(), QStringLiteral("ann"));
        EXPECT_EQ(url.host(), QStringLiteral("files.example.org"));
        EXPECT_EQ(url.port(), 2121);
        EXPECT_FALSE(url.hasQuery() || url.hasFragment()) << url.toString().toStdString();
    }
    // No user and no port: none in the URL either.
    RemoteConnection bare = anonymousServer();
    bare.port.reset();
    FTPListingParser parser(bare, QStringLiteral("/"));
    const QUrl url = parser.parseMLSD(QStringLiteral("type=file; x")).first().url;
    EXPECT_EQ(url.toString(), QStringLiteral("ftp://files.example.org/x"));
}

TEST(FTPListingParserTest, ItemsOfOneKindShareTheirBoxes)
{
    FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"), utc(2026, 6, 1));
    const QList<FileItem> items = parser.parseLIST(
        QStringLiteral("-rw-r--r-- 1 ann staff 5 Jan 1 2020 a.txt\n-rw-r--r-- 1 ann staff 5 Jan 1 2020 b.txt\n"
                       "drwxr-xr-x 1 ann staff 5 Jan 1 2020 c\ndrwxr-xr-x 1 ann staff 5 Jan 1 2020 d\n"
                       "-rw-r--r-- 1 ann staff 5 Jan 1 2020 unknown.zzqqx\n"));
    ASSERT_EQ(items.size(), 5);
    ASSERT_TRUE(items.at(0).utType && items.at(2).utType);
    EXPECT_EQ(*items.at(0).utType, QStringLiteral("text/plain"));
    EXPECT_EQ(&*items.at(0).utType, &*items.at(1).utType);
    EXPECT_EQ(*items.at(2).utType, QStringLiteral("inode/directory"));
    EXPECT_EQ(&*items.at(2).utType, &*items.at(3).utType);
    EXPECT_FALSE(items.at(4).utType) << "no type for an unknown extension, not the generic one";
    EXPECT_EQ(&*items.at(0).owner, &*items.at(4).owner);
    EXPECT_EQ(&*items.at(0).group, &*items.at(3).group);
    EXPECT_EQ(&*items.at(0).posixMode, &*items.at(1).posixMode);
}

TEST(FTPListingParserTest, ALinkToAFolderBecomesAFolderThatIsStillALink)
{
    FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"), utc(2026, 6, 1));
    const std::optional<FileItem> link = parser.parseUnixLine(u"lrwxrwxrwx 1 root wheel 8 Jan 1 2020 .www -> /var/www");
    ASSERT_TRUE(link);
    const FileItem folder = parser.linkedFolder(*link);
    EXPECT_EQ(folder.url, link->url);
    EXPECT_EQ(folder.name, QStringLiteral(".www"));
    EXPECT_TRUE(folder.isDirectory && folder.isSymlink && folder.isHidden);
    EXPECT_FALSE(folder.size);
    EXPECT_EQ(folder.modifiedDate, utc(2020, 1, 1));
    EXPECT_EQ(*folder.posixMode, 0100777);
    EXPECT_EQ(*folder.owner, QStringLiteral("root"));
    EXPECT_EQ(*folder.group, QStringLiteral("wheel"));
    EXPECT_EQ(*folder.utType, QStringLiteral("inode/directory"));
}

TEST(FTPListingParserTest, NamesThatWouldLeaveTheFolderAreCountedAndLeftOut)
{
    FTPListingParser parser(anonymousServer(), QStringLiteral("/pub"), utc(2026, 6, 1));
    const QList<FileItem> items = parser.parseLIST(QStringLiteral(
        "-rw-r--r-- 1 a b 5 Jan 1 2020 ../../.bashrc\n-rw-r--r-- 1 a b 5 Jan 1 2020 a/b\n"
        "-rw-r--r-- 1 a b 5 Jan 1 2020 .\n12-31-23 11:05PM 5 /etc/passwd\n-rw-r--r-- 1 a b 5 Jan 1 2020 fine\n"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().name, QStringLiteral("fine"));
    EXPECT_EQ(parser.unsafeNamesSkipped(), 3) << "\".\" is an ordinary entry to leave out";
    EXPECT_TRUE(parser.parseMLSD(QStringLiteral("type=file; /etc/passwd\ntype=file; x") + QChar(0) + u'y').isEmpty());
    EXPECT_EQ(parser.unsafeNamesSkipped(), 5);
}

// A big listing of many kinds of lines, each ended by one of the newline kinds in turn, so
// that the cuts between slices fall after each of them.
QString bigListing(bool isMLSD, int lines)
{
    const QString endings[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"), QString(QChar(0x85)),
                               QStringLiteral("\n\n"), QString(QChar(0x2028))};
    QString text;
    for (int i = 0; i < lines; ++i) {
        const QString n = QString::number(i);
        if (isMLSD) {
            switch (i % 5) {
            case 0: text += QStringLiteral("type=file;size=%1;modify=20240102030405;unix.mode=0644;unix.owner=ann; report %1.pdf").arg(n); break;
            case 1: text += QStringLiteral("type=dir;unix.mode=755;unix.owner=bob;unix.group=staff; folder %1").arg(n); break;
            case 2: text += QStringLiteral("type=file;size=3; ../escape%1").arg(n); break;
            case 3: text += QStringLiteral("type=cdir; /pub"); break;
            default: text += QStringLiteral("size=%1; notes-%1.tar.gz").arg(n); break;
            }
        } else {
            switch (i % 5) {
            case 0: text += QStringLiteral("-rw-r--r--    1 ann      staff   %1 Mar  5 14:07 report %1.pdf").arg(n); break;
            case 1: text += QStringLiteral("drwxr-xr-x 2 bob staff 4096 Dec 31 2019 folder %1").arg(n); break;
            case 2: text += QStringLiteral("lrwxrwxrwx 1 root root 8 Jan 1 2020 link%1 -> /var/www").arg(n); break;
            case 3: text += QStringLiteral("-rw-r--r-- 1 a b 5 Jan 1 2020 a/b%1").arg(n); break;
            default: text += QStringLiteral("12-31-23  11:05PM                 %1 dos %1.txt").arg(n); break;
            }
        }
        text += endings[i % 6];
    }
    return text;
}

TEST(FTPListingParserTest, ABigListingParsedAcrossThreadsGivesTheItemsOfOneParse)
{
    struct Case {
        const char *name;
        bool isMLSD;
        QString text;
    };
    const Case cases[] = {
        {"LIST", false, bigListing(false, 9000)},
        {"MLSD", true, bigListing(true, 9000)},
        {"one line without an end", false, QStringLiteral("-rw-r--r-- 1 a b 5 Jan 1 2020 ") + QString(300000, u'x')},
        {"small", false, bigListing(false, 20)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FTPListingParser whole(anonymousServer(), QStringLiteral("/pub"), utc(2026, 6, 1));
        const QList<FileItem> expected = c.isMLSD ? whole.parseMLSD(c.text) : whole.parseLIST(c.text);
        FTPListingParser spread(anonymousServer(), QStringLiteral("/pub"), utc(2026, 6, 1));
        const QList<FileItem> items = spread.parseAcrossThreads(c.text, c.isMLSD);
        ASSERT_EQ(items.size(), expected.size());
        ASSERT_FALSE(items.isEmpty());
        for (qsizetype i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            const FileItem &item = items.at(i);
            const FileItem &one = expected.at(i);
            EXPECT_EQ(item.name, one.name);
            EXPECT_EQ(item.url, one.url);
            EXPECT_EQ(item.isDirectory, one.isDirectory);
            EXPECT_EQ(item.isSymlink, one.isSymlink);
            EXPECT_EQ(item.size, one.size);
            EXPECT_EQ(item.modifiedDate, one.modifiedDate);
            EXPECT_EQ(item.posixMode, one.posixMode);
            EXPECT_EQ(item.owner, one.owner);
            EXPECT_EQ(item.group, one.group);
            EXPECT_EQ(item.utType, one.utType);
        }
        EXPECT_EQ(spread.unsafeNamesSkipped(), whole.unsafeNamesSkipped());
        // One box a value over the whole listing, whichever slice an item came from.
        const auto sameBox = [](const auto &a, const auto &b) { return a && b && &*std::as_const(a) == &*std::as_const(b); };
        QHash<QString, const FileItem *> firstOfKind; // by the first word of the name
        for (const FileItem &item : items) {
            const FileItem *&first = firstOfKind[item.name.left(4)];
            if (!first) {
                first = &item;
                continue;
            }
            EXPECT_TRUE(!item.utType || sameBox(item.utType, first->utType)) << item.name.toStdString();
            EXPECT_TRUE(!item.owner || sameBox(item.owner, first->owner)) << item.name.toStdString();
            EXPECT_TRUE(!item.posixMode || sameBox(item.posixMode, first->posixMode)) << item.name.toStdString();
        }
    }
}

} // namespace
} // namespace wf
