#pragma once

#include "mcp-server/AppLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace wf {

/// The Model Context Protocol on standard input and output: JSON-RPC 2.0, one object a line.
/// initialize, ping and tools/list are answered here; tools/call goes to the app through the
/// AppLink. One thread, one message at a time, replies in order.
class McpServer
{
public:
    static const QStringList &supportedProtocolVersions();
    static QString serverInstructions();
    static QString notAnsweringText();
    static QString stoppedAnsweringText();
    static QString tooLargeText();

    explicit McpServer(AppLink &link);

    /// Reads `input` to its end, writing each reply to `output`; the exit status (0). Ends
    /// the process with status 1 when `output` is gone.
    int run(int input = 0, int output = 1);

    /// The reply line (without its line feed) to one line of input, or nothing.
    std::optional<QByteArray> replyTo(const QByteArray &line);
    /// The reply to a line that was too long to read.
    static QByteArray overlongReply();

    /// The tool result of a tools/call's params.
    QJsonObject callTool(const QJsonObject &params);
    static QJsonObject initializeResult(const QJsonObject &params);
    static QJsonObject toolResult(const QString &text, bool isError, const std::optional<QJsonObject> &structured = std::nullopt);

private:
    std::optional<QByteArray> handleMessage(const QJsonObject &message);
    static QByteArray resultLine(const QJsonValue &id, const QJsonObject &result);
    static QByteArray errorLine(const QJsonValue &id, int code, const QString &message, const QJsonValue &data = QJsonValue::Undefined);
    static void writeLine(int output, QByteArray line);

    AppLink &m_link;
};

} // namespace wf
