#include "archives/ArchiveJobTracker.h"

namespace wf {

ArchiveJobTracker &ArchiveJobTracker::shared()
{
    static ArchiveJobTracker *tracker = new ArchiveJobTracker();
    return *tracker;
}

// Every call announces itself, a repeated begin or an unknown end too: readers refresh on
// the signal and never compare sets.
void ArchiveJobTracker::begin(const QUrl &output)
{
    if (!m_active.contains(output))
        m_active.append(output);
    Q_EMIT activeChanged();
}

void ArchiveJobTracker::end(const QUrl &output)
{
    m_active.removeAll(output);
    Q_EMIT activeChanged();
}

} // namespace wf
