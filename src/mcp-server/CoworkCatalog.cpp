/*
 * Builds the fixed catalogue of tools that the MCP server describes to an assistant, and turns
 * each entry into the JSON that tools/list publishes. Data flows one way: makeTools() writes the
 * entries using small schema helpers, tools() keeps the result in a function-local static, and
 * tool() and toolsList() read from it. An entry holds only its argument schemas and a few flags;
 * inputSchema() and annotations() derive the published form on demand and descriptor() joins them.
 * No tool is carried out here and no arguments are checked, so limits and defaults are statements
 * to the caller. Nothing needs to be called first, because the first use of tools() builds the
 * list.
 */
#include "mcp-server/CoworkCatalog.h"

#include <initializer_list>
#include <vector>

namespace wf {

using namespace Qt::StringLiterals;

namespace {

using Kind = CoworkCatalog::Tool::Kind;

// The class name in the call matters: a bare pathsSchema() here would find this very function and
// recurse without end. The forwarder lets the free functions below use the short name, and it
// returns a copy, so an entry that changed its schema would not alter the shared one.
QJsonObject pathsSchema() { return CoworkCatalog::pathsSchema(); }
// Forwards in the same way, and needs the same qualified call to avoid calling itself. Both schema
// builders below use it for plain text arguments, so these keep one shape throughout the
// catalogue.
QJsonObject stringProperty(const QString &text) { return CoworkCatalog::stringProperty(text); }

// Makes the JSON arrays for the "enum" lists and for the "required" lists of nested objects. Order
// and duplicates are kept as written: strings({u"zip"_s, u"7z"_s}) gives ["zip","7z"]. A single
// name still gives an array, ["type"], which is the form JSON Schema expects for "required".
QJsonArray strings(std::initializer_list<QString> values)
{
    QJsonArray array;
    for (const QString &value : values)
        array.append(value);
    return array;
}

/// A list's element schema: a string.
QJsonObject stringItems() { return QJsonObject{{u"type"_s, u"string"_s}}; }

/// create_rule's arguments: a folder, its conditions and its action, as nested object schemas
/// (which carry no additionalProperties of their own).
QJsonObject createRuleProperties()
{
    // Only "type" is required, and the schema does not tie "value" to it.
    // {"type":"older_than_days","value":30,"date":"modified"} matches, but so do {"type":"kind"}
    // with no value and {"type":"larger_than_mb","value":"big"}. Matching this schema therefore
    // does not prove that a condition is usable. The help text of "value" is a single literal
    // joined from adjacent pieces, and each piece but the last ends in a space so that the words
    // stay apart. A new condition type needs both its enum entry and a mention in that text.
    const QJsonObject condition{
        {u"type"_s, u"object"_s},
        {u"required"_s, strings({u"type"_s})},
        {u"properties"_s, QJsonObject{
            {u"type"_s, QJsonObject{{u"type"_s, u"string"_s},
                                    {u"enum"_s, strings({u"kind"_s, u"extension"_s, u"name_contains"_s, u"older_than_days"_s,
                                                         u"newer_than_days"_s, u"larger_than_mb"_s, u"has_tag"_s,
                                                         u"downloaded_from"_s, u"content_contains"_s})}}},
            // Any JSON value: a kind, a text or a number, by the condition's type.
            {u"value"_s, QJsonObject{{u"description"_s,
                                      u"kind: images, documents, code, videos, audio, archives or folders. extension: e.g. pdf. "
                                      "name_contains, has_tag, downloaded_from, content_contains: text. older_than_days, "
                                      "newer_than_days, larger_than_mb: a number."_s}}},
            {u"date"_s, QJsonObject{{u"type"_s, u"string"_s},
                                    {u"enum"_s, strings({u"added"_s, u"modified"_s, u"created"_s, u"opened"_s})},
                                    {u"description"_s, u"Which date older_than_days and newer_than_days look at. Default added."_s}}},
        }},
    };
    // Which of "name" and "path" applies depends on "type", and only their descriptions say so.
    // {"type":"trash"} is complete by itself, while {"type":"move_to_folder"} without a path also
    // matches the schema. As with the conditions, whoever applies the action has to look at the
    // combination.
    const QJsonObject action{
        {u"type"_s, u"object"_s},
        {u"required"_s, strings({u"type"_s})},
        {u"properties"_s, QJsonObject{
            {u"type"_s, QJsonObject{{u"type"_s, u"string"_s},
                                    {u"enum"_s, strings({u"move_to_subfolder"_s, u"move_to_folder"_s, u"copy_to_folder"_s,
                                                         u"add_tag"_s, u"compress"_s, u"trash"_s})}}},
            {u"name"_s, stringProperty(u"Subfolder name for move_to_subfolder, tag name for add_tag."_s)},
            {u"path"_s, stringProperty(u"Existing folder for move_to_folder and copy_to_folder."_s)},
        }},
    };
    // The two object schemas above are copied in by value, "condition" as the schema of each array
    // element and "action" directly. minItems 1 rules out an empty condition list, which would
    // leave nothing to narrow the rule. The create_rule entry names folder, conditions and action
    // as required, so renaming one of these keys means changing that list too; include_subfolders
    // stays optional.
    return QJsonObject{
        {u"folder"_s, stringProperty(u"Folder the rule watches."_s)},
        {u"conditions"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"minItems"_s, 1}, {u"items"_s, condition}}},
        {u"action"_s, action},
        {u"include_subfolders"_s, QJsonObject{{u"type"_s, u"boolean"_s}, {u"description"_s, u"Also look inside subfolders. Default false."_s}}},
    };
}

