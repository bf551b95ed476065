// wrenfold-mcp as the official MCP client sees it: the TypeScript SDK's Client over its stdio
// transport starts the built program, against the app's real connector in this process. The
// client is installed by a ctest set-up step, which runs these tests (they are disabled in a
// plain run of this executable, where the client may be missing).

#include "mcp-server/McpAppFixture.h"
#include "mcp-server/McpServer.h"

#include "mcp-server/CoworkCatalog.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Build-time path of the folder that holds drive.mjs; node is also started in it.
const QString kClientDir = QStringLiteral(WF_MCP_SDK_CLIENT_DIR);

// Three processes take part: this one holds the app's connector, node runs the SDK client, and
// that client starts the server program. The connector can answer only while this process keeps
// handling events, which shapes how drive() waits.
class McpSdkClientTest : public McpAppFixture
{
protected:
    /// Runs the client's steps against `program`; one outcome per step.
    QList<QJsonObject> drive(const QString &program, const QJsonArray &steps)
    {
        QProcess node;
        node.setWorkingDirectory(kClientDir);
        // Only stdout carries outcomes, so stderr goes straight to the test's own log and can't
        // mix into the JSON lines.
        node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        node.start(QStringLiteral("node"), {kClientDir + QStringLiteral("/drive.mjs"), program,
                                            QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact))});
        EXPECT_TRUE(node.waitForStarted(10000));
        QByteArray out;
        // Polling keeps the app's side running while node works; a blocking waitForFinished()
        // would stall the connector that the server has to reach.
        EXPECT_TRUE(waitUntil([&] {
            out += node.readAllStandardOutput();
            return node.state() == QProcess::NotRunning;
        }, 120000));
        // Takes what was still unread when the wait ended, also when it ended by the timeout.
        out += node.readAllStandardOutput();
        EXPECT_EQ(node.exitCode(), 0);
        QList<QJsonObject> outcomes;
        // The driver prints one JSON object per line. The newline after the last one yields an
        // empty piece, which is skipped; a line that isn't JSON becomes an empty object and still
        // counts as an outcome.
        for (const QByteArray &line : out.split('\n')) {
            if (!line.isEmpty())
                outcomes << QJsonDocument::fromJson(line).object();
        }
        EXPECT_EQ(outcomes.size(), steps.size()) << out.constData();
        // A short run has already failed above. Padding with empty objects keeps the callers'
        // fixed indexes, such as outcomes[7], in range.
        while (outcomes.size() < steps.size())
            outcomes << QJsonObject();
        return outcomes;
    }
    // Builds one driver step: step("ping") gives {"do":"ping"}, and `more` adds the fields that
    // step needs. It is taken by value, so the caller's object stays as it was.
    static QJsonObject step(const char *what, QJsonObject more = {})
    {
        more.insert(QStringLiteral("do"), QString::fromLatin1(what));
        return more;
    }
    // An outcome without a "value" gives an empty object, so later checks fail on their comparison
    // and don't crash.
    static QJsonObject valueOf(const QJsonObject &outcome) { return outcome.value(QStringLiteral("value")).toObject(); }
    // Reads the first content item only; with no content each lookup falls through to an empty
    // string.
    static QString textOf(const QJsonObject &toolResult)
    {
        return toolResult.value(QStringLiteral("content")).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
    }
};

