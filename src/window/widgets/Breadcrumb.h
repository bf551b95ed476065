#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>

namespace wf {

class AppState;
class BrowserState;

/// A pane's address-bar breadcrumb. GUI thread.
// TODO(stand-in): the address bar (segments, editing, history and hover); it is a label with
// the pane's location title, updated when the pane moves
class Breadcrumb : public QLabel
{
    Q_OBJECT
public:
    Breadcrumb(BrowserState *state, AppState *app, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }

private:
    void follow();

    QPointer<BrowserState> m_state;
    QPointer<AppState> m_app;
};

} // namespace wf
