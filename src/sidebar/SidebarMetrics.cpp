#include "sidebar/SidebarMetrics.h"

namespace wf {

SidebarMetrics &SidebarMetrics::shared()
{
    static SidebarMetrics metrics;
    return metrics;
}

void SidebarMetrics::setSize(SidebarIconSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    Q_EMIT sizeChanged();
}

} // namespace wf
