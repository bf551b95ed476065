#include "browser/WindowRegistry.h"

#include "browser/BrowserState.h"
#include "browser/LocationRelations.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtCore/QHashFunctions>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>

#include <algorithm>

namespace wf {

using namespace std::chrono_literals;

// ---- WindowEntry -------------------------------------------------------------------------------

WindowEntry::WindowEntry(QWindow *window, PaneHost *appState, std::chrono::nanoseconds focusedAt, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_window(window)
    , m_appState(appState)
    , m_lastFocusedAt(focusedAt)
{
    // The pointers are already empty when these arrive.
    if (window)
        connect(window, &QObject::destroyed, this, &WindowEntry::windowChanged);
    if (appState)
        connect(appState, &QObject::destroyed, this, &WindowEntry::appStateChanged);
}

QWindow *WindowEntry::window() const
{
    return m_window.data();
}

void WindowEntry::setLastFocusedAt(std::chrono::nanoseconds instant)
{
    if (instant == m_lastFocusedAt)
        return;
    m_lastFocusedAt = instant;
    Q_EMIT lastFocusedAtChanged();
}

size_t qHash(const TabBeacon &beacon, size_t seed)
{
    return qHashMulti(seed, beacon.tabID, beacon.entryID, beacon.windowOrdinal, beacon.url, beacon.isActiveInWindow,
                      qint64(beacon.lastFocusedAt.count()), beacon.windowIsKey);
}

// ---- WindowRegistry ----------------------------------------------------------------------------

WindowRegistry::WindowRegistry()
    : m_time(platform::TimeSource::system())
{
}

WindowRegistry &WindowRegistry::shared()
{
    static WindowRegistry *registry = new WindowRegistry; // lives as long as the process
    return *registry;
}

std::chrono::nanoseconds WindowRegistry::now() const
{
    return m_time->now();
}

void WindowRegistry::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    m_time = source ? std::move(source) : platform::TimeSource::system();
}

QList<WindowEntry *> WindowRegistry::focusOrder() const
{
    QList<WindowEntry *> order = m_windows;
    std::stable_sort(order.begin(), order.end(), [](const WindowEntry *a, const WindowEntry *b) {
        return a->lastFocusedAt() > b->lastFocusedAt();
    });
    return order;
}

WindowEntry *WindowRegistry::registerWindow(QWindow *window, PaneHost *appState)
{
    auto *entry = new WindowEntry(window, appState, now(), this);
    m_windows.append(entry);
    watchBeaconInputs();
    Q_EMIT windowsChanged();
    beaconInputsChanged();
    return entry;
}

void WindowRegistry::unregister(const QUuid &entryID)
{
    QList<WindowEntry *> removed;
    m_windows.removeIf([&](WindowEntry *entry) {
        if (entry->id() != entryID)
            return false;
        removed.append(entry);
        return true;
    });
    if (removed.isEmpty())
        return;
    for (WindowEntry *entry : removed) {
        entry->disconnect(this);
        // A caller may still hold the entry it just looked up.
        entry->deleteLater();
    }
    watchBeaconInputs();
    Q_EMIT windowsChanged();
    beaconInputsChanged();
}

void WindowRegistry::noteFocused(const QUuid &entryID)
{
    for (WindowEntry *entry : std::as_const(m_windows)) {
        if (entry->id() != entryID)
            continue;
        entry->setLastFocusedAt(now());
        if (PaneHost *state = entry->appState())
            state->applyWorkspaceServerVisibility();
        return;
    }
}

WindowEntry *WindowRegistry::entryFor(const PaneHost *appState) const
{
    if (!appState)
        return nullptr;
    for (WindowEntry *entry : m_windows) {
        if (entry->appState() == appState)
            return entry;
    }
    return nullptr;
}

WindowEntry *WindowRegistry::entryForWorkspaceID(const QString &workspaceID) const
{
    for (WindowEntry *entry : m_windows) {
        const PaneHost *state = entry->appState();
        if (state && state->activeWorkspaceID() == workspaceID && entry->window())
            return entry;
    }
    return nullptr;
}

void WindowRegistry::deminiaturize(QWindow *window)
{
    if (!window)
        return;
    // Clearing only the minimized bit keeps a maximized or full-screen window so.
    const Qt::WindowStates states = window->windowStates();
    if (states.testFlag(Qt::WindowMinimized))
        window->setWindowStates(states & ~Qt::WindowMinimized);
}

void WindowRegistry::raiseAndActivate(QWindow *window)
{
    if (!window)
        return;
    window->raise();
    window->requestActivate();
}

void WindowRegistry::activate(const QUuid &entryID, const QUuid &tabID)
{
    WindowEntry *entry = nullptr;
    for (WindowEntry *candidate : std::as_const(m_windows)) {
        if (candidate->id() == entryID) {
            entry = candidate;
            break;
        }
    }
    if (!entry)
        return;
    const QPointer<WindowEntry> guard(entry);
    if (PaneHost *state = entry->appState())
        state->selectTab(tabID);
    // Activating the application is the window's activation: Qt has no call of its own for it.
    if (guard && guard->window()) {
        deminiaturize(guard->window());
        raiseAndActivate(guard->window());
    }
    // The stamp does not wait for the window system to report the activation.
    noteFocused(entryID);
}

void WindowRegistry::cycleWindows(bool forward)
{
    const QList<WindowEntry *> order = focusOrder();
    if (order.size() < 2)
        return;
    WindowEntry *chosen = forward ? order.at(1) : order.last();
    const PaneHost *state = chosen->appState();
    if (!state)
        return;
    activate(chosen->id(), state->activeTabID());
}

void WindowRegistry::bringWindowsForward()
{
    const QWindowList all = QGuiApplication::topLevelWindows();
    for (QWindow *window : all) {
        // Dialogs, popups, tool windows and panels have other types.
        if (!window->isVisible() || window->type() != Qt::Window)
            continue;
        deminiaturize(window);
        window->raise();
    }
    const QList<WindowEntry *> order = focusOrder();
    if (order.isEmpty())
        return;
    if (QWindow *window = order.first()->window()) {
        deminiaturize(window);
        raiseAndActivate(window);
    }
}

QList<TabBeacon> WindowRegistry::tabBeacons() const
{
    qsizetype count = 0;
    for (const WindowEntry *entry : m_windows) {
        if (const PaneHost *state = entry->appState())
            count += state->tabs().size();
    }
    QList<TabBeacon> beacons;
    beacons.reserve(count);
    const QWindow *focused = QGuiApplication::focusWindow();
    // While one of the app's floating panels (the switcher) has the focus, the browser window
    // it was opened over, the last one focused, is still the key window.
    if (focused && focused->type() == Qt::Tool) {
        const QList<WindowEntry *> order = focusOrder();
        focused = order.isEmpty() ? nullptr : order.first()->window();
    }
    int ordinal = 0;
    for (const WindowEntry *entry : m_windows) {
        ++ordinal; // a gone state uses its number up all the same
        const PaneHost *state = entry->appState();
        if (!state)
            continue;
        const bool isKey = entry->window() && entry->window() == focused;
        const QUuid active = state->activeTabID();
        const QList<BrowserState *> tabs = state->tabs();
        for (const BrowserState *tab : tabs) {
            beacons.append(TabBeacon{tab->id(), entry->id(), ordinal, tab->currentURL(), tab->id() == active,
                                     entry->lastFocusedAt(), isKey});
        }
    }
    std::stable_sort(beacons.begin(), beacons.end(), [](const TabBeacon &a, const TabBeacon &b) {
        if (a.lastFocusedAt != b.lastFocusedAt)
            return a.lastFocusedAt > b.lastFocusedAt;
        if (a.isActiveInWindow != b.isActiveInWindow)
            return a.isActiveInWindow;
        return a.url.path() < b.url.path();
    });
    return beacons;
}

void WindowRegistry::watchBeaconInputs()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_beaconWatches))
        disconnect(connection);
    m_beaconWatches.clear();
    for (WindowEntry *entry : std::as_const(m_windows)) {
        m_beaconWatches << connect(entry, &WindowEntry::lastFocusedAtChanged, this, &WindowRegistry::beaconInputsChanged);
        m_beaconWatches << connect(entry, &WindowEntry::windowChanged, this, &WindowRegistry::beaconInputsChanged);
        m_beaconWatches << connect(entry, &WindowEntry::appStateChanged, this, [this] {
            watchBeaconInputs();
            beaconInputsChanged();
        });
        PaneHost *state = entry->appState();
        if (!state)
            continue;
        m_beaconWatches << connect(state, &PaneHost::tabsChanged, this, [this] {
            watchBeaconInputs();
            beaconInputsChanged();
        });
        m_beaconWatches << connect(state, &PaneHost::activeTabIDChanged, this, &WindowRegistry::beaconInputsChanged);
        const QList<BrowserState *> tabs = state->tabs();
        for (BrowserState *tab : tabs)
            m_beaconWatches << connect(tab, &BrowserState::currentURLChanged, this, &WindowRegistry::beaconInputsChanged);
    }
}

