#pragma once

#include "ui/IslandNoticeService.h"

namespace wf {

/// A notice about the assistant's doing: accent, "sparkles", a fresh id, gone after 8 s. A
/// caller adds its buttons (and, for a question that must wait, removes the time limit).
IslandNoticeService::Notice coworkNotice(const QString &title, const QString &subtitle);

} // namespace wf
