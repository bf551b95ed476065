#pragma once

#include "archives/ArchiveReader.h"
#include "model/FileItem.h"
#include "model/locations/ArchiveEntryScheme.h"

#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPromise>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace wf {

class ArchiveJob;
class BrowserState;

/// Archives browsed as folders: one index per archive, read once and kept while the file is
/// unchanged, with its password asked for once per archive and run. The cache, the reads it
/// joins and the prompt live on the GUI thread; the registries of nested archives and of
/// extracted copies may be read on any thread.
class ArchiveBrowser
{
public:
    /// Why an archive location could not be shown.
    struct Failure {
        enum class Case {
            unreadable, ///< the archive cannot be read; `detail` may say why
            cancelled,  ///< the person declined to give a password; never shown
            notFound,   ///< the location is not in the archive, or the archive is gone
            writeFailed, ///< an entry could not be written to disk; `detail` says why, in full
            passwordNeeded, ///< a password was needed where nobody may be asked; `detail` says so, in full
        };
        Case kind = Case::unreadable;
        QString detail;

        /// The text a person reads: for unreadable the sentence about the archive, then, when
        /// there is a detail, a blank line and the detail; for the other cases the sentence
        /// about the item that is no longer in the archive; for writeFailed the detail alone.
        QString localizedDescription() const;

        friend bool operator==(const Failure &, const Failure &) = default;
    };

    using Listing = std::expected<QList<FileItem>, Failure>;

    /// The breadcrumb of an archive entry: the trail of the folder holding the archive (for a
    /// nested archive, the trail of the entry it was taken out of, which ends with that entry),
    /// the archive's root entry, then one entry per component inside it (archiveTrail()).
    /// Empty when the URL names no archive. Looks at the disk through splitTrail(): a pane works
    /// it out with its load, off the GUI thread (ArchiveTrails, browser/LocationTrail.h).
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
    /// cbr, iso, ipa, zst, tzst. A dot-file's name ("/a/.zip") has no extension. Pure; any thread.
    static bool hasBrowsableExtension(const QUrl &url);

    /// Whether an item can be browsed as a folder: not a folder, a file URL or an entry URL,
    /// with a browsable extension; a single-file compression (gz, bz2, xz, z, zst) only as the
    /// last part of a ".tar." name ("backup.tar.gz", not "notes.gz"). Names are compared
    /// lower-cased. Pure; any thread.
    static bool canBrowse(const FileItem &item);

    /// The entry URL of `innerPath` inside the archive file `archive` (a file URL); an empty
    /// path gives the archive's root. Pure.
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
    /// The splits a breadcrumb is made of, outermost first: for a nested archive the split of
    /// the entry it came from (and so on outwards), then the URL's own split. Empty when the
    /// URL does not split. Looks at the disk like split(); any thread.
    static QList<Split> splitTrail(const QUrl &entryUrl);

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
    /// folder holding it and the archive file; for the root of a nested archive, the outer
    /// entry's folder and that entry; for every other URL, folders inside an archive included,
    /// nothing. Looks at the disk through split(): off the GUI thread for a path that may be
    /// remote. Any thread.
    static std::optional<RootParent> parent(const QUrl &archiveRoot);

    /// Opens an entry that is a file and returns at once: its read-only view copy
    /// (viewCopies(), an entry of unknown size or of 64 MiB or more as a job in the transfer
    /// queue) is browsed in `pane` when canBrowse() takes it for an archive, recorded as a
    /// nested archive, else opened in its application (ArchiveService::openFile()). Failures
    /// are shown in the open alert, a declined password and a cancelled job show nothing. A
    /// pane closed meanwhile is not touched. While a test's recorder is set, it answers
    /// instead. GUI thread.
    static void open(const FileItem &entry, BrowserState *pane);
    static void setOpenForTesting(std::function<void(const FileItem &, BrowserState *)> recorder);

    /// The shared browser, made on first use. GUI thread.
    static ArchiveBrowser &shared();

    /// The archive entry a file was extracted from, when the archives recorded the
    /// extraction (recordExtractedCopy()); none otherwise. Keyed by the canonical path the
    /// copy was handed out with, so it touches no disk. Any thread.
    static std::optional<QUrl> archiveEntryURL(const QUrl &extracted);
    /// Records that the file `copy` was extracted from the archive entry `entryUrl`. Any thread.
    static void recordExtractedCopy(const QUrl &copy, const QUrl &entryUrl);

