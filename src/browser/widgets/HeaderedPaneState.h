#pragma once

#include <QtWidgets/QWidget>

namespace wf {

class BrowserHeader;
class BrowserState;

/// A pane state that has no file view of its own (the loading state, the empty folder) under
/// the pane header the listing would have, so that the pane still names its folder. The header
/// hides where the list view hides its own: in the mini layout and beside a tree. GUI thread.
class HeaderedPaneState : public QWidget
{
    Q_OBJECT
public:
    /// `body` fills the room under the header; the widget takes it.
    HeaderedPaneState(BrowserState *state, QWidget *body, QWidget *parent = nullptr);

    /// The loading state: the header over the pane's background alone, while the address
    /// bar's loading line shows the load.
    static HeaderedPaneState *loading(BrowserState *state, QWidget *parent = nullptr);

    BrowserHeader *header() const { return m_header; }

protected:
    bool event(QEvent *event) override;

private:
    void applyEnvironment();

    BrowserHeader *m_header;
};

} // namespace wf
