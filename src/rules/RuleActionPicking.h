#pragma once

#include "model/locations/RemoteConnection.h"
#include "rules/FolderRule.h"
#include "rules/RuleMenuEntry.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace wf {

struct FileItem;

/// What the action chips offer and write, apart from their widgets. GUI thread (the texts are
/// translated).
namespace ruleActionPicking {

using Action = FolderRule::Action;
using Type = Action::Type;

/// The action's menu title ("Move to…"); "Upload to a server" for an upload, which the menu
/// does not offer.
QString title(Type type);
/// The symbol of the action's menu item.
QString symbol(Type type);
/// What choosing the action's item writes over `current`: its case with an empty value, the
/// current name for a move to a subfolder that already is one, "Green" for a tag and the preset
/// pattern for a rename.
Action itemValue(Type type, const Action &current);
/// The rename a new rule starts with: the date added (ISO), a space, a 3-digit counter.
FolderRuleRenamePattern presetRenamePattern();

enum class Chooser { none, folder, app };
/// The chooser an action's item runs at once, and its value chip runs.
Chooser chooserFor(Type type);

/// The action menu: Sort, Change, Convert and Send, then "Move to the Trash", with the current
/// case checked. An item whose action cannot run on this computer is left out, and a group left
/// with none drops its header and its divider. `choose` gets the item's case.
QList<RuleMenuEntry> actionEntries(const Action &current, const std::function<void(Type)> &choose);

/// The folder's subfolders offered as names: the first 6, ordered by code units.
QStringList subfolderSuggestions(const QList<FileItem> &items);
/// Why no rule can use `name` as a subfolder ("/" or NUL in it, "." or ".."); empty when it can.
QString subfolderNameProblem(const QString &name);
/// A folder on a server as stored: the text with "/" put in front when it has none.
QString normalizedRemotePath(const QString &text);

/// The saved servers an upload can go to: SFTP, FTP and FTPS, in their order.
QList<RemoteConnection> uploadServers(const QList<RemoteConnection> &saved);
/// The offered server whose id the action holds; none.
std::optional<RemoteConnection> uploadServer(const Action &action, const QList<RemoteConnection> &offered);
/// The upload chip's text: "server · /path", or "Choose a server…".
QString uploadChipText(const Action &action, const QList<RemoteConnection> &offered);
/// `picked` written over `current`: the path stays when it is the current server, else it is
/// the picked server's saved path.
Action pickedServer(const Action &current, const RemoteConnection &picked, const QList<RemoteConnection> &offered);
/// The upload chip's menu: "Your servers" with one item each (the current checked, with its
/// path), or the note that there are none; then "Choose another folder on the server…",
/// disabled without a server.
QList<RuleMenuEntry> uploadEntries(const Action &current, const QList<RemoteConnection> &offered,
                                   const std::function<void(const RemoteConnection &)> &pick,
                                   const std::function<void()> &choosePath);

/// The folder chooser's answer for an action of `type`: a copy or an alias keeps its case, any
/// other becomes a move, to `bookmark` and `path`.
Action folderChosen(Type type, const QByteArray &bookmark, const QString &path);

} // namespace ruleActionPicking

} // namespace wf