    /// The entries of one folder inside an archive; `showHidden` includes dot-entries (marked
    /// hidden). Fails with notFound when the URL does not split or names no folder of the
    /// archive, with cancelled when the person declined a password. Reads the disk on the
    /// user-initiated pool only. The future finishes on any thread: continue it on a context
    /// object. GUI thread.
    QFuture<Listing> items(const QUrl &entryUrl, bool showHidden);

    /// Answers items() instead of reading archives (tests). An empty function goes back to
    /// reading them.
    using ItemsSource = std::function<QFuture<Listing>(const QUrl &entryUrl, bool showHidden)>;
    void setItemsSourceForTesting(ItemsSource source) { m_itemsSource = std::move(source); }

    // ---- The index and passwords -------------------------------------------------------------

    /// The identity of an archive file when it was read: a changed one is read again.
    struct Stamp {
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        quint32 modifiedNanoseconds = 0;
        quint64 inode = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    /// The stamp of the archive file, read with statx; the errno of a failed read. Blocks on
    /// the disk: off the GUI thread. Any thread.
    static std::expected<Stamp, int> stamp(const QUrl &archive);

    /// An index shared, immutable, between the GUI thread and the pool.
    struct Index {
        std::shared_ptr<const ArchiveContents> contents;
        const ArchiveContents &operator*() const { return *contents; }
        const ArchiveContents *operator->() const { return contents.get(); }
    };
    using IndexResult = std::expected<Index, Failure>;
    /// The index of the archive file `archive`: the cached one while the file's stamp is
    /// unchanged, else read (joined with a read of the same archive already running), asking
    /// for its password when it needs one. A file-system error on the archive's status gives
    /// notFound when the archive is gone, else unreadable with the system's text. Nothing
    /// cancels a read once started: a caller that left discards its answer and the cache keeps
    /// it. With `mayAskForPassword` false a read that needs a password fails with
    /// passwordNeeded instead of asking. GUI thread.
    QCoro::Task<IndexResult> index(QUrl archive, bool mayAskForPassword = true);

    /// What an operation that reads `archive` answers: its value, or the reader's error.
    template<typename T>
    using PasswordOperation = std::function<QFuture<std::expected<T, ArchiveReaderError>>(const std::optional<QString> &password)>;
    /// Runs `operation` with the password held for `archive` (or none) until it succeeds or
    /// fails for another reason than a password; each password failure asks the person (or the
    /// test prompt) and runs it again with the answer, which is then held for the rest of the
    /// run. `offered`, when given, is tried before the held one (and held once it worked).
    /// With `mayAsk` false nobody is asked: a password failure gives passwordNeeded. A
    /// declined prompt gives cancelled; reader errors become the browser's failures. GUI thread.
    template<typename T>
    QCoro::Task<std::expected<T, Failure>> withPassword(QUrl archive, PasswordOperation<T> operation,
                                                        std::optional<QString> offered = std::nullopt, bool mayAsk = true);

    /// Asks for the password of `archive`: the answer, or none when the person cancelled or
    /// left the field empty. `wrong` says the last one did not work. GUI thread.
    QCoro::Task<std::optional<QString>> askPassword(QUrl archive, bool wrong);
    /// Answers askPassword() instead of the alert (tests): given the archive and `wrong`, the
    /// password or none. An empty function goes back to the alert.
    using PasswordPrompt = std::function<std::optional<QString>(const QUrl &archive, bool wrong)>;
    static void setPasswordPromptForTesting(PasswordPrompt prompt) { shared().m_passwordPrompt = std::move(prompt); }
    /// Forgets the indexes and passwords of this run (tests).
    void clearForTesting();
    /// Reads indexes with `read` instead of ArchiveReader::read() (tests of what a pane does
    /// with a password question no archive format asks while listing). Empty goes back.
    using IndexRead = std::function<ArchiveReader::Result(const QUrl &archive, const std::optional<QString> &password)>;
    void setIndexReadForTesting(IndexRead read) { m_indexRead = std::move(read); }

