// Folder listings through FTPProvider::list(): scripted servers for hostile lines and for the
// choice between MLSD and LIST, vsftpd (LIST, plain and FTPS) and pyftpdlib (MLSD) with curl as
// the peer tool, and a pane showing a server folder.

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ftp/FTPSessionReuseList.h"

#include "FTPTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <unistd.h>

namespace wf {
namespace {

using namespace ftptest;

Outcome<QList<FileItem>> listOf(FTPProvider &provider, const QString &path)
{
    return answer(provider.list(path));
}

QStringList namesOf(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items)
        names.append(item.name);
    return names;
}

// Answers PASV with `data`'s port and hands every other line to `other`.
std::function<QByteArray(const QByteArray &)> passiveTo(const ScriptedFtpServer &data, std::function<QByteArray(const QByteArray &)> other)
{
    const int port = data.port();
    return [port, other = std::move(other)](const QByteArray &line) -> QByteArray {
        if (line == "PASV")
            return "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + "," + QByteArray::number(port % 256) + ")\r\n";
        return other(line);
    };
}

const QByteArray noFeatures = "500 FEAT not understood\r\n";
const QByteArray featuresWithMLSD = "211-Features:\r\n MLSD\r\n SIZE\r\n211 End\r\n";
const QByteArray featuresWithoutMLSD = "211-Features:\r\n SIZE\r\n211 End\r\n";
const QByteArray listingSent = "150 Here comes the listing\r\n226 Done\r\n";

// ---- Hostile servers --------------------------------------------------------------------------

TEST_F(FTPProviderTest, HostileNamesNeverLeaveTheListedFolder)
{
    const QByteArray longName(10000, 'n');
    struct Entry {
        QByteArray name;
        QByteArray size = "5";
    };
    const Entry entries[] = {
        {"../../.bashrc"}, {"/etc/passwd"}, {"a/b"}, {QByteArray("nul\0name", 8)}, {"."}, {".."}, {""},
        {longName}, {"huge", "99999999999999999999"}, {"be\rfore"},
    };
    struct Form {
        const char *name;
        QByteArray features;
        QByteArray (*line)(const Entry &entry);
        QByteArray twoInOne; // two entries on one line, parted by a CR
    };
    const Form forms[] = {
        {"LIST", featuresWithoutMLSD,
         [](const Entry &e) -> QByteArray { return "-rw-r--r-- 1 a b " + e.size + " Jan 1 2020 " + e.name + "\r\n"; },
         "-rw-r--r-- 1 a b 5 Jan 1 2020 first\r-rw-r--r-- 1 a b 6 Jan 1 2020 second\r\n"},
        {"MLSD", featuresWithMLSD, [](const Entry &e) -> QByteArray { return "type=file;size=" + e.size + "; " + e.name + "\r\n"; },
         "type=file;size=5; first\rtype=file;size=6; second\r\n"},
    };
    for (const Form &form : forms) {
        SCOPED_TRACE(form.name);
        QByteArray listing;
        for (const Entry &entry : entries)
            listing += form.line(entry);
        listing += form.twoInOne;
        ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send(listing), ScriptedFtpServer::close()});
        ScriptedSession session(passiveTo(data, [&form](const QByteArray &line) -> QByteArray {
            if (line == "FEAT")
                return form.features;
            if (line.startsWith("LIST ") || line.startsWith("MLSD "))
                return listingSent;
            return {};
        }));
        ASSERT_TRUE(signIn(session.provider));
        const Outcome<QList<FileItem>> listed = listOf(session.provider, QStringLiteral("/pub"));
        ASSERT_TRUE(listed) << describe(listed);
        EXPECT_EQ(namesOf(*listed), (QStringList{QString::fromLatin1(longName), "huge", "be", "first", "second"}));
        for (const FileItem &item : *listed) {
            const QString path = platform::urlPath(item.url);
            EXPECT_EQ(platform::deletingLastPathComponent(path), QStringLiteral("/pub")) << path.left(80).toStdString();
            EXPECT_EQ(platform::urlFileName(item.url), item.name);
            EXPECT_EQ(item.size, item.name == u"huge" ? std::nullopt : std::optional<qint64>(item.name == u"second" ? 6 : 5));
        }
        EXPECT_TRUE(session.scripted.received().contains(QByteArray(form.name) + " /pub\r\n"));
    }
}

