// The connector socket with real programs on the other end: wf_cowork_peer standing in for
// wrenfold-mcp (made the expected executable by copying it where the test says the app ships
// it), python3 and socat as strangers, another user through setpriv, and a fake /proc for what
// no real process can show.

#include "connector/CoworkApproval.h"
#include "connector/CoworkConnector.h"
#include "connector/CoworkPeer.h"
#include "connector/CoworkTools.h"
#include "platform/ConnectorPaths.h"
#include "platform/DefaultsStore.h"
#include "platform/MimeApplications.h"
#include "platform/ProcessTable.h"
#include "platform/TimeSource.h"

#include "support/DesktopSandbox.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>
#include <QtNetwork/QLocalSocket>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

const QString kPeerProgram = QStringLiteral(WF_BINARY_DIR "/bin/wf_cowork_peer");
constexpr char kLog[] = "com.fenwickery.wrenfold.cowork";

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QString copyProgram(const QString &to, mode_t mode = 0755)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    QFile::copy(kPeerProgram, to);
    ::chmod(QFile::encodeName(to).constData(), mode);
    return to;
}

/// A scripted presenter: it records each prompt and keeps its answer for the test to give.
struct ScriptedWindows {
    struct Shown {
        CoworkPrompt prompt;
        std::function<void(CoworkPromptAnswer)> answer;
        QPointer<QObject> window;
    };
    QList<Shown> shown;

    void install()
    {
        CoworkApproval::setPresenter([this](const CoworkPrompt &prompt, std::function<void(CoworkPromptAnswer)> answer) -> QObject * {
            auto *window = new QObject;
            shown.append({prompt, std::move(answer), window});
            return window;
        });
    }
    void answer(int index, bool allowed, bool dontAsk = false) { shown[index].answer(CoworkPromptAnswer{allowed, dontAsk}); }
};

