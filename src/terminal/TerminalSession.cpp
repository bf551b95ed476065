#include "terminal/TerminalSession.h"

#include "model/locations/LocationNames.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/ProcessTable.h"
#include "platform/TimeSource.h"
#include "terminal/TerminalPromptInjection.h"
#include "terminal/TerminalTheme.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace wf {

namespace {

constexpr char kPromptSettingKey[] = "Wrenfold.settings.devtools.terminalPowerlinePrompt";
constexpr int kScrollbackLines = 5000;

// A path typed into the shell must never carry a keystroke of its own: no control character,
// and nothing that did not decode (a name that is not UTF-8).
bool safeToType(const QString &path)
{
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0xFFFD)
            return false;
    }
    return QString::fromUtf8(QFile::encodeName(path)) == path;
}

} // namespace

TerminalSession::TerminalSession(int cols, int rows, std::shared_ptr<platform::TimeSource> time, QObject *parent)
    : QObject(parent), m_time(time ? std::move(time) : platform::TimeSource::system()),
      m_emulator(std::max(cols, 1), std::max(rows, 1), kScrollbackLines), m_cols(std::max(cols, 1)),
      m_rows(std::max(rows, 1))
{
    m_watchTimer = m_time->makeTimer();
    m_resizeTimer = m_time->makeTimer();
}

TerminalSession::~TerminalSession()
{
    m_pty.onData = nullptr;
    m_pty.onExit = nullptr;
    m_pty.onWritten = nullptr;
    m_pty.terminate();
    removePromptFolder();
}

void TerminalSession::start(const QUrl &folder)
{
    if (m_isRunning)
        return;
    const std::optional<QString> path = folder.isLocalFile() ? platform::localPath(folder) : std::nullopt;
    if (path)
        setSyncedPath(*path);

    QPointer<TerminalSession> self(this);
    m_emulator.onResponse = [self](const QByteArray &bytes) {
        if (self)
            self->m_pty.write(bytes);
    };
    m_emulator.onDirectoryChange = [self](const QUrl &url) {
        if (self)
            self->folderReported(url);
    };
    m_emulator.onBell = [] { platform::beep(); };
    m_pty.onData = [self](const QByteArray &bytes) {
        if (self)
            self->m_emulator.feed(bytes);
    };
    m_pty.onExit = [self] {
        if (self)
            self->shellEnded();
    };
    m_pty.onWritten = [self] {
        if (self)
            self->feedPaste();
    };

    TerminalPromptInjection::removeLeftovers();
    std::map<QString, QString> environment;
    const QVariant wanted = platform::DefaultsStore::shared().value(QLatin1String(kPromptSettingKey));
    if (wanted.typeId() != QMetaType::Bool || wanted.toBool()) {
        if (auto prepared = TerminalPromptInjection::prepare(TerminalThemeSpec::current())) {
            environment = std::move(prepared->env);
            m_promptTempDir = prepared->tempDir;
            Q_EMIT promptTempDirChanged();
        }
    }

    // A size asked for before the start is the one the shell starts at: a resize right after
    // its first output would push what it printed out of sight.
    m_resizeTimer->stop();
    if (m_requestedCols > 0 && m_requestedRows > 0)
        applyResize();
    if (m_pty.spawn(m_cols, m_rows, path.value_or(QString()), environment)) {
        setRunning(true);
        scheduleWatch();
    } else {
        setDidExit(true);
        removePromptFolder();
    }
}

void TerminalSession::stop()
{
    m_watchTimer->stop();
    m_resizeTimer->stop();
    m_pastes.clear();
    m_pty.terminate();
    removePromptFolder();
    setRunning(false);
}

bool TerminalSession::atPrompt() const
{
    if (m_pty.masterFD < 0 || m_pty.childPID <= 0)
        return false;
    return ::tcgetpgrp(m_pty.masterFD) == m_pty.childPID && !m_emulator.usingAlternate();
}

void TerminalSession::scheduleWatch()
{
    m_watchTimer->start(kWatchPeriod, [this] {
        watch();
        if (m_isRunning)
            scheduleWatch();
    });
}

void TerminalSession::watch()
{
    if (!m_isRunning || !atPrompt())
        return;
    if (m_commandSentAt && m_time->now() - *m_commandSentAt > kCommandSettle) {
        setCommandSentAt(std::nullopt);
        if (onCommandFinished)
            onCommandFinished();
        if (!m_isRunning)
            return;
    }
    struct stat st{};
    if (::stat(QFile::encodeName(m_pty.ttyPath).constData(), &st) != 0)
        return;
    const auto process = platform::ProcessTable::foregroundProcess(st.st_rdev, m_pty.childPID);
    if (!process)
        return;
    const auto folder = platform::ProcessTable::currentDirectory(*process);
    if (!folder || folder == m_syncedPath)
        return;
    setSyncedPath(*folder);
    if (onDirectoryChanged)
        onDirectoryChanged(platform::fileUrl(*folder));
}

void TerminalSession::folderReported(const QUrl &url)
{
    const std::optional<QString> path = url.isLocalFile() ? platform::localPath(url) : std::nullopt;
    if (!path || path == m_syncedPath)
        return;
    setSyncedPath(*path);
    if (onDirectoryChanged)
        onDirectoryChanged(url);
}