// ---- MLSD or LIST -----------------------------------------------------------------------------

TEST_F(FTPProviderTest, MLSDIsAskedForAsItsPastAnswersAllow)
{
    const QList<Step> unixLines{ScriptedFtpServer::send("-rw-r--r-- 1 a b 5 Jan 1 2020 from-list\r\n"), ScriptedFtpServer::close()};
    const QList<Step> mlsdLines{ScriptedFtpServer::send("type=file;size=5; from-mlsd\r\n"), ScriptedFtpServer::close()};
    const QList<Step> nothing{ScriptedFtpServer::close()};
    struct Case {
        const char *name;
        QByteArray features;
        QByteArray mlsdReply;
        QList<QList<Step>> data; // the data connections' scripts, in order (the last one repeats)
        QStringList names;
        std::optional<bool> supportsMLSD;
        int mlsdSent; // over two listings
        bool listSent;
    };
    const Case cases[] = {
        {"500 while unknown", noFeatures, "500 MLSD not understood\r\n", {unixLines}, {"from-list"}, false, 1, true},
        {"501 while unknown", noFeatures, "501 Bad arguments\r\n", {unixLines}, {"from-list"}, false, 1, true},
        {"502 while known", featuresWithMLSD, "502 Not implemented\r\n", {unixLines}, {"from-list"}, false, 1, true},
        {"504 while unknown", noFeatures, "504 Not for that\r\n", {unixLines}, {"from-list"}, false, 1, true},
        {"503 while unknown", noFeatures, "503 Bad sequence\r\n", {unixLines}, {"from-list"}, std::nullopt, 2, true},
        {"550 while unknown", noFeatures, "550 No such folder\r\n", {unixLines}, {"from-list"}, std::nullopt, 2, true},
        {"550 while known", featuresWithMLSD, "550 No such folder\r\n", {unixLines}, {"from-list"}, true, 2, true},
        {"empty while unknown", noFeatures, listingSent, {nothing, unixLines, nothing, unixLines}, {"from-list"}, std::nullopt, 2, true},
        {"empty while known", featuresWithMLSD, listingSent, {nothing}, {}, true, 2, false},
        {"items while unknown", noFeatures, listingSent, {mlsdLines}, {"from-mlsd"}, true, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer data(c.data);
        ScriptedSession session(passiveTo(data, [&c](const QByteArray &line) -> QByteArray {
            if (line == "FEAT")
                return c.features;
            if (line.startsWith("MLSD "))
                return c.mlsdReply;
            if (line.startsWith("LIST "))
                return listingSent;
            return {};
        }));
        ASSERT_TRUE(signIn(session.provider));
        for (int round = 0; round < 2; ++round) {
            const Outcome<QList<FileItem>> listed = listOf(session.provider, QStringLiteral("/pub"));
            ASSERT_TRUE(listed) << describe(listed);
            EXPECT_EQ(namesOf(*listed), c.names);
        }
        EXPECT_EQ(session.provider.supportsMLSD(), c.supportsMLSD);
        EXPECT_EQ(session.scripted.received().count("MLSD /pub\r\n"), c.mlsdSent);
        EXPECT_EQ(session.scripted.received().contains("LIST /pub\r\n"), c.listSent);
    }
}

// A server that announces only MLST (RFC 3659) is listed by MLSD, with its exact dates; a date
// past any year a file was written reads as none.
TEST_F(FTPProviderTest, AnnouncedMLSTListsByMLSDAndAnImpossibleDateIsNone)
{
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send("type=file;size=5;modify=20240102030405; dated\r\n"
                                                               "type=file;size=6;modify=99999999999999; far\r\n"
                                                               "type=dir;modify=20240102030405; sub\r\n"),
                                       ScriptedFtpServer::close()});
    ScriptedSession session(passiveTo(data, [](const QByteArray &line) -> QByteArray {
        if (line == "FEAT")
            return "211-Features:\r\n MLST type*;size*;modify*;\r\n SIZE\r\n211 End\r\n";
        if (line.startsWith("MLSD ") || line.startsWith("LIST "))
            return listingSent;
        return {};
    }));
    ASSERT_TRUE(signIn(session.provider));
    EXPECT_EQ(session.provider.supportsMLSD(), true);
    const Outcome<QList<FileItem>> listed = listOf(session.provider, QStringLiteral("/pub"));
    ASSERT_TRUE(listed) << describe(listed);
    EXPECT_TRUE(session.scripted.received().contains("MLSD /pub\r\n"));
    EXPECT_FALSE(session.scripted.received().contains("LIST /pub\r\n"));
    ASSERT_EQ(namesOf(*listed), (QStringList{"dated", "far", "sub"}));
    EXPECT_EQ(listed->at(0).modifiedDate, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(listed->at(1).modifiedDate, std::nullopt);
    EXPECT_EQ(listed->at(1).size, 6);
    EXPECT_TRUE(listed->at(2).isDirectory);
}