void WindowRegistry::beaconInputsChanged()
{
    Q_EMIT tabBeaconsChanged();
}

// ---- WindowOpenerBridge ------------------------------------------------------------------------

WindowOpenerBridge::WindowOpenerBridge()
    : m_time(platform::TimeSource::system())
{
}

WindowOpenerBridge &WindowOpenerBridge::shared()
{
    static WindowOpenerBridge bridge;
    return bridge;
}

void WindowOpenerBridge::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    m_time = source ? std::move(source) : platform::TimeSource::system();
}

void WindowOpenerBridge::resetForTesting()
{
    m_openWindow = {};
    m_openSettings = {};
    m_pendingReveal.reset();
    m_pendingRevealed.clear();
    m_lastClaimedOpen.reset();
    m_pendingOpenFolder.reset();
    m_pendingWorkspaceID.reset();
}

void WindowOpenerBridge::reveal(const QUrl &url)
{
    reveal(QList<QUrl>{url});
}

void WindowOpenerBridge::reveal(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    m_pendingReveal = urls.first();
    m_pendingRevealed = urls;
    if (m_openWindow)
        m_openWindow(platform::canonicalUrl(parentLocation(urls.first())));
}

void WindowOpenerBridge::openWorkspace(const QString &id)
{
    if (WindowEntry *entry = WindowRegistry::shared().entryForWorkspaceID(id)) {
        WindowRegistry::deminiaturize(entry->window());
        WindowRegistry::raiseAndActivate(entry->window());
        return;
    }
    m_pendingWorkspaceID = id;
    if (m_openWindow)
        m_openWindow(std::nullopt);
}

bool WindowOpenerBridge::claimOpen(const QUrl &url)
{
    const QUrl canonical = platform::canonicalUrl(url);
    const std::chrono::nanoseconds instant = m_time->now();
    if (m_lastClaimedOpen && m_lastClaimedOpen->url == canonical && instant - m_lastClaimedOpen->at < 500ms)
        return false;
    m_lastClaimedOpen = ClaimedOpen{canonical, instant};
    return true;
}

} // namespace wf
