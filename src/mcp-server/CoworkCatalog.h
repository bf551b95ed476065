#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <span>

namespace wf {

/// The tools wrenfold-mcp offers the assistant, in the order it lists them. The app's
/// dispatcher knows the same names; the titles and schemas live only here. Built once, on
/// first use; any thread after that.
// TODO(stand-in): the catalogue's descriptions, kinds and argument schemas
class CoworkCatalog
{
public:
    struct Tool {
        QString name;
        QString title;

        /// The JSON Schema of the tool's arguments.
        QJsonObject inputSchema() const;
        /// The descriptor tools/list publishes.
        QJsonObject descriptor() const;
    };

    static std::span<const Tool> tools();
    /// The tool of exactly that name (letter case counts), or nullptr.
    static const Tool *tool(const QString &named);
    /// The descriptors of every tool, in catalogue order, made afresh on each call.
    static QJsonArray toolsList();
};

} // namespace wf
