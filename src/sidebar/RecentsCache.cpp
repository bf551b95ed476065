#include "sidebar/RecentsCache.h"

#include "model/locations/LocationNames.h"

namespace wf {

namespace {

RecentsCache::RecentItemsSource &recentItemsSource()
{
    static RecentsCache::RecentItemsSource source;
    return source;
}

} // namespace

QUrl RecentsCache::pageURL()
{
    static const QUrl url = virtualPageURL(QLatin1StringView("Recents"));
    return url;
}

} // namespace wf

namespace wf {

QFuture<QList<FileItem>> RecentsCache::recentItems(int days, int limit)
{
    if (const RecentItemsSource &source = recentItemsSource())
        return source(days, limit);
    return QtFuture::makeReadyFuture(QList<FileItem>());
}

void RecentsCache::setRecentItemsSourceForTesting(RecentItemsSource source)
{
    recentItemsSource() = std::move(source);
}

} // namespace wf
