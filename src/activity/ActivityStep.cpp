#include "activity/ActivityStep.h"

#include "model/ExactJson.h"

#include <QtCore/QSet>

namespace wf {

QList<std::pair<QString, ActivityStep>> ActivityStep::steps(const ActivityEntry &entry)
{
    QList<std::pair<QString, ActivityStep>> steps;
    QSet<QString> seen;
    for (const ActivityItem &item : entry.items) {
        if (!item.to || !item.to->startsWith(QLatin1Char('/')) || seen.contains(*item.to))
            continue;
        seen.insert(*item.to);
        ActivityStep step;
        step.id = entry.id;
        step.date = entry.date;
        step.kind = entry.kind;
        step.actor = entry.actor;
        step.isUndo = entry.undoes.has_value();
        step.undone = entry.status == ActivityStatus::undone || entry.undoneBy.has_value();
        step.item = item;
        step.count = entry.items.size();
        if (entry.receipt)
            step.source = entry.receipt->source;
        steps.append({*item.to, std::move(step)});
    }
    return steps;
}

ActivityEntry ActivityStep::entry() const
{
    ActivityEntry entry;
    entry.id = id;
    entry.date = date;
    entry.kind = kind;
    entry.actor = actor;
    entry.items = {item};
    entry.status = ActivityStatus::done;
    if (isUndo)
        entry.undoes = id;
    return entry;
}

void ActivityStep::writeJson(ExactJsonWriter &writer) const
{
    writer.beginObject();
    writer.put("id", id)
        .put("date", date)
        .put("kind", kind)
        .put("actor", actor)
        .put("isUndo", isUndo)
        .put("undone", undone)
        .put("item", item)
        .put("count", count)
        .put("source", source);
    writer.endObject();
}

Decoded<ActivityStep> ActivityStep::readJson(const ExactJsonValue &json, const QStringList &path)
{
    ExactJsonObjectReader in(json, path);
    ActivityStep step;
    in.required("id", step.id);
    in.required("date", step.date);
    in.required("kind", step.kind);
    in.required("actor", step.actor);
    in.required("isUndo", step.isUndo);
    in.required("undone", step.undone);
    in.required("item", step.item);
    in.required("count", step.count);
    in.optional("source", step.source);
    return in.finish(std::move(step));
}

std::optional<QByteArray> ActivityStep::toJson() const
{
    return exactJsonText(*this);
}

Decoded<ActivityStep> ActivityStep::fromJson(QByteArrayView json)
{
    return readExactJson<ActivityStep>(json);
}

} // namespace wf
