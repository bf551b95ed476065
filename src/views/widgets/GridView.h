#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class BrowserHeader;
class BrowserState;
class FileCollectionView;
class FilterChipsBar;

/// What a pane shows in icon mode: the pane's header and chips bar (absent in the mini layout
/// or with the folder tree beside) above the icon grid. It gives the grid the pane's actions:
/// open, rename in place, drop, and the item and folder menus. It takes the window (through
/// the pane's host), the clipboard and the layout flags from its environment. GUI thread.
class GridView : public QWidget
{
    Q_OBJECT
public:
    explicit GridView(BrowserState *state, QWidget *parent = nullptr);
    ~GridView() override;

    BrowserState *state() const { return m_state; }
    FileCollectionView *collection() const { return m_collection; }
    BrowserHeader *header() const;
    FilterChipsBar *chipsBar() const;

protected:
    bool event(QEvent *event) override;

private:
    void applyEnvironment();

    QPointer<BrowserState> m_state;
    QPointer<BrowserHeader> m_header;
    QPointer<FilterChipsBar> m_chips;
    FileCollectionView *m_collection = nullptr;
};

} // namespace wf
