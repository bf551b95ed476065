#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class BrowserHeader;
class BrowserState;
class BrowserView;
class FilterChipsBar;
class ResizeDragStrip;
class ServerSideTree;

/// One side of a server split: with its tree shown (and a tree store present) the side's
/// header and chips bar above its tree, the tree divider and its view (whose own header and
/// chips bar then stay away); otherwise the view alone. A named group for screen readers: "This
/// computer, <folder>" on the local side, "<server>, <folder>" on the server side. GUI thread.
class ServerSplitSide : public QWidget
{
    Q_OBJECT
public:
    ServerSplitSide(BrowserState *state, bool localSide, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    bool isLocalSide() const { return m_localSide; }
    BrowserView *view() const { return m_view; }
    /// The tree and its divider while the side shows its tree; none otherwise.
    ServerSideTree *tree() const { return m_tree; }
    ResizeDragStrip *treeDivider() const { return m_treeStrip; }
    /// The tree's width as laid out now (ServerSplitLayout::treeWidth() of the column).
    double shownTreeWidth() const;

    /// The group's name for screen readers, from the side and its folder. Pure.
    static QString groupName(bool localSide, const QUrl &folder);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void layOut();
    void rename();
    void treeMoved(double distance);
    void treeReleased();

    QPointer<BrowserState> m_state;
    bool m_localSide;
    BrowserView *m_view;
    BrowserHeader *m_header = nullptr;
    FilterChipsBar *m_chips = nullptr;
    ServerSideTree *m_tree = nullptr;
    QWidget *m_treeLine = nullptr;
    ResizeDragStrip *m_treeStrip = nullptr;
    std::optional<double> m_treeDragStart;
};

} // namespace wf
