#include "activity/ActivityEntry.h"

#include "model/ExactJson.h"
#include "platform/Paths.h"

#include <QtCore/QSet>

#include <algorithm>

namespace wf {

namespace {

bool isLocalPath(const std::optional<QString> &path)
{
    return path && path->startsWith(QLatin1Char('/'));
}

} // namespace

QString ActivityEntry::symbol() const
{
    if (undoes || kind == ActivityKind::putBack)
        return QStringLiteral("arrow.uturn.backward");
    if (kind == ActivityKind::move) {
        QSet<QString> folders;
        for (const ActivityItem &item : items) {
            if (item.to)
                folders.insert(platform::deletingLastPathComponent(*item.to));
        }
        if (folders.size() > 1)
            return QStringLiteral("arrow.triangle.branch");
    }
    return wf::symbol(kind);
}

bool ActivityEntry::canShowFiles(std::optional<ActivityAvailability> availability) const
{
    if (availability == ActivityAvailability::gone || availability == ActivityAvailability::nothingDone)
        return false;
    switch (kind) {
    case ActivityKind::deleteForever:
    case ActivityKind::emptyTrash:
    case ActivityKind::serverDelete:
    case ActivityKind::deviceDelete:
        return false;
    default:
        break;
    }
    if (hasNonLocalItems())
        return false;
    return std::ranges::any_of(items, [](const ActivityItem &item) { return isLocalPath(item.to ? item.to : item.from); });
}

bool ActivityEntry::hasNonLocalItems() const
{
    return std::ranges::any_of(items, [](const ActivityItem &item) {
        const std::optional<QString> &path = item.to ? item.to : item.from;
        return path && !isLocalPath(path);
    });
}

void ActivityEntry::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.put("id", id)
        .put("date", date)
        .put("kind", kind)
        .put("actor", actor)
        .put("items", items)
        .put("status", status)
        .put("place", place)
        .put("bytes", bytes)
        .put("undoes", undoes)
        .put("undoneBy", undoneBy)
        .put("receipt", receipt)
        .put("reason", reason)
        .put("resolved", resolved)
        .put("sourceApp", sourceApp);
    writer.endObject();
}

Decoded<ActivityEntry> ActivityEntry::readJson(const ExactJsonValue &json, const QStringList &path)
{
    ExactJsonObjectReader in(json, path);
    ActivityEntry entry;
    in.required("id", entry.id);
    in.required("date", entry.date);
    in.required("kind", entry.kind);
    in.required("actor", entry.actor);
    in.required("items", entry.items);
    in.required("status", entry.status);
    in.optional("place", entry.place);
    in.optional("bytes", entry.bytes);
    in.optional("undoes", entry.undoes);
    in.optional("undoneBy", entry.undoneBy);
    in.optional("receipt", entry.receipt);
    in.optional("reason", entry.reason);
    in.optional("resolved", entry.resolved);
    in.optional("sourceApp", entry.sourceApp);
    return in.finish(std::move(entry));
}

std::optional<QByteArray> ActivityEntry::toJson() const
{
    return exactJsonText(*this);
}

Decoded<ActivityEntry> ActivityEntry::fromJson(QByteArrayView json)
{
    return readExactJson<ActivityEntry>(json);
}

} // namespace wf
