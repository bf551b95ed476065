#pragma once

#include "window/LayoutMode.h"
#include "window/PaneMetrics.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace wf {

class AppState;
class BrowserState;
class BrowserView;
class CompactInfoBar;
class Divider;
class FloatingInspector;
class MiniActionBar;
class MiniSearchRow;
class PaneSlot;
class PreviewPanel;
class PreviewResizeHandle;
class SearchOptionsPanel;
class ServerSplitView;
class TerminalPanel;

/// One pane of a window: its folder content (or a server pane's split view) with what surrounds
/// it inside the pane, stacked top to bottom: the mini layout's search row, the content row
/// (the content, then the Filters panel or the side preview), the compact info bar and the
/// terminal dock. In floating mode the inspector takes a column of its own at the trailing edge,
/// beside the content row; the mini action bar floats over the content.
///
/// Which parts show follows the pane's model, the window's state, the embedded-terminal
/// setting and the pane's mode: the host's layoutMode, or, when the pane derives its layout
/// from its width (a pane of a split), the mode and chrome of its own width. The preview takes
/// one form per mode: the side preview in regular (also without a selection, never on the
/// Network or Activity page), the inspector in floating (where the content beside its column
/// keeps a chrome above compact) and the info bar in rail (both only with a selection),
/// none in mini; never in columns or gallery view or in a server pane.
///
/// The chrome of the four stacked parts is the base chrome (the width's when derived, else
/// full); the folder content takes the narrower of that and the chrome of its own width while
/// the Filters panel or the inspector is beside it. The inspector and the mini action bar
/// keep the host's.
///
/// The window's state is the host of the pane's model. Parts are made when they show and
/// deleted when they go. The parts a change of the model, the window, the dock or the settings
/// toggles (preview forms, Filters panel, terminal dock, mini search row) move in from their edge
/// with a fade over 0.18 s, ease-in-out, while the pane is seen; a change of mode, of the width
/// or of the model shown, or one made while a stored arrangement is applied (WindowMotion),
/// makes them jump. The content gives up the side preview's and the terminal's room, and takes
/// it back, step by step as they move, and either turns round where it is when asked again
/// mid-way; the panels themselves keep their size. GUI thread only.
class PaneView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double previewMinimumWidth = 240;
    static constexpr double previewMaximumWidth = 1200;
    /// The space under the mini action bar.
    static constexpr int miniActionBarBottomSpace = 14;
    /// The floating inspector's distance from the content row's top and trailing edges.
    /// The opacity of the dividers between the stacked parts.
    static constexpr qreal dividerOpacity = 0.4;

    static constexpr char kPreviewWidthKey[] = "Wrenfold.settings.preview.width";
    static constexpr char kEmbeddedTerminalKey[] = "Wrenfold.settings.devtools.embeddedTerminal";

    /// A pane following `slot`: it shows the slot's model and takes its dock.
    explicit PaneView(PaneSlot *slot, QWidget *parent = nullptr);

    PaneSlot *slot() const;
    /// Shows another pane slot, following the model it is given.
    void setSlot(PaneSlot *slot);
    /// Shows `state` without a slot (a single pane): the window's first slot carries its dock.
    void setState(BrowserState *state);
    /// The model shown: the slot's, else the one set.
    BrowserState *state() const;
    /// The window: the host of the model shown.
    AppState *app() const;

    /// Whether the pane is the focused one; nothing here depends on it.
    bool isActive() const { return m_isActive; }
    void setActive(bool active) { m_isActive = active; }
    /// Whether the pane may show a preview in any form; true unless set.
    bool allowPreview() const { return m_allowPreview; }
    void setAllowPreview(bool allow);
    /// The mode used when the pane does not derive its own; regular unless set.
    LayoutMode layoutMode() const { return m_layoutMode; }
    void setLayoutMode(LayoutMode mode);
    /// Whether the pane classifies its own width into metrics(); false unless set.
    bool derivesLayoutFromWidth() const { return m_derivesLayout; }
    void setDerivesLayoutFromWidth(bool derives);

    /// The mode and chrome of the pane's width, updated only while derived; (regular, full)
    /// until then.
    PaneMetrics metrics() const { return m_metrics; }
    /// The chrome of the folder content's own width; full until it is measured.
    PaneChrome besideFilters() const { return m_besideFilters; }
    LayoutMode effectiveMode() const;
    PaneChrome baseChrome() const;
    /// The slot whose dock the pane shows: its own, else the window's first; none without.
    PaneSlot *dockSlot() const;

    /// The widget holding the stacked parts; it carries the base chrome.
    QWidget *contentStack() const { return m_stack; }
    /// The folder content of a pane that is no server pane.
    BrowserView *browserView() const;
    ServerSplitView *serverSplitView() const;
    SearchOptionsPanel *searchOptionsPanel() const;
    PreviewResizeHandle *previewHandle() const;
    PreviewPanel *sidePreview() const;
    FloatingInspector *floatingInspector() const;
    CompactInfoBar *infoBar() const;
    TerminalPanel *terminalPanel() const;
    MiniSearchRow *miniSearchRow() const;
    MiniActionBar *miniActionBar() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// What the pane's state asks to show.
    struct Wanted {
        bool miniSearch = false;
        bool filters = false;
        bool sidePreview = false;
        bool inspector = false;
        bool infoBar = false;
        /// The terminal panel exists; it shows outside the mini layout.
        bool terminal = false;
        bool terminalShown = false;
        bool miniActions = false;
    };
    Wanted wanted() const;
    /// Whether the content beside the inspector's column keeps a chrome above compact.
    bool inspectorColumnFits() const;
    /// Watches the model shown, its window and the dock's slot again.
    void rebind();
    void watchDock();
    /// Makes and deletes parts for what is wanted now, then lays them out. With `moving`, the
    /// toggled parts move in from their edge and out to it with a fade; without, they jump.
    void compose(bool moving);
    /// compose() after a change of the model, the window, the dock or the settings: moving
    /// while the pane is seen.
    void recompose();
    void showFolderContent(BrowserState *state);
    void applyChrome();
    void layOut();
    void openMiniSearch();
    void previewDragEnded();
    void measureFolderContent(int width);

    QPointer<PaneSlot> m_slot;
    QPointer<BrowserState> m_state;
    bool m_isActive = true;
    bool m_allowPreview = true;
    LayoutMode m_layoutMode = LayoutMode::regular;
    bool m_derivesLayout = false;
    PaneMetrics m_metrics;
    PaneChrome m_besideFilters = PaneChrome::full;

    QList<QMetaObject::Connection> m_watches;
    QList<QMetaObject::Connection> m_dockWatches;
    QMetaObject::Connection m_slotWatch;

    QWidget *m_stack;
    QPointer<BrowserView> m_browser;
    QPointer<ServerSplitView> m_server;
    QPointer<MiniSearchRow> m_miniSearch;
    QPointer<Divider> m_miniSearchDivider;
    QPointer<Divider> m_filtersDivider;
    QPointer<SearchOptionsPanel> m_filters;
    QPointer<PreviewResizeHandle> m_previewHandle;
    QPointer<PreviewPanel> m_preview;
    /// The side preview and the terminal panel on their way out, until gone.
    QPointer<PreviewPanel> m_previewLeaving;
    QPointer<Divider> m_infoBarDivider;
    QPointer<CompactInfoBar> m_infoBar;
    QPointer<TerminalPanel> m_terminal;
    QPointer<TerminalPanel> m_terminalLeaving;
    QPointer<FloatingInspector> m_inspector;
    QPointer<MiniActionBar> m_miniActions;
};

} // namespace wf
