#include "activity/ActivityEntry.h"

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
    return std::ranges::any_of(items, [](const ActivityItem &item) { return isLocalPath(item.to) || isLocalPath(item.from); });
}

std::optional<ActivityChip> ActivityEntry::chip(std::optional<ActivityAvailability> availability,
                                                const std::optional<QUrl> &folder) const
{
    Q_UNUSED(availability);
    Q_UNUSED(folder);
    return std::nullopt;
}

} // namespace wf
