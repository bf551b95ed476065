#pragma once

#include "support/TestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QJsonArray>

namespace wf::test {

/// A wrenfold-mcp process driven over its standard input and output, as an assistant drives it.
class McpClient
{
public:
    explicit McpClient(const QString &program, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                       const QStringList &arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~McpClient()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    void sendRaw(const QByteArray &bytes) { m_process.write(bytes); }
    void send(const QJsonObject &message) { sendRaw(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n'); }
    void endInput() { m_process.closeWriteChannel(); }

    /// The output lines read so far.
    QList<QByteArray> lines()
    {
        m_out += m_process.readAllStandardOutput();
        QList<QByteArray> all = m_out.split('\n');
        all.removeLast(); // the unfinished rest
        return all;
    }
    bool waitForLines(int count, int timeoutMs = 30000)
    {
        return waitUntil([&] { return lines().size() >= count; }, timeoutMs);
    }
    /// The reply to one request with `id`, waiting for it.
    QJsonObject call(int id, const QString &method, const QJsonObject &params = {})
    {
        const int before = int(lines().size());
        QJsonObject message{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}, {QStringLiteral("method"), method}};
        if (!params.isEmpty())
            message.insert(QStringLiteral("params"), params);
        send(message);
        if (!waitForLines(before + 1, 60000))
            return {};
        return QJsonDocument::fromJson(lines().at(before)).object();
    }
    /// The result of a tools/call.
    QJsonObject callTool(int id, const QString &name, const QJsonObject &arguments = {})
    {
        return call(id, QStringLiteral("tools/call"), {{QStringLiteral("name"), name}, {QStringLiteral("arguments"), arguments}})
            .value(QStringLiteral("result"))
            .toObject();
    }
    bool waitForEnd(int timeoutMs = 30000)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
};

inline QString textOf(const QJsonObject &toolResult)
{
    return toolResult.value(QStringLiteral("content")).toArray().at(0).toObject().value(QStringLiteral("text")).toString();
}

} // namespace wf::test
