#pragma once

// A private X server with openbox as its window manager, for tests that need real window
// placement, stacking and focus.

#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QPoint>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace wf::test {

class XDisplay
{
public:
    /// The programs without which the tests skip.
    static std::optional<QString> missingProgram(const QStringList &extra = {})
    {
        for (const QString &program : QStringList{QStringLiteral("Xvfb"), QStringLiteral("openbox"), QStringLiteral("xprop")} + extra) {
            if (!hasProgram(program))
                return program;
        }
        return std::nullopt;
    }

    /// Starts the server on a free display of `size` (with `screens` X screens of that size)
    /// and the window manager, and points DISPLAY of `env` at it. Fails the test when either
    /// does not come up.
    void start(ScopedEnvironment &env, const QString &size = QStringLiteral("1280x800x24"), int screens = 1)
    {
        // The server picks a free number and writes it out. It never resets: by default the
        // server starts over whenever its last client leaves (each xprop below), closing every
        // connection still being set up, which a busy machine made the window manager's or
        // the test's.
        QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                              QStringLiteral("-noreset")};
        for (int screen = 0; screen < screens; ++screen)
            arguments << QStringLiteral("-screen") << QString::number(screen) << size;
        m_server.start(QStringLiteral("Xvfb"), arguments);
        ASSERT_TRUE(m_server.waitForStarted(10000));
        QByteArray number;
        ASSERT_TRUE(waitUntil([&] {
            m_server.waitForReadyRead(50);
            number += m_server.readAllStandardOutput();
            return number.contains('\n');
        }, 20000)) << "no display number from Xvfb";
        env.set("DISPLAY", QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
        env.unset("WAYLAND_DISPLAY");

        m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        ASSERT_TRUE(m_manager.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([] {
            return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .out.contains("window id");
        }, 20000)) << "openbox did not come up";
    }

    ~XDisplay()
    {
        for (QProcess *process : {&m_manager, &m_server})
            stop(*process);
    }

    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    QProcess m_server;
    QProcess m_manager;
};

/// The centre of a child's "at x y w h" answer.
inline QPoint centreOf(const QString &at)
{
    const QStringList words = at.split(u' ');
    return {words.value(1).toInt() + words.value(3).toInt() / 2, words.value(2).toInt() + words.value(4).toInt() / 2};
}

/// Starts openbox on this process's display and waits until it manages windows.
inline void startWindowManager(QProcess &manager)
{
    manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([] {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).out.contains("window id");
    }, 20000)) << "openbox did not come up";
}

/// For a test that drags between programs under a window manager. Outside its child: skips
/// when a program it needs is missing, else runs the test again under Xvfb (expecting it to
/// pass there) and leaves `inChild` false, so the caller returns. In the child: starts openbox
/// with `manager` and sets `inChild`.
inline void runUnderXvfbWithWindowManager(const char *flag, const QString &test, QProcess &manager, bool &inChild)
{
    inChild = qEnvironmentVariableIsSet(flag);
    if (!inChild) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        for (const char *program : {"openbox", "xprop"}) {
            if (!hasProgram(QLatin1String(program)))
                GTEST_SKIP() << program << " is not installed";
        }
        expectPassesUnderXvfb(flag, test, QStringLiteral("1280x800x24"));
        return;
    }
    startWindowManager(manager);
}

/// A child program on the X display of the test that answers one line per command line.
class LineChild
{
public:
    ~LineChild() { XDisplay::stop(process); }

    /// Starts `program` on xcb; fails the test unless it says "ready" first.
    void start(const QString &program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.start(program, {});
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_EQ(readLine(), QStringLiteral("ready"));
    }

    QString readLine()
    {
        QByteArray line;
        waitUntil([&] {
            if (!process.canReadLine())
                process.waitForReadyRead(50);
            if (process.canReadLine()) {
                line = process.readLine();
                return true;
            }
            return process.state() == QProcess::NotRunning;
        }, 20000);
        return QString::fromUtf8(line).trimmed();
    }

    QString send(const QString &command)
    {
        process.write(command.toUtf8() + '\n');
        process.waitForBytesWritten(5000);
        return readLine();
    }

    QProcess process;
};

} // namespace wf::test