/// A client program on the connector socket, fed and read as it runs.
class Client
{
public:
    Client(const QString &program, const QStringList &arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    void send(const QByteArray &bytes) { m_process.write(bytes); }
    void endInput() { m_process.closeWriteChannel(); }
    /// The reply lines read so far (without "connected" and "closed").
    QList<QByteArray> replies()
    {
        m_out += m_process.readAllStandardOutput();
        QList<QByteArray> lines;
        for (const QByteArray &line : m_out.split('\n')) {
            if (line.startsWith('{'))
                lines << line;
        }
        return lines;
    }
    bool waitForReplies(int count, int timeoutMs = 30000)
    {
        return waitUntil([&] { return replies().size() >= count; }, timeoutMs);
    }
    bool waitForEnd(int timeoutMs = 30000)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QByteArray output()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
};

/// Who the peers of these tests are started by: the test program itself, unless the test runs
/// inside an application's own unit.
std::optional<QString> expectedLauncher()
{
    if (const auto group = platform::ProcessTable::controlGroup(::getpid())) {
        if (const auto id = CoworkPeer::desktopIdOfControlGroup(*group)) {
            if (const auto app = platform::MimeApplications::shared().application(*id))
                return app->name;
        }
    }
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

CoworkPeer::Identity peerIdentity(const QString &path)
{
    return CoworkPeer::Identity{QStringLiteral("com.fenwickery.wrenfold.mcp"), {}, path, expectedLauncher()};
}

QString errorOf(const QByteArray &line)
{
    return QJsonDocument::fromJson(line).object().value(QStringLiteral("error")).toString();
}

class CoworkConnectorTest : public ::testing::Test
{
protected:
    TempTree tree;
    ScopedEnvironment environment;
    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    ScriptedWindows windows;
    QString shipped; ///< where the app expects wrenfold-mcp
    std::unique_ptr<CoworkConnector> connector;
    int runs = 0;

    void SetUp() override
    {
        QDir().mkpath(tree(QStringLiteral("run")));
        ::chmod(QFile::encodeName(tree(QStringLiteral("run"))).constData(), 0700);
        environment.set("XDG_RUNTIME_DIR", tree(QStringLiteral("run")));
        platform::DefaultsStore::setShared(&defaults);
        shipped = copyProgram(tree(QStringLiteral("libexec/wrenfold/wrenfold-mcp")));
        platform::setConnectorExecutableForTesting(shipped);
        CoworkApproval::shared().setTimeSourceForTesting(time);
        windows.install();
        CoworkTools::uninstallAllForTesting();
        CoworkTools::install(QStringLiteral("list_shelf"), [this](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> {
            ++runs;
            co_return CoworkValue(QStringLiteral("shelf %1").arg(runs));
        });
        connector = std::make_unique<CoworkConnector>();
    }
    void TearDown() override
    {
        connector.reset();
        CoworkApproval::shared().refuseWaiting();
        CoworkApproval::shared().forgetAnswers();
        CoworkApproval::setPresenter({});
        CoworkApproval::shared().setTimeSourceForTesting(nullptr);
        CoworkTools::uninstallAllForTesting();
        platform::setConnectorExecutableForTesting({});
        platform::ProcessTable::setProcRootForTesting({});
        platform::DefaultsStore::setShared(nullptr);
    }

    QString socketPath() const { return connector->socketPath(); }
    std::unique_ptr<Client> peer(const QString &program = {}, const QStringList &more = {})
    {
        return std::make_unique<Client>(program.isEmpty() ? shipped : program, QStringList{socketPath()} + more);
    }
    static QByteArray request(const QString &id, const QString &tool = QStringLiteral("list_shelf"))
    {
        return QStringLiteral("{\"id\":\"%1\",\"tool\":\"%2\",\"arguments\":{}}\n").arg(id, tool).toUtf8();
    }
    bool waitForPrompts(int count) { return waitUntil([&] { return windows.shown.size() >= count; }, 30000); }
};

TEST_F(CoworkConnectorTest, TheSocketIsPrivateAndGoesWithTheSwitch)
{
    defaults.setBool(QString::fromLatin1(CoworkConnector::kSettingKey), true);
    CoworkConnector &shared = CoworkConnector::shared();
    shared.syncWithSetting();
    ASSERT_TRUE(shared.isListening());
    const QString path = platform::connectorSocketPath();
    EXPECT_EQ(path, tree(QStringLiteral("run/wrenfold/cowork.sock")));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(tree(QStringLiteral("run/wrenfold"))), 0700u);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // Allowed once; off and on again asks again.
    auto first = std::make_unique<Client>(shipped, QStringList{path});
    first->send(request(QStringLiteral("a")));
    first->endInput();
    ASSERT_TRUE(waitForPrompts(1));
    windows.answer(0, true);
    ASSERT_TRUE(first->waitForReplies(1));
    defaults.setBool(QString::fromLatin1(CoworkConnector::kSettingKey), false);
    shared.syncWithSetting();
    EXPECT_FALSE(shared.isListening());
    EXPECT_FALSE(QFileInfo::exists(path));
    defaults.setBool(QString::fromLatin1(CoworkConnector::kSettingKey), true);
    shared.syncWithSetting();
    auto second = std::make_unique<Client>(shipped, QStringList{path});
    second->send(request(QStringLiteral("b")));
    second->endInput();
    ASSERT_TRUE(waitForPrompts(2)) << "the answer of the first run is forgotten";
    windows.answer(1, true);
    ASSERT_TRUE(second->waitForReplies(1));
    defaults.setBool(QString::fromLatin1(CoworkConnector::kSettingKey), false);
    shared.syncWithSetting();
}

TEST_F(CoworkConnectorTest, EachRefusalReachesTheCallerAndNothingItSentIsRun)
{
    connector->start();
    ASSERT_TRUE(connector->isListening());
    const QString elsewhere = copyProgram(tree(QStringLiteral("elsewhere/wrenfold-mcp")));
    struct Case {
        const char *name;
        std::function<std::unique_ptr<Client>()> start;
        QString refusal;
    };
    const QString python = QStringLiteral("import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\n"
                                          "s.sendall(b'{\"id\":\"p\",\"tool\":\"list_shelf\",\"arguments\":{}}\\n')\n"
                                          "print(s.makefile().readline(), end='')\n");
    // A peer that ends its sending side before it reads, as "echo … | socat" does.
    const QString halfClosed = QStringLiteral("import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\n"
                                              "s.sendall(b'{\"id\":\"h\",\"tool\":\"list_shelf\",\"arguments\":{}}\\n')\n"
                                              "s.shutdown(socket.SHUT_WR)\n"
                                              "print(s.makefile().readline(), end='')\n");
    const Case cases[] = {
        {"python3", [&] { return std::make_unique<Client>(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), python, socketPath()}); },
         CoworkPeer::notOursText(1)},
        {"python3 with its sending side closed",
         [&] { return std::make_unique<Client>(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), halfClosed, socketPath()}); },
         CoworkPeer::notOursText(1)},
        {"socat",
         [&] {
             auto client = std::make_unique<Client>(QStringLiteral("socat"), QStringList{QStringLiteral("-"), QStringLiteral("UNIX-CONNECT:") + socketPath()});
             client->send(request(QStringLiteral("s")));
             return client;
         },
         CoworkPeer::notOursText(1)},
        {"a copy elsewhere",
         [&] {
             auto client = peer(elsewhere);
             client->send(request(QStringLiteral("c")));
             return client;
         },
         CoworkPeer::notOursText(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (QString(QLatin1String(c.name)) == u"socat" && !hasProgram(QStringLiteral("socat")))
            continue;
        LogCapture log(kLog);
        std::unique_ptr<Client> client = c.start();
        ASSERT_TRUE(client->waitForReplies(1)) << client->output().constData();
        EXPECT_EQ(client->replies().first(), CoworkConnector::refusalLine(c.refusal).trimmed());
        EXPECT_EQ(log.count("refused a caller: "), 1);
    }
    // The file the app ships, made writable by others: it cannot vouch for anything.
    {
        LogCapture log(kLog);
        ::chmod(QFile::encodeName(shipped).constData(), 0757);
        auto client = peer();
        client->send(request(QStringLiteral("w")));
        ASSERT_TRUE(client->waitForReplies(1)) << client->output().constData() << log.lines().join(u'\n').toStdString()
                                               << client->process().readAllStandardError().constData();
        EXPECT_EQ(errorOf(client->replies().first()), CoworkPeer::connectorUncheckedText());
        ::chmod(QFile::encodeName(shipped).constData(), 0755);
        // A folder above it that others may write lets them swap the file.
        ::chmod(QFile::encodeName(tree(QStringLiteral("libexec"))).constData(), 0777);
        auto swapped = peer();
        swapped->send(request(QStringLiteral("f")));
        ASSERT_TRUE(swapped->waitForReplies(1));
        EXPECT_EQ(errorOf(swapped->replies().first()), CoworkPeer::connectorUncheckedText());
        ::chmod(QFile::encodeName(tree(QStringLiteral("libexec"))).constData(), 0755);
    }
    // A peer gone before it is looked at: the kernel still names its pid, /proc no longer
    // shows its program. Nothing is asked, the app carries on.
    {
        LogCapture log(kLog);
        auto gone = peer({}, {QStringLiteral("--quit-at-once")});
        // Blocking here keeps the app from taking the connection until the peer has ended.
        ASSERT_TRUE(gone->process().waitForFinished(30000));
        ASSERT_TRUE(waitUntil([&] { return log.count("refused a caller: ") == 1; }, 30000));
        const QString line = log.lines().filter(QStringLiteral("refused a caller")).value(0);
        EXPECT_TRUE(line.contains(CoworkPeer::noProcessText()) || line.contains(CoworkPeer::unreadableText())) << line.toStdString();
    }
    EXPECT_EQ(runs, 0) << "no request of a refused peer ran";
    EXPECT_TRUE(windows.shown.isEmpty());
    EXPECT_TRUE(connector->isListening());
    EXPECT_TRUE(waitUntil([&] { return connector->connectionCount() == 0; }, 30000));
}

