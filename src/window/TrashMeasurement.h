#pragma once

#include <QtCore/QtGlobal>

#include <optional>

namespace wf {

class BrowserState;

/// Starts a measurement of every Trash folder when a pane arrives in the home Trash and on
/// each change of its item count there, never elsewhere. Used by whichever of the pane header
/// and the chips bar shows the Trash's space strip. GUI thread.
class TrashMeasurement
{
public:
    /// Follows `pane` (none: showing no strip, which forgets the count).
    void follow(const BrowserState *pane);

private:
    std::optional<qsizetype> m_key; // the Trash's item count the last measurement followed
};

} // namespace wf
