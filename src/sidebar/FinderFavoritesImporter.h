#pragma once

#include "model/cloud/FinderFavorites.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <functional>

class QFileSystemWatcher;

namespace wf {

namespace platform {
class DefaultsStore;
}
class PinnedItemsService;

/// Brings the folders the person bookmarked in the desktop's file browsers (GTK bookmarks, KDE
/// places) into the pinned items, once per folder, and keeps doing so while the app runs.
///
/// Every favourite seen is remembered by path under "Wrenfold.FinderFavorites.imported.v1"
/// (a sorted array of canonical paths, written only when it changed), so a folder the person
/// unpins here is never pinned again, and favourites that should not become pins (cloud
/// providers, files, standard locations) are passed over for good. A favourite that cannot be
/// read now (a drive not plugged in) is not remembered: it is judged when it can be read.
///
/// GUI thread; the favourites and their kinds are read on the utility pool.
class FinderFavoritesImporter : public QObject
{
    Q_OBJECT
public:
    static constexpr char kImportedKey[] = "Wrenfold.FinderFavorites.imported.v1";

    /// What a favourite is on the disk: a directory (by statx, links followed), anything else,
    /// or unknown for now.
    enum class ItemKind { plainFolder, notFolder, unreadable };
    using ReadKind = std::function<ItemKind(const QUrl &url)>;

    /// An importer pinning into `pins`, remembering in `defaults` (nullptr: the process's store,
    /// looked up at each use), reading the given favourites files, and calling `afterChange`
    /// after each import that a change of those files started.
    FinderFavoritesImporter(PinnedItemsService &pins, platform::DefaultsStore *defaults, QString gtkFile, QString kdeFile,
                            std::function<void()> afterChange, QObject *parent = nullptr);

    /// The importer over the shared pinned items and the person's files; after a change it
    /// asks the cloud providers to refresh, since they are found among these favourites too.
    static FinderFavoritesImporter &shared();

    /// Once: reads the favourites and imports them, then watches both files (and their
    /// folders, since editors replace files) and imports again 0.3 s after a change.
    void start();

    /// Imports these favourites, in order, and answers the URLs it pinned (each goes in front,
    /// so they end up in the reverse of this order). Reads the disk through `readKind`.
    QList<QUrl> importNew(const QList<FinderFavorites::Entry> &entries, const ReadKind &readKind = itemKind);

    /// statx of the URL's path. Blocks on disk.
    static ItemKind itemKind(const QUrl &url);
    /// The home folder, its XDG user folders for the desktop, documents, downloads, music,
    /// pictures, videos and public share, the application folders and "/".
    static bool isDefaultFolder(const QUrl &url);

Q_SIGNALS:
    /// An import ended (tests wait on it).
    void imported();

private:
    platform::DefaultsStore &defaults() const;
    /// Reads the favourites and their kinds on the pool, then imports on the GUI thread.
    void readAndImport(bool afterChange);
    void watchFiles();

    PinnedItemsService &m_pins;
    QPointer<platform::DefaultsStore> m_defaults;
    const bool m_usesSharedDefaults;
    const QString m_gtkFile;
    const QString m_kdeFile;
    const std::function<void()> m_afterChange;
    bool m_started = false;
    QFileSystemWatcher *m_watcher = nullptr;
    QTimer m_changeTimer;
};

} // namespace wf
