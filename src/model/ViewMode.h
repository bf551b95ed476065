#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

namespace wf {

/// How a pane lays out a listing. Stored by raw value (settings, per-folder views, workspaces).
enum class ViewMode { grid, list, columns, gallery };

template<>
inline constexpr auto rawValueTable<ViewMode> = std::to_array<RawValueEntry<ViewMode>>({
    {ViewMode::grid, "grid"},
    {ViewMode::list, "list"},
    {ViewMode::columns, "columns"},
    {ViewMode::gallery, "gallery"},
});

/// The localized title ("Icons", "List", "Columns", "Gallery"), looked up on every call.
QString title(ViewMode mode);

} // namespace wf