// A server that sizes every path at 5 bytes and lets the client enter every one; `features`
// answers FEAT and `other` what else it knows.
std::function<QByteArray(const QByteArray &)> sizesAndEntersEverything(QByteArray features,
                                                                       std::function<QByteArray(const QByteArray &)> other = {})
{
    return [features = std::move(features), other = std::move(other)](const QByteArray &line) -> QByteArray {
        if (line == "FEAT")
            return features;
        if (line.startsWith("MLSD "))
            return listingSent;
        if (line.startsWith("SIZE "))
            return "213 5\r\n";
        if (line.startsWith("CWD "))
            return "250 in\r\n";
        return other ? other(line) : QByteArray();
    };
}

// Whether a dragged item is a folder is what a listing says, whatever SIZE and CWD answer: a
// folder the server sizes at 5 bytes, a file it lets the client enter.
TEST_F(FTPProviderTest, TheListingsTypeDecidesWhetherAnItemIsAFolder)
{
    struct Case {
        const char *name;
        QByteArray listing;
        QStringList paths;
        QList<bool> folders;
    };
    const Case cases[] = {
        {"a folder SIZE answers 213", "type=dir; tree\r\ntype=file;size=5; other\r\n", {QStringLiteral("/pub/tree")}, {true}},
        {"a file CWD answers 250", "type=file;size=5; leaf\r\n", {QStringLiteral("/pub/leaf")}, {false}},
        {"not listed: SIZE decides", "type=file;size=5; other\r\n", {QStringLiteral("/pub/gone")}, {false}},
        // The other items of one drag take their kinds from the same listing, read once.
        {"two items of one folder", "type=dir; tree\r\ntype=file;size=5; leaf\r\n", {QStringLiteral("/pub/tree"), QStringLiteral("/pub/leaf")},
         {true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send(c.listing), ScriptedFtpServer::close()});
        ScriptedSession session(passiveTo(data, sizesAndEntersEverything(featuresWithMLSD)));
        ASSERT_TRUE(signIn(session.provider));
        for (qsizetype i = 0; i < c.paths.size(); ++i)
            EXPECT_EQ(answer(session.provider.isFolder(c.paths.at(i))), c.folders.at(i)) << c.paths.at(i).toStdString();
        EXPECT_EQ(session.scripted.received().count("MLSD /pub\r\n"), 1);
    }

    // Where MLST is announced it answers for the item alone, by its type fact.
    ScriptedSession single(sizesAndEntersEverything("211-Features:\r\n MLST type*;size*;modify*;\r\n SIZE\r\n211 End\r\n",
                                                    [](const QByteArray &line) -> QByteArray {
                                                        if (line == "MLST /pub/tree")
                                                            return "250-Listing /pub/tree\r\n type=dir;modify=20240102030405; /pub/tree\r\n250 End\r\n";
                                                        if (line == "MLST /pub/leaf")
                                                            return "250-Listing /pub/leaf\r\n Type=file;size=5; /pub/leaf\r\n250 End\r\n";
                                                        return {};
                                                    }));
    ASSERT_TRUE(signIn(single.provider));
    EXPECT_TRUE(answer(single.provider.isFolder(QStringLiteral("/pub/tree"))));
    EXPECT_FALSE(answer(single.provider.isFolder(QStringLiteral("/pub/leaf"))));
    EXPECT_FALSE(single.scripted.received().contains("MLSD"));
    EXPECT_FALSE(single.scripted.received().contains("SIZE"));
}

