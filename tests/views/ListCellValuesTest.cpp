#include "model/KindFilter.h"
#include "views/ListCellValues.h"

#include "diskspace/FolderSizeCache.h"
#include "model/FileItem.h"
#include "model/ListingSupport.h"
#include "model/MountTable.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "support/BareItems.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <cerrno>

using namespace wf;
using wf::test::fileAt;

namespace {

const QString kDash = QStringLiteral("\u2014");

FileItem localFile(const QString &path, bool isDirectory = false)
{
    return fileAt(platform::fileUrl(path), isDirectory);
}

QString text(const FileItem &item, const char *column)
{
    PermissionModes modes;
    return cellText(item, QString::fromUtf8(column), modes);
}

// Every status read fails, as on a file that vanished or a server that stopped answering.
class FailingStatusReads : public platform::FileSystemCalls
{
public:
    FailingStatusReads() { platform::FileSystemCalls::setShared(this); }
    ~FailingStatusReads() override { platform::FileSystemCalls::setShared(nullptr); }
    std::expected<struct statx, int> statx(const QByteArray &, int, unsigned) override
    {
        ++calls;
        return std::unexpected(EIO);
    }
    int calls = 0;
};

// A mount table that lists `folder` as an NFS share.
struct NetworkMount {
    explicit NetworkMount(const test::TempTree &tree, const QString &folder)
        : table(tree.file(QStringLiteral("mountinfo"), "40 1 0:40 / " + folder.toUtf8() + " rw - nfs4 server:/export rw\n"))
    {
        MountTable::setShared(&table);
    }
    ~NetworkMount() { MountTable::setShared(nullptr); }
    MountTable table;
};

class ListCellValues : public ::testing::Test
{
protected:
    void SetUp() override { platform::DefaultsStore::setShared(&m_defaults); }
    void TearDown() override
    {
        FolderSizeCache::shared().setResponderForTesting({});
        platform::DefaultsStore::setShared(nullptr);
    }
    void setFolderSizes(bool on) { m_defaults.setBool(QStringLiteral("Wrenfold.settings.calculateFolderSizes"), on); }

    platform::MemoryDefaultsStore m_defaults;
};

} // namespace

// The oracle is `stat -c %A`, which must read the same ten characters.
TEST_F(ListCellValues, PermissionsOfLocalFilesMatchStat)
{
    test::TempTree tree;
    const char *modes[] = {"0755", "0644", "0600", "0000", "0751"};
    QStringList paths;
    for (const char *mode : modes) {
        paths << tree.file(QStringLiteral("file-%1").arg(QLatin1String(mode)), "x");
        paths << tree.dir(QStringLiteral("folder-%1").arg(QLatin1String(mode)));
        for (const QString &path : {paths[paths.size() - 2], paths.last()})
            ASSERT_EQ(test::run(QStringLiteral("chmod"), {QLatin1String(mode), path}).exitCode, 0);
    }
    const QMap<QString, FileItem> listed = test::byName(test::listNow(tree.path()).value());
    test::CountingFileSystemCalls calls;
    PermissionModes memo;
    for (const QString &path : std::as_const(paths)) {
        SCOPED_TRACE(path.toStdString());
        const FileItem &item = listed.value(platform::lastPathComponent(path));
        ASSERT_FALSE(item.posixMode.has_value());
        const test::ProcessResult stat = test::run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%A"), path});
        ASSERT_EQ(stat.exitCode, 0);
        EXPECT_EQ(cellText(item, u"permissions", memo), QString::fromUtf8(stat.out.trimmed()));
    }
    // Painting again reads nothing: one status read per item for the listing.
    const qsizetype reads = calls.callsUnder(tree.path()).size();
    EXPECT_EQ(reads, paths.size());
    for (const QString &path : std::as_const(paths))
        cellText(listed.value(platform::lastPathComponent(path)), u"permissions", memo);
    EXPECT_EQ(calls.callsUnder(tree.path()).size(), reads);
    // A new listing reads again.
    memo.clear();
    cellText(listed.value(QStringLiteral("file-0600")), u"permissions", memo);
    EXPECT_EQ(calls.callsUnder(tree.path()).size(), reads + 1);
}

