// Media hash lists: the text written to the byte, the published schema (xmllint), and reading
// lists back from real folders.
#include "offload/MHL.h"

#include "offload/CameraCard.h"
#include "platform/UserFolders.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace wf {
namespace MHL {
void PrintTo(const Entry &entry, std::ostream *os)
{
    *os << '{' << entry.path.toStdString() << ", " << entry.size << ", " << entry.modified.toString(Qt::ISODate).toStdString() << ", "
        << rawValue(entry.algorithm).toStdString() << ' ' << entry.hash.toStdString() << ", " << entry.hashDate.toString(Qt::ISODate).toStdString() << '}';
}
} // namespace MHL

namespace {

using MHL::Entry;

QDateTime utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

const MHL::Creator kCreator{QStringLiteral("Ann & Bob"), QStringLiteral("ann"), QStringLiteral("studio"), QStringLiteral("Wrenfold 1.1.12")};

QList<Entry> twoEntries()
{
    return {
        {QStringLiteral("DCIM/a&b <x>.MOV"), 1048576, utc(2024, 4, 30, 8, 15, 0), OffloadChecksum::xxHash64, QStringLiteral("0123456789abcdef"),
         utc(2024, 5, 1, 12, 29, 59)},
        {QStringLiteral("DCIM/\"q\" it's.JPG"), 42, utc(2024, 4, 30, 8, 16, 1), OffloadChecksum::md5, QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"),
         utc(2024, 5, 1, 12, 30, 0)},
    };
}

/// A list holding one hash block made of `inner` lines.
QByteArray listWith(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hashlist version=\"1.1\">\n  <hash>\n" + inner + "  </hash>\n</hashlist>\n";
}

TEST(MHLText, IsWrittenToTheByte)
{
    // The run's dates are given in another zone: the list writes them in UTC.
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 0, 0), QTimeZone(7200));
    const QDateTime finish = utc(2024, 5, 1, 12, 30, 5);
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<hashlist version=\"1.1\">\n"
        "  <creatorinfo>\n"
        "    <name>Ann &amp; Bob</name>\n"
        "    <username>ann</username>\n"
        "    <hostname>studio</hostname>\n"
        "    <tool>Wrenfold 1.1.12</tool>\n"
        "    <startdate>2024-05-01T12:00:00Z</startdate>\n"
        "    <finishdate>2024-05-01T12:30:05Z</finishdate>\n"
        "  </creatorinfo>\n"
        "  <hash>\n"
        "    <file>DCIM/a&amp;b &lt;x&gt;.MOV</file>\n"
        "    <size>1048576</size>\n"
        "    <lastmodificationdate>2024-04-30T08:15:00Z</lastmodificationdate>\n"
        "    <xxhash64be>0123456789abcdef</xxhash64be>\n"
        "    <hashdate>2024-05-01T12:29:59Z</hashdate>\n"
        "  </hash>\n"
        "  <hash>\n"
        "    <file>DCIM/&quot;q&quot; it's.JPG</file>\n"
        "    <size>42</size>\n"
        "    <lastmodificationdate>2024-04-30T08:16:01Z</lastmodificationdate>\n"
        "    <md5>9e107d9d372bb6826bd81d3542a419d6</md5>\n"
        "    <hashdate>2024-05-01T12:30:00Z</hashdate>\n"
        "  </hash>\n"
        "</hashlist>\n");
    EXPECT_EQ(MHL::xml(twoEntries(), kCreator, start, finish), expected);

    const QStringList lines = expected.split(u'\n');
    EXPECT_EQ(MHL::xml({}, kCreator, start, finish), QStringList(lines.mid(0, 10)).join(u'\n') + QStringLiteral("\n</hashlist>\n"))
        << "an empty list: the header and the closing line";
}

TEST(MHLText, ReadsBackWhatWasWritten)
{
    QList<Entry> entries = twoEntries();
    entries.append({QStringLiteral("PRIVATE/M4ROOT/CLIP/C0001.MP4"), 0, utc(2023, 1, 2, 3, 4, 5), OffloadChecksum::sha1,
                    QStringLiteral("2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"), utc(2024, 5, 1, 12, 30, 1)});
    const QString text = MHL::xml(entries, kCreator, utc(2024, 5, 1, 12, 0, 0), utc(2024, 5, 1, 12, 31, 0));
    EXPECT_EQ(MHL::readList(text.toUtf8()), entries);
}

