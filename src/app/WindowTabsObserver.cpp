#include "app/WindowTabsObserver.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "browser/PreviewSettings.h"
#include "browser/WindowRegistry.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

/// The live window states, in registration order.
QList<AppState *> liveStates()
{
    QList<AppState *> states;
    for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
        if (auto *state = qobject_cast<AppState *>(entry->appState()))
            states.append(state);
    }
    return states;
}

} // namespace

WindowTabsObserver::WindowTabsObserver(platform::DefaultsStore &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(&defaults)
{
    // A change from another process arrives on the store's thread: handled here, in turn.
    connect(&defaults, &platform::DefaultsStore::valueChanged, this, &WindowTabsObserver::settingChanged);
}

void WindowTabsObserver::installShared()
{
    static QPointer<WindowTabsObserver> installed;
    if (!installed)
        installed = new WindowTabsObserver(platform::DefaultsStore::shared(), QCoreApplication::instance()); // lives as long as the app
}

void WindowTabsObserver::settingChanged(const QString &key)
{
    if (key == QLatin1String(kTabGroupsKey))
        applyTabGroupsSetting();
    else if (key == QLatin1String(kShowHiddenFilesKey))
        applyHiddenFilesSetting();
    else if (key == QLatin1String(kShowPreviewPanelKey))
        applyPreviewPanelSetting();
}

void WindowTabsObserver::applyTabGroupsSetting()
{
    // AppState reads the setting itself (tabGroupsEnabled()), which already holds the new value.
    for (AppState *state : liveStates()) {
        state->setTabGroupEditor(std::nullopt);
        // A copy: joining a group moves the tab next to the group's others.
        const QList<BrowserState *> tabs = state->tabs();
        for (BrowserState *tab : tabs)
            state->assignTabGroup(tab);
        state->normalizeTabGroups();
        state->syncSession();
    }
}

void WindowTabsObserver::applyHiddenFilesSetting()
{
    for (AppState *state : liveStates()) {
        for (BrowserState *browser : state->allBrowsers())
            browser->reload();
    }
}

void WindowTabsObserver::applyPreviewPanelSetting()
{
    if (!m_defaults)
        return;
    const bool show = storedShowPreviewPanel(*m_defaults);
    // TODO(stand-in): the panes show and hide their preview in one 0.18 s ease-in-out
    // animation once the pane view animates it; today it shows at once.
    for (AppState *state : liveStates())
        state->setPreviewShownEverywhere(show);
}

} // namespace wf