TEST_F(FTPProviderTest, AnMLSDTimeOutFailsTheListingWithoutLIST)
{
    FTPDeadlines::setDeadlineForTesting(Deadline::listing, 300ms);
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::silence()});
    ScriptedSession session(passiveTo(data, [](const QByteArray &line) -> QByteArray {
        // Half a line, and then nothing.
        return line.startsWith("MLSD ") ? QByteArray("1") : QByteArray();
    }));
    ASSERT_TRUE(signIn(session.provider));
    const Outcome<QList<FileItem>> listed = listOf(session.provider, QStringLiteral("/pub"));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().number(), -1);
    EXPECT_EQ(listed.error().text(), QStringLiteral("Timed out: listing"));
    EXPECT_FALSE(session.scripted.received().contains("LIST"));
    EXPECT_EQ(session.provider.supportsMLSD(), std::optional(true));
    EXPECT_EQ(awaitActivity(session.connection, 5).mid(3),
              (QStringList{QStringLiteral("Listing /pub…"), QStringLiteral("error: Couldn't list /pub.")}));
}

TEST_F(FTPProviderTest, AFailedListPassesItsErrorOnAndAnEmptyPathListsTheTop)
{
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send("-rw-r--r-- 1 a b 5 Jan 1 2020 top-file\r\n"), ScriptedFtpServer::close()});
    ScriptedSession session(passiveTo(data, [](const QByteArray &line) -> QByteArray {
        if (line == "FEAT")
            return featuresWithoutMLSD;
        if (line == "LIST /gone")
            return "550 No such folder\r\n";
        if (line == "LIST /")
            return listingSent;
        return {};
    }));
    ASSERT_TRUE(signIn(session.provider));
    const Outcome<QList<FileItem>> failed = listOf(session.provider, QStringLiteral("/gone"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), RemoteError::Kind::ftp);
    EXPECT_EQ(failed.error().number(), 550);
    EXPECT_EQ(failed.error().text(), QStringLiteral("550 No such folder"));
    const Outcome<QList<FileItem>> top = listOf(session.provider, QString());
    ASSERT_TRUE(top) << describe(top);
    ASSERT_EQ(namesOf(*top), QStringList{"top-file"});
    EXPECT_EQ(platform::urlPath(top->first().url), QStringLiteral("/top-file"));
    EXPECT_EQ(awaitActivity(session.connection, 7).mid(3),
              (QStringList{QStringLiteral("Listing /gone…"), QStringLiteral("error: Couldn't list /gone."),
                           QStringLiteral("Listing /…"), QStringLiteral("/: 1 item")}));
}

TEST_F(FTPProviderTest, ALinkWhoseCheckFailsStaysAFile)
{
    ScriptedFtpServer data(QList<Step>{ScriptedFtpServer::send("lrwxrwxrwx 1 a b 4 Jan 1 2020 up -> /up\r\n"
                                                               "lrwxrwxrwx 1 a b 4 Jan 1 2020 down -> /down\r\n"
                                                               "lrwxrwxrwx 1 a b 4 Jan 1 2020 file -> /file\r\n"),
                                       ScriptedFtpServer::close()});
    ScriptedSession session(passiveTo(data, [](const QByteArray &line) -> QByteArray {
        if (line == "FEAT")
            return featuresWithoutMLSD;
        if (line.startsWith("LIST "))
            return listingSent;
        if (line == "SIZE /pub/file")
            return "213 120\r\n";
        if (line.startsWith("SIZE "))
            return "550 Not a plain file\r\n";
        if (line == "CWD /pub/up")
            return "250 Okay\r\n";
        if (line.startsWith("CWD "))
            return "550 No\r\n";
        return {};
    }));
    ASSERT_TRUE(signIn(session.provider));
    const Outcome<QList<FileItem>> listed = listOf(session.provider, QStringLiteral("/pub"));
    ASSERT_TRUE(listed) << describe(listed);
    ASSERT_EQ(namesOf(*listed), (QStringList{"up", "down", "file"}));
    EXPECT_TRUE(listed->at(0).isDirectory && listed->at(0).isSymlink);
    EXPECT_FALSE(listed->at(1).isDirectory);
    EXPECT_FALSE(listed->at(2).isDirectory);
    EXPECT_TRUE(listed->at(1).isSymlink && listed->at(2).isSymlink);
    const QByteArray sent = session.scripted.received();
    EXPECT_LT(sent.indexOf("SIZE /pub/up"), sent.indexOf("CWD /pub/up"));
    EXPECT_LT(sent.indexOf("CWD /pub/up"), sent.indexOf("SIZE /pub/down"));
    EXPECT_FALSE(sent.contains("CWD /pub/file")) << "a number from SIZE settles it";
}

