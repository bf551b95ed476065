#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// The places a person pinned in the desktop's file browsers: the shared sidebar bookmarks
/// of GTK applications, "$XDG_CONFIG_HOME/gtk-3.0/bookmarks", and KDE's places,
/// "$XDG_DATA_HOME/user-places.xbel". Read only; Wrenfold never writes those files.
class FinderFavorites
{
public:
    /// One bookmark.
    struct Entry {
        QString name; ///< the bookmark's label, else the last component of its path
        QUrl url;     ///< a file URL, standardized

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    /// "$XDG_CONFIG_HOME/gtk-3.0/bookmarks", read afresh from the environment.
    static QString bookmarksFile();

    /// The bookmarks of a file in file order: one per line "file:///percent-encoded/path" with an
    /// optional label after the first space. Only file URLs of local paths count, and only
    /// those whose path exists; a path on a listed network mount counts as existing without
    /// being touched. A missing or unreadable file gives none. Blocks on disk (small reads
    /// and one stat per bookmark): fine on the GUI thread, which is where the provider
    /// service reads it.
    static QList<Entry> entries(const QString &bookmarksFile = FinderFavorites::bookmarksFile());

    /// The bookmarks a file's text names, before any existence test. Pure.
    static QList<Entry> parse(const QByteArray &text);

    /// "$XDG_DATA_HOME/user-places.xbel", read afresh from the environment.
    static QString kdePlacesFile();

    /// The places of a KDE places file's text in document order, before any existence test:
    /// every `bookmark` element whose "href" is a local file URL, named by its `title` (else
    /// the last component of its path). Places the desktop marks `isSystemItem` (its own
    /// Home, Network, Trash, …) are left out; text that is not XML gives what came before the
    /// fault. Pure.
    static QList<Entry> parseKdePlaces(const QByteArray &text);

    /// The GTK bookmarks, then the KDE places whose URL the GTK file does not hold, with the
    /// same existence test as entries(). Blocks on disk (small reads, one stat per place).
    static QList<Entry> desktopEntries(const QString &gtkFile = FinderFavorites::bookmarksFile(),
                                       const QString &kdeFile = FinderFavorites::kdePlacesFile());
};

} // namespace wf
