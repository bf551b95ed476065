#pragma once

#include "model/FileItem.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
}

/// The sidebar's pinned items (favourites) and their page, All Favorites: one ordered list for
/// the whole app, kept in the settings as bookmarks with a parallel list of paths.
///
/// GUI thread only. Every change is saved at once, in this order: the sidebar sections are
/// rebuilt, "Wrenfold.sidebarLayoutDidChange" is posted, then both stored arrays are written.
/// pinnedPathsChanged() (when the set of paths changed) and then itemsChanged() are emitted
/// before the save of a change.
///
/// Stored form: "Wrenfold.PinnedItems.v1" is an array of data, one bookmark per entry
/// (model/FileBookmark.h), empty where none could be made; "Wrenfold.PinnedItems.paths.v1"
/// is the entries' paths in the same order. Loading reads them once and writes nothing. A
/// bookmark value that is not an array of data loads as no pins, and is kept under
/// "Wrenfold.PinnedItems.v1.unreadable" before the first save writes over it.
class PinnedItemsService : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.PinnedItems.v1";
    static constexpr char kPathsKey[] = "Wrenfold.PinnedItems.paths.v1";
    static constexpr char kFavoriteScheme[] = "wrenfold-favorite";

    /// Bookmark bytes to the path of their item now, or none.
    using ResolveBookmark = std::function<std::optional<QString>(const QByteArray &bookmark)>;
    /// A path to its bookmark, or none when none can be made.
    using MakeBookmark = std::function<std::optional<QByteArray>(const QString &path)>;
    /// The row of one entry, or none when it cannot be read. Called on the user-initiated pool.
    using ReadItem = std::function<std::optional<FileItem>(const QUrl &url)>;

    /// A service over `defaults` (nullptr: the process's store, looked up at each use), which
    /// loads the stored list at once. Entries missing at load are kept when they lie under
    /// `cloudRoot`, under a media root or on a network mount, where a drive or share may simply
    /// not be there yet.
    PinnedItemsService(platform::DefaultsStore *defaults, ResolveBookmark resolveBookmark, QString cloudRoot,
                       QObject *parent = nullptr);

    /// The page's location, the file URL "/__wrenfold__/Pinned" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();

    /// The shared service, made on first use over the process's settings store. GUI thread.
    static PinnedItemsService &shared();

    /// The rows of the Pinned page, in list order, read on the user-initiated pool from a copy
    /// of the list: an entry that cannot be read but exists gives a minimal row, one whose
    /// target is gone gives none (and stays pinned).
    QFuture<QList<FileItem>> fileItems() const;

    /// Answers fileItems() instead of reading the entries (tests). An empty function goes back
    /// to reading.
    using FileItemsSource = std::function<QFuture<QList<FileItem>>()>;
    void setFileItemsSourceForTesting(FileItemsSource source)
    {
        m_fileItemsSource = std::move(source);
        Q_EMIT itemsChanged();
    }

    /// The pinned items in the person's order, each a canonical URL. GUI thread.
    const QList<QUrl> &items() const { return m_items; }
    /// Whether the URL's canonical path is pinned.
    bool isPinned(const QUrl &url) const;

    /// What pinning `url` pins: a symbolic link's target (a link on a network mount as it stands,
    /// a dangling one as itself), in canonical form. Reads the link: GUI thread for local paths.
    static QUrl pinTarget(const QUrl &url);
    /// Pins `url` in front, a symbolic link as its target (a link on a network mount as it
    /// stands, and a dangling one as itself). An item already pinned changes nothing and
    /// saves nothing.
    void pin(const QUrl &url);
    /// Removes every entry with the URL's canonical path; saves even when none was pinned.
    void unpin(const QUrl &url);
    /// Makes `urls` the pinned items, in order: each in its canonical form, a repeat dropped.
    /// Saves only when the list changed.
    void setItems(const QList<QUrl> &urls);
    /// Moves the entry at `from` to the insertion index `to`, counted in the list before the
    /// move (0 to the count). Does nothing unless both are valid and differ.
    void move(int from, int to);
    /// Moves `source` just before `before`; nothing when either is not pinned.
    void move(const QUrl &source, const QUrl &before);

    /// Saves the list (see the class comment). The operations above call it.
    void save();

    /// "wrenfold-favorite:" and the canonical path, percent-encoded: the drag payload of a
    /// pinned sidebar row. Pure.
    static QUrl favoriteURL(const QUrl &url);
    /// The file URL a favourite URL stands for; none for any other scheme. Pure.
    static std::optional<QUrl> pinnedURL(const QUrl &favoriteURL);

    /// The canonical paths of the pinned items. Observed through pinnedPathsChanged(). GUI thread.
    const QSet<QString> &pinnedPaths() const { return m_pinnedPaths; }
    /// Pins `paths`, sorted (tests that only ask whether a path is pinned).
    void setPinnedPathsForTesting(const QSet<QString> &paths);

    /// The seams to the disk: how a bookmark is made (default: fileBookmark::make) and how an
    /// entry's row is read (default: FileItemReader::fromUrl).
    void setMakeBookmark(MakeBookmark make) { m_makeBookmark = std::move(make); }
    void setReadValues(ReadItem read) { m_readValues = std::move(read); }

Q_SIGNALS:
    void pinnedPathsChanged();
    /// The pinned items changed (fileItems() answers anew); follows every pinnedPathsChanged().
    void itemsChanged();

private:
    platform::DefaultsStore &defaults() const;
    void loadItems();
    /// Takes `items` as the list and announces it; false when nothing changed.
    bool assign(QList<QUrl> items);

    QPointer<platform::DefaultsStore> m_defaults;
    const bool m_usesSharedDefaults;
    const ResolveBookmark m_resolveBookmark;
    const QString m_cloudRoot;
    MakeBookmark m_makeBookmark;
    ReadItem m_readValues;

    QList<QUrl> m_items;
    QSet<QString> m_pinnedPaths;

    FileItemsSource m_fileItemsSource;
};

} // namespace wf
