#include "sidebar/PinnedItemsService.h"

#include "model/locations/LocationNames.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "sidebar/SidebarSections.h"

#include <QtCore/QStringList>

namespace wf {

QUrl PinnedItemsService::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Pinned"));
    return url;
}

PinnedItemsService &PinnedItemsService::shared()
{
    static PinnedItemsService service;
    return service;
}

QList<FileItem> PinnedItemsService::fileItems() const
{
    return m_fileItemsSource ? m_fileItemsSource() : QList<FileItem>();
}

void PinnedItemsService::setItems(const QList<QUrl> &urls)
{
    QList<QUrl> items;
    for (const QUrl &url : urls) {
        const QUrl canonical = platform::canonicalUrl(url);
        if (!items.contains(canonical))
            items << canonical;
    }
    if (items == m_items)
        return;
    m_items = items;
    QSet<QString> paths;
    for (const QUrl &url : std::as_const(m_items)) {
        if (const std::optional<QString> path = platform::localPath(url))
            paths << *path;
    }
    const bool pathsChanged = paths != m_pinnedPaths;
    m_pinnedPaths = paths;
    if (pathsChanged)
        Q_EMIT pinnedPathsChanged();
    Q_EMIT itemsChanged();
    platform::NotificationCenter::shared().post(QLatin1String(kSidebarLayoutDidChange));
}

void PinnedItemsService::setPinnedPathsForTesting(const QSet<QString> &paths)
{
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    QList<QUrl> urls;
    for (const QString &path : std::as_const(sorted))
        urls << platform::fileUrl(path);
    setItems(urls);
}

} // namespace wf
