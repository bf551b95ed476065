#pragma once

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

class ActivePaneLocation;
class AppMenuBar;
class AppState;
class ContentView;

/// One browser window: it builds and owns the window's state from its folder (the start folder
/// when it has none), shows its content, is tracked by the window registry and takes its title
/// from the active tab. At least 480 × 360, with no maximum. Deleted when closed. It carries
/// one CommandButton per command but the three global ones, which act on its state: that is
/// what makes the shortcuts in force work while no menu is open (its AppMenuBar shows these actions:
/// a second action with the same shortcut here would make both ambiguous). Alt+Left, Alt+Right
/// and Backspace go back and forward from any of its controls (WindowHistoryKeys). GUI thread.
class WrenfoldWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WrenfoldWindow(const std::optional<QUrl> &url = std::nullopt, QWidget *parent = nullptr);
    ~WrenfoldWindow() override;

    AppState *appState() const { return m_appState; }
    ContentView *contentView() const { return m_content; }
    AppMenuBar *menuBar() const { return m_menuBar; }

    /// The last path component of `url`: "/" for the root folder, "Trash" for the home Trash,
    /// "Wrenfold" when it is empty.
    static QString titleFor(const QUrl &url);

    /// Hands this window's open-window and open-settings actions to the opener bridge, then
    /// shows a folder left pending for the next window in the active tab. Runs once, at the
    /// turn after the window is first shown.
    void captureWindowActions();
    /// A URL sent to the app that reached this window: a rules file imports; a route's folder
    /// or a file's folder shows in the active tab while the app was just launched or when the
    /// tab shows Home, else in a new window. Each target once in 0.5 s.
    void handleOpenURL(const QUrl &url);

    /// The window state of the browser window `widget` belongs to (a dialog of a browser
    /// window counts as that window); none for any other widget.
    static AppState *appStateOf(const QWidget *widget);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    /// F10, when nothing in the window took it: the menu bar's first menu opens.
    void keyPressEvent(QKeyEvent *event) override;

private:
    /// `state`, told the width the window will have once shown, so that its content is made
    /// for the layout it is first seen in rather than made for a wide one and changed at once.
    static AppState *forShownWidth(AppState *state);
    void updateTitle();
    /// One action per command, so that the shortcuts in force work in this window.
    void addCommandButtons();
    /// Hands the keyboard to the file view of the active pane, when it shows one.
    void focusActivePane();

    AppState *m_appState;
    ActivePaneLocation *m_activePane;
    ContentView *m_content;
    AppMenuBar *m_menuBar = nullptr;
    bool m_shownOnce = false;
};

/// The window state of the active window when it is a browser window (or one of its dialogs);
/// none otherwise. What menu commands act on.
AppState *activeAppState();

} // namespace wf
