// The built wrenfold-mcp driven over its standard input and output, against the app's real
// connector in this process: a real socket in a private run-time folder, the peer check of
// the real executable, and tools scripted through CoworkTools.

#include "mcp-server/McpServer.h"
#include "mcp-server/McpClient.h"

#include "mcp-server/McpAppFixture.h"

#include "connector/CoworkPeer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {
namespace {

using McpConnectorTest = McpAppFixture;

TEST_F(McpConnectorTest, InitializeNegotiatesTheVersionAndNamesTheServer)
{
    McpClient client(kServer);
    struct Case {
        const char *name;
        QJsonObject params;
        QString expected;
    };
    const Case cases[] = {
        {"a supported older version", {{QStringLiteral("protocolVersion"), QStringLiteral("2024-11-05")}}, QStringLiteral("2024-11-05")},
        {"the middle one", {{QStringLiteral("protocolVersion"), QStringLiteral("2025-03-26")}}, QStringLiteral("2025-03-26")},
        {"a future version", {{QStringLiteral("protocolVersion"), QStringLiteral("2099-01-01")}}, QStringLiteral("2025-06-18")},
        {"a number", {{QStringLiteral("protocolVersion"), 5}}, QStringLiteral("2025-06-18")},
        {"no params", {}, QStringLiteral("2025-06-18")},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = client.call(++id, QStringLiteral("initialize"), c.params);
        EXPECT_EQ(reply.value(QStringLiteral("jsonrpc")).toString(), u"2.0");
        EXPECT_EQ(reply.value(QStringLiteral("id")).toInt(), id);
        const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
        EXPECT_EQ(result.value(QStringLiteral("protocolVersion")).toString(), c.expected);
        EXPECT_EQ(result.value(QStringLiteral("serverInfo")).toObject(),
                  (QJsonObject{{QStringLiteral("name"), QStringLiteral("wrenfold")}, {QStringLiteral("title"), QStringLiteral("Wrenfold")},
                               {QStringLiteral("version"), QStringLiteral(WF_VERSION)}}));
        EXPECT_EQ(result.value(QStringLiteral("capabilities")).toObject(),
                  (QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}));
        const QString instructions = result.value(QStringLiteral("instructions")).toString();
        EXPECT_EQ(instructions.split(u'\n').size(), 17);
        EXPECT_TRUE(instructions.contains(u"Nothing on this computer is deleted permanently."));
        EXPECT_FALSE(instructions.contains(u"Mac"));
    }
    EXPECT_TRUE(connector->recent().isEmpty()) << "initialize never reaches the app";
}

TEST_F(McpConnectorTest, ToolResultsReachTheAssistantAsTheAppGaveThem)
{
    McpClient client(kServer);
    struct Case {
        const char *name;
        QString tool;
        std::function<CoworkResult()> answer;
        bool isError;
        QString text;
        std::optional<QJsonObject> structured;
    };
    const QByteArray unordered = R"({"zeta":1,"alpha":{"b":[1,"x/y"],"a":null},"mid":"é"})";
    const Case cases[] = {
        {"an object out of order", QStringLiteral("list_shelf"), [&] { return CoworkResult(valueOf(unordered)); }, false,
         QStringLiteral(R"({"alpha":{"a":null,"b":[1,"x/y"]},"mid":"é","zeta":1})"),
         QJsonDocument::fromJson(unordered).object()},
        {"a string is quoted", QStringLiteral("list_favorites"), [] { return CoworkResult(CoworkValue(QStringLiteral("a \"b\""))); }, false,
         QStringLiteral(R"("a \"b\"")"), std::nullopt},
        {"null", QStringLiteral("list_workspaces"), [] { return CoworkResult(CoworkValue()); }, false, QStringLiteral("null"), std::nullopt},
        {"a number", QStringLiteral("list_clouds"), [] { return CoworkResult(valueOf("42")); }, false, QStringLiteral("42"), std::nullopt},
        {"an array", QStringLiteral("list_rules"), [] { return CoworkResult(valueOf("[3,{\"b\":1,\"a\":2}]")); }, false,
         QStringLiteral(R"([3,{"a":2,"b":1}])"), std::nullopt},
        {"a failure with its message", QStringLiteral("list_servers"),
         [] { return CoworkResult(std::unexpected(CoworkError{QStringLiteral("That folder is gone.")})); }, true,
         QStringLiteral("That folder is gone."), std::nullopt},
    };
    for (const Case &c : cases)
        script(c.tool, c.answer);
    ASSERT_EQ(client.call(1, QStringLiteral("initialize")).value(QStringLiteral("id")).toInt(), 1);
    int id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject arguments{{QStringLiteral("path"), QStringLiteral("/tmp/a b")}, {QStringLiteral("n"), 3}, {QStringLiteral("odd"), QJsonArray{true}}};
        received.clear();
        const QJsonObject result = client.callTool(++id, c.tool, arguments);
        EXPECT_EQ(result.value(QStringLiteral("isError")).toBool(), c.isError);
        ASSERT_TRUE(result.value(QStringLiteral("isError")).isBool());
        EXPECT_EQ(textOf(result), c.text);
        EXPECT_EQ(result.value(QStringLiteral("content")).toArray().size(), 1);
        EXPECT_EQ(result.value(QStringLiteral("content")).toArray().at(0).toObject().value(QStringLiteral("type")).toString(), u"text");
        EXPECT_EQ(result.contains(QStringLiteral("structuredContent")), c.structured.has_value());
        if (c.structured) {
            EXPECT_EQ(result.value(QStringLiteral("structuredContent")).toObject(), *c.structured);
        }
        ASSERT_EQ(received.size(), 1);
        EXPECT_EQ(QJsonDocument::fromJson(CoworkValue(received.first()).toJsonText().value_or("")).object(), arguments)
            << "the arguments reach the tool unchanged";
    }
    EXPECT_EQ(prompts, 1) << "the program was allowed once, and its one connection was kept";
    EXPECT_EQ(connector->connectionCount(), 1);
}

