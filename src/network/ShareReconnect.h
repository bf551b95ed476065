#pragma once

#include "model/MountTable.h"
#include "platform/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtDBus/QDBusUnixFileDescriptor>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wf::platform {
class TimeSource;
}

namespace wf {

/// Brings back the network shares that windows showed when the computer went to sleep or the
/// network went away: before, it remembers the mounted SMB and WebDAV shares a pane shows;
/// after, it mounts again those that did not come back by themselves, on a schedule of waits
/// (1, 3, 6, 12, 25 and 45 s), moves panes to a share that came back at another folder, and
/// finally loads again every pane on a remembered share. Nothing is asked or shown. GUI thread.
class ShareReconnect : public QObject
{
    Q_OBJECT

public:
    /// A mounted SMB or WebDAV share as reconnecting remembers it (MountTable::networkShares()).
    using Share = MountTable::Share;

    /// How reconnecting reaches the panes, which live above this layer. The defaults see no
    /// location and move or reload nothing.
    struct PaneHooks {
        /// The normalized paths of every pane showing a local folder, background tabs too.
        std::function<QStringList()> openLocations{};
        /// Moves every pane at `from` or below it to the same place below `to`, without history.
        std::function<void(const QString &from, const QString &to)> movePanes{};
        /// Loads again every pane at one of these folders or below one.
        std::function<void(const QStringList &mountPoints)> reloadPanes{};
    };

    /// The waits before each attempt, in order.
    static const std::vector<std::chrono::seconds> &schedule();

    static ShareReconnect &shared();

    /// Starts watching; a second call does nothing more. GUI thread.
    void start();
    /// Runs instead of start()'s watching (tests); an empty function goes back.
    void setStartHookForTesting(std::function<void()> hook) { m_startHook = std::move(hook); }

    void setPaneHooks(PaneHooks hooks);
    const PaneHooks &paneHooks() const { return m_hooks; }

    /// The computer is about to sleep or the network went away: stops a running reconnect
    /// and remembers the shares that a pane shows (replacing what was remembered before).
    void willSleep();
    /// The computer woke or the network came back: reconnects what willSleep() remembered,
    /// if anything; a running reconnect then makes way for the new one.
    void didWake();

    /// What willSleep() remembered and didWake() has not taken yet.
    const std::vector<Share> &pending() const { return m_pending; }
    /// Whether a reconnect is running.
    bool isReconnecting() const { return m_running > 0; }

    /// The clock of the waits (tests install a manual one); nullptr goes back to the system's.
    void setTimeSource(std::shared_ptr<platform::TimeSource> time);

    /// The URL a mount table source mounts from: "smb:" and a source that begins with "//",
    /// an "http://" or "https://" source as it is; nothing for anything else. Pure.
    static std::optional<QUrl> remountURL(const QString &source);
    /// Mounts a remembered share again: through the first saved smb, webdav or davs server that
    /// matches it (host ignoring case, ports equal or either unset, share name ignoring case),
    /// else without credentials. The share's folder, or nothing.
    static QCoro::Task<std::optional<QString>> remount(QString source);

    /// Whether a delay inhibitor of logind is held now.
    bool holdsSleepInhibitor() const { return m_inhibitor.isValid(); }

Q_SIGNALS:
    /// After each wake of the computer (never for the network's return).
    void systemDidWake();

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    ShareReconnect();

    /// Watches logind's PrepareForSleep on the system bus and takes the first inhibitor.
    void watchSleep();
    void takeInhibitor();
    /// Follows the network's reachability going and coming back.
    void watchNetwork();

    QCoro::Task<> reconnect(std::vector<Share> shares, platform::CancelToken token);
    /// Waits on the time source until `wait` has passed or stopReconnecting() comes first.
    QCoro::Task<> waitUnlessStopped(std::shared_ptr<platform::TimeSource> time, std::chrono::seconds wait);
    /// Cancels the running reconnect, which ends at once when it waits.
    void stopReconnecting();

    PaneHooks m_hooks;
    std::function<void()> m_startHook;
    bool m_started = false;
    std::vector<Share> m_pending;
    platform::CancelToken m_reconnecting;
    std::function<void()> m_stopWait; ///< ends the running reconnect's current wait
    int m_running = 0;
    std::shared_ptr<platform::TimeSource> m_time;
    QDBusUnixFileDescriptor m_inhibitor; ///< keeps the sleep waiting until the locations are read
};

} // namespace wf
