#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;

/// What a pane shows in list mode: the pane's header and chips bar above the file table. It
/// takes the window, the clipboard and the layout flags from its environment.
// TODO(stand-in): shows nothing yet; the table, the bars and the update cycle come with the
// list mode view.
class ListView : public QWidget
{
    Q_OBJECT
public:
    explicit ListView(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }

private:
    QPointer<BrowserState> m_state;
};

} // namespace wf
