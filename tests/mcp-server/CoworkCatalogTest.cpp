// The catalogue the assistant reads: invariants over all 46 tools, the cases that matter, the
// app's own tables held to it, and what the built wrenfold-mcp publishes.

#include "mcp-server/CoworkCatalog.h"
#include "mcp-server/McpClient.h"

#include "connector/CoworkApproval.h"
#include "connector/CoworkTools.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <functional>

namespace wf::test {
namespace {

using Tool = CoworkCatalog::Tool;

const QString kServer = QStringLiteral(WF_MCP_PATH);

/// The words an argument schema may use, at any depth.
const QSet<QString> kSchemaWords{
    QStringLiteral("type"), QStringLiteral("description"), QStringLiteral("enum"), QStringLiteral("items"),
    QStringLiteral("minItems"), QStringLiteral("maxItems"), QStringLiteral("minimum"), QStringLiteral("maximum"),
    QStringLiteral("required"), QStringLiteral("properties"),
};

/// Every schema object below `schema`, itself included, with where it is.
void forEachSchema(const QJsonObject &schema, const QString &where, const std::function<void(const QJsonObject &, const QString &)> &visit)
{
    visit(schema, where);
    if (schema.value(QStringLiteral("items")).isObject())
        forEachSchema(schema.value(QStringLiteral("items")).toObject(), where + QStringLiteral(".items"), visit);
    const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        forEachSchema(it->toObject(), where + u'.' + it.key(), visit);
}

QStringList names()
{
    QStringList list;
    for (const Tool &tool : CoworkCatalog::tools())
        list << tool.name;
    return list;
}

TEST(CoworkCatalog, EveryToolHasTheShapeTheAssistantReliesOn)
{
    ASSERT_EQ(CoworkCatalog::tools().size(), 46u);
    const QStringList all = names();
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 46) << "names are unique";
    static const QRegularExpression lowerWithUnderscores(QStringLiteral("^[a-z]+(_[a-z]+)*$"));
    const QStringList pathsTools{
        QStringLiteral("get_info"), QStringLiteral("select"), QStringLiteral("move"), QStringLiteral("copy"),
        QStringLiteral("duplicate"), QStringLiteral("set_tags"), QStringLiteral("compress"), QStringLiteral("add_to_shelf"),
        QStringLiteral("create_shared_link"), QStringLiteral("download_from_cloud"), QStringLiteral("remove_cloud_download"),
        QStringLiteral("upload"), QStringLiteral("trash"),
    };
    QStringList usingPaths;
    QStringList leaving;
    QStringList removing;
    for (const Tool &tool : CoworkCatalog::tools()) {
        SCOPED_TRACE(tool.name.toStdString());
        EXPECT_TRUE(lowerWithUnderscores.match(tool.name).hasMatch());
        EXPECT_FALSE(tool.title.isEmpty());
        EXPECT_TRUE(tool.description.endsWith(u'.')) << "a description is sentences";
        EXPECT_FALSE(tool.description.contains(u"Mac")) << "no platform but this one";
        EXPECT_FALSE(tool.description.contains(u"Finder"));

        const QJsonObject schema = tool.inputSchema();
        EXPECT_EQ(schema.value(QStringLiteral("type")).toString(), u"object");
        EXPECT_EQ(schema.value(QStringLiteral("additionalProperties")), QJsonValue(false));
        EXPECT_TRUE(schema.value(QStringLiteral("properties")).isObject());
        EXPECT_EQ(schema.contains(QStringLiteral("required")), !tool.required.isEmpty()) << "required is left out exactly when empty";
        for (const QString &argument : tool.required)
            EXPECT_TRUE(tool.properties.contains(argument)) << argument.toStdString() << " is required but not published";
        EXPECT_EQ(schema.value(QStringLiteral("required")).toVariant().toStringList(), tool.required);

        // Below the top, only the vocabulary, never a default, never additionalProperties.
        for (auto it = tool.properties.begin(); it != tool.properties.end(); ++it) {
            forEachSchema(it->toObject(), it.key(), [](const QJsonObject &nested, const QString &where) {
                for (const QString &word : nested.keys())
                    EXPECT_TRUE(kSchemaWords.contains(word)) << where.toStdString() << " uses " << word.toStdString();
                if (nested.contains(QStringLiteral("type"))) {
                    static const QSet<QString> types{QStringLiteral("string"), QStringLiteral("boolean"), QStringLiteral("integer"),
                                                     QStringLiteral("array"), QStringLiteral("object")};
                    EXPECT_TRUE(types.contains(nested.value(QStringLiteral("type")).toString())) << where.toStdString();
                }
                for (const QJsonValue &value : nested.value(QStringLiteral("enum")).toArray())
                    EXPECT_TRUE(value.isString()) << where.toStdString();
            });
        }

        const QJsonObject annotations = tool.annotations();
        EXPECT_EQ(annotations.size(), 5);
        EXPECT_EQ(annotations.value(QStringLiteral("title")).toString(), tool.title);
        EXPECT_EQ(annotations.value(QStringLiteral("readOnlyHint")), QJsonValue(tool.kind == Tool::Kind::read));
        EXPECT_EQ(annotations.value(QStringLiteral("destructiveHint")), QJsonValue(tool.kind == Tool::Kind::remove));
        EXPECT_EQ(annotations.value(QStringLiteral("idempotentHint")), QJsonValue(tool.idempotent));
        EXPECT_EQ(annotations.value(QStringLiteral("openWorldHint")), QJsonValue(tool.leavesTheComputer));

        EXPECT_EQ(tool.descriptor().keys(), (QStringList{QStringLiteral("annotations"), QStringLiteral("description"),
                                                        QStringLiteral("inputSchema"), QStringLiteral("name"), QStringLiteral("title")}));
        if (tool.properties.value(QStringLiteral("paths")) == CoworkCatalog::pathsSchema())
            usingPaths << tool.name;
        if (tool.leavesTheComputer)
            leaving << tool.name;
        if (tool.kind == Tool::Kind::remove)
            removing << tool.name;
    }
    EXPECT_EQ(usingPaths, pathsTools);
    EXPECT_EQ(leaving, QStringList{QStringLiteral("create_shared_link")});
    EXPECT_EQ(removing, (QStringList{QStringLiteral("delete_on_server"), QStringLiteral("trash")}));
    EXPECT_EQ(CoworkCatalog::pathsSchema(),
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("array")},
                           {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}},
                           {QStringLiteral("minItems"), 1},
                           {QStringLiteral("description"), QStringLiteral("Absolute paths of the files or folders.")}}));
}

