#include "sidebar/FinderFavoritesImporter.h"

#include "model/StoredRecord.h"
#include "model/cloud/CloudProvidersService.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UserFolders.h"
#include "sidebar/PinnedItemsService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

using namespace std::chrono_literals;

constexpr auto kChangeDelay = 300ms;

const QString &importedKey()
{
    static const QString key = QString::fromLatin1(FinderFavoritesImporter::kImportedKey);
    return key;
}

bool isStringArray(const QVariant &value)
{
    return storedRecord::stringArray(value).has_value();
}

} // namespace

FinderFavoritesImporter::FinderFavoritesImporter(PinnedItemsService &pins, platform::DefaultsStore *defaults, QString gtkFile,
                                                 QString kdeFile, std::function<void()> afterChange, QObject *parent)
    : QObject(parent)
    , m_pins(pins)
    , m_defaults(defaults)
    , m_usesSharedDefaults(defaults == nullptr)
    , m_gtkFile(std::move(gtkFile))
    , m_kdeFile(std::move(kdeFile))
    , m_afterChange(std::move(afterChange))
{
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeDelay);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        watchFiles();
        readAndImport(true);
    });
}

FinderFavoritesImporter &FinderFavoritesImporter::shared()
{
    static FinderFavoritesImporter *importer =
        new FinderFavoritesImporter(PinnedItemsService::shared(), nullptr, FinderFavorites::bookmarksFile(),
                                    FinderFavorites::kdePlacesFile(), [] { CloudProvidersService::shared().refresh(); });
    return *importer;
}

platform::DefaultsStore &FinderFavoritesImporter::defaults() const
{
    return m_usesSharedDefaults || !m_defaults ? platform::DefaultsStore::shared() : *m_defaults;
}

void FinderFavoritesImporter::start()
{
    if (m_started)
        return;
    m_started = true;
    readAndImport(false);
    m_watcher = new QFileSystemWatcher(this);
    // Editors and the desktop replace these files atomically, which ends a watch on the file
    // itself: a change of either or of its folder waits for the rest, then watches anew.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, &m_changeTimer, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, &m_changeTimer, qOverload<>(&QTimer::start));
    watchFiles();
}

void FinderFavoritesImporter::watchFiles()
{
    if (!m_watcher)
        return;
    QStringList paths;
    for (const QString &file : {m_gtkFile, m_kdeFile})
        paths << file << platform::deletingLastPathComponent(file);
    const QStringList watched = m_watcher->files() + m_watcher->directories();
    QStringList missing;
    for (const QString &path : std::as_const(paths)) {
        if (!watched.contains(path) && !missing.contains(path) && QFileInfo::exists(path))
            missing << path;
    }
    if (!missing.isEmpty())
        m_watcher->addPaths(missing);
}

void FinderFavoritesImporter::readAndImport(bool afterChange)
{
    struct Read {
        QList<FinderFavorites::Entry> entries;
        QHash<QUrl, ItemKind> kinds;
    };
    QFuture<Read> read = platform::ThreadPools::run(platform::ThreadPools::utility(), [gtk = m_gtkFile, kde = m_kdeFile] {
        Read result{FinderFavorites::desktopEntries(gtk, kde), {}};
        for (const FinderFavorites::Entry &entry : std::as_const(result.entries))
            result.kinds.insert(entry.url, itemKind(entry.url));
        return result;
    });
    platform::whenFinished(read, this, [this, afterChange](const Read &result) {
        importNew(result.entries, [&result](const QUrl &url) { return result.kinds.value(url, ItemKind::unreadable); });
        if (afterChange && m_afterChange)
            m_afterChange();
        Q_EMIT imported();
    });
}

QList<QUrl> FinderFavoritesImporter::importNew(const QList<FinderFavorites::Entry> &entries, const ReadKind &readKind)
{
    platform::DefaultsStore &store = defaults();
    const QStringList stored = storedRecord::stringArray(store.value(importedKey())).value_or(QStringList());
    const QSet<QString> loaded(stored.begin(), stored.end());
    QSet<QString> seen = loaded;
    QList<QUrl> pinned;
    for (const FinderFavorites::Entry &entry : entries) {
        const QUrl url = platform::canonicalUrl(entry.url);
        const std::optional<QString> path = platform::localPath(url);
        if (!path)
            continue;
        if (CloudProvidersService::providerKey(entry)) {
            seen << *path;
            continue;
        }
        const ItemKind kind = readKind(url);
        // A favourite that cannot be read now (an unplugged drive) is judged another time.
        if (kind == ItemKind::unreadable)
            continue;
        if (kind == ItemKind::notFolder) {
            seen << *path;
            continue;
        }
        if (seen.contains(*path))
            continue;
        seen << *path;
        if (isDefaultFolder(url) || m_pins.isPinned(url))
            continue;
        m_pins.pin(url);
        pinned << url;
    }
    if (seen != loaded) {
        QStringList sorted(seen.begin(), seen.end());
        sorted.sort();
        storedRecord::writeValue(store, importedKey(), sorted, isStringArray);
    }
    return pinned;
}

FinderFavoritesImporter::ItemKind FinderFavoritesImporter::itemKind(const QUrl &url)
{
    const std::optional<QByteArray> native = platform::nativePath(platform::localPathOrEmpty(url));
    struct statx st {};
    if (!native || native->isEmpty() || ::statx(AT_FDCWD, native->constData(), AT_NO_AUTOMOUNT, STATX_TYPE, &st) != 0)
        return ItemKind::unreadable;
    return S_ISDIR(st.stx_mode) ? ItemKind::plainFolder : ItemKind::notFolder;
}

bool FinderFavoritesImporter::isDefaultFolder(const QUrl &url)
{
    const QString path = platform::localPathOrEmpty(platform::canonicalUrl(url));
    const QString home = platform::homeFolderPath();
    if (path == home || path == u"/" || path == u"/usr/share/applications"
        || path == platform::appendingPathComponent(home, QStringLiteral(".local/share/applications")))
        return true;
    static const QStringList kStandardKeys{QStringLiteral("DESKTOP"), QStringLiteral("DOCUMENTS"), QStringLiteral("DOWNLOAD"),
                                           QStringLiteral("MUSIC"),   QStringLiteral("PICTURES"),  QStringLiteral("VIDEOS"),
                                           QStringLiteral("PUBLICSHARE")};
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (folder.path == path && kStandardKeys.contains(folder.key))
            return true;
    }
    return false;
}

} // namespace wf
