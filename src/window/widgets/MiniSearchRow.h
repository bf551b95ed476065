#pragma once

#include "window/SearchMenuModel.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;
class MiniBarButton;
class SearchPill;

/// The mini layout's search row over a pane: the search field and a close button. It is
/// presented while the window's miniSearchExpanded says so. GUI thread only.
class MiniSearchRow : public QWidget
{
    Q_OBJECT
public:
    /// The pill and 5 px above and below it.
    static constexpr int rowHeight = 46;
    /// How long after the row appears its field takes the focus.
    static constexpr int focusDelayMilliseconds = 120;

    MiniSearchRow(AppState *app, BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state.data(); }
    SearchPill *pill() const { return m_pill; }
    MiniBarButton *closeButton() const { return m_close; }
    SearchMenuModel &menu() { return m_menu; }

    /// Ends the search completely: menu closed, search ended, query emptied, options reset,
    /// row dismissed.
    void closeSearch();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void escape();

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
    SearchMenuModel m_menu;
    SearchPill *m_pill = nullptr;
    MiniBarButton *m_close = nullptr;
    QTimer m_focusDelay;
};

} // namespace wf
