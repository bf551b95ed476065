#include "app/AppState.h"

#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"

namespace wf {

AppState::AppState(QObject *parent)
    : PaneHost(parent)
{
}

AppState::~AppState() = default;

void AppState::setTabs(const QList<BrowserState *> &tabs)
{
    m_tabs = tabs;
    Q_EMIT tabsChanged();
}

void AppState::setActiveTabID(const QUuid &id)
{
    if (id == m_activeTabID)
        return;
    m_activeTabID = id;
    Q_EMIT activeTabIDChanged();
}

void AppState::setActiveWorkspaceID(const std::optional<QString> &id)
{
    if (id == m_activeWorkspaceID)
        return;
    m_activeWorkspaceID = id;
    Q_EMIT activeWorkspaceIDChanged();
}

void AppState::selectTab(const QUuid &id)
{
    for (const BrowserState *tab : std::as_const(m_tabs)) {
        if (tab->id() == id) {
            setActiveTabID(id);
            return;
        }
    }
}

void AppState::raiseWindow()
{
    WindowRegistry &registry = WindowRegistry::shared();
    if (const WindowEntry *entry = registry.entryFor(this))
        registry.activate(entry->id(), m_activeTabID);
}

} // namespace wf
