#pragma once

#include "browser/PaneHost.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;

/// The state of one browser window: its tabs, which one is active and the workspace it shows.
/// The window owns it; the window registry holds it weakly. GUI thread only.
// TODO(stand-in): the rest of the window state (panes, layout, geometry, sheets, session,
// workspaces) and its construction from a folder
class AppState : public PaneHost
{
    Q_OBJECT
public:
    explicit AppState(QObject *parent = nullptr);
    ~AppState() override;

    /// The window's tab panes, in tab order. The window does not take them over: a caller
    /// that makes a pane keeps it alive as long as it is listed.
    QList<BrowserState *> tabs() const override { return m_tabs; }
    /// Signals on every assignment.
    void setTabs(const QList<BrowserState *> &tabs);

    QUuid activeTabID() const override { return m_activeTabID; }
    void setActiveTabID(const QUuid &id);

    std::optional<QString> activeWorkspaceID() const override { return m_activeWorkspaceID; }
    void setActiveWorkspaceID(const std::optional<QString> &id);

    /// Makes the tab with that id active; an id no tab has changes nothing.
    // TODO(stand-in): record the window's tab session
    void selectTab(const QUuid &id) override;
    // TODO(stand-in): apply the hidden servers of the window's workspace (workspaces in a window)
    void applyWorkspaceServerVisibility() override { }
    /// Brings this window forward as the registry's activate() does, with its active tab.
    void raiseWindow() override;

Q_SIGNALS:
    void activeWorkspaceIDChanged();

private:
    QList<BrowserState *> m_tabs;
    QUuid m_activeTabID;
    std::optional<QString> m_activeWorkspaceID;
};

} // namespace wf
