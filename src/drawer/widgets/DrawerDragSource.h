#pragma once

#include "drawer/DrawerDrag.h"

#include <QtCore/QList>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

class QDrag;

namespace wf {

class DrawerService;

/// Lies over a Drawer row (or card) and turns the mouse on it into a click or a file drag out:
/// a press that ends within 3 px runs `onClick`; beyond that the drag of `urls` starts once
/// and no click follows. The drag carries the URLs under "text/uri-list", offers Copy, Move and
/// Link to other applications proposing Copy (the app's own views read Copy and Move only), and
/// shows the fanned icons. The service hears beginDrag() as it starts and endDrag(accepted)
/// as it ends; after a Move, the Shelf watches each file leave. No URLs: never a drag.
///
/// It follows its parent's size. Hovering passes through to the row beneath. GUI thread.
class DrawerDragSource : public QWidget
{
    Q_OBJECT
public:
    DrawerDragSource(DrawerService &drawer, QWidget *parent);

    void setUrls(const QList<QUrl> &urls) { m_urls = urls; }
    const QList<QUrl> &urls() const { return m_urls; }
    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

    /// Runs a drag of `urls` from `source` to its end: what a source and the folder card's
    /// rows share. Returns the action the target answered.
    static Qt::DropAction runDrag(DrawerService &drawer, QWidget *source, const QList<QUrl> &urls);

    /// Stands in for QDrag::exec() (tests): given the prepared drag and what exec() would be
    /// given, answers the drag's action. An empty function goes back to the real drag.
    using DragRunner = std::function<Qt::DropAction(QDrag &drag, Qt::DropActions supported, Qt::DropAction preferred)>;
    static void setDragRunnerForTesting(DragRunner runner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DrawerService &m_drawer;
    QList<QUrl> m_urls;
    std::function<void()> m_onClick;
    DrawerDragGesture m_gesture;
};

} // namespace wf
