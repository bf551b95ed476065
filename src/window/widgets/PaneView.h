#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserView;
class PaneSlot;

/// One pane of a window: the pane's content view, following the slot when it is given
/// another pane. GUI thread only.
// TODO(stand-in): the pane's header, outline of the active pane and terminal panel
class PaneView : public QWidget
{
    Q_OBJECT
public:
    explicit PaneView(PaneSlot *slot, QWidget *parent = nullptr);

    PaneSlot *slot() const;
    /// Shows another pane slot.
    void setSlot(PaneSlot *slot);
    BrowserView *browserView() const { return m_browser; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showBrowser();

    QPointer<PaneSlot> m_slot;
    QMetaObject::Connection m_watch;
    BrowserView *m_browser = nullptr;
};

} // namespace wf
