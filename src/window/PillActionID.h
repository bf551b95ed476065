#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

#include <array>

namespace wf {

/// The actions the selection pill can offer for ordinary files, in declaration order (the
/// order of allCases() and of the hidden actions). Stored and encoded by raw name, which is
/// the case name; fromRawValue() gives nothing for any other text.
enum class PillActionID {
    newFolderWithSelection, open, copy, duplicate, rename, compress, extract, share, shelf, quickLook,
    getInfo, airDrop, shareLink, moveToTrash
};
template<>
inline constexpr auto rawValueTable<PillActionID> = std::to_array<RawValueEntry<PillActionID>>({
    {PillActionID::newFolderWithSelection, "newFolderWithSelection"},
    {PillActionID::open, "open"},
    {PillActionID::copy, "copy"},
    {PillActionID::duplicate, "duplicate"},
    {PillActionID::rename, "rename"},
    {PillActionID::compress, "compress"},
    {PillActionID::extract, "extract"},
    {PillActionID::share, "share"},
    {PillActionID::shelf, "shelf"},
    {PillActionID::quickLook, "quickLook"},
    {PillActionID::getInfo, "getInfo"},
    {PillActionID::airDrop, "airDrop"},
    {PillActionID::shareLink, "shareLink"},
    {PillActionID::moveToTrash, "moveToTrash"},
});

/// The symbol name of the action's glyph ("folder.badge.plus"); platform::SymbolNames turns it
/// into a theme icon. Pure.
QString symbol(PillActionID action);

/// The action's localized label ("New Folder with Selection"), looked up on every call.
QString label(PillActionID action);

/// Whether this system offers what the action does. AirDrop has no service here: it stays in
/// the catalogue, so that stored lists keep their meaning, but no view shows it. Pure.
bool isAvailableOnThisSystem(PillActionID action);

} // namespace wf
