#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;
class SearchMenuModel;
class SearchMenuView;

/// The search field's drop-down, placed under the field it is made for: while the model is
/// open and the Filters panel hidden, a SearchMenuView floats in the field's window, raised
/// over the panes, 6 px under the field and kept 8 px inside the window on the left, right and
/// bottom (the right rule wins when it is too wide). It follows the field and the window as
/// they move and resize, and grows and shrinks downward with its rows.
///
/// It is a child widget rather than a window of its own, so that it can be placed next to the
/// field on every platform and a press outside still reaches what was pressed: an application
/// event filter sees every press, and one outside the panel and the field closes the menu. So
/// does the application becoming inactive. Neither it nor its rows take the focus, so keys stay
/// in the field. GUI thread.
class SearchMenuAnchor : public QObject
{
    Q_OBJECT
public:
    static constexpr int gap = 6;
    static constexpr int margin = 8;

    SearchMenuAnchor(SearchMenuModel *menu, BrowserState *state, QWidget *field);
    ~SearchMenuAnchor() override;

    /// Whether the drop-down is meant to show: the model is open and the Filters panel hidden.
    bool isOpen() const;
    /// The panel, while it shows; else null.
    SearchMenuView *list() const;
    /// Shows, hides and rebuilds the panel after a change of the model or the pane.
    void refresh();
    /// Closes the menu when the application stops being the active one.
    void applicationStateChanged(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void hidePanel();

    QPointer<SearchMenuModel> m_menu;
    QPointer<BrowserState> m_state;
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_window;
    QPointer<SearchMenuView> m_panel;
    bool m_watchingApp = false;
};

} // namespace wf