// Each entry is an aggregate filled by position: name, title, description, kind, idempotent,
// leavesTheComputer, properties, required. The two flags are both bool, so swapping them still
// compiles and publishes the wrong hints. In the same way, the first of two trailing {} is the
// empty argument object and the second the empty list of required names. This function must not
// call tools(), tool() or toolsList(): it runs while the static list is being initialised, and
// entering that initialisation again is undefined behaviour.
std::vector<CoworkCatalog::Tool> makeTools()
{
    // The order written here is the order published. Names must stay unique, since a second entry
    // with the same name would be listed but never found by tool(). Descriptions also refer to
    // other tools by name, for example create_workspace to create_rule and list_servers, so
    // renaming a tool means searching these texts as well. Defaults exist only as prose: a call to
    // list_folder without "limit" matches the schema with the argument simply absent, and nothing
    // here fills in 500, whereas 0 or 2001 falls outside the stated minimum and maximum.
    return {
        {
            u"get_current_view"_s,
            u"Current folder and selection"_s,
            u"What the person is looking at in the front Wrenfold window: the folder, the selected items, the view mode, the sort order and the open tabs."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"list_folder"_s,
            u"List a folder"_s,
            u"The contents of a folder with name, kind, size, dates and tags. Without a path it lists the folder in the front window."_s,
            Kind::read, true, false,
            {
                {u"path"_s, stringProperty(u"Folder to list. Defaults to the front window's folder."_s)},
                {u"include_hidden"_s, QJsonObject{{u"type"_s, u"boolean"_s}, {u"description"_s, u"Include hidden files. Default false."_s}}},
                {u"limit"_s, QJsonObject{{u"type"_s, u"integer"_s}, {u"minimum"_s, 1}, {u"maximum"_s, 2000}, {u"description"_s, u"Most items to return. Default 500."_s}}},
            },
            {},
        },
        {
            u"get_info"_s,
            u"File details"_s,
            u"Size, kind, dates and tags of specific files or folders."_s,
            Kind::read, true, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
        {
            u"list_workspaces"_s,
            u"List workspaces"_s,
            u"The workspaces saved in Wrenfold. A workspace is a named setup: the folders open as tabs, the panes side by side, and the Favorites and servers its sidebar shows."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"list_shelf"_s,
            u"List the Shelf"_s,
            u"The files currently held on the Shelf, Wrenfold's temporary tray for gathering files."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"list_favorites"_s,
            u"List favorites"_s,
            u"The folders pinned as Favorites in Wrenfold's sidebar."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"open_folder"_s,
            u"Open a folder"_s,
            u"Shows a folder in Wrenfold and brings the app forward."_s,
            Kind::navigate, true, false,
            {
                {u"path"_s, stringProperty(u"Folder to open."_s)},
                {u"where"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"current"_s, u"new_tab"_s, u"new_window"_s})}, {u"description"_s, u"Where to open it. Default current."_s}}},
            },
            {u"path"_s},
        },
        {
            u"reveal"_s,
            u"Reveal a file"_s,
            u"Opens the folder that holds a file and selects the file, so the person sees where it is."_s,
            Kind::navigate, true, false,
            {
                {u"path"_s, stringProperty(u"File or folder to reveal."_s)},
            },
            {u"path"_s},
        },
        {
            u"select"_s,
            u"Select files"_s,
            u"Selects files in the front window. All of them must be in the same folder; Wrenfold goes there first."_s,
            Kind::navigate, true, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
        {
            u"set_view"_s,
            u"Change the view"_s,
            u"Changes how the front window shows its folder: view mode and sort order."_s,
            Kind::navigate, true, false,
            {
                {u"mode"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"grid"_s, u"list"_s, u"columns"_s, u"gallery"_s})}}},
                {u"sort_by"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"name"_s, u"size"_s, u"modified"_s, u"dateAdded"_s, u"lastOpened"_s, u"kind"_s})}}},
                {u"ascending"_s, QJsonObject{{u"type"_s, u"boolean"_s}}},
            },
            {},
        },
        {
            u"open_workspace"_s,
            u"Open a workspace"_s,
            u"Switches the front window to a saved workspace, by name."_s,
            Kind::navigate, true, false,
            {
                {u"name"_s, stringProperty(u"Workspace name, from list_workspaces."_s)},
            },
            {u"name"_s},
        },
        {
            u"create_workspace"_s,
            u"New workspace"_s,
            u"Saves a new workspace and, unless told otherwise, opens it. Rules are not part of a workspace: they belong to folders, so add them with create_rule on each folder."_s,
            Kind::change, false, false,
            {
                {u"name"_s, stringProperty(u"Name of the workspace. Must not be taken."_s)},
                {u"tabs"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"minItems"_s, 1}, {u"description"_s, u"Folders to open as tabs, in order: local paths or server URLs. The first is the one shown."_s}}},
                {u"panes"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"maxItems"_s, 5}, {u"description"_s, u"Extra folders shown side by side with the first tab, up to 5."_s}}},
                {u"favorites"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Folders the sidebar shows under Favorites while this workspace is open. Leave out to keep the person's own."_s}}},
                {u"servers"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Saved servers the sidebar shows, by name from list_servers. Leave out to keep them all."_s}}},
                {u"color"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"none"_s, u"blue"_s, u"purple"_s, u"green"_s, u"orange"_s, u"red"_s, u"teal"_s})}}},
                {u"view_mode"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"grid"_s, u"list"_s, u"columns"_s, u"gallery"_s})}}},
                {u"open"_s, QJsonObject{{u"type"_s, u"boolean"_s}, {u"description"_s, u"Open it now in the front window. Default true."_s}}},
            },
            {u"name"_s, u"tabs"_s},
        },
        {
            u"update_workspace"_s,
            u"Change a workspace"_s,
            u"Changes a saved workspace: rename it, add or remove tabs, set its panes, Favorites or servers. Lists replace what was there; add_tabs, add_favorites and add_servers only add."_s,
            Kind::change, false, false,
            {
                {u"workspace"_s, stringProperty(u"Name or id from list_workspaces."_s)},
                {u"rename"_s, stringProperty(u"New name."_s)},
                {u"add_tabs"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Folders to add as tabs."_s}}},
                {u"remove_tabs"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Tabs to close, by folder."_s}}},
                {u"panes"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"maxItems"_s, 5}, {u"description"_s, u"Replaces the extra panes. An empty list goes back to one pane."_s}}},
                {u"favorites"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Replaces its Favorites."_s}}},
                {u"add_favorites"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Folders to add to its Favorites."_s}}},
                {u"servers"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Replaces its servers, by name."_s}}},
                {u"add_servers"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Servers to add, by name."_s}}},
                {u"color"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"none"_s, u"blue"_s, u"purple"_s, u"green"_s, u"orange"_s, u"red"_s, u"teal"_s})}}},
                {u"view_mode"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"grid"_s, u"list"_s, u"columns"_s, u"gallery"_s})}}},
            },
            {u"workspace"_s},
        },
        {
            u"move"_s,
            u"Move files"_s,
            u"Moves files or folders into a folder. Waits until it is done and reports how many moved."_s,
            Kind::change, false, false,
            {
                {u"paths"_s, pathsSchema()},
                {u"destination"_s, stringProperty(u"Folder to move them into. Must exist."_s)},
            },
            {u"paths"_s, u"destination"_s},
        },
        {
            u"copy"_s,
            u"Copy files"_s,
            u"Copies files or folders into a folder. Waits until it is done and reports how many were copied."_s,
            Kind::change, false, false,
            {
                {u"paths"_s, pathsSchema()},
                {u"destination"_s, stringProperty(u"Folder to copy them into. Must exist."_s)},
            },
            {u"paths"_s, u"destination"_s},
        },
        {
            u"rename"_s,
            u"Rename"_s,
            u"Renames one file or folder in place. Keep the extension unless the person asked to change it."_s,
            Kind::change, false, false,
            {
                {u"path"_s, stringProperty(u"Item to rename."_s)},
                {u"new_name"_s, stringProperty(u"New name, without any folder."_s)},
            },
            {u"path"_s, u"new_name"_s},
        },
        {
            u"create_folder"_s,
            u"New folder"_s,
            u"Creates a folder. With items, it also moves them inside, as one undoable step."_s,
            Kind::change, false, false,
            {
                {u"parent"_s, stringProperty(u"Folder to create it in. Defaults to the front window's folder."_s)},
                {u"name"_s, stringProperty(u"Name of the new folder."_s)},
                {u"items"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Paths to move into the new folder."_s}}},
            },
            {u"name"_s},
        },
        {
            u"duplicate"_s,
            u"Duplicate"_s,
            u"Makes a copy of each item next to the original."_s,
            Kind::change, false, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
        {
            u"set_tags"_s,
            u"Tag files"_s,
            u"Adds, removes or replaces tags. Color tags use their names: Red, Orange, Yellow, Green, Blue, Purple, Gray."_s,
            Kind::change, true, false,
            {
                {u"paths"_s, pathsSchema()},
                {u"add"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Tags to add."_s}}},
                {u"remove"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Tags to remove."_s}}},
                {u"set"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"description"_s, u"Replace every tag with exactly these. An empty list clears them."_s}}},
            },
            {u"paths"_s},
        },
        {
            u"compress"_s,
            u"Compress"_s,
            u"Makes an archive of the items next to them."_s,
            Kind::change, false, false,
            {
                {u"paths"_s, pathsSchema()},
                {u"format"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"zip"_s, u"7z"_s, u"tar.gz"_s, u"tar.xz"_s})}, {u"description"_s, u"Default zip."_s}}},
            },
            {u"paths"_s},
        },
        {
            u"extract"_s,
            u"Extract an archive"_s,
            u"Unpacks an archive next to it."_s,
            Kind::change, false, false,
            {
                {u"path"_s, stringProperty(u"Archive to unpack."_s)},
            },
            {u"path"_s},
        },
        {
            u"add_to_shelf"_s,
            u"Add to the Shelf"_s,
            u"Puts files on the Shelf without moving them, so the person can drop them somewhere later."_s,
            Kind::change, true, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
        {
            u"clear_shelf"_s,
            u"Empty the Shelf"_s,
            u"Takes everything off the Shelf. The files themselves stay where they are."_s,
            Kind::change, true, false,
            {},
            {},
        },
        {
            u"add_favorite"_s,
            u"Add a favorite"_s,
            u"Pins a folder to Favorites in the sidebar."_s,
            Kind::change, true, false,
            {
                {u"path"_s, stringProperty(u"Folder to pin."_s)},
            },
            {u"path"_s},
        },
        {
            u"undo"_s,
            u"Undo"_s,
            u"Takes back the most recent change in the front Wrenfold window, exactly as Edit, Undo does."_s,
            Kind::change, false, false,
            {},
            {},
        },
        {
            u"create_file"_s,
            u"New text file"_s,
            u"Writes a new text file (notes, a list, CSV, Markdown). Never overwrites: a name that exists is refused. Save it into a cloud folder to upload it there."_s,
            Kind::change, false, false,
            {
                {u"folder"_s, stringProperty(u"Folder to create it in. Defaults to the front window's folder."_s)},
                {u"name"_s, stringProperty(u"File name with its extension, e.g. notes.md."_s)},
                {u"text"_s, stringProperty(u"The file's contents."_s)},
            },
            {u"name"_s, u"text"_s},
        },
        {
            u"list_shared_links"_s,
            u"List shared links"_s,
            u"The links the person made with Wrenfold Share: name, size, downloads, expiry and whether each is still live. The links themselves are not included; get_shared_link returns one."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"get_shared_link"_s,
            u"Get a shared link"_s,
            u"The full link for one share, and a copy on the person's clipboard. Anyone holding the link can open the file, so pass it only where the person asked (an email or message they requested)."_s,
            Kind::read, true, false,
            {
                {u"id"_s, stringProperty(u"Link id from list_shared_links."_s)},
            },
            {u"id"_s},
        },
        {
            u"create_shared_link"_s,
            u"Share files as a link"_s,
            u"Uploads files or a folder, encrypted, to Wrenfold Share and returns a link anyone holding it can open until it expires. Waits for the upload and also puts the link on the person's clipboard. Only when the person asked to share or send something."_s,
            Kind::change, false, true,
            {
                {u"paths"_s, pathsSchema()},
                {u"expires"_s, QJsonObject{{u"type"_s, u"string"_s}, {u"enum"_s, strings({u"24h"_s, u"7d"_s})}, {u"description"_s, u"Default: the person's own setting."_s}}},
            },
            {u"paths"_s},
        },
        {
            u"list_clouds"_s,
            u"List cloud folders"_s,
            u"The cloud drives on this computer (Dropbox, Box, Google Drive, OneDrive and others) and the local folder each one syncs. Files there are ordinary paths: copy or move a file in to upload it, trash it to remove it from the cloud too."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"download_from_cloud"_s,
            u"Download cloud files"_s,
            u"Brings cloud-only files onto this computer so they open without waiting. Items already downloaded are left alone."_s,
            Kind::change, true, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
        {
            u"remove_cloud_download"_s,
            u"Free up cloud files"_s,
            u"Removes the local copy of cloud files to free disk space. The files stay in the cloud and in the folder, and download again when opened."_s,
            Kind::change, true, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
        {
            u"list_rules"_s,
            u"List folder rules"_s,
            u"The rules that keep folders tidy on their own (for example, images older than 30 days go to Archive). Without a folder it lists every rule."_s,
            Kind::read, true, false,
            {
                {u"folder"_s, stringProperty(u"Only the rules that apply to this folder."_s)},
            },
            {},
        },
        {
            u"preview_rules"_s,
            u"Preview folder rules"_s,
            u"What a folder's rules would do right now, without changing anything: each rule and the files it would take."_s,
            Kind::read, true, false,
            {
                {u"folder"_s, stringProperty(u"Folder to check. Defaults to the front window's folder."_s)},
            },
            {},
        },
        {
            u"run_rules"_s,
            u"Run folder rules"_s,
            u"Opens the folder and shows the person Wrenfold's own preview of what its rules will do; nothing changes until they confirm it there."_s,
            Kind::change, false, false,
            {
                {u"folder"_s, stringProperty(u"Folder to run. Defaults to the front window's folder."_s)},
            },
            {},
        },
        {
            u"create_rule"_s,
            u"New folder rule"_s,
            u"Adds a rule to a folder. Every condition must match. The first time it applies, Wrenfold shows the person a preview before anything moves. Rules cannot live in cloud folders or on servers."_s,
            Kind::change, true, false,
            createRuleProperties(),
            {u"folder"_s, u"conditions"_s, u"action"_s},
        },
        {
            u"set_rule_enabled"_s,
            u"Pause or resume a rule"_s,
            u"Turns one rule off or back on without deleting it."_s,
            Kind::change, true, false,
            {
                {u"id"_s, stringProperty(u"Rule id from list_rules."_s)},
                {u"enabled"_s, QJsonObject{{u"type"_s, u"boolean"_s}}},
            },
            {u"id"_s, u"enabled"_s},
        },
        {
            u"list_servers"_s,
            u"List servers"_s,
            u"The servers saved in Wrenfold (FTP, SFTP, SMB, WebDAV), with the URL each one is browsed at and whether it is connected. Passwords are never returned."_s,
            Kind::read, true, false,
            {},
            {},
        },
        {
            u"connect_server"_s,
            u"Connect to a server"_s,
            u"Connects to a saved server with the password Wrenfold already holds and shows it in the front window. Returns the location to use from then on: a server URL for FTP and SFTP, a local path for SMB and WebDAV (after which every file tool works on it)."_s,
            Kind::navigate, true, false,
            {
                {u"server"_s, stringProperty(u"Name or URL of a server from list_servers."_s)},
            },
            {u"server"_s},
        },
        {
            u"list_server_folder"_s,
            u"List a server folder"_s,
            u"The contents of a folder on a connected FTP or SFTP server."_s,
            Kind::read, true, false,
            {
                {u"url"_s, stringProperty(u"Server folder, e.g. sftp://user@host:22/var/www."_s)},
                {u"limit"_s, QJsonObject{{u"type"_s, u"integer"_s}, {u"minimum"_s, 1}, {u"maximum"_s, 2000}, {u"description"_s, u"Most items to return. Default 500."_s}}},
            },
            {u"url"_s},
        },
        {
            u"upload"_s,
            u"Upload to a server"_s,
            u"Uploads local files or folders into a folder on a connected FTP or SFTP server. Waits until it is done; Wrenfold shows the progress and asks the person about names that already exist."_s,
            Kind::change, false, false,
            {
                {u"paths"_s, pathsSchema()},
                {u"destination"_s, stringProperty(u"Server folder URL to upload into."_s)},
            },
            {u"paths"_s, u"destination"_s},
        },
        {
            u"download"_s,
            u"Download from a server"_s,
            u"Downloads files or folders from a connected FTP or SFTP server into a local folder. Waits until it is done."_s,
            Kind::change, false, false,
            {
                {u"urls"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"minItems"_s, 1}, {u"description"_s, u"Server URLs of the items to download."_s}}},
                {u"destination"_s, stringProperty(u"Local folder to download into. Must exist."_s)},
            },
            {u"urls"_s, u"destination"_s},
        },
        {
            u"create_server_folder"_s,
            u"New folder on a server"_s,
            u"Creates a folder on a connected FTP or SFTP server."_s,
            Kind::change, false, false,
            {
                {u"parent"_s, stringProperty(u"Server folder URL to create it in."_s)},
                {u"name"_s, stringProperty(u"Name of the new folder."_s)},
            },
            {u"parent"_s, u"name"_s},
        },
        {
            u"rename_on_server"_s,
            u"Rename on a server"_s,
            u"Renames one file or folder on a connected FTP or SFTP server. This cannot be undone from Wrenfold."_s,
            Kind::change, false, false,
            {
                {u"url"_s, stringProperty(u"Server URL of the item."_s)},
                {u"new_name"_s, stringProperty(u"New name, without any folder."_s)},
            },
            {u"url"_s, u"new_name"_s},
        },
        {
            u"delete_on_server"_s,
            u"Delete on a server"_s,
            u"Deletes files or folders on a connected FTP or SFTP server, for good: servers have no Trash and this cannot be undone. Wrenfold shows the person exactly what will go and waits for them to confirm on the computer. Only when the person asked to delete those items."_s,
            Kind::remove, false, false,
            {
                {u"urls"_s, QJsonObject{{u"type"_s, u"array"_s}, {u"items"_s, stringItems()}, {u"minItems"_s, 1}, {u"description"_s, u"Server URLs of the items to delete."_s}}},
            },
            {u"urls"_s},
        },
        {
            u"trash"_s,
            u"Move to Trash"_s,
            u"Moves files or folders to the Trash. They can be put back; nothing is deleted permanently."_s,
            Kind::remove, false, false,
            {
                {u"paths"_s, pathsSchema()},
            },
            {u"paths"_s},
        },
    };
}

} // namespace

