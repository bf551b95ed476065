#include "sidebar/RecentsCache.h"

#include "model/locations/LocationNames.h"
#include "platform/StandInCalls.h"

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

namespace {
std::function<void(const QList<QUrl> &)> &removeRecorder()
{
    static std::function<void(const QList<QUrl> &)> recorder;
    return recorder;
}
} // namespace

void RecentsCache::remove(const QList<QUrl> &urls)
{
    if (removeRecorder())
        removeRecorder()(urls);
}

void RecentsCache::setRemoveForTesting(std::function<void(const QList<QUrl> &)> recorder)
{
    removeRecorder() = std::move(recorder);
}

void RecentsCache::refresh()
{
    platform::StandInCalls::record(QStringLiteral("RecentsCache::refresh()"));
}

} // namespace wf
