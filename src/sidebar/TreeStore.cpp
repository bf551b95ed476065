#include "sidebar/TreeStore.h"

#include "platform/Paths.h"

namespace wf {

QUrl TreeStore::canonicalURL(const QUrl &url)
{
    if (url.isLocalFile())
        return platform::canonicalUrl(url);
    QUrl key = url;
    // A server path is never taken against this process's current folder.
    const QString path = platform::urlPath(url);
    platform::setUrlPath(key, platform::canonicalPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
    key.setQuery(QString());
    key.setFragment(QString());
    return key;
}

void TreeStore::setChildren(const QUrl &folder, const QList<FileItem> &entries)
{
    m_children.insert(canonicalURL(folder), entries);
    Q_EMIT childrenChanged();
}

} // namespace wf
