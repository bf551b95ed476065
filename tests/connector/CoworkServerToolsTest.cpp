// The assistant's server tools against a real sshd on 127.0.0.1, signed in with a key: the
// saved servers, connecting in a window, listings, new folders, renames, deletions and
// transfers, each checked on the server with OpenSSH's own sftp client, and the questions the
// person is asked first.

#include "support/BrowserWindows.h"
#include "support/LoopbackSshd.h"
#include "support/LoopbackTrust.h"
#include "support/PyFtpServer.h"
#include "support/CoworkResults.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include "app/AppState.h"
#include "app/CoworkServerTools.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkApproval.h"
#include "connector/CoworkServerLocation.h"
#include "connector/CoworkTools.h"
#include "connector/widgets/CoworkApprovalWindow.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/ServerStore.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "remote/RemoteSessionRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

// Parsing is tested by itself, with no server: which texts are taken as places on a server, and
// which are turned away with the one refusal text.
TEST(CoworkServerLocation, OnlyPlacesOnServersTheAppServesWithPathsThatMeanWhatTheySay)
{
    const QString refused = CoworkServerLocation::refusal();
    struct Case {
        const char *text;
        bool accepted;
        bool root;
    };
    // The accepted ones include a port, a slash at the end, a bracketed IPv6 host and a bare host,
    // which counts as the root. Refused are other schemes, local paths, and paths with empty, dot
    // or dot-dot segments. The encoded %2E%2E is refused like the plain form, since it decodes to
    // the same two dots.
    const Case cases[] = {
        {"sftp://ann@example.com:2222/srv/data", true, false},
        {"sftp://example.com/srv/data/", true, false},
        {"ftp://example.com/pub", true, false},
        {"ftps://example.com", true, true},
        {"sftp://example.com/", true, true},
        {"sftp://[::1]/x", true, false},
        {"smb://example.com/share", false, false},
        {"wrenfold-device://phone/DCIM", false, false},
        {"/home/ann/file", false, false},
        {"file:///home/ann", false, false},
        {"not a url at all", false, false},
        {"", false, false},
        {"sftp://example.com/dir/..", false, false},
        {"sftp://example.com//", false, false},
        {"sftp://example.com/a//b", false, false},
        {"sftp://example.com/a/./b", false, false},
        {"sftp://example.com/a/%2E%2E", false, false},
        {"sftp://example.com/..", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CoworkValue value(c.text);
        const CoworkExpected<QUrl> url = CoworkServerLocation::parse(&value);
        EXPECT_EQ(url.has_value(), c.accepted) << (url ? "" : url.error().message.toStdString());
        // Accepted and refused texts are checked apart: a refusal must carry the shared text, and
        // an accepted url must say rightly whether it is the top of the server.
        if (!url)
            EXPECT_EQ(url.error().message, refused);
        else
            EXPECT_EQ(CoworkServerLocation::isRoot(*url), c.root);
    }
    const CoworkValue number(3);
    EXPECT_FALSE(CoworkServerLocation::parse(&number));
    // A null pointer stands for an argument that was left out, and is refused like a value that is
    // not text. The cast gives the null its pointer type.
    EXPECT_FALSE(CoworkServerLocation::parse(static_cast<const CoworkValue *>(nullptr)));
    // The label keeps the brackets of an IPv6 host and drops the port.
    EXPECT_EQ(CoworkServerLocation::hostLabel(QUrl(QStringLiteral("sftp://[::1]:22/x"))), QStringLiteral("[::1]"));
    // A slash at the end does not count as a level of its own: the parent of /a/b/ is /a, and its
    // name is b rather than an empty text.
    EXPECT_EQ(CoworkServerLocation::parent(QUrl(QStringLiteral("sftp://h/a/b/"))), QUrl(QStringLiteral("sftp://h/a")));
    EXPECT_EQ(CoworkServerLocation::name(QUrl(QStringLiteral("sftp://h/a/b/"))), QStringLiteral("b"));
}

/// What a server test leaves: the windows the tools opened (for the fixture to delete), the
/// presenter, the handlers, the session and the saved servers.
void forgetServer(const RemoteConnection &server, QList<QPointer<QWidget>> &windows)
{
    // Tools can open windows the test has no pointer to, so they are looked up among the top-level
    // widgets. Those already in the list are passed over, so that none is in it twice.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<WrenfoldWindow *>(widget) && !windows.contains(widget))
            windows << widget;
    }
    CoworkApproval::setPresenter({});
    CoworkTools::uninstallAllForTesting();
    // Sessions live in a process-wide registry. Ended here by this server's key, the session
    // cannot make the next test's server look connected.
    RemoteSessionRegistry::shared().disconnect(server.sessionKey());
    ServerStore::shared().setConnections({});
}

