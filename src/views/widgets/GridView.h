#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserState;
class ListView;

/// What a pane shows in icon mode: its items as a grid of icons. It takes the window, the clipboard and the layout flags from its environment.
// TODO(stand-in): the grid is not built; the pane's list view stands in for it, so that a window opened in icon mode still shows its files.
class GridView : public QWidget
{
    Q_OBJECT
public:
    explicit GridView(BrowserState *state, QWidget *parent = nullptr);

    BrowserState *state() const { return m_state; }
    ListView *listView() const { return m_list; }

private:
    QPointer<BrowserState> m_state;
    ListView *m_list = nullptr;
};

} // namespace wf
