#pragma once

// A test that checks what a screen reader gets runs part of itself again under Xvfb (see
// XvfbChild.h) with a private session bus whose accessibility bus is up and Qt's AT-SPI bridge
// on; the child asks the bus with python3-pyatspi, as a screen reader does, and can catch the
// events Qt's bridge would send.

#include "support/PrivateBus.h"
#include "support/XvfbChild.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QAccessible>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace wf::test {

/// The python with the AT-SPI bindings, or none.
inline std::optional<QString> atspiPython()
{
    for (const QString &python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        if (run(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}).exitCode == 0)
            return python;
    }
    return std::nullopt;
}

/// What such a test needs and this machine lacks; none when it has all.
inline std::optional<QString> missingForScreenReader()
{
    if (const std::optional<QString> missing = missingForXvfbChild())
        return *missing;
    if (!hasProgram(QStringLiteral("dbus-daemon")) || !QFile::exists(QStringLiteral("/usr/libexec/at-spi-bus-launcher")))
        return QStringLiteral("at-spi2-core's bus launcher");
    if (!atspiPython())
        return QStringLiteral("python3-pyatspi");
    return std::nullopt;
}

/// Runs the one test `test` of this executable again under Xvfb with `flag` set, on a private
/// session bus with its accessibility bus and Qt's bridge always on, and expects it to pass
/// within `deadline` milliseconds. Skips (returns false) when the private bus cannot be had.
inline bool expectPassesWithScreenReader(const char *flag, const QString &test, const QString &screen = QStringLiteral("800x600x24"),
                                         int deadline = 120000)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        return false;
    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    launcher.setProcessEnvironment(env);
    launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    EXPECT_TRUE(launcher.waitForStarted());
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    expectPassesUnderXvfb(flag, test, screen, deadline);
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
    // Asked to end, the launcher takes its accessibility bus with it; killed, it would leave it.
    launcher.terminate();
    if (!launcher.waitForFinished(5000))
        launcher.kill();
    return true;
}

/// A python reader of the accessibility bus run against this process: its output so far, read
/// while this process's event loop answers its questions.
class AccessibilityReader
{
public:
    /// Starts `script` with this process's id as its argument.
    explicit AccessibilityReader(const char *script)
    {
        m_process.start(*atspiPython(), {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(QCoreApplication::applicationPid())});
    }
    ~AccessibilityReader()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool started() { return m_process.waitForStarted(); }
    /// Waits (a minute at most) for a line holding `text`, or the reader's end.
    bool waitFor(const QByteArray &text)
    {
        return waitForOut([&](const QByteArray &out) { return out.contains(text); });
    }
    /// Waits (a minute at most) until the output so far satisfies `done`, or the reader's end.
    /// The wait sits in the event loop, which answers each of the reader's questions as it
    /// comes, and wakes when anything happens, the reader's writing too.
    bool waitForOut(const std::function<bool(const QByteArray &)> &done)
    {
        const QDeadlineTimer deadline(60000);
        for (;;) {
            m_out += m_process.readAllStandardOutput();
            if (done(m_out))
                return true;
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(std::max<qint64>(deadline.remainingTime(), 1));
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    void write(const QByteArray &line) { m_process.write(line); }
    const QByteArray &out() const { return m_out; }
    QByteArray errors() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    QByteArray m_out;
};

/// An accessibility event as Qt's bridge would get it.
struct CaughtEvent {
    QAccessible::Event type;
    const QObject *object; ///< to compare with only: it may be gone since
    int child;
};

/// The events caught since the handler went in (caught().clear() to start over).
inline QList<CaughtEvent> &caught()
{
    static QList<CaughtEvent> events;
    return events;
}

/// The update handler that catches them (QAccessible::installUpdateHandler(catchEvent)): while
/// it is in, the bridge gets none.
inline void catchEvent(QAccessibleEvent *event)
{
    caught().append({event->type(), event->object(), event->child()});
}

} // namespace wf::test