TEST_F(CoworkConnectorTest, APeerTracedAfterItWasLetInIsRefusedItsNextRequestAndLetGo)
{
    connector->start();
    auto client = peer();
    client->send(request(QStringLiteral("A")));
    ASSERT_TRUE(waitForPrompts(1));
    windows.answer(0, true);
    ASSERT_TRUE(client->waitForReplies(1));
    EXPECT_EQ(runs, 1);

    // Another program of the user attaches to the peer, which (unlike wrenfold-mcp) allows it.
    QProcess tracer;
    tracer.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_ptrace_peer"), {QStringLiteral("hold"), QString::number(client->process().processId())});
    ASSERT_TRUE(waitUntil([&] { return tracer.canReadLine() || tracer.state() == QProcess::NotRunning; }, 30000));
    const QByteArray attached = tracer.readLine().trimmed();
    if (attached != "attached")
        GTEST_SKIP() << "this system lets no program attach to another of its user: " << attached.toStdString();
    const auto untrace = qScopeGuard([&] {
        tracer.kill();
        tracer.waitForFinished(10000);
    });

    client->send(request(QStringLiteral("B")));
    ASSERT_TRUE(client->waitForReplies(2));
    EXPECT_EQ(errorOf(client->replies().at(1)), CoworkPeer::tracedText());
    EXPECT_EQ(runs, 1) << "nothing ran for the traced peer";
    EXPECT_TRUE(client->waitForEnd()) << "the connection ended";
    EXPECT_TRUE(client->output().contains("closed"));
}

