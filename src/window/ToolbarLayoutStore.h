#pragma once

#include "window/LayoutListStore.h"
#include "window/ToolbarItemID.h"

#include <QtCore/QList>

namespace wf {

/// The toolbar items shown, left to right, one list for the whole app; no item is listed
/// twice. Kept under kKey; see LayoutListStore for reading, saving and the signals. The
/// toolbar, its More menu (hiddenItems()) and the toolbar settings page read it; a workspace
/// applies its list with setItems(). GUI thread only.
class ToolbarLayoutStore : public LayoutListStore<ToolbarItemID>
{
    Q_OBJECT
public:
    static constexpr char kKey[] = "Wrenfold.settings.toolbar.visibleItems";
    /// Set once the header actions were merged into a list stored before they were toolbar
    /// items, or once a first run found no list: from then on the stored list is taken as it is.
    static constexpr char kHeaderActionsMergedKey[] = "Wrenfold.settings.toolbar.headerActionsMigrated.v1";

    /// Reads the list kept in `defaults`: the stored names in order, repeats and unknown names
    /// skipped, or defaultItems() when there is no list (then only the merge flag is written).
    /// A list stored before the merge flag was set gets the header actions it lacks in front,
    /// once, and is written back without a notice and without raising version().
    explicit ToolbarLayoutStore(platform::DefaultsStore *defaults = nullptr, QObject *parent = nullptr);

    /// The store over the process's settings store.
    static ToolbarLayoutStore &shared();

    /// New Folder, New File, Share, Organize: the actions a pane header used to carry.
    static QList<ToolbarItemID> headerActions();
    /// headerActions(), then Preview.
    static QList<ToolbarItemID> defaultItems();

    /// Takes the item out and saves; nothing when it is not shown.
    void remove(ToolbarItemID item) { takeOut(item); }
    /// Makes `items` the visible ones, a repeat left out, and saves; nothing when that equals
    /// visibleItems().
    void setItems(const QList<ToolbarItemID> &items);
};

} // namespace wf