TEST_F(ListCellValues, PermissionsShowADashWhenNothingTrueIsKnown)
{
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("notes.txt"), "x");

    // A server item carries its mode, or shows that it has none.
    FileItem server = fileAt(QUrl(QStringLiteral("sftp://anna@nas.local/home/anna/run.sh")));
    EXPECT_EQ(text(server, "permissions"), kDash);
    server.posixMode = 0755;
    EXPECT_EQ(text(server, "permissions"), QStringLiteral("-rwxr-xr-x"));
    FileItem serverFolder = fileAt(QUrl(QStringLiteral("sftp://anna@nas.local/home/anna/bin")), true);
    serverFolder.posixMode = 040700;
    EXPECT_EQ(text(serverFolder, "permissions"), QStringLiteral("drwx------"));

    // A read that fails is not taken for 0644.
    {
        FailingStatusReads failing;
        EXPECT_EQ(text(localFile(path), "permissions"), kDash);
        EXPECT_EQ(failing.calls, 1);
    }

    // A file on a network share is never asked: a dead server would hang the window.
    {
        NetworkMount share(tree, platform::canonicalPath(tree.path()));
        test::CountingFileSystemCalls calls;
        PermissionModes memo;
        EXPECT_EQ(cellText(localFile(platform::canonicalPath(path)), u"permissions", memo), kDash);
        EXPECT_EQ(cellText(localFile(platform::canonicalPath(path)), u"permissions", memo), kDash);
        EXPECT_TRUE(calls.callsUnder(tree.path()).isEmpty());
        EXPECT_TRUE(calls.callsUnder(platform::canonicalPath(tree.path())).isEmpty());
    }
}

namespace {

// The untranslated <comment> of a type in the shared MIME database's own file for it.
QString mimeDatabaseComment(const QString &type)
{
    QFile file(QStringLiteral("/usr/share/mime/%1.xml").arg(type));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == u"comment" && !xml.attributes().hasAttribute(QStringLiteral("xml:lang")))
            return xml.readElementText();
        if (xml.hasError())
            break;
        xml.readNext();
    }
    return {};
}

QString gioContentType(const QString &path)
{
    const test::ProcessResult info =
        test::run(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), path});
    for (const QByteArray &line : info.out.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("standard::content-type:"))
            return QString::fromUtf8(trimmed.mid(int(qstrlen("standard::content-type:"))).trimmed());
    }
    return {};
}

} // namespace

TEST_F(ListCellValues, KindIsTheTypesDescriptionAsTheMimeDatabaseWritesIt)
{
    if (!test::hasProgram(QStringLiteral("gio")) || !test::hasProgram(QStringLiteral("convert")) || !test::hasProgram(QStringLiteral("tar")))
        GTEST_SKIP() << "needs gio (libglib2.0-bin), ImageMagick and tar";
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    test::TempTree tree;
    const QString picture = tree("picture.png");
    ASSERT_EQ(test::run(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("4x4"), QStringLiteral("xc:red"), picture}).exitCode, 0);
    tree.file(QStringLiteral("second.png"));
    ASSERT_EQ(test::run(QStringLiteral("cp"), {picture, tree("second.png")}).exitCode, 0);
    const QString notes = tree.file(QStringLiteral("notes.txt"), "Shopping: bread, milk\n");
    ASSERT_EQ(test::run(QStringLiteral("tar"), {QStringLiteral("-czf"), tree("bundle.tar.gz"), QStringLiteral("-C"), tree.path(), QStringLiteral("notes.txt")}).exitCode, 0);
    tree.file(QStringLiteral("editor.desktop"), "[Desktop Entry]\nType=Application\nName=Editor\nExec=true\n");
    tree.file(QStringLiteral("blob.zzqq"), "\x01\x02");
    tree.file(QStringLiteral("firmware.bin"), "\x7f\x00\x01");
    tree.dir(QStringLiteral("Photos"));

    const QMap<QString, FileItem> listed = test::byName(test::listNow(tree.path()).value());
    for (const char *name : {"picture.png", "notes.txt", "bundle.tar.gz", "editor.desktop"}) {
        SCOPED_TRACE(name);
        const QString type = gioContentType(tree(QString::fromUtf8(name)));
        ASSERT_FALSE(type.isEmpty());
        const QString comment = mimeDatabaseComment(type);
        ASSERT_FALSE(comment.isEmpty()) << type.toStdString();
        // The database's word, starting with a capital as every kind does ("Plain text document").
        EXPECT_EQ(text(listed.value(QString::fromUtf8(name)), "kind"), comment.left(1).toUpper() + comment.mid(1)) << type.toStdString();
    }
    EXPECT_EQ(text(listed.value(QStringLiteral("Photos")), "kind"), QStringLiteral("Folder"));
    // A file of no known kind is called so, never "Document", which the Documents chip would
    // then leave out.
    EXPECT_EQ(text(listed.value(QStringLiteral("blob.zzqq")), "kind"), QStringLiteral("Unknown"));
    const FileItem firmware = listed.value(QStringLiteral("firmware.bin"));
    EXPECT_EQ(text(firmware, "kind"), QStringLiteral("Unknown"));
    EXPECT_FALSE(keeps(KindFilter::documents, firmware));
    EXPECT_EQ(kindText(QStringLiteral("application/octet-stream")), QStringLiteral("Unknown"));
    FileItem unknownType = listed.value(QStringLiteral("notes.txt"));
    unknownType.utType = QStringLiteral("application/x-wrenfold-no-such-type");
    EXPECT_EQ(text(unknownType, "kind"), QStringLiteral("Unknown"));

    // Two files of one type get the one stored text, not two equal ones.
    const QString first = text(listed.value(QStringLiteral("picture.png")), "kind");
    const QString second = text(listed.value(QStringLiteral("second.png")), "kind");
    EXPECT_EQ(first.constData(), second.constData());
    QLocale::setDefault(before);
}

