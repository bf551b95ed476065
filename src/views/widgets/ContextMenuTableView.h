#pragma once

#include "views/widgets/MarqueeTableView.h"

#include <QtCore/QPoint>

#include <functional>
#include <optional>

class QMenu;

namespace wf {

/// The list's table: reports where the pointer hovers and asks its owner for the context menu
/// of a row or of the empty space. GUI thread only.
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

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace wf