// Each test has an sshd of its own and one saved server pointing at it. The tools under test go
// through the app's session, while onServer looks with a separate client, so a tool's claim about
// the server is checked from outside the app.
class CoworkServerToolsTest : public BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        // Where sshd cannot run, the test is skipped with the reason. Googletest still calls
        // TearDown after a skip in SetUp, so TearDown also has to work with a server that was not
        // filled in.
        if (!sshd.skipReason.isEmpty())
            GTEST_SKIP() << sshd.skipReason.toStdString();
        // The host key has to be known before the first connection, as no one is there to confirm
        // an unknown one.
        ASSERT_TRUE(trustLoopbackHostKey(sshd.hostPublicKeyPath()));
        // An empty source, so that one set by an earlier test does not answer listings in place of
        // the real server.
        RemoteSessionRegistry::shared().setListSourceForTesting({});
        // Resolved to the real path, since it becomes part of the saved server's url and of the
        // urls the tests compare.
        served = platform::canonicalPath(tree.dir(QStringLiteral("served")));
        server.name = QStringLiteral("Loopback");
        server.scheme = RemoteScheme::sftp;
        server.host = QStringLiteral("127.0.0.1");
        server.port = sshd.port();
        server.user = LoopbackSshd::userName();
        server.path = served;
        server.authMethod = RemoteAuthMethod::key;
        server.privateKeyPath = sshd.clientKeyPath();
        ServerStore::shared().setConnections({server});
        CoworkTools::uninstallAllForTesting();
        CoworkServerTools::install();
        // Approval time moves only when a test moves it, so a question can stay open without
        // running out because a machine is slow.
        CoworkApproval::shared().setTimeSourceForTesting(approvalTime);
        // Records each prompt and then uses up one entry of answers. With none left it returns an
        // object without answering, which leaves the question open until the approval time runs
        // out.
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
            prompts.append(prompt);
            if (answers.isEmpty())
                return new QObject; // nobody answers
            answer(CoworkPromptAnswer{answers.takeFirst(), false});
            return nullptr;
        });
    }
    void TearDown() override
    {
        // The time sources and the server's traces go first. forgetServer also collects the
        // windows the tools opened, and so has to run before the base class's TearDown.
        CoworkApproval::shared().setTimeSourceForTesting(nullptr);
        CoworkServerTools::setTimeSourceForTesting(nullptr);
        forgetServer(server, windows);
        BrowserWindowsTest::TearDown();
    }

    static CoworkResult call(const QString &tool, CoworkArguments arguments = {}) { return callTool(tool, std::move(arguments)); }
    /// The server URL of a path on the served disk.
    QString at(const QString &path) const
    {
        // Starts from the saved server's url, so scheme, user, host and port match it and only the
        // path differs. The text is not fully encoded; a space stays a space, which is why the
        // tests encode it again before comparing it with an answer.
        QUrl url = server.url();
        url.setPath(path);
        return url.toString();
    }
    /// The names OpenSSH's sftp lists in a folder of the server, sorted.
    QStringList onServer(const QString &folder) const
    {
        // The batch file lies at the top of the test tree, beside the served folder, so it does
        // not turn up in listings of that folder. The -a also shows names that start with a dot.
        const QString batch = tree.file(QStringLiteral("batch"), ("ls -1a \"" + folder + "\"\n").toUtf8());
        // BatchMode keeps sftp from asking for anything, and the host key options stop it from
        // reading or writing the user's list of known hosts. It signs in with the same key as the
        // app.
        const ProcessResult listed = run(QStringLiteral("sftp"),
                                         {QStringLiteral("-q"), QStringLiteral("-i"), sshd.clientKeyPath(), QStringLiteral("-P"),
                                          QString::number(sshd.port()), QStringLiteral("-o"), QStringLiteral("StrictHostKeyChecking=no"),
                                          QStringLiteral("-o"), QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"),
                                          QStringLiteral("BatchMode=yes"), QStringLiteral("-b"), batch,
                                          LoopbackSshd::userName() + QStringLiteral("@127.0.0.1")},
                                         120000);
        EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
        QStringList names;
        for (const QString &line : QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // sftp may print a full path for each entry, so the part after the last slash is
            // taken: /served/parent/a.txt gives a.txt.
            const QString name = line.trimmed().section(QLatin1Char('/'), -1);
            // In batch mode sftp repeats its command after a prompt, and -a adds the folder itself
            // and its parent; none of these are items.
            if (!line.startsWith(QLatin1String("sftp>")) && name != u"." && name != u"..")
                names.append(name);
        }
        names.sort();
        return names;
    }
    // The window goes into the fixture's list, from which it is cleaned up after the test.
    WrenfoldWindow *openWindow(const QString &folder)
    {
        WrenfoldWindow *window = WindowOpener::openBrowser(platform::fileUrl(folder));
        windows << window;
        return window;
    }
    /// Connects the saved server in a window of its own, as the person would have.
    void connectInWindow()
    {
        openWindow(tree.path());
        // Goes through connect_server itself rather than the session registry, so the tests start
        // from the state that tool leaves behind.
        const CoworkResult connected = call(QStringLiteral("connect_server"), {{QStringLiteral("server"), "Loopback"}});
        ASSERT_TRUE(connected) << text(connected);
    }

    LoopbackSshd sshd;
    TempTree tree;
    QString served;
    RemoteConnection server;
    std::shared_ptr<platform::ManualTimeSource> approvalTime = std::make_shared<platform::ManualTimeSource>();
    QList<CoworkPrompt> prompts;
    QList<bool> answers; ///< the person's answers, in order; none left: no answer
};

// One saved server is connected and one is not, so the flag is seen with both of its values in a
// single listing.
TEST_F(CoworkServerToolsTest, SavedServersAreListedWithWhetherTheyAreConnected)
{
    ServerStore::shared().setConnections({});
    EXPECT_EQ(text(call(QStringLiteral("list_servers"))), text(list({})));

    // A share without a name of its own, so the listing has to give its display name. Its
    // browsed_as also differs: a share is reached as a local folder once connected, an sftp server
    // by its url.
    RemoteConnection share;
    share.scheme = RemoteScheme::smb;
    share.host = QStringLiteral("nas.local");
    share.path = QStringLiteral("media");
    // The share is saved first, and the listing must keep this order.
    ServerStore::shared().setConnections({share, server});
    // Done after the servers are saved, because connect_server finds Loopback by its name among
    // them.
    connectInWindow();
    const CoworkResult listed = call(QStringLiteral("list_servers"));
    ASSERT_TRUE(listed) << text(listed);
    const CoworkValue expected = list({
        CoworkValue(CoworkValue::Object{{QStringLiteral("name"), share.displayName()},
                                        {QStringLiteral("protocol"), "smb"},
                                        {QStringLiteral("host"), "nas.local"},
                                        {QStringLiteral("url"), share.url().toString(QUrl::FullyEncoded)},
                                        {QStringLiteral("browsed_as"), "local folder once connected"},
                                        {QStringLiteral("connected"), false}}),
        CoworkValue(CoworkValue::Object{{QStringLiteral("name"), "Loopback"},
                                        {QStringLiteral("protocol"), "sftp"},
                                        {QStringLiteral("host"), "127.0.0.1"},
                                        {QStringLiteral("url"), server.url().toString(QUrl::FullyEncoded)},
                                        {QStringLiteral("browsed_as"), "server url"},
                                        {QStringLiteral("connected"), true}}),
    });
    EXPECT_EQ(text(listed), text(expected));
}

