#pragma once

#include "settings/CommandID.h"
#include "model/RawValue.h"

#include <QtCore/QString>

#include <array>
#include <optional>

namespace wf {

/// The items the window toolbar can show, in catalogue order (the order of allCases(), of the
/// hidden items and of the More menu). Stored and encoded by raw name, which is the case name;
/// fromRawValue() gives nothing for any other text.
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

/// The item's localized label ("Move to Trash"), looked up on every call. Any thread once the
/// translators are installed.
QString title(ToolbarItemID item);

/// The symbol name of the item's glyph ("arrow.up.arrow.down"); platform::SymbolNames turns
/// it into a theme icon. Pure.
QString symbol(ToolbarItemID item);

/// The command of the same name for the thirteen file commands (copy to newFile, paste
/// included); none for the items built as controls of their own (sort, filter, share,
/// preview, split, compare, shelf, organize, openTerminal). Pure.
std::optional<CommandID> command(ToolbarItemID item);

/// Whether the item acts on the selection: copy, duplicate, moveToTrash, compress, cut,
/// rename, quickLook, getInfo, extract and airDrop. Pure.
bool needsSelection(ToolbarItemID item);

/// Whether this system offers what the item does. AirDrop has no service here: it stays in
/// the catalogue, so that stored lists keep their meaning, but no view shows it. Pure.
bool isAvailableOnThisSystem(ToolbarItemID item);

} // namespace wf
