#include "archives/ArchiveJobTracker.h"

namespace wf {

ArchiveJobTracker &ArchiveJobTracker::shared()
{
    static ArchiveJobTracker *tracker = new ArchiveJobTracker();
    return *tracker;
}

void ArchiveJobTracker::begin(const QUrl &output)
{
    if (m_active.contains(output))
        return;
    m_active.append(output);
    Q_EMIT activeChanged();
}

void ArchiveJobTracker::end(const QUrl &output)
{
    if (m_active.removeAll(output) > 0)
        Q_EMIT activeChanged();
}

} // namespace wf
