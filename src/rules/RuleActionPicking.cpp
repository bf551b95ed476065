/*
 * Works out the texts, menus and new values of a rule's action chips as plain data, with no widget
 * involved. actionEntries() builds the action menu, whose items hand the picked case to a
 * callback; itemValue() gives the value to write for that case, and chooserFor() names the chooser
 * that fills it, whose folder answer goes through folderChosen(). Uploads start from
 * uploadServers(), and the functions taking `offered` search that list by id through
 * uploadServer(). Nothing is kept between calls: the current action is passed in and a new one
 * handed back.
 */
#include "rules/RuleActionPicking.h"

#include "model/FileItem.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace wf::ruleActionPicking {

namespace {

QString tr(const char *text, const char *comment)
{
    // The context and the comment are part of the lookup key, so changing either loses the
    // translations made under it; the English text is then shown.
    return QCoreApplication::translate("RuleActionChips", text, comment);
}

bool offersUpload(RemoteScheme scheme)
{
    return scheme == RemoteScheme::sftp || scheme == RemoteScheme::ftp || scheme == RemoteScheme::ftps;
}

} // namespace

QString title(Type type)
{
    const char *comment = "Rule action type";
    // There is no default, so a compiler that checks enum switches can point at a type added
    // without a title. The empty return below serves only values outside the listed cases.
    switch (type) {
    case Type::moveToSubfolder: return tr("Move to a subfolder", comment);
    case Type::moveToFolder: return tr("Move to…", comment);
    case Type::copyToFolder: return tr("Copy to…", comment);
    case Type::makeAlias: return tr("Make an alias in…", comment);
    case Type::rename: return tr("Rename", comment);
    case Type::addTag: return tr("Add a tag", comment);
    case Type::hideExtension: return tr("Hide the extension", comment);
    case Type::lock: return tr("Lock", comment);
    case Type::compress: return tr("Compress to .zip", comment);
    case Type::extract: return tr("Extract here", comment);
    case Type::upload: return tr("Upload to a server", "Rule action type, chosen");
    case Type::importToPhotos: return tr("Import to Photos", comment);
    case Type::importToMusic: return tr("Import to Music", comment);
    case Type::openWith: return tr("Open with…", comment);
    case Type::trash: return tr("Move to the Trash", comment);
    }
    return {};
}

QString symbol(Type type)
{
    switch (type) {
    case Type::moveToSubfolder: return QStringLiteral("folder");
    case Type::moveToFolder: return QStringLiteral("folder.badge.minus");
    case Type::copyToFolder: return QStringLiteral("doc.on.doc");
    case Type::makeAlias: return QStringLiteral("arrow.up.forward.app");
    case Type::rename: return QStringLiteral("pencil");
    case Type::addTag: return QStringLiteral("tag");
    case Type::hideExtension: return QStringLiteral("eye.slash");
    case Type::lock: return QStringLiteral("lock");
    case Type::compress:
    case Type::extract: return QStringLiteral("archivebox");
    case Type::upload: return QStringLiteral("externaldrive.connected.to.line.below");
    case Type::importToPhotos: return QStringLiteral("photo");
    case Type::importToMusic: return QStringLiteral("music.note");
    case Type::openWith: return QStringLiteral("app");
    case Type::trash: return QStringLiteral("trash");
    }
    return {};
}

// The pieces stand in the order they appear in the name, and the space is a text piece of its own,
// so dropping it would run the date into the counter.
FolderRuleRenamePattern presetRenamePattern()
{
    using Pattern = FolderRuleRenamePattern;
    return Pattern{{Pattern::Piece::ofDate(Pattern::DateSource::added, Pattern::DateFormat::iso),
                    Pattern::Piece::ofText(QStringLiteral(" ")), Pattern::Piece::ofCounter(3, Pattern::CounterMode::increment)}};
}