TEST_F(ListCellValues, SizesComeFromTheItemOrTheFolderSizeCache)
{
    test::TempTree tree;
    const QString photos = tree.dir(QStringLiteral("Photos"));
    const QString share = tree.dir(QStringLiteral("share"));
    const FileItem folder = localFile(photos, true);
    QList<QUrl> asked;
    FolderSizeCache::shared().setResponderForTesting([&](const QUrl &url, const std::optional<QDateTime> &) -> std::optional<qint64> {
        asked << url;
        return std::nullopt;
    });

    // Off: no folder is measured, wherever it is.
    EXPECT_EQ(text(folder, "size"), kDash);
    setFolderSizes(false);
    EXPECT_EQ(text(folder, "size"), kDash);
    EXPECT_TRUE(asked.isEmpty());

    setFolderSizes(true);
    EXPECT_EQ(text(folder, "size"), QStringLiteral("\u2026"));
    EXPECT_EQ(asked, (QList<QUrl>{folder.url}));
    FolderSizeCache::shared().setResponderForTesting([](const QUrl &, const std::optional<QDateTime> &) { return std::optional<qint64>(1'500'000); });
    EXPECT_EQ(text(folder, "size"), QStringLiteral("1.5 MB"));

    // Folders that are never measured, on: a server's, a device's, an app page, a network share.
    NetworkMount mounted(tree, platform::canonicalPath(share));
    const FileItem never[] = {
        fileAt(QUrl(QStringLiteral("sftp://anna@nas.local/home/anna/Photos")), true),
        fileAt(QUrl(QStringLiteral("wrenfold-device://phone-1/DCIM")), true),
        localFile(QStringLiteral("/__wrenfold__/Recents"), true),
        localFile(platform::canonicalPath(share), true),
    };
    for (const FileItem &item : never)
        EXPECT_EQ(text(item, "size"), kDash) << item.url.toString().toStdString();

    // A file shows its own size, or that it has none.
    FileItem file = localFile(tree("notes.txt"));
    EXPECT_EQ(text(file, "size"), kDash);
    file.size = 0;
    EXPECT_EQ(text(file, "size"), QStringLiteral("Zero bytes"));
}