// Returns a reference to one constant object that lives until static objects are destroyed at
// exit, so callers may keep the reference but must copy the object to extend it. A change here
// reaches every entry that uses the helper, from get_info to trash. The url lists of download and
// delete_on_server are written out separately and do not follow it.
const QJsonObject &CoworkCatalog::pathsSchema()
{
    // Initialised once, normally while makeTools() is running, and the language makes that first
    // initialisation thread-safe. minItems 1 means [] does not match. Nothing asks for unique
    // elements, so the same path given twice does match, and "absolute" is stated only in the
    // description: a relative path is still a string and passes.
    static const QJsonObject schema{
        {u"type"_s, u"array"_s},
        {u"items"_s, stringItems()},
        {u"minItems"_s, 1},
        {u"description"_s, u"Absolute paths of the files or folders."_s},
    };
    return schema;
}

// The text is the only thing that varies; no pattern, length or enum is added. An empty string
// therefore matches, and remarks such as "Must exist." or "Must not be taken." guide the assistant
// without being tested by the schema.
QJsonObject CoworkCatalog::stringProperty(const QString &text)
{
    return QJsonObject{{u"type"_s, u"string"_s}, {u"description"_s, text}};
}

// Wraps the entry's argument map in the object schema that describes a whole call. Every name in
// "required" must also be a key of "properties": since other names are refused, a required name
// missing there would leave a schema that no call could satisfy. Nothing checks this, so the two
// lists have to be edited together.
QJsonObject CoworkCatalog::Tool::inputSchema() const
{
    // With additionalProperties false, a misspelled argument such as "pathes" fails validation
    // instead of being quietly ignored. For a tool without arguments the properties object is
    // empty, and only {} matches. The setting covers the top level alone and does not reach into
    // nested objects. QJsonObject keeps its keys sorted, so the order in which an entry writes its
    // properties is not the order published.
    QJsonObject schema{
        {u"type"_s, u"object"_s},
        {u"properties"_s, properties},
        {u"additionalProperties"_s, false},
    };
    // The key is left out when there is nothing to require, because some older drafts of JSON
    // Schema do not accept an empty "required" array. When it is present, the list keeps its
    // written order: move gives ["paths","destination"], although its sorted properties put
    // destination first.
    if (!required.isEmpty())
        schema.insert(u"required"_s, QJsonArray::fromStringList(required));
    return schema;
}

