#pragma once

#include "model/JsonCodec.h"
#include "model/TagColor.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUuid>

namespace wf {

/// A named, coloured tab group. It owns folders, not tabs: a tab is in the group while its
/// folder key is one of `folders`. Stored as JSON with the keys "id", "name", "color",
/// "isCollapsed" and "folders", all required.
struct TabGroup {
    QUuid id;
    QString name; ///< trimmed before it is stored; may be empty
    TagColor color = TagColor::blue;
    bool isCollapsed = false;
    QStringList folders; ///< folder keys, oldest first

    friend bool operator==(const TabGroup &, const TabGroup &) = default;

    /// The id in upper-case canonical form with hyphens.
    QJsonObject toJson() const;
    /// Either case of the id is read; an id or colour that is not one fails.
    static Decoded<TabGroup> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

} // namespace wf
