#pragma once

namespace wf {

/// The scheme of entries inside archives browsed as folders.
inline constexpr char kArchiveEntryScheme[] = "wrenfold-archive";

} // namespace wf
