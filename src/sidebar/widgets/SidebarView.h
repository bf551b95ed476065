#pragma once

#include "ui/widgets/SurfaceBackground.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QScrollArea;
class QVBoxLayout;
class QGraphicsOpacityEffect;

namespace wf {

class AppState;
class BrowserState;
class OverlayScrollers;
class SidebarDockButton;
class SidebarEditButton;
class SidebarKeyboard;
class SidebarSectionView;
class SidebarTree;

/// The sidebar column of a window: its sections in the person's order, each collapsible, the
/// folder tree as "Folders", the gear that opens the editor at the bottom left and, floating,
/// a button that hides it. The rows follow the shared sidebar stores and the window's state:
/// the active row is the selected one, else the one at the location (Network inside the Network
/// page); a selection whose row moved away from the location is dropped. Content scrolled under
/// the title band and the gear fades out; a thin overlay bar shows while the pointer is over it.
/// Docked beside the panes (reaching up behind the title row), or floating over them in a
/// compact layout, where a thin separator runs along its trailing edge. GUI thread only.
class SidebarView : public SurfaceBackground
{
    Q_OBJECT
public:
    /// How the sidebar sits in its window.
    enum class Dock { none, docked, floating };
    static constexpr int kFoot = 38;
    static constexpr int kAnimationMs = 180;

    SidebarView(AppState &app, Dock dock = Dock::none, QWidget *parent = nullptr);
    ~SidebarView() override;

    Dock dock() const { return m_dock; }
    /// The height of the window's title band the column reaches up under (0: none).
    int topBar() const { return m_topBar; }
    void setTopBar(int height);

    /// The ids of the sections drawn, in order.
    const QStringList &sectionIDs() const { return m_sectionIDs; }
    QList<SidebarSectionView *> sectionViews() const;
    /// Every section drawn, in order: SidebarSectionViews and the folder tree's section.
    const QList<QWidget *> &sectionWidgets() const { return m_sectionWidgets; }
    /// The sidebar's keyboard stop (SidebarKeyboard); hidden while the editor shows.
    SidebarKeyboard *keyboardStop() const { return m_keys; }
    SidebarTree *tree() const { return m_tree; }
    SidebarEditButton *editButton() const { return m_edit; }
    SidebarDockButton *hideButton() const { return m_hide; }
    OverlayScrollers *scrollers() const { return m_scrollers; }
    QScrollArea *scrollArea() const { return m_scroll; }
    /// The editing panel while a draft exists.
    QWidget *editor() const { return m_editor; }

    /// The pane whose location the column follows: the active pane, or its server owner.
    BrowserState *locationPane() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void followLocationPane();
    void locationChanged();
    void refreshActive();
    void showEditing();
    void placeOverlays();
    void updateFade();

    AppState &m_app;
    Dock m_dock;
    int m_topBar = 0;
    QWidget *m_browse;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_sections;
    QGraphicsOpacityEffect *m_fade;
    OverlayScrollers *m_scrollers;
    SidebarEditButton *m_edit;
    SidebarKeyboard *m_keys;
    SidebarDockButton *m_hide = nullptr;
    QWidget *m_editor = nullptr;
    SidebarTree *m_tree = nullptr;
    QStringList m_sectionIDs;
    QList<QWidget *> m_sectionWidgets;
    QPointer<BrowserState> m_locationPane;
    QMetaObject::Connection m_locationConnection;
    bool m_rebuildQueued = false;
};

} // namespace wf
