#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace wf {

class ActivePaneOutline;
class BrowserState;
class BrowserView;
class Divider;
class ResizeDragStrip;
class ServerSplitSide;

/// A server pane: the person's own folder on the left (the server pane's local companion) and
/// the server on the right, a divider between them that sets the share of each, and the outline
/// of the active side, the one commands act on (the server pane's serverSide()). A press of any
/// mouse button inside a side, or the focus coming into it, makes it active; the press still
/// reaches the view under it. The sides are laid out by hand, not by a QSplitter, which clamps
/// otherwise: the left side is ServerSplitLayout::splitWidths() of the share stored when the
/// view was made. GUI thread only.
class ServerSplitView : public QWidget
{
    Q_OBJECT
public:
    ServerSplitView(BrowserState *server, std::shared_ptr<BrowserState> local, QWidget *parent = nullptr);
    ~ServerSplitView() override;

    BrowserState *server() const { return m_server.data(); }
    BrowserState *local() const { return m_local.get(); }
    BrowserView *serverView() const;
    BrowserView *localView() const;
    /// A side's column: its header, chips bar and tree when its tree shows, and its view.
    ServerSplitSide *side(bool localSide) const { return localSide ? m_localSide : m_serverSide; }
    /// The outline of the active side.
    ActivePaneOutline *outline() const { return m_outline; }
    ResizeDragStrip *divider() const { return m_strip; }

    /// The share of the left side in force: the stored one, then each drag's.
    double split() const { return m_split; }
    /// The left side's width now.
    double leftWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOut();
    void activate(bool localSide);
    void sideChanged();
    void placeOutline();
    void dividerMoved(double distance);
    void dividerReleased();

    QPointer<BrowserState> m_server;
    std::shared_ptr<BrowserState> m_local;
    ServerSplitSide *m_localSide;
    ServerSplitSide *m_serverSide;
    Divider *m_line;
    ResizeDragStrip *m_strip;
    ActivePaneOutline *m_outline;
    double m_split;
    std::optional<double> m_dragStart; ///< the left width when the divider was pressed
    std::optional<bool> m_outlineOnLocal; ///< the side the ring was last put on
    bool m_filtering = false;
};

} // namespace wf
