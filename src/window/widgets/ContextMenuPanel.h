#pragma once

#include "window/FileContextMenuModel.h"
#include "window/FolderContextMenuModel.h"

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRectF>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace wf {

class AppState;

/// The one panel that shows our own context menus, at a point in screen coordinates, kept on
/// screen. It closes on a choice, a press anywhere else or Escape. Closing it posts
/// "Wrenfold.contextMenuVisibilityChanged" (even when nothing was shown), and so does showing,
/// twice: a show first closes what is shown, then shows the new menu in a panel of its own.
/// The lists read panel() and its visibility at each notice, to hide their floating pill while
/// a menu is open. It records what it was asked to do, for tests. GUI thread.
// TODO(stand-in): the file menu shows its rows plainly stacked and the folder menu an empty
// panel, until their views are built; the panel's own look is plain, and the folder picker is
// not hosted here yet.
class ContextMenuPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr char kVisibilityChangedName[] = "Wrenfold.contextMenuVisibilityChanged";

    static ContextMenuPanel &shared();

    /// One screen as placement() sees it, in screen coordinates with y growing downwards.
    struct ScreenArea {
        QRectF frame;
        QRectF available; ///< the frame less panels and docks
        qreal scale = 1;  ///< device pixels per logical pixel
    };
    /// Where a menu of `size` opened at `point` goes: on the first screen whose frame holds the
    /// point, else the main screen (else an empty screen at the origin of scale 2). It hangs
    /// down and to the right of the point, never opening leftwards or upwards: a menu that would
    /// leave the available area on the right or the bottom moves in to end 8 short of that
    /// edge, and one that then starts before the left or top edge starts 8 in from it. The
    /// origin is snapped to the screen's device pixels (rounded half away from zero), the size
    /// rounded up to them. Pure.
    static QRectF placement(const QSizeF &size, const QPointF &point, const QList<ScreenArea> &screens,
                            const std::optional<ScreenArea> &mainScreen);

    /// The file menu's rows, stacked: the bar's buttons as rows, then the three sections with a
    /// separator between them.
    // TODO(stand-in): the file and folder menu views.
    static QList<FileContextMenuRow> standInRows(const FileContextMenuModel &fileMenu);

    void show(const FileContextMenuModel &fileMenu, const QPoint &at);
    void show(const FolderContextMenuModel &folderMenu, const QPoint &at);

    /// A tab's menu: the tab, its window and the pill's tear-off.
    struct TabMenu {
        QUuid tabID;
        AppState *app = nullptr;
        std::function<bool()> tearOff;
    };
    void show(const TabMenu &tabMenu, const QPoint &at);
    /// Shows a view of the caller's making (a subfolder menu, say) at a point in screen
    /// coordinates: dismisses what the panel shows, then hosts `content` (the panel takes it
    /// over) kept inside the screen's available geometry, and posts the visibility notice.
    /// The content stays until the next menu replaces it, so a late result it receives after
    /// a dismissal must check that it is still shown.
    // TODO(stand-in): placement snapping, flyouts and the panel's own look; the panel never
    // takes the keyboard yet, so `makeKey` is only recorded.
    void show(QWidget *content, const QPoint &globalPoint, bool makeKey);
    void dismiss();

    /// The panel's window; none until a menu was first shown. Visible exactly while a menu
    /// shows.
    QWidget *panel() const { return m_panel; }
    /// Whether a menu is showing.
    bool isShowing() const { return m_showing; }

    /// What the panel was asked to do, oldest first (for tests).
    struct Call {
        enum class Kind { fileMenu, folderMenu, tabMenu, content, dismiss };
        Kind kind;
        QPoint at;
        QUuid tabID = {}; ///< for a tab menu
        bool makeKey = false; ///< for hosted content
    };
    const std::vector<Call> &calls() const { return m_calls; }
    /// The file menu shown last, with its actions.
    const std::optional<FileContextMenuModel> &lastFileMenu() const { return m_lastFileMenu; }
    void clearCallsForTesting() { m_calls.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ContextMenuPanel(QObject *parent = nullptr);
    void ensurePanel();
    /// Closes what is shown, with its notice, and makes a fresh panel for the next menu.
    void replaceShown();
    /// Shows the filled panel at `at`, kept on screen, and watches for presses elsewhere.
    void present(const QPoint &at);
    /// Hides the panel without a visibility notice of its own.
    void closePanel();
    /// Forgets the shown menu: no more watching for presses elsewhere or for its tab.
    void endShowing();
    /// Stops following the tab menu's tab and window.
    void stopWatching();
    /// Drops the rows shown last.
    void clearContent();
    /// Builds the tab menu's rows anew; false when its tab is gone.
    bool fillTabMenu();
    /// The frame placement() gives a panel of `size` opened at `at`, on the screens there are.
    static QRect placedFrame(const QSize &size, const QPoint &at);
    static void postVisibility();

    QPointer<QWidget> m_panel;
    QPointer<QWidget> m_content;
    bool m_showing = false;
    TabMenu m_tabMenu;
    QPointer<AppState> m_tabMenuApp;
    QPoint m_at;
    QList<QMetaObject::Connection> m_watches;
    std::vector<Call> m_calls;
    std::optional<FileContextMenuModel> m_lastFileMenu;
};

} // namespace wf
