#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>

namespace wf {

class BrowserState;
class SearchMenuModel;

/// The search field of a pane, bound both ways to its searchQuery. GUI thread.
// TODO(stand-in): the pill's look, its scope chips and the drop-down menu it drives
class SearchPill : public QLineEdit
{
    Q_OBJECT
public:
    SearchPill(BrowserState *state, SearchMenuModel *menu, QWidget *parent = nullptr);

    SearchMenuModel *menuModel() const { return m_menu; }
    /// Takes the keyboard focus, as the search's focus requests ask.
    void takeFocus();

private:
    QPointer<BrowserState> m_state;
    SearchMenuModel *m_menu;
};

} // namespace wf
