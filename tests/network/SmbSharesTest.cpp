/*
 * Checks how SMB shares are listed through the smbclient tool, from parsing its table to runs
 * against a Samba server. The parser and the host checks are called directly with text. The run
 * tests put a shell script in the tool's place, so bad output, a failing exit, a hang or a flood
 * can be produced at will. The last group shares one server. A listing that is refused or fails
 * has to answer nullopt, which keeps it apart from an empty list.
 */
#include "network/SmbTools.h"

#include "support/LoopbackPorts.h"
#include "support/SambaServer.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <signal.h>

using namespace wf;
using namespace wf::SmbTools;

namespace {

QStringList names(const QList<NetworkShare> &shares)
{
    QStringList out;
    for (const NetworkShare &share : shares)
        out.append(share.name);
    return out;
}

// A tool stand-in: a shell script in `tree` that replaces `tool` for one test.
class ReplacedTool
{
public:
    ReplacedTool(const test::TempTree &tree, const QString &tool, const QByteArray &body) : m_tool(tool)
    {
        const QString path = tree.file(tool + QStringLiteral(".sh"), "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setProgramPathForTesting(tool, path);
    }
    // The replacement outlasts a call, so it has to end with the object. Tests that need several
    // scripts give each a block of its own.
    ~ReplacedTool() { setProgramPathForTesting(m_tool, {}); }

private:
    QString m_tool;
};

std::optional<QList<NetworkShare>> listShares(const QString &host, const QString &user = {}, const QString &password = {},
                                              RunOptions limits = {})
{
    return test::finish(listSMBShares(host, user, password, {}, limits));
}

} // namespace

TEST(SmbShareTable, KeepsOnlyDiskSharesWithUsableNames)
{
    // Only the type Disk counts, which drops the IPC and Printer rows; Admin$ is a disk, but its
    // trailing $ marks it hidden.
    const QString table = QStringLiteral("Disk|Public|\nIPC|IPC$|IPC Service\nDisk|Admin$|Remote admin\n"
                                         "Printer|Office Printer|Second floor\nDisk|Team Files|Everyone\n");
    EXPECT_EQ(names(parseShareTable(table)), (QStringList{QStringLiteral("Public"), QStringLiteral("Team Files")}));

    struct Case
    {
        QString line;
        QStringList expected;
    };
    const QString longName(1000, u'n');
    // The dropped names could not stand as one path element, hold a control character, are too
    // long at 1000 letters, or are missing. The type is compared with its case, so disk is no
    // match. Names in other scripts stay, and a name listed twice comes out twice.
    const QList<Case> cases{
        {QStringLiteral("Disk|..|"), {}},
        {QStringLiteral("Disk|a/b|"), {}},
        {QStringLiteral("Disk|x\x01y|"), {}},
        {QStringLiteral("Disk|") + longName + u'|', {}},
        {QStringLiteral("Disk|Photos Ünïcødé 写真|c"), {QStringLiteral("Photos Ünïcødé 写真")}},
        {QStringLiteral("Disk|"), {}},
        {QStringLiteral("Disk"), {}},
        {QStringLiteral("disk|lower|"), {}},
        {QStringLiteral("Disk|same|\nDisk|same|"), {QStringLiteral("same"), QStringLiteral("same")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(parseShareTable(c.line)), c.expected) << c.line.left(40).toStdString();
}

TEST(SmbShareTable, KeepsAtMostTwoThousandShares)
{
    QString table;
    for (int i = 0; i < 2500; ++i)
        table += QStringLiteral("Disk|s%1|\n").arg(i);
    const QList<NetworkShare> shares = parseShareTable(table);
    ASSERT_EQ(shares.size(), kMaxShares);
    EXPECT_EQ(shares.last().name, QStringLiteral("s1999"));
}

TEST(SmbHostText, SplitsPortsAndChecksHosts)
{
    // An IPv6 address needs brackets to carry a port; without them fe80::1 is taken whole as the
    // host. 99999 is above 65535, the highest port, so no port comes back.
    EXPECT_EQ(splitHostPort(QStringLiteral("nas:4450")), (HostPort{QStringLiteral("nas"), 4450}));
    EXPECT_EQ(splitHostPort(QStringLiteral("[fe80::1]:4450")), (HostPort{QStringLiteral("fe80::1"), 4450}));
    EXPECT_EQ(splitHostPort(QStringLiteral("fe80::1")), (HostPort{QStringLiteral("fe80::1"), std::nullopt}));
    EXPECT_EQ(splitHostPort(QStringLiteral("nas")), (HostPort{QStringLiteral("nas"), std::nullopt}));
    EXPECT_EQ(splitHostPort(QStringLiteral("nas:99999")).port, std::nullopt);

    for (const char *good : {"nas", "vm.local", "192.168.1.2", "my_host-2", "fe80::1", "bücher.local"})
        EXPECT_TRUE(isSafeHost(QString::fromUtf8(good))) << good;
    // A host such as -oProxy would read as an option on a command line. Blanks, separators, line
    // breaks and shell characters are refused as well.
    for (const char *bad : {"", "-oProxy", "a b", "a/b", "a;b", "user@host", "a%b", "$(x)", "a\nb", "-::1"})
        EXPECT_FALSE(isSafeHost(QString::fromUtf8(bad))) << bad;
    // One more than the 253 characters a DNS name may have in text form.
    EXPECT_FALSE(isSafeHost(QString(254, u'a')));
}

TEST(SmbToolRun, InvalidUtf8AndFailuresAnswerNothing)
{
    test::TempTree tree;
    {
        // The octal bytes 377 and 376 occur in no valid UTF-8. The good row in front of them is
        // thrown away too: the output counts as a whole or not at all.
        ReplacedTool tool(tree, QStringLiteral("smbclient"), "printf 'Disk|ok|\\n\\377\\376\\n'\n");
        EXPECT_EQ(listShares(QStringLiteral("127.0.0.1")), std::nullopt);
    }
    {
        ReplacedTool tool(tree, QStringLiteral("smbclient"), "echo 'Disk|ok|'\nexit 1\n");
        EXPECT_EQ(listShares(QStringLiteral("127.0.0.1")), std::nullopt);
    }
    {
        ReplacedTool tool(tree, QStringLiteral("smbclient"), "echo 'Disk|ok|'\n");
        EXPECT_EQ(listShares(QStringLiteral("127.0.0.1")), (QList<NetworkShare>{{QStringLiteral("ok")}}));
    }
}

TEST(SmbToolRun, UnsafeHostsAndSignInsStartNothing)
{
    test::TempTree tree;
    const QString marker = tree(QStringLiteral("started"));
    // The script leaves a marker file when it runs. That tells a refusal before the start from a
    // run that failed, since both answer nullopt.
    ReplacedTool tool(tree, QStringLiteral("smbclient"), "touch '" + marker.toUtf8() + "'\necho 'Disk|x|'\n");
    EXPECT_EQ(listShares(QStringLiteral("-oProxy")), std::nullopt);
    EXPECT_EQ(listShares(QStringLiteral("nas;reboot")), std::nullopt);
    EXPECT_EQ(listShares(QStringLiteral("nas"), QStringLiteral("ann\nx")), std::nullopt);
    EXPECT_EQ(listShares(QStringLiteral("nas"), QStringLiteral("ann"), QStringLiteral("pa\nss")), std::nullopt);
    EXPECT_EQ(listShares(QStringLiteral("nas"), QStringLiteral("an%n"), QStringLiteral(" lead")), std::nullopt);
    EXPECT_EQ(listShares(QStringLiteral("nas"), QStringLiteral("ann"), QString(100000, u'p')), std::nullopt);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(SmbToolRun, KillsAToolThatHangsOrFloods)
{
    test::TempTree tree;
    const QString pidFile = tree(QStringLiteral("pid"));
    {
        // exec puts sleep in the shell's place under the same process id, so the id in the file is
        // that of the process that hangs.
        ReplacedTool tool(tree, QStringLiteral("smbclient"), "echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60\n");
        RunOptions limits;
        limits.limit = std::chrono::milliseconds(1500);
        EXPECT_EQ(listShares(QStringLiteral("127.0.0.1"), {}, {}, limits), std::nullopt);
        QFile file(pidFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(file.readAll().trimmed().toInt());
        // toInt() gives 0 for unreadable text, and kill() with 0 would address the test's own
        // process group.
        ASSERT_GT(pid, 0);
        // Signal 0 only asks whether the process exists. A killed child exists until it is reaped,
        // so this waits for both.
        EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid, 0) != 0; }, 10000)) << "the hung tool is still there";
    }
    {
        ReplacedTool tool(tree, QStringLiteral("smbclient"), "echo 'Disk|x|'\nhead -c 2097152 /dev/zero | tr '\\000' a\n");
        EXPECT_EQ(listShares(QStringLiteral("127.0.0.1")), std::nullopt);
    }
}

// One Samba server serves the whole suite, so a test that changes it has to put it back. Without a
// usable server each test is skipped with the server's own reason.
class SmbShareListing : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new test::SambaServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        if (!s_server->skipReason.isEmpty())
            GTEST_SKIP() << s_server->skipReason.toStdString();
    }
    static QString host() { return QStringLiteral("127.0.0.1:%1").arg(s_server->port()); }

    static inline test::SambaServer *s_server = nullptr;
    // Never hidden$ nor IPC$.
    const QStringList expected{QStringLiteral("public"), QStringLiteral("team"), QStringLiteral("Team Files")};
};