TEST_F(CoworkServerToolsTest, ConnectFindsTheServerByUrlThenByNameAndShowsItInTheFrontPane)
{
    // Another server is called by this one's url: the url wins.
    RemoteConnection decoy;
    // The decoy points at port 1 and comes first in the list, so matching by name before url would
    // choose it and the check of the pane's port would fail.
    decoy.scheme = RemoteScheme::sftp;
    decoy.host = QStringLiteral("127.0.0.1");
    decoy.port = 1;
    decoy.name = server.url().toString();
    ServerStore::shared().setConnections({decoy, server});
    BrowserState *pane = openWindow(tree.path())->appState()->activeBrowser();

    struct Case {
        const char *name;
        CoworkValue server;
        QString failure;
    };
    // Missing and empty both count as naming no server, while an unknown name is repeated in the
    // error. The last three are the ways to find the server: its name in any letter case, its url
    // and its id.
    const Case cases[] = {
        {"nothing", CoworkValue(), QStringLiteral("Say which server, by the name or url list_servers gave.")},
        {"empty", CoworkValue(""), QStringLiteral("Say which server, by the name or url list_servers gave.")},
        {"unknown", CoworkValue("Elsewhere"),
         QStringLiteral("Wrenfold has no saved server called Elsewhere. The person adds servers themselves, with their password.")},
        {"the name in other letters", CoworkValue("LOOPBACK"), {}},
        {"the url", CoworkValue(server.url().toString()), {}},
        {"the id", CoworkValue(server.id()), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoworkArguments arguments;
        // The null value stands for leaving the argument out altogether, so the first case sends
        // no server member at all.
        if (!c.server.isNull())
            arguments.insert(QStringLiteral("server"), c.server);
        const CoworkResult connected = call(QStringLiteral("connect_server"), arguments);
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(errorOf(connected), c.failure);
            continue;
        }
        EXPECT_EQ(text(connected), text(CoworkValue(CoworkValue::Object{{QStringLiteral("name"), "Loopback"},
                                                                         {QStringLiteral("location"), server.url().toString(QUrl::FullyEncoded)},
                                                                         {QStringLiteral("local"), false}})));
        // The tool's answer and the pane's listing are checked apart: the pane is given its own
        // time to arrive at the server and finish loading.
        EXPECT_TRUE(waitUntil([&] { return pane->currentURL().scheme() == u"sftp" && !pane->isLoading(); }, 60000));
        EXPECT_EQ(pane->currentURL().port(), sshd.port()) << "not the decoy";
        EXPECT_TRUE(ServerStore::shared().lastConnected().contains(server.id()));
    }
}

// The tool first waits for a window, up to two seconds of its own clock. The first half lets that
// time run out, the second gives the app a way to open a window.
TEST_F(CoworkServerToolsTest, ConnectWithNoWindowOpensOneOnTheHomeFolderOrGivesUpAfterTwoSeconds)
{
    auto time = std::make_shared<platform::ManualTimeSource>();
    CoworkServerTools::setTimeSourceForTesting(time);

    // No window can be opened: the wait ends at its cap.
    std::optional<CoworkResult> result;
    // The coroutine uses what the lambda captured, and that lives in the lambda object, not in the
    // coroutine. Keeping it in the named variable start makes it outlast the task; a temporary
    // called on the spot would be gone at the first suspension.
    auto start = [&]() -> QCoro::Task<> {
        QCoro::Task<CoworkResult> running = CoworkTools::dispatch(QStringLiteral("connect_server"), {{QStringLiteral("server"), "Loopback"}}, CoworkCall{});
        result = co_await running;
    };
    QCoro::Task<> driving = start();
    // The clock may move only once the tool has set its timer. Moved earlier, the timer would
    // count from the later time and not be due at 2000 ms.
    ASSERT_TRUE(waitUntil([&] { return time->activeTimerCount() == 1; }, 20000));
    // One millisecond before the cap the tool must still be waiting, and at the cap it must give
    // up, which pins the limit to exactly two seconds.
    time->advanceTo(1999ms);
    EXPECT_FALSE(result);
    time->advanceTo(2000ms);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(errorOf(*result), QStringLiteral("Wrenfold has no window open."));

    // With the app's opener, a window on the home folder, and the server shown in it.
    WindowOpenerBridge::shared().setOpenWindow([](std::optional<QUrl> folder) -> QWindow * {
        // This window is not added to the fixture's list here; forgetServer finds it among the
        // top-level widgets.
        WrenfoldWindow *window = WindowOpener::openBrowser(folder);
        return window ? window->windowHandle() : nullptr;
    });
    // The manual clock stands still during this call, so the cap cannot run out however long the
    // window takes to open.
    const CoworkResult connected = call(QStringLiteral("connect_server"), {{QStringLiteral("server"), "Loopback"}});
    ASSERT_TRUE(connected) << text(connected);
    ASSERT_EQ(WindowRegistry::shared().windows().size(), 1);
    BrowserState *pane = qobject_cast<AppState *>(WindowRegistry::shared().windows().first()->appState())->activeBrowser();
    EXPECT_TRUE(waitUntil([&] { return pane->currentURL().scheme() == u"sftp" && !pane->isLoading(); }, 60000));
    // The first entry of the back history is the home folder: the window opened there and went on
    // to the server afterwards.
    EXPECT_EQ(pane->backStack().value(0), platform::fileUrl(platform::homeFolderPath()));
}

// The limit is tried below, at and above the number of items, and then urls that are not places on
// a server.
TEST_F(CoworkServerToolsTest, ListingAFolderClampsTheLimitAndRefusesWhatIsNoServerLocation)
{
    const QString folder = tree.dir(QStringLiteral("served/many"));
    for (int i = 0; i < 7; ++i)
        tree.file(QStringLiteral("served/many/f%1").arg(i), "x");
    connectInWindow();
    struct Case {
        const char *name;
        std::optional<CoworkValue> limit;
        qsizetype items;
    };
    // Zero is raised to 1, and 5000 gives all seven. The text "5" is not taken as a limit, so all
    // seven come back rather than five. A limit of exactly 7 is not a truncated listing.
    const Case cases[] = {{"none", {}, 7}, {"zero", CoworkValue(0), 1}, {"many", CoworkValue(5000), 7},
                          {"as text", CoworkValue("5"), 7}, {"exactly", CoworkValue(7), 7}, {"fewer", CoworkValue(3), 3}};
    // The names as sftp sees them. Items are looked up in this list rather than compared in order,
    // since a limited listing may hold any of them.
    const QStringList names = onServer(folder);
    ASSERT_EQ(names.size(), 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoworkArguments arguments{{QStringLiteral("url"), at(folder)}};
        if (c.limit)
            arguments.insert(QStringLiteral("limit"), *c.limit);
        const CoworkResult listed = call(QStringLiteral("list_server_folder"), arguments);
        ASSERT_TRUE(listed) << text(listed);
        EXPECT_EQ(member(listed, "folder"), CoworkValue(QUrl(at(folder)).toString(QUrl::FullyEncoded)));
        // The total counts the whole folder whatever the limit is, so with a limit of 3 it is
        // still 7 and truncated is true.
        EXPECT_EQ(member(listed, "total"), CoworkValue(7));
        EXPECT_EQ(member(listed, "truncated"), CoworkValue(c.items < 7));
        const CoworkValue::Array items = member(listed, "items").array();
        ASSERT_EQ(items.size(), c.items);
        for (const CoworkValue &item : items) {
            EXPECT_TRUE(names.contains(item.member(QStringLiteral("name"))->string()));
            // Each file was written with the single letter x, so its size is one byte.
            EXPECT_EQ(item.member(QStringLiteral("size"))->number(), 1);
            EXPECT_FALSE(item.member(QStringLiteral("is_directory"))->boolean());
        }
    }
    for (const char *bad : {"wrenfold-device://phone/DCIM", "/tmp", "smb://127.0.0.1/share"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf(call(QStringLiteral("list_server_folder"), {{QStringLiteral("url"), bad}})), CoworkServerLocation::refusal());
    }
}

