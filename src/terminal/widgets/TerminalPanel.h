#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QKeyEvent;
class QVariantAnimation;

namespace wf {

class AppState;
class BrowserState;
class PaneSlot;
class ResizeDragStrip;
class TerminalPanelGit;
class TerminalRenderView;
class TerminalSession;

/// The embedded terminal under a pane's content: a card running the person's shell in the
/// pane's folder, drawn by a TerminalRenderView, the pane and the shell following each other's
/// folder. Its header names the folder and, with a git side installed (TerminalPanelGit), the
/// branch and the uncommitted changes, whose chip opens the changes pane beside the terminal.
///
/// Its height is the dock height of the window's slot that shows the pane (240 when none
/// does). Dragging the grip on its top edge sets that slot's dock height: the height at the
/// start of the drag minus the distance dragged, kept within 120...800. The close button
/// hides that slot's dock and leaves the height as it is.
///
/// The shell starts the first time the panel is shown and ends when the panel goes; hiding the
/// panel (the pane's mini layout) keeps it. GUI thread only.
class TerminalPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr double defaultHeight = 240;
    static constexpr double minimumHeight = 120;
    static constexpr double maximumHeight = 800;
    /// The grip: a strip this tall straddling the card's top edge.
    static constexpr int edgeHeight = 12;
    static constexpr int headerHeight = 42;
    static constexpr int cardRadius = 14;
    /// The card's distance from the panel's edges.
    static constexpr int paddingSide = 10;
    static constexpr int paddingTop = 8;
    static constexpr int paddingBottom = 10;
    static constexpr int terminalFontSize = 13;
    /// "terminal.optionAsMeta": Alt is the shell's Meta unless it holds false.
    static constexpr char kOptionAsMetaKey[] = "terminal.optionAsMeta";

    TerminalPanel(AppState *app, BrowserState *state, QWidget *parent = nullptr);
    ~TerminalPanel() override;

    BrowserState *state() const { return m_state.data(); }
    /// Follows another tab's state (the pane switched tabs); the shell keeps running.
    void setState(BrowserState *state);
    /// The slot of the window whose pane is this panel's, when there is one.
    PaneSlot *dockSlot() const;
    /// The height the panel asks for: its slot's dock height, else 240.
    double panelHeight() const;

    TerminalSession *session() const { return m_session.get(); }
    TerminalRenderView *terminalView() const;
    TerminalPanelGit *git() const { return m_git; }
    /// Stops the shell, if any, and starts a new one in the pane's folder.
    void restart();

    /// The header's folder text for `url`: a virtual page's title, a local path with the home
    /// folder as "~", else the shell's title or the URL's last component. Pure.
    static QString folderLabel(const QUrl &url, const QString &homeFolder, const QString &shellTitle);
    QString folderLabel() const;

    ResizeDragStrip *topEdge() const { return m_edge; }
    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *restartButton() const { return m_restart; }
    QAbstractButton *changesChip() const { return m_changesChip; }
    QWidget *folderChip() const { return m_folderChip; }
    QWidget *branchChip() const { return m_branchChip; }
    QWidget *changesPane() const;
    /// The card the header and body sit on.
    QWidget *card() const;
    /// The terminal's share of the body giving way to the changes pane (0.18 s, ease in and
    /// out) after a click on the changes chip; changes from elsewhere take effect at once.
    QVariantAnimation *splitAnimation() const { return m_splitAnimation; }
    /// The header's buttons that take the keyboard, in reading order, as shown now.
    QList<QWidget *> headerStops() const;

    /// The chords that take the keyboard out of the terminal to the header's buttons (Tab
    /// itself is the shell's): Ctrl+Tab to the first, Ctrl+Shift+Tab to the last.
    static bool isLeaveChord(const QKeyEvent &event, bool *forward = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Card;
    class Chip;

    void dragged(qreal distance);
    void startSession();
    void stopSession();
    void folderChanged();
    void shellMoved(const QUrl &url);
    void rebuildBody();
    void refreshHeader();
    void layOutCard();
    void watchState();

    QPointer<AppState> m_app;
    QPointer<BrowserState> m_state;
    QList<QMetaObject::Connection> m_stateWatches;
    Card *m_card;
    ResizeDragStrip *m_edge;
    QWidget *m_header;
    QWidget *m_folderChip;
    QWidget *m_branchChip;
    QAbstractButton *m_changesChip;
    QAbstractButton *m_restart;
    QAbstractButton *m_close;
    QWidget *m_body;
    QPointer<TerminalRenderView> m_view;
    QPointer<QWidget> m_exited;
    QPointer<QWidget> m_changesPane;
    QWidget *m_divider;
    std::unique_ptr<TerminalSession> m_session;
    TerminalPanelGit *m_git = nullptr;
    std::optional<double> m_heightAtDragStart;
    bool m_started = false;
    QVariantAnimation *m_splitAnimation;
    double m_split = 0;           ///< 0: the terminal has the whole body; 1: the pane is beside it
    bool m_animateSplit = false;  ///< the change in progress came from the chip
};

} // namespace wf
