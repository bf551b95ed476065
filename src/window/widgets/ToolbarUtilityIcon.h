#pragma once

#include "window/ToolbarItemID.h"
#include "window/ToolbarItemLook.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;
class CapsuleIconButton;

/// The window toolbar's control for one item, for a pane in a window: the sort and filter
/// buttons, the share button, the preview, Shelf and Organize buttons, the layout picker, the
/// Compare button, the thirteen command buttons and the terminal button. Which states and
/// tooltips they take is ToolbarItemLook, read again on every change it depends on. Items this
/// system does not offer (AirDrop), and the terminal item on a remote location or network
/// mount, take no room. The Shelf and Organize buttons carry a count badge from 1 on, at their
/// top trailing corner, drawn over the button within its square. GUI thread.
class ToolbarUtilityIcon : public QWidget
{
    Q_OBJECT
public:
    ToolbarUtilityIcon(ToolbarItemID item, BrowserState *state, AppState *app, QWidget *parent = nullptr);

    ToolbarItemID item() const { return m_item; }
    /// The control shown; none while the item takes no room.
    QWidget *control() const { return m_control; }
    /// The badge's number; 0 while none shows.
    int badgeCount() const { return m_badge; }
    /// What the item's look depends on, read from the pane and the window now.
    ToolbarItemLook::Facts facts() const;
    /// The same for any pane and window (the More menu reads them too); either may be null.
    static ToolbarItemLook::Facts factsOf(BrowserState *state, AppState *app);
    /// The share picker for the pane's selection, in the order the listing shows it.
    static void shareSelection(BrowserState *state);

    QSize sizeHint() const override;

private:
    void build();
    void refresh();
    void act();

    ToolbarItemID m_item;
    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
    QWidget *m_control = nullptr;
    CapsuleIconButton *m_button = nullptr; // the control when it is a plain round button
    QWidget *m_badgeView = nullptr;         // the count over Shelf and Organize
    int m_badge = 0;
};

} // namespace wf