// ---- Real servers, with curl as the peer ------------------------------------------------------

const QByteArray latin1Name = "caf\xe9.txt";

// A folder "dir" below `root` with files of several sizes, a folder, a hidden file, a link to the
// folder, a dangling link, a name with two inner spaces and a trailing one, and a name whose bytes
// are not UTF-8.
void fillMixedFolder(const QString &root)
{
    const QString dir = root + QStringLiteral("/dir");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/sub")));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/sub/inside"), "in"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/empty"), {}));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/one"), "1"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/page.txt"), randomBytes(4097)));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/big.bin"), randomBytes(100000)));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/.hidden"), "shh"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/two  spaces "), "spaces!"));
    const QByteArray native = QFile::encodeName(dir);
    ASSERT_EQ(::symlink("sub", (native + "/to-sub").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", (native + "/dangling").constData()), 0);
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/latin"), "eleven byte"));
    ASSERT_EQ(::rename((native + "/latin").constData(), (native + "/" + latin1Name).constData()), 0);
}

QString decoded(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// One entry of curl's LIST output: the kind letter, the size and the name.
struct ListedByCurl {
    QChar kind;
    qint64 size = 0;
    QString name;
};

QList<ListedByCurl> readLsLines(const QByteArray &output)
{
    QList<ListedByCurl> entries;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Eight columns, each with the spaces after it, then the name as it stands.
        QList<QByteArray> columns;
        qsizetype at = 0;
        while (columns.size() < 8) {
            const qsizetype end = line.indexOf(' ', at);
            if (end < 0)
                break;
            columns.append(line.mid(at, end - at));
            at = end;
            while (at < line.size() && line.at(at) == ' ')
                ++at;
        }
        if (columns.size() < 8)
            continue;
        QByteArray name = line.mid(at);
        if (line.startsWith('l') && name.contains(" -> "))
            name = name.left(name.indexOf(" -> "));
        entries.append({QChar::fromLatin1(line.at(0)), columns.at(4).toLongLong(), decoded(name)});
    }
    return entries;
}

class FTPListingTest : public FTPTransferTest
{
};

TEST_F(FTPListingTest, VsftpdFoldersAgreeWithCurlOverPlainAndTLS)
{
    for (const RemoteScheme scheme : {RemoteScheme::ftp, RemoteScheme::ftps}) {
        SCOPED_TRACE(rawValue(scheme).toStdString());
        const bool tls = scheme == RemoteScheme::ftps;
        LoopbackVsftpd vsftpd({tls ? LoopbackVsftpd::Mode::explicitTLS : LoopbackVsftpd::Mode::plain});
        if (!vsftpd.skipReason.isEmpty())
            GTEST_SKIP() << vsftpd.skipReason.toStdString();
        fillMixedFolder(vsftpd.rootDir);
        FTPProvider::forgetSessionReuse(server(scheme, vsftpd.port()).sessionKey());
        ASSERT_TRUE(connectTo(vsftpd, scheme));
        ServerActivityLog::shared().clearForTesting();

        const Outcome<QList<FileItem>> listed = listOf(*m_provider, QStringLiteral("/dir"));
        ASSERT_TRUE(listed) << describe(listed);
        QByteArray output;
        ASSERT_EQ(curl(vsftpd, tls, {}, QStringLiteral("/dir/"), &output), 0);
        const QList<ListedByCurl> byCurl = readLsLines(output);
        ASSERT_GE(byCurl.size(), 9) << output.toStdString();

        QStringList ours = namesOf(*listed);
        QStringList theirs;
        for (const ListedByCurl &entry : byCurl)
            theirs.append(entry.name);
        EXPECT_EQ(ours.size(), theirs.size());
        ours.sort();
        theirs.sort();
        EXPECT_EQ(ours, theirs);
        EXPECT_TRUE(theirs.contains(QStringLiteral("two  spaces ")));
        for (const ListedByCurl &entry : byCurl) {
            SCOPED_TRACE(entry.name.toStdString());
            const auto found = std::find_if(listed->cbegin(), listed->cend(), [&](const FileItem &item) { return item.name == entry.name; });
            ASSERT_NE(found, listed->cend());
            EXPECT_EQ(platform::urlPath(found->url), QStringLiteral("/dir/") + entry.name);
            if (entry.name == u"to-sub") {
                EXPECT_TRUE(found->isDirectory && found->isSymlink) << "a link to a folder opens as one";
                EXPECT_FALSE(found->size);
                EXPECT_EQ(*found->utType, QStringLiteral("inode/directory"));
                continue;
            }
            EXPECT_EQ(found->isDirectory, entry.kind == u'd');
            EXPECT_EQ(found->isSymlink, entry.kind == u'l');
            EXPECT_EQ(found->size, std::optional(entry.size));
            EXPECT_TRUE(found->modifiedDate && found->posixMode && found->owner && found->group);
        }

        // The name that is not UTF-8 comes last, and commands naming it go out in its own bytes.
        const FileItem &latin = listed->last();
        EXPECT_EQ(latin.name, QStringLiteral("café.txt"));
        EXPECT_EQ(latin.size, std::optional<qint64>(11));
        const Outcome<std::optional<qint64>> size = answer(m_provider->size(platform::urlPath(latin.url)));
        ASSERT_TRUE(size) << describe(size);
        EXPECT_EQ(*size, std::optional<qint64>(11));
        const Outcome<void> fetched = download(platform::urlPath(latin.url), local(QStringLiteral("latin")));
        ASSERT_TRUE(fetched) << describe(fetched);
        EXPECT_EQ(contentsOf(local(QStringLiteral("latin"))), QByteArray("eleven byte"));

        const QString done = QStringLiteral("/dir: %1 items").arg(listed->size());
        EXPECT_TRUE(waitUntil([&] { return activityOf(m_connection).contains(done); }, 10000)) << activityOf(m_connection).join(u'|').toStdString();
        EXPECT_EQ(activityOf(m_connection).value(0), QStringLiteral("Listing /dir…"));
        EXPECT_EQ(m_provider->supportsMLSD(), std::optional(false)) << "vsftpd offers no MLSD";
        FTPProvider::forgetSessionReuse(m_connection.sessionKey());
        answer(m_provider->close());
    }
}

// The facts of one curl MLSD line, and its name.
std::pair<QHash<QString, QString>, QString> readMLSDLine(const QByteArray &line)
{
    const qsizetype space = line.indexOf(' ');
    QHash<QString, QString> facts;
    for (const QByteArray &fact : line.left(space).split(';')) {
        const qsizetype equals = fact.indexOf('=');
        if (equals > 0)
            facts.insert(QString::fromUtf8(fact.left(equals)).toLower(), QString::fromUtf8(fact.mid(equals + 1)));
    }
    return {facts, decoded(line.mid(space + 1))};
}

TEST_F(FTPListingTest, PyftpdlibMLSDFoldersAgreeWithCurl)
{
    PyFtpServer pyftpd;
    if (!pyftpd.skipReason.isEmpty())
        GTEST_SKIP() << pyftpd.skipReason.toStdString();
    fillMixedFolder(pyftpd.rootDir);
    m_connection = server(RemoteScheme::ftp, pyftpd.port(), QString::fromLatin1(PyFtpServer::user));
    m_provider = FTPProvider::make(m_connection, false);
    ASSERT_TRUE(signIn(*m_provider, QString::fromLatin1(PyFtpServer::password)));
    const Outcome<QList<FileItem>> listed = listOf(*m_provider, QStringLiteral("/dir"));
    ASSERT_TRUE(listed) << describe(listed);
    EXPECT_EQ(m_provider->supportsMLSD(), std::optional(true));

    QByteArray output;
    ASSERT_EQ(curlAt(pyftpd.host(), pyftpd.port(), false,
                     {QStringLiteral("-u"), QStringLiteral("%1:%2").arg(PyFtpServer::user, PyFtpServer::password),
                      QStringLiteral("-X"), QStringLiteral("MLSD")},
                     QStringLiteral("/dir/"), &output),
              0);
    int compared = 0;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const auto [facts, name] = readMLSDLine(line);
        const QString type = facts.value(QStringLiteral("type")).toLower();
        if (type == u"cdir" || type == u"pdir")
            continue;
        SCOPED_TRACE(name.toStdString());
        const auto found = std::find_if(listed->cbegin(), listed->cend(), [&](const FileItem &item) { return item.name == name; });
        ASSERT_NE(found, listed->cend());
        ++compared;
        EXPECT_EQ(found->isDirectory, type == u"dir");
        EXPECT_EQ(found->size, facts.contains(QStringLiteral("size")) ? std::optional(facts.value(QStringLiteral("size")).toLongLong())
                                                                      : std::nullopt);
        ASSERT_TRUE(found->posixMode);
        // pyftpdlib writes the mode as Python does, "0o644".
        EXPECT_EQ(*found->posixMode & 07777, facts.value(QStringLiteral("unix.mode")).remove(QStringLiteral("0o")).toLongLong(nullptr, 8));
        EXPECT_EQ(found->owner.has_value(), facts.contains(QStringLiteral("unix.owner")) || facts.contains(QStringLiteral("unix.uid")));
        const QDateTime modified = QDateTime::fromString(facts.value(QStringLiteral("modify")).left(14), QStringLiteral("yyyyMMddHHmmss"));
        ASSERT_TRUE(found->modifiedDate);
        EXPECT_EQ(*found->modifiedDate, QDateTime(modified.date(), modified.time(), Qt::UTC));
        EXPECT_EQ(found->modifiedDate->timeSpec(), Qt::UTC);
    }
    EXPECT_EQ(compared, listed->size());
    EXPECT_GE(compared, 8);
}

