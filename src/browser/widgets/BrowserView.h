#pragma once

#include "browser/PaneContent.h"
#include "model/ViewMode.h"
#include "remote/ServerConnectRequest.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <optional>

class QKeyEvent;

namespace wf {

class BrowserState;
class EmptyStateKeyCatcher;
class TrashNoteBar;

/// The content of one pane: from the pane's state it shows one of the special pages, nothing
/// while the first listing loads, the load error, the file view in the pane's view mode (with
/// the search's load-more bar under it) or one of the empty states (PaneContentChoice).
/// Around that it paints the pane's background, starts the pane's first load, puts the Trash
/// note (and the Trash's space strip) above the Trash and lays the key catcher under error and empty states.
///
/// The choice is made again, at the next turn, after any change of the pane it reads; the
/// content widget is replaced only when the choice, the view mode or the phone changes, so
/// the file view keeps its state across unrelated changes. The window's state is the pane's
/// host; the clipboard is the shared one. GUI thread only.
class BrowserView : public QWidget
{
    Q_OBJECT
public:
    explicit BrowserView(BrowserState *state, QWidget *parent = nullptr);
    ~BrowserView() override;

    BrowserState *state() const { return m_state; }
    /// Shows another pane; its first load starts when the view is shown (or at once if it is).
    void setState(BrowserState *state);

    /// What is shown now, and its widget.
    PaneContent content() const { return m_shown.content; }
    QWidget *contentWidget() const { return m_content; }
    EmptyStateKeyCatcher *keyCatcher() const { return m_keyCatcher; }
    /// The widget that takes the keyboard when the pane is given it: the shown file view that
    /// takes its pane's keyboard, else the key catcher while it shows, else the content's first
    /// widget that takes Tab focus, else the view itself (which reads the habit keys).
    QWidget *keyboardTarget();
    TrashNoteBar *trashNote() const { return m_trashNote; }
    /// Makes the choice now rather than at the next turn.
    void refresh();

    /// The pane's background: the content colour, at half strength under the system look and
    /// opaque under a theme (its veil over the theme's backdrop).
    QColor backgroundColor() const;

    /// Whether a failed load at `url` offers Connect…: a location served in the app whose URL
    /// reads as a server.
    static bool offersConnect(const QUrl &url);
    /// The request Connect… makes for `url`: the first saved server with the same session key
    /// (to reconnect) or the server the URL names (to connect), with the saved password of
    /// that server only, never one written in the URL, once the keyring has answered. None
    /// where Connect is not offered. The future may end on another thread.
    static QFuture<std::optional<ServerConnectRequest>> connectRequest(const QUrl &url);

    /// A key a file view does not use itself, as a command of `state`'s window: the Shift
    /// fallback to switchPaneBackward, else (no Ctrl; with Alt or Meta, or a special key) the
    /// first command whose binding in force is the chord. A matched command runs when the
    /// window allows it and beeps otherwise; either way the key is taken (true). False, and
    /// nothing happens, for no match, for chords with Ctrl (the window's actions own them),
    /// and when the pane has no window or no window has handed over its opener yet.
    static bool handleShortcutKey(const KeyboardShortcutBinding &binding, BrowserState &state);
    /// The function-key map, for a key handleShortcutKey() left: a mapped special key alone
    /// runs its command; with Shift only the key mapped to switchPane acts, backwards. The
    /// commands that need a second pane pass the key on in a single-pane window. Availability
    /// is not asked. True when a command ran.
    static bool handlePlainKey(const KeyboardShortcutBinding &binding, BrowserState &state);
    /// A desktop habit key the two handlers above left (Delete, F5, Alt+Left…), as the command
    /// habitCommand() (settings/HabitKeys.h) gives it: it runs when the window allows it and beeps
    /// otherwise, and the key is taken. False for no such command, for a chord with Ctrl (the
    /// window's actions carry those), and without a window, as handleShortcutKey().
    static bool handleHabitKey(QKeyCombination chord, BrowserState &state);
    /// The keys that move a pane wherever its content is: Backspace goes back while there is
    /// somewhere to go back to, and the habit chords with Alt of going back, forward, up and
    /// home run as handleHabitKey() runs them. False, and nothing happens, for any other key.
    static bool handleNavigationKey(const QKeyEvent &event, BrowserState &state);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Watches the keys of `now`, the new focus widget, while it lies in the content and is no
    /// file view or field, so that the navigation keys reach the pane first.
    void followFocus(QWidget *now);
    /// Takes the keyboard when `leaving`, about to be hidden, holds it.
    void keepFocusFrom(QWidget *leaving);
    /// Hands the keyboard to the content just shown (keyboardTarget()) at the next turn, while
    /// the pane is its window's active pane and nobody else holds the keyboard; waits for a
    /// widget that takes it up to `attempts` times.
    void claimKeyboardForContent(int attempts);
    /// Takes the keyboard back when the focus left a part of the content only because that
    /// part was hidden, so that it never falls to the next pane.
    void keepFocusHiddenAway(QWidget *old, QWidget *now);
    /// What decides whether the content widget is made again.
    struct Shown {
        PaneContent content = PaneContent::loading;
        std::optional<ViewMode> viewMode; ///< for the rows that show the file view
        QString detail;                   ///< the phone, the tag, the Trash probe's answer
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    void observe(BrowserState *state);
    void scheduleRefresh();
    void startFirstLoad();
    Shown shownFor(const PaneContentChoice &choice);
    QWidget *makeContent(const PaneContentChoice &choice);
    QWidget *makeFileView(QWidget *parent);
    void showFolderMenu();
    void connectToServer();

    QPointer<BrowserState> m_state;
    QList<QMetaObject::Connection> m_observations;
    Shown m_shown;
    bool m_hasShown = false;
    bool m_refreshPending = false;
    std::optional<QUuid> m_firstLoadFor;
    QWidget *m_content = nullptr;
    QWidget *m_loadMoreBar = nullptr;
    EmptyStateKeyCatcher *m_keyCatcher = nullptr;
    QPointer<QWidget> m_watchedFocus;
    QMetaObject::Connection m_focusConnection;
    TrashNoteBar *m_trashNote = nullptr;
};

} // namespace wf