// The sizes' numbers and decimal units agree with `numfmt --to=si`.
TEST_F(ListCellValues, ByteCountsAgreeWithNumfmt)
{
    const qint64 sizes[] = {999, 1'500'000, 3'000'000'000};
    QStringList arguments{QStringLiteral("--to=si")};
    for (const qint64 size : sizes)
        arguments << QString::number(size);
    const test::ProcessResult numfmt = test::run(QStringLiteral("numfmt"), arguments);
    ASSERT_EQ(numfmt.exitCode, 0);
    const QList<QByteArray> lines = numfmt.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(sizes)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FileItem file = localFile(QStringLiteral("/tmp/file"));
        file.size = sizes[i];
        const QString shown = text(file, "size");
        SCOPED_TRACE(shown.toStdString());
        const QString expected = QString::fromUtf8(lines[i]);
        const bool hasPrefix = expected.back().isLetter();
        const double number = (hasPrefix ? expected.chopped(1) : expected).toDouble();
        const QString unit = hasPrefix ? expected.back() + QStringLiteral("B") : QStringLiteral("bytes");
        const QStringList parts = shown.split(QLatin1Char(' '));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_DOUBLE_EQ(parts[0].toDouble(), number);
        EXPECT_EQ(parts[1], unit);
    }
}

TEST_F(ListCellValues, TextByColumnTable)
{
    const QString home = platform::canonicalPath(QDir::homePath());
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    const QString whenText = QLocale().toString(when, listDateFormat(QLocale()));
    if (QLocale().name() == u"C") {
        EXPECT_EQ(whenText, QStringLiteral("5 Mar 2024 14:07:00"));
    }

    FileItem plain = localFile(home + QStringLiteral("/Documents/report.pdf"));
    plain.modifiedDate = when;
    FileItem tagged = plain;
    tagged.tagNames = QStringList{QStringLiteral("Red\n6"), QStringLiteral("red"), QStringLiteral("Red"), QStringLiteral(" x ")};
    FileItem noTags = plain;
    noTags.tagNames = QStringList();
    FileItem attachment = localFile(home + QStringLiteral("/Downloads/invoice.pdf"));
    MailAttachmentInfo mail;
    mail.senderName = QStringLiteral("Anna Berg");
    mail.senderAddress = QStringLiteral("anna@example.org");
    mail.subject = QStringLiteral("Re: the invoice");
    mail.received = when;
    mail.accountName = QStringLiteral("Work");
    mail.mailbox = QStringLiteral("INBOX");
    attachment.mail = mail;
    FileItem server = fileAt(QUrl(QStringLiteral("sftp://anna@nas.local/home/anna/run.sh")));
    FileItem serverOwned = server;
    serverOwned.owner = QStringLiteral("anna");
    serverOwned.group = QStringLiteral("staff");

    struct Case {
        const char *name;
        FileItem item;
        const char *column;
        QString expected;
    };
    const Case cases[] = {
        {"name", plain, "name", QStringLiteral("report.pdf")},
        {"an id that is no column is Name", plain, "Name", QStringLiteral("report.pdf")},
        {"empty id is Name", plain, "", QStringLiteral("report.pdf")},
        {"tags cleaned and joined", tagged, "tags", QStringLiteral("Red, x")},
        {"no tags", plain, "tags", QString()},
        {"an empty tag list", noTags, "tags", QString()},
        {"modified", plain, "modified", whenText},
        {"no date added", plain, "dateAdded", kDash},
        {"never opened", plain, "lastOpened", kDash},
        {"where, inside home", plain, "location", QStringLiteral("~/Documents")},
        {"where, home itself", localFile(home + QStringLiteral("/todo.txt")), "location", QStringLiteral("~")},
        {"where, a sibling of home with its name as prefix", localFile(home + QStringLiteral("x/todo.txt")), "location", home + QStringLiteral("x")},
        {"where, outside home", localFile(QStringLiteral("/srv/data/todo.txt")), "location", QStringLiteral("/srv/data")},
        {"where, at the root", localFile(QStringLiteral("/todo.txt")), "location", QStringLiteral("/")},
        {"where, on a server keeps its path", server, "location", QStringLiteral("/home/anna")},
        {"owner", serverOwned, "owner", QStringLiteral("anna")},
        {"group", serverOwned, "group", QStringLiteral("staff")},
        {"no owner", server, "owner", kDash},
        {"no group", server, "group", kDash},
        {"from is the name", attachment, "from", QStringLiteral("Anna Berg")},
        {"subject", attachment, "subject", QStringLiteral("Re: the invoice")},
        {"received", attachment, "received", whenText},
        {"account", attachment, "account", QStringLiteral("Work")},
        {"mailbox", attachment, "mailbox", QStringLiteral("INBOX")},
        {"no mail record: from", plain, "from", kDash},
        {"no mail record: subject", plain, "subject", kDash},
        {"no mail record: received", plain, "received", kDash},
        {"no mail record: account", plain, "account", kDash},
        {"no mail record: mailbox", plain, "mailbox", kDash},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.item, c.column), c.expected);
    }
}