TEST_F(SmbShareListing, ListsDiskSharesAsGuestAndAsTheUser)
{
    const auto guest = listShares(host());
    ASSERT_TRUE(guest.has_value());
    EXPECT_EQ(names(*guest), expected);
    const auto signedIn = listShares(host(), s_server->user(), test::SambaServer::password());
    ASSERT_TRUE(signedIn.has_value());
    EXPECT_EQ(names(*signedIn), expected);
    const auto withDomain = listShares(host(), QStringLiteral("WORKGROUP\\") + s_server->user(), test::SambaServer::password());
    ASSERT_TRUE(withDomain.has_value());
    EXPECT_EQ(names(*withDomain), expected);
}

TEST_F(SmbShareListing, RefusedSignInsAndClosedPortsAnswerNothing)
{
    EXPECT_EQ(listShares(host(), s_server->user(), QStringLiteral("wrong-password")), std::nullopt);
    EXPECT_EQ(listShares(QStringLiteral("127.0.0.1:%1").arg(test::freeLoopbackPort())), std::nullopt);
}

TEST_F(SmbShareListing, PasswordsWithLeadingBlanksAndOddCharactersSignIn)
{
    // Runs on a failed ASSERT too, which leaves the test early; otherwise later tests would meet a
    // changed password.
    const auto restore = qScopeGuard([] { s_server->setPassword(test::SambaServer::password()); });
    for (const QString &password : {QStringLiteral(" lead"), QStringLiteral("\tta b"), QStringLiteral("trail ; # = x ")}) {
        ASSERT_TRUE(s_server->setPassword(password));
        const auto shares = listShares(host(), s_server->user(), password);
        ASSERT_TRUE(shares.has_value()) << "password " << password.toStdString();
        EXPECT_EQ(names(*shares), expected);
    }
}

