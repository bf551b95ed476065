#pragma once

namespace wf {

/// The window's layout class, worked out from its content width.
// TODO(stand-in): the width thresholds and what each class shows
enum class LayoutMode { regular, floating, rail, mini };

} // namespace wf