TEST_F(CoworkConnectorTest, APidReusedBetweenTheReadsIsRefused)
{
    // A fake /proc whose start time changes between the first and the last read.
    TempTree proc;
    proc.file(QStringLiteral("stat"), QByteArray("btime ") + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "\n");
    proc.symlink(QStringLiteral("300/exe"), shipped);
    const QByteArray early = "300 (wrenfold-mcp) S 1 300 300 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 100 1 1\n";
    proc.file(QStringLiteral("300/stat"), early);
    proc.file(QStringLiteral("300/status"), "Name:\twrenfold-mcp\nTracerPid:\t0\nUid:\t1000\t1000\t1000\t1000\n");
    platform::ProcessTable::setProcRootForTesting(proc.path());
    // Only the test's reads see the change: the start time moves while the check runs.
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        int i = 0;
        while (!stop) {
            QFile file(proc(QStringLiteral("300/stat.new")));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("300 (wrenfold-mcp) S 1 300 300 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 ") + QByteArray::number(100 + (++i % 2)) + " 1 1\n");
            file.close();
            ::rename(QFile::encodeName(proc(QStringLiteral("300/stat.new"))).constData(), QFile::encodeName(proc(QStringLiteral("300/stat"))).constData());
        }
    });
    bool sawCode3 = false;
    for (int attempt = 0; attempt < 2000 && !sawCode3; ++attempt) {
        const CoworkPeer::Trust trust = CoworkPeer::verify(300, ::getuid());
        sawCode3 = trust.refusal == CoworkPeer::notOursText(3);
        if (!sawCode3) {
            EXPECT_TRUE(trust.trusted() || trust.refusal == CoworkPeer::noIdentityText()) << trust.refusal.toStdString();
        }
    }
    stop = true;
    changer.join();
    EXPECT_TRUE(sawCode3);
    // Steady, the same process is trusted; started long before its file changed, it is not.
    proc.file(QStringLiteral("300/stat"), early);
    proc.file(QStringLiteral("stat"), "btime 1767000000\n");
    const CoworkPeer::Trust steady = CoworkPeer::verify(300, ::getuid());
    EXPECT_EQ(steady.refusal, CoworkPeer::notOursText(2)) << "started in 1970 and a day, before the file was made";
    proc.file(QStringLiteral("stat"), QByteArray("btime ") + QByteArray::number(QDateTime::currentSecsSinceEpoch()) + "\n");
    const CoworkPeer::Trust fresh = CoworkPeer::verify(300, ::getuid());
    ASSERT_TRUE(fresh.trusted()) << fresh.refusal.toStdString();
    EXPECT_EQ(fresh.identity->identifier, QStringLiteral("com.fenwickery.wrenfold.mcp"));
    EXPECT_EQ(fresh.identity->teamID, QString());
    EXPECT_EQ(fresh.identity->path, shipped);
    // Traced by another program, or with no status to tell: not trusted.
    proc.file(QStringLiteral("300/status"), "Name:\twrenfold-mcp\nTracerPid:\t4321\n");
    EXPECT_EQ(CoworkPeer::verify(300, ::getuid()).refusal, CoworkPeer::tracedText());
    EXPECT_TRUE(CoworkPeer::isTraced(300));
    proc.file(QStringLiteral("300/status"), "Name:\twrenfold-mcp\n");
    EXPECT_EQ(CoworkPeer::verify(300, ::getuid()).refusal, CoworkPeer::noIdentityText());
    EXPECT_EQ(CoworkPeer::verify(300, ::getuid() + 1).refusal, CoworkPeer::otherUserText());
    EXPECT_EQ(CoworkPeer::verify(0, ::getuid()).refusal, CoworkPeer::noProcessText());
    EXPECT_EQ(CoworkPeer::verify(301, ::getuid()).refusal, CoworkPeer::unreadableText());
}