// A url must match a saved server in host, user and port. If it does not, the error names the part
// that was looked for and lists what is saved.
TEST_F(CoworkServerToolsTest, AServerNoSavedOneMatchesIsNamedWithTheSavedOnes)
{
    const QString saved = server.url().toString(QUrl::FullyEncoded);
    QUrl otherUser = server.url();
    otherUser.setUserName(QStringLiteral("someone-else"));
    QUrl otherPort = server.url();
    // One above the saved port, or above 22 if none is set: same host and user, and still a
    // different server.
    otherPort.setPort(server.port.value_or(22) + 1);
    struct Case {
        const char *name;
        QString url;
        QString failure;
    };
    // The error gives the address without its path, which is why the expected texts are built with
    // the path removed.
    const Case cases[] = {
        {"a host never saved", QStringLiteral("sftp://files.example/home"),
         QStringLiteral("No saved server matches sftp://files.example. The saved ones are: ") + saved + u'.'},
        {"another user on the saved host", otherUser.toString() + QStringLiteral("/tmp"),
         QStringLiteral("No saved server matches ") + otherUser.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded) + QStringLiteral(". The saved ones are: ") + saved + u'.'},
        {"another port", otherPort.toString() + QStringLiteral("/tmp"),
         QStringLiteral("No saved server matches ") + otherPort.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded) + QStringLiteral(". The saved ones are: ") + saved + u'.'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(call(QStringLiteral("list_server_folder"), {{QStringLiteral("url"), c.url}})), c.failure);
        // A yes is ready, so a question asked by mistake would be answered and recorded. The check
        // of the prompts after the loop then catches it.
        answers = {true};
        EXPECT_EQ(errorOf(call(QStringLiteral("create_server_folder"), {{QStringLiteral("parent"), c.url}, {QStringLiteral("name"), "x"}})), c.failure);
    }
    EXPECT_TRUE(prompts.isEmpty()) << "nothing is asked about a server Wrenfold does not know";

    // The saved server, not connected yet, is not refused as unknown.
    EXPECT_NE(errorOf(call(QStringLiteral("list_server_folder"), {{QStringLiteral("url"), at(served)}})).left(24), QStringLiteral("No saved server matches "));

    // With nothing saved there is no list to offer, so the error ends by telling where servers are
    // added.
    ServerStore::shared().setConnections({});
    EXPECT_EQ(errorOf(call(QStringLiteral("list_server_folder"), {{QStringLiteral("url"), "sftp://files.example/home"}})),
              QStringLiteral("No saved server matches sftp://files.example. Wrenfold has no saved servers: the person adds them from the sidebar."));
}