// The switch is on the chosen type, and only a subfolder move reads `current`: choosing it again
// over "Old" keeps "Old", while choosing it over a rename starts with an empty name. Folder,
// upload and app actions restart empty even when `current` already holds a value of the same type.
Action itemValue(Type type, const Action &current)
{
    switch (type) {
    case Type::moveToSubfolder:
        return Action::moveToSubfolder(current.type == Type::moveToSubfolder ? current.text : QString());
    case Type::moveToFolder:
    case Type::copyToFolder:
    // The type is passed on, so the three cases share this line and still stay a move, a copy or
    // an alias.
    case Type::makeAlias: return Action::toFolder(type, {}, {});
    case Type::rename: return Action::rename(presetRenamePattern());
    case Type::addTag: return Action::addTag(QStringLiteral("Green"));
    case Type::upload: return Action::upload({}, {});
    case Type::openWith: return Action::openWith({}, {});
    default: return Action::of(type);
    }
}

// An upload gets none although it needs a value, because its server and path are picked through
// the menu of uploadEntries().
Chooser chooserFor(Type type)
{
    switch (type) {
    case Type::moveToFolder:
    case Type::copyToFolder:
    case Type::makeAlias: return Chooser::folder;
    case Type::openWith: return Chooser::app;
    default: return Chooser::none;
    }
}

QList<RuleMenuEntry> actionEntries(const Action &current, const std::function<void(Type)> &choose)
{
    const char *group = "Rule action menu group";
    const struct {
        QString header;
        QList<Type> types;
    } groups[] = {
        {tr("Sort", group), {Type::moveToSubfolder, Type::moveToFolder, Type::copyToFolder, Type::makeAlias}},
        {tr("Change", group), {Type::rename, Type::addTag, Type::hideExtension, Type::lock}},
        {tr("Convert", group), {Type::compress, Type::extract}},
        {tr("Send", group), {Type::importToPhotos, Type::importToMusic, Type::openWith}},
        {QString(), {Type::trash}},
    };
    // Used only during this call, so it may capture by reference; the action stored in each item
    // outlives the call and therefore copies `choose` and `type`.
    const auto item = [&](Type type) {
        RuleMenuItem made;
        made.title = title(type);
        made.symbol = symbol(type);
        // Only the type is compared, not the value. An upload belongs to no group, so with one as
        // the current action no item is checked.
        made.checked = current.type == type;
        made.action = [choose, type] {
            if (choose)
                choose(type);
        };
        return RuleMenuEntry::item(std::move(made));
    };
    QList<RuleMenuEntry> entries;
    for (const auto &each : groups) {
        QList<RuleMenuEntry> items;
        for (const Type type : each.types) {
            // What this computer cannot do is not offered; a rule that holds it still shows it.
            if (Action::of(type).isAvailableHere())
                items << item(type);
        }
        // Must come before the divider is added: if neither Convert type is available, Change is
        // followed by one divider and then Send, not by two dividers in a row.
        if (items.isEmpty())
            continue;
        // The divider goes in front of a group rather than after it, so the menu neither starts
        // nor ends with one, whichever groups drop out.
        if (!entries.isEmpty())
            entries << RuleMenuEntry::divider();
        if (!each.header.isEmpty())
            entries << RuleMenuEntry::header(each.header);
        entries << items;
    }
    return entries;
}

