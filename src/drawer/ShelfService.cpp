#include "drawer/ShelfService.h"

#include "platform/Beep.h"

namespace wf {

void ShelfService::airDrop(const QList<QUrl> &urls)
{
    Q_UNUSED(urls);
    platform::beep();
}

} // namespace wf
