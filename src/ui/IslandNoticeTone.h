#pragma once

namespace wf {

/// The colour a notice or prompt of the island speaks in: the accent, green, orange or red.
enum class IslandNoticeTone { accent, positive, warning, destructive };

} // namespace wf
