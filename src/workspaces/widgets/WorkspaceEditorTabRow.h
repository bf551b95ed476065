#pragma once

#include "workspaces/widgets/WorkspaceTabRow.h"

#include <QtCore/QPoint>
#include <QtCore/QPointer>

class QAbstractButton;
class QMenu;

namespace wf {

class WorkspaceTabsSection;

/// A tab row of the workspace editor: a WorkspaceTabRow that is dragged to reorder and takes
/// drops (a 2 px accent bar on top while one hovers, never on the home folder), moves with
/// Alt+Up and Alt+Down, and has a menu (right click, the Menu key, Shift+F10) with Move Up, Move
/// Down and Remove Tab as they apply. Rows after the home folder take the focus. GUI thread.
class WorkspaceEditorTabRow : public WorkspaceTabRow
{
    Q_OBJECT
public:
    WorkspaceEditorTabRow(WorkspaceTabsSection *list, qsizetype index, qsizetype count, const WorkspaceLocation &place,
                          QWidget *parent = nullptr);

    qsizetype index() const { return m_index; }
    bool isTargeted() const { return m_targeted; }
    /// The menu's items as they would show; empty for the home folder.
    QStringList menuItems() const;
    /// The menu of the row; none for the home folder.
    QMenu *makeMenu(QWidget *parent);
    QAbstractButton *removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showMenu(const QPoint &global);
    void setTargeted(bool targeted);

    QPointer<WorkspaceTabsSection> m_list;
    qsizetype m_index;
    qsizetype m_count;
    QAbstractButton *m_remove;
    std::optional<QPoint> m_pressAt;
    bool m_targeted = false;
};

} // namespace wf
