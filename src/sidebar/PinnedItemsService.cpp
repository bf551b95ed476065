#include "sidebar/PinnedItemsService.h"

#include "model/locations/LocationNames.h"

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

void PinnedItemsService::setPinnedPathsForTesting(QSet<QString> paths)
{
    if (paths == m_pinnedPaths)
        return;
    m_pinnedPaths = std::move(paths);
    Q_EMIT pinnedPathsChanged();
    Q_EMIT itemsChanged();
}

} // namespace wf
