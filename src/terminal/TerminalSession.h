#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

#include "terminal/PTYProcess.h"
#include "terminal/TerminalEmulator.h"

namespace wf::platform {
class TimeSource;
class Timer;
} // namespace wf::platform

namespace wf {

/// One running terminal: the person's shell under a pseudo-terminal joined to an emulator.
/// It follows the shell's folder, tells when a typed command has finished and moves the shell
/// along with the pane beside it. GUI thread.
class TerminalSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool didExit READ didExit NOTIFY didExitChanged)
    Q_PROPERTY(int cols READ cols NOTIFY colsChanged)
    Q_PROPERTY(int rows READ rows NOTIFY rowsChanged)

public:
    TerminalSession(int cols, int rows, std::shared_ptr<platform::TimeSource> time = {}, QObject *parent = nullptr);
    ~TerminalSession() override;

    /// Starts the shell in `folder` (a file URL; another kind keeps the app's folder), at the
    /// size last asked for by resize(), else the one made with. Once.
    void start(const QUrl &folder);
    /// Ends the shell and all watching; `onExit` of the process is not called.
    void stop();
    /// Moves a shell sitting at an empty prompt to `folder` by typing a cd for it.
    void changeDirectory(const QUrl &folder);
    /// Sends text as a paste: in slices of this many characters, each when the terminal has
    /// taken most of what waits, bracketed as a whole when the shell asked for it.
    static constexpr qsizetype kPasteSlice = 65536;
    void paste(const QString &text);
    /// Records bytes the person typed; the caller writes them to `pty()` itself.
    void noteInput(QByteArrayView bytes);
    /// Applies a new size after a short delay; only the last of a burst counts.
    void resize(int cols, int rows);

    /// Whether the shell waits at its prompt: its own group in the foreground and no
    /// full-screen program on the alternate screen.
    bool atPrompt() const;

    TerminalEmulator &emulator() { return m_emulator; }
    PTYProcess &pty() { return m_pty; }

    bool isRunning() const { return m_isRunning; }
    bool didExit() const { return m_didExit; }
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    const std::optional<QString> &syncedPath() const { return m_syncedPath; }
    const QString &promptTempDir() const { return m_promptTempDir; }
    std::optional<std::chrono::nanoseconds> commandSentAt() const { return m_commandSentAt; }

    std::function<void(const QUrl &)> onDirectoryChanged;
    std::function<void()> onCommandFinished;
    /// Told each line the session types into the shell by itself (the cd of changeDirectory).
    std::function<void(const QByteArray &)> onTyped;

    /// The watch's period, and how long a typed line end must be past before its command
    /// counts as finished.
    static constexpr std::chrono::milliseconds kWatchPeriod{200};
    static constexpr std::chrono::milliseconds kCommandSettle{300};
    static constexpr std::chrono::milliseconds kResizeDelay{60};

Q_SIGNALS:
    void isRunningChanged();
    void didExitChanged();
    void colsChanged();
    void rowsChanged();
    void syncedPathChanged();
    void promptTempDirChanged();
    void commandSentAtChanged();

private:
    void watch();
    void scheduleWatch();
    void shellEnded();
    void folderReported(const QUrl &url);
    void applyResize();
    void removePromptFolder();
    void setRunning(bool running);
    void setDidExit(bool didExit);
    void setSyncedPath(const QString &path);
    void setCommandSentAt(std::optional<std::chrono::nanoseconds> at);
    void feedPaste();

    /// A paste on its way to the shell: `at` is where its next slice starts.
    struct Paste {
        QString text;
        qsizetype at = 0;
        bool bracketed = false;
        bool opened = false;
    };

    std::shared_ptr<platform::TimeSource> m_time;
    TerminalEmulator m_emulator;
    PTYProcess m_pty;
    std::unique_ptr<platform::Timer> m_watchTimer;
    std::unique_ptr<platform::Timer> m_resizeTimer;
    bool m_isRunning = false;
    bool m_didExit = false;
    int m_cols;
    int m_rows;
    int m_requestedCols = 0;
    int m_requestedRows = 0;
    std::optional<QString> m_syncedPath;
    QString m_promptTempDir;
    std::optional<std::chrono::nanoseconds> m_commandSentAt;
    // Bytes typed since the last line end, ^C or ^U: the shell's line is not empty.
    bool m_lineDirty = false;
    std::deque<Paste> m_pastes;
};

} // namespace wf
