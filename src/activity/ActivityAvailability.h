#pragma once

namespace wf {

/// Whether and how a recorded action can be undone now, judged from its files on disk.
enum class ActivityAvailability { undoable, irreversible, moved, gone, changed, undone, nothingDone };

} // namespace wf
