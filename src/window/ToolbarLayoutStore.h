#pragma once

#include "model/RawValue.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <array>

namespace wf {

/// The items the window toolbar can show, in catalogue order. Stored by raw name, which is the
/// case name.
enum class ToolbarItemID {
    sort, filter, share, preview, split, compare, shelf, copy, duplicate, moveToTrash, compress,
    cut, paste, rename, quickLook, getInfo, extract, airDrop, newFolder, newFile, organize, openTerminal
};
template<>
inline constexpr auto rawValueTable<ToolbarItemID> = std::to_array<RawValueEntry<ToolbarItemID>>({
    {ToolbarItemID::sort, "sort"},
    {ToolbarItemID::filter, "filter"},
    {ToolbarItemID::share, "share"},
    {ToolbarItemID::preview, "preview"},
    {ToolbarItemID::split, "split"},
    {ToolbarItemID::compare, "compare"},
    {ToolbarItemID::shelf, "shelf"},
    {ToolbarItemID::copy, "copy"},
    {ToolbarItemID::duplicate, "duplicate"},
    {ToolbarItemID::moveToTrash, "moveToTrash"},
    {ToolbarItemID::compress, "compress"},
    {ToolbarItemID::cut, "cut"},
    {ToolbarItemID::paste, "paste"},
    {ToolbarItemID::rename, "rename"},
    {ToolbarItemID::quickLook, "quickLook"},
    {ToolbarItemID::getInfo, "getInfo"},
    {ToolbarItemID::extract, "extract"},
    {ToolbarItemID::airDrop, "airDrop"},
    {ToolbarItemID::newFolder, "newFolder"},
    {ToolbarItemID::newFile, "newFile"},
    {ToolbarItemID::organize, "organize"},
    {ToolbarItemID::openTerminal, "openTerminal"},
});

/// The toolbar items shown, left to right, one list for the whole app. No item is listed
/// twice. GUI thread only.
// TODO(stand-in): kept in memory only; "Wrenfold.settings.toolbar.visibleItems" with its one-time
// merge, moving and removing one item, the version and the change notice come with the toolbar
class ToolbarLayoutStore : public QObject
{
    Q_OBJECT
public:
    /// Starts with defaultItems().
    explicit ToolbarLayoutStore(QObject *parent = nullptr);
    static ToolbarLayoutStore &shared();

    /// New Folder, New File, Share, Organize, Preview.
    static QList<ToolbarItemID> defaultItems();

    const QList<ToolbarItemID> &visibleItems() const { return m_visibleItems; }
    /// The raw names of visibleItems(), in order.
    QStringList visibleItemNames() const;
    /// Makes `items` the visible ones, a repeat dropped where it comes again; an equal list
    /// changes nothing and emits nothing.
    void setItems(const QList<ToolbarItemID> &items);

Q_SIGNALS:
    void visibleItemsChanged();

private:
    QList<ToolbarItemID> m_visibleItems;
};

} // namespace wf
