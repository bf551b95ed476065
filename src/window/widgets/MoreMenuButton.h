#pragma once

#include "ui/widgets/CapsuleIconButton.h"

#include <QtCore/QPointer>

class QMenu;

namespace wf {

class AppState;
class BrowserState;

/// The toolbar's "ellipsis" button (id "toolbar.more", tooltip "More"): a menu of the toolbar
/// items the person hid and the rows about the folder (MoreMenuContent), built afresh each
/// time it opens, acting on the pane and its window. GUI thread.
class MoreMenuButton : public CapsuleIconButton
{
    Q_OBJECT
public:
    MoreMenuButton(BrowserState *state, AppState *app, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    /// Clears `menu` and fills it for the pane now.
    void fillMenu(QMenu *menu);

private:
    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
    QMenu *m_menu;
};

} // namespace wf
