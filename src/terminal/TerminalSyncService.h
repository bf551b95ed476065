#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class TimeSource;
}

/// Makes an outside terminal follow a window's folder, and the window the terminal's: a `cd`
/// in the terminal moves the window's active tab there, and a folder opened in the window is
/// typed into the terminal as " cd '<path>'" while its shell is at its prompt.
///
/// Two terminals can be driven from outside on Linux: Konsole over the session bus, and kitty
/// through its remote-control socket in our run-time folder. The link ends when the window
/// closes, the terminal's window or process goes, the setting is switched off or the app
/// quits; the terminal itself stays open. GUI thread only.
class TerminalSyncService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool linked READ linked NOTIFY linkedChanged)

public:
    /// The setting that switches terminal linking on; off when absent.
    static constexpr char kSettingKey[] = "Wrenfold.settings.devtools.terminalSync";
    static constexpr std::chrono::milliseconds kPollInterval{500};
    static constexpr std::chrono::seconds kStartWait{5};

    enum class Kind { konsole, kitty };

    /// One call of link() (with the window it was given) or unlink().
    struct Call {
        enum class Kind { link, unlink };
        Kind kind = Kind::link;
        const QObject *window = nullptr; ///< for link() only; compared, never dereferenced
        friend bool operator==(const Call &, const Call &) = default;
    };

    /// How the service reads a window's folder (its active tab's) and moves its active tab,
    /// installed at start by the floor that knows windows.
    struct WindowAccess {
        std::function<std::optional<QUrl>(QObject *window)> folder;
        std::function<void(QObject *window, const QUrl &folder)> navigate;
    };
    static void setWindowAccess(WindowAccess access);

    static TerminalSyncService &shared();

    /// Whether a window is being followed.
    bool linked() const { return m_linked; }
    /// The terminal of the link, and its window ("<service>|<session>" for Konsole,
    /// "<socket>|<window id>" for kitty); empty while unlinked.
    std::optional<Kind> kind() const;
    QString windowID() const;

    /// Opens Konsole or kitty in the window's folder and starts following it. One beep, and
    /// no link, when the folder is no local folder, neither terminal is installed or the
    /// terminal does not answer within kStartWait.
    void link(const QObject *window);
    /// Stops following; safe when nothing is linked.
    void unlink();

    const QList<Call> &calls() const { return m_calls; }
    void resetForTesting();
    /// Marks `window` linked without a terminal, for the views that only show the link.
    void setLinkedForTesting(QObject *window);
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);
    /// The bus Konsole is reached on; the session bus when none is set.
    void setBusForTesting(std::optional<QDBusConnection> bus);

Q_SIGNALS:
    void linkedChanged(bool linked);

private:
    TerminalSyncService();
    struct Link;
    struct Reading {
        bool ok = false;
        std::optional<QString> folder; ///< the shell's (or its foreground program's) folder
        bool atPrompt = false;
    };

    QCoro::Task<> linking(QPointer<QObject> window, quint64 generation);
    QCoro::Task<> polling(quint64 generation);
    QCoro::Task<> pollOnce(quint64 generation);
    QCoro::Task<Reading> readKonsole(std::shared_ptr<Link> link);
    QCoro::Task<Reading> readKitty(std::shared_ptr<Link> link);
    void sync(const Reading &reading, bool folderExists);
    void moveTerminal(const QString &path);
    void setLinked(bool linked);
    QDBusConnection bus() const;

    bool m_linked = false;
    quint64 m_generation = 0;
    std::shared_ptr<Link> m_link;
    QList<Call> m_calls;
    std::shared_ptr<platform::TimeSource> m_time;
    std::optional<QDBusConnection> m_bus;
};

} // namespace wf