// Reduces the four kinds to two booleans, so navigate and change look the same to a client: both
// hints are false. Only read sets the first and only remove sets the second, which means they are
// never true together. For set_tags, a change marked idempotent, the result is read-only false,
// destructive false, idempotent true and open-world false.
QJsonObject CoworkCatalog::Tool::annotations() const
{
    // The destructive hint follows from the kind alone, not from the wording of the description.
    // trash gets true although its text says that items can be put back, and clear_shelf gets
    // false because it is a change. A new value in Kind would come out false for both hints until
    // it is handled here.
    return QJsonObject{
        {u"title"_s, title},
        {u"readOnlyHint"_s, kind == Kind::read},
        {u"destructiveHint"_s, kind == Kind::remove},
        {u"idempotentHint"_s, idempotent},
        {u"openWorldHint"_s, leavesTheComputer},
    };
}

// Puts together everything a client learns about a tool. The kind itself is not published, only
// the hints derived from it. The result is a separate value, so changing it does not touch the
// catalogue entry.
QJsonObject CoworkCatalog::Tool::descriptor() const
{
    // The title goes out twice, here and inside the annotations, for clients that read either
    // place. Both copies come from the same field and so cannot differ.
    return QJsonObject{
        {u"name"_s, name},
        {u"title"_s, title},
        {u"description"_s, description},
        {u"inputSchema"_s, inputSchema()},
        {u"annotations"_s, annotations()},
    };
}

