#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

class QIODevice;

namespace wf {

/// The desktop's list of recently used files ("recently-used.xbel", written by GTK and KDE
/// programs): the one reader of it, shared by the Recents list, the folder survey and the
/// Activity tab.
///
/// A read stats the file and parses it again only when its identity, size or modification
/// time changed since the last read of that path, so a caller polling every few seconds pays
/// one stat. A file changed within the last second is parsed again on the next read as well:
/// two writes inside one tick of the file system's clock leave the same modification time.
/// Any thread.
class RecentlyUsedList
{
public:
    /// One "file:" bookmark.
    struct Bookmark {
        QUrl url;
        QDateTime lastUsed;        ///< the later of "visited" and "modified"; invalid when neither reads
        QList<QDateTime> useDates; ///< the "modified" stamps of its applications, in file order
        friend bool operator==(const Bookmark &, const Bookmark &) = default;
    };
    using Bookmarks = std::shared_ptr<const QList<Bookmark>>;

    /// A file larger than this is not read at all.
    static constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

    /// "$XDG_DATA_HOME/recently-used.xbel" (the home folder's ".local/share" without it).
    static QString defaultPath();

    /// The "file:" bookmarks of an XBEL document (the children of its <xbel> root), in
    /// document order, read from the bytes by the reader's own scanner: an XML tokenizer that
    /// builds every text between the tags costs twice as much on a list of megabytes. Anything
    /// else (other schemes, bookmarks without "href", a bookmark the text stops inside) is
    /// skipped, and a break in the XML rules ends the read: what came before it is kept. Pure.
    static QList<Bookmark> parse(QIODevice &device);

    /// The bookmarks of the file at `path`: empty when it is missing, unreadable or above
    /// kMaxBytes. Never null. Blocks on the disk when the file changed. Keep the pointer while
    /// walking the list: a read on another thread may replace the cached one at any time.
    static Bookmarks read(const QString &path = defaultPath());

    /// How many times read() has parsed a file in this process (tests and benchmarks).
    static quint64 parseCount();
    /// Forgets every remembered file, so that the next read parses (benchmarks).
    static void forgetAll();
};

} // namespace wf
