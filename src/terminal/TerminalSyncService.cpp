/*
 * Starts a terminal in a window's folder, then polls both sides and carries a folder change from
 * one to the other. link() starts the coroutine linking(), which launches the terminal, waits
 * until it answers and only then publishes the link and starts polling(). Each tick runs a
 * pollOnce(), which takes a reading from Konsole or kitty and hands it to sync(), where either the
 * window is navigated or a cd is typed through moveTerminal(). The coroutines share m_link and
 * m_generation: link() and unlink() raise the generation, and a coroutine that wakes up with an
 * older number stops without touching anything.
 */
#include "terminal/TerminalSyncService.h"

#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Delay.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QUuid>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingReply>

#include <QCoro/QCoroDBusPendingReply>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroProcess>

#include <csignal>
#include <sys/stat.h>

namespace wf {

namespace {

WF_DEFINE_LOG(lcTerminalSync, "terminal")

const QString kKonsoleId = QStringLiteral("org.kde.konsole.desktop");
// Also compared with the stored terminal setting in linking(), so it must stay spelled as that
// setting stores it.
const QString kKittyId = QStringLiteral("kitty.desktop");
const QString kKonsoleWindow = QStringLiteral("org.kde.konsole.Window");
const QString kKonsoleSession = QStringLiteral("org.kde.konsole.Session");

// One set of callbacks for the whole process, empty until setWindowAccess() runs. Both members are
// tested before they are called for that reason.
TerminalSyncService::WindowAccess &windowAccess()
{
    static TerminalSyncService::WindowAccess access;
    return access;
}

/// The program of an installed terminal's desktop entry.
std::optional<QString> programOf(const QString &desktopId)
{
    const QList<DevApps::App> apps = DevApps::installedApps({desktopId});
    // No installed entry and an Exec line that cannot be expanded both give nullopt, which
    // linking() treats as "not installed".
    if (apps.isEmpty())
        return std::nullopt;
    const std::optional<QStringList> words = DevApps::expandExec(apps.first(), {});
    return words ? std::optional(words->first()) : std::nullopt;
}

// Blocks on the file system, so it is run on a thread pool by its callers. stat() follows symbolic
// links, so a link to a folder counts as one; a path without a native form does not.
bool isFolder(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat status {};
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Signal 0 delivers nothing and only tests the process. EPERM means it exists but belongs to
// someone else, so it counts as alive. The test for a positive pid comes first because kill()
// takes 0 and negative numbers as process groups.
bool processIsAlive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

/// Whether a path may be typed into a shell: no control character, nothing that is not UTF-8.
bool isSafeToType(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    // The bytes typed are the path's UTF-8. If these differ from the native bytes, the shell would
    // be sent to another name than the one the path stands for.
    if (!native || path.toUtf8() != *native)
        return false;
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        // Covers the C0 controls, DEL and the C1 controls. A newline, for one, would end the
        // command line early, and quotes do not stop the terminal from acting on control
        // characters. A space (0x20) passes, as the quoting takes care of it.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u <= 0x9f))
            return false;
    }
    return true;
}

// Inside single quotes a POSIX shell takes everything literally except the quote itself. Each
// quote therefore closes the string, adds an escaped quote and opens the string again: it's
// becomes 'it'\''s'.
QString shellQuoted(const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

/// The window of a `kitty @ ls` answer with that id: its shell's pid and its foreground
/// process's folder.
struct KittyWindow {
    qint64 id = 0;
    qint64 pid = 0;
    // Empty when kitty lists no foreground process; it then compares unequal to any pid, so the
    // window does not count as being at its prompt.
    std::optional<qint64> foregroundPid;
    std::optional<QString> folder;
};

// Flattens the answer's three levels (OS windows, tabs, windows) into one list in kitty's order.
// Text that does not parse, or lacks a level, gives fewer windows or none rather than an error, so
// callers need only handle an empty list.
QList<KittyWindow> kittyWindows(const QByteArray &json)
{
    QList<KittyWindow> windows;
    for (const QJsonValue &os : QJsonDocument::fromJson(json).array()) {
        for (const QJsonValue &tab : os.toObject().value(QStringLiteral("tabs")).toArray()) {
            for (const QJsonValue &value : tab.toObject().value(QStringLiteral("windows")).toArray()) {
                const QJsonObject window = value.toObject();
                KittyWindow w;
                w.id = window.value(QStringLiteral("id")).toInteger();
                w.pid = window.value(QStringLiteral("pid")).toInteger();
                const QJsonArray foreground = window.value(QStringLiteral("foreground_processes")).toArray();
                if (!foreground.isEmpty()) {
                    // Only the first foreground process is looked at; both its pid and its folder
                    // are taken from it, so the two belong together.
                    const QJsonObject process = foreground.first().toObject();
                    w.foregroundPid = process.value(QStringLiteral("pid")).toInteger();
                    if (const QString cwd = process.value(QStringLiteral("cwd")).toString(); !cwd.isEmpty())
                        w.folder = cwd;
                }
                windows.append(w);
            }
        }
    }
    return windows;
}

} // namespace

// What is known of one linked terminal. It is held by shared pointer because a poll may still be
// waiting for an answer after unlink() has dropped m_link; the poll's own copy keeps these fields
// valid until it notices.
struct TerminalSyncService::Link {
    Kind kind = Kind::konsole;
    // Becomes null when the window is destroyed, which the next poll takes as the end of the link.
    QPointer<QObject> window;
    qint64 pid = 0;
    QString program; ///< kitty's, for its remote control
    QString service; ///< Konsole's bus name
    int session = 0;
    QString socket; ///< kitty's
    qint64 kittyWindow = 0;
    // The window's folder as last handled, including one the service itself navigated to. A window
    // URL that differs from it is a move made in the window.
    QUrl lastDockURL;
    // The terminal's folder at the last change seen; empty until the first reading, so that
    // reading always counts as a change.
    std::optional<QString> lastTermCWD;
    std::optional<QString> terminalFolder; ///< what the last reading said
};

TerminalSyncService::TerminalSyncService()
{
    // Quitting ends the link; the terminal stays open.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // Tested first because unlink() adds an entry to m_calls even when nothing is linked.
            if (m_linked)
                unlink();
        });
    // The setting switched off anywhere ends the link.
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        // A key that has been removed reads as nullopt and counts as switched off.
        if (m_linked && key == QLatin1StringView(kSettingKey)
            && !platform::DefaultsStore::shared().boolValue(key).value_or(false))
            unlink();
    });
}