TEST_F(McpConnectorTest, CallsThatNeverReachTheApp)
{
    script(QStringLiteral("list_shelf"), [] { return CoworkResult(CoworkValue()); });
    McpClient client(kServer);
    // No id: a notification, answered by nothing and run nowhere.
    client.send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("method"), QStringLiteral("tools/call")},
                 {QStringLiteral("params"), QJsonObject{{QStringLiteral("name"), QStringLiteral("list_shelf")}}}});
    client.send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), QJsonValue::Null},
                 {QStringLiteral("method"), QStringLiteral("tools/call")},
                 {QStringLiteral("params"), QJsonObject{{QStringLiteral("name"), QStringLiteral("list_shelf")}}}});
    struct Case {
        const char *name;
        QJsonObject params;
        QString text;
    };
    const Case cases[] = {
        {"an unknown tool", {{QStringLiteral("name"), QStringLiteral("nope")}}, QStringLiteral("Wrenfold has no tool called nope.")},
        {"letter case counts", {{QStringLiteral("name"), QStringLiteral("List_Shelf")}}, QStringLiteral("Wrenfold has no tool called List_Shelf.")},
        {"a name that hides characters", {{QStringLiteral("name"), QStringLiteral("nope\u202Eevil\u200B")}},
         QStringLiteral("Wrenfold has no tool called nope\\u202Eevil\\u200B.")},
        {"no name", {}, QStringLiteral("Wrenfold has no tool called that.")},
        {"a name that is not a string", {{QStringLiteral("name"), 7}}, QStringLiteral("Wrenfold has no tool called that.")},
        {"a request too large for the app",
         {{QStringLiteral("name"), QStringLiteral("create_file")},
          {QStringLiteral("arguments"), QJsonObject{{QStringLiteral("name"), QStringLiteral("big.txt")},
                                                    {QStringLiteral("text"), QString(1536 * 1024, u'x')}}}},
         McpServer::tooLargeText()},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject reply = client.call(++id, QStringLiteral("tools/call"), c.params);
        EXPECT_EQ(reply.value(QStringLiteral("id")).toInt(), id) << "the first reply answers the first request";
        const QJsonObject result = reply.value(QStringLiteral("result")).toObject();
        EXPECT_TRUE(result.value(QStringLiteral("isError")).toBool());
        EXPECT_EQ(textOf(result), c.text);
        EXPECT_FALSE(result.contains(QStringLiteral("structuredContent")));
    }
    EXPECT_TRUE(connector->recent().isEmpty()) << connector->recent().join(u',').toStdString();
    EXPECT_EQ(prompts, 0) << "nothing connected";
}