// First a no for each tool, then input refused without a question, and last a yes for each. The
// server is listed after each stage.
TEST_F(CoworkServerToolsTest, NewFoldersAndRenamesHappenOnlyAfterAYesAndOnlyWhereTheyAreMeant)
{
    const QString parent = tree.dir(QStringLiteral("served/parent"));
    tree.file(QStringLiteral("served/parent/a.txt"), "a");
    tree.file(QStringLiteral("served/parent/b.txt"), "b");
    connectInWindow();
    const QStringList before = onServer(parent);
    // The folder above is watched as well, because a parent given with dots would make its new
    // folder there.
    const QStringList above = onServer(served);

    // Set to a single answer before each call, so that one call cannot use up an answer meant for
    // another.
    answers = {false};
    EXPECT_EQ(errorOf(call(QStringLiteral("create_server_folder"), {{QStringLiteral("parent"), at(parent)}, {QStringLiteral("name"), "new"}})),
              CoworkApproval::changeDeclinedText());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Make the folder “new” on 127.0.0.1?"));
    answers = {false};
    EXPECT_EQ(errorOf(call(QStringLiteral("rename_on_server"), {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt"))}, {QStringLiteral("new_name"), "c.txt"}})),
              CoworkApproval::changeDeclinedText());
    EXPECT_EQ(prompts.last().title, QStringLiteral("Rename “a.txt” to “c.txt” on 127.0.0.1?"));
    EXPECT_EQ(onServer(parent), before) << "a no changes nothing";

    struct Case {
        const char *name;
        const char *tool;
        CoworkArguments arguments;
        QString failure;
    };
    const QString name = QStringLiteral("name");
    // Names are checked after trimming, so " b.txt " meets the b.txt that is there. 256 times n is
    // 256 bytes, one over what a file name can have. The missing item is given a new name that is
    // taken too, which shows that the item is looked up before the name.
    const Case refused[] = {
        {"a slash", "create_server_folder", {{QStringLiteral("parent"), at(parent)}, {name, "x/y"}}, QStringLiteral("That is not a name an item can have.")},
        {"no name", "create_server_folder", {{QStringLiteral("parent"), at(parent)}}, QStringLiteral("That is not a name an item can have.")},
        {"a line feed", "create_server_folder", {{QStringLiteral("parent"), at(parent)}, {name, "x\ny"}}, QStringLiteral("That is not a name an item can have.")},
        {"NUL", "rename_on_server", {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt"))}, {QStringLiteral("new_name"), CoworkValue(QStringLiteral("c") + QChar(0) + QStringLiteral(".txt"))}},
         QStringLiteral("That is not a name an item can have.")},
        {"256 bytes", "rename_on_server", {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt"))}, {QStringLiteral("new_name"), CoworkValue(QString(256, u'n'))}},
         QStringLiteral("That is not a name an item can have.")},
        {"its own name", "rename_on_server", {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt"))}, {QStringLiteral("new_name"), "a.txt"}},
         QStringLiteral("There is already an item called a.txt there.")},
        {"a name taken", "rename_on_server", {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt"))}, {QStringLiteral("new_name"), " b.txt "}},
         QStringLiteral("There is already an item called b.txt there.")},
        {"missing, before the name", "rename_on_server", {{QStringLiteral("url"), at(parent + QStringLiteral("/gone"))}, {QStringLiteral("new_name"), "a.txt"}},
         QStringLiteral("gone is not on the server.")},
        {"the top", "rename_on_server", {{QStringLiteral("url"), at(QStringLiteral("/"))}, {QStringLiteral("new_name"), "x"}},
         QStringLiteral("The top of a server cannot be renamed.")},
        {"up and out", "create_server_folder", {{QStringLiteral("parent"), at(parent + QStringLiteral("/.."))}, {name, "escaped"}}, CoworkServerLocation::refusal()},
        {"doubled slash", "create_server_folder", {{QStringLiteral("parent"), at(parent) + QStringLiteral("//")}, {name, "x"}}, CoworkServerLocation::refusal()},
        {"rename up and out", "rename_on_server", {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt/.."))}, {QStringLiteral("new_name"), "moved"}},
         CoworkServerLocation::refusal()},
        {"rename through an empty segment", "rename_on_server", {{QStringLiteral("url"), at(served) + QStringLiteral("//parent")}, {QStringLiteral("new_name"), "moved"}},
         CoworkServerLocation::refusal()},
    };
    // The two declined questions above are dropped, so the list shows just what the refused calls
    // add to it.
    prompts.clear();
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(call(QString::fromUtf8(c.tool), c.arguments)), c.failure);
    }
    EXPECT_TRUE(prompts.isEmpty()) << "nothing is asked before every check passed";
    EXPECT_EQ(onServer(parent), before);
    // Had the dots been followed, a folder called escaped would be here, next to parent.
    EXPECT_EQ(onServer(served), above);

    // Two answers, taken in order: the first for the new folder, the second for the rename.
    answers = {true, true};
    // The spaces around the name are cut off and the one inside stays, so the folder is New Folder
    // and its url has %20 there.
    const CoworkResult made = call(QStringLiteral("create_server_folder"), {{QStringLiteral("parent"), at(parent)}, {name, "  New Folder  "}});
    EXPECT_EQ(member(made, "url"), CoworkValue(QUrl(at(parent + QStringLiteral("/New Folder"))).toString(QUrl::FullyEncoded))) << text(made);
    EXPECT_EQ(member(made, "undoable"), CoworkValue(false));
    const CoworkResult renamed = call(QStringLiteral("rename_on_server"), {{QStringLiteral("url"), at(parent + QStringLiteral("/a.txt"))}, {QStringLiteral("new_name"), "c.txt"}});
    EXPECT_EQ(member(renamed, "url"), CoworkValue(QUrl(at(parent + QStringLiteral("/c.txt"))).toString(QUrl::FullyEncoded))) << text(renamed);
    // QStringList sorts by character code, so the capital N comes before the small b.
    EXPECT_EQ(onServer(parent), (QStringList{QStringLiteral("New Folder"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(onServer(served), above);
}

// Covers the checks before the question, the prompt itself, a question nobody answers, and a
// deletion that succeeds in part.
TEST_F(CoworkServerToolsTest, DeletionsAreAskedInAWindowOfTheirOwnEveryTime)
{
    const QString folder = tree.dir(QStringLiteral("served/bin"));
    QStringList urls;
    // The urls keep this order: f0 to f6 at indexes 0 to 6, then the folder sub at 7. The last
    // step picks its items by these indexes.
    for (int i = 0; i < 7; ++i)
        urls << at(tree.file(QStringLiteral("served/bin/f%1").arg(i), "x"));
    const QString sub = tree.dir(QStringLiteral("served/bin/sub"));
    tree.file(QStringLiteral("served/bin/sub/inner"), "x");
    urls << at(sub);
    connectInWindow();
    const QStringList before = onServer(folder);
    ASSERT_EQ(before.size(), 8);

    // Checked before anything is asked.
    const QString root = at(QStringLiteral("/"));
    struct Case {
        const char *name;
        CoworkValue urls;
        QString failure;
    };
    // Where a good url stands beside a bad one, the whole call is refused, so nothing is deleted
    // from a list that is partly wrong. The urls with dots or an empty segment would lead to a
    // parent or to a path written in another way.
    const Case refused[] = {
        {"none", list({}), QStringLiteral("Say which server items, in urls.")},
        {"the top", list({CoworkValue(urls.first()), CoworkValue(root)}), QStringLiteral("The top of a server cannot be deleted.")},
        {"the top with a slash too many", CoworkValue(at(QStringLiteral("/")) + QStringLiteral("/")), CoworkServerLocation::refusal()},
        {"a parent by its dots", CoworkValue(at(sub + QStringLiteral("/.."))), CoworkServerLocation::refusal()},
        {"an empty segment", CoworkValue(at(served) + QStringLiteral("//bin")), CoworkServerLocation::refusal()},
        {"a missing one", list({CoworkValue(urls.first()), CoworkValue(at(folder + QStringLiteral("/nope")))}), QStringLiteral("nope is not on the server.")},
        {"a phone", CoworkValue("wrenfold-device://phone/x"), CoworkServerLocation::refusal()},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(call(QStringLiteral("delete_on_server"), {{QStringLiteral("urls"), c.urls}})), c.failure);
    }
    EXPECT_TRUE(prompts.isEmpty());

    CoworkValue::Array all;
    for (const QString &url : urls)
        all.append(CoworkValue(url));
    // One no, used up by the next call. That leaves the list empty for the later call that nobody
    // is to answer.
    answers = {false};
    const QString declined = QStringLiteral("The person at the computer did not confirm the deletion. Nothing was deleted.");
    EXPECT_EQ(errorOf(call(QStringLiteral("delete_on_server"), {{QStringLiteral("urls"), CoworkValue(all)}})), declined);
    ASSERT_EQ(prompts.size(), 1);
    const CoworkPrompt &asked = prompts.first();
    EXPECT_EQ(asked.title, QStringLiteral("Delete 8 items from 127.0.0.1?"));
    EXPECT_EQ(asked.subtitle, QStringLiteral("Claude asked to delete these."));
    EXPECT_EQ(asked.warning, QStringLiteral("A server has no Trash. This cannot be undone."));
    // Eight items are shown as seven lines: six urls and then "and 2 more", since 6 + 2 = 8.
    ASSERT_EQ(asked.items.size(), 7);
    EXPECT_EQ(asked.items.first(), QUrl(urls.first()).toString(QUrl::FullyEncoded));
    EXPECT_EQ(asked.items.last(), QStringLiteral("and 2 more"));
    EXPECT_EQ(asked.allowText, QStringLiteral("Delete"));
    EXPECT_EQ(asked.declineText, QStringLiteral("Don\u2019t Delete"));
    EXPECT_TRUE(asked.destructive);
    // A deletion offers no way to stop being asked, so the question comes up each time.
    EXPECT_FALSE(asked.dontAskAgain);
    EXPECT_EQ(onServer(folder), before);

    // Nobody answers: no after two minutes, and still nothing deleted.
    std::optional<CoworkResult> result;
    auto start = [&]() -> QCoro::Task<> {
        // A single url given as plain text instead of a list is accepted too.
        QCoro::Task<CoworkResult> running = CoworkTools::dispatch(QStringLiteral("delete_on_server"), {{QStringLiteral("urls"), urls.first()}}, CoworkCall{});
        result = co_await running;
    };
    QCoro::Task<> driving = start();
    // The second prompt shows that the tool has passed its checks and is waiting for the person;
    // the clock is moved only then.
    ASSERT_TRUE(waitUntil([&] { return prompts.size() == 2; }, 60000));
    // 119 seconds is one short of the limit, so there must be no answer yet; the second that
    // follows makes it 120.
    approvalTime->advanceBy(119s);
    EXPECT_FALSE(result);
    approvalTime->advanceBy(1s);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    // Silence ends with the same text as a spoken no, so the assistant gets the same answer either
    // way.
    EXPECT_EQ(errorOf(*result), declined);
    EXPECT_EQ(onServer(folder), before);

    // The second of three cannot go: the other two do.
    const QString stuck = folder + QStringLiteral("/f1");
    // The immutable flag stops a file from being deleted even by root, which makes this one item
    // fail whatever rights the server has. Setting it needs the right to do so and a file system
    // that knows the flag.
    ASSERT_EQ(run(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}).exitCode, 0);
    // Takes the flag off again on any way out of the test, a failed ASSERT included; the temporary
    // tree could not be deleted with it on.
    const auto unstick = qScopeGuard([&] { run(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck}); });
    answers = {true};
    const CoworkResult three = call(QStringLiteral("delete_on_server"), {{QStringLiteral("urls"), list({CoworkValue(urls.at(0)), CoworkValue(urls.at(1)), CoworkValue(urls.at(7))})}});
    // Counts the items asked for, not the files inside them: f0 and sub make 2, although sub held
    // a file of its own. The failure at f1 did not stop the item after it.
    EXPECT_EQ(text(three), text(CoworkValue(CoworkValue::Object{{QStringLiteral("deleted"), 2},
                                                               {QStringLiteral("failed"), list({"f1"})},
                                                               {QStringLiteral("undoable"), false}})));
    QStringList left = before;
    left.removeAll(QStringLiteral("f0"));
    left.removeAll(QStringLiteral("sub"));
    EXPECT_EQ(onServer(folder), left) << "the folder went with everything in it";
}

// The other tests answer through a lambda; this one uses the app's real approval window and
// presses its button.
TEST_F(CoworkServerToolsTest, TheDeletionWindowNamesTheItemsAndAnswersWithItsOwnButtons)
{
    const QString file = tree.file(QStringLiteral("served/doomed.txt"), "x");
    const QString folder = tree.dir(QStringLiteral("served/doomed folder"));
    tree.file(QStringLiteral("served/doomed folder/inside"), "x");
    connectInWindow();
    // Replaces the fixture's presenter, so prompts and answers play no part from here on and the
    // reply comes from the window.
    installCoworkApprovalPresenter();

    std::optional<CoworkResult> result;
    auto start = [&]() -> QCoro::Task<> {
        QCoro::Task<CoworkResult> running = CoworkTools::dispatch(
            QStringLiteral("delete_on_server"), {{QStringLiteral("urls"), list({CoworkValue(at(file)), CoworkValue(at(folder))})}}, CoworkCall{});
        result = co_await running;
    };
    QCoro::Task<> driving = start();
    CoworkApprovalWindow *window = nullptr;
    // Also stops when the tool has already answered, so a refusal shows up at once with its text
    // instead of as a window that did not come within a minute.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<CoworkApprovalWindow *>(widget); found && found->isVisible())
                window = found;
        }
        return window != nullptr || result.has_value();
    }, 60000));
    ASSERT_FALSE(result) << text(*result);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Delete 2 items from 127.0.0.1?"));
    EXPECT_EQ(window->allowButton()->text(), QStringLiteral("Delete"));
    EXPECT_EQ(window->declineButton()->text(), QStringLiteral("Don\u2019t Delete"));
    EXPECT_EQ(window->dontAskAgain(), nullptr) << "asked every time";
    // Neither default nor auto-default, so pressing Return in the window does not set off the
    // deletion.
    EXPECT_FALSE(window->allowButton()->isDefault() || window->allowButton()->autoDefault());
    // The wording is looked for among the window's labels, wherever they sit in its layout.
    QStringList texts;
    for (const QLabel *label : window->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("A server has no Trash. This cannot be undone."))) << texts.join(u'|').toStdString();
    // The folder's line is a bullet, its encoded url, and a note that its contents go with it,
    // which the person could not tell from the url.
    EXPECT_TRUE(texts.contains(QStringLiteral("\u2022 ") + QUrl(at(folder)).toString(QUrl::FullyEncoded) + QStringLiteral(" \u2014 Folder and everything in it")))
        << texts.join(u'|').toStdString();
    window->declineButton()->click();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(errorOf(*result), QStringLiteral("The person at the computer did not confirm the deletion. Nothing was deleted."));
    // Both items are still there. The folder sorts first because a space has a lower character
    // code than a dot.
    EXPECT_EQ(onServer(served), (QStringList{QStringLiteral("doomed folder"), QStringLiteral("doomed.txt")}));
}

// Follows uploads and downloads through their questions, the refused destinations, and a name that
// is already taken, and then compares what arrived with its source.
TEST_F(CoworkServerToolsTest, TransfersAskFirstAndCountWhatLanded)
{
    const QString inbox = tree.dir(QStringLiteral("served/inbox"));
    // The same name as a file to be uploaded but with other contents, so the upload runs into a
    // conflict and the contents later show which file was kept.
    tree.file(QStringLiteral("served/inbox/one.txt"), "already there");
    const QString remote = tree.file(QStringLiteral("served/remote.txt"), "from the server");
    const QString one = tree.file(QStringLiteral("home/one.txt"), "one");
    const QString two = tree.file(QStringLiteral("home/two.txt"), "two");
    // Resolved to the real path, because the paths in the download's answer are compared with it
    // as text.
    const QString landing = platform::canonicalPath(tree.dir(QStringLiteral("home/landing")));
    connectInWindow();
    // Used twice: declined first, and later allowed to run through the transfer queue.
    const CoworkArguments upload{{QStringLiteral("paths"), list({CoworkValue(one), CoworkValue(two)})}, {QStringLiteral("destination"), at(inbox)}};

    // Asked even when the person let uploads go without asking: they leave the computer.
    defaults.set(QString::fromLatin1(CoworkApproval::kAllowedToolsKey), QVariantList{QStringLiteral("upload"), QStringLiteral("download")});
    answers = {false};
    EXPECT_EQ(errorOf(call(QStringLiteral("upload"), upload)), CoworkApproval::changeDeclinedText());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts.last().title, QStringLiteral("Upload 2 items to 127.0.0.1?"));
    // Just the file that was there before: after the no, two.txt was not sent.
    EXPECT_EQ(onServer(inbox), QStringList{QStringLiteral("one.txt")});

    const QString sensitive = platform::homeFolderPath() + QStringLiteral("/.local/bin");
    // The folder has to exist, so that the download gets as far as the question about where it
    // leads.
    ASSERT_TRUE(QDir().mkpath(sensitive));
    answers = {false};
    EXPECT_EQ(errorOf(call(QStringLiteral("download"), {{QStringLiteral("urls"), at(remote)}, {QStringLiteral("destination"), sensitive}})),
              CoworkApproval::changeDeclinedText());
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_FALSE(prompts.last().dangers.isEmpty()) << "a place that starts programs is named";
    EXPECT_FALSE(QFileInfo::exists(sensitive + QStringLiteral("/remote.txt")));

    // Into the home folder itself: allowed, but a name that lands on the shell's start file is
    // named as what it is.
    const QString profile = tree.file(QStringLiteral("served/.bashrc"), "echo from the server");
    answers = {false};
    // The home folder itself is an ordinary destination; the danger comes from the file's name, as
    // .bashrc would land where the shell reads its start file. So the check has to look at the
    // destination and the name together.
    EXPECT_EQ(errorOf(call(QStringLiteral("download"), {{QStringLiteral("urls"), at(profile)}, {QStringLiteral("destination"), platform::homeFolderPath()}})),
              CoworkApproval::changeDeclinedText());
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_FALSE(prompts.last().dangers.isEmpty());
    // Made inside the Trash, so the refusal is about where the folder lies and not about a folder
    // that does not exist.
    const QString trashed = platform::homeFolderPath() + QStringLiteral("/.local/share/Trash/files/old");
    ASSERT_TRUE(QDir().mkpath(trashed));
    EXPECT_EQ(errorOf(call(QStringLiteral("download"), {{QStringLiteral("urls"), at(remote)}, {QStringLiteral("destination"), trashed}})),
              QStringLiteral("old is in the Trash."));
    EXPECT_EQ(errorOf(call(QStringLiteral("download"), {{QStringLiteral("urls"), at(remote)}, {QStringLiteral("destination"), "/usr"}})),
              QStringLiteral("usr is outside the person’s home folder and drives, so Wrenfold will not change it."));
    EXPECT_EQ(prompts.size(), 3) << "nothing asked for a place that is refused";

    struct Case {
        const char *name;
        CoworkArguments arguments;
        QString failure;
    };
    // The second case has a bad url and also a destination that is a number. It gets the error for
    // the url, which shows that the urls are read before the destination.
    const Case refused[] = {
        {"no urls", {{QStringLiteral("urls"), list({})}, {QStringLiteral("destination"), landing}}, QStringLiteral("Say which server items, in urls.")},
        {"a bad second url before the destination", {{QStringLiteral("urls"), list({CoworkValue(at(remote)), CoworkValue("smb://x/y")})}, {QStringLiteral("destination"), 5}},
         CoworkServerLocation::refusal()},
        {"no destination", {{QStringLiteral("urls"), at(remote)}}, QStringLiteral("Say which folder, in destination.")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(call(QStringLiteral("download"), c.arguments)), c.failure);
    }

    // The transfer queue asks about the name that is taken; the person skips it, and its name
    // counts all the same, since it is there.
    answers = {true};
    std::optional<CoworkResult> uploaded;
    // Started without waiting for its end, because the conflict has to be answered while the
    // upload is still running.
    auto start = [&]() -> QCoro::Task<> {
        QCoro::Task<CoworkResult> running = CoworkTools::dispatch(QStringLiteral("upload"), upload, CoworkCall{});
        uploaded = co_await running;
    };
    QCoro::Task<> driving = start();
    FileTransferService &queue = FileTransferService::shared();
    // Waits for the conflict or for an early result, so an upload that fails before the conflict
    // is reported with its text at the next line.
    ASSERT_TRUE(waitUntil([&] { return queue.pendingConflict().has_value() || uploaded.has_value(); }, 60000));
    ASSERT_FALSE(uploaded) << text(*uploaded);
    queue.answerConflict(FileOperations::CollisionChoice::skip, false);
    ASSERT_TRUE(waitUntil([&] { return uploaded.has_value(); }, 60000));
    EXPECT_EQ(member(*uploaded, "requested"), CoworkValue(2)) << text(*uploaded);
    // Two, although one.txt was skipped: the count is of requested names found at the destination,
    // not of files sent.
    EXPECT_EQ(member(*uploaded, "uploaded"), CoworkValue(2)) << text(*uploaded);
    EXPECT_EQ(member(*uploaded, "destination"), CoworkValue(QUrl(at(inbox)).toString(QUrl::FullyEncoded)));
    EXPECT_EQ(onServer(inbox), (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    EXPECT_EQ(run(QStringLiteral("cat"), {inbox + QStringLiteral("/one.txt")}).out, QByteArray("already there")) << "skipped";
    // sshd serves this same disk, so the uploaded file can be compared byte for byte in its
    // folder.
    EXPECT_EQ(run(QStringLiteral("cmp"), {two, inbox + QStringLiteral("/two.txt")}).exitCode, 0);

    answers = {true};
    const CoworkResult downloaded = call(QStringLiteral("download"), {{QStringLiteral("urls"), at(remote)}, {QStringLiteral("destination"), landing}});
    // The answer gives the full local path where the file landed.
    EXPECT_EQ(text(downloaded), text(CoworkValue(CoworkValue::Object{{QStringLiteral("downloaded"), list({CoworkValue(landing + QStringLiteral("/remote.txt"))})},
                                                                    {QStringLiteral("requested"), 1},
                                                                    {QStringLiteral("undoable"), false}})));
    EXPECT_EQ(run(QStringLiteral("cmp"), {remote, landing + QStringLiteral("/remote.txt")}).exitCode, 0);
}

// An FTP server signed in with a password: the keyring of this test holds none, so the
// assistant cannot connect it, and once the person has, the tools list and change it. What is
// on the server is read with lftp.
class CoworkFtpServerToolsTest : public BrowserWindowsTest
{
protected:
    // Skips when the FTP server or lftp is not to be had. The saved server is given a user but no
    // password.
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        if (!ftp.skipReason.isEmpty())
            GTEST_SKIP() << ftp.skipReason.toStdString();
        if (run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("command -v lftp")}).exitCode != 0)
            GTEST_SKIP() << "needs lftp";
        RemoteSessionRegistry::shared().setListSourceForTesting({});
        server.name = QStringLiteral("Files");
        server.scheme = RemoteScheme::ftp;
        server.host = ftp.host();
        server.port = ftp.port();
        server.user = QString::fromLatin1(PyFtpServer::user);
        ServerStore::shared().setConnections({server});
        CoworkTools::uninstallAllForTesting();
        CoworkServerTools::install();
        // Says yes to each question at once. Asking is covered by the sftp tests; here the point
        // is what happens on the server.
        CoworkApproval::setPresenter([](const CoworkPrompt &, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
            answer(CoworkPromptAnswer{true, false});
            return nullptr;
        });
    }
    void TearDown() override
    {
        forgetServer(server, windows);
        BrowserWindowsTest::TearDown();
    }
    QString at(const QString &path) const
    {
        // Gives the url fully encoded, where the sftp fixture's helper of the same name does not.
        QUrl url = server.url();
        url.setPath(path);
        return url.toString(QUrl::FullyEncoded);
    }
    /// The names lftp lists in a folder of the server, sorted.
    QStringList onServer(const QString &folder) const
    {
        // The placeholders are filled step by step: user and password take %1 and %2, the port %3,
        // the host and folder %4 and %5. The folder is in quotes so that a name with spaces stays
        // one argument.
        const QString script = QStringLiteral("set ftp:passive-mode on; open -u %1,%2 -p %3 %4; cls -1a \"%5\"")
                                   .arg(QString::fromLatin1(PyFtpServer::user), QString::fromLatin1(PyFtpServer::password))
                                   .arg(ftp.port())
                                   .arg(ftp.host(), folder);
        const ProcessResult listed = run(QStringLiteral("lftp"), {QStringLiteral("-c"), script}, 60000);
        EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
        QStringList names;
        for (const QString &line : QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QString name = line.trimmed();
            // cls marks a folder with a slash at its end. Without cutting it off, the part after
            // the last slash would be empty: /pub/made/ becomes /pub/made and then made.
            while (name.endsWith(QLatin1Char('/')))
                name.chop(1);
            name = name.section(QLatin1Char('/'), -1);
            if (name != u"." && name != u"..")
                names.append(name);
        }
        names.sort();
        return names;
    }

    PyFtpServer ftp;
    RemoteConnection server;
};

