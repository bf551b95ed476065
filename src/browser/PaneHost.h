#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <optional>

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
}

/// What a window asks of the batch rename sheet: rename these items of that pane.
struct BatchRenameRequest {
    QUuid id;
    QList<QUrl> urls;            ///< in display order
    QPointer<BrowserState> state; ///< the pane that asked
    friend bool operator==(const BatchRenameRequest &, const BatchRenameRequest &) = default;
};

/// The window model that a pane belongs to, as the pane sees it. The window state implements
/// it; a pane holds its host weakly (a pane never keeps its window alive), and the host sets
/// the pane's navigation callback and its tab attributes. Tests use a plain host or one that
/// records.
///
/// The pane reaches the window only through this interface, so that the pane model stays
/// below the window and app layers. Every member has a harmless default. GUI thread only.
class PaneHost : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PaneHost() override = default;

    /// Opens `url` in a new tab of this window, which becomes the active tab.
    virtual void addTab(const QUrl &url) { Q_UNUSED(url); }
    /// Presents the batch rename sheet for `request`.
    virtual void requestBatchRename(const BatchRenameRequest &request) { Q_UNUSED(request); }
    /// The window's tab panes, in tab order.
    virtual QList<BrowserState *> tabs() const { return {}; }
    /// Brings the window forward (raise and activate; a Wayland compositor may refuse).
    virtual void raiseWindow() { }
    /// The undo manager of the window that has the keyboard focus now; none when no window
    /// has it.
    virtual platform::UndoManager *keyWindowUndoManager() const { return nullptr; }
    /// This window's own undo manager; none for a host without one.
    virtual platform::UndoManager *windowUndoManager() const { return nullptr; }
    /// The pane after the focused one, wrapping round; none with fewer than two panes.
    virtual BrowserState *nextPane() const { return nullptr; }
    /// Whether `pane` is one of this window's panes (a tab's, or a split pane's).
    virtual bool holdsPane(const BrowserState *pane) const { return pane && tabs().contains(const_cast<BrowserState *>(pane)); }

    /// The id of the window's active tab; none by default.
    virtual QUuid activeTabID() const { return {}; }
    /// The workspace the window shows, if any.
    virtual std::optional<QString> activeWorkspaceID() const { return std::nullopt; }
    /// Makes the tab with that id the active tab; an id no tab has changes nothing.
    virtual void selectTab(const QUuid &id) { Q_UNUSED(id); }
    /// Hides, everywhere, the servers the window's workspace hides.
    virtual void applyWorkspaceServerVisibility() { }

Q_SIGNALS:
    /// tabs() changed (a tab opened, closed or moved).
    void tabsChanged();
    void activeTabIDChanged();
};

} // namespace wf