void TerminalSyncService::setWindowAccess(WindowAccess access) { windowAccess() = std::move(access); }

TerminalSyncService &TerminalSyncService::shared()
{
    // Created on first use and never deleted, so no destructor runs while other static objects are
    // being torn down.
    static TerminalSyncService *service = new TerminalSyncService;
    return *service;
}

std::optional<TerminalSyncService::Kind> TerminalSyncService::kind() const
{
    return m_link ? std::optional(m_link->kind) : std::nullopt;
}

QString TerminalSyncService::windowID() const
{
    if (!m_link)
        return {};
    // For example "org.kde.konsole-4242|1" for session 1 of the Konsole with pid 4242.
    return m_link->kind == Kind::konsole ? m_link->service + u'|' + QString::number(m_link->session)
                                         : m_link->socket + u'|' + QString::number(m_link->kittyWindow);
}

QDBusConnection TerminalSyncService::bus() const { return m_bus ? *m_bus : QDBusConnection::sessionBus(); }

// Ends the present link before the new start, so at most one window is followed. The generation
// rises twice here, once in unlink() and once for the new start, and the start carries the final
// number.
void TerminalSyncService::link(const QObject *window)
{
    m_calls.append({Call::Kind::link, window});
    unlink();
    m_calls.removeLast(); // the unlink() above is this call's, not the caller's
    // A QCoro task runs at once up to its first real wait, and goes on running after its Task
    // object is dropped. The pointer and the generation are passed by value so that they live in
    // the coroutine's frame.
    QCoro::Task<> starting = linking(QPointer<QObject>(const_cast<QObject *>(window)), ++m_generation);
    Q_UNUSED(starting);
}

void TerminalSyncService::unlink()
{
    m_calls.append({Call::Kind::unlink, nullptr});
    // Raised even when nothing is linked: this is also what cancels a start still waiting for its
    // terminal.
    ++m_generation;
    // Cleared before the signal, so a listener to linkedChanged(false) already finds kind() and
    // windowID() empty.
    m_link.reset();
    setLinked(false);
}