TEST_F(CoworkConnectorTest, AnotherUserCannotReachTheSocket)
{
    if (!hasProgram(QStringLiteral("setpriv")) || ::getuid() != 0)
        GTEST_SKIP() << "needs root and setpriv to act as another user";
    NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << nobody.skipReason().toStdString();
    const QString python = QStringLiteral("import socket,sys\ns=socket.socket(socket.AF_UNIX)\n"
                                          "try:\n s.connect(sys.argv[1])\nexcept OSError as e:\n print('errno', e.errno)\n sys.exit(0)\n"
                                          "s.sendall(b'x\\n')\nprint(s.makefile().readline(), end='')\n");
    const auto asNobody = [&](const QString &path) {
        return std::make_unique<Client>(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                                               QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"),
                                                                               QStringLiteral("-c"), python, path});
    };
    // The real place: the private folder keeps the other user out before the socket does.
    environment.set("XDG_RUNTIME_DIR", nobody.folder());
    {
        LogCapture log(kLog);
        connector->start();
        ASSERT_TRUE(connector->isListening());
        auto client = asNobody(socketPath());
        ASSERT_TRUE(client->waitForEnd());
        EXPECT_EQ(client->output().trimmed(), QByteArray("errno ") + QByteArray::number(EACCES))
            << client->process().readAllStandardError().constData();
        EXPECT_EQ(connector->connectionCount(), 0);
        EXPECT_EQ(log.count("refused a caller"), 0) << "the app saw nothing";
        connector->stop();
    }
    // A socket anyone may reach: the credentials refuse the stranger.
    {
        connector->setSocketPathForTesting(nobody.folder() + QStringLiteral("/open.sock"), 0666);
        connector->start();
        ASSERT_TRUE(connector->isListening());
        auto client = asNobody(socketPath());
        ASSERT_TRUE(client->waitForEnd());
        EXPECT_EQ(client->output().trimmed(), CoworkConnector::refusalLine(CoworkPeer::otherUserText()).trimmed())
            << client->process().readAllStandardError().constData();
        connector->stop();
    }
}

TEST_F(CoworkConnectorTest, StartingFindsWhatLiesAtThePath)
{
    const QString path = platform::connectorSocketPath();
    {
        // A live listener: the second one leaves it alone, and the first refuses the probe.
        LogCapture log(kLog);
        connector->start();
        CoworkConnector second;
        second.start();
        EXPECT_FALSE(second.isListening());
        EXPECT_EQ(log.count("another Wrenfold is already listening; leaving its socket alone"), 1);
        EXPECT_TRUE(waitUntil([&] { return log.count("refused a caller: ") == 1; }, 30000));
        EXPECT_TRUE(QFileInfo::exists(path));
        connector->stop();
    }
    {
        // A stale socket of an earlier run is replaced.
        const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(stale);
        connector->start();
        EXPECT_TRUE(connector->isListening());
        connector->stop();
    }
    {
        // Anything else stays, and the connector stays off.
        LogCapture log(kLog);
        tree.file(QStringLiteral("run/wrenfold/cowork.sock"), "mine");
        connector->start();
        EXPECT_FALSE(connector->isListening());
        EXPECT_EQ(log.count("socket path is taken by something that is not a socket"), 1);
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("mine"));
    }
    {
        // A run-time folder too deep for an address.
        LogCapture log(kLog);
        QString deep = tree.path();
        while (deep.size() < 110)
            deep += QStringLiteral("/d");
        deep.truncate(110);
        QDir().mkpath(deep);
        environment.set("XDG_RUNTIME_DIR", deep);
        CoworkConnector far;
        far.start();
        EXPECT_FALSE(far.isListening());
        EXPECT_EQ(log.count("socket path too long"), 1);
    }
}

TEST_F(CoworkConnectorTest, RequestsAreAnsweredInTurnAndTheirToolsListed)
{
    connector->start();
    auto client = peer();
    // Two requests in one write, then nineteen more and a line that is no request.
    client->send(request(QStringLiteral("1")) + request(QStringLiteral("2")));
    ASSERT_TRUE(waitForPrompts(1));
    EXPECT_EQ(windows.shown[0].prompt.title, CoworkApproval::prompt(peerIdentity(shipped), 0).title);
    windows.answer(0, true);
    ASSERT_TRUE(client->waitForReplies(2));
    QList<QByteArray> replies = client->replies();
    EXPECT_EQ(QJsonDocument::fromJson(replies[0]).object().value(QStringLiteral("id")).toString(), QStringLiteral("1"));
    EXPECT_EQ(QJsonDocument::fromJson(replies[1]).object().value(QStringLiteral("id")).toString(), QStringLiteral("2"));
    QByteArray more;
    for (int i = 3; i <= 20; ++i)
        more += request(QString::number(i));
    more += request(QStringLiteral("21"), QStringLiteral("no_such_tool")) + "not json\n";
    client->send(more);
    ASSERT_TRUE(client->waitForReplies(22));
    replies = client->replies();
    EXPECT_EQ(errorOf(replies[21]), QStringLiteral("That is not a request Wrenfold understands."));
    EXPECT_EQ(runs, 20);
    const QStringList recent = connector->recent();
    ASSERT_EQ(recent.size(), 20);
    EXPECT_EQ(recent.first(), QStringLiteral("no_such_tool"));
    EXPECT_EQ(recent.count(QStringLiteral("list_shelf")), 19);

    // A line that never ends closes the connection without a reply.
    client->send(QByteArray(CoworkLineReader::kMaxPending + 10, 'x'));
    ASSERT_TRUE(client->waitForEnd(60000));
    EXPECT_EQ(client->replies().size(), 22);
    EXPECT_TRUE(client->output().endsWith("closed\n"));
}

