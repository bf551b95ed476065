#pragma once

// Timing helpers shared by the benchmarks that compare the app with a shell command.

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QString>

#include <algorithm>
#include <vector>

namespace wf::bench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

/// Runs `command` under sh with its output thrown away; the wall time in ms.
inline double timeShell(const QString &command)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    shell.waitForFinished(-1);
    return msSince(timer);
}

} // namespace wf::bench
