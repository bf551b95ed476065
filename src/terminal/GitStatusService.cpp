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

std::optional<GitStatusService::Status> GitStatusService::status(const QUrl &url) const
{
    if (!url.isLocalFile())
        return std::nullopt;
    if (const auto found = m_statuses.constFind(url); found != m_statuses.cend())
        return *found;
    return std::nullopt;
}

void GitStatusService::setStatusForTesting(const QUrl &url, std::optional<Status> status)
{
    if (status)
        m_statuses.insert(url, *status);
    else
        m_statuses.remove(url);
    ++m_version;
    Q_EMIT versionChanged();
}

} // namespace wf
