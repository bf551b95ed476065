#pragma once

#include "window/LayoutListStore.h"
#include "window/PillActionID.h"

#include <QtCore/QList>

namespace wf {

/// The actions the selection pill shows for ordinary files, in order; no action is listed
/// twice. Kept under kKey; see LayoutListStore for reading, saving and the signals. The pill
/// reads the list each time it builds its actions and folds version() into its content key;
/// the pill settings page arranges it. GUI thread only.
class PillLayoutStore : public LayoutListStore<PillActionID>
{
    Q_OBJECT
public:
    static constexpr char kKey[] = "Wrenfold.settings.pill.visibleItems";

    /// Reads the list kept in `defaults`: the stored names in order, repeats and unknown names
    /// skipped (an empty array gives an empty list), or defaultItems() when there is no list.
    /// Writes nothing.
    explicit PillLayoutStore(platform::DefaultsStore *defaults = nullptr, QObject *parent = nullptr);

    /// The store over the process's settings store.
    static PillLayoutStore &shared();

    /// New Folder with Selection, Copy, Share, Move to Trash.
    static QList<PillActionID> defaultItems();

    /// Takes the action out and saves; nothing when it is not shown.
    void hide(PillActionID action) { takeOut(action); }
};

} // namespace wf
