#pragma once

#include "browser/PaneHost.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <chrono>
#include <functional>
#include <type_traits>
#include <memory>
#include <optional>

class QWindow;

namespace wf {

namespace platform {
class TimeSource;
}

/// One registered browser window: the window, its window state and when it was last focused.
/// The registry owns the entry; the entry owns neither the window (the platform's) nor the
/// state (the window's), so either may be gone while the entry is still listed. GUI thread only.
class WindowEntry : public QObject
{
    Q_OBJECT
public:
    WindowEntry(QWindow *window, PaneHost *appState, std::chrono::nanoseconds focusedAt, QObject *parent = nullptr);

    QUuid id() const { return m_id; }
    /// The top-level window; none once the platform has destroyed it.
    QWindow *window() const;
    /// The window's state; none once the window has released it.
    PaneHost *appState() const { return m_appState.data(); }
    /// A monotonic instant (TimeSource::now()): the creation time at first, then the last
    /// focus stamp.
    std::chrono::nanoseconds lastFocusedAt() const { return m_lastFocusedAt; }
    /// An equal value changes nothing and emits nothing.
    void setLastFocusedAt(std::chrono::nanoseconds instant);

Q_SIGNALS:
    void windowChanged();
    void appStateChanged();
    void lastFocusedAtChanged();

private:
    QUuid m_id;
    QPointer<QWindow> m_window;
    QPointer<PaneHost> m_appState;
    std::chrono::nanoseconds m_lastFocusedAt;
};

/// One tab of one registered window, as the window and tab switcher lists it.
struct TabBeacon {
    QUuid tabID;
    QUuid entryID;
    int windowOrdinal = 0;  ///< 1-based position in registration order; a gone state keeps its number
    QUrl url;
    bool isActiveInWindow = false;
    std::chrono::nanoseconds lastFocusedAt{};
    bool windowIsKey = false;
    friend bool operator==(const TabBeacon &, const TabBeacon &) = default;
};
size_t qHash(const TabBeacon &beacon, size_t seed = 0);

/// The open browser windows in registration order, with the focus order worked out from
/// their stamps. The tracking view of each browser window feeds it (registration when the
/// window is first shown, a stamp when it becomes active, removal when it closes); every
/// operation copes with an entry whose window or state is already gone.
///
/// Raising and activating are requests: a Wayland compositor may refuse both, so there
/// ordering and activation are best effort. GUI thread only.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    static WindowRegistry &shared();

    /// The entries in registration order; never reordered.
    const QList<WindowEntry *> &windows() const { return m_windows; }
    /// The entries sorted by lastFocusedAt, most recent first; equal stamps keep registration order.
    QList<WindowEntry *> focusOrder() const;

    /// Appends a new entry (fresh id, stamped now). Does not look for an entry of the same
    /// window. `window` may be null (a state with no window yet).
    WindowEntry *registerWindow(QWindow *window, PaneHost *appState);
    /// Removes every entry with that id; an unknown id removes nothing.
    void unregister(const QUuid &entryID);
    /// Stamps the first entry with that id, then lets its live state apply its workspace's
    /// server visibility.
    void noteFocused(const QUuid &entryID);
    /// The first entry whose state is that very object.
    WindowEntry *entryFor(const PaneHost *appState) const;
    /// The first entry, in registration order, whose state is alive and shows that workspace
    /// and whose window is alive (a closing window does not count).
    WindowEntry *entryForWorkspaceID(const QString &workspaceID) const;

    /// Selects tab `tabID` in the entry's window, restores the window when minimized, raises
    /// and activates it, and stamps the entry at once.
    void activate(const QUuid &entryID, const QUuid &tabID);
    /// Next Window (forward) and Previous Window. With fewer than two entries, or when the
    /// chosen entry's state is gone, nothing happens.
    void cycleWindows(bool forward);
    /// Raises every visible top-level window of the app (restoring minimized ones), then
    /// activates the most recently focused registered window.
    void bringWindowsForward();

    /// Every tab of every live window, most recently focused window first; within a window
    /// the active tab, then the others by path. O(tabs · log tabs).
    QList<TabBeacon> tabBeacons() const;

    /// Restores a minimized window and keeps its maximized or full-screen state.
    static void deminiaturize(QWindow *window);
    /// Raises and requests activation; nothing for a null window.
    static void raiseAndActivate(QWindow *window);

