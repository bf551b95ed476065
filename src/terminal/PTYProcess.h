#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class QObject;
class QThread;

namespace wf {

/// One login shell of the person under a pseudo-terminal. Reading, writing and watching the
/// shell happen on a thread of its own; `onData` and `onExit` arrive on the thread that
/// spawned it (the GUI thread), in order.
class PTYProcess
{
public:
    PTYProcess();
    ~PTYProcess();
    PTYProcess(const PTYProcess &) = delete;
    PTYProcess &operator=(const PTYProcess &) = delete;

    /// Starts the shell in `folder` (a local path; empty or unusable keeps the app's folder)
    /// with the app's environment adjusted for a terminal, then `extraEnvironment`, whose
    /// entries win. False when a shell is already attached or it cannot be started.
    bool spawn(int cols, int rows, const QString &folder, const std::map<QString, QString> &extraEnvironment = {});
    /// Queues the bytes for the shell; returns at once. Nothing is dropped while it runs.
    void write(const QByteArray &bytes);
    /// How many queued bytes the terminal has not taken yet. Any thread.
    qsizetype pendingWriteSize() const;
    /// Below this many queued bytes, onWritten asks for more.
    static constexpr qsizetype kWriteLowWater = 65536;
    /// Hangs up the shell and releases the terminal; `onExit` is not called. The shell is
    /// reaped (or killed after 5 s) elsewhere, never waited for here.
    void terminate();

    bool isRunning() const { return m_running; }

    /// The shell to run: the login shell of the user's passwd entry when it is executable,
    /// else $SHELL when set and not empty, else /bin/sh.
    static QString shellPath();
    /// Replaces the passwd look-up (empty when there is no usable entry); for tests. An empty
    /// function puts back the real one.
    static void setLoginShellLookup(std::function<QString()> lookup);
    /// The environment strings a spawn hands to the shell, built from the app's environment.
    static QList<QByteArray> childEnvironment(const std::map<QString, QString> &extraEnvironment);

    std::function<void(const QByteArray &)> onData;
    std::function<void()> onExit;
    /// The terminal has taken the queued bytes down below kWriteLowWater, or all of them (on
    /// the spawning thread): a writer that waits can queue more.
    std::function<void()> onWritten;

    int masterFD = -1;
    pid_t childPID = -1;
    QString ttyPath;

private:
    struct Shared;
    class IoThread;

    void deliver();
    void finish(bool byItself);

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_context;
    IoThread *m_thread = nullptr;
    int m_pidfd = -1;
    bool m_running = false;
};

} // namespace wf
