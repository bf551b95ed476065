// Finding the servers a person set up in FileZilla and in their OpenSSH configuration: the
// files are real files in a home folder the test makes, and `ssh -G` is the oracle for what
// OpenSSH makes of each host.
#include "remote/ServerImport.h"

#include "app/ServerStoreHooks.h"
#include "model/locations/ServerStore.h"
#include "platform/DefaultsStore.h"
#include "platform/UserFolders.h"
#include "remote/ServerPasswordStore.h"

#include "support/MemorySecrets.h"
#include "support/QtPrinters.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace wf {

void PrintTo(const RemoteConnection &connection, std::ostream *os)
{
    *os << connection.id().toStdString() << " name \"" << connection.name.toStdString() << "\" auth "
        << rawValue(connection.authMethod).toStdString() << " key \"" << connection.privateKeyPath.value_or(QStringLiteral("none")).toStdString() << '"';
}

namespace ServerImport {
// The fixtures' passwords are made up, so a failure may show them.
void PrintTo(const Site &site, std::ostream *os)
{
    wf::PrintTo(site.connection, os);
    *os << " password " << (site.password ? '"' + site.password->toStdString() + '"' : std::string("none"));
}
void PrintTo(const Candidate &candidate, std::ostream *os)
{
    PrintTo(candidate.site, os);
    *os << (candidate.source == Source::fileZilla ? " from FileZilla" : " from ssh");
}
} // namespace ServerImport

namespace {

using namespace ServerImport;
using test::waitUntil;

RemoteConnection server(RemoteScheme scheme, const QString &host, std::optional<int> port = std::nullopt,
                        std::optional<QString> user = std::nullopt, const QString &path = QStringLiteral("/"), const QString &name = {})
{
    RemoteConnection connection = test::remoteConnection(scheme, host, path, name, user);
    connection.port = port;
    return connection;
}

RemoteConnection withKey(RemoteConnection connection, const QString &key, RemoteAuthMethod method = RemoteAuthMethod::key)
{
    connection.privateKeyPath = key;
    connection.authMethod = method;
    return connection;
}

/// One "Server" element of a site list: its child elements in the order given (an element
/// "Pass@base64" is a Pass marked base64, "Pass@crypt" one marked crypt).
QByteArray serverElement(const QList<std::pair<QString, QString>> &fields)
{
    QByteArray xml = "<Server>\n";
    for (const auto &[name, value] : fields) {
        const QStringList parts = name.split(u'@');
        xml += "  <" + parts.at(0).toUtf8();
        if (parts.size() > 1)
            xml += " encoding=\"" + parts.at(1).toUtf8() + '"';
        xml += '>' + value.toHtmlEscaped().toUtf8() + "</" + parts.at(0).toUtf8() + ">\n";
    }
    return xml + "  site name text\n</Server>\n";
}

QByteArray siteManager(const QByteArray &servers)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<FileZilla3 version=\"3.63.0\" platform=\"*nix\">\n<Servers>\n"
        + servers + "</Servers>\n</FileZilla3>\n";
}

/// What OpenSSH makes of one host of a configuration file: "hostname", "port" and "user".
QHash<QString, QString> sshResolved(const QString &configFile, const QString &alias)
{
    const test::ProcessResult result = test::run(QStringLiteral("ssh"), {QStringLiteral("-G"), QStringLiteral("-F"), configFile, alias}, 60000);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QHash<QString, QString> values;
    for (const QByteArray &line : result.out.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        const QString key = QString::fromUtf8(line.left(blank));
        if (key == u"hostname" || key == u"port" || key == u"user")
            values.insert(key, QString::fromUtf8(line.mid(blank + 1)));
    }
    return values;
}

