#include "model/ActivityItem.h"

#include "model/ExactJson.h"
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

ActivityItem ActivityItem::lockOf(const QUrl &url, bool locked)
{
    ActivityItem item;
    item.name = url.fileName();
    item.to = activityPath(url);
    const QString lockedText = QStringLiteral("locked");
    const QString unlockedText = QStringLiteral("unlocked");
    item.before = locked ? unlockedText : lockedText;
    item.after = locked ? lockedText : unlockedText;
    return item;
}

QStringList ActivityItem::afterLines() const
{
    if (!after || after->isEmpty())
        return {};
    return after->split(QLatin1Char('\n'));
}

void ActivityItem::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.put("name", name)
        .put("from", from)
        .put("to", to)
        .put("failed", failed)
        .put("before", before)
        .put("after", after)
        .put("fileID", fileID)
        .put("device", device)
        .put("modified", modified)
        .put("size", size)
        .put("cancelled", cancelled)
        .put("folder", folder)
        .put("putBack", putBack)
        .put("beforeBytes", beforeBytes)
        .put("afterBytes", afterBytes);
    writer.endObject();
}

Decoded<ActivityItem> ActivityItem::readJson(const ExactJsonValue &json, const QStringList &path)
{
    ExactJsonObjectReader in(json, path);
    ActivityItem item;
    in.required("name", item.name);
    in.optional("from", item.from);
    in.optional("to", item.to);
    in.optional("failed", item.failed);
    in.optional("before", item.before);
    in.optional("after", item.after);
    in.optional("fileID", item.fileID);
    in.optional("device", item.device);
    in.optional("modified", item.modified);
    in.optional("size", item.size);
    in.optional("cancelled", item.cancelled);
    in.optional("folder", item.folder);
    in.optional("putBack", item.putBack);
    in.optional("beforeBytes", item.beforeBytes);
    in.optional("afterBytes", item.afterBytes);
    return in.finish(std::move(item));
}

} // namespace wf
