#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;
class FolderNameMenuButton;
class MiniBarButton;
class MiniBarMenuButton;
class WindowDragArea;

/// The mini layout's title row: Back, the folder-name button, Search, the New menu and More,
/// for the window's active tab, over an area that moves the window. The desktop draws the
/// window's buttons above it, so it keeps no room for them. GUI thread only.
class MiniTitleBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 52;

    explicit MiniTitleBar(AppState *app, QWidget *parent = nullptr);

    /// The pane the bar acts on: the window's active tab.
    BrowserState *state() const { return m_state.data(); }

    MiniBarButton *backButton() const { return m_back; }
    FolderNameMenuButton *folderNameButton() const { return m_name; }
    MiniBarButton *searchButton() const { return m_search; }
    MiniBarMenuButton *newButton() const { return m_new; }
    MiniBarMenuButton *moreButton() const { return m_more; }
    WindowDragArea *dragArea() const { return m_dragArea; }

    /// Whether the New menu is offered at `url`: everywhere but the Recents page.
    static bool offersNew(const QUrl &url);

private:
    void follow();
    void sync();
    void fillNewMenu();

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
    QList<QMetaObject::Connection> m_watches;
    MiniBarButton *m_back = nullptr;
    FolderNameMenuButton *m_name = nullptr;
    MiniBarButton *m_search = nullptr;
    MiniBarMenuButton *m_new = nullptr;
    MiniBarMenuButton *m_more = nullptr;
    WindowDragArea *m_dragArea = nullptr;
};

} // namespace wf