// Hands out a view of the list, not a copy. The span stays valid because the vector behind it is
// static and const: it never grows or moves its elements, so pointers to entries hold as well,
// until static objects are destroyed at exit.
std::span<const CoworkCatalog::Tool> CoworkCatalog::tools()
{
    // Threads that arrive together on first use wait until one of them has finished makeTools(),
    // and later calls skip the work. Making the list non-const would end the guarantee that
    // concurrent reading needs no lock.
    static const std::vector<Tool> list = makeTools();
    return list;
}

// Looks through the list from the start, which is enough for a catalogue this small. The match is
// on the name and not the title: "move" finds an entry, while "Move" and "Move files" give
// nullptr. Callers must test for nullptr before using the result, and must not delete it, since
// the entry belongs to the static list.
const CoworkCatalog::Tool *CoworkCatalog::tool(const QString &named)
{
    // The loop variable has to be a reference. With a copy, the address returned below would point
    // at a local that is gone once the function returns.
    for (const Tool &entry : tools()) {
        if (entry.name == named)
            return &entry;
    }
    return nullptr;
}

// Goes through the entries in order and converts each one, so the array starts with
// get_current_view and ends with trash. Every call repeats the full conversion, and the caller
// owns the result and may change it without affecting later calls.
QJsonArray CoworkCatalog::toolsList()
{
    QJsonArray list;
    // Each descriptor becomes one nested object in the array. Nothing is filtered by kind or flag,
    // so an entry added to makeTools() is published without any further step here.
    for (const Tool &entry : tools())
        list.append(entry.descriptor());
    return list;
}

} // namespace wf
