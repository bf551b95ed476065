#pragma once

#include "operations/FileDropOperation.h"
#include "views/widgets/MarqueeTableView.h"

#include <QtCore/QPoint>

#include <functional>
#include <optional>

class QMenu;
class QDropEvent;
class QMimeData;

namespace wf {

/// The list's table: reports where the pointer hovers, asks its owner for the context menu of a
/// row or of the empty space, and asks it what a drag over a row would do. GUI thread only.
class ContextMenuTableView : public MarqueeTableView
{
    Q_OBJECT
public:
    explicit ContextMenuTableView(QWidget *parent = nullptr);

    /// The menu of a row, or none for no menu. The table takes the menu and deletes it once
    /// it closes.
    std::function<QMenu *(int row)> menuBuilder;
    /// Shows the menu of the empty space itself; the table then shows nothing of its own.
    std::function<void()> backgroundMenuBuilder;
    /// The hovered point in content coordinates (viewport plus scroll offset) on every move or
    /// drag; none when the pointer leaves.
    std::function<void(std::optional<QPoint>)> onHoverPoint;

    /// The operation a drag would perform on a row (-1 for empty space); none refuses it.
    /// `allowed` is what the drag's source allows inside the app (PendingDrop::allowedActions).
    std::function<std::optional<FileDropOperation>(int row, const QMimeData &, Qt::DropActions allowed,
                                                   Qt::KeyboardModifiers)> validateDrop;
    /// The drop on a row; false refuses it.
    std::function<bool(int row, const QMimeData &, Qt::DropActions allowed, Qt::KeyboardModifiers)> acceptDrop;
    /// The drag left the table, or dropped.
    std::function<void()> onDragLeft;

    /// Shows `operation` on a drag or drop event, or refuses it; shared by the file views.
    static void answerDrop(QDropEvent *event, std::optional<FileDropOperation> operation);
    /// Answers a drop that `operation` was started for (none: refused) to the drag's source
    /// (PendingDrop::answerToSource()); shared by the file views.
    static void answerDropToSource(QDropEvent *event, std::optional<FileDropOperation> operation);

    /// Marks the target of the drag under way: a row, the whole table (-1), or nothing.
    void setDropHighlight(std::optional<int> row);
    std::optional<int> dropHighlight() const { return m_dropHighlight; }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    /// The menu the keyboard (Menu key, Shift+F10) asks for.
    void keyboardContextMenu();
    /// validateDrop's answer for the row under the drag, with the keys held now; with `accept`
    /// the drop itself (none when acceptDrop refuses).
    std::optional<FileDropOperation> askDrop(const QDropEvent &event, bool accept);
    void dragEnded();

    std::optional<int> m_dropHighlight;
};

} // namespace wf