    /// The clock of the focus stamps; system() unless a test sets one (null restores it).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);

Q_SIGNALS:
    void windowsChanged();
    /// Any input of tabBeacons() changed: an entry came or went, a stamp, a window or state
    /// going away, a state's tabs or active tab, or a tab's location.
    void tabBeaconsChanged();

private:
    WindowRegistry();
    std::chrono::nanoseconds now() const;
    /// Follows the current inputs of tabBeacons() again: the tab lists change which panes
    /// are followed.
    void watchBeaconInputs();
    void beaconInputsChanged();

    QList<WindowEntry *> m_windows;
    QList<QMetaObject::Connection> m_beaconWatches;
    std::shared_ptr<platform::TimeSource> m_time;
};

/// What code outside the windows needs to open one: the two actions the last window shown
/// handed over, and requests left for a window that does not exist yet. Process-wide, not
/// observed; every reader checks the values when it needs them. GUI thread only.
class WindowOpenerBridge
{
public:
    /// Answers the window it made, or null when it made none.
    using OpenWindowAction = std::function<QWindow *(std::optional<QUrl>)>;
    using OpenSettingsAction = std::function<void()>;

    static WindowOpenerBridge &shared();

    /// Opens a "browser" window, showing the folder when one is given. Empty until the first
    /// browser window is shown; never cleared after.
    const OpenWindowAction &openWindow() const { return m_openWindow; }
    void setOpenWindow(OpenWindowAction action) { m_openWindow = std::move(action); }
    /// An action that answers nothing counts as making no window.
    template<typename Action>
        requires std::is_void_v<std::invoke_result_t<Action, std::optional<QUrl>>>
    void setOpenWindow(Action action)
    {
        m_openWindow = [action = std::move(action)](std::optional<QUrl> folder) -> QWindow * {
            action(std::move(folder));
            return nullptr;
        };
    }
    /// Opens the settings window. Set at the same moment as openWindow().
    const OpenSettingsAction &openSettings() const { return m_openSettings; }
    void setOpenSettings(OpenSettingsAction action) { m_openSettings = std::move(action); }

    /// The item the next pane listing its parent folder must select.
    const std::optional<QUrl> &pendingReveal() const { return m_pendingReveal; }
    void setPendingReveal(const std::optional<QUrl> &url)
    {
        m_pendingReveal = url;
        m_pendingRevealed = url ? QList<QUrl>{*url} : QList<QUrl>();
    }
    /// The folder the next browser window shown must show in its active tab.
    const std::optional<QUrl> &pendingOpenFolder() const { return m_pendingOpenFolder; }
    void setPendingOpenFolder(const std::optional<QUrl> &url) { m_pendingOpenFolder = url; }
    std::optional<QUrl> takePendingOpenFolder() { return std::exchange(m_pendingOpenFolder, std::nullopt); }
    /// The workspace the next window state created must open.
    const std::optional<QString> &pendingWorkspaceID() const { return m_pendingWorkspaceID; }
    void setPendingWorkspaceID(const std::optional<QString> &id) { m_pendingWorkspaceID = id; }
    std::optional<QString> takePendingWorkspaceID() { return std::exchange(m_pendingWorkspaceID, std::nullopt); }

    struct ClaimedOpen {
        QUrl url;  ///< canonical
        std::chrono::nanoseconds at{};
    };
    const std::optional<ClaimedOpen> &lastClaimedOpen() const { return m_lastClaimedOpen; }

    /// Leaves `url` to be selected and, when a window can be opened, opens one on its parent
    /// folder.
    void reveal(const QUrl &url);
    /// The same for several items of one folder, all of them selected (the first one counts for
    /// the folder). Nothing for none.
    void reveal(const QList<QUrl> &urls);
    /// The items selected with pendingReveal() (several revealed at once), first included.
    const QList<QUrl> &pendingRevealed() const { return m_pendingRevealed; }
    /// Brings forward the live window showing the workspace; otherwise leaves the id for the
    /// next window state and opens a window when it can.
    void openWorkspace(const QString &id);
    /// False when the same URL (canonical forms compared) was claimed less than 0.5 s ago;
    /// otherwise records it with the current instant and answers true.
    bool claimOpen(const QUrl &url);

    /// The monotonic clock of claimOpen(); system() unless a test sets one (null restores it).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source);
    /// Back to the state of first use: no actions, nothing pending.
    void resetForTesting();

private:
    WindowOpenerBridge();

    OpenWindowAction m_openWindow;
    OpenSettingsAction m_openSettings;
    std::optional<QUrl> m_pendingReveal;
    QList<QUrl> m_pendingRevealed;
    std::optional<ClaimedOpen> m_lastClaimedOpen;
    std::optional<QUrl> m_pendingOpenFolder;
    std::optional<QString> m_pendingWorkspaceID;
    std::shared_ptr<platform::TimeSource> m_time;
};

} // namespace wf