TEST_F(CoworkConnectorTest, APeerThatGoesAwayMidRequestLeavesTheAppRunning)
{
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    bool finished = false;
    CoworkTools::install(QStringLiteral("list_favorites"), [release, &finished](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> {
        QFuture<void> waiting = release->future();
        co_await waiting;
        finished = true;
        co_return CoworkValue(QStringLiteral("late"));
    });
    connector->start();
    CoworkApproval::shared().forgetAnswers();
    auto client = peer({}, {QStringLiteral("--close-after-input")});
    client->send(request(QStringLiteral("slow"), QStringLiteral("list_favorites")));
    ASSERT_TRUE(waitForPrompts(1));
    windows.answer(0, true);
    ASSERT_TRUE(waitUntil([&] { return connector->recent().contains(QStringLiteral("list_favorites")); }, 30000));
    client->endInput();
    ASSERT_TRUE(client->waitForEnd());
    release->finish();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return connector->connectionCount() == 0; }, 30000));
    EXPECT_TRUE(connector->isListening());
}

// QLocalSocket itself writes with a plain write(2): a peer gone before its reply would end
// the app with SIGPIPE. The connector's replies do not.
TEST_F(CoworkConnectorTest, AReplyToAPeerThatWentAwayEndsNothing)
{
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    bool finished = false;
    CoworkTools::install(QStringLiteral("list_favorites"), [release, &finished](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> {
        QFuture<void> waiting = release->future();
        co_await waiting;
        finished = true;
        co_return CoworkValue(QString(200000, u'x'));
    });
    // The default action of SIGPIPE, which ends the process, for the whole test.
    struct sigaction previous {};
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &fallback, &previous);
    const auto restore = qScopeGuard([&] { ::sigaction(SIGPIPE, &previous, nullptr); });
    connector->start();
    auto client = peer({}, {QStringLiteral("--close-after-input")});
    client->send(request(QStringLiteral("big"), QStringLiteral("list_favorites")));
    ASSERT_TRUE(waitForPrompts(1));
    windows.answer(0, true);
    ASSERT_TRUE(waitUntil([&] { return connector->recent().contains(QStringLiteral("list_favorites")); }, 30000));
    client->endInput();
    ASSERT_TRUE(client->waitForEnd());
    // The app has not yet seen the peer go: the reply is written into a closed connection.
    release->finish();
    ASSERT_TRUE(waitUntil([&] { return finished; }, 30000));
    EXPECT_TRUE(waitUntil([&] { return connector->connectionCount() == 0; }, 30000));
    EXPECT_TRUE(connector->isListening());
}

TEST_F(CoworkConnectorTest, SwitchingOffClosesOpenConnectionsAndAnswersWaitingOnesNo)
{
    connector->start();
    auto served = peer();
    served->send(request(QStringLiteral("a")));
    ASSERT_TRUE(waitForPrompts(1));
    windows.answer(0, true);
    ASSERT_TRUE(served->waitForReplies(1));
    // A second program waits for its answer.
    const QString other = copyProgram(tree(QStringLiteral("libexec/wrenfold/other")));
    Q_UNUSED(other);
    CoworkApproval::shared().forgetAnswers();
    auto waiting = peer();
    waiting->send(request(QStringLiteral("b")));
    ASSERT_TRUE(waitForPrompts(2));
    QPointer<QObject> window = windows.shown[1].window;
    connector->stop();
    ASSERT_TRUE(served->waitForEnd());
    EXPECT_TRUE(served->output().endsWith("closed\n"));
    ASSERT_TRUE(waiting->waitForEnd());
    EXPECT_EQ(waiting->replies().size(), 0) << "nothing waiting is served";
    EXPECT_EQ(CoworkApproval::shared().pendingCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }, 30000)) << "its window closed";
}

