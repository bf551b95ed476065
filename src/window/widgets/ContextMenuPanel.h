#pragma once

#include "window/FileContextMenuModel.h"
#include "window/FolderContextMenuModel.h"

#include <QtCore/QObject>
#include <QtCore/QPoint>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

namespace wf {

class AppState;

/// The one panel that shows our own file and folder context menus, at a point in screen
/// coordinates. Opening or closing it posts "Wrenfold.contextMenuVisibilityChanged", which the
/// lists watch to hide their floating pill while a menu is open. GUI thread.
// TODO(stand-in): the panel shows no menu yet: it is an empty, transparent window that is
// visible while a menu would be, records what it was asked to show, and closes on dismiss(),
// on the next mouse press elsewhere or on Escape, until the context menus are built.
class ContextMenuPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr char kVisibilityChangedName[] = "Wrenfold.contextMenuVisibilityChanged";

    static ContextMenuPanel &shared();

    void show(const FileContextMenuModel &fileMenu, const QPoint &at);
    void show(const FolderContextMenuModel &folderMenu, const QPoint &at);

    /// A tab's menu: the tab, its window and the pill's tear-off.
    struct TabMenu {
        QUuid tabID;
        AppState *app = nullptr;
        std::function<bool()> tearOff;
    };
    void show(const TabMenu &tabMenu, const QPoint &at);
    void dismiss();

    /// The panel's window; none until a menu was first shown. Visible exactly while a menu
    /// shows.
    QWidget *panel() const { return m_panel; }

    /// What the panel was asked to do, oldest first (for tests).
    struct Call {
        enum class Kind { fileMenu, folderMenu, tabMenu, dismiss };
        Kind kind;
        QPoint at;
        QUuid tabID = {}; ///< for a tab menu
    };
    const std::vector<Call> &calls() const { return m_calls; }
    void clearCallsForTesting() { m_calls.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ContextMenuPanel(QObject *parent = nullptr);
    void ensurePanel();
    /// Shows the panel at `at`, closing a menu already shown without a visibility notice of
    /// its own, and posts the notice.
    void present(const QPoint &at);
    /// Hides the panel and stops watching for presses; true when it was visible.
    bool close();

    QPointer<QWidget> m_panel;
    std::vector<Call> m_calls;
};

} // namespace wf
