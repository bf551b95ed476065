#include "terminal/PTYProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/ChildReaper.h"
#include "platform/SpawnAttributes.h"
#include "platform/ProcessEnvironment.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif


namespace wf {

namespace {

constexpr qsizetype kReadSize = 64 * 1024;
// Bytes read but not yet fed to the owner; beyond this the kernel's buffer holds the rest.
constexpr qsizetype kUnconsumedLimit = 1024 * 1024;
// The GUI thread's share of one event-loop turn spent feeding output.
constexpr qint64 kDeliveryBudgetNs = 8'000'000;

std::function<QString()> &loginShellLookup()
{
    static std::function<QString()> lookup;
    return lookup;
}

QString passwdLoginShell()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_shell)
        return {};
    return QFile::decodeName(found->pw_shell);
}

} // namespace

// What the I/O thread and the owner share; the mutex guards everything but `master` and `pid`.
struct PTYProcess::Shared {
    std::mutex mutex;
    std::deque<QByteArray> chunks;
    qsizetype unconsumed = 0;
    bool deliveryPosted = false;
    bool readPaused = false;
    bool ended = false;
    /// What waits for the terminal, in the pieces it was queued in: the first is written from
    /// `writeOffset` on, so that nothing is moved while the shell takes a large paste slowly.
    std::deque<QByteArray> pendingWrite;
    qsizetype writeOffset = 0;
    qsizetype pendingBytes = 0;
};

class PTYProcess::IoThread final : public QThread
{
public:
    IoThread(std::shared_ptr<Shared> shared, int master, int pidfd, QObject *owner, std::function<void()> post,
             std::function<void()> written)
        : m_shared(std::move(shared)), m_master(master), m_pidfd(pidfd), m_owner(owner), m_post(std::move(post)),
          m_written(std::move(written))
    {
    }

    // Called from the owner's thread: queue the flush on the I/O thread.
    void flushSoon()
    {
        QMetaObject::invokeMethod(m_anchor, [this] { flush(); }, Qt::QueuedConnection);
    }
    void resumeSoon()
    {
        QMetaObject::invokeMethod(m_anchor, [this] { resumeReading(); }, Qt::QueuedConnection);
    }
    void makeAnchor()
    {
        m_anchor = new QObject;
        m_anchor->moveToThread(this);
    }

protected:
    void run() override
    {
        m_read = new QSocketNotifier(m_master, QSocketNotifier::Read);
        m_write = new QSocketNotifier(m_master, QSocketNotifier::Write);
        m_write->setEnabled(false);
        m_exit = new QSocketNotifier(m_pidfd, QSocketNotifier::Read);
        QObject::connect(m_read, &QSocketNotifier::activated, [this] { readSome(); });
        QObject::connect(m_write, &QSocketNotifier::activated, [this] { flush(); });
        QObject::connect(m_exit, &QSocketNotifier::activated, [this] { shellEnded(); });
        flush();
        exec();
        delete m_read;
        delete m_write;
        delete m_exit;
        delete m_anchor;
    }

private:
    enum class ReadResult { Data, Again, End };

    ReadResult readOnce()
    {
        QByteArray chunk(kReadSize, Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::read(m_master, chunk.data(), size_t(kReadSize));
            if (n > 0) {
                chunk.truncate(n);
                bool post = false;
                {
                    std::lock_guard lock(m_shared->mutex);
                    m_shared->unconsumed += n;
                    m_shared->chunks.push_back(std::move(chunk));
                    post = !m_shared->deliveryPosted;
                    m_shared->deliveryPosted = true;
                }
                if (post)
                    m_post();
                return ReadResult::Data;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return ReadResult::Again;
            // EIO once no process holds the slave side any more; 0 would be the same.
            return ReadResult::End;
        }
    }

    void readSome()
    {
        if (readOnce() == ReadResult::End) {
            m_read->setEnabled(false);
            m_inputEnded = true;
        }
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->unconsumed >= kUnconsumedLimit && m_read->isEnabled()) {
            m_read->setEnabled(false);
            m_shared->readPaused = true;
        }
    }

