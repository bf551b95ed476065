#pragma once

#include "window/ToolbarItemID.h"
#include "window/ToolbarItemLook.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QString>

namespace wf {

/// One row of the toolbar's More menu.
struct MoreMenuRow {
    enum class Kind { item, separator, reload, showInFileManager, openTerminal, copyPath };

    Kind kind = Kind::separator;
    ToolbarItemID item = ToolbarItemID::sort; ///< for Kind::item
    QString title;                            ///< "Reload\tCtrl+R" shows the key in the shortcut column
    QString symbol;                           ///< empty: no icon
    bool enabled = true;
    bool submenu = false;                     ///< Sort By, Filter and Pane Layout open a submenu

    friend bool operator==(const MoreMenuRow &, const MoreMenuRow &) = default;
};

/// The toolbar's More menu, worked out afresh each time it opens: the toolbar items the person
/// hid, in three groups each closed by a separator, then the rows about the folder. Pure.
class MoreMenuContent
{
    Q_DECLARE_TR_FUNCTIONS(MoreMenuButton)
public:
    /// What the menu depends on, read by its button when it opens.
    struct Facts {
        QList<ToolbarItemID> hidden;   ///< catalogue order
        ToolbarItemLook::Facts look;   ///< the pane and the window, as the toolbar items read them
        int shelfCount = 0;
        bool offersFileManager = false; ///< FolderMenuRules::offersFileManager() at the location
        bool offersTerminal = false;    ///< FolderMenuRules::offersTerminal() at the location
    };

    /// Sort, filter, share; preview, split, compare, shelf; the ten selection items. Hidden
    /// items outside them (Paste, New Folder, New File, Organize, Open in Terminal) get no row.
    static QList<QList<ToolbarItemID>> groups();
    static QList<MoreMenuRow> rows(const Facts &facts);

    /// "Shelf", or "Shelf (2)" while it holds items.
    static QString shelfTitle(int count);
};

} // namespace wf
