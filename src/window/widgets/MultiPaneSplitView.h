#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class PaneView;

/// The window's panes split as its layout says. GUI thread only.
// TODO(stand-in): the split tree with its sizing, knobs and grip; only pane 0 is shown
class MultiPaneSplitView : public QWidget
{
    Q_OBJECT
public:
    explicit MultiPaneSplitView(AppState *app, QWidget *parent = nullptr);

    /// The view of pane 0.
    PaneView *firstPane() const { return m_first; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPanes();

    QPointer<AppState> m_app;
    PaneView *m_first;
};

} // namespace wf