/// Each test reads the files of a home folder of its own.
class ServerImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        platform::DefaultsStore::setShared(&defaults);
        ServerStore::shared().setHooks(serverStoreHooks());
    }
    void TearDown() override
    {
        ServerStore::shared().setHooks({});
        platform::DefaultsStore::setShared(nullptr);
        qputenv("HOME", m_oldHome);
    }

    QString writeSiteManager(const QByteArray &contents) const { return home.file(QStringLiteral(".config/filezilla/sitemanager.xml"), contents); }
    QString writeSSHConfig(const QByteArray &contents) const { return home.file(QStringLiteral(".ssh/config"), contents); }
    QList<Candidate> found(const QSet<QString> &saved = {}) const { return candidates(saved); }

    test::TempTree home;
    platform::MemoryDefaultsStore defaults;
    test::MemorySecrets secrets;

private:
    QByteArray m_oldHome;
};

// ---- FileZilla --------------------------------------------------------------------------------

TEST_F(ServerImportTest, FileZillaSitesComeInDocumentOrderFromNestedFolders)
{
    const QByteArray xml = siteManager(
        "<Folder expanded=\"1\">Work\n<Folder>Deep\n"
        + serverElement({{"Host", "sftp.example"}, {"Port", "22"}, {"Protocol", "1"}, {"User", "ann"}, {"Keyfile", "/home/ann/.ssh/work"},
                         {"RemoteDir", "1 0 4 home 4 docs"}, {"Name", "Work box"}})
        + "</Folder>\n"
        + serverElement({{"Host", "secure.example"}, {"Port", "990"}, {"Protocol", "3"}, {"User", "bob"}, {"RemoteDir", "1 0"}})
        + "</Folder>\n"
        + serverElement({{"Host", "plain.example"}, {"Port", "21"}, {"Protocol", "0"}, {"RemoteDir", "8 0 4 home"}})
        + serverElement({{"Name", "No host"}, {"Port", "21"}, {"Protocol", "0"}})
        + serverElement({{"Host", "odd.example"}, {"Port", "2121"}, {"Protocol", "5"}, {"Keyfile", "/k"}})
        + serverElement({{"Host", "explicit.example"}, {"Protocol", "4"}, {"Port", "21"}})
        + serverElement({{"Host", "  spaced.example \n"}, {"User", ""}, {"Name", ""}})
        + serverElement({{"Host", "sftp-password.example"}, {"Protocol", "1"}, {"Port", "2222"}, {"Keyfile", ""}}));
    writeSiteManager(xml);

    const QList<Candidate> expected = {
        {{withKey(server(RemoteScheme::sftp, "sftp.example", {}, "ann", "/home/docs", "Work box"), "/home/ann/.ssh/work"), {}}, Source::fileZilla},
        {{server(RemoteScheme::ftps, "secure.example", 990, "bob"), {}}, Source::fileZilla},
        {{server(RemoteScheme::ftp, "plain.example"), {}}, Source::fileZilla},
        // A key file names the key of SFTP sign-in only.
        {{withKey(server(RemoteScheme::ftp, "odd.example", 2121), "/k", RemoteAuthMethod::password), {}}, Source::fileZilla},
        {{server(RemoteScheme::ftps, "explicit.example"), {}}, Source::fileZilla},
        {{server(RemoteScheme::ftp, "spaced.example"), {}}, Source::fileZilla},
        {{server(RemoteScheme::sftp, "sftp-password.example", 2222), {}}, Source::fileZilla},
    };
    EXPECT_EQ(found(), expected);
}

