#include "mcp-server/McpServer.h"

#include "mcp-server/CoworkCatalog.h"
#include "mcp-server/McpInfo.h"
#include "mcp-server/McpJson.h"
#include "mcp-server/McpLineReader.h"
#include "platform/SafeNames.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;

} // namespace

const QStringList &McpServer::supportedProtocolVersions()
{
    static const QStringList versions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"), QStringLiteral("2024-11-05")};
    return versions;
}

QString McpServer::serverInstructions()
{
    static const QStringList lines{
        QStringLiteral("Wrenfold is the file manager on this computer. These tools act in the person's own Wrenfold windows, so they watch every change as it happens."),
        QString(),
        QStringLiteral("How to work:"),
        QStringLiteral("- Start with get_current_view when the request says \"this folder\", \"these files\" or \"what I have selected\"."),
        QStringLiteral("- Paths are absolute. \"~\" is accepted. Read a folder with list_folder before reorganizing it; never guess file names."),
        QStringLiteral("- Prefer these tools over shell commands for moving, copying, renaming, tagging and trashing: what they do registers in Wrenfold's Undo, a shell command does not."),
        QStringLiteral("- Nothing on this computer is deleted permanently. trash moves items to the Trash, where they can be put back."),
        QStringLiteral("- Every result says whether the change can be undone. undo takes back the most recent change in the front window."),
        QStringLiteral("- A name that already exists at the destination makes Wrenfold ask the person what to do; the result reports how many items actually went through."),
        QStringLiteral("- Wrenfold asks the person before each change unless they allowed that kind of change; a refusal is their answer, so do not try the same change again."),
        QStringLiteral("- System folders (/, /usr, /etc and the other top-level folders, the home folder itself and its standard folders such as Documents and .config) cannot be moved, renamed or trashed."),
        QStringLiteral("- Workspaces: for \"set me up for project X\", create one workspace with the project's folders as tabs, its servers, and its Favorites, then add any rules to the folders themselves. Nobody but the person can delete a workspace."),
        QStringLiteral("- Shared links: a link is the key to its file. Give it only to whoever the person named, and never list links nobody asked about."),
        QStringLiteral("- Clouds: cloud drives synced to this computer are ordinary folders; find them with list_clouds. Copying a file in uploads it, trashing it removes it from the cloud as well."),
        QStringLiteral("- Rules: suggest a rule when the person asks for something to keep happening (\"always\", \"every time\"). Check with preview_rules before run_rules. Nobody but the person can delete a rule."),
        QStringLiteral("- Servers: FTP and SFTP items are addressed by URL (sftp://user@host:22/path) and only the server tools work on them. Connect with connect_server first. Nothing on a server can be undone. delete_on_server removes for good, so use it only for items the person named, and expect them to confirm it in Wrenfold."),
        QStringLiteral("- For a large reorganization, say what you plan to do before doing it, then work folder by folder."),
    };
    return lines.join(u'\n');
}

QString McpServer::notAnsweringText()
{
    return QStringLiteral("Wrenfold is not answering. Open Wrenfold, go to Settings, Dev Tools and turn on \"Let Claude use Wrenfold\", then try again.");
}

QString McpServer::stoppedAnsweringText()
{
    return QStringLiteral("Wrenfold stopped answering during that; check before trying again.");
}

QString McpServer::tooLargeText()
{
    return QStringLiteral("That request is too large for Wrenfold (more than 1 MiB).");
}

McpServer::McpServer(AppLink &link)
    : m_link(link)
{
}

QByteArray McpServer::resultLine(const QJsonValue &id, const QJsonObject &result)
{
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("result"), result},
                         })
        .toJson(QJsonDocument::Compact);
}

QByteArray McpServer::errorLine(const QJsonValue &id, int code, const QString &message, const QJsonValue &data)
{
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!data.isUndefined())
        error.insert(QStringLiteral("data"), data);
    return QJsonDocument(QJsonObject{
                             {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                             {QStringLiteral("id"), id},
                             {QStringLiteral("error"), error},
                         })
        .toJson(QJsonDocument::Compact);
}

QByteArray McpServer::overlongReply()
{
    return errorLine(QJsonValue::Null, kParseError, QStringLiteral("Parse error"), QStringLiteral("The line is longer than 4 MiB."));
}

std::optional<QByteArray> McpServer::replyTo(const QByteArray &line)
{
    if (line.isEmpty())
        return std::nullopt;
    // Invalid UTF-8 becomes U+FFFD before the JSON is read.
    const std::optional<QJsonObject> message = mcp::objectOf(QString::fromUtf8(line).toUtf8());
    if (!message)
        return errorLine(QJsonValue::Null, kParseError, QStringLiteral("Parse error"));
    return handleMessage(*message);
}