TEST(MHLText, ListsForRealCardsPassTheSchema)
{
    if (!test::hasProgram(QStringLiteral("xmllint")))
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const QString schema = QStringLiteral(WF_SOURCE_DIR "/tests/offload/data/mhl-1.1.xsd");
    test::TempTree tree;
    QList<Entry> entries = twoEntries();
    for (int i = 1; i <= 20; ++i)
        entries.append({QStringLiteral("DCIM/100CANON/IMG_%1.CR3").arg(i, 4, 10, QLatin1Char('0')), 25000000 + i, utc(2024, 4, 30, 9, 0, i),
                        i % 2 ? OffloadChecksum::sha1 : OffloadChecksum::xxHash64,
                        i % 2 ? QStringLiteral("2fd4e1c67a2d28fced849ee1bb76e7391b93eb12") : QStringLiteral("00ff00ff00ff00ff"), utc(2024, 5, 1, 12, 1, i)});
    const QString list = tree.file(QStringLiteral("CARD01_2024-05-01_140309.mhl"),
                                   MHL::xml(entries, MHL::Creator::current(), utc(2024, 5, 1, 12, 0, 0), utc(2024, 5, 1, 12, 2, 0)).toUtf8());
    const test::ProcessResult valid = test::run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, list});
    EXPECT_EQ(valid.exitCode, 0) << valid.err.toStdString();

    // The schema wants a positive size; an empty file's 0 is written all the same, since the
    // lists are read back by Wrenfold. That is the one difference.
    entries.append({QStringLiteral("DCIM/EMPTY.TXT"), 0, utc(2024, 4, 30, 9, 1, 0), OffloadChecksum::md5,
                    QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), utc(2024, 5, 1, 12, 1, 59)});
    const QString withEmpty = tree.file(QStringLiteral("empty.mhl"), MHL::xml(entries, kCreator, utc(2024, 5, 1, 12, 0, 0), utc(2024, 5, 1, 12, 2, 0)).toUtf8());
    const test::ProcessResult invalid = test::run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, withEmpty});
    EXPECT_NE(invalid.exitCode, 0);
    const QList<QByteArray> errors = invalid.err.trimmed().split('\n');
    ASSERT_GE(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("'size'") && errors.first().contains("'0'")) << invalid.err.toStdString();
    EXPECT_EQ(errors.size(), 2) << "one error and the verdict: " << invalid.err.toStdString();
}

