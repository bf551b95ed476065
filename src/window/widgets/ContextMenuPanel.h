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
// TODO(stand-in): the panel never shows; it only records what it was asked to show, until the
// context menus are built.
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

    /// The panel's window; none until a menu was first shown. Never visible for now.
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

private:
    explicit ContextMenuPanel(QObject *parent = nullptr);
    void ensurePanel();

    QPointer<QWidget> m_panel;
    std::vector<Call> m_calls;
};

} // namespace wf
