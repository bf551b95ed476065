#include "TestSupport.h"

#include "model/DirectoryWatcher.h"
#include "platform/ThreadPools.h"
#include "rules/RulesDatabase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <signal.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace wf::test {

QString sandboxDir()
{
    return qEnvironmentVariable("WF_TEST_SANDBOX");
}

TempTree::TempTree() : m_dir(sandboxDir() + QStringLiteral("/tree-XXXXXX"))
{
}

QString TempTree::file(const QString &relative, const QByteArray &contents) const
{
    const QString path = (*this)(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(contents);
    return path;
}

QString TempTree::dir(const QString &relative) const
{
    const QString path = (*this)(relative);
    QDir().mkpath(path);
    return path;
}

QString TempTree::symlink(const QString &relative, const QString &target) const
{
    const QString path = (*this)(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::link(target, path);
    return path;
}

namespace {
ProcessResult runProcess(QProcess &process, const QString &program, const QStringList &arguments, int timeoutMs,
                         const QByteArray &input)
{
    ProcessResult result;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
} // namespace

QProcessEnvironment environmentWithOwnHome(const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/.local/state"));
    // The run-time folder holds the app's one-per-user channel: one of its own as well.
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return env;
}

void signalChild(QProcess &child, int signal)
{
    const qint64 pid = child.processId();
    if (pid > 0 && child.state() != QProcess::NotRunning)
        ::kill(pid_t(pid), signal);
}

ProcessResult run(const QString &program, const QStringList &arguments, int timeoutMs, const QByteArray &input)
{
    QProcess process;
    return runProcess(process, program, arguments, timeoutMs, input);
}

namespace {
constexpr uid_t kNobody = 65534;

QStringList asNobody(const QStringList &command)
{
    return QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")}
           + command;
}
} // namespace

NobodyRunner::NobodyRunner()
{
    if (::geteuid() != 0) {
        m_skipReason = QStringLiteral("needs root to switch to uid 65534");
        return;
    }
    if (!hasProgram(QStringLiteral("setpriv"))) {
        m_skipReason = QStringLiteral("setpriv is missing");
        return;
    }
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/wf-nobody-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        m_skipReason = QStringLiteral("cannot make a folder under %1: %2")
                           .arg(QString::fromLocal8Bit(base), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_folder = QFile::decodeName(pattern);
    m_sandbox = m_folder + QStringLiteral("/sandbox");
    const QByteArray sandbox = QFile::encodeName(m_sandbox);
    if (::chmod(pattern.constData(), 0711) != 0 || ::mkdir(sandbox.constData(), 0700) != 0
        || ::chown(sandbox.constData(), kNobody, kNobody) != 0) {
        m_skipReason = QStringLiteral("cannot prepare %1 for uid 65534: %2")
                           .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The folder's own parents decide whether that user gets in at all (a /tmp without the
    // search bit for others, say): ask as that user rather than guess from modes.
    const ProcessResult probe = run(QStringLiteral("setpriv"),
                                    asNobody({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                              QStringLiteral("test -w \"$1\" && test -x \"$1\""), QStringLiteral("sh"),
                                              m_sandbox}));
    if (probe.exitCode != 0)
        m_skipReason = QStringLiteral("uid 65534 cannot use %1").arg(m_sandbox);
}

NobodyRunner::~NobodyRunner()
{
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

ProcessResult NobodyRunner::runSelf(const QStringList &arguments, const QList<std::pair<QString, QString>> &environment,
                                    int timeoutMs) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WF_TEST_TMP"), m_sandbox);
    for (const auto &[name, value] : environment)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    return runProcess(process, QStringLiteral("setpriv"),
                      asNobody(QStringList{QCoreApplication::applicationFilePath()} + arguments), timeoutMs, {});
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        if (saved->wasSet)
            qputenv(saved->name.constData(), saved->value);
        else
            qunsetenv(saved->name.constData());
    }
}

void ScopedEnvironment::remember(const char *name)
{
    for (const Saved &saved : m_saved) {
        if (saved.name == name)
            return;
    }
    m_saved.push_back({QByteArray(name), qEnvironmentVariableIsSet(name), qgetenv(name)});
}

void ScopedEnvironment::set(const char *name, const QString &value)
{
    remember(name);
    qputenv(name, value.toLocal8Bit());
}

void ScopedEnvironment::unset(const char *name)
{
    remember(name);
    qunsetenv(name);
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void drainPools()
{
    platform::ThreadPools::userInitiated()->waitForDone();
    platform::ThreadPools::utility()->waitForDone();
    // What the pools' work asked the rules' databases to store is stored.
    rulesDatabase::waitForChanges(std::chrono::minutes(2));
    DirectoryWatcher::waitForSystemWorkers();
}

HeldPool::HeldPool(QThreadPool *pool) : m_pool(pool)
{
    m_pool->waitForDone();
    m_threads = m_pool->maxThreadCount();
    for (int i = 0; i < m_threads; ++i) {
        platform::ThreadPools::run(m_pool, [this] {
            m_started.release();
            m_gate.acquire();
        });
    }
    m_started.acquire(m_threads);
}

void HeldPool::release()
{
    m_gate.release(std::exchange(m_threads, 0));
    m_pool->waitForDone();
}

bool hasProgram(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace wf::test