std::optional<QByteArray> McpServer::handleMessage(const QJsonObject &message)
{
    const QJsonValue id = message.value(QStringLiteral("id"));
    // A notification, or an answer sent to us: nothing to reply, nothing to run.
    if (id.isUndefined() || id.isNull())
        return std::nullopt;
    const QJsonValue method = message.value(QStringLiteral("method"));
    if (!method.isString()) {
        if (message.contains(QStringLiteral("result")) || message.contains(QStringLiteral("error")))
            return std::nullopt;
        // A request its client waits on: it gets an answer, not silence.
        return errorLine(id, kInvalidRequest, QStringLiteral("Invalid Request"));
    }
    const QJsonValue paramsValue = message.value(QStringLiteral("params"));
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();
    const QString name = method.toString();
    if (name == QLatin1String("initialize"))
        return resultLine(id, initializeResult(params));
    if (name == QLatin1String("ping"))
        return resultLine(id, QJsonObject());
    if (name == QLatin1String("tools/list"))
        return resultLine(id, QJsonObject{{QStringLiteral("tools"), CoworkCatalog::toolsList()}});
    if (name == QLatin1String("tools/call"))
        return resultLine(id, callTool(params));
    return errorLine(id, kMethodNotFound, QStringLiteral("Method not found: ") + name);
}

QJsonObject McpServer::initializeResult(const QJsonObject &params)
{
    const QJsonValue requested = params.value(QStringLiteral("protocolVersion"));
    const QString version = requested.isString() && supportedProtocolVersions().contains(requested.toString())
                                ? requested.toString()
                                : supportedProtocolVersions().first();
    return QJsonObject{
        {QStringLiteral("protocolVersion"), version},
        {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("tools"), QJsonObject{{QStringLiteral("listChanged"), false}}}}},
        {QStringLiteral("serverInfo"), QJsonObject{
                                           {QStringLiteral("name"), QStringLiteral("wrenfold")},
                                           {QStringLiteral("title"), QStringLiteral("Wrenfold")},
                                           {QStringLiteral("version"), QString::fromUtf8(mcp::kServerVersion)},
                                       }},
        {QStringLiteral("instructions"), serverInstructions()},
    };
}

QJsonObject McpServer::toolResult(const QString &text, bool isError, const std::optional<QJsonObject> &structured)
{
    QJsonObject result{
        {QStringLiteral("content"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}}}},
        {QStringLiteral("isError"), isError},
    };
    if (structured)
        result.insert(QStringLiteral("structuredContent"), *structured);
    return result;
}

QJsonObject McpServer::callTool(const QJsonObject &params)
{
    const QJsonValue name = params.value(QStringLiteral("name"));
    const CoworkCatalog::Tool *tool = name.isString() ? CoworkCatalog::tool(name.toString()) : nullptr;
    if (!tool) {
        const QString called = name.isString() ? platform::escapedText(name.toString()) : QStringLiteral("that");
        return toolResult(QStringLiteral("Wrenfold has no tool called ") + called + u'.', true);
    }
    const QJsonValue argumentsValue = params.value(QStringLiteral("arguments"));
    const QJsonObject arguments = argumentsValue.isObject() ? argumentsValue.toObject() : QJsonObject();
    const std::expected<QJsonObject, AppLink::Failure> reply = m_link.request(tool->name, arguments);
    if (!reply) {
        switch (reply.error()) {
        case AppLink::Failure::notAnswering:
            return toolResult(notAnsweringText(), true);
        case AppLink::Failure::stoppedAnswering:
            return toolResult(stoppedAnsweringText(), true);
        case AppLink::Failure::tooLarge:
            return toolResult(tooLargeText(), true);
        }
    }
    const QJsonValue ok = reply->value(QStringLiteral("ok"));
    if (ok.isBool() && ok.toBool()) {
        const QJsonValue result = reply->value(QStringLiteral("result"));
        const QString text = QString::fromUtf8(mcp::compactJson(result.isUndefined() ? QJsonValue() : result));
        return toolResult(text, false, result.isObject() ? std::optional(result.toObject()) : std::nullopt);
    }
    const QJsonValue error = reply->value(QStringLiteral("error"));
    return toolResult(error.isString() ? error.toString() : QStringLiteral("Wrenfold could not do that."), true);
}

void McpServer::writeLine(int output, QByteArray line)
{
    line.append('\n');
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t wrote = ::write(output, line.constData() + written, size_t(line.size() - written));
        if (wrote < 0 && errno == EINTR)
            continue;
        // The assistant closed its end: nobody reads our answers any more.
        if (wrote <= 0)
            ::_exit(1);
        written += wrote;
    }
}

int McpServer::run(int input, int output)
{
    mcp::McpLineReader reader;
    QByteArray buffer(65536, Qt::Uninitialized);
    auto answer = [&](const QList<mcp::McpLineReader::Line> &lines) {
        for (const mcp::McpLineReader::Line &line : lines) {
            if (line.overlong)
                writeLine(output, overlongReply());
            else if (std::optional<QByteArray> reply = replyTo(line.bytes))
                writeLine(output, std::move(*reply));
        }
    };
    while (true) {
        pollfd fds[2] = {{input, POLLIN, 0}, {output, 0, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Input first: what is left to read is still answered while it can be.
        if (fds[0].revents == 0) {
            if (fds[1].revents & (POLLERR | POLLHUP))
                ::_exit(1);
            continue;
        }
        const ssize_t got = ::read(input, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer(reader.append(QByteArrayView(buffer.constData(), got)));
    }
    answer(reader.finish());
    return 0;
}

} // namespace wf