// First the sign-in without a password, which must fail, then the same server once it is connected
// from outside the tools.
TEST_F(CoworkFtpServerToolsTest, NoKeptPasswordIsTheSessionsOwnFailureAndAConnectedServerIsListedAndChanged)
{
    const QString root = ftp.rootDir;
    QDir().mkpath(root + QStringLiteral("/pub"));
    // Opening for writing creates an empty file; the temporary object closes it at the end of the
    // statement.
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        QFile(root + QStringLiteral("/pub/") + QLatin1StringView(name)).open(QIODevice::WriteOnly);
    // Gives connect_server a window to work in, so the failure below is about the sign-in.
    // forgetServer finds it again for the cleanup.
    WindowOpener::openBrowser(platform::fileUrl(platform::homeFolderPath()));

    // Nothing in the keyring: the server refuses the sign-in, in its own words.
    const CoworkResult refused = callTool(QStringLiteral("connect_server"), {{QStringLiteral("server"), "files"}});
    ASSERT_FALSE(refused);
    // 530 is the FTP reply for not being logged in, so the error passes on what the server said.
    // The server is also found by its name in small letters.
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("530"))) << qPrintable(refused.error().message);
    EXPECT_FALSE(refused.error().message.contains(QString::fromLatin1(PyFtpServer::password)));
    // The failed sign-in must not leave the server marked as connected.
    EXPECT_EQ(callTool(QStringLiteral("list_servers"))->array().first().member(QStringLiteral("connected"))->boolean(), false);

    // The person signs in themselves.
    QCoro::Task<RemoteSessionRegistry::ShownLocation> connecting =
        RemoteSessionRegistry::shared().connect(server, QString::fromLatin1(PyFtpServer::password), [](const QUrl &) {});
    // The password goes straight to the session registry, as the person's own sign-in would, and
    // not through a tool. The tools then work over that session.
    const RemoteSessionRegistry::ShownLocation shown = finish(std::move(connecting));
    ASSERT_TRUE(shown) << shown.error().debugDescription().toStdString();
    EXPECT_EQ(callTool(QStringLiteral("list_servers"))->array().first().member(QStringLiteral("connected"))->boolean(), true);

    // Two of the three files, so the total taken from the whole folder differs from the number of
    // items returned and the listing counts as truncated.
    const CoworkResult listed = callTool(QStringLiteral("list_server_folder"), {{QStringLiteral("url"), at(QStringLiteral("/pub"))}, {QStringLiteral("limit"), 2}});
    ASSERT_TRUE(listed) << text(listed);
    EXPECT_EQ(member(listed, "total"), CoworkValue(qint64(onServer(QStringLiteral("/pub")).size())));
    EXPECT_EQ(member(listed, "truncated"), CoworkValue(true));
    EXPECT_EQ(member(listed, "items").array().size(), 2);

    const CoworkResult made = callTool(QStringLiteral("create_server_folder"), {{QStringLiteral("parent"), at(QStringLiteral("/pub"))}, {QStringLiteral("name"), "made"}});
    ASSERT_TRUE(made) << text(made);
    const CoworkResult renamed = callTool(QStringLiteral("rename_on_server"), {{QStringLiteral("url"), at(QStringLiteral("/pub/a.txt"))}, {QStringLiteral("new_name"), "z.txt"}});
    ASSERT_TRUE(renamed) << text(renamed);
    // The path rule holds on ftp as it does on sftp. The presenter would have said yes, so the
    // refusal comes from reading the url.
    EXPECT_EQ(errorOf(callTool(QStringLiteral("create_server_folder"), {{QStringLiteral("parent"), at(QStringLiteral("/pub/.."))}, {QStringLiteral("name"), "up"}})),
              CoworkServerLocation::refusal());
    // z.txt stands in the place of a.txt, the new folder is there, and the other two files are as
    // they were.
    EXPECT_EQ(onServer(QStringLiteral("/pub")), (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("made"), QStringLiteral("z.txt")}));
    // The top still holds pub alone, so no folder called up was made there by way of the dots.
    EXPECT_EQ(onServer(QStringLiteral("/")), QStringList{QStringLiteral("pub")});
}

} // namespace
} // namespace wf::test
