#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// A folder's rules lock, held until the handle goes (it unlocks and closes its descriptor).
/// Move-only. The kernel drops it too when the process ends, so a pass that dies never blocks
/// its folder.
class RulesLock
{
public:
    RulesLock(RulesLock &&other) noexcept;
    RulesLock &operator=(RulesLock &&other) noexcept;
    RulesLock(const RulesLock &) = delete;
    RulesLock &operator=(const RulesLock &) = delete;
    ~RulesLock();

    int descriptor() const { return m_fd; }

private:
    friend class BackgroundTidy;
    explicit RulesLock(int fd) : m_fd(fd) { }
    int m_fd = -1;
};

/// What the app and the background tidy agent share to keep apart and in step: a lock file per
/// folder, taken without waiting before a pass (the agent's pass exclusively, the app's
/// passes shared), and two notices that the rules or their history changed on disk.
class BackgroundTidy
{
public:
    /// Which shared record changed.
    enum class Change { rules, history };
    /// Why lock() holds nothing: the lock file could not be opened or made, or another holder
    /// has it in a mode that excludes ours.
    enum class LockFailure { noLockFile, busy };

    /// "com.fenwickery.wrenfold.folderRules.rules" and "….history".
    static QString notificationName(Change change);
    static QString rulesChangedNotice() { return notificationName(Change::rules); }
    static QString historyChangedNotice() { return notificationName(Change::history); }

    /// Tells every process that observes `change` (this one included) that it is on disk. The
    /// notice carries this process's id and a serial rising in this process; it goes over the
    /// session bus when there is one and always through the file "RulesNotices/<rules|history>"
    /// in the data folder as well, so that an agent started without a bus still hears the app.
    /// Post only once the change is on disk: the other process reloads on it. GUI thread.
    static void post(Change change);

    /// Calls `handler` on the GUI thread for every notice of `change`, with `fromSelf` true for
    /// this process's own. A notice without a usable process id counts as another process's;
    /// one heard both over the bus and through its file is handled once. For the rest of the
    /// process's life (or until resetForTesting()). GUI thread.
    using Handler = std::function<void(bool fromSelf)>;
    static void observe(Change change, Handler handler);
    /// The same by notice name; a name that is neither notice is never delivered.
    static void observe(const QString &name, Handler handler);

    // ---- The agent's registration --------------------------------------------------------

    /// The setting "Keep folders tidy in the background": a Boolean, on when absent or not one.
    static constexpr char kEnabledKey[] = "Wrenfold.settings.tidyInBackground";
    /// The only way into the agent's mode of the executable.
    static constexpr char kAgentArgument[] = "--tidy-in-background";
    /// The arguments of a start for a click on one of the agent's notifications.
    static constexpr char kNotificationArgument[] = "--tidy-notification=";
    static constexpr char kWaitingArgument[] = "--tidy-waiting";
    /// The session-bus name the agent owns, and its object with the method Quit().
    static constexpr char kAgentBusName[] = "com.fenwickery.wrenfold.TidyAgent";
    static constexpr char kAgentBusPath[] = "/com/fenwickery/wrenfold/TidyAgent";
    /// The category of both of the agent's notifications.
    static constexpr char kNotificationCategory[] = "x-wrenfold.rules.background";

    /// Where the agent's autostart entry stands.
    enum class RegistrationStatus {
        notRegistered,    ///< no entry
        enabled,          ///< our entry, switched on
        requiresApproval, ///< our entry switched off in the desktop's startup settings, or an entry of that name we did not write
        notFound,         ///< our entry, whose executable is gone (a moved or reinstalled app)
    };

    static bool isEnabled();
    /// Writes the setting and brings the registration in line at once. GUI thread.
    static void setEnabled(bool enabled);
    /// Reads the entry (blocks on the config folder). Any thread.
    static RegistrationStatus registrationStatus();
    /// "com.fenwickery.wrenfold.tidy.desktop".
    static QString agentEntryName();
    /// "$XDG_CONFIG_HOME/autostart/" and the name.
    static QString agentEntryPath();
    /// The autostart entry that runs `executable` with the agent's argument; none when the
    /// path cannot stand in one (not absolute, not UTF-8, a control character in it). Pure.
    static std::optional<QByteArray> agentEntry(const QString &executable);

    /// Brings the agent in line with the setting and the rules: wanted while the setting is on
    /// and the app's rules name a background folder. Wanted, its entry is written where there is
    /// none (or ours runs an executable that is gone) and the agent is started unless it runs;
    /// an entry the person switched off, or one we did not write, is left as it is and nothing
    /// starts. Not wanted, our entry goes and a running agent is stopped. Nothing in the agent.
    /// Failures are logged ("BackgroundTidy: register failed: …"). GUI thread.
    static void updateRegistration();

