#include "operations/ReplacedItems.h"

#include <QtCore/QHash>

#include <mutex>

namespace wf::ReplacedItems {

namespace {

std::mutex lock;

QHash<QString, QString> &noted()
{
    static QHash<QString, QString> byTarget;
    return byTarget;
}

} // namespace

void note(const QString &target, const QString &inTrash)
{
    const std::lock_guard guard(lock);
    noted().insert(target, inTrash);
}

std::optional<QString> take(const QString &target)
{
    const std::lock_guard guard(lock);
    const auto found = noted().constFind(target);
    if (found == noted().cend())
        return std::nullopt;
    QString inTrash = *found;
    noted().erase(found);
    return inTrash;
}

void attach(QList<ActivityItem> &items)
{
    for (ActivityItem &item : items) {
        if (!item.to)
            continue;
        std::optional<QString> inTrash = take(*item.to);
        if (inTrash && !item.failed && !item.cancelled.value_or(false))
            item.before = std::move(inTrash);
    }
}

} // namespace wf::ReplacedItems