// All eight steps share one client session, and the outcomes are read by step index. Adding or
// moving a step shifts the indexes used below.
TEST_F(McpSdkClientTest, DISABLED_TheOfficialClientWorksWithTheServer)
{
    // Keys out of order at both levels, a null and a slash make the later checks of object and
    // text tell different things.
    const QByteArray unordered = R"({"zeta":[1,2],"alpha":"a/b","mid":{"y":true,"x":null}})";
    script(QStringLiteral("list_folder"), [&] { return CoworkResult(*CoworkValue::parse(unordered)); });
    // An error from the tool itself, which must come back as a tool result with isError and not as
    // a protocol error.
    script(QStringLiteral("list_shelf"), [] { return CoworkResult(std::unexpected(CoworkError{QStringLiteral("The Shelf is gone.")})); });
    const QJsonObject arguments{{QStringLiteral("path"), QStringLiteral("/tmp")}, {QStringLiteral("limit"), 5}};
    const QList<QJsonObject> outcomes = drive(kServer, {
        step("connect"),
        step("listTools"),
        step("callTool", {{QStringLiteral("name"), QStringLiteral("list_folder")}, {QStringLiteral("arguments"), arguments}}),
        step("callTool", {{QStringLiteral("name"), QStringLiteral("list_shelf")}}),
        step("callTool", {{QStringLiteral("name"), QStringLiteral("nope")}}),
        step("ping"),
        step("request", {{QStringLiteral("method"), QStringLiteral("wrenfold/unknown")}}),
        step("close"),
    });

    // The client offers its own newest version and takes our answer: initialize succeeded.
    const QJsonObject connected = valueOf(outcomes[0]);
    // Fatal, because without a connection no later outcome means anything.
    ASSERT_FALSE(outcomes[0].contains(QStringLiteral("error"))) << QJsonDocument(outcomes[0]).toJson().constData();
    EXPECT_EQ(connected.value(QStringLiteral("serverVersion")).toObject(),
              (QJsonObject{{QStringLiteral("name"), QStringLiteral("wrenfold")}, {QStringLiteral("title"), QStringLiteral("Wrenfold")},
                           {QStringLiteral("version"), QStringLiteral(WF_VERSION)}}));
    // The whole object is compared, so a capability added to the server fails here too.
    EXPECT_EQ(connected.value(QStringLiteral("capabilities")).toObject(),
              (QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}));
    EXPECT_TRUE(connected.value(QStringLiteral("instructions")).toString().contains(u"Nothing on this computer is deleted permanently."));

    // The list parsed under the client's own schema, in catalogue order.
    QStringList names;
    for (const QJsonValue &tool : valueOf(outcomes[1]).value(QStringLiteral("tools")).toArray())
        names << tool.toObject().value(QStringLiteral("name")).toString();
    QStringList catalogue;
    for (const CoworkCatalog::Tool &tool : CoworkCatalog::tools())
        catalogue << tool.name;
    // The fixed count catches what the comparison below can't, such as both lists being empty. It
    // changes with the catalogue.
    EXPECT_EQ(names.size(), 46);
    EXPECT_EQ(names, catalogue);
    // Every member the catalogue publishes came through the client's parsing, annotations too.
    const QJsonArray parsed = valueOf(outcomes[1]).value(QStringLiteral("tools")).toArray();
    const QJsonArray published = CoworkCatalog::toolsList();
    // The shorter length bounds the loop; a difference in size has already been reported by the
    // names.
    for (int i = 0; i < std::min(parsed.size(), published.size()); ++i) {
        const QJsonObject ours = published.at(i).toObject();
        const QJsonObject theirs = parsed.at(i).toObject();
        // Walks our keys only: a member the client dropped or altered fails, one it added doesn't.
        for (const QString &key : ours.keys())
            EXPECT_EQ(theirs.value(key), ours.value(key)) << ours.value(QStringLiteral("name")).toString().toStdString() << " " << key.toStdString();
    }

    const QJsonObject listed = valueOf(outcomes[2]);
    EXPECT_FALSE(listed.value(QStringLiteral("isError")).toBool());
    EXPECT_EQ(listed.value(QStringLiteral("structuredContent")).toObject(), QJsonDocument::fromJson(unordered).object());
    // The text is compared exactly: keys sorted at each level, array order kept, the slash
    // unescaped.
    EXPECT_EQ(textOf(listed), QStringLiteral(R"({"alpha":"a/b","mid":{"x":null,"y":true},"zeta":[1,2]})"));
    // Fatal, since received.first() below needs an entry. The call to "nope" must not add a third.
    ASSERT_EQ(received.size(), 2) << "list_folder, then list_shelf";
    EXPECT_EQ(QJsonDocument::fromJson(CoworkValue(received.first()).toJsonText().value_or("")).object(), arguments)
        << "the arguments reach the tool unchanged";

    const QJsonObject failed = valueOf(outcomes[3]);
    EXPECT_TRUE(failed.value(QStringLiteral("isError")).toBool());
    EXPECT_EQ(textOf(failed), u"The Shelf is gone.");

    const QJsonObject unknown = valueOf(outcomes[4]);
    EXPECT_TRUE(unknown.value(QStringLiteral("isError")).toBool());
    EXPECT_EQ(textOf(unknown), u"Wrenfold has no tool called nope.");
    // Newest first: list_shelf was called after list_folder.
    EXPECT_EQ(connector->recent(), (QStringList{QStringLiteral("list_shelf"), QStringLiteral("list_folder")}))
        << "the unknown tool never reached the app";

    EXPECT_FALSE(outcomes[5].contains(QStringLiteral("error"))) << "ping resolved";
    const QJsonObject thrown = outcomes[6].value(QStringLiteral("error")).toObject();
    // JSON-RPC's code for an unknown method. Unlike an unknown tool, this makes the client's
    // request reject, so it arrives under "error".
    EXPECT_EQ(thrown.value(QStringLiteral("code")).toInt(), -32601);
    EXPECT_TRUE(thrown.value(QStringLiteral("message")).toString().contains(u"Method not found: wrenfold/unknown"));

    // The end of its input ends the program by itself, before the client would send SIGTERM.
    const QJsonObject closed = valueOf(outcomes[7]);
    // Code 0 with a null signal means a normal exit; a process ended by a signal would report that
    // signal's name.
    EXPECT_EQ(closed.value(QStringLiteral("exited")).toObject(),
              (QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("signal"), QJsonValue::Null}}))
        << QJsonDocument(closed).toJson().constData();
}

TEST_F(McpSdkClientTest, DISABLED_ACopyWithNobodyListeningIsNotAnswered)
{
    // Stopped before the copy starts, so its tool call finds no listener.
    connector->stop();
    const QString copy = tree(QStringLiteral("plain/a/b/wrenfold-mcp"));
    // QFile::copy() doesn't create missing folders, and it fails if the target exists.
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(kServer, copy));
    ::chmod(QFile::encodeName(copy).constData(), 0755);
    const QList<QJsonObject> outcomes = drive(copy, {
        step("connect"),
        step("callTool", {{QStringLiteral("name"), QStringLiteral("list_shelf")}}),
        step("close"),
    });
    const QJsonObject result = valueOf(outcomes[1]);
    EXPECT_TRUE(result.value(QStringLiteral("isError")).toBool());
    EXPECT_EQ(textOf(result), McpServer::notAnsweringText());
}

} // namespace
} // namespace wf::test