TEST_F(CoworkConnectorTest, OneAnswerPerProgramAndRunSharedByWhoeverWaits)
{
    connector->start();
    LogCapture log(kLog);
    auto one = peer();
    auto two = peer();
    one->send(request(QStringLiteral("1")));
    two->send(request(QStringLiteral("2")));
    ASSERT_TRUE(waitUntil([&] { return CoworkApproval::shared().pendingCount() == 1 && log.count("refused") == 0 && windows.shown.size() == 1; }, 30000));
    // Both connections wait on the one window.
    EXPECT_EQ(windows.shown.size(), 1);
    EXPECT_TRUE(windows.shown[0].prompt.detail.startsWith(QStringLiteral("wrenfold-mcp, process ")));
    windows.answer(0, true);
    ASSERT_TRUE(one->waitForReplies(1));
    ASSERT_TRUE(two->waitForReplies(1));
    EXPECT_EQ(log.count("approval for wrenfold-mcp: 1"), 1);
    // A later connection of the same program is served without asking.
    auto three = peer();
    three->send(request(QStringLiteral("3")));
    ASSERT_TRUE(three->waitForReplies(1));
    EXPECT_EQ(windows.shown.size(), 1);

    // Declined: refused now, and at once later.
    CoworkApproval::shared().forgetAnswers();
    auto four = peer();
    four->send(request(QStringLiteral("4")));
    ASSERT_TRUE(waitForPrompts(2));
    windows.answer(1, false);
    ASSERT_TRUE(four->waitForReplies(1));
    EXPECT_EQ(errorOf(four->replies().first()), CoworkApproval::declinedText(peerIdentity(shipped)));
    auto five = peer();
    five->send(request(QStringLiteral("5")));
    ASSERT_TRUE(five->waitForReplies(1));
    EXPECT_EQ(windows.shown.size(), 2);

    // Two minutes without an answer: refused; the late answer decides the next connection.
    CoworkApproval::shared().forgetAnswers();
    auto six = peer();
    six->send(request(QStringLiteral("6")));
    ASSERT_TRUE(waitForPrompts(3));
    time->advanceBy(CoworkApproval::kWait);
    ASSERT_TRUE(six->waitForReplies(1));
    EXPECT_EQ(errorOf(six->replies().first()), CoworkApproval::declinedText(peerIdentity(shipped)));
    windows.answer(2, true);
    auto seven = peer();
    seven->send(request(QStringLiteral("7")));
    ASSERT_TRUE(seven->waitForReplies(1));
    EXPECT_TRUE(QJsonDocument::fromJson(seven->replies().first()).object().value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(windows.shown.size(), 3);
}

TEST(CoworkApprovalPrompt, TheKeyAndTitleFollowTheLauncher)
{
    CoworkPeer::Identity claude{QStringLiteral("com.fenwickery.wrenfold.mcp"), {}, QStringLiteral("/opt/wrenfold/libexec/wrenfold/wrenfold-mcp"),
                                QStringLiteral("Claude")};
    EXPECT_EQ(CoworkApproval::key(claude), QStringLiteral("/opt/wrenfold/libexec/wrenfold/wrenfold-mcp|Claude"));
    const CoworkPrompt named = CoworkApproval::prompt(claude, 1234);
    EXPECT_EQ(named.title, QStringLiteral("Let Claude use Wrenfold?"));
    EXPECT_EQ(named.detail, QStringLiteral("wrenfold-mcp, process 1234"));
    EXPECT_EQ(named.waitingText, QStringLiteral("Claude is waiting for your answer in Wrenfold"));
    EXPECT_EQ(named.subtitle, QStringLiteral("It can open and read folders, and move, copy, rename, tag or trash files."));
    EXPECT_EQ(named.note, QStringLiteral("Asked again next time you open Wrenfold."));
    claude.launcher.reset();
    EXPECT_EQ(CoworkApproval::key(claude), QStringLiteral("/opt/wrenfold/libexec/wrenfold/wrenfold-mcp|"));
    EXPECT_EQ(CoworkApproval::prompt(claude, 1).title, QStringLiteral("Let an unknown program use Wrenfold?"));
    EXPECT_EQ(CoworkApproval::prompt(claude, 1).waitingText, QStringLiteral("A program is waiting for your answer in Wrenfold"));
}

TEST(CoworkPeerLauncher, ControlGroupsNameTheirDesktopEntries)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-4321.scope", QStringLiteral("org.gnome.Terminal.desktop")},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-a1b2c3.scope", QStringLiteral("org.kde.konsole.desktop")},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-com.anthropic.Claude-99.scope", QStringLiteral("com.anthropic.Claude.desktop")},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-claude@12ab.service", QStringLiteral("claude.desktop")},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-google\\x2dchrome-77.scope", QStringLiteral("google-chrome.desktop")},
        {"/user.slice/user-1000.slice/session-2.scope", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto &[group, id] : cases)
        EXPECT_EQ(CoworkPeer::desktopIdOfControlGroup(QString::fromLatin1(group)), id) << group;
}

