#pragma once

#include "window/FileContextMenuModel.h"
#include "window/FolderContextMenuModel.h"
#include "window/widgets/MenuPopupWindow.h"

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QRectF>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace wf {

class AppState;

/// The one panel that shows our own context menus and small pop-up menus, one at a time, at a
/// point in screen coordinates, kept on screen. Each menu gets a window of its own
/// (MenuPopupWindow), which takes the keyboard and closes on a choice, a press anywhere outside
/// the menu and its flyout, Escape (which gives the keyboard back to the control that opened
/// the menu), the app becoming inactive or the next menu. Showing posts
/// "Wrenfold.contextMenuVisibilityChanged" twice (the closing of what was shown, then the new
/// menu), closing once, even when nothing was shown: the lists read panel() and its
/// visibility at each notice, to hide their floating pill while a menu is open, and never
/// count notices. It records what it was asked to do, for tests. GUI thread.
class ContextMenuPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr char kVisibilityChangedName[] = "Wrenfold.contextMenuVisibilityChanged";

    static ContextMenuPanel &shared();

    /// Installs what the menus' models show through the panel and its neighbours (the folder
    /// picker, the share picker, the application chooser). Call once at start-up, on the GUI
    /// thread.
    static void installPresenters();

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
    /// The screens there are, as placement() takes them, and the main one.
    static QList<ScreenArea> screenAreas();
    static std::optional<ScreenArea> mainScreenArea();

    void show(const FileContextMenuModel &fileMenu, const QPoint &at);
    void show(const FolderContextMenuModel &folderMenu, const QPoint &at);

    /// A tab's menu: the tab, its window and the pill's tear-off. Its rows follow the tab while
    /// it is open, and it closes when the tab goes.
    struct TabMenu {
        QUuid tabID;
        AppState *app = nullptr;
        std::function<bool()> tearOff;
    };
    void show(const TabMenu &tabMenu, const QPoint &at);
    /// The folder appearance picker of one folder; `onChange` runs after each change it makes.
    /// Typing goes into its search field.
    struct FolderPicker {
        QUrl folder;
        std::function<void()> onChange;
    };
    void show(const FolderPicker &picker, const QPoint &at);
    /// Shows a view of the caller's making (a subfolder menu, say) with its top-left corner at
    /// a point in screen coordinates, as far as the screen allows: closes what is shown, then
    /// hosts `content` (the panel takes it over) in a new window and posts the visibility
    /// notice. `makeKey` activates the window and gives the content's first field the focus.
    /// Escape gives the focus to `opener` (none: the widget that had it). The content goes with
    /// the menu, so a late result it receives after a dismissal must check that it is still
    /// shown.
    void show(QWidget *content, const QPoint &globalPoint, bool makeKey, QWidget *opener = nullptr);
    /// Closes the menu and its flyout, if any, and posts the notice.
    void dismiss();

    /// The window of the menu on screen; none while no menu shows.
    QWidget *panel() const { return m_panel; }
    /// Whether a menu is showing: exactly while panel() is visible.
    bool isShowing() const { return m_showing; }

    /// What the panel was asked to do, oldest first (for tests).
    struct Call {
        enum class Kind { fileMenu, folderMenu, tabMenu, folderPicker, content, dismiss };
        Kind kind;
        QPoint at;
        QUuid tabID = {}; ///< for a tab menu
        bool makeKey = false; ///< for hosted content
    };
    const std::vector<Call> &calls() const { return m_calls; }
    /// The file menu shown last, with its actions.
    const std::optional<FileContextMenuModel> &lastFileMenu() const { return m_lastFileMenu; }
    /// The folder menu shown last, with its actions.
    const std::optional<FolderContextMenuModel> &lastFolderMenu() const { return m_lastFolderMenu; }
    void clearCallsForTesting() { m_calls.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ContextMenuPanel(QObject *parent = nullptr);
    /// The generic show's steps after the content is made.
    void present(QWidget *content, const QPoint &at, bool makeKey, QWidget *opener = nullptr);
    /// Escape: closes the menu and gives the keyboard back to the control that opened it.
    void dismissFromKeyboard();
    /// What dismiss() does, unrecorded.
    void close();
    /// Stops following the tab menu's tab and window.
    void stopWatching();
    /// The tab menu's rows as they are now; none when its tab is gone.
    QWidget *makeTabMenuContent();
    /// Follows the shown tab menu's tab and window.
    void watchTabMenu();
    /// The frame placement() gives a menu of `size` opened at `at`, on the screens there are,
    /// on whole logical pixels.
    static QRect placedFrame(const QSize &size, const QPoint &at);
    static void postVisibility();

    QPointer<MenuPopupWindow> m_panel;
    QPointer<QWidget> m_opener;
    bool m_showing = false;
    TabMenu m_tabMenu;
    QPointer<AppState> m_tabMenuApp;
    QPoint m_at;
    QList<QMetaObject::Connection> m_watches;
    std::vector<Call> m_calls;
    std::optional<FileContextMenuModel> m_lastFileMenu;
    std::optional<FolderContextMenuModel> m_lastFolderMenu;
};

} // namespace wf