// Each wait is followed by a generation test, and a start that has been overtaken ends silently:
// the beep is kept for failures of the current one. m_link stays untouched until the terminal has
// answered, so a failed start leaves no half-made link.
QCoro::Task<> TerminalSyncService::linking(QPointer<QObject> window, quint64 generation)
{
    // Read before the first wait, so this is the folder the window had when link() was called.
    const std::optional<QUrl> folderURL = window && windowAccess().folder ? windowAccess().folder(window) : std::nullopt;
    const std::optional<QString> folder = folderURL ? platform::localPath(*folderURL) : std::nullopt;
    if (!folder) {
        platform::beep();
        co_return;
    }
    QFuture<bool> probing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path = *folder] { return isFolder(path); });
    const bool exists = co_await probing;
    if (generation != m_generation)
        co_return;
    const std::optional<QString> konsole = programOf(kKonsoleId);
    const std::optional<QString> kitty = programOf(kKittyId);
    const bool kittyChosen =
        platform::DefaultsStore::shared().stringValue(QLatin1StringView(TerminalApp::kSettingKey)) == kKittyId && kitty;
    // The window is tested again because it may have closed during the folder probe.
    if (!exists || !window || (!konsole && !kitty)) {
        platform::beep();
        co_return;
    }
    auto link = std::make_shared<Link>();
    // With both installed, kitty is used only when the setting names it; with one installed, that
    // one is used whatever the setting says.
    link->kind = kittyChosen || !konsole ? Kind::kitty : Kind::konsole;
    link->window = window;
    link->lastDockURL = *folderURL;
    const std::shared_ptr<platform::TimeSource> time = m_time ? m_time : platform::TimeSource::system();
    // The deadline and the pauses use the same time source, so a test that replaces the clock
    // controls both.
    const auto deadline = time->now() + std::chrono::duration_cast<std::chrono::nanoseconds>(kStartWait);

    if (link->kind == Kind::konsole) {
        // A separate process is needed: the bus name below is built from this pid, and the same
        // pid is later tested to see whether the terminal still runs.
        const std::optional<qint64> pid = DevApps::start({*konsole, QStringLiteral("--separate"), QStringLiteral("--workdir"), *folder}, *folder);
        if (!pid) {
            platform::beep();
            co_return;
        }
        link->pid = *pid;
        link->service = QStringLiteral("org.kde.konsole-%1").arg(*pid);
        // Konsole takes its bus name once its window is up.
        std::optional<int> session;
        while (!session && time->now() < deadline) {
            // A name that is not registered yet is simply tried again after the pause. interface()
            // is null when the bus is not connected.
            if (bus().interface() && bus().interface()->isServiceRegistered(link->service)) {
                QDBusMessage call = QDBusMessage::createMethodCall(link->service, QStringLiteral("/Windows/1"), kKonsoleWindow,
                                                                   QStringLiteral("currentSession"));
                QDBusPendingReply<int> reply = bus().asyncCall(call);
                co_await reply;
                if (generation != m_generation)
                    co_return;
                if (reply.isValid())
                    session = reply.value();
            }
            if (!session) {
                QCoro::Task<> pause = platform::delay(time, std::chrono::milliseconds(100));
                co_await pause;
                if (generation != m_generation)
                    co_return;
            }
        }
        if (!session) {
            qCWarning(lcTerminalSync) << "Konsole did not answer on the bus as" << link->service;
            platform::beep();
            co_return;
        }
        link->session = *session;
    } else {
        link->program = *kitty;
        // A short name: a socket's path must fit in 108 bytes, whatever the run-time folder is.
        link->socket = platform::runtimeDir() + QStringLiteral("/kitty-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        // With socket-only, kitty takes remote commands through this socket but not from programs
        // running inside its windows.
        const std::optional<qint64> pid = DevApps::start({*kitty, QStringLiteral("--listen-on"), QStringLiteral("unix:") + link->socket,
                                                          QStringLiteral("-o"), QStringLiteral("allow_remote_control=socket-only"),
                                                          QStringLiteral("--directory"), *folder},
                                                         *folder);
        if (!pid) {
            platform::beep();
            co_return;
        }
        link->pid = *pid;
        // An id of 0 stands for "no window seen yet". The ls command fails until kitty has opened
        // its socket, so failures are retried until the deadline.
        while (!link->kittyWindow && time->now() < deadline) {
            QProcess ls;
            ls.start(*kitty, {QStringLiteral("@"), QStringLiteral("--to"), QStringLiteral("unix:") + link->socket, QStringLiteral("ls")});
            auto running = qCoro(ls).waitForFinished(5000);
            co_await running;
            if (generation != m_generation)
                co_return;
            if (ls.exitStatus() == QProcess::NormalExit && ls.exitCode() == 0) {
                const QList<KittyWindow> windows = kittyWindows(ls.readAllStandardOutput());
                // The kitty just started has its first window at the head of the list; that one is
                // followed from here on, even if others are opened later.
                if (!windows.isEmpty())
                    link->kittyWindow = windows.first().id;
            }
            if (!link->kittyWindow) {
                QCoro::Task<> pause = platform::delay(time, std::chrono::milliseconds(100));
                co_await pause;
                if (generation != m_generation)
                    co_return;
            }
        }
        if (!link->kittyWindow) {
            qCWarning(lcTerminalSync) << "kitty did not answer at" << link->socket;
            platform::beep();
            co_return;
        }
    }
    // Published before setLinked(), so listeners to linkedChanged(true) can read kind() and
    // windowID().
    m_link = link;
    setLinked(true);
    QCoro::Task<> loop = polling(generation);
    Q_UNUSED(loop);
}