TEST_F(FTPListingTest, APaneShowsAServerFolder)
{
    LoopbackVsftpd vsftpd({});
    if (!vsftpd.skipReason.isEmpty())
        GTEST_SKIP() << vsftpd.skipReason.toStdString();
    fillMixedFolder(vsftpd.rootDir);
    ASSERT_TRUE(connectTo(vsftpd, RemoteScheme::ftp));
    RemoteSessionRegistry::shared().adopt(m_provider, m_connection.sessionKey());
    QUrl folder = m_connection.url();
    folder.setPath(QStringLiteral("/dir"));
    {
        BrowserState pane(folder);
        pane.load();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }, 60000));
        ASSERT_FALSE(pane.loadError()) << pane.loadError()->toStdString();
        const QList<FileItem> &rows = pane.items();
        const auto row = [&rows](const QString &name) -> const FileItem * {
            const auto found = std::find_if(rows.cbegin(), rows.cend(), [&](const FileItem &item) { return item.name == name; });
            return found == rows.cend() ? nullptr : &*found;
        };
        ASSERT_TRUE(row(QStringLiteral("page.txt")) && row(QStringLiteral("to-sub")) && row(QStringLiteral("café.txt")));
        EXPECT_EQ(row(QStringLiteral("page.txt"))->size, std::optional<qint64>(4097));
        EXPECT_EQ(row(QStringLiteral("big.bin"))->size, std::optional<qint64>(100000));
        EXPECT_TRUE(row(QStringLiteral("to-sub"))->isDirectory);
        EXPECT_EQ(row(QStringLiteral("to-sub"))->kind(), FileItem::Kind::folder);
        EXPECT_FALSE(row(QStringLiteral("dangling"))->isDirectory);
    }
    RemoteSessionRegistry::shared().closeSessionsForTesting();
}

} // namespace
} // namespace wf
