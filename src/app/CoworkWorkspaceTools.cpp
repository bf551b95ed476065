/*
 * Lets the assistant list, open, create and update saved workspaces. Create and update fill in a
 * local Workspace, run the arguments through the helpers here, and hand it to WorkspacesService
 * only when all have passed, so a refused argument leaves the store as it was. Folder entries are
 * checked and turned into the saved string form by workspaceFolder, and server entries into
 * identities by savedServerID. The folder checks suspend, so update finds out only at the end
 * whether its workspace still exists. Windows are looked up in the WindowRegistry when needed.
 */
#include "app/CoworkToolFamilies.h"

#include "app/AppState.h"
#include "browser/PaneLayout.h"
#include "browser/WindowRegistry.h"
#include "connector/CoworkArguments.h"
#include "connector/CoworkPaths.h"
#include "model/ViewMode.h"
#include "model/locations/RemoteConnection.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/Paths.h"
#include "platform/WindowActivation.h"
#include "sidebar/PinnedItemsService.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspaceName.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QTextBoundaryFinder>
#include <QCoro/QCoroFuture>

namespace wf {

namespace {

using Workspace = WorkspacesService::Workspace;
using Rules = CoworkArgumentRules;

constexpr int kNameLimit = 60;
// Counts the one pane that has no folder in the list, so at most 5 folders fit: a sixth would need
// a seventh pane and is refused.
constexpr int kMostPanes = 6;

CoworkError failure(QString text) { return CoworkError{std::move(text)}; }

/// A URL text that parses: valid in the strict reading, with a scheme.
std::optional<QUrl> parsedURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // A plain path such as /home/a parses as a valid URL without a scheme, so the scheme test is
    // what lets callers treat it as a path.
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

/// How a stored location reads in a record: a file URL as its path, another URL as its
/// absolute string, a text that does not parse as it is.
QString shownLocation(const QString &stored)
{
    const std::optional<QUrl> url = parsedURL(stored);
    if (!url)
        return stored;
    if (const std::optional<QString> path = platform::localPath(*url))
        return platform::displayText(*path);
    return url->toString(QUrl::FullyEncoded);
}

QStringList shownLocations(const QStringList &stored)
{
    QStringList shown;
    for (const QString &text : stored)
        shown.append(shownLocation(text));
    return shown;
}

/// The layout a workspace shows: its own, else the older two-pane form, else one pane.
PaneLayout layoutOf(const Workspace &workspace)
{
    if (workspace.paneLayout) {
        // A stored layout name that does not parse is no error: it falls through to the two-pane
        // test below.
        if (const std::optional<PaneLayout> layout = fromRawValue<PaneLayout>(*workspace.paneLayout))
            return *layout;
    }
    return workspace.secondaryURL ? PaneLayout::row2 : PaneLayout::single;
}

// The record that listing, creating and updating all answer with. The keys `favorites` and
// `view_mode` are left out when the workspace has none of its own, so a missing `favorites`
// differs from an empty one.
CoworkValue workspaceRecord(const Workspace &workspace)
{
    CoworkValue::Object record;
    record.insert(QStringLiteral("id"), workspace.id);
    record.insert(QStringLiteral("name"), workspace.name);
    // A colour name held in unknownColor is shown in place of the enum's value.
    record.insert(QStringLiteral("color"), workspace.unknownColor.value_or(rawValue(workspace.color)));
    record.insert(QStringLiteral("tabs"), CoworkValue(shownLocations(workspace.urls)));
    // One pane is not among paneURLs, so a layout of 3 panes lists at most 2 folders and any
    // stored beyond that are cut off. A single pane gives mid(0, 0), an empty list.
    const qsizetype extraPanes = paneLayouts::paneCount(layoutOf(workspace)) - 1;
    record.insert(QStringLiteral("panes"), CoworkValue(shownLocations(workspace.paneURLs.value_or(QStringList()).mid(0, extraPanes))));
    record.insert(QStringLiteral("open_now"), WindowRegistry::shared().entryForWorkspaceID(workspace.id) != nullptr);
    if (workspace.favorites)
        record.insert(QStringLiteral("favorites"), CoworkValue(shownLocations(*workspace.favorites)));
    // The workspace stores what is hidden, not what is shown; without a stored list every saved
    // server is named.
    const QStringList hidden = workspace.hiddenServers.value_or(QStringList());
    QStringList servers;
    for (const RemoteConnection &server : ServerStore::shared().connections()) {
        if (!hidden.contains(server.id()))
            servers.append(server.displayName());
    }
    record.insert(QStringLiteral("servers"), CoworkValue(servers));
    if (workspace.viewMode)
        record.insert(QStringLiteral("view_mode"), *workspace.viewMode);
    return CoworkValue(std::move(record));
}

/// The saved workspace with that id, else the first with that name in any letter case.
std::optional<Workspace> findWorkspace(const QString &text)
{
    const QList<Workspace> &all = WorkspacesService::shared().workspaces();
    // Identities are tried over the whole list before any name, so a workspace that happens to be
    // named like another's id cannot hide that other one.
    for (const Workspace &workspace : all) {
        if (workspace.id == text)
            return workspace;
    }
    for (const Workspace &workspace : all) {
        if (workspace.name.compare(text, Qt::CaseInsensitive) == 0)
            return workspace;
    }
    return std::nullopt;
}

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // For "ab" the boundaries are 1 and 2, then -1 ends the loop, which gives 2. A letter followed
    // by a combining accent counts once, where QString::size would count two, and an empty text
    // gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

/// The name rule: trimmed, 1 to 60 user-perceived characters, unlike every other workspace's
/// name in any letter case.
CoworkExpected<QString> workspaceName(const QString &text, const QString &excludingID)
{
    const QString trimmed = text.trimmed();
    const int length = graphemeCount(trimmed);
    // A name of spaces alone is empty after trimming and is refused here, as is a missing one,
    // which createWorkspace passes on as an empty string.
    if (length == 0 || length > kNameLimit)
        return std::unexpected(failure(QStringLiteral("Give the workspace a short name.")));
    for (const Workspace &workspace : WorkspacesService::shared().workspaces()) {
        // An update passes its own id, so a rename that only changes the letter case is not taken
        // for a duplicate of itself.
        if (workspace.id != excludingID && workspace.name.compare(trimmed, Qt::CaseInsensitive) == 0)
            return std::unexpected(failure(QStringLiteral("There is already a workspace called ") + trimmed + QStringLiteral(".")));
    }
    return normalizedWorkspaceName(trimmed);
}

/// One folder of a workspace, in the form its lists keep: a location an in-app session serves
/// unchecked, else a folder on disk.
QCoro::Task<CoworkExpected<QString>> workspaceFolder(QString entry)
{
    // An entry that is not a URL is taken as a path as it stands; a file URL is replaced by its
    // local path below, so both end in the same folder check.
    QString path = entry;
    if (const std::optional<QUrl> url = parsedURL(entry)) {
        if (isInAppRemote(*url) && !isDeviceLocation(*url))
            co_return savedLocationString(*url);
        const std::optional<QString> local = platform::localPath(*url);
        // A share's or a phone's address names nothing on this disk.
        if (!local)
            co_return std::unexpected(failure(QStringLiteral("Not on disk: ") + platform::displayText(platform::urlFileName(*url))));
        path = *local;
    }
    // Wrapping the path as a `path` argument puts it through the same check that list_folder and
    // open_folder use for theirs.
    const CoworkArguments asPath{{QStringLiteral("path"), path}};
    CoworkExpected<QString> folder = co_await CoworkPaths::folderArgument(asPath, QStringLiteral("path"));
    if (!folder)
        co_return std::unexpected(folder.error());
    // The stored form matters beyond saving: updateWorkspace compares these strings to leave out
    // duplicates and to find the tabs to remove.
    co_return savedLocationString(platform::fileUrl(*folder));
}

// Checks the entries one after another and keeps their order. The first refused entry ends the
// whole list with its error, so callers never get a part of it; an empty list succeeds as an empty
// list. Duplicates stay.
QCoro::Task<CoworkExpected<QStringList>> workspaceFolders(QStringList entries)
{
    QStringList folders;
    for (const QString &entry : entries) {
        CoworkExpected<QString> folder = co_await workspaceFolder(entry);
        if (!folder)
            co_return std::unexpected(folder.error());
        folders.append(*folder);
    }
    co_return folders;
}

/// The panes rule: the first layout, in case order, with one pane more than the folders.
CoworkExpected<void> applyPanes(const QStringList &folders, Workspace &workspace)
{
    if (folders.size() >= kMostPanes)
        return std::unexpected(failure(QStringLiteral("A window shows at most 6 panes.")));
    for (const auto &entry : rawValueTable<PaneLayout>) {
        // Two folders need a layout of 3 panes, and where several layouts have 3 the first in the
        // table is taken. No folders at all gives the first layout with a single pane.
        if (paneLayouts::paneCount(entry.value) == folders.size() + 1) {
            workspace.paneLayout = QLatin1StringView(entry.raw);
            workspace.paneURLs = folders;
            // The older two-pane form goes, so the workspace does not describe its panes in two
            // ways at once.
            workspace.secondaryURL.reset();
            return {};
        }
    }
    return std::unexpected(failure(QStringLiteral("A window shows at most 6 panes.")));
}

/// The identity of the saved server an entry names: by identity or address first, then by
/// name in any letter case.
CoworkExpected<QString> savedServerID(const QString &entry, const QList<RemoteConnection> &servers)
{
    for (const RemoteConnection &server : servers) {
        if (server.id() == entry || server.url().toString(QUrl::FullyEncoded) == entry)
            return server.id();
    }
    // Nothing here rules out two servers with the same display name: the first in the store's
    // order is taken, and the other can still be named by its identity or address.
    for (const RemoteConnection &server : servers) {
        if (server.displayName().compare(entry, Qt::CaseInsensitive) == 0)
            return server.id();
    }
    return std::unexpected(failure(QStringLiteral("Wrenfold has no saved server called ") + entry + QStringLiteral(".")));
}

CoworkExpected<QStringList> savedServerIDs(const QStringList &entries)
{
    // One list serves all entries, so they are matched against the same servers in the same order.
    // An unknown entry fails the whole call.
    const QList<RemoteConnection> servers = ServerStore::shared().connections();
    QStringList ids;
    for (const QString &entry : entries) {
        const CoworkExpected<QString> id = savedServerID(entry, servers);
        if (!id)
            return std::unexpected(id.error());
        ids.append(*id);
    }
    return ids;
}

// Turns the servers to show into those to hide. With a, b and c saved and only b showing, the
// result is a and c. A server saved later is not on that list, so it shows in the workspace
// without a change to it.
QStringList hiddenServers(const QStringList &showing)
{
    QStringList hidden;
    for (const RemoteConnection &server : ServerStore::shared().connections()) {
        if (!showing.contains(server.id()))
            hidden.append(server.id());
    }
    return hidden;
}

/// Sets the colour a string names; another string leaves it.
void applyColor(const CoworkArguments &arguments, Workspace &workspace)
{
    if (const std::optional<QString> name = CoworkPaths::stringArgument(arguments, QStringLiteral("color"))) {
        // An unknown colour is passed over without an error, unlike an unknown view mode, and the
        // rest of the call goes on.
        if (const std::optional<WorkspaceColor> color = fromRawValue<WorkspaceColor>(*name))
            workspace.setColor(*color);
    }
}

CoworkExpected<void> applyViewMode(const CoworkArguments &arguments, Workspace &workspace)
{
    const std::optional<QString> name = CoworkPaths::stringArgument(arguments, QStringLiteral("view_mode"));
    if (!name)
        return {};
    // Parsing is only the check here: the workspace keeps the mode as text, so the given name
    // itself is stored. Without the argument the mode stays as it was.
    if (!fromRawValue<ViewMode>(*name))
        return std::unexpected(failure(*name + QStringLiteral(" is not a view mode.")));
    workspace.viewMode = *name;
    return {};
}

/// The "panes" argument's folders, checked, laid out by the panes rule; none is one pane.
QCoro::Task<CoworkExpected<void>> applyPanesArgument(CoworkArguments arguments, Workspace &workspace)
{
    // `workspace` refers to a local of the calling coroutine, so the caller has to await this task
    // before that local goes away. The arguments come by value, since the check can suspend.
    CoworkExpected<QStringList> panes = co_await workspaceFolders(Rules::listArgument(arguments, QStringLiteral("panes")));
    if (!panes)
        co_return std::unexpected(panes.error());
    co_return applyPanes(*panes, workspace);
}

/// "favorites" present: its folders replace the workspace's own, an empty list included.
QCoro::Task<CoworkExpected<void>> applyFavorites(CoworkArguments arguments, Workspace &workspace)
{
    // Without the key the optional keeps its state, perhaps unset. Updating relies on that
    // difference: an unset list is seeded from the pinned items before folders are added, an empty
    // one is not.
    if (!Rules::has(arguments, QStringLiteral("favorites")))
        co_return CoworkExpected<void>{};
    CoworkExpected<QStringList> favorites = co_await workspaceFolders(Rules::listArgument(arguments, QStringLiteral("favorites")));
    if (!favorites)
        co_return std::unexpected(favorites.error());
    workspace.favorites = *favorites;
    co_return CoworkExpected<void>{};
}

/// "servers" present: every other saved server is hidden, all of them for an empty list.
CoworkExpected<void> applyServers(const CoworkArguments &arguments, Workspace &workspace)
{
    if (!Rules::has(arguments, QStringLiteral("servers")))
        return {};
    const CoworkExpected<QStringList> servers = savedServerIDs(Rules::listArgument(arguments, QStringLiteral("servers")));
    if (!servers)
        return std::unexpected(servers.error());
    // Naming every saved server stores an empty list rather than clearing the optional; both hide
    // nothing.
    workspace.hiddenServers = hiddenServers(*servers);
    return {};
}

void openWorkspace(const QString &id)
{
    WindowOpenerBridge::shared().openWorkspace(id);
    // Looked up after the request rather than before, so a window registered by it is found too.
    // Without an entry nothing is brought forward.
    if (WindowEntry *entry = WindowRegistry::shared().entryForWorkspaceID(id))
        platform::activateForRequest(entry->window(), QString(), QString());
}

/// The key a tab is compared by in remove_tabs: a file URL's canonical saved form, else the
/// text as it stands.
QString tabKey(const QString &stored)
{
    const std::optional<QUrl> url = parsedURL(stored);
    // Stored tabs go through the same form as the file entries of remove_tabs, so a file URL saved
    // in another spelling can still match.
    if (url && url->isLocalFile())
        return savedLocationString(*url);
    return stored;
}

/// The key of a remove_tabs entry: a URL's saved form, else an absolute path (after "~") as a
/// file URL. A relative path names nothing the assistant can know of, so it matches no tab.
std::optional<QString> removalKey(const QString &entry)
{
    if (const std::optional<QUrl> url = parsedURL(entry)) {
        if (!url->isLocalFile())
            return url->toString(QUrl::FullyEncoded);
        return savedLocationString(*url);
    }
    const QString path = CoworkPaths::expandingTilde(entry);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // This does not go through workspaceFolder, so a tab whose folder no longer passes that check
    // can still be named for removal.
    return savedLocationString(platform::fileUrl(path));
}

// ---- the tools ----------------------------------------------------------------------------

QCoro::Task<CoworkResult> listWorkspaces(CoworkArguments, CoworkCall)
{
    CoworkValue::Array records;
    for (const Workspace &workspace : WorkspacesService::shared().workspaces())
        records.append(workspaceRecord(workspace));
    co_return CoworkValue(std::move(records));
}

QCoro::Task<CoworkResult> openWorkspaceTool(CoworkArguments arguments, CoworkCall)
{
    std::optional<QString> text = CoworkPaths::stringArgument(arguments, QStringLiteral("name"));
    // `name` wins when both are given. Either may hold an identity or a name, since findWorkspace
    // tries both.
    if (!text)
        text = CoworkPaths::stringArgument(arguments, QStringLiteral("id"));
    if (!text)
        co_return std::unexpected(failure(QStringLiteral("Say which workspace, by name.")));
    const std::optional<Workspace> found = findWorkspace(*text);
    if (!found)
        co_return std::unexpected(failure(QStringLiteral("There is no workspace called ") + *text + QStringLiteral(".")));
    openWorkspace(found->id);
    co_return CoworkValue(CoworkValue::Object{{QStringLiteral("id"), found->id}, {QStringLiteral("name"), found->name}});
}

QCoro::Task<CoworkResult> createWorkspace(CoworkArguments arguments, CoworkCall)
{
    // The name comes before the folders, so an empty or taken one is refused without waiting for
    // any folder check.
    const CoworkExpected<QString> name = workspaceName(CoworkPaths::stringArgument(arguments, QStringLiteral("name")).value_or(QString()), QString());
    if (!name)
        co_return std::unexpected(name.error());
    CoworkExpected<QStringList> tabs = co_await workspaceFolders(Rules::listArgument(arguments, QStringLiteral("tabs")));
    if (!tabs)
        co_return std::unexpected(tabs.error());
    // Updating keeps the same rule when it removes tabs: a saved workspace is not left without
    // one.
    if (tabs->isEmpty())
        co_return std::unexpected(failure(QStringLiteral("A workspace needs at least one folder, in tabs.")));

    Workspace workspace;
    workspace.id = WorkspacesService::newID();
    workspace.name = *name;
    workspace.urls = *tabs;
    workspace.autoSync = true;
    workspace.lastUsed = QDateTime::currentDateTimeUtc();
    applyColor(arguments, workspace);
    if (const CoworkExpected<void> view = applyViewMode(arguments, workspace); !view)
        co_return std::unexpected(view.error());
    // Not asked for by key first, unlike in updateWorkspace: a new workspace has no panes to lose,
    // and an empty list gives it the single-pane layout.
    if (CoworkExpected<void> applied = co_await applyPanesArgument(arguments, workspace); !applied)
        co_return std::unexpected(applied.error());
    if (CoworkExpected<void> favorites = co_await applyFavorites(arguments, workspace); !favorites)
        co_return std::unexpected(favorites.error());
    if (const CoworkExpected<void> servers = applyServers(arguments, workspace); !servers)
        co_return std::unexpected(servers.error());
    // Every check has passed: only now is the store touched.
    WorkspacesService::shared().add(workspace);
    // Opening is the default; only an `open` of false leaves the workspace merely saved. It has to
    // be in the store by now, as it is opened by its id.
    if (CoworkPaths::boolArgument(arguments, QStringLiteral("open")).value_or(true))
        openWorkspace(workspace.id);
    // Built after the opening, so that `open_now` takes in a window registered by it.
    co_return workspaceRecord(workspace);
}

// Applies the arguments to a copy in a fixed order: name, colour, view mode, tabs, panes,
// favorites, servers. For favorites and servers the replacing argument comes before the adding
// one, so a call that gives both ends with the new list plus the additions; the other way round
// the additions would be overwritten.
QCoro::Task<CoworkResult> updateWorkspace(CoworkArguments arguments, CoworkCall)
{
    const std::optional<QString> given = CoworkPaths::stringArgument(arguments, QStringLiteral("workspace"));
    if (!given)
        co_return std::unexpected(failure(QStringLiteral("There is no workspace called that.")));
    std::optional<Workspace> found = findWorkspace(*given);
    if (!found)
        co_return std::unexpected(failure(QStringLiteral("There is no workspace called ") + *given + QStringLiteral(".")));
    // The copy is held across every co_await below. An error return on the way drops it with all
    // earlier changes, so an update takes effect as a whole or not at all.
    Workspace workspace = *found;

    if (const std::optional<QString> rename = CoworkPaths::stringArgument(arguments, QStringLiteral("rename"))) {
        const CoworkExpected<QString> name = workspaceName(*rename, workspace.id);
        if (!name)
            co_return std::unexpected(name.error());
        workspace.name = *name;
    }
    applyColor(arguments, workspace);
    if (const CoworkExpected<void> view = applyViewMode(arguments, workspace); !view)
        co_return std::unexpected(view.error());
    CoworkExpected<QStringList> added = co_await workspaceFolders(Rules::listArgument(arguments, QStringLiteral("add_tabs")));
    if (!added)
        co_return std::unexpected(added.error());
    for (const QString &tab : std::as_const(*added)) {
        // A folder the workspace already has as a tab is not added again, and the order of the
        // existing tabs stays.
        if (!workspace.urls.contains(tab))
            workspace.urls.append(tab);
    }
    // Removing comes after adding, so one call can swap the only tab: with tabs [A], adding B and
    // removing A leaves [B]. The other way round, the list would be empty for a moment and the
    // call refused.
    if (Rules::has(arguments, QStringLiteral("remove_tabs"))) {
        QSet<QString> keys;
        for (const QString &entry : Rules::listArgument(arguments, QStringLiteral("remove_tabs"))) {
            // An entry without a key is skipped, and a key that matches no tab removes nothing;
            // neither is an error.
            if (const std::optional<QString> key = removalKey(entry))
                keys.insert(*key);
        }
        QStringList kept;
        for (const QString &tab : std::as_const(workspace.urls)) {
            if (!keys.contains(tabKey(tab)))
                kept.append(tab);
        }
        if (kept.isEmpty())
            co_return std::unexpected(failure(QStringLiteral("A workspace keeps at least one tab.")));
        workspace.urls = kept;
        // An index past the end moves to the last tab: index 3 with 2 tabs left becomes min(3, 1),
        // so 1. As `kept` is not empty here, the bound is at least 0.
        workspace.activeIndex = std::min<qint64>(workspace.activeIndex, kept.size() - 1);
    }
    // Asked for by key, because applyPanes with an empty list would reset the workspace to a
    // single pane on every other update.
    if (Rules::has(arguments, QStringLiteral("panes"))) {
        if (CoworkExpected<void> applied = co_await applyPanesArgument(arguments, workspace); !applied)
            co_return std::unexpected(applied.error());
    }
    if (CoworkExpected<void> favorites = co_await applyFavorites(arguments, workspace); !favorites)
        co_return std::unexpected(favorites.error());
    CoworkExpected<QStringList> moreFavorites = co_await workspaceFolders(Rules::listArgument(arguments, QStringLiteral("add_favorites")));
    if (!moreFavorites)
        co_return std::unexpected(moreFavorites.error());
    if (!moreFavorites->isEmpty()) {
        QStringList favorites;
        // Favorites given in this same call are already set here, so the additions join those.
        if (workspace.favorites) {
            favorites = *workspace.favorites;
        } else {
            // Without a list of its own the workspace starts from the items pinned now; starting
            // from nothing would store the added folders alone. From then on its list is separate
            // from the pins.
            QFuture<QList<FileItem>> reading = PinnedItemsService::shared().fileItems();
            const QList<FileItem> pinned = co_await reading;
            for (const FileItem &item : pinned)
                favorites.append(savedLocationString(item.url));
        }
        for (const QString &folder : std::as_const(*moreFavorites)) {
            if (!favorites.contains(folder))
                favorites.append(folder);
        }
        workspace.favorites = favorites;
    }
    if (const CoworkExpected<void> servers = applyServers(arguments, workspace); !servers)
        co_return std::unexpected(servers.error());
    const QStringList addServers = Rules::listArgument(arguments, QStringLiteral("add_servers"));
    if (!addServers.isEmpty()) {
        const CoworkExpected<QStringList> servers = savedServerIDs(addServers);
        if (!servers)
            co_return std::unexpected(servers.error());
        // Showing a server means taking it off the hidden list. Without such a list nothing is
        // hidden and there is nothing to do, and an id that is not on it changes nothing.
        if (workspace.hiddenServers) {
            for (const QString &id : *servers)
                workspace.hiddenServers->removeAll(id);
        }
    }

    // A window may have closed, or the workspace gone, while the folders were read.
    if (!WorkspacesService::shared().replace(workspace))
        co_return std::unexpected(failure(QStringLiteral("There is no workspace called ") + *given + QStringLiteral(".")));
    // The store has accepted the change by now, so a window is never given a workspace that was
    // refused. The entry is looked up only here, after the last co_await, because windows can come
    // and go during one.
    if (WindowEntry *entry = WindowRegistry::shared().entryForWorkspaceID(workspace.id)) {
        // The cast gives null for an entry without an AppState; then only the store changes.
        if (auto *state = qobject_cast<AppState *>(entry->appState()))
            state->applyWorkspace(workspace);
    }
    co_return workspaceRecord(workspace);
}

} // namespace

void installCoworkWorkspaceTools()
{
    CoworkTools::install(QStringLiteral("list_workspaces"), listWorkspaces);
    // The handler that reads the arguments is openWorkspaceTool; openWorkspace is the helper it
    // shares with createWorkspace, and takes an id.
    CoworkTools::install(QStringLiteral("open_workspace"), openWorkspaceTool);
    CoworkTools::install(QStringLiteral("create_workspace"), createWorkspace);
    CoworkTools::install(QStringLiteral("update_workspace"), updateWorkspace);
}

} // namespace wf