// Pauses first and polls after, so the first reading comes one interval after the link is made.
// The loop has no other stop than a change of generation.
QCoro::Task<> TerminalSyncService::polling(quint64 generation)
{
    const std::shared_ptr<platform::TimeSource> time = m_time ? m_time : platform::TimeSource::system();
    while (generation == m_generation) {
        QCoro::Task<> pause = platform::delay(time, kPollInterval);
        co_await pause;
        if (generation != m_generation)
            co_return;
        // Polls never wait for each other's answers: each answer runs its own step.
        QCoro::Task<> one = pollOnce(generation);
        Q_UNUSED(one);
    }
}

QCoro::Task<> TerminalSyncService::pollOnce(quint64 generation)
{
    // This copy keeps the link alive across the waits below, and lets them tell whether m_link is
    // still the same one.
    const std::shared_ptr<Link> link = m_link;
    if (!link)
        co_return;
    if (!link->window || !processIsAlive(link->pid)) {
        unlink();
        co_return;
    }
    QCoro::Task<Reading> reading = link->kind == Kind::konsole ? readKonsole(link) : readKitty(link);
    const Reading read = co_await reading;
    // unlink() may have run during the wait, by a user's call or by another poll. Without this
    // test, a late answer could end or move a newer link.
    if (generation != m_generation || m_link != link)
        co_return;
    // One failed reading is enough to end the link; there is no retry once the terminal has
    // answered at the start.
    if (!read.ok) {
        unlink();
        co_return;
    }
    // The terminal's folder may lie on a share: whether it exists is read on the pool.
    bool exists = false;
    if (read.folder) {
        QFuture<bool> probing = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [path = *read.folder] { return isFolder(path); });
        exists = co_await probing;
        if (generation != m_generation || m_link != link)
            co_return;
    }
    sync(read, exists);
}

QCoro::Task<TerminalSyncService::Reading> TerminalSyncService::readKonsole(std::shared_ptr<Link> link)
{
    const QString path = QStringLiteral("/Sessions/%1").arg(link->session);
    // Both calls are sent before either is awaited, so the two pids are read close together and
    // the second costs no extra round trip.
    QDBusPendingReply<int> shell = bus().asyncCall(QDBusMessage::createMethodCall(link->service, path, kKonsoleSession, QStringLiteral("processId")));
    QDBusPendingReply<int> foreground =
        bus().asyncCall(QDBusMessage::createMethodCall(link->service, path, kKonsoleSession, QStringLiteral("foregroundProcessId")));
    co_await shell;
    co_await foreground;
    if (!shell.isValid() || !foreground.isValid())
        co_return Reading{};
    Reading reading;
    reading.ok = true;
    // The shell is its own foreground process while it waits for a command. With vim in front the
    // pids differ, and nothing may be typed.
    reading.atPrompt = foreground.value() == shell.value();
    // Without a usable foreground pid the shell's own folder is read instead.
    reading.folder = platform::ProcessTable::currentDirectory(pid_t(foreground.value() > 0 ? foreground.value() : shell.value()));
    co_return reading;
}

QCoro::Task<TerminalSyncService::Reading> TerminalSyncService::readKitty(std::shared_ptr<Link> link)
{
    QProcess ls;
    ls.start(link->program, {QStringLiteral("@"), QStringLiteral("--to"), QStringLiteral("unix:") + link->socket, QStringLiteral("ls")});
    auto running = qCoro(ls).waitForFinished(5000);
    co_await running;
    if (ls.exitStatus() != QProcess::NormalExit || ls.exitCode() != 0)
        co_return Reading{};
    for (const KittyWindow &window : kittyWindows(ls.readAllStandardOutput())) {
        // Matched by id and not by position, since tabs and windows may have been added or closed
        // since the start.
        if (window.id != link->kittyWindow)
            continue;
        Reading reading;
        reading.ok = true;
        reading.atPrompt = window.foregroundPid == window.pid;
        reading.folder = window.folder;
        co_return reading;
    }
    co_return Reading{}; // the window is gone
}

