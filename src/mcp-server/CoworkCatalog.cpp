#include "mcp-server/CoworkCatalog.h"

#include <vector>

namespace wf {

namespace {

std::vector<CoworkCatalog::Tool> makeTools()
{
    return {
        {QStringLiteral("get_current_view"), QStringLiteral("Current folder and selection")},
        {QStringLiteral("list_folder"), QStringLiteral("List a folder")},
        {QStringLiteral("get_info"), QStringLiteral("File details")},
        {QStringLiteral("list_workspaces"), QStringLiteral("List workspaces")},
        {QStringLiteral("list_shelf"), QStringLiteral("List the Shelf")},
        {QStringLiteral("list_favorites"), QStringLiteral("List favorites")},
        {QStringLiteral("open_folder"), QStringLiteral("Open a folder")},
        {QStringLiteral("reveal"), QStringLiteral("Reveal a file")},
        {QStringLiteral("select"), QStringLiteral("Select files")},
        {QStringLiteral("set_view"), QStringLiteral("Change the view")},
        {QStringLiteral("open_workspace"), QStringLiteral("Open a workspace")},
        {QStringLiteral("create_workspace"), QStringLiteral("New workspace")},
        {QStringLiteral("update_workspace"), QStringLiteral("Change a workspace")},
        {QStringLiteral("move"), QStringLiteral("Move files")},
        {QStringLiteral("copy"), QStringLiteral("Copy files")},
        {QStringLiteral("rename"), QStringLiteral("Rename")},
        {QStringLiteral("create_folder"), QStringLiteral("New folder")},
        {QStringLiteral("duplicate"), QStringLiteral("Duplicate")},
        {QStringLiteral("set_tags"), QStringLiteral("Tag files")},
        {QStringLiteral("compress"), QStringLiteral("Compress")},
        {QStringLiteral("extract"), QStringLiteral("Extract an archive")},
        {QStringLiteral("add_to_shelf"), QStringLiteral("Add to the Shelf")},
        {QStringLiteral("clear_shelf"), QStringLiteral("Empty the Shelf")},
        {QStringLiteral("add_favorite"), QStringLiteral("Add a favorite")},
        {QStringLiteral("undo"), QStringLiteral("Undo")},
        {QStringLiteral("create_file"), QStringLiteral("New text file")},
        {QStringLiteral("list_shared_links"), QStringLiteral("List shared links")},
        {QStringLiteral("get_shared_link"), QStringLiteral("Get a shared link")},
        {QStringLiteral("create_shared_link"), QStringLiteral("Share files as a link")},
        {QStringLiteral("list_clouds"), QStringLiteral("List cloud folders")},
        {QStringLiteral("download_from_cloud"), QStringLiteral("Download cloud files")},
        {QStringLiteral("remove_cloud_download"), QStringLiteral("Free up cloud files")},
        {QStringLiteral("list_rules"), QStringLiteral("List folder rules")},
        {QStringLiteral("preview_rules"), QStringLiteral("Preview folder rules")},
        {QStringLiteral("run_rules"), QStringLiteral("Run folder rules")},
        {QStringLiteral("create_rule"), QStringLiteral("New folder rule")},
        {QStringLiteral("set_rule_enabled"), QStringLiteral("Pause or resume a rule")},
        {QStringLiteral("list_servers"), QStringLiteral("List servers")},
        {QStringLiteral("connect_server"), QStringLiteral("Connect to a server")},
        {QStringLiteral("list_server_folder"), QStringLiteral("List a server folder")},
        {QStringLiteral("upload"), QStringLiteral("Upload to a server")},
        {QStringLiteral("download"), QStringLiteral("Download from a server")},
        {QStringLiteral("create_server_folder"), QStringLiteral("New folder on a server")},
        {QStringLiteral("rename_on_server"), QStringLiteral("Rename on a server")},
        {QStringLiteral("delete_on_server"), QStringLiteral("Delete on a server")},
        {QStringLiteral("trash"), QStringLiteral("Move to Trash")},
    };
}

} // namespace

QJsonObject CoworkCatalog::Tool::inputSchema() const
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")}};
}

QJsonObject CoworkCatalog::Tool::descriptor() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("title"), title},
        {QStringLiteral("inputSchema"), inputSchema()},
    };
}

std::span<const CoworkCatalog::Tool> CoworkCatalog::tools()
{
    static const std::vector<Tool> list = makeTools();
    return list;
}

const CoworkCatalog::Tool *CoworkCatalog::tool(const QString &named)
{
    for (const Tool &entry : tools()) {
        if (entry.name == named)
            return &entry;
    }
    return nullptr;
}

QJsonArray CoworkCatalog::toolsList()
{
    QJsonArray list;
    for (const Tool &entry : tools())
        list.append(entry.descriptor());
    return list;
}

} // namespace wf
