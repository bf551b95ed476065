#pragma once

// What the git benchmarks share: running git in a fixture repository, writing its files, and
// waiting on the GUI thread while events run.

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace wf::bench {

/// Processes events, 5 ms at a time, until `done` holds.
inline void spinUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

/// Runs git in `root`; whether it succeeded.
inline bool git(const QString &root, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(root);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

inline void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

/// git's settings for the fixture repositories: no system configuration, a fixed author.
inline void useFixtureGitIdentity()
{
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("GIT_AUTHOR_NAME", "Bench");
    qputenv("GIT_AUTHOR_EMAIL", "bench@example.invalid");
    qputenv("GIT_COMMITTER_NAME", "Bench");
    qputenv("GIT_COMMITTER_EMAIL", "bench@example.invalid");
}

} // namespace wf::bench