// Runs without a wait after pollOnce() has checked m_link, so the link exists here. Example: both
// sides start in /a and the first reading is merely recorded. After cd /b the terminal's folder
// differs from the recorded /a, and the window is sent to /b. If the window then opens /c, its URL
// differs from lastDockURL and a cd to /c is typed; the next reading finds both in /c and only
// records it.
void TerminalSyncService::sync(const Reading &reading, bool folderExists)
{
    Link &link = *m_link;
    const std::optional<QUrl> windowURL = windowAccess().folder ? windowAccess().folder(link.window) : std::nullopt;
    const std::optional<QString> windowFolder = windowURL ? platform::localPath(*windowURL) : std::nullopt;
    const std::optional<QString> termFolder = reading.folder ? std::optional(platform::canonicalPath(*reading.folder)) : std::nullopt;
    link.terminalFolder = termFolder;

    // The terminal first: when both sides moved between two polls, the terminal wins.
    if (termFolder && termFolder != link.lastTermCWD) {
        // Recorded even when the window is not moved, so a folder that is missing is not tried
        // again at each poll.
        link.lastTermCWD = termFolder;
        if (termFolder != windowFolder && folderExists) {
            const QUrl url = platform::fileUrl(*termFolder);
            // Noted before navigating, so the next poll does not take this move for one made in
            // the window and type it back.
            link.lastDockURL = url;
            if (windowAccess().navigate)
                windowAccess().navigate(link.window, url);
            return;
        }
    }
    if (!windowURL || *windowURL == link.lastDockURL)
        return;
    // Noted before the conditions below, so each window move is considered once: one made while a
    // program is in front is not typed later.
    link.lastDockURL = *windowURL;
    // Typed only at the shell's prompt, never into a program in front of it (an editor, a
    // pager, a question waiting for its answer), and only a path that is safe to type.
    if (windowFolder && windowFolder != termFolder && reading.atPrompt && isSafeToType(*windowFolder))
        moveTerminal(*windowFolder);
}

void TerminalSyncService::moveTerminal(const QString &path)
{
    // The leading space keeps the line out of the history in shells set to ignore such lines, and
    // the newline makes the shell run it. Callers must have passed the path through
    // isSafeToType(), as quoting alone does not cover control characters.
    const QString text = QStringLiteral(" cd ") + shellQuoted(path) + QLatin1Char('\n');
    const Link &link = *m_link;
    if (link.kind == Kind::konsole) {
        QDBusMessage call = QDBusMessage::createMethodCall(link.service, QStringLiteral("/Sessions/%1").arg(link.session), kKonsoleSession,
                                                           QStringLiteral("sendText"));
        call << text;
        // The reply is not awaited; the next polls show whether the shell has moved.
        bus().asyncCall(call);
        return;
    }
    // The text goes on standard input: as an argument kitty would read its backslashes as escapes.
    auto *sending = new QProcess(this);
    connect(sending, &QProcess::finished, sending, &QObject::deleteLater);
    // finished() is not emitted when the program fails to start, so this connection frees the
    // process in that case.
    connect(sending, &QProcess::errorOccurred, sending, &QObject::deleteLater);
    sending->start(link.program, {QStringLiteral("@"), QStringLiteral("--to"), QStringLiteral("unix:") + link.socket, QStringLiteral("send-text"),
                                  QStringLiteral("--match"), QStringLiteral("id:%1").arg(link.kittyWindow), QStringLiteral("--stdin")});
    sending->write(text.toUtf8());
    // Closes only after the buffered text has been written. kitty reads its standard input to the
    // end, so without this it would keep waiting.
    sending->closeWriteChannel();
}

// Resets the state directly instead of calling unlink(), which would leave an entry in m_calls.
// The time source and the bus set for a test stay in place.
void TerminalSyncService::resetForTesting()
{
    ++m_generation;
    m_link.reset();
    m_calls.clear();
    setLinked(false);
}

// Starts no polling: the link has pid 0, which a poll would take for a dead process and unlink.
void TerminalSyncService::setLinkedForTesting(QObject *window)
{
    ++m_generation;
    m_link = std::make_shared<Link>();
    m_link->window = window;
    setLinked(true);
}

void TerminalSyncService::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time) { m_time = std::move(time); }

void TerminalSyncService::setBusForTesting(std::optional<QDBusConnection> bus) { m_bus = std::move(bus); }

// Signals only real changes, so link() on an unlinked service emits true once, while linking again
// emits false and then true.
void TerminalSyncService::setLinked(bool linked)
{
    if (m_linked == linked)
        return;
    m_linked = linked;
    Q_EMIT linkedChanged(linked);
}

} // namespace wf
