#include "app/ActiveTabLocation.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"

namespace wf {

ActiveTabLocation::ActiveTabLocation(AppState *app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    connect(app, &AppState::activeTabIDChanged, this, &ActiveTabLocation::follow);
    connect(app, &AppState::tabsChanged, this, &ActiveTabLocation::follow);
    connect(app, &AppState::panesChanged, this, &ActiveTabLocation::follow);
    m_followed = app->activeTab();
    if (m_followed)
        m_watch = connect(m_followed, &BrowserState::currentURLChanged, this, &ActiveTabLocation::changed);
}

QUrl ActiveTabLocation::url() const
{
    return m_followed ? m_followed->currentURL() : QUrl();
}

void ActiveTabLocation::follow()
{
    BrowserState *tab = m_app ? m_app->activeTab() : nullptr;
    if (tab != m_followed) {
        disconnect(m_watch);
        m_followed = tab;
        if (tab)
            m_watch = connect(tab, &BrowserState::currentURLChanged, this, &ActiveTabLocation::changed);
    }
    Q_EMIT changed();
}

} // namespace wf
