#include "drawer/DrawerService.h"

#include "platform/StandInCalls.h"

namespace wf {

// TODO(stand-in): the panel's fade, its return and the closing after a drop
void DrawerService::beginDrag()
{
    platform::StandInCalls::record(QStringLiteral("DrawerService::beginDrag()"));
    if (m_isDragging)
        return;
    m_isDragging = true;
    Q_EMIT isDraggingChanged();
}

// TODO(stand-in): the panel's fade, its return and the closing after a drop
void DrawerService::endDrag(bool accepted)
{
    platform::StandInCalls::record(accepted ? QStringLiteral("DrawerService::endDrag(true)")
                                            : QStringLiteral("DrawerService::endDrag(false)"));
    if (!m_isDragging)
        return;
    m_isDragging = false;
    Q_EMIT isDraggingChanged();
}

} // namespace wf
