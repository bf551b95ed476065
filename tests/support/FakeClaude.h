#pragma once

// A stand-in Claude for tests of adding Wrenfold to it: a "claude-desktop" shell script that
// records each start's pid and waits, its desktop entry, and a wrenfold-mcp to register. Built
// on RecordingApps, whose sandboxed data folder and PATH it fills.

#include "platform/ConnectorPaths.h"
#include "platform/MimeApplications.h"
#include "support/RecordingApps.h"

#include <QtCore/QFile>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace wf::test {

class FakeClaude : public RecordingApps
{
protected:
    QString configHome = tree.dir(QStringLiteral("config"));
    QString server;

    void SetUp() override
    {
        RecordingApps::SetUp();
        env.set("XDG_CONFIG_HOME", configHome);
        server = executable(QStringLiteral("libexec/wrenfold/wrenfold-mcp"), "#!/bin/sh\nexit 0\n");
        platform::setConnectorExecutableForTesting(server);
    }
    void TearDown() override
    {
        for (const pid_t pid : startedPids())
            ::kill(pid, SIGKILL);
        platform::setConnectorExecutableForTesting(QString());
        RecordingApps::TearDown();
    }

    QString configPath() const { return configHome + QStringLiteral("/Claude/claude_desktop_config.json"); }

    QString executable(const QString &relative, const QByteArray &text)
    {
        const QString path = tree.file(relative, text);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        return path;
    }

    /// Claude's program, in `bin`, which becomes the whole PATH; with `ignoreQuit`, one that
    /// shrugs off SIGTERM. Each start appends its pid to the record "claude-pids". Named
    /// "claude-desktop" it is found on PATH; tests that run it give it a name of this process's
    /// own, so that tests running side by side never see (or stop) each other's Claude.
    QString installProgram(bool ignoreQuit = false, const QString &name = QStringLiteral("claude-desktop"))
    {
        env.set("PATH", bin);
        const QByteArray trap = ignoreQuit ? "trap '' TERM\n" : "";
        return executable(QStringLiteral("bin/") + name,
                          "#!/bin/sh\n" + trap + "echo $$ >> '" + QFile::encodeName(records) + "/claude-pids'\n"
                              + "while :; do /bin/sleep 0.05; done\n");
    }
    /// A program of this process's own name and a desktop entry that names it Claude's (by its
    /// window class).
    void installClaude(bool ignoreQuit = false)
    {
        const QString program = installProgram(ignoreQuit, QStringLiteral("claude-%1").arg(::getpid()));
        tree.file(QStringLiteral("data/applications/claude-desktop.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Claude\nExec=\"%1\" %U\nStartupWMClass=Claude\n")
                      .arg(program)
                      .toUtf8());
        platform::MimeApplications::shared().reload();
    }

    QList<pid_t> startedPids() const
    {
        QFile file(records + QStringLiteral("/claude-pids"));
        QList<pid_t> pids;
        if (!file.open(QIODevice::ReadOnly))
            return pids;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                pids.append(pid_t(line.toLong()));
        }
        return pids;
    }
};

} // namespace wf::test
