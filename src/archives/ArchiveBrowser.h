#pragma once

#include "model/FileItem.h"
#include "model/locations/ArchiveEntryScheme.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

namespace wf {

class BrowserState;

/// Archives browsed as folders.
// TODO(stand-in): the index and the listing; the browser itself comes with the archives.
class ArchiveBrowser
{
public:
    /// Why an archive location could not be shown.
    struct Failure {
        enum class Case {
            unreadable, ///< the archive cannot be read; `detail` may say why
            cancelled,  ///< the person declined to give a password; never shown
            notFound,   ///< the location is not in the archive, or the archive is gone
        };
        Case kind = Case::unreadable;
        QString detail;

        /// The text a person reads: for unreadable the sentence about the archive, then, when
        /// there is a detail, a blank line and the detail; for the other cases the sentence
        /// about the item that is no longer in the archive.
        QString localizedDescription() const;

        friend bool operator==(const Failure &, const Failure &) = default;
    };

    using Listing = std::expected<QList<FileItem>, Failure>;

    /// The breadcrumb of an archive entry: the trail of the folder holding the archive, the
    /// archive's root entry, then one entry per component inside it (archiveTrail()). Empty
    /// when the URL names no archive. Looks at the disk through split(): a pane works it out
    /// with its load, off the GUI thread (ArchiveTrails, browser/LocationTrail.h).
    // TODO(stand-in): an archive opened from inside another archive has the trail of its
    // temporary copy, not the outer archive's.
    static QList<QUrl> breadcrumbTrail(const QUrl &entryUrl);
    /// Installs what the file model asks of the archive browser: the breadcrumb trail of an
    /// entry (setArchiveTrailSource()). Called once at start (AppMain).
    static void installFileModelHooks();

    /// The form of a location that path rules can compare: an entry URL (scheme
    /// "wrenfold-archive") becomes the file URL of the same decoded path, the archive's path
    /// followed by the path inside it; any other URL comes back as it is. Pure; any thread.
    static QUrl pathURL(const QUrl &url);

    /// Whether the URL names an entry inside an archive (scheme "wrenfold-archive"). Pure.
    static bool isEntryURL(const QUrl &url);

    /// Whether the URL's path extension, lower-cased, is one the browser opens as a folder:
    /// zip, 7z, rar, tar, gz, tgz, bz2, tbz, tbz2, xz, txz, z, cpio, xar, pax, jar, war, cbz,
    /// cbr, iso, ipa. A dot-file's name ("/a/.zip") has no extension. Pure; any thread.
    static bool hasBrowsableExtension(const QUrl &url);

    /// Whether an item can be browsed as a folder: not a folder, a file URL or an entry URL,
    /// with a browsable extension; a single-file compression (gz, bz2, xz, z) only as the last
    /// part of a ".tar." name ("backup.tar.gz", not "notes.gz"). Names are compared
    /// lower-cased. Pure; any thread.
    static bool canBrowse(const FileItem &item);

    /// The entry URL of `innerPath` inside the archive file `archive` (a file URL); an empty
    /// path gives the archive's root. Pure.
    // TODO(stand-in): an archive taken out of another archive to be browsed is not traced
    // back to its outer archive.
    static QUrl entryURL(const QUrl &archive, const QString &innerPath);

    /// An entry URL taken apart: the archive file and the path inside it ("" for the root).
    struct Split {
        QUrl archive;      ///< canonical file URL
        QString innerPath; ///< components joined by "/", no leading or trailing "/"
        friend bool operator==(const Split &, const Split &) = default;
    };
    /// Where the archive ends in an entry URL, found on disk since the URL does not mark it:
    /// from the full decoded path upwards, the first path at which something exists is the
    /// archive, unless it is a folder (then nothing). "/" is never an archive; a URL of
    /// another scheme gives nothing. Looks at the disk (a status read per path tried, through
    /// platform::FileSystemCalls): off the GUI thread for a path that may be remote.
    static std::optional<Split> split(const QUrl &url);

    // ---- Typed paths -----------------------------------------------------------------------

    /// Where a path typed into the address bar leads inside archives: an existing file that
    /// canBrowse() accepts gives its archive root; a missing path below such a file (of a
    /// browsable extension) gives that entry, whether or not the archive holds it (the listing
    /// tells). An existing folder, any other file, a path that is not absolute and a missing
    /// path under no archive give nothing. On a network mount the name alone decides, with
    /// nothing read: a name canBrowse() accepts gives its archive root. Reads the status of the
    /// path and, when missing, of its ancestors (split()), never on a network mount.
    static std::optional<QUrl> location(const QString &typedPath);

