#pragma once

#include <QtCore/QRect>
#include <QtWidgets/QWidget>

namespace wf {

class DrawerService;

/// The window of the Drawer's button at the screen edge: frameless, above other windows, on
/// every desktop, and never taking the focus. GUI thread.
// TODO(stand-in): the button's content (the round button and the slim tab), its clicks, moves,
// menu and drops; until then an empty window of the button's size.
class DrawerRailPanel : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerRailPanel(DrawerService &service, QWidget *parent = nullptr);

private:
    DrawerService &m_service;
};

/// The hint beside the round button.
// TODO(stand-in): the hint's window; show() and hide() only record where it would be.
class DrawerRailHint : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void show(const QRect &beside, bool leftEdge);
    void hide();
    bool isShown() const { return m_shown; }

private:
    bool m_shown = false;
};

} // namespace wf