TEST_F(McpConnectorTest, IdsComeBackAsTheyWereSent)
{
    McpClient client(kServer);
    client.sendRaw("{\"jsonrpc\":\"2.0\",\"id\":\"abc/é\",\"method\":\"ping\"}\n"
                   "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}\r\n"
                   "\n"
                   "{\"jsonrpc\":\"2.0\",\"id\":-3,\"method\":\"wrenfold/unknown\"}\n"
                   "[{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"ping\"}]\n"
                   "{\"jsonrpc\":\"2.0\",\"id\":9}\n"
                   "{\"jsonrpc\":\"2.0\",\"id\":10,\"result\":{}}\n"
                   "{\"jsonrpc\":\"2.0\",\"id\":11,\"method\":\"ping\"}");
    client.endInput();
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.process().exitCode(), 0);
    const QList<QByteArray> lines = client.lines();
    const QList<QByteArray> expected{
        R"({"id":"abc/é","jsonrpc":"2.0","result":{}})",
        R"({"id":7,"jsonrpc":"2.0","result":{}})",
        R"({"error":{"code":-32601,"message":"Method not found: wrenfold/unknown"},"id":-3,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32600,"message":"Invalid Request"},"id":9,"jsonrpc":"2.0"})",
        R"({"id":11,"jsonrpc":"2.0","result":{}})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(McpConnectorTest, ACopyElsewhereIsRefusedAndTheAssistantReadsWhy)
{
    script(QStringLiteral("list_shelf"), [] { return CoworkResult(CoworkValue()); });
    const QString copy = tree(QStringLiteral("elsewhere/wrenfold-mcp"));
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(kServer, copy));
    ::chmod(QFile::encodeName(copy).constData(), 0755);
    McpClient client(copy);
    const QJsonObject result = client.callTool(1, QStringLiteral("list_shelf"));
    EXPECT_TRUE(result.value(QStringLiteral("isError")).toBool());
    EXPECT_EQ(textOf(result), CoworkPeer::notOursText(1));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(prompts, 0);

    // The shipped one is trusted.
    McpClient shipped(kServer);
    const QJsonObject allowed = shipped.callTool(2, QStringLiteral("list_shelf"));
    EXPECT_FALSE(allowed.value(QStringLiteral("isError")).toBool()) << textOf(allowed).toStdString();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(McpConnectorTest, AProgramThePersonDidNotAllowReadsSoOnEveryCall)
{
    script(QStringLiteral("list_shelf"), [] { return CoworkResult(CoworkValue()); });
    allowPrograms = false;
    McpClient client(kServer);
    for (int id = 1; id <= 6; ++id) {
        SCOPED_TRACE(id);
        const QJsonObject result = client.callTool(id, QStringLiteral("list_shelf"));
        EXPECT_TRUE(result.value(QStringLiteral("isError")).toBool());
        EXPECT_TRUE(textOf(result).startsWith(QStringLiteral("The person at the computer did not allow "))) << textOf(result).toStdString();
    }
    EXPECT_TRUE(received.isEmpty()) << "nothing ran";
    EXPECT_EQ(prompts, 1) << "asked once in this run of the app";
}

const QString kPtracePeer = QStringLiteral(WF_BINARY_DIR "/bin/wf_ptrace_peer");

TEST_F(McpConnectorTest, ATracedConnectorIsRefusedAndTheAssistantReadsWhy)
{
    script(QStringLiteral("list_shelf"), [] { return CoworkResult(CoworkValue()); });
    // Traced from before its start, as a debugger starts a program: the way in that is left
    // once wrenfold-mcp refuses a later attach.
    McpClient traced(kPtracePeer, QProcessEnvironment::systemEnvironment(), {QStringLiteral("run"), kServer});
    const QJsonObject refused = traced.callTool(1, QStringLiteral("list_shelf"));
    EXPECT_TRUE(refused.value(QStringLiteral("isError")).toBool());
    EXPECT_EQ(textOf(refused), CoworkPeer::tracedText());
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(prompts, 0) << "nobody is asked about a traced program";

    McpClient untraced(kServer);
    const QJsonObject allowed = untraced.callTool(2, QStringLiteral("list_shelf"));
    EXPECT_FALSE(allowed.value(QStringLiteral("isError")).toBool()) << textOf(allowed).toStdString();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(McpConnectorTest, NoOtherProgramOfTheSameUserCanAttachToTheConnector)
{
    // Root may attach to anything: as root the programs run as nobody instead.
    QStringList asUser;
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "needs setpriv to run the programs as a user other than root";
        asUser = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    }
    const auto start = [&](QProcess &process, QStringList words) {
        words = asUser + words;
        process.setProgram(words.takeFirst());
        process.setArguments(words);
        process.start();
        return process.waitForStarted(10000);
    };
    const auto attachTo = [&](qint64 pid) {
        QProcess attacher;
        if (!start(attacher, {kPtracePeer, QStringLiteral("attach"), QString::number(pid)}) || !attacher.waitForFinished(30000))
            return QString();
        return QString::fromUtf8(attacher.readAllStandardOutput()).trimmed();
    };
    const auto kill = [](QProcess &process) {
        process.kill();
        process.waitForFinished(10000);
    };

    // A program of the user that allows it can be attached to here...
    QProcess sleeper;
    ASSERT_TRUE(start(sleeper, {QStringLiteral("sleep"), QStringLiteral("600")}));
    const QString control = attachTo(sleeper.processId());
    kill(sleeper);
    if (control != u"attached")
        GTEST_SKIP() << "this system lets no program attach to another of its user: " << control.toStdString();

    // ...and wrenfold-mcp, once it has started (its /proc entries then belong to root), cannot.
    QProcess server;
    ASSERT_TRUE(start(server, {kServer}));
    const QString proc = QStringLiteral("/proc/%1").arg(server.processId());
    const auto started = [&] {
        QFile commandLine(proc + QStringLiteral("/cmdline"));
        return commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').value(0) == QFile::encodeName(kServer)
            && QFileInfo(proc + QStringLiteral("/status")).ownerId() == 0;
    };
    EXPECT_TRUE(waitUntil(started, 30000));
    EXPECT_TRUE(attachTo(server.processId()).startsWith(u"refused:"));
    EXPECT_EQ(server.state(), QProcess::Running);
    kill(server);
}

TEST_F(McpConnectorTest, TheEndOfInputEndsTheProgram)
{
    McpClient client(kServer);
    ASSERT_EQ(client.call(1, QStringLiteral("ping")).value(QStringLiteral("id")).toInt(), 1);
    client.endInput();
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.process().exitCode(), 0);
}

} // namespace
} // namespace wf::test
