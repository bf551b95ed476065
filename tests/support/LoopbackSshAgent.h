#pragma once

#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

namespace wf::test {

// A real ssh-agent of the test's own, listening on a socket in the test's temporary folder, and
// ssh-add pointed at it. The person's agent (SSH_AUTH_SOCK of the test's environment) is never
// asked. The agent stops when the fixture goes.
class LoopbackSshAgent
{
public:
    QString skipReason;

    LoopbackSshAgent()
    {
        if (!hasProgram(QStringLiteral("ssh-agent")) || !hasProgram(QStringLiteral("ssh-add"))) {
            skipReason = QStringLiteral("needs ssh-agent and ssh-add");
            return;
        }
        m_socket = m_tree(QStringLiteral("agent.sock"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("SSH_AUTH_SOCK"));
        environment.remove(QStringLiteral("SSH_AGENT_PID"));
        m_agent.setProcessEnvironment(environment);
        m_agent.setProcessChannelMode(QProcess::MergedChannels);
        m_agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), m_socket});
        // The socket's file appears before the agent listens on it: ready once ssh-add reaches
        // it (exit 1 is an agent with no keys, 2 no agent).
        const auto answers = [&] {
            const int code = sshAdd({QStringLiteral("-l")}).exitCode;
            return code == 0 || code == 1;
        };
        if (!m_agent.waitForStarted(10000)
            || !waitUntil([&] { return m_agent.state() == QProcess::NotRunning || (QFileInfo(m_socket).exists() && answers()); },
                          30000)
            || m_agent.state() == QProcess::NotRunning)
            skipReason = QStringLiteral("ssh-agent did not start: ") + QString::fromUtf8(m_agent.readAll());
    }

    ~LoopbackSshAgent()
    {
        if (m_agent.state() != QProcess::NotRunning) {
            m_agent.terminate();
            if (!m_agent.waitForFinished(10000)) {
                m_agent.kill();
                m_agent.waitForFinished(10000);
            }
        }
    }

    LoopbackSshAgent(const LoopbackSshAgent &) = delete;
    LoopbackSshAgent &operator=(const LoopbackSshAgent &) = delete;

    QString socketPath() const { return m_socket; }

    /// ssh-add with these arguments, talking to this agent only, never prompting.
    ProcessResult sshAdd(const QStringList &arguments) const
    {
        return run(QStringLiteral("env"), QStringList{QStringLiteral("-u"), QStringLiteral("SSH_ASKPASS"), QStringLiteral("-u"),
                                                       QStringLiteral("DISPLAY"), QStringLiteral("SSH_AUTH_SOCK=") + m_socket,
                                                       QStringLiteral("ssh-add")}
                                               + arguments);
    }

private:
    TempTree m_tree;
    QString m_socket;
    QProcess m_agent;
};

} // namespace wf::test
