#include "model/icons/FileIcons.h"

#include "platform/Paths.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <list>

namespace wf {

namespace {

/// Icons by URL with their store order. The order is a linked list and each entry keeps its
/// place in it, so moving an entry to the end or dropping it never walks the list.
struct PathIcons {
    struct Entry {
        QImage icon;
        std::list<QUrl>::iterator place;
    };
    QMutex lock;
    QHash<QUrl, Entry> icons;
    std::list<QUrl> order;
};

/// Icons by content type (MIME name).
// TODO(stand-in): the file icon rules fill the application and type icon caches; until they
// come, both stay empty and only clearAll() touches them.
struct TypeKeyedIcons {
    QMutex lock;
    QHash<QString, QImage> icons;
};

PathIcons &pathIcons()
{
    static PathIcons cache;
    return cache;
}

TypeKeyedIcons &appIconsByType()
{
    static TypeKeyedIcons cache;
    return cache;
}

TypeKeyedIcons &typeIcons()
{
    static TypeKeyedIcons cache;
    return cache;
}

void clear(TypeKeyedIcons &cache)
{
    QMutexLocker locker(&cache.lock);
    cache.icons.clear();
}

} // namespace

std::optional<QImage> FileIcons::cachedIcon(const QUrl &url)
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    const auto found = cache.icons.constFind(url);
    if (found == cache.icons.cend())
        return std::nullopt;
    return found->icon;
}

void FileIcons::storeIcon(const QImage &icon, const QUrl &url)
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    if (const auto found = cache.icons.find(url); found != cache.icons.end()) {
        cache.order.splice(cache.order.end(), cache.order, found->place);
        found->icon = icon;
        return;
    }
    if (cache.icons.size() >= kPathIconLimit && !cache.order.empty()) {
        cache.icons.remove(cache.order.front());
        cache.order.pop_front();
    }
    cache.order.push_back(url);
    cache.icons.insert(url, PathIcons::Entry{icon, std::prev(cache.order.end())});
}

void FileIcons::invalidate(const QUrl &url)
{
    const QUrl key = platform::canonicalUrl(url);
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    const auto found = cache.icons.find(key);
    if (found == cache.icons.end())
        return;
    cache.order.erase(found->place);
    cache.icons.erase(found);
}

void FileIcons::clearAll()
{
    {
        PathIcons &cache = pathIcons();
        QMutexLocker locker(&cache.lock);
        cache.icons.clear();
        cache.order.clear();
    }
    clear(appIconsByType());
    clear(typeIcons());
}

QList<QUrl> FileIcons::pathIconOrder()
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    return QList<QUrl>(cache.order.begin(), cache.order.end());
}

bool FileIcons::checkInvariants()
{
    PathIcons &cache = pathIcons();
    QMutexLocker locker(&cache.lock);
    if (qsizetype(cache.order.size()) != cache.icons.size() || cache.icons.size() > kPathIconLimit)
        return false;
    for (auto place = cache.order.begin(); place != cache.order.end(); ++place) {
        const auto found = cache.icons.constFind(*place);
        if (found == cache.icons.cend() || found->place != place)
            return false;
    }
    return true;
}

} // namespace wf
