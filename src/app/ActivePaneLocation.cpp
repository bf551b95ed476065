#include "app/ActivePaneLocation.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/PaneSlot.h"

namespace wf {

ActivePaneLocation::ActivePaneLocation(AppState *app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    connect(app, &AppState::activeTabIDChanged, this, &ActivePaneLocation::follow);
    connect(app, &AppState::tabsChanged, this, &ActivePaneLocation::follow);
    connect(app, &AppState::focusedPaneIndexChanged, this, &ActivePaneLocation::follow);
    connect(app, &AppState::panesChanged, this, [this] {
        watchSlots();
        follow();
    });
    // The window state's children (tabs, slots) go after its destroyed(): nothing is followed
    // from then on, so that no signal of a pane being freed asks the half-freed state.
    connect(app, &QObject::destroyed, this, [this] {
        for (const QMetaObject::Connection &watch : std::as_const(m_watches))
            disconnect(watch);
        for (const QMetaObject::Connection &watch : std::as_const(m_slotWatches))
            disconnect(watch);
        m_watches.clear();
        m_slotWatches.clear();
        m_app = nullptr;
        m_followed = nullptr;
        m_base = nullptr;
    });
    watchSlots();
    follow();
}

QUrl ActivePaneLocation::url() const
{
    return m_followed ? m_followed->currentURL() : QUrl();
}

BrowserState *ActivePaneLocation::pane() const
{
    return m_followed.data();
}

void ActivePaneLocation::watchSlots()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_slotWatches))
        disconnect(watch);
    m_slotWatches.clear();
    if (!m_app)
        return;
    // A slot that shows another tab changes the active pane without a change of focus.
    for (PaneSlot *slot : m_app->panes())
        m_slotWatches.append(connect(slot, &PaneSlot::browserChanged, this, &ActivePaneLocation::follow));
}

void ActivePaneLocation::follow()
{
    BrowserState *pane = m_app ? m_app->activeBrowser() : nullptr;
    // The pane the focus is on, whose server companion stands in for it while the local side
    // has the focus.
    PaneSlot *slot = m_app ? m_app->focusedPane() : nullptr;
    BrowserState *base = slot ? slot->browser() : m_app ? m_app->activeTab() : nullptr;
    const bool otherPane = pane != m_followed;
    if (otherPane || base != m_base) {
        for (const QMetaObject::Connection &watch : std::as_const(m_watches))
            disconnect(watch);
        m_watches.clear();
        m_followed = pane;
        m_base = base;
        if (pane)
            m_watches.append(connect(pane, &BrowserState::currentURLChanged, this, &ActivePaneLocation::changed));
        if (base) {
            m_watches.append(connect(base, &BrowserState::serverCompanionChanged, this, &ActivePaneLocation::follow));
            m_watches.append(connect(base, &BrowserState::serverSideChanged, this, &ActivePaneLocation::follow));
        }
    }
    if (otherPane)
        Q_EMIT paneChanged();
    Q_EMIT changed();
}

} // namespace wf