    /// The record a pane shows for an entry of `archive`. Pure; any thread.
    static FileItem fileItem(const ArchiveEntry &entry, const QUrl &archive);
    /// The listing of the folder `innerPath` of an index: notFound unless it is the root or a
    /// folder entry; dot-names only with `showHidden`. Pure; any thread.
    static Listing folderItems(const ArchiveContents &contents, const QUrl &archive, const QString &innerPath, bool showHidden);
    /// The browser's failure for a reader error that no password mends. Pure.
    static Failure failureFor(const ArchiveReaderError &error);

    // ---- The temporary area ------------------------------------------------------------------
    // Entries are taken out of archives into the app's cache folder, never /tmp, which every
    // user shares: "Archives" holds one work folder per archive version (its "view" folder the
    // read-only copies for viewing), "Archive Staging" the folders an extraction writes into
    // before its results move into place. Both are private (0700, ours, not links).

    /// "<cache>/Archives", the root of the work folders. Not created. Any thread.
    static QUrl temporaryRoot();
    /// The work folder of the archive file's current version: temporaryRoot() joined with
    /// workFolderKey() of its canonical path and its stamp, so each version gets its own. Not
    /// created. Reads the archive's status; any thread.
    static QUrl workFolder(const QUrl &archive);
    /// The name of a work folder: the 64-bit FNV-1a hash of the UTF-8 of `path`, "|" and
    /// `stamp`'s "size-inode-mtimeSeconds" ("0" without a stamp), in base 36. Pure.
    static QString workFolderKey(const QString &path, const std::optional<Stamp> &stamp);
    /// A new, empty, private folder "<cache>/Archive Staging/<UUID>" (0700); writeFailed when
    /// it cannot be made safely. Touches the disk; any thread.
    static std::expected<QUrl, Failure> makeStagingFolder();
    /// Removes the item at the local URL, a folder with all it holds, never following a link
    /// (a link goes as a link); every error is ignored. Touches the disk; any thread.
    static void removeQuietly(const QUrl &url);
    /// Removes each item directly in temporaryRoot() and in "Archive Staging" last modified
    /// more than `olderThan` ago (an unreadable date counts as long ago): only this user's,
    /// never following a link. A staging folder older than that was left by an extraction that
    /// never ended (a crash). A missing folder is no error. Touches the disk; any thread.
    static void removeStaleTemporaryFiles(std::chrono::seconds olderThan);

    // ---- Taking chosen entries out ---------------------------------------------------------

    /// The inner paths asked of one archive.
    struct ArchiveGroup {
        QUrl archive;
        QStringList innerPaths; ///< in the order asked, repeats kept
        friend bool operator==(const ArchiveGroup &, const ArchiveGroup &) = default;
    };
    /// `urls` grouped by archive, the groups in the order their archives first appear; URLs
    /// that do not split and archive roots are left out. Looks at the disk (split()); any thread.
    static QList<ArchiveGroup> groupedByArchive(const QList<QUrl> &urls);

    /// How extractEntries() runs its passes.
    struct ExtractOptions {
        /// Declared sizes by inner path: each pass refuses before writing when the sizes of
        /// its entries would not fit in the free space.
        QHash<QString, qint64> declaredSizes;
        /// The listed job the passes run in (its progress, Pause and Cancel); none: the
        /// user-initiated pool.
        std::shared_ptr<ArchiveJob> job;
        bool mayAskForPassword = true;
    };
    using Extracted = std::expected<QList<QUrl>, Failure>;
    /// Extracts the entries `paths` of `archive` into numbered batch folders "0", "1", … of
    /// `destination`, each entry under its own name (a folder with its contents), so that equal
    /// last components go to different batches, first fit. One reader pass per batch, each
    /// inside withPassword(); the first failure stops the rest. Answers one URL per requested
    /// path, in order. `readOnly` clears the write bits of files. GUI thread.
    QCoro::Task<Extracted> extractEntries(QStringList paths, QUrl archive, QUrl destination, bool readOnly, ExtractOptions options);

    // ---- Local copies of entries, for viewing ----------------------------------------------

    /// Entries of unknown size or of this size and more are extracted for opening as a job
    /// in the transfer queue.
    static constexpr qint64 kQueuedEntrySize = 64LL * 1024 * 1024;

