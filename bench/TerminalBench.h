#pragma once

// What the terminal benchmarks share: the file they cat, the resident memory, the private X
// display of the drawing peers, and the peers' runs.

#include "BenchTiming.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>

#include <cstdio>
#include <optional>
#include <vector>

namespace wf::bench {

/// Lines of ordinary width with some variety, LF-ended, as a log or a source file would be.
inline bool writeTextFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i)
        block += "line " + QByteArray::number(i) + ": the quick brown fox jumps over the lazy dog, "
                 + QByteArray(i % 37, 'x') + '\n';
    for (qint64 written = 0; written < size; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return true;
}

/// A private X server for the drawing peers; stops it when done.
class PrivateDisplay
{
public:
    bool start()
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(10000))
            return false;
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && waited.elapsed() < 20000) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return false;
        m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
        return true;
    }
    ~PrivateDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

/// Runs a terminal program on `display` until it exits; the wall time in ms, none when it
/// could not run.
inline std::optional<double> timeOnDisplay(const QString &display, const QString &program, const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    if (!child.waitForStarted(10000) || !child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return msSince(timer);
}

/// The peers' times for `cat FILE` and whether our time `ourMs` met its goals against them:
/// `script`, then xterm and st on a private display when installed.
inline void comparePeers(const QString &file, double ourMs, double scriptGoal, double xtermGoal)
{
    std::vector<double> scripts;
    for (int i = 0; i < 3; ++i)
        scripts.push_back(timeShell(QStringLiteral("script -qc %1 /dev/null").arg(shellQuoted(QStringLiteral("cat ") + shellQuoted(file)))));
    const double scriptMs = median(scripts);
    std::printf("  script -qc cat:                      %8.0f ms   (%.2fx)\n", scriptMs, ourMs / scriptMs);
    char goal[64];
    std::snprintf(goal, sizeof goal, "at most %.1fx script", scriptGoal);
    verdict(goal, ourMs <= scriptGoal * scriptMs);

    const bool haveXterm = !QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty();
    QString st = QStandardPaths::findExecutable(QStringLiteral("stterm"));
    if (st.isEmpty())
        st = QStandardPaths::findExecutable(QStringLiteral("st"));
    if ((!haveXterm && st.isEmpty()) || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("  xterm and st: skipped (not installed, or no Xvfb)\n");
        return;
    }
    PrivateDisplay display;
    if (!display.start()) {
        std::printf("  xterm and st: skipped (Xvfb did not start)\n");
        return;
    }
    if (haveXterm) {
        const auto xtermMs = timeOnDisplay(display.display(), QStringLiteral("xterm"),
                                           {QStringLiteral("-geometry"), QStringLiteral("120x40"), QStringLiteral("-e"), QStringLiteral("cat"), file});
        if (xtermMs) {
            std::printf("  xterm -e cat:                        %8.0f ms   (%.3fx)\n", *xtermMs, ourMs / *xtermMs);
            std::snprintf(goal, sizeof goal, "at most %.2fx xterm", xtermGoal);
            verdict(goal, ourMs <= xtermGoal * *xtermMs);
        } else {
            std::printf("  xterm -e cat: did not run\n");
        }
    } else {
        std::printf("  xterm: skipped (not installed)\n");
    }
    if (!st.isEmpty()) {
        const auto stMs = timeOnDisplay(display.display(), st,
                                        {QStringLiteral("-g"), QStringLiteral("120x40"), QStringLiteral("-e"), QStringLiteral("cat"), file});
        if (stMs)
            std::printf("  st -e cat:                           %8.0f ms   (%.3fx, no goal)\n", *stMs, ourMs / *stMs);
        else
            std::printf("  st -e cat: did not run\n");
    } else {
        std::printf("  st: skipped (not installed; Debian's stterm)\n");
    }
}

/// A fresh home with a run-time folder, the file to cat and a login shell that is only `cat`
/// of it; the file's path. Call before the application object exists.
inline std::optional<QString> prepareCatHome(const QString &home, qint64 mib)
{
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toLocal8Bit());
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString file = home + QStringLiteral("/flood.txt");
    if (!writeTextFile(file, mib << 20)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return std::nullopt;
    }
    return file;
}

/// Writes an executable script at `path` that runs `command` in place of a shell.
inline bool writeShellScript(const QString &path, const QByteArray &command)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write("#!/bin/sh\nexec " + command + "\n");
    out.close();
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace wf::bench