TEST_F(ServerImportTest, FileZillaPasswordsAreReadOnlyWhenTheyDecode)
{
    struct Case {
        const char *name;
        QString element;
        QString text;
        std::optional<QString> password;
    };
    const Case cases[] = {
        {"base64", "Pass@base64", "cGFzc3dvcmQ=", "password"},
        {"base64 of UTF-8", "Pass@base64", "SsO2cmc6w6Q=", QString::fromUtf8("Jörg:ä")},
        {"base64 with one padding sign", "Pass@base64", "cGFzc3c=", "passw"},
        {"base64 with two padding signs", "Pass@base64", "cGFzcw==", "pass"},
        {"base64 with three padding signs", "Pass@base64", "cGFzc===", std::nullopt},
        {"base64 with a blank inside", "Pass@base64", "cGFzc3 dvcmQ=", std::nullopt},
        {"base64 with a line break inside", "Pass@base64", "cGFzc3\ndvcmQ=", std::nullopt},
        {"base64 without its padding", "Pass@base64", "cGFzc3c", std::nullopt},
        {"base64 with a character outside the alphabet", "Pass@base64", "cGFzc3-=", std::nullopt},
        {"base64 of bytes that are not UTF-8", "Pass@base64", "/w==", std::nullopt},
        {"base64 of nothing", "Pass@base64", "", std::nullopt},
        {"no mark: as written", "Pass", "p@ss w0rd", "p@ss w0rd"},
        {"no mark and empty", "Pass", "", std::nullopt},
        {"encrypted with a master password", "Pass@crypt", "SGVsbG8=", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Site> sites = FileZillaReader::read(siteManager(serverElement({{"Host", "h"}, {c.element, c.text}, {"User", "u"}})));
        ASSERT_EQ(sites.size(), 1);
        EXPECT_EQ(sites.at(0).password, c.password);
        EXPECT_EQ(sites.at(0).connection, server(RemoteScheme::ftp, "h", {}, "u")) << "a password that fails drops only itself";
    }
}

TEST(ServerImportRemoteDir, DecodesFileZillaFolders)
{
    struct Case {
        const char *name;
        QString text;
        QString path;
    };
    const Case cases[] = {
        {"two segments", "1 0 4 home 4 docs", "/home/docs"},
        {"no segments", "1 0", "/"},
        {"another server type", "8 0 4 home", "/"},
        {"a prefix", "1 1 4 home", "/"},
        {"nothing", "", "/"},
        {"a lone type", "1", "/"},
        {"blanks around it", " \n1 0 4 home\t", "/home"},
        {"a blank inside a segment", "1 0 6 my dir 1 x", "/my dir/x"},
        {"a length beyond the text keeps what came before", "1 0 4 home 9 docs", "/home"},
        {"a length of zero stops", "1 0 4 home 0 4 docs", "/home"},
        {"a length that is no number stops", "1 0 4 home x 4 docs", "/home"},
        {"lengths count characters, not bytes", QString::fromUtf8("1 0 2 äö 1 😀"), QString::fromUtf8("/äö/😀")},
        {"a parent segment stops", "1 0 4 home 2 .. 3 etc", "/home"},
        {"a segment holding a slash stops", "1 0 3 a/b", "/"},
        {"a current-folder segment stops", "1 0 1 . 3 etc", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeRemoteDir(c.text), c.path) << c.name;
}

TEST_F(ServerImportTest, SitesCompletedBeforeAnErrorAreKept)
{
    const QByteArray two = serverElement({{"Host", "one.example"}}) + serverElement({{"Host", "two.example"}});
    const QByteArray whole = siteManager(two + serverElement({{"Host", "three.example"}}));
    const qsizetype cut = whole.indexOf("three.example");
    writeSiteManager(whole.left(cut));
    const QList<Candidate> expected = {{{server(RemoteScheme::ftp, "one.example"), {}}, Source::fileZilla},
                                       {{server(RemoteScheme::ftp, "two.example"), {}}, Source::fileZilla}};
    EXPECT_EQ(found(), expected) << "a file cut off";

    writeSiteManager(siteManager(two + "<Server><Host>three.example</Host><Oops></Server>"));
    EXPECT_EQ(found(), expected) << "a file with a syntax error";
}

TEST_F(ServerImportTest, EntitiesThatExpandWithoutEndStopTheReading)
{
    // Each entity holds ten of the one before: the last would be ten billion characters.
    QByteArray doctype = "<!DOCTYPE FileZilla3 [\n<!ENTITY e0 \"lol\">\n";
    for (int level = 1; level <= 10; ++level) {
        doctype += "<!ENTITY e" + QByteArray::number(level) + " \"";
        for (int i = 0; i < 10; ++i)
            doctype += "&e" + QByteArray::number(level - 1) + ';';
        doctype += "\">\n";
    }
    doctype += "]>\n";
    const QByteArray xml = "<?xml version=\"1.0\"?>\n" + doctype + "<FileZilla3><Servers>\n" + serverElement({{"Host", "one.example"}})
                           + serverElement({{"Host", "two.example"}}) + "<Server><Host>three.example</Host><Name>&e10;</Name></Server>\n"
                           + serverElement({{"Host", "four.example"}}) + "</Servers></FileZilla3>\n";
    writeSiteManager(xml);

    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    const QList<Candidate> sites = found();
    // Generous bounds on a busy machine; the expansion itself would need hours and gigabytes.
    EXPECT_LT(timer.elapsed(), 60000);
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 512 * 1024) << "kilobytes";
    const QList<Candidate> expected = {{{server(RemoteScheme::ftp, "one.example"), {}}, Source::fileZilla},
                                       {{server(RemoteScheme::ftp, "two.example"), {}}, Source::fileZilla}};
    EXPECT_EQ(sites, expected);
}

TEST_F(ServerImportTest, ExternalEntitiesAreNeverFetched)
{
    const QString secret = home.file(QStringLiteral("secret.txt"), "not for the site list");
    const QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE FileZilla3 [\n<!ENTITY outside SYSTEM \"file://" + secret.toUtf8()
                           + "\">\n]>\n<FileZilla3><Servers>\n" + serverElement({{"Host", "before.example"}}) + "<Server><Host>one.example</Host><Pass>&outside;x</Pass><Name>&outside;</Name></Server>\n"
                           + "</Servers></FileZilla3>\n";
    const QList<Site> sites = FileZillaReader::read(xml);
    ASSERT_FALSE(sites.isEmpty());
    EXPECT_EQ(sites.first().connection.host, QStringLiteral("before.example"));
    for (const Site &site : sites) {
        EXPECT_FALSE(site.password.value_or(QString()).contains(QStringLiteral("not for"))) << "the file's text in the password";
        EXPECT_FALSE(site.connection.name.contains(QStringLiteral("not for"))) << "the file's text in the name";
    }
}

TEST_F(ServerImportTest, ALargeSiteListIsNotRead)
{
    QByteArray xml = siteManager(serverElement({{"Host", "one.example"}}));
    writeSiteManager(xml);
    ASSERT_EQ(found().size(), 1);
    xml.insert(xml.indexOf("<Servers>"), "<!--" + QByteArray(kMaxFileSize, 'x') + "-->");
    writeSiteManager(xml);
    EXPECT_TRUE(found().isEmpty());
}

TEST_F(ServerImportTest, UnusableHostsAndFieldsFromOutsideSkipTheSite)
{
    struct Case {
        const char *name;
        QList<std::pair<QString, QString>> fields;
        std::optional<RemoteConnection> expected; ///< none: the site is skipped
    };
    const Case cases[] = {
        {"a blank inside the host", {{"Host", "bad host"}}, std::nullopt},
        {"a user inside the host", {{"Host", "eve@host"}}, std::nullopt},
        {"a port inside the host", {{"Host", "host:22"}}, std::nullopt},
        {"a path inside the host", {{"Host", "host/etc"}}, std::nullopt},
        {"a scheme inside the host", {{"Host", "sftp://host"}}, std::nullopt},
        {"a control character in the host", {{"Host", QStringLiteral("ho\u009bst")}}, std::nullopt},
        {"a control character in the user", {{"Host", "host"}, {"User", QStringLiteral("ann\u009b2J")}}, std::nullopt},
        {"a control character in the key path", {{"Host", "host"}, {"Protocol", "1"}, {"Keyfile", QStringLiteral("/k\u007f")}}, std::nullopt},
        {"a bare IPv6 address gets its brackets", {{"Host", "fe80::1"}}, server(RemoteScheme::ftp, "[fe80::1]")},
        {"a bracketed IPv6 address", {{"Host", "[fe80::1]"}, {"Port", "2121"}}, server(RemoteScheme::ftp, "[fe80::1]", 2121)},
        // Ports are read as written: the check before offering leaves such a site out.
        {"a port no server can have", {{"Host", "host"}, {"Port", "70000"}}, server(RemoteScheme::ftp, "host", 70000)},
        {"a negative port", {{"Host", "host"}, {"Port", "-21"}}, server(RemoteScheme::ftp, "host", -21)},
        {"port zero", {{"Host", "host"}, {"Port", "0"}}, server(RemoteScheme::ftp, "host", 0)},
        {"a port that is no number", {{"Host", "host"}, {"Port", "ftp"}}, server(RemoteScheme::ftp, "host")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Site> sites = FileZillaReader::read(siteManager(serverElement(c.fields) + serverElement({{"Host", "next.example"}})));
        ASSERT_FALSE(sites.isEmpty());
        EXPECT_EQ(sites.last().connection, server(RemoteScheme::ftp, "next.example")) << "the next site still comes";
        if (c.expected) {
            ASSERT_EQ(sites.size(), 2);
            EXPECT_EQ(sites.first().connection, *c.expected);
        } else {
            EXPECT_EQ(sites.size(), 1);
        }
    }
}

// ---- OpenSSH ----------------------------------------------------------------------------------

TEST_F(ServerImportTest, SSHHostsAreReadAsOpenSSHReadsThem)
{
    if (!test::hasProgram(QStringLiteral("ssh")))
        GTEST_SKIP() << "no ssh client to compare with";
    const QByteArray config =
        "# servers\n"
        "Host *\n"
        "    ServerAliveInterval 30\n"
        "Host a b\n"
        "    HostName shared.example\n"
        "    Port 2222\n"
        "    User ann\n"
        "Host !c d\n"
        "    HostName d.example\n"
        "    Port 22\n"
        "Host e\n"
        "    Port=2200\n"
        "    USER first\n"
        "    user second\n"
        "    HOSTNAME = e.example\n"
        "    hostname other.example\n"
        "Host f\n"
        "\tIdentityFile ~/.ssh/f_key\n"
        "Match host nothing-matches\n"
        "    User matched\n"
        "    Port 9999\n"
        "Host g\n"
        "    HostName \"g.example\"\n"
        "    IdentityFile /keys/g\n";
    const QString file = writeSSHConfig(config);
    const QString login = platform::loginName();
    ASSERT_FALSE(login.isEmpty());

    const QList<Site> sites = parseSSHConfig(QString::fromUtf8(config), [](const QString &) { return false; });
    const QList<Site> expected = {
        {server(RemoteScheme::sftp, "shared.example", 2222, "ann", "/", "a"), {}},
        {server(RemoteScheme::sftp, "shared.example", 2222, "ann", "/", "b"), {}},
        {server(RemoteScheme::sftp, "d.example", {}, login, "/", "d"), {}},
        {server(RemoteScheme::sftp, "e.example", 2200, "first", "/", "e"), {}},
        {withKey(server(RemoteScheme::sftp, "f", {}, login, "/", "f"), "~/.ssh/f_key"), {}},
        {withKey(server(RemoteScheme::sftp, "g.example", {}, login, "/", "g"), "/keys/g"), {}},
    };
    ASSERT_EQ(sites, expected);
    for (const Site &site : sites) {
        SCOPED_TRACE(site.connection.name.toStdString());
        const QHash<QString, QString> ssh = sshResolved(file, site.connection.name);
        EXPECT_EQ(ssh.value(QStringLiteral("hostname")), site.connection.host);
        EXPECT_EQ(ssh.value(QStringLiteral("port")), QString::number(site.connection.port.value_or(22)));
        EXPECT_EQ(ssh.value(QStringLiteral("user")), site.connection.user.value_or(QString()));
    }
}

TEST_F(ServerImportTest, SSHConfigurationsOpenSSHReadsOtherwise)
{
    // Where the import reads less than OpenSSH does: only its own blocks count, and the lines
    // of a file break wherever Unicode breaks a line.
    struct Case {
        const char *name;
        QString config;
        QList<Site> expected;
    };
    const QString login = platform::loginName();
    const Case cases[] = {
        {"a lone asterisk", "Host *\n  User ann\n", {}},
        {"patterns of every kind", "Host w?b !x a*b\n", {}},
        {"lines before the first host", "User early\nPort 2000\nHost h\n", {{server(RemoteScheme::sftp, "h", {}, login, "/", "h"), {}}}},
        {"a line break of U+2028", QStringLiteral("Host h\u2028HostName h.example\u2029Port 2300\u0085User ann"),
         {{server(RemoteScheme::sftp, "h.example", 2300, "ann", "/", "h"), {}}}},
        {"carriage returns", "Host h\r\n  User ann\r\n", {{server(RemoteScheme::sftp, "h", {}, "ann", "/", "h"), {}}}},
        {"a tab does not split patterns", "Host a\tb c\n", {{server(RemoteScheme::sftp, "c", {}, login, "/", "c"), {}}}},
        {"a port that is no number", "Host h\n Port ssh\n", {{server(RemoteScheme::sftp, "h", {}, login, "/", "h"), {}}}},
        {"a keyword with nothing after it", "Host h\n User\n User =\n User \"\"\n User ann\n", {{server(RemoteScheme::sftp, "h", {}, "ann", "/", "h"), {}}}},
        {"an unusable host name", "Host h\n HostName \"two words\"\nHost i\n", {{server(RemoteScheme::sftp, "i", {}, login, "/", "i"), {}}}},
        {"a bare IPv6 address", "Host six\n HostName fe80::1\n", {{server(RemoteScheme::sftp, "[fe80::1]", {}, login, "/", "six"), {}}}},
        {"a match block ends only at the next host", "Host h\nMatch all\n User m\nHost i\n User ann\n",
         {{server(RemoteScheme::sftp, "h", {}, login, "/", "h"), {}}, {server(RemoteScheme::sftp, "i", {}, "ann", "/", "i"), {}}}},
        {"tokens and includes are left as written", "Include other\nHost h\n HostName %h.example\n IdentityFile %d/.ssh/k\n",
         {{withKey(server(RemoteScheme::sftp, "%h.example", {}, login, "/", "h"), "%d/.ssh/k"), {}}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseSSHConfig(c.config, [](const QString &) { return false; }), c.expected) << c.name;
}

TEST_F(ServerImportTest, SSHHostsWithoutAKeyTakeTheDefaultKeys)
{
    writeSSHConfig("Host h\n  User ann\n");
    const RemoteConnection plain = server(RemoteScheme::sftp, "h", {}, "ann", "/", "h");
    auto importedConnection = [this] {
        const QList<Candidate> list = found();
        EXPECT_EQ(list.size(), 1);
        return list.isEmpty() ? RemoteConnection() : list.first().site.connection;
    };
    EXPECT_EQ(importedConnection(), plain) << "no key: password sign-in";
    home.file(QStringLiteral(".ssh/id_rsa"), "rsa");
    EXPECT_EQ(importedConnection(), withKey(plain, "~/.ssh/id_rsa"));
    home.file(QStringLiteral(".ssh/id_ed25519"), "ed25519");
    EXPECT_EQ(importedConnection(), withKey(plain, "~/.ssh/id_ed25519"));
    EXPECT_TRUE(keyFileExists(QStringLiteral("~/.ssh/id_rsa")));
    EXPECT_FALSE(keyFileExists(QStringLiteral("~/.ssh/id_dsa")));
}

TEST_F(ServerImportTest, AnSSHConfigurationThatIsNotUTF8GivesNothing)
{
    writeSSHConfig("Host h\n  User J\xf6rg\n");
    EXPECT_TRUE(found().isEmpty());
    writeSSHConfig("Host h\n  User J\xc3\xb6rg\n");
    EXPECT_EQ(found().size(), 1);
}

// ---- Candidates -------------------------------------------------------------------------------

TEST_F(ServerImportTest, OffersEachServerOnceUnlessSaved)
{
    const RemoteConnection saved = server(RemoteScheme::sftp, "box.example", {}, "ann", "/home/docs");
    ServerStore::shared().save(saved, std::nullopt, std::nullopt);
    const QByteArray xml = siteManager(
        serverElement({{"Host", "box.example"}, {"Protocol", "1"}, {"User", "ann"}, {"RemoteDir", "1 0 4 home 4 docs"}, {"Name", "Same"}})
        + serverElement({{"Host", "box.example"}, {"Protocol", "1"}, {"User", "ann"}, {"RemoteDir", "1 0 4 home"}})
        + serverElement({{"Host", "both.example"}, {"Protocol", "1"}, {"Port", "2222"}, {"User", "bob"}, {"Pass@base64", "c2VjcmV0"}})
        + serverElement({{"Host", "box.example"}, {"Protocol", "1"}, {"User", "ann"}, {"RemoteDir", "1 0 4 home"}, {"Name", "Again"}}));
    writeSiteManager(xml);
    writeSSHConfig("Host both\n HostName both.example\n Port 2222\n User bob\nHost only-ssh\n User carol\n");

    QFuture<Found> finding = findCandidates(ServerStore::shared());
    ASSERT_TRUE(waitUntil([&] { return finding.isFinished(); }, 60000));
    const QList<Candidate> expected = {
        {{server(RemoteScheme::sftp, "box.example", {}, "ann", "/home"), {}}, Source::fileZilla},
        {{server(RemoteScheme::sftp, "both.example", 2222, "bob"), "secret"}, Source::fileZilla},
        {{server(RemoteScheme::sftp, "only-ssh", {}, "carol", "/", "only-ssh"), {}}, Source::sshConfig},
    };
    EXPECT_EQ(finding.result().candidates, expected);
    EXPECT_EQ(finding.result().skipped, 0);
    EXPECT_EQ(expected.at(1).id(), QStringLiteral("sftp://bob@both.example:2222/"));
}

TEST_F(ServerImportTest, NeitherFileGivesNothing)
{
    EXPECT_TRUE(found().isEmpty());
    home.dir(QStringLiteral(".ssh/config"));
    home.dir(QStringLiteral(".config/filezilla/sitemanager.xml"));
    EXPECT_TRUE(found().isEmpty()) << "folders in the files' places";
}

TEST_F(ServerImportTest, ImportedPasswordsGoToTheKeyringOnly)
{
    const QByteArray xml = siteManager(serverElement({{"Host", "box.example"}, {"User", "ann"}, {"Pass@base64", "aHVudGVyMg=="}})
                                       + serverElement({{"Host", "open.example"}}));
    const QString siteList = writeSiteManager(xml);
    const QByteArray sshConfig = "Host h\n User ann\n";
    const QString sshFile = writeSSHConfig(sshConfig);
    const QList<Candidate> offered = found();
    ASSERT_EQ(offered.size(), 3);

    importChosen(ServerStore::shared(), {offered.at(0), offered.at(2)});
    EXPECT_EQ(ServerStore::shared().connections(), (QList<RemoteConnection>{offered.at(0).site.connection, offered.at(2).site.connection}));
    QFuture<std::optional<QString>> reading = ServerPasswordStore::shared().password(offered.at(0).id());
    ASSERT_TRUE(waitUntil([&] { return reading.isFinished(); }, 60000));
    EXPECT_EQ(reading.result(), QStringLiteral("hunter2"));
    EXPECT_EQ(secrets.serverPassword(offered.at(2).id()), std::nullopt);
    for (const QString &key : defaults.keys())
        EXPECT_FALSE(defaults.value(key).toByteArray().contains("hunter2")) << key.toStdString();

    QFile read(siteList);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), xml) << "the other tool's file is left as it was";
    QFile readSSH(sshFile);
    ASSERT_TRUE(readSSH.open(QIODevice::ReadOnly));
    EXPECT_EQ(readSSH.readAll(), sshConfig);
    QSet<QString> saved;
    for (const RemoteConnection &connection : ServerStore::shared().connections())
        saved.insert(connection.id());
    EXPECT_EQ(found(saved), QList<Candidate>{offered.at(1)}) << "imported servers are not offered again";
}

} // namespace
} // namespace wf