    /// Read-only local files holding the file entries among `entries` (entry URLs, of one or
    /// several archives; others and archive roots are ignored, folder entries skipped), group
    /// after group in the order the archives first appear. A copy in the archive version's
    /// "view" folder is reused while it is a regular file of the entry's size; the others are
    /// extracted together into a staging folder and moved into place. notFound for an entry the
    /// archive does not hold. With `mayAskForPassword` false nobody is asked: passwordNeeded
    /// instead. While ArchiveExtraction's test script is set, it answers instead. The future
    /// finishes on any thread: continue it on a context. GUI thread.
    QFuture<Extracted> localCopies(const QList<QUrl> &entries, bool mayAskForPassword = true);
    /// localCopies() as a task; with `listLargeInQueue`, an extraction of an entry of unknown
    /// size or of kQueuedEntrySize and more runs as an archive job in the transfer queue.
    QCoro::Task<Extracted> viewCopies(QList<QUrl> entries, bool mayAskForPassword, bool listLargeInQueue);
    /// Whether making a local copy of the entry might ask for a password, from what this run
    /// already knows (no disk is read): false for a URL that is no entry URL and for an
    /// archive whose password was typed; true for an archive not listed yet and an entry its
    /// index lacks; else the entry's encrypted flag. GUI thread.
    bool needsPassword(const QUrl &url) const;
    /// The record of an entry from the indexes this run read (no disk is read): none for a URL
    /// that is no entry URL or an entry no index holds. Its URL is `url`. GUI thread.
    std::optional<FileItem> knownItem(const QUrl &url) const;

    /// What tells whether an entry has a preview before it is extracted: its record and the
    /// first `bytes` of its data (all of a shorter entry), read in one pass that stops there.
    struct EntryHead {
        FileItem item;
        QByteArray bytes;
        QUrl archive; ///< the archive file that holds it
    };
    /// The head of the file entry `url`; none for a folder, an entry the archive lacks, one
    /// that would ask for a password (nobody is asked) and on any failure. GUI thread; the
    /// archive is read on the pool.
    QCoro::Task<std::optional<EntryHead>> entryHead(QUrl url, qint64 bytes);
    /// A read-only local copy of only the head entryHead() read, as long as the entry says (the
    /// rest a hole that reads as zeros): for a preview that reads no further, so that a large
    /// entry is not extracted whole for it. A new "heads/<UUID>" folder of the archive
    /// version's work folder holds it under the entry's name; nothing else reuses it. None when
    /// it cannot be written. GUI thread; the disk work on the pool.
    static QCoro::Task<std::optional<QUrl>> headCopy(EntryHead head);

    // ---- Writable copies, for copying entries out -------------------------------------------

    /// Ordinary writable copies of `entries` (entry URLs; others and archive roots ignored): per
    /// archive a new "copies/<UUID>" folder of its work folder, filled by extractEntries()
    /// (entry modes plus owner read and write), a folder entry with its contents; each copy
    /// recorded with recordExtractedCopy(). Group after group, each in request order; nothing is
    /// reused. A declared total unknown or of kQueuedEntrySize and more is an archive job in the
    /// transfer queue. A failure removes every copies folder this call made. Use it through
    /// ArchiveExtraction::materializeEntries(), which a test's script answers. GUI thread.
    QCoro::Task<Extracted> copies(QList<QUrl> entries);
    /// The password held for `archive` this run, typed or offered; none. GUI thread.
    std::optional<QString> heldPassword(const QUrl &archive) const;
    void setNeedsPasswordForTesting(std::function<bool(const QUrl &)> answer) { m_needsPassword = std::move(answer); }

    // ---- Archives opened from inside other archives; extracting a whole archive --------------

    /// The entry URL a nested archive was taken out of (an archive opened from inside another
    /// one, browsed through a temporary copy), given that copy's file URL; none for any other
    /// file. Keyed by platform::canonicalUrl(), so it touches no disk. Any thread.
    std::optional<QUrl> entryURLForNestedArchive(const QUrl &archive) const;
    /// Registers `archive`, a temporary copy, as taken out of the archive entry `entry`. Any
    /// thread.
    void addNestedArchive(const QUrl &archive, const QUrl &entry);
    /// Forgets every nested archive (tests).
    void clearNestedArchivesForTesting();
    /// Whether the archive the URL lies in is itself a copy taken out of another archive.
    /// Looks at the disk (split()); any thread.
    static bool isInsideNestedArchive(const QUrl &url);