TEST_F(SmbShareListing, ThePasswordIsNeverOnACommandLineInTheEnvironmentOrOnDisk)
{
    const QString secret = QStringLiteral("made-up-Secret-7f3a");
    // A stopped server keeps smbclient waiting long enough to be looked at.
    s_server->signalAll(SIGSTOP);
    const auto resume = qScopeGuard([] { s_server->signalAll(SIGCONT); });
    RunOptions limits;
    // Longer than the 15 s search below, so the time limit does not end smbclient before it is
    // found.
    limits.limit = std::chrono::milliseconds(20000);
    std::optional<std::optional<QList<NetworkShare>>> result;
    // The lambda is kept in a variable because a coroutine reaches its captures through the lambda
    // object, which has to live until the coroutine ends.
    auto listing = [&]() -> QCoro::Task<> { result = co_await listSMBShares(host(), s_server->user(), secret, {}, limits); };
    QCoro::Task<> running = listing();

    const QByteArray port = QByteArray::number(s_server->port());
    QByteArray commandLine;
    QByteArray environment;
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = cmdline.readAll();
            // Arguments in cmdline are separated by zero bytes. The length 4 is given because the
            // literal starts with one and would otherwise count as empty. The zero after the port
            // keeps 445 from matching 4450.
            if (text.left(text.indexOf('\0')).endsWith("smbclient") && text.contains(QByteArray("\0-p\0", 4) + port + '\0')) {
                QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
                if (environ.open(QIODevice::ReadOnly)) {
                    commandLine = text;
                    environment = environ.readAll();
                    return true;
                }
            }
        }
        return false;
    }, 15000)) << "smbclient never ran";
    EXPECT_FALSE(commandLine.contains(secret.toUtf8()));
    EXPECT_FALSE(environment.contains(secret.toUtf8()));
    EXPECT_TRUE(commandLine.contains("/dev/fd/3"));
    s_server->signalAll(SIGCONT);
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }, 30000));

    // Searched after the listing has ended, for a copy left behind. Files of 8 MiB or more are
    // passed over.
    for (const QString &root : {test::sandboxDir(), QDir::homePath()}) {
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.size() < (8 << 20) && file.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
            }
        }
    }
}
