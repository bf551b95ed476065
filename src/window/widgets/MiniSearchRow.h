#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;

/// The mini layout's search row over a pane; it is presented while the window's
/// miniSearchExpanded says so. GUI thread only.
// TODO(stand-in): the search field, its scope and the close button; an empty row so far
class MiniSearchRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 36;

    MiniSearchRow(AppState *app, BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }

private:
    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
};

} // namespace wf