    /// Unpacks the whole archive that `url` lies in next to the archive file
    /// (ArchiveService::startExtracting()), finding the archive off the GUI thread first. Beeps
    /// instead for a URL that is no archive entry, names no archive or lies in a nested archive.
    /// Returns at once; a pane closed meanwhile is not touched. GUI thread.
    static void extractAll(const QUrl &url, BrowserState *pane);
    /// The entry Extract All extracts first to make sure of the password: the smallest encrypted
    /// file, an unknown size counting as 0 (any one of the smallest); none when no file is
    /// encrypted. Pure.
    static std::optional<QString> passwordCheckPath(const ArchiveContents &contents);

private:
    ArchiveBrowser() = default;

    struct Indexed {
        Stamp stamp;
        Index contents;
    };
    /// The entry an index of this run holds for `url`, and the key of its archive.
    struct KnownEntry {
        QString archiveKey;
        const ArchiveEntry *entry = nullptr; ///< null when the index lacks it
    };
    std::optional<KnownEntry> knownEntry(const QUrl &url) const;

    static QString keyOf(const QUrl &archive);
    QCoro::Task<> listFolder(QUrl entryUrl, bool showHidden, std::shared_ptr<QPromise<Listing>> promise);
    QCoro::Task<> settleCopies(QList<QUrl> entries, bool mayAskForPassword, std::shared_ptr<QPromise<Extracted>> promise);
    QCoro::Task<Extracted> viewCopiesOf(ArchiveGroup group, bool mayAskForPassword, bool listLargeInQueue);
    QCoro::Task<> readIndex(QString key, QUrl archive, Stamp stamp, std::shared_ptr<QPromise<IndexResult>> promise,
                            bool mayAskForPassword);

    /// What follows a reader error in withPassword(): a failure to give, or a prompt to show
    /// with the given `wrong`.
    struct PasswordStep {
        std::optional<Failure> failure;
        bool wrong = false;
    };
    PasswordStep afterReaderError(const QString &key, const ArchiveReaderError &error, bool lastSaidWrong) const;
    /// "“name” is protected with a password": the prompt's title, and the failure where
    /// nobody may be asked.
    static QString passwordTitle(const QUrl &archive);

    ItemsSource m_itemsSource;
    std::function<bool(const QUrl &)> m_needsPassword;
    PasswordPrompt m_passwordPrompt;
    IndexRead m_indexRead;
    QHash<QString, Indexed> m_indexes;             // archive key -> last index read
    QHash<QString, QFuture<IndexResult>> m_reading; // archive key -> the read running now
    QHash<QString, QString> m_passwords;           // archive key -> last password typed; memory only
};

template<typename T>
QCoro::Task<std::expected<T, ArchiveBrowser::Failure>> ArchiveBrowser::withPassword(QUrl archive, PasswordOperation<T> operation,
                                                                                    std::optional<QString> offered, bool mayAsk)
{
    const QString key = keyOf(archive);
    bool lastSaidWrong = false;
    for (;;) {
        const auto held = m_passwords.constFind(key);
        const bool offering = offered.has_value();
        const std::optional<QString> password = offering ? std::exchange(offered, std::nullopt)
            : held == m_passwords.cend()                 ? std::nullopt
                                                         : std::optional<QString>(*held);
        QFuture<std::expected<T, ArchiveReaderError>> attempt = operation(password);
        co_await QFuture<void>(attempt);
        if (attempt.isCanceled() || attempt.resultCount() == 0)
            co_return std::unexpected(Failure{Failure::Case::cancelled, {}});
        std::expected<T, ArchiveReaderError> result = attempt.result();
        if (result) {
            if (offering)
                m_passwords.insert(key, *password);
            co_return std::move(*result);
        }
        const PasswordStep step = afterReaderError(key, result.error(), lastSaidWrong || offering);
        if (step.failure)
            co_return std::unexpected(*step.failure);
        // The offered password did not work: the held one, when it is another, before asking.
        if (offering && m_passwords.contains(key) && m_passwords.value(key) != *password) {
            lastSaidWrong = true;
            continue;
        }
        if (!mayAsk)
            co_return std::unexpected(Failure{Failure::Case::passwordNeeded, passwordTitle(archive)});
        QCoro::Task<std::optional<QString>> asking = askPassword(archive, step.wrong);
        const std::optional<QString> answer = co_await asking;
        if (!answer)
            co_return std::unexpected(Failure{Failure::Case::cancelled, {}});
        m_passwords.insert(key, *answer);
        lastSaidWrong = step.wrong;
    }
}

} // namespace wf
