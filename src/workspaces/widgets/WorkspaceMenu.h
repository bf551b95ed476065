#pragma once

#include "ui/widgets/MenuKeyboard.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>

class QVBoxLayout;

namespace wf {

class AppState;
class WorkspaceMenuRow;

/// The workspace chip's menu, a popup 240 wide below the chip on the floating fill: the saved
/// workspaces (the window's own checked), then "Save Window as Workspace…", "Update “{name}”
/// from This Window" while the window differs from its workspace, "Edit “{name}”…", "Manage
/// Workspaces…" and "Close Workspace". Lines that do not apply are left out. Every command acts
/// and then closes the menu, but "Close Workspace", which closes the menu first. It takes the
/// keyboard as our menus do (MenuKeyboard): the arrows, Home, End and a title's first letter
/// move a highlight that stands for the pointer, Return and Space run it, Shift+Return opens
/// the highlighted workspace in a new window, Escape closes and gives the chip the focus back.
/// Assistive tools read it as a menu of its lines. The lines are built again when the window
/// or the saved workspaces change while it is open. GUI thread.
class WorkspaceMenu : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 240;

    WorkspaceMenu(AppState *app, std::function<void()> dismiss, QWidget *parent = nullptr);

    /// Whether the update line shows for the window: it shows a workspace that is saved, does
    /// not save itself, differs from the window (its view compared only when the workspace keeps
    /// one), and the difference was not set aside for the window as it is now.
    static bool showsUpdateRow(const AppState &app);

    /// Shows the menu below `anchor` (above it when there is no room below), inside the
    /// available area of the anchor's screen, also when it grows while open.
    void popUpBelow(QWidget *anchor);

    QList<WorkspaceMenuRow *> rows() const { return m_rows; }
    /// The row of the workspace with that id; none when it is not listed.
    WorkspaceMenuRow *workspaceRow(const QString &id) const;
    /// The line with that title; none when it is left out.
    WorkspaceMenuRow *row(const QString &title) const;
    /// The highlighted line's index in rows(); -1 when none.
    int highlighted() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    /// A click outside closes the popup: the chip learns of it as of any other dismissal.
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    /// The width for its longest line, within its screen.
    void fitWidth();
    void highlight(int index);
    void dismiss();

    MenuKeyboard m_keyboard;
    QPointer<AppState> m_app;
    QPointer<QWidget> m_anchor;
    std::function<void()> m_dismiss;
    QVBoxLayout *m_column;
    QList<QWidget *> m_lines;
    QList<WorkspaceMenuRow *> m_rows;
    bool m_rebuildQueued = false;
};

} // namespace wf
