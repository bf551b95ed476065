#include "remote/RemoteSessionRegistry.h"

namespace wf {

RemoteSessionRegistry &RemoteSessionRegistry::shared()
{
    static RemoteSessionRegistry registry;
    return registry;
}

QFuture<RemoteSessionRegistry::Listing> RemoteSessionRegistry::list(const QUrl &url)
{
    if (m_listSource)
        return m_listSource(url);
    return QtFuture::makeReadyFuture(Listing(QList<FileItem>()));
}

} // namespace wf