    void resumeReading()
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->readPaused && m_shared->unconsumed < kUnconsumedLimit && !m_inputEnded && !m_exited) {
            m_shared->readPaused = false;
            m_read->setEnabled(true);
        }
    }

    void flush()
    {
        std::unique_lock lock(m_shared->mutex);
        std::deque<QByteArray> &queue = m_shared->pendingWrite;
        const qsizetype before = m_shared->pendingBytes;
        while (!queue.empty()) {
            const QByteArray &first = queue.front();
            const qsizetype at = m_shared->writeOffset;
            const ssize_t n = ::write(m_master, first.constData() + at, size_t(first.size() - at));
            if (n > 0) {
                m_shared->pendingBytes -= n;
                m_shared->writeOffset += n;
                if (m_shared->writeOffset == first.size()) {
                    queue.pop_front();
                    m_shared->writeOffset = 0;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                break;
            // The terminal is gone: nothing will ever take these bytes.
            queue.clear();
            m_shared->writeOffset = 0;
            m_shared->pendingBytes = 0;
        }
        const qsizetype after = m_shared->pendingBytes;
        const bool takenDown = (before >= kWriteLowWater && after < kWriteLowWater) || (before > 0 && after == 0);
        m_write->setEnabled(!queue.empty() && !m_exited);
        lock.unlock();
        if (takenDown)
            m_written();
    }

    void shellEnded()
    {
        m_exited = true;
        m_exit->setEnabled(false);
        m_write->setEnabled(false);
        m_read->setEnabled(false);
        // What the shell printed last is still in the kernel's buffer: hand it over before the
        // end, however much the owner has yet to consume.
        while (!m_inputEnded) {
            const ReadResult result = readOnce();
            if (result == ReadResult::End)
                m_inputEnded = true;
            else if (result == ReadResult::Again)
                break;
        }
        bool post = false;
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->ended = true;
            post = !m_shared->deliveryPosted;
            m_shared->deliveryPosted = true;
        }
        if (post)
            m_post();
    }

    std::shared_ptr<Shared> m_shared;
    int m_master;
    int m_pidfd;
    QObject *m_owner;
    std::function<void()> m_post;
    std::function<void()> m_written;
    QObject *m_anchor = nullptr;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    QSocketNotifier *m_exit = nullptr;
    bool m_inputEnded = false;
    bool m_exited = false;
};

PTYProcess::PTYProcess() : m_context(std::make_unique<QObject>()) {}

PTYProcess::~PTYProcess()
{
    terminate();
}

void PTYProcess::setLoginShellLookup(std::function<QString()> lookup)
{
    loginShellLookup() = std::move(lookup);
}

QString PTYProcess::shellPath()
{
    const auto &lookup = loginShellLookup();
    const QString login = lookup ? lookup() : passwdLoginShell();
    if (!login.isEmpty() && ::access(QFile::encodeName(login).constData(), X_OK) == 0) {
        const QFileInfo info(login);
        if (info.isFile())
            return login;
    }
    const QByteArray shell = qgetenv("SHELL");
    if (!shell.isEmpty())
        return QFile::decodeName(shell);
    return QStringLiteral("/bin/sh");
}

