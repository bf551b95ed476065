#include "model/ActivityItem.h"

#include "platform/Paths.h"

namespace wf {

static std::optional<QString> activityPath(const std::optional<QUrl> &url)
{
    if (!url)
        return std::nullopt;
    if (const std::optional<QString> path = platform::localPath(*url))
        return path;
    return url->toString();
}

ActivityItem ActivityItem::make(const std::optional<QUrl> &source, const std::optional<QUrl> &destination,
                                const std::optional<QString> &failure)
{
    ActivityItem item;
    const std::optional<QUrl> &named = destination ? destination : source;
    if (named)
        item.name = named->fileName();
    item.from = activityPath(source);
    item.to = activityPath(destination);
    item.failed = failure;
    return item;
}

} // namespace wf
