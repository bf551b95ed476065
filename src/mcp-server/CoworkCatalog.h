#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <span>

namespace wf {

/// The 46 tools wrenfold-mcp offers the assistant, in the order it lists them: each one's
/// title, the description the assistant reads, what it does to the computer and the JSON
/// Schema of its arguments. The app's dispatcher knows the same names (CoworkTools::table());
/// these texts and schemas live only here. Built once, on first use, and never changed; any
/// thread after that.
class CoworkCatalog
{
public:
    struct Tool {
        /// What a tool does to the computer.
        enum class Kind {
            read,     ///< only reads
            navigate, ///< changes what a window shows
            change,   ///< changes files or the app's state
            remove,   ///< removes items
        };

        QString name;
        QString title;
        QString description;
        Kind kind = Kind::read;
        /// Calling it again with the same arguments changes nothing more.
        bool idempotent = false;
        /// It sends data off this computer.
        bool leavesTheComputer = false;
        /// Argument name to its schema; empty for a tool without arguments.
        QJsonObject properties;
        /// The arguments that must be given, in catalogue order; may be empty.
        QStringList required;

        /// {"type": "object", "properties": …, "additionalProperties": false}, with
        /// "required" only when there is something required.
        QJsonObject inputSchema() const;
        /// The five hints: title, readOnlyHint, destructiveHint, idempotentHint, openWorldHint.
        QJsonObject annotations() const;
        /// {name, title, description, inputSchema, annotations}, as tools/list publishes it.
        QJsonObject descriptor() const;
    };

    static std::span<const Tool> tools();
    /// The first tool of exactly that name (letter case counts), or nullptr.
    static const Tool *tool(const QString &named);
    /// The descriptors of every tool, in catalogue order, made afresh on each call.
    static QJsonArray toolsList();

    /// The schema of the `paths` argument the tools acting on local items share.
    static const QJsonObject &pathsSchema();
    /// A plain string argument with its description.
    static QJsonObject stringProperty(const QString &text);
};

} // namespace wf