TEST(MHLText, ReadsBlocksByItsRules)
{
    const QByteArray file = "    <file>DCIM/A.JPG</file>\n";
    const QByteArray dates = "    <lastmodificationdate>2024-04-30T08:15:00Z</lastmodificationdate>\n    <hashdate>2024-05-01T12:00:00Z</hashdate>\n";
    const QByteArray md5 = "    <md5>9e107d9d372bb6826bd81d3542a419d6</md5>\n";
    auto entry = [](const char *path, qint64 size, OffloadChecksum kind, const char *hash, QDateTime modified = utc(2024, 4, 30, 8, 15, 0),
                    QDateTime hashDate = utc(2024, 5, 1, 12, 0, 0)) {
        return Entry{QString::fromUtf8(path), size, modified, kind, QString::fromLatin1(hash), hashDate};
    };
    struct Case {
        const char *name;
        QByteArray document;
        QList<Entry> expected;
    };
    const Case cases[] = {
        {"a whole block", listWith(file + "    <size>12</size>\n" + dates + md5), {entry("DCIM/A.JPG", 12, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"no size", listWith(file + dates + md5), {}},
        {"an empty size", listWith(file + "    <size></size>\n" + dates + md5), {}},
        {"a size with a letter", listWith(file + "    <size>12a</size>\n" + dates + md5), {}},
        {"a size with a blank inside", listWith(file + "    <size>1 2</size>\n" + dates + md5), {}},
        {"a size with a plus sign", listWith(file + "    <size>+12</size>\n" + dates + md5), {entry("DCIM/A.JPG", 12, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"a negative size", listWith(file + "    <size>-3</size>\n" + dates + md5), {entry("DCIM/A.JPG", -3, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"blanks around the size", listWith(file + "    <size>\n 12 \n</size>\n" + dates + md5), {entry("DCIM/A.JPG", 12, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"no file", listWith("    <size>12</size>\n" + dates + md5), {}},
        {"MD5 before SHA-1", listWith(file + "    <size>1</size>\n    <sha1>2fd4e1c67a2d28fced849ee1bb76e7391b93eb12</sha1>\n" + md5 + dates),
         {entry("DCIM/A.JPG", 1, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"xxHash64 before MD5", listWith(file + "    <size>1</size>\n" + md5 + "    <xxhash64be>00ff00ff00ff00ff</xxhash64be>\n" + dates),
         {entry("DCIM/A.JPG", 1, OffloadChecksum::xxHash64, "00ff00ff00ff00ff")}},
        {"xxhash64 without its byte order", listWith(file + "    <size>1</size>\n    <xxhash64>00ff00ff00ff00ff</xxhash64>\n" + dates), {}},
        {"an upper-case hash", listWith(file + "    <size>1</size>\n    <md5>9E107D9D372BB6826BD81D3542A419D6</md5>\n" + dates),
         {entry("DCIM/A.JPG", 1, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"fractional seconds and an offset",
         listWith(file + "    <size>1</size>\n" + md5
                  + "    <lastmodificationdate>2024-05-01T12:34:56.5Z</lastmodificationdate>\n    <hashdate>2024-05-01T12:34:56+02:00</hashdate>\n"),
         {entry("DCIM/A.JPG", 1, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6", MHL::distantPast(), utc(2024, 5, 1, 10, 34, 56))}},
        {"dates missing or malformed",
         listWith(file + "    <size>1</size>\n" + md5 + "    <hashdate>2024-02-30T12:00:00Z</hashdate>\n"),
         {entry("DCIM/A.JPG", 1, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6", MHL::distantPast(), MHL::distantPast())}},
        {"an escaped path", listWith("    <file>DCIM/a&amp;b &lt;x&gt; &quot;q&quot; it's</file>\n    <size>1</size>\n" + md5 + dates),
         {entry("DCIM/a&b <x> \"q\" it's", 1, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
        {"a path that climbs out", listWith("    <file>../x</file>\n    <size>1</size>\n" + md5 + dates), {}},
        {"an absolute path", listWith("    <file>/etc/x</file>\n    <size>1</size>\n" + md5 + dates), {}},
        {"an empty component", listWith("    <file>a//b</file>\n    <size>1</size>\n" + md5 + dates), {}},
        {"a current-folder component", listWith("    <file>a/./b</file>\n    <size>1</size>\n" + md5 + dates), {}},
        {"a list cut inside a block",
         listWith(file + "    <size>1</size>\n" + md5 + dates + "  </hash>\n  <hash>\n    <file>DCIM/B.JPG</file>\n    <size>2</size>\n" + md5).chopped(30),
         {entry("DCIM/A.JPG", 1, OffloadChecksum::md5, "9e107d9d372bb6826bd81d3542a419d6")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MHL::readList(c.document), c.expected) << c.name;
}

TEST(MHLFolder, LaterListsWinAndOnlyListsAreRead)
{
    test::TempTree tree;
    auto list = [](const char *path, const char *hash) {
        return MHL::xml({{QString::fromUtf8(path), 1, utc(2024, 1, 1, 0, 0, 0), OffloadChecksum::md5, QString::fromLatin1(hash), utc(2024, 1, 1, 0, 0, 1)}},
                        kCreator, utc(2024, 1, 1, 0, 0, 0), utc(2024, 1, 1, 0, 0, 2))
            .toUtf8();
    };
    tree.file(QStringLiteral("cards/CARD01_2024-05-01_140309.mhl"), list("DCIM/A.JPG", "11111111111111111111111111111111"));
    tree.file(QStringLiteral("cards/CARD01_2024-05-02_090000.mhl"), list("DCIM/A.JPG", "22222222222222222222222222222222"));
    tree.file(QStringLiteral("cards/LIST.MHL"), list("DCIM/B.JPG", "33333333333333333333333333333333"));
    tree.file(QStringLiteral("cards/.hidden.mhl"), list("DCIM/C.JPG", "44444444444444444444444444444444"));
    tree.file(QStringLiteral("cards/list.mhl.bak"), list("DCIM/D.JPG", "55555555555555555555555555555555"));
    tree.dir(QStringLiteral("cards/folder.mhl"));

    const QHash<QString, Entry> read = MHL::read(tree(QStringLiteral("cards")));
    EXPECT_EQ(read.keys().size(), 3);
    EXPECT_EQ(read.value(QStringLiteral("DCIM/A.JPG")).hash, QStringLiteral("22222222222222222222222222222222")) << "the list named last wins";
    EXPECT_TRUE(read.contains(QStringLiteral("DCIM/B.JPG"))) << "an upper-case extension";
    EXPECT_TRUE(read.contains(QStringLiteral("DCIM/C.JPG"))) << "a hidden list";
    EXPECT_FALSE(read.contains(QStringLiteral("DCIM/D.JPG"))) << "another extension";
    EXPECT_TRUE(MHL::read(tree(QStringLiteral("missing"))).isEmpty());
}

TEST(MHLFileName, NamesTheCardAndTheLocalTime)
{
    const QDateTime local(QDate(2024, 5, 1), QTime(14, 3, 9), Qt::LocalTime);
    EXPECT_EQ(MHL::fileName(QStringLiteral("CARD01"), local), QStringLiteral("CARD01_2024-05-01_140309.mhl"));
    EXPECT_EQ(MHL::fileName(QStringLiteral("../EOS/R5"), local), QStringLiteral("-EOS-R5_2024-05-01_140309.mhl")) << "a label never names a folder";
    EXPECT_EQ(MHL::fileName(QStringLiteral(".."), local), QStringLiteral("Card_2024-05-01_140309.mhl"));
}

TEST(MHLCreator, IsThisPersonOnThisComputer)
{
    const test::ProcessResult id = test::run(QStringLiteral("id"), {QStringLiteral("-un")});
    const QString login = QString::fromLocal8Bit(id.out.trimmed());
    const test::ProcessResult entry = test::run(QStringLiteral("getent"), {QStringLiteral("passwd"), login});
    const QString gecos = QString::fromLocal8Bit(entry.out.trimmed()).section(u':', 4, 4).section(u',', 0, 0);

    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.12"));
    const MHL::Creator creator = MHL::Creator::current();
    QCoreApplication::setApplicationVersion(version);
    EXPECT_EQ(creator.username, login);
    EXPECT_EQ(creator.name, gecos);
    EXPECT_EQ(creator.tool, QStringLiteral("Wrenfold 1.1.12"));
    EXPECT_FALSE(creator.hostname.isEmpty());

    EXPECT_EQ(MHL::prettyHostname(QStringLiteral("CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ann's \\\"Studio\\\"\"\n")), QStringLiteral("Ann's \"Studio\""));
    EXPECT_EQ(MHL::prettyHostname(QStringLiteral("PRETTY_HOSTNAME=plain\n")), QStringLiteral("plain"));
    EXPECT_EQ(MHL::prettyHostname(QStringLiteral("CHASSIS=laptop\n")), QString());
}

TEST(CameraCardNames, SafeNameKeepsTheNameInsideItsFolder)
{
    struct Case {
        QString name;
        QString safe;
    };
    const Case cases[] = {
        {QStringLiteral("CARD01"), QStringLiteral("CARD01")}, {QStringLiteral("a/b"), QStringLiteral("a-b")},
        {QStringLiteral(".."), QStringLiteral("Card")},       {QStringLiteral("...hidden"), QStringLiteral("hidden")},
        {QString(), QStringLiteral("Card")},                  {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral("x-y")},
        {QStringLiteral("EOS R5.1"), QStringLiteral("EOS R5.1")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CameraCard::safeName(c.name), c.safe) << c.name.toStdString();
    EXPECT_EQ((CameraCard{QUrl(), QStringLiteral("../x")}.safeName()), QStringLiteral("-x"));
}

} // namespace
} // namespace wf