TEST(CoworkPeerLauncher, TheWalkSkipsShellsAndNamesTheFirstApplication)
{
    DesktopSandbox desktop;
    desktop.application(desktop.userApplications(), QStringLiteral("org.kde.konsole.desktop"), {}, {},
                        QStringLiteral("StartupWMClass=konsole\n"));
    // Its "Name=" is the id; a real entry's would read "Konsole".
    DesktopSandbox::write(desktop.userApplications() + QStringLiteral("/org.kde.konsole.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
    platform::MimeApplications::shared().reload();
    TempTree proc;
    platform::ProcessTable::setProcRootForTesting(proc.path());
    const auto process = [&](int pid, int parent, const char *name, const QString &program) {
        proc.file(QStringLiteral("%1/stat").arg(pid), QByteArray::number(pid) + " (" + name + ") S " + QByteArray::number(parent)
                                                          + " 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 500 1 1\n");
        proc.symlink(QStringLiteral("%1/exe").arg(pid), proc.file(QStringLiteral("programs/") + program));
    };
    process(10, 1, "systemd", QStringLiteral("systemd"));
    process(20, 10, "konsole", QStringLiteral("konsole"));
    process(21, 20, "bash", QStringLiteral("bash"));
    process(22, 21, "wrenfold-mcp", QStringLiteral("wrenfold-mcp"));
    process(30, 10, "claude-x", QStringLiteral("claude-x"));
    process(31, 30, "node", QStringLiteral("node"));
    process(32, 31, "wrenfold-mcp", QStringLiteral("wrenfold-mcp"));
    process(40, 1, "bash", QStringLiteral("bash"));
    process(41, 40, "wrenfold-mcp", QStringLiteral("wrenfold-mcp"));
    process(51, 10, "wrenfold-mcp", QStringLiteral("wrenfold-mcp"));
    EXPECT_EQ(CoworkPeer::launcher(22), QStringLiteral("Konsole"));
    EXPECT_EQ(CoworkPeer::launcher(32), QStringLiteral("claude-x"));
    EXPECT_EQ(CoworkPeer::launcher(41), std::nullopt) << "up to pid 1";
    EXPECT_EQ(CoworkPeer::launcher(51), std::nullopt) << "the user's service manager";
    // The unit comes first when the peer has one of an application's.
    proc.file(QStringLiteral("41/cgroup"), "0::/user.slice/user-0.slice/user@0.service/app.slice/app-org.kde.konsole-1.scope\n");
    EXPECT_EQ(CoworkPeer::launcher(41), QStringLiteral("Konsole"));
    platform::ProcessTable::setProcRootForTesting({});
    platform::MimeApplications::shared().reload();
}

TEST(CoworkPeerSession, TheLabelIsTheStartOfTheRunToTheSecond)
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted(10000));
    const pid_t pid = pid_t(sleeper.processId());
    const std::optional<QString> label = CoworkPeer::sessionLabel(pid);
    ASSERT_TRUE(label);
    const QStringList parts = label->split(u'-');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QString::number(pid));
    const ProcessResult ps = run(QStringLiteral("ps"), {QStringLiteral("-o"), QStringLiteral("lstart="), QStringLiteral("-p"), QString::number(pid)});
    const QDateTime started = QLocale::c().toDateTime(QString::fromUtf8(ps.out).simplified(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    ASSERT_TRUE(started.isValid()) << ps.out.constData();
    EXPECT_EQ(parts[1].toLongLong(), started.toSecsSinceEpoch());
    EXPECT_LT(parts[2].toLongLong(), 1'000'000);
    sleeper.kill();
    sleeper.waitForFinished(10000);
    EXPECT_EQ(CoworkPeer::sessionLabel(pid), std::nullopt);
}

} // namespace
} // namespace wf::test
