#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

class QAbstractButton;

namespace wf {

class AppState;
class BrowserState;
class PaneSlot;
class ResizeDragStrip;

/// The embedded terminal under a pane's content. Its height is the dock height of the window's
/// slot that shows the pane (240 when none does). Dragging its top edge sets that slot's dock
/// height: the height at the start of the drag minus the distance dragged, kept within
/// 120...800. Its close button hides that slot's dock and leaves the height as it is. GUI
/// thread only.
// TODO(stand-in): the terminal itself (a shell in the pane's folder, "terminal.optionAsMeta"
// and "Wrenfold.settings.devtools.terminalTheme"); an empty panel so far
class TerminalPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr double defaultHeight = 240;
    static constexpr double minimumHeight = 120;
    static constexpr double maximumHeight = 800;
    /// How tall the strip along the top edge is that takes the resize drag.
    static constexpr int edgeHeight = 6;

    TerminalPanel(AppState *app, BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    /// The slot of the window whose pane is this panel's, when there is one.
    PaneSlot *dockSlot() const;
    /// The height the panel asks for: its slot's dock height, else 240.
    double panelHeight() const;

    ResizeDragStrip *topEdge() const { return m_edge; }
    QAbstractButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void dragged(qreal distance);

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
    ResizeDragStrip *m_edge;
    QAbstractButton *m_close;
    std::optional<double> m_heightAtDragStart;
};

} // namespace wf