QStringList subfolderSuggestions(const QList<FileItem> &items)
{
    QStringList names;
    for (const FileItem &item : items) {
        if (item.isDirectory)
            names << item.name;
    }
    // Code units, not the locale: "Z" before "b".
    std::ranges::sort(names, [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    // Cut after sorting, so these are the first 6 of all the subfolders and not of the listing's
    // order. mid() returns the whole list when it holds fewer.
    return names.mid(0, 6);
}

// "." and ".." are refused only as the whole name, so "a..b" passes. An empty name gives no
// problem text either.
QString subfolderNameProblem(const QString &name)
{
    if (name.contains(u'/') || name.contains(QChar(0)))
        return tr("Names can’t contain “/”.", "Rule subfolder name error");
    if (name == u"." || name == u"..")
        return tr("“.” and “..” can’t be used as names.", "Rule subfolder name error");
    return {};
}

QString normalizedRemotePath(const QString &text)
{
    // An empty text becomes "/", and "backups/new" becomes "/backups/new". Nothing else is
    // altered: blanks and a trailing slash stay.
    return text.startsWith(u'/') ? text : u'/' + text;
}

QList<RemoteConnection> uploadServers(const QList<RemoteConnection> &saved)
{
    QList<RemoteConnection> offered;
    for (const RemoteConnection &server : saved) {
        if (offersUpload(server.scheme))
            offered << server;
    }
    return offered;
}

// Returns a copy, so the result does not depend on the list living on. It is none when the action
// holds no server yet, and also when its server was removed or has a scheme that uploadServers()
// leaves out.
std::optional<RemoteConnection> uploadServer(const Action &action, const QList<RemoteConnection> &offered)
{
    const auto found = std::ranges::find_if(offered, [&](const RemoteConnection &server) { return server.id() == action.serverID; });
    if (found == offered.end())
        return std::nullopt;
    return *found;
}

// When the server is not among those offered, the placeholder replaces the whole text, even if the
// action still holds a path.
QString uploadChipText(const Action &action, const QList<RemoteConnection> &offered)
{
    if (const std::optional<RemoteConnection> server = uploadServer(action, offered))
        return server->displayName() + QStringLiteral(" \u00B7 ") + action.remotePath;
    return tr("Choose a server…", "Rule action value placeholder");
}

Action pickedServer(const Action &current, const RemoteConnection &picked, const QList<RemoteConnection> &offered)
{
    const std::optional<RemoteConnection> now = uploadServer(current, offered);
    // With no current server found, nothing counts as the same one and the picked server's saved
    // path is used. With "/photos" set on the current server, picking that server again keeps
    // "/photos"; picking another writes that one's own path.
    const bool same = now && now->id() == picked.id();
    return Action::upload(picked.id(), same ? current.remotePath : picked.path);
}

QList<RuleMenuEntry> uploadEntries(const Action &current, const QList<RemoteConnection> &offered,
                                   const std::function<void(const RemoteConnection &)> &pick,
                                   const std::function<void()> &choosePath)
{
    QList<RuleMenuEntry> entries{RuleMenuEntry::header(tr("Your servers", "Rule upload menu group"))};
    const std::optional<RemoteConnection> now = uploadServer(current, offered);
    for (const RemoteConnection &server : offered) {
        RuleMenuItem item;
        item.title = server.displayName();
        item.symbol = QStringLiteral("externaldrive.connected.to.line.below");
        item.checked = now && now->id() == server.id();
        if (item.checked)
            item.detail = current.remotePath;
        // The server is copied into the action because the loop variable refers into `offered`,
        // which may be gone by the time the item is chosen.
        item.action = [pick, server] {
            if (pick)
                pick(server);
        };
        entries << RuleMenuEntry::item(std::move(item));
    }
    if (offered.isEmpty()) {
        entries << RuleMenuEntry::note(
            tr("No SFTP or FTP servers saved yet. Add one in Settings ▸ Servers.", "Rule upload menu, empty"));
    }
    entries << RuleMenuEntry::divider();
    RuleMenuItem other;
    other.title = tr("Choose another folder on the server…", "Rule upload menu");
    // A path is stored next to a server's id, so there is nothing to browse until the action's
    // server is found among those offered.
    other.disabled = !now;
    other.action = choosePath;
    entries << RuleMenuEntry::item(std::move(other));
    return entries;
}

Action folderChosen(Type type, const QByteArray &bookmark, const QString &path)
{
    // The conditional applies to the whole "or": a copy or an alias keeps its type, and everything
    // else, an upload or a rename included, turns into a move to the folder.
    const Type kept = type == Type::copyToFolder || type == Type::makeAlias ? type : Type::moveToFolder;
    return Action::toFolder(kept, bookmark, path);
}

} // namespace wf::ruleActionPicking
