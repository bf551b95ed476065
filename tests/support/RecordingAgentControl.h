#pragma once

#include "rules/BackgroundTidy.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace wf::test {

/// A control of the background agent that starts, stops and signals nothing: what every test
/// process has unless a test installs another, so that no test starts a real agent (the test
/// program itself) by accident. Its executable is the built app, which exists.
inline BackgroundTidy::AgentControl inertAgentControl()
{
    BackgroundTidy::AgentControl control;
    control.executable = QStringLiteral(WF_APP_PATH);
    control.isRunning = [] { return false; };
    control.start = [] {};
    control.stop = [] {};
    control.startApp = [](const QStringList &, const QString &) {};
    return control;
}

/// Records what the app asks of the agent, for as long as it lives: "isRunning", "start",
/// "stop", and the app's own starts with their arguments and token. `running` is the answer
/// to "is it running", and start and stop set it.
class RecordingAgentControl
{
public:
    struct AppStart {
        QStringList arguments;
        QString activationToken;
    };
    QStringList calls;
    QList<AppStart> appStarts;
    bool running = false;

    explicit RecordingAgentControl(const QString &executable = QStringLiteral(WF_APP_PATH))
    {
        BackgroundTidy::AgentControl control;
        control.executable = executable;
        control.isRunning = [this] {
            calls << QStringLiteral("isRunning");
            return running;
        };
        control.start = [this] {
            calls << QStringLiteral("start");
            running = true;
        };
        control.stop = [this] {
            calls << QStringLiteral("stop");
            running = false;
        };
        control.startApp = [this](const QStringList &arguments, const QString &token) { appStarts.append({arguments, token}); };
        BackgroundTidy::setAgentControlForTesting(control);
    }
    /// Puts the inert control back and takes away an entry the test's registration wrote in
    /// the sandbox, so that the next test starts with none.
    ~RecordingAgentControl()
    {
        BackgroundTidy::setAgentControlForTesting(inertAgentControl());
        QFile::remove(BackgroundTidy::agentEntryPath());
    }
    RecordingAgentControl(const RecordingAgentControl &) = delete;
    RecordingAgentControl &operator=(const RecordingAgentControl &) = delete;

    QStringList take() { return std::exchange(calls, {}); }
};

} // namespace wf::test
