#include "window/TabGroup.h"

namespace wf {

QJsonObject TabGroup::toJson() const
{
    return JsonObjectWriter()
        .put("id", id.toString(QUuid::WithoutBraces).toUpper())
        .put("name", name)
        .put("color", color)
        .put("isCollapsed", isCollapsed)
        .put("folders", QList<QString>(folders))
        .object();
}

Decoded<TabGroup> TabGroup::fromJson(const QJsonValue &json, const JsonContext &context)
{
    JsonObjectReader in(json, context);
    TabGroup group;
    QString id;
    QList<QString> folders;
    in.required("id", id);
    in.required("name", group.name);
    in.required("color", group.color);
    in.required("isCollapsed", group.isCollapsed);
    in.required("folders", folders);
    if (in.error())
        return std::unexpected(*in.error());
    // Only the 36-character form counts; QUuid alone would also take braces. QUuid reads a
    // malformed id as the nil UUID, which is itself a valid id.
    group.id = id.size() == 36 ? QUuid::fromString(id) : QUuid();
    if (group.id.isNull() && id != QUuid().toString(QUuid::WithoutBraces))
        return std::unexpected(DecodingError::dataCorrupted(context.appending(QStringLiteral("id")).codingPath,
                                                            QStringLiteral("not a UUID: %1").arg(id)));
    group.folders = folders;
    return group;
}

} // namespace wf
