#pragma once

namespace wf {

/// The setting that shows the floating selection pill of the lists.
inline constexpr char kShowActionPillKey[] = "Wrenfold.settings.showActionPill";

/// Whether the selection pill is on: the stored Bool of kShowActionPillKey; a missing value or
/// one that is not a Bool counts as true. Reads the shared defaults on every call. GUI thread.
bool actionPillEnabled();

} // namespace wf
