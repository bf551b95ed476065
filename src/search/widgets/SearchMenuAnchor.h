#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;
class SearchMenuModel;

/// The search field's drop-down, placed under the field it is made for: while the model is
/// open, the Filters panel is hidden and the page has rows, it lists the rows of the current
/// page with the highlighted one marked. It floats in the field's window, above the panes, and
/// never takes the focus. GUI thread.
// TODO(stand-in): the menu's real pages (sections, symbols, check marks, recent searches) and
// choosing a row with the pointer.
class SearchMenuAnchor : public QObject
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 26;

    SearchMenuAnchor(SearchMenuModel *menu, BrowserState *state, QWidget *field);
    ~SearchMenuAnchor() override;

    /// Whether the drop-down is meant to show: the model is open and the Filters panel hidden.
    bool isOpen() const;
    /// The list, while it shows; else null.
    QWidget *list() const;
    /// Shows, hides and repaints the list after a change of the model or the pane.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QPointer<SearchMenuModel> m_menu;
    QPointer<BrowserState> m_state;
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_list;
};

} // namespace wf
