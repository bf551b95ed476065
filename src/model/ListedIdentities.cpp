#include "model/ListedIdentities.h"

#include "platform/Paths.h"

#include <mutex>

namespace wf::listedIdentities {

namespace {

struct Folder {
    QHash<QString, FileIdentity> visible;
    QHash<QString, FileIdentity> hidden; ///< the names that begin with "."
    quint64 used = 0;

    QHash<QString, FileIdentity> &namesLike(const QString &name) { return isHidden(name) ? hidden : visible; }
    const QHash<QString, FileIdentity> &namesLike(const QString &name) const { return isHidden(name) ? hidden : visible; }
    static bool isHidden(const QString &name) { return name.startsWith(u'.'); }
};

struct Table {
    std::mutex lock;
    QHash<QString, Folder> folders;
    quint64 tick = 0;
};

Table &table()
{
    static Table shared;
    return shared;
}

// The folder as its children's paths give it back: "/a/b" for "/a/b/", "/" stays.
QString folderKey(const QString &path)
{
    QString key = path;
    while (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    return key;
}

// Makes room for one more folder; the caller holds the lock.
void dropLeastRecent(Table &state)
{
    if (state.folders.size() < kFolders)
        return;
    auto oldest = state.folders.begin();
    for (auto it = state.folders.begin(); it != state.folders.end(); ++it) {
        if (it->used < oldest->used)
            oldest = it;
    }
    state.folders.erase(oldest);
}

} // namespace

void recordFolder(const QString &folderPath, QHash<QString, FileIdentity> visible,
                  std::optional<QHash<QString, FileIdentity>> hidden)
{
    const QString key = folderKey(folderPath);
    Table &state = table();
    // What is replaced is let go outside the lock: a big folder's takes a while to free.
    std::lock_guard guard(state.lock);
    auto it = state.folders.find(key);
    if (it == state.folders.end()) {
        dropLeastRecent(state);
        it = state.folders.insert(key, Folder{});
    }
    it->visible.swap(visible);
    if (hidden)
        it->hidden.swap(*hidden);
    it->used = ++state.tick;
}

void recordItem(const QString &path, std::optional<FileIdentity> identity)
{
    const QString key = platform::deletingLastPathComponent(path);
    const QString name = platform::lastPathComponent(path);
    if (name.isEmpty() || key == path)
        return;
    Table &state = table();
    std::lock_guard guard(state.lock);
    auto it = state.folders.find(key);
    if (it == state.folders.end()) {
        if (!identity)
            return;
        dropLeastRecent(state);
        it = state.folders.insert(key, Folder{});
    }
    if (identity)
        it->namesLike(name).insert(name, *identity);
    else
        it->namesLike(name).remove(name);
    it->used = ++state.tick;
}

std::optional<FileIdentity> of(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return std::nullopt;
    const QString key = platform::deletingLastPathComponent(*path);
    const QString name = platform::lastPathComponent(*path);
    Table &state = table();
    std::lock_guard guard(state.lock);
    const auto folder = state.folders.constFind(key);
    if (folder == state.folders.cend())
        return std::nullopt;
    const QHash<QString, FileIdentity> &names = folder->namesLike(name);
    const auto found = names.constFind(name);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

QString keyPart(const QUrl &url)
{
    const std::optional<FileIdentity> file = of(url);
    if (!file)
        return QString();
    return u'#' + QString::number(file->device) + u':' + QString::number(file->inode);
}

void clear()
{
    Table &state = table();
    QHash<QString, Folder> dropped;
    std::lock_guard guard(state.lock);
    dropped.swap(state.folders);
}

} // namespace wf::listedIdentities