void TerminalSession::changeDirectory(const QUrl &folder)
{
    if (!m_isRunning || !folder.isLocalFile())
        return;
    const std::optional<QString> path = platform::localPath(folder);
    if (!path || path->startsWith(QLatin1String(kVirtualPagePrefix)) || path == m_syncedPath)
        return;
    // A half-typed line would have the cd appended to it, and a name holding control
    // characters would type keystrokes of its own: in both cases the pane moves alone.
    if (m_lineDirty || !safeToType(*path) || !atPrompt())
        return;
    setSyncedPath(*path);
    QString quoted = *path;
    quoted.replace(u'\'', QLatin1String("'\\''"));
    const QByteArray line = (QStringLiteral(" cd '") + quoted + QStringLiteral("'\n")).toUtf8();
    if (onTyped)
        onTyped(line);
    m_pty.write(line);
}

void TerminalSession::paste(const QString &text)
{
    m_pastes.push_back(Paste{text, 0, m_emulator.bracketedPaste(), false});
    feedPaste();
}

void TerminalSession::feedPaste()
{
    // A paste goes out a slice at a time, the next when the terminal has taken most of what
    // waits: a large one never holds the window, nor sits in memory twice over.
    while (!m_pastes.empty() && m_pty.isRunning() && m_pty.pendingWriteSize() < PTYProcess::kWriteLowWater) {
        Paste &paste = m_pastes.front();
        const qsizetype size = paste.text.size();
        qsizetype end = std::min(paste.at + kPasteSlice, size);
        // Never between the halves of a character or of a CR LF.
        if (end < size && paste.text.at(end - 1).isHighSurrogate())
            ++end;
        if (end < size && paste.text.at(end - 1) == u'\r' && paste.text.at(end) == u'\n')
            ++end;
        QString slice = paste.text.mid(paste.at, end - paste.at);
        slice.replace(QLatin1String("\r\n"), QLatin1String("\r"));
        slice.replace(u'\n', u'\r');
        QByteArray bytes = slice.toUtf8();
        noteInput(bytes);
        const bool last = end == size;
        if (paste.bracketed) {
            // An end marker inside the text would end the paste early and run the rest as typed.
            bytes.replace('\x1b', QByteArray());
            if (!paste.opened)
                bytes.prepend("\x1b[200~");
            if (last)
                bytes.append("\x1b[201~");
        }
        paste.opened = true;
        paste.at = end;
        if (last)
            m_pastes.pop_front();
        if (bytes.isEmpty())
            continue;
        // One slice a turn: the terminal's taking it calls this again.
        m_pty.write(bytes);
        break;
    }
    if (!m_pty.isRunning())
        m_pastes.clear();
}

void TerminalSession::noteInput(QByteArrayView bytes)
{
    bool lineEnd = false;
    for (const char byte : bytes) {
        switch (byte) {
        case '\r':
        case '\n':
            lineEnd = true;
            m_lineDirty = false;
            break;
        case '\x03':
        case '\x15':
            m_lineDirty = false;
            break;
        default:
            m_lineDirty = true;
        }
    }
    if (lineEnd)
        setCommandSentAt(m_time->now());
}

void TerminalSession::resize(int cols, int rows)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    m_requestedCols = cols;
    m_requestedRows = rows;
    if (cols == m_cols && rows == m_rows) {
        // Back to the size in force: a change asked for earlier in the burst is void.
        m_resizeTimer->stop();
        return;
    }
    m_resizeTimer->start(kResizeDelay, [this] { applyResize(); });
}

void TerminalSession::applyResize()
{
    const int cols = m_requestedCols;
    const int rows = m_requestedRows;
    if (cols == m_cols && rows == m_rows)
        return;
    const bool colsChange = cols != m_cols;
    const bool rowsChange = rows != m_rows;
    m_cols = cols;
    m_rows = rows;
    if (colsChange)
        Q_EMIT colsChanged();
    if (rowsChange)
        Q_EMIT rowsChanged();
    m_emulator.resize(cols, rows);
    if (m_pty.masterFD >= 0) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(std::min(cols, 65535));
        size.ws_row = static_cast<unsigned short>(std::min(rows, 65535));
        ::ioctl(m_pty.masterFD, TIOCSWINSZ, &size);
    }
}

void TerminalSession::shellEnded()
{
    m_pastes.clear();
    m_watchTimer->stop();
    removePromptFolder();
    setRunning(false);
    setDidExit(true);
}

void TerminalSession::removePromptFolder()
{
    if (m_promptTempDir.isEmpty())
        return;
    TerminalPromptInjection::cleanup(m_promptTempDir);
    m_promptTempDir.clear();
    Q_EMIT promptTempDirChanged();
}

void TerminalSession::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void TerminalSession::setDidExit(bool didExit)
{
    if (m_didExit == didExit)
        return;
    m_didExit = didExit;
    Q_EMIT didExitChanged();
}

void TerminalSession::setSyncedPath(const QString &path)
{
    if (m_syncedPath == path)
        return;
    m_syncedPath = path;
    Q_EMIT syncedPathChanged();
}

void TerminalSession::setCommandSentAt(std::optional<std::chrono::nanoseconds> at)
{
    if (m_commandSentAt == at)
        return;
    m_commandSentAt = at;
    Q_EMIT commandSentAtChanged();
}

} // namespace wf
