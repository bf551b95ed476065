#pragma once

// Small fixtures shared by every test area.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>

#include <compare>
#include <functional>
#include <vector>

class QThreadPool;

namespace wf::test {

/// The folder this test process may write in: its own home, with XDG folders inside.
QString sandboxDir();

/// A temporary folder tree that removes itself. Lives under the sandbox, on the build's
/// disk rather than tmpfs, so that user extended attributes work where the disk has them.
class TempTree
{
public:
    TempTree();
    QString path() const { return m_dir.path(); }
    /// The absolute path of a relative one.
    QString operator()(const QString &relative) const { return path() + QLatin1Char('/') + relative; }

    /// Writes a file (making its folders); returns its absolute path.
    QString file(const QString &relative, const QByteArray &contents = {}) const;
    /// Makes a folder (and its parents); returns its absolute path.
    QString dir(const QString &relative) const;
    /// Makes a symbolic link at `relative` pointing to `target` (taken as written).
    QString symlink(const QString &relative, const QString &target) const;

private:
    QTemporaryDir m_dir;
};

struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool finished = false;
};

/// Runs a program to its end (at most `timeoutMs`) and returns its exit code and output.
/// Sends `signal` to a child that is still running; nothing once it has ended. Never kill()
/// processId() by hand: it is 0 for a child that is gone, and a signal to 0 goes to this whole
/// process group (ctest with it).
void signalChild(QProcess &child, int signal);
/// This process's environment for a child with a home and XDG folders of its own under `root`
/// (its history, settings and journals there), offscreen and without a session bus.
QProcessEnvironment environmentWithOwnHome(const QString &root);

ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs = 30000,
                  const QByteArray &input = {});

/// Runs part of a test as uid and gid 65534, to see what another user may do. The fixture folder is
/// made with mkdtemp under $TMPDIR (or /tmp), never inside the checkout, whose parent folders that
/// user may not pass (a clone in /root or in a 0700 home). It has mode 0711: passable, not listable.
/// The child's own test sandbox is a 0700 folder that user owns inside it. Everything is removed when
/// the object goes.
class NobodyRunner
{
public:
    NobodyRunner();
    ~NobodyRunner();
    NobodyRunner(const NobodyRunner &) = delete;
    NobodyRunner &operator=(const NobodyRunner &) = delete;

    /// Why the test cannot run here (not root, no setpriv, no temporary folder that user may
    /// use); empty when it can.
    QString skipReason() const { return m_skipReason; }
    /// Where the test builds its fixture (owned by this process's user).
    QString folder() const { return m_folder; }
    /// Runs this test executable again as that user (through setpriv) with `arguments` (a
    /// "--gtest_filter=…" naming the test to run there) and `environment` added to this process's.
    ProcessResult runSelf(const QStringList &arguments, const QList<std::pair<QString, QString>> &environment,
                          int timeoutMs = 60000) const;

private:
    QString m_folder;
    QString m_sandbox;
    QString m_skipReason;
};

/// Processes events until `condition` holds or `timeoutMs` passes; returns the condition.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

/// "ascending", "same" or "descending", for readable failures of three-way comparisons.
inline const char *orderName(std::weak_ordering order)
{
    return order < 0 ? "ascending" : order > 0 ? "descending" : "same";
}

/// Sets environment variables for the life of the object and puts back what was there
/// (unsetting those that were unset). A null value unsets the variable.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    void set(const char *name, const QString &value);
    void unset(const char *name);

private:
    void remember(const char *name);
    struct Saved {
        QByteArray name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

/// Waits until the shared thread pools and the folder watchers' workers have no work left, so
/// that work a test started (a listing, a probe, a watch being set up) never outlives the
/// fakes and tables the test installed.
void drainPools();

/// Keeps every thread of a pool busy from construction until release(), so that work handed
/// to the pool meanwhile waits in its queue: a test looks at the state "while it runs" without
/// racing a fast worker. Waits for the pool's earlier work first.
class HeldPool
{
public:
    explicit HeldPool(QThreadPool *pool);
    ~HeldPool() { release(); }
    HeldPool(const HeldPool &) = delete;
    HeldPool &operator=(const HeldPool &) = delete;
    /// Lets the pool go on and waits until what it was given is done.
    void release();

private:
    QThreadPool *m_pool;
    int m_threads = 0;
    QSemaphore m_started;
    QSemaphore m_gate;
};

/// Whether a program is on the PATH (tests that use a tool as an oracle skip without it).
bool hasProgram(const QString &program);

} // namespace wf::test