QList<QByteArray> PTYProcess::childEnvironment(const std::map<QString, QString> &extraEnvironment)
{
    std::map<QByteArray, QByteArray> entries = platform::processEnvironment();
    entries["TERM"] = "xterm-256color";
    entries["COLORTERM"] = "truecolor";
    entries["TERM_PROGRAM"] = "Wrenfold";
    entries.try_emplace("LANG", "C.UTF-8");
    // A launcher's token belongs to this app's own window, and a fixed size would override the
    // terminal's real one in every program the shell starts.
    for (const char *name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN", "COLUMNS", "LINES"})
        entries.erase(name);
    for (const auto &[name, value] : extraEnvironment)
        entries[name.toLocal8Bit()] = value.toLocal8Bit();
    QList<QByteArray> result;
    result.reserve(qsizetype(entries.size()));
    for (const auto &[name, value] : entries)
        result.append(name + '=' + value);
    return result;
}

bool PTYProcess::spawn(int cols, int rows, const QString &folder, const std::map<QString, QString> &extraEnvironment)
{
    if (masterFD >= 0 || m_running)
        return false;

    const QByteArray shell = QFile::encodeName(shellPath());
    const QByteArray argv0 = '-' + QFile::encodeName(QFileInfo(QFile::decodeName(shell)).fileName());
    const QList<QByteArray> environment = childEnvironment(extraEnvironment);
    std::vector<char *> envp;
    envp.reserve(size_t(environment.size()) + 1);
    for (const QByteArray &entry : environment)
        envp.push_back(const_cast<char *>(entry.constData()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(argv0.constData()), nullptr};

    // A folder the shell could not enter would fail the whole spawn: check it, and start in
    // the app's folder instead.
    QByteArray directory;
    if (!folder.isEmpty()) {
        const QByteArray path = QFile::encodeName(folder);
        struct stat st{};
        if (::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.constData(), X_OK) == 0)
            directory = path;
    }

    // Close-on-exec on the master, so no other program the app starts keeps this terminal open.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return false;
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    winsize size{};
    size.ws_col = static_cast<unsigned short>(std::clamp(cols, 1, 65535));
    size.ws_row = static_cast<unsigned short>(std::clamp(rows, 1, 65535));
    ::ioctl(master, TIOCSWINSZ, &size);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const platform::SpawnAttributes attributes(POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    // Opened without O_NOCTTY by the new session's leader, the slave becomes its controlling
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, name, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, shell.constData(), &actions, attributes.get(), argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        ::close(master);
        return false;
    }
    const int pidfd = ::pidfd_open(pid, 0);
    if (pidfd < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(master);
        return false;
    }

    masterFD = master;
    childPID = pid;
    ttyPath = QString::fromLocal8Bit(name);
    m_pidfd = pidfd;
    m_running = true;
    m_shared = std::make_shared<Shared>();
    QPointer<QObject> context = m_context.get();
    m_thread = new IoThread(
        m_shared, master, pidfd, m_context.get(),
        [context, this] { QMetaObject::invokeMethod(context.data(), [this] { deliver(); }, Qt::QueuedConnection); },
        [context, this] {
            QMetaObject::invokeMethod(
                context.data(),
                [this] {
                    if (m_running && onWritten)
                        onWritten();
                },
                Qt::QueuedConnection);
        });
    m_thread->makeAnchor();
    m_thread->start();
    return true;
}

void PTYProcess::write(const QByteArray &bytes)
{
    if (!m_running || bytes.isEmpty())
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->pendingWrite.push_back(bytes);
        m_shared->pendingBytes += bytes.size();
    }
    m_thread->flushSoon();
}

qsizetype PTYProcess::pendingWriteSize() const
{
    if (!m_shared)
        return 0;
    std::lock_guard lock(m_shared->mutex);
    return m_shared->pendingBytes;
}

void PTYProcess::deliver()
{
    if (!m_running)
        return;
    const std::shared_ptr<Shared> shared = m_shared;
    QElapsedTimer clock;
    clock.start();
    qsizetype fed = 0;
    for (;;) {
        QByteArray chunk;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->chunks.empty() || clock.nsecsElapsed() > kDeliveryBudgetNs) {
                shared->unconsumed -= fed;
                const bool more = !shared->chunks.empty();
                const bool ended = shared->ended && !more;
                shared->deliveryPosted = more;
                if (shared->readPaused && shared->unconsumed < kUnconsumedLimit)
                    m_thread->resumeSoon();
                if (more)
                    QMetaObject::invokeMethod(
                        m_context.get(), [this] { deliver(); }, Qt::QueuedConnection);
                if (!ended)
                    return;
                break;
            }
            chunk = std::move(shared->chunks.front());
            shared->chunks.pop_front();
        }
        fed += chunk.size();
        if (onData)
            onData(chunk);
        // The owner may have terminated the shell from inside its callback.
        if (!m_running || shared != m_shared)
            return;
    }
    finish(true);
}

void PTYProcess::finish(bool byItself)
{
    if (!m_running)
        return;
    m_running = false;
    if (!byItself && childPID > 0)
        ::kill(-childPID, SIGHUP);
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    if (masterFD >= 0)
        ::close(masterFD);
    masterFD = -1;
    if (byItself) {
        siginfo_t info{};
        ::waitid(idtype_t(P_PIDFD), id_t(m_pidfd), &info, WEXITED | WNOHANG);
        if (info.si_pid == 0)
            platform::ChildReaper::shared().adopt(m_pidfd);
        else
            ::close(m_pidfd);
    } else {
        platform::ChildReaper::shared().adopt(m_pidfd, std::chrono::seconds(5));
    }
    m_pidfd = -1;
    childPID = -1;
    m_shared.reset();
    if (byItself && onExit)
        onExit();
}

void PTYProcess::terminate()
{
    finish(false);
}

} // namespace wf