    /// Where Up leads from the root of a browsed archive: the folder holding the archive, and
    /// the archive file to select there.
    struct RootParent {
        QUrl folder;
        QUrl item;
        friend bool operator==(const RootParent &, const RootParent &) = default;
    };
    /// For the root of an archive (an entry URL that splits with an empty inner path), the
    /// folder holding it and the archive file; for every other URL, folders inside an archive
    /// included, nothing. Looks at the disk through split(): off the GUI thread for a path
    /// that may be remote.
    // TODO(stand-in): an archive extracted from another archive to be browsed goes up into
    // the outer archive's folder, with its entry there selected.
    static std::optional<RootParent> parent(const QUrl &archiveRoot);

    /// Opens an entry that is a file: extracts it to a temporary file, then browses it when it
    /// is an archive itself, else opens it with its application. Failures are shown by the
    /// browser. GUI thread.
    // TODO(stand-in): extracting the entry; the call is only handed to a test's recorder.
    static void open(const FileItem &entry, BrowserState *pane);
    static void setOpenForTesting(std::function<void(const FileItem &, BrowserState *)> recorder);

    /// The shared browser, made on first use. GUI thread.
    static ArchiveBrowser &shared();

    /// The archive entry a file was extracted from, when the archives recorded the
    /// extraction; none otherwise. GUI thread.
    // TODO(stand-in): the record of extracted files; answers none and reads nothing. Its
    // look-up resolves links in the path, which must stay off the GUI thread for a path on a
    // network mount.
    static std::optional<QUrl> archiveEntryURL(const QUrl &extracted);

    /// The entries of one folder inside an archive; `showHidden` includes dot-entries. The
    /// future finishes on any thread: continue it on a context object.
    // TODO(stand-in): reading the archive's index; until then every archive is empty.
    QFuture<Listing> items(const QUrl &entryUrl, bool showHidden);

    /// Answers items() instead of the stand-in's empty listing (tests). An empty function
    /// goes back to it.
    using ItemsSource = std::function<QFuture<Listing>(const QUrl &entryUrl, bool showHidden)>;
    void setItemsSourceForTesting(ItemsSource source) { m_itemsSource = std::move(source); }

    // ---- Local copies of entries, for previews ----------------------------------------------

    /// Local files holding `entries` (entry URLs, of one or several archives), in the order
    /// given. Fails when an entry is missing or cannot be extracted; with the cancelled case
    /// when the work is cancelled. The future finishes on any thread: continue it on a context.
    // TODO(stand-in): extraction into the browser's temporary folders and the reuse of an
    // earlier extraction; answered by the same test script as
    // ArchiveExtraction::materializeEntries(), else it fails as that does.
    QFuture<std::expected<QList<QUrl>, Failure>> localCopies(const QList<QUrl> &entries);
    /// Whether previewing the entry would need a password the browser does not hold: false for
    /// a URL that names no archive entry.
    // TODO(stand-in): archive passwords and the index's encrypted flags; false unless a test
    // set an answer.
    bool needsPassword(const QUrl &url) const;
    void setNeedsPasswordForTesting(std::function<bool(const QUrl &)> answer) { m_needsPassword = std::move(answer); }

    // ---- Archives opened from inside other archives; extracting a whole archive --------------

    /// The entry URL a nested archive was taken out of (an archive opened from inside another
    /// one, browsed through a temporary copy), given that copy's file URL; none for any other
    /// file. GUI thread.
    // TODO(stand-in): opening an entry that is an archive registers nothing yet (open() is a
    // recorder): only tests add nested archives.
    std::optional<QUrl> entryURLForNestedArchive(const QUrl &archive) const;
    /// Registers `archive`, a temporary copy, as taken out of the archive entry `entry`.
    void addNestedArchive(const QUrl &archive, const QUrl &entry);
    /// Forgets every nested archive (tests).
    void clearNestedArchivesForTesting() { m_nestedArchives.clear(); }

    /// Unpacks the whole archive that `url` lies in next to the archive file
    /// (ArchiveService::startExtracting()), finding the archive off the GUI thread first. Beeps
    /// instead for a URL that is no archive entry, names no archive or lies in a nested archive.
    /// Returns at once; a pane closed meanwhile is not touched. GUI thread.
    static void extractAll(const QUrl &url, BrowserState *pane);

    /// Removes the app's temporary extractions last changed more than `olderThan` ago. Touches
    /// only the file system; any thread.
    // TODO(stand-in): the extractions; until they exist the call is only recorded.
    void removeStaleTemporaryFiles(std::chrono::seconds olderThan);

private:
    ArchiveBrowser() = default;

    ItemsSource m_itemsSource;
    std::function<bool(const QUrl &)> m_needsPassword;
    QHash<QUrl, QUrl> m_nestedArchives; // canonical archive copy -> entry it came from
};

} // namespace wf
