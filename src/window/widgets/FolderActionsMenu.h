#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

class QMenu;

namespace wf {

class AppState;
class BrowserState;

/// The folder gear at the end of the chips bar: "gearshape" in a 26 / 30 px circle on
/// chipBackground(), tooltip "Folder actions". Its menu (FolderActions::items()) is made each
/// time it opens: "Organize This Folder…", "Show Terminal Panel" or "Hide Terminal Panel",
/// "Open in Terminal", each with its symbol. The gear hides itself where FolderActions says
/// it has nothing to offer, and follows the pane's location and the terminal setting. GUI
/// thread.
class FolderActionsMenu : public ChipButton
{
    Q_OBJECT
public:
    FolderActionsMenu(BrowserState *state, AppState *app, bool flat, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    /// Makes the menu's items for the pane now (what opening it does).
    void fillMenu();
    /// Whether the gear is offered here (it hides itself otherwise).
    bool isOffered() const;

    QSize sizeHint() const override { return {chipHeight(), chipHeight()}; }

protected:
    QList<ChipPiece> face() const override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void follow();

    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
    QMenu *m_menu;
};

} // namespace wf
