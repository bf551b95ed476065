#include "rules/BatchRenamePreview.h"

#include "operations/CaseSensitivityProbe.h"
#include "operations/RenameKey.h"
#include "platform/Paths.h"
#include "platform/TextEquality.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <dirent.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace wf::BatchRenamePreview {

namespace {

class Texts
{
    Q_DECLARE_TR_FUNCTIONS(BatchRenamePreview)
};

/// The entry names of a local folder, hidden ones included; none when it cannot be read.
std::optional<QStringList> entryNames(const QString &folder)
{
    const std::optional<QByteArray> native = platform::nativePath(folder);
    if (!native)
        return std::nullopt;
    DIR *dir = ::opendir(native->constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.append(platform::pathFromNative(entry->d_name, qsizetype(std::strlen(entry->d_name))));
    }
    ::closedir(dir);
    return names;
}

/// Why `name` can never be a child's name, before any folder is looked at.
Conflict refusal(const QString &name)
{
    if (name.isEmpty())
        return Conflict::empty;
    if (name.contains(u'/') || name.contains(QChar(0)))
        return Conflict::separator;
    if (name == u"." || name == u"..")
        return Conflict::dots;
    const std::optional<QByteArray> bytes = platform::nativePath(name);
    if ((bytes ? bytes->size() : name.toUtf8().size()) > NAME_MAX)
        return Conflict::tooLong;
    return Conflict::none;
}

/// What the rows of one folder share while they are computed.
struct FolderRows {
    const Folder *folder = nullptr;
    QHash<QString, int> newKeyUses; ///< how many rows here get each key
    /// The current names of the batch's items here, built only when a new name is found among
    /// the folder's entries: while a person types, most new names are nobody's.
    std::optional<QSet<QString>> oldKeys;
};

} // namespace

QList<Item> items(const QList<QUrl> &urls, const QHash<QUrl, bool> &listedFolders)
{
    QList<Item> out;
    out.reserve(urls.size());
    for (const QUrl &url : urls) {
        const QString path = platform::localPath(url).value_or(platform::urlPath(url));
        out.append({url, platform::deletingLastPathComponent(path), platform::lastPathComponent(path), listedFolders.value(url, false)});
    }
    return out;
}

QStringList folders(const QList<Item> &items, const QString &fallback)
{
    QStringList out;
    QSet<QString> seen;
    for (const Item &item : items) {
        if (!seen.contains(item.folder)) {
            seen.insert(item.folder);
            out.append(item.folder);
        }
    }
    if (out.isEmpty() && !fallback.isEmpty())
        out.append(fallback);
    return out;
}

Folders read(const QStringList &folders)
{
    Folders out;
    for (const QString &folder : folders) {
        Folder &read = out[folder];
        read.names = entryNames(folder);
        if (read.names)
            read.caseSensitive = CaseSensitivityProbe::isCaseSensitive(folder);
    }
    return out;
}

Folders keyed(Folders folders, const QHash<QString, QStringList> &listed)
{
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        Folder &folder = it.value();
        if (!folder.names)
            folder.names = listed.value(it.key());
        folder.keys.clear();
        folder.keys.reserve(folder.names->size());
        for (const QString &name : std::as_const(*folder.names))
            folder.keys.insert(key(name, folder), name);
    }
    return folders;
}

QString key(const QString &name, const Folder &folder)
{
    return renameKey(name, folder.foldsCase());
}

QList<Row> rows(const QList<Item> &items, const BatchRename::Options &options, const Folders &folders)
{
    static const Folder unknown;
    QList<Row> out(items.size());
    QList<QString> newKeys(items.size());
    QHash<QString, FolderRows> byFolder;
    FolderRows *last = nullptr;
    QString lastFolder;
    const auto rowsOf = [&](const QString &path) -> FolderRows & {
        // Batches come from one folder almost always: the path is hashed once per change of folder.
        if (last && path == lastFolder)
            return *last;
        FolderRows &here = byFolder[path];
        if (!here.folder) {
            const auto found = folders.constFind(path);
            here.folder = found != folders.cend() ? &found.value() : &unknown;
        }
        // Only a new folder grows the hash, and then `last` points at it.
        lastFolder = path;
        last = &here;
        return here;
    };

    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item &item = items.at(i);
        Row &row = out[i];
        row.oldName = item.name;
        FolderRows &here = rowsOf(item.folder);
        const std::optional<QString> name = BatchRename::newName(item.name, i, options, item.isDirectory);
        if (!name) {
            row.conflict = Conflict::overflow;
            continue;
        }
        row.newName = *name;
        row.changed = !platform::textEquals(*name, item.name);
        row.conflict = refusal(*name);
        if (row.conflicts())
            continue;
        if (here.newKeyUses.isEmpty())
            here.newKeyUses.reserve(items.size());
        newKeys[i] = key(*name, *here.folder);
        ++here.newKeyUses[newKeys[i]];
    }

    for (qsizetype i = 0; i < items.size(); ++i) {
        Row &row = out[i];
        if (row.conflicts())
            continue;
        const Item &item = items.at(i);
        FolderRows &here = rowsOf(item.folder);
        const QString &k = newKeys.at(i);
        if (here.newKeyUses.value(k) > 1) {
            row.conflict = Conflict::duplicate;
            continue;
        }
        const auto holder = here.folder->keys.constFind(k);
        // The entry that holds the name is the item itself, or another item of the batch, which
        // the engine renames out of the way first.
        if (holder == here.folder->keys.cend() || row.newName == item.name || k == key(item.name, *here.folder))
            continue;
        if (!here.oldKeys) {
            here.oldKeys.emplace();
            for (const Item &other : items) {
                if (other.folder == item.folder)
                    here.oldKeys->insert(key(other.name, *here.folder));
            }
        }
        if (!here.oldKeys->contains(k)) {
            row.conflict = Conflict::taken;
            row.takenBy = holder.value();
        }
    }
    return out;
}

qsizetype conflictCount(const QList<Row> &rows)
{
    return std::ranges::count_if(rows, &Row::conflicts);
}

qsizetype changedCount(const QList<Row> &rows)
{
    return std::ranges::count_if(rows, [](const Row &row) { return row.changed; });
}

QString reason(const Row &row)
{
    switch (row.conflict) {
    case Conflict::none: return {};
    //: Batch rename: why a new name cannot be used
    case Conflict::empty: return Texts::tr("The new name is empty.");
    //: Batch rename: why a new name cannot be used
    case Conflict::separator: return Texts::tr("Names can’t contain “/”.");
    //: Batch rename: why a new name cannot be used
    case Conflict::dots: return Texts::tr("“.” and “..” can’t be used as names.");
    //: Batch rename: why a new name cannot be used; names are measured in bytes on the disk
    case Conflict::tooLong: return Texts::tr("The new name is longer than 255 bytes.");
    //: Batch rename: why a new name cannot be used; the numbering went past the largest number
    case Conflict::overflow: return Texts::tr("The number is too large.");
    //: Batch rename: why a new name cannot be used; two items of the batch would get one name
    case Conflict::duplicate: return Texts::tr("Another item would get the same name.");
    //: Batch rename: why a new name cannot be used; the argument is the name of the item already there
    case Conflict::taken: return Texts::tr("An item named “%1” is already in this folder.").arg(platform::displayText(row.takenBy));
    }
    return {};
}

} // namespace wf::BatchRenamePreview