// Local times around changes of the offset from UTC (of half an hour, and one at an odd
// second), as `date` writes them in the same zone.
TEST_F(ListCellValues, DatesAreLocalTimeAcrossOffsetChanges)
{
    if (QLocale().name() != u"C")
        GTEST_SKIP() << "the oracle's format is the C locale's";
    struct Zone {
        const char *name;
        qint64 change; // a change of its offset, in seconds since the epoch
    };
    const Zone zones[] = {
        {"Europe/Berlin", 1711846800},      // 2024-03-31 01:00 UTC, +1 to +2
        {"Europe/Berlin", 1729990800},      // 2024-10-27 01:00 UTC, +2 to +1
        {"Australia/Lord_Howe", 1712417400}, // 2024-04-06 15:00 UTC, +11 to +10:30
        {"Asia/Kathmandu", 504901800},      // 1986-01-01 00:00 local, +5:30 to +5:45
        {"Africa/Monrovia", 63593070},      // 1972-01-07 00:44:30 UTC, -0:44:30 to 0, off the quarter hour
    };
    for (const Zone &zone : zones) {
        SCOPED_TRACE(zone.name);
        test::ScopedEnvironment environment;
        environment.set("TZ", QString::fromUtf8(zone.name));
        forgetListTimeZoneOffsetsForTesting();
        QByteArray instants;
        QList<qint64> seconds;
        for (qint64 t = zone.change - 3600; t <= zone.change + 3600; t += 419) // odd steps cross every quarter hour
            seconds << t;
        seconds << zone.change - 1 << zone.change << zone.change + 1;
        for (const qint64 t : std::as_const(seconds))
            instants += '@' + QByteArray::number(t) + '\n';
        test::TempTree tree;
        const test::ProcessResult date = test::run(QStringLiteral("env"),
            {QStringLiteral("LC_ALL=C"), QStringLiteral("TZ=") + QString::fromUtf8(zone.name), QStringLiteral("date"),
             QStringLiteral("-f"), tree.file(QStringLiteral("instants"), instants), QStringLiteral("+%-d %b %Y %H:%M:%S")});
        ASSERT_EQ(date.exitCode, 0) << date.err.toStdString();
        const QList<QByteArray> expected = date.out.trimmed().split('\n');
        ASSERT_EQ(expected.size(), seconds.size());
        for (qsizetype i = 0; i < seconds.size(); ++i) {
            FileItem file = localFile(QStringLiteral("/tmp/file"));
            file.modifiedDate = QDateTime::fromSecsSinceEpoch(seconds[i], Qt::UTC);
            EXPECT_EQ(text(file, "modified"), QString::fromUtf8(expected[i])) << seconds[i];
        }
    }
    forgetListTimeZoneOffsetsForTesting();
}

TEST(ListDateFormat, LongDateWithoutWeekdayAndAbbreviatedMonthThenShortTime)
{
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char *expected;
    };
    const Case cases[] = {
        {QLocale::C, QLocale::AnyTerritory, "d MMM yyyy HH:mm:ss"}, // its short time has seconds
        {QLocale::English, QLocale::UnitedStates, "MMM d, yyyy h:mm AP"},
        {QLocale::German, QLocale::Germany, "d. MMM yyyy HH:mm"},
        {QLocale::Spanish, QLocale::Spain, "d 'de' MMM 'de' yyyy H:mm"},
        {QLocale::Japanese, QLocale::Japan, "yyyy年M月d日 H:mm"},
    };
    for (const Case &c : cases) {
        const QLocale locale(c.language, c.territory);
        SCOPED_TRACE(locale.dateFormat(QLocale::LongFormat).toStdString());
        EXPECT_EQ(listDateFormat(locale), QString::fromUtf8(c.expected));
    }
}
