#pragma once

#include "browser/PaneLayout.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class MultiPaneSplitCoordinator;
class PaneView;

/// The window's panes split as its layout says, in a tree of PaneSplitViews built and kept by
/// its coordinator (MultiPaneSplitCoordinator). It follows the window's layout and pane slots;
/// while its window is in a live resize only the last pane of each split takes the change, and
/// the panes' proportions come back when it ends.
/// Shows its panes as separate cards (showsCards()) while more than one is shown. GUI thread
/// only.
class MultiPaneSplitView : public QWidget
{
    Q_OBJECT
public:
    explicit MultiPaneSplitView(AppState *app, QWidget *parent = nullptr);
    ~MultiPaneSplitView() override;

    MultiPaneSplitCoordinator *coordinator() const { return m_coordinator; }
    /// Whether the layout shown has more than one pane.
    bool showsCards() const { return m_showsCards; }
    void setShowsCards(bool shows) { m_showsCards = shows; }

    /// The view of pane `index`, shown or not; none past the slots.
    PaneView *paneView(int index) const;
    /// The view of pane 0.
    PaneView *firstPane() const { return paneView(0); }
    /// The widget that holds pane `index` in the tree; none past the slots.
    QWidget *leafContainer(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void follow();

    QPointer<AppState> m_app;
    MultiPaneSplitCoordinator *m_coordinator;
    bool m_showsCards = false;
};

} // namespace wf
