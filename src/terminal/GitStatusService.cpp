#include "terminal/GitStatusService.h"

namespace wf {

GitStatusService &GitStatusService::shared()
{
    static GitStatusService service;
    return service;
}

QCoro::Task<> GitStatusService::refresh(QUrl folder)
{
    m_refreshCalls.append(folder);
    co_return;
}

} // namespace wf