    /// How the app finds, starts and stops the agent, and starts itself for a click on a
    /// notification. Tests install a recorder.
    struct AgentControl {
        /// The executable the entry runs: the app's own.
        QString executable;
        std::function<bool()> isRunning;
        std::function<void()> start;
        std::function<void()> stop;
        /// Starts the executable with `arguments`, handing it `activationToken` as
        /// XDG_ACTIVATION_TOKEN (none when empty).
        std::function<void(const QStringList &arguments, const QString &activationToken)> startApp;
    };
    /// The real control over `executable`: running means that the agent's lock file names a
    /// live agent process of that executable, or that the agent's bus name has an owner;
    /// start runs it detached in a session of its own, with no input or output and the home
    /// folder as working folder; stop calls Quit() on the bus, or else sends SIGTERM to the pid
    /// of the lock file once /proc shows it is such an agent.
    static AgentControl systemAgentControl(const QString &executable);
    /// The control in force: a test's, else the real one over this executable.
    static AgentControl agentControl();
    /// Replaces the control (none: the real one over this executable).
    static void setAgentControlForTesting(std::optional<AgentControl> control);

    /// Whether this process is the agent; set by the agent before anything else.
    static bool isAgentProcess();
    static void markAgentProcess();
    /// "TidyAgent.lock" in the data folder: the agent holds it exclusively (flock) and keeps
    /// its process id in it.
    static QString agentLockPath();
    /// The process id in the lock file when that process is an agent started from
    /// `executable` (its /proc exe and command line say so). Blocks on the data folder.
    static std::optional<qint64> runningAgentPid(const QString &executable);
    /// Whether the app itself runs for this user: the app's bus name has an owner on the
    /// session bus, or, without a bus, its instance socket takes a connection. GUI thread.
    static bool isAppRunning();

    // ---- Notifications ---------------------------------------------------------------------

    /// One notification of the agent.
    struct Notice {
        QUrl folder;
        QString title;
        QString body;
        bool waiting = false; ///< "ready to tidy": a click only opens the folder
        friend bool operator==(const Notice &, const Notice &) = default;
    };

    /// Tells the person, from the agent, what a pass did in `folder` (one line per rule):
    /// "Rules tidied <folder>"; nothing without lines.
    static void notifyTidied(const QUrl &folder, const QStringList &lines);
    /// Tells the person, from the agent, that rules which ask first matched `count` items.
    static void notifyReady(const QUrl &folder, qsizetype count);
    /// Tells the person, from the agent, that rules were paused because they kept acting on
    /// each other's results.
    static void notifyStopped(const QUrl &folder, const QString &title, const QString &body);
    /// The notice notifyReady() posts. GUI thread (translations).
    static Notice readyNotice(const QUrl &folder, qsizetype count);
    /// Where the notices go instead of the desktop (tests); an empty function: the desktop.
    static void setNotifierForTesting(std::function<void(const Notice &)> notifier);
    /// From now on a click on one of this process's notices starts the app through the
    /// control with responseArguments() and the server's activation token. The agent calls it.
    static void listenForClicks();

    /// The arguments of the start for a click: the folder's file URL, and "--tidy-waiting" for
    /// a "ready to tidy" notice.
    static QStringList responseArguments(const QUrl &folder, bool waiting);
    /// What a click asks of the app.
    struct Response {
        QUrl folder;
        bool waiting = false;
        friend bool operator==(const Response &, const Response &) = default;
    };
    /// The click among a start's arguments; none when there is none (or its URL is no local
    /// folder URL). Pure.
    static std::optional<Response> responseFromArguments(const QStringList &arguments);

    /// "RulesLocks" in the data folder: the same path in the app and in the agent (never the
    /// run-time folder, which a process started without XDG_RUNTIME_DIR would place elsewhere).
    static QString locksFolder();
    /// FNV-1a 64 of `bytes`, in lowercase hexadecimal without leading zeros. Pure.
    static QString pathHash(const QByteArray &bytes);
    /// The lock file of a folder: the hash of its canonical path's bytes, then ".lock".
    static QString lockFilePath(const QUrl &folder);
    /// Takes a folder's lock without waiting: exclusive for the agent's pass, shared for the
    /// app's. The lock folder is made on every attempt; the lock file is made with mode 0600,
    /// never through a link planted in its place, never written and never removed. Shared locks
    /// coexist; an exclusive one excludes and is excluded. Blocks on the data folder only.
    static std::expected<RulesLock, LockFailure> lock(const QUrl &folder, bool exclusive);

    /// Delivers a notice to the handlers observing it, as if a process had posted it (tests).
    static void postForTesting(const QString &name, bool postedByThisProcess);
    /// Drops every handler (tests).
    static void resetForTesting();
    /// How many notices were heard a second time (over the other way) and not handled again.
    static int repeatsDroppedForTesting();
};

} // namespace wf
