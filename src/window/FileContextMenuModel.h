#pragma once

#include "model/RawValue.h"

namespace wf {

/// The file and folder context menus. Only the colour tags are here so far; the menu model
/// itself comes with the context menus.
class FileContextMenuModel
{
public:
    /// The seven Finder colour tags, in menu order. Stored by raw value (the lower-case
    /// word); allCases<TagColor>() lists them in this order.
    enum class TagColor { red, orange, yellow, green, blue, purple, gray };
};

template<>
inline constexpr auto rawValueTable<FileContextMenuModel::TagColor> =
    std::to_array<RawValueEntry<FileContextMenuModel::TagColor>>({
        {FileContextMenuModel::TagColor::red, "red"},
        {FileContextMenuModel::TagColor::orange, "orange"},
        {FileContextMenuModel::TagColor::yellow, "yellow"},
        {FileContextMenuModel::TagColor::green, "green"},
        {FileContextMenuModel::TagColor::blue, "blue"},
        {FileContextMenuModel::TagColor::purple, "purple"},
        {FileContextMenuModel::TagColor::gray, "gray"},
    });

} // namespace wf