TEST(CoworkCatalog, TheCasesThatMatter)
{
    auto schemaOf = [](const char *name) { return CoworkCatalog::tool(QString::fromLatin1(name))->inputSchema(); };
    auto argument = [&](const char *name, const char *argument) {
        return schemaOf(name).value(QStringLiteral("properties")).toObject().value(QString::fromLatin1(argument)).toObject();
    };
    auto stringList = [](std::initializer_list<const char *> values) {
        QJsonArray array;
        for (const char *value : values)
            array.append(QString::fromLatin1(value));
        return array;
    };
    struct Case {
        const char *name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"get_current_view takes nothing",
         [&] {
             EXPECT_EQ(schemaOf("get_current_view"),
                       (QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), QJsonObject()},
                                    {QStringLiteral("additionalProperties"), false}}));
         }},
        {"trash is destructive and not idempotent",
         [&] {
             EXPECT_EQ(CoworkCatalog::tool(QStringLiteral("trash"))->annotations(),
                       (QJsonObject{{QStringLiteral("title"), QStringLiteral("Move to Trash")}, {QStringLiteral("readOnlyHint"), false},
                                    {QStringLiteral("destructiveHint"), true}, {QStringLiteral("idempotentHint"), false},
                                    {QStringLiteral("openWorldHint"), false}}));
         }},
        {"set_view navigates, without descriptions, with its two lists",
         [&] {
             const Tool *tool = CoworkCatalog::tool(QStringLiteral("set_view"));
             EXPECT_EQ(tool->kind, Tool::Kind::navigate);
             EXPECT_EQ(tool->annotations().value(QStringLiteral("readOnlyHint")), QJsonValue(false));
             EXPECT_EQ(tool->annotations().value(QStringLiteral("destructiveHint")), QJsonValue(false));
             EXPECT_EQ(tool->annotations().value(QStringLiteral("idempotentHint")), QJsonValue(true));
             for (const QJsonValue &schema : tool->properties)
                 EXPECT_FALSE(schema.toObject().contains(QStringLiteral("description")));
             EXPECT_EQ(argument("set_view", "mode").value(QStringLiteral("enum")).toArray(), stringList({"grid", "list", "columns", "gallery"}));
             EXPECT_EQ(argument("set_view", "sort_by").value(QStringLiteral("enum")).toArray(),
                       stringList({"name", "size", "modified", "dateAdded", "lastOpened", "kind"}));
         }},
        {"list_folder's limit",
         [&] {
             EXPECT_FALSE(schemaOf("list_folder").contains(QStringLiteral("required")));
             EXPECT_EQ(argument("list_folder", "limit"),
                       (QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")}, {QStringLiteral("minimum"), 1},
                                    {QStringLiteral("maximum"), 2000}, {QStringLiteral("description"), QStringLiteral("Most items to return. Default 500.")}}));
         }},
        {"create_workspace needs a tab and allows five panes",
         [&] {
             EXPECT_EQ(schemaOf("create_workspace").value(QStringLiteral("required")).toArray(), stringList({"name", "tabs"}));
             EXPECT_EQ(argument("create_workspace", "tabs").value(QStringLiteral("minItems")).toInt(), 1);
             EXPECT_EQ(argument("create_workspace", "panes").value(QStringLiteral("maxItems")).toInt(), 5);
         }},
        {"create_folder requires only its name",
         [&] { EXPECT_EQ(schemaOf("create_folder").value(QStringLiteral("required")).toArray(), stringList({"name"})); }},
        {"download and delete_on_server take urls",
         [&] {
             for (const char *name : {"download", "delete_on_server"}) {
                 EXPECT_EQ(argument(name, "urls").value(QStringLiteral("minItems")).toInt(), 1) << name;
                 EXPECT_FALSE(schemaOf(name).value(QStringLiteral("properties")).toObject().contains(QStringLiteral("paths"))) << name;
             }
             EXPECT_EQ(argument("upload", "paths"), CoworkCatalog::pathsSchema());
         }},
        {"create_rule: a condition needs only its type, and any value passes",
         [&] {
             const QJsonObject condition = argument("create_rule", "conditions").value(QStringLiteral("items")).toObject();
             EXPECT_EQ(condition.value(QStringLiteral("required")).toArray(), stringList({"type"}));
             EXPECT_FALSE(condition.contains(QStringLiteral("additionalProperties")));
             const QJsonObject value = condition.value(QStringLiteral("properties")).toObject().value(QStringLiteral("value")).toObject();
             EXPECT_EQ(value.keys(), QStringList{QStringLiteral("description")});
             EXPECT_EQ(argument("create_rule", "action").value(QStringLiteral("required")).toArray(), stringList({"type"}));
         }},
        {"the texts changed for this platform",
         [&] {
             EXPECT_TRUE(CoworkCatalog::tool(QStringLiteral("set_tags"))->description.startsWith(u"Adds, removes or replaces tags. Color tags"));
             EXPECT_TRUE(CoworkCatalog::tool(QStringLiteral("list_clouds"))->description.startsWith(
                 u"The cloud drives on this computer (Dropbox, Box, Google Drive, OneDrive and others) and"));
             EXPECT_TRUE(CoworkCatalog::tool(QStringLiteral("download_from_cloud"))->description.startsWith(u"Brings cloud-only files onto this computer "));
             EXPECT_TRUE(CoworkCatalog::tool(QStringLiteral("delete_on_server"))->description.contains(u"waits for them to confirm on the computer."));
         }},
        {"a lookup compares exactly",
         [&] {
             EXPECT_EQ(CoworkCatalog::tool(QStringLiteral("Trash")), nullptr);
             ASSERT_NE(CoworkCatalog::tool(QStringLiteral("trash")), nullptr);
             EXPECT_EQ(CoworkCatalog::tool(QStringLiteral("trash")), &CoworkCatalog::tools()[45]);
             EXPECT_EQ(CoworkCatalog::tool(QStringLiteral("trash ")), nullptr);
             EXPECT_EQ(CoworkCatalog::tool(QString()), nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(CoworkCatalog, TheAppsTablesAgreeWithIt)
{
    QStringList dispatched;
    for (const CoworkToolSpec &spec : CoworkTools::table()) {
        const QString name = QString::fromLatin1(spec.name);
        dispatched << name;
        const Tool *tool = CoworkCatalog::tool(name);
        ASSERT_NE(tool, nullptr) << spec.name << " is dispatched but not listed";
        if (spec.changes) {
            EXPECT_EQ(CoworkApproval::toolTitle(name), tool->title) << spec.name << ": the person reads another title than the assistant";
            // Whatever changes files is never published as read-only.
            EXPECT_NE(tool->kind, Tool::Kind::read) << spec.name;
        }
    }
    const QStringList listed = names();
    EXPECT_EQ(dispatched.size(), 46);
    EXPECT_EQ(dispatched, listed) << "the same 46 names, in the same order";
    for (const Tool &tool : CoworkCatalog::tools())
        EXPECT_NE(CoworkTools::spec(tool.name), nullptr) << tool.name.toStdString() << " is listed but the app cannot run it";
}

TEST(CoworkCatalog, ToolsListIsTheSameOnEveryCall)
{
    McpClient client(kServer);
    const QJsonObject first = client.call(1, QStringLiteral("tools/list"));
    const QJsonObject second = client.call(2, QStringLiteral("tools/list"));
    const QJsonArray tools = first.value(QStringLiteral("result")).toObject().value(QStringLiteral("tools")).toArray();
    ASSERT_EQ(tools.size(), 46);
    EXPECT_EQ(second.value(QStringLiteral("result")), first.value(QStringLiteral("result")));
    EXPECT_EQ(tools, CoworkCatalog::toolsList()) << "the program publishes the library's catalogue";
    for (int i = 0; i < tools.size(); ++i)
        EXPECT_EQ(tools.at(i).toObject().value(QStringLiteral("name")).toString(), names().at(i));
}

} // namespace
} // namespace wf::test
