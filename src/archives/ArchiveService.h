#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include "archives/ArchiveError.h"
#include "platform/CancelToken.h"
#include "platform/PosixError.h"

#include <expected>
#include <functional>
#include <optional>

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
}

/// Making and unpacking archives. GUI thread unless a member says otherwise.
class ArchiveService
{
public:
    /// The formats an archive is made in: ZIP, and those the menus' "Other Formats" offer.
    enum class Format { zip, sevenZip, tarGz, tarXz };

    /// The lower-case extensions that name archives, in one list for every question about
    /// them: zip, 7z, rar, tar, gz, tgz, bz2, tbz, tbz2, xz, txz, z, cpio, xar, pax, jar, war,
    /// cbz, cbr, iso, ipa, zst and tzst. Any thread.
    static const QStringList &archiveExtensions();
    /// Whether the last extension of the URL's name, in any letter case, is one of
    /// archiveExtensions(); a dot-file's name has none. Pure; any thread.
    static bool hasArchiveExtension(const QUrl &url);
    /// The same for a file's name as a listing read it, without building a path or a
    /// lower-cased copy: the list view asks it of every row. Pure; any thread.
    static bool nameHasArchiveExtension(QStringView name);

    /// Starts compressing `urls` into an archive of `format` beside them and returns at once:
    /// a placeholder row for the coming archive in `pane`, then the pane reloaded with the
    /// archive alone selected; beeps for items of the mail client's storage. Reports its own
    /// failures in the alert. Its undo goes to `undoManager`, else to the pane's key window's
    /// (a command from the menu bar names its window's: the menu has the focus).
    static void startCompressing(const QList<QUrl> &urls, Format format, BrowserState *pane,
                                 platform::UndoManager *undoManager = nullptr);
    /// Shows the warning "Couldn’t compress the archive" (or "Couldn’t extract the archive")
    /// with the error's text; a cancellation shows nothing.
    static void presentError(const ArchiveError &error, bool compressing);
    /// Starts extracting `archive` beside itself and returns at once: a placeholder row named
    /// after it without its archive suffix in `pane`, then the pane flow of extract() (what
    /// came out selected when `selectResult`). Beeps for an archive of the mail client's
    /// storage and for a name that leaves nothing to name its contents ("..gz"). `password`,
    /// when given, is tried first. Its undo goes to `undoManager`, else to the pane's key
    /// window's (a command from the menu bar names its window's: the menu has the focus).
    static void startExtracting(const QUrl &archive, BrowserState *pane, bool selectResult = true,
                                std::optional<QString> password = std::nullopt, platform::UndoManager *undoManager = nullptr);
    /// Whether startExtracting() can unpack anything: always.
    static bool canStartExtracting();
    /// Whether startCompressing() can make anything: always.
    static bool canStartCompressing();
    using StartCompressingScript = std::function<void(const QList<QUrl> &urls, Format format, BrowserState *pane)>;
    using StartExtractingScript = std::function<void(const QUrl &archive, BrowserState *pane)>;
    static void setStartCompressingForTesting(StartCompressingScript script);
    static void setStartExtractingForTesting(StartExtractingScript script);

    /// The archive's name without its archive suffix: ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.z"
    /// and ".tar.zst" go as a whole (any case), else the last extension. A name that is only a
    /// suffix (".gz") stays as it is. Pure; any thread.
    static QString nameWithoutArchiveExtension(const QUrl &archive);

    /// The pane's flow once its placeholder for `destination` (the expected output) is in:
    /// extractArchive() (asking for a password when one is needed), then reloads `pane`,
    /// selects exactly what came out when `selectResult`, shows a failure in the archive alert
    /// (nothing for a cancel), and ends the archive job of `destination` whatever the result
    /// was named. Answers what came out, or the error's text. While a test's script is set, it
    /// answers instead: the folder the script made, else a failure.
    static QCoro::Task<std::expected<QUrl, QString>> extract(QUrl archive, QUrl destination, platform::UndoManager *undoManager,
                                                             BrowserState *pane, bool selectResult,
                                                             std::optional<QString> password = std::nullopt);

    /// Extracts the local archive `archive` beside itself as an archive job: with the safe
    /// extractor into a hidden work folder there, then a lone top-level item moves beside the
    /// archive under its own name, several (or none) go in a folder named after the archive
    /// without its suffix, each under a free name (" copy", " copy 2", …), never over
    /// anything. A lone compressed file ("notes.txt.gz") comes out under its name without the
    /// last extension. An encrypted archive takes `password`, the one held for it, else asks
    /// when `mayAskForPassword` (the rules never ask). On success one `extract` activity entry
    /// and, with `undoManager`, the undo "Extract" that moves the result to the Trash; a failure
    /// or cancel leaves only the archive. The island's Retry calls `retry`, else extracts again.
    /// GUI thread.
    static QCoro::Task<std::expected<QUrl, ArchiveError>> extractArchive(QUrl archive, std::optional<QString> password,
                                                                         platform::UndoManager *undoManager, bool mayAskForPassword,
                                                                         std::function<void()> retry = {});

    /// The lower-case extensions of files that are compressed already: a zip of nothing else
    /// stores its entries as they are. Any thread.
    static const QSet<QString> &alreadyCompressedExtensions();

    /// Where an archive of `items` (of one folder) in `format` goes: the single item's whole
    /// name, or for several the first name in the Finder-like order without its extension,
    /// then ".zip", ".7z", ".tar.gz" or ".tar.xz", else "<base> 2.<ext>", "<base> 3.<ext>", …
    /// whichever is free (a dangling link holds its name). nothingToCompress for no items,
    /// remoteUnsupported for one that is not a local file, mixedParents for items of several
    /// folders. Blocks on the disk of the items' folder.
    static std::expected<QUrl, ArchiveError> archiveURL(const QList<QUrl> &items, Format format);

    /// What a compression reports and asks while it runs; every member may be empty.
    struct CompressHooks {
        std::function<void(qint64 bytesRead)> progress; ///< after every chunk read from the items
        std::function<void()> pausePoint;              ///< before each entry and after each chunk
        platform::CancelToken cancel;                  ///< checked at the same points
    };
    /// Writes the archive of `items` (local items of one folder) in `format` with libarchive's
    /// writer into a hidden work folder beside `destination`, walking the items without
    /// following links (links are stored as links; pipes, sockets and devices are left out),
    /// flushes it and moves it to `destination`, or to the next free name when that was taken
    /// meanwhile. Answers where it landed. The work folder is removed in every case.
    /// Synchronous: blocks on the disk; any thread.
    static std::expected<QUrl, ArchiveError> writeArchive(const QList<QUrl> &items, Format format, const QUrl &destination,
                                                          const CompressHooks &hooks = {});

    /// Compresses `urls` into the archive `into` of `format` off the GUI thread, records the
    /// activity entry and, with `undoManager` and the trash hook installed, the undo step
    /// "Compress" that moves the archive to the Trash; answers the archive's URL as it landed,
    /// or why it made nothing. A destination in mail storage fails at once. The job is listed
    /// in the transfer queue with progress, pause, cancel and retry (ArchiveJob).
    static QCoro::Task<std::expected<QUrl, ArchiveError>> compress(QList<QUrl> urls, Format format, QUrl into,
                                                                   platform::UndoManager *undoManager);
    /// Moves `urls` to the Trash as one undoable step named `actionName` (the file operations'
    /// moveToTrash()), for the undo of a compression.
    using TrashHook = std::function<void(const QList<QUrl> &urls, platform::UndoManager *undoManager, const QString &actionName)>;
    /// Installed by the file operations at start, with the object undo steps are registered
    /// on; none (the default) registers no undo.
    static void setTrashHook(QObject *undoTarget, TrashHook hook);
    /// With `undoManager` and the trash hook installed, registers the undo step `actionName`
    /// that moves `result` to the Trash (whose redo brings it back). GUI thread.
    static void registerUndoToTrash(const QUrl &result, platform::UndoManager *undoManager, const QString &actionName);
    /// The free place for `name` in `folder` as the file operations choose one ("name copy",
    /// "name copy 2", …); the file operations install it at start. Without it, `name` itself
    /// while nothing holds it, else EEXIST. Any thread; blocks on the disk.
    static std::expected<QUrl, platform::PosixError> uniqueDestination(const QString &name, const QUrl &folder);
    using UniqueDestinationHook = std::function<std::expected<QUrl, platform::PosixError>(const QString &name, const QUrl &folder)>;
    static void setUniqueDestinationHook(UniqueDestinationHook hook);
    /// Opens the local file `url` in its default application (the file operations' open()),
    /// for a copy taken out of an archive. Without the hook, installed by the file operations
    /// at start, nothing opens and a warning is logged. GUI thread.
    static void openFile(const QUrl &url);
    using OpenFileHook = std::function<void(const QUrl &url)>;
    static void setOpenFileHook(OpenFileHook hook);
    /// Copies the local items `urls` into `folder` as the file operations' copy() does (undo
    /// "Copy", collisions asked about, the transfer queue); answers how many were placed at
    /// once. The file operations install it at start; without it nothing is copied.
    using CopyHook = std::function<QCoro::Task<int>(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager)>;
    static void setCopyHook(CopyHook hook);
    static QCoro::Task<int> copyFiles(QList<QUrl> urls, QUrl folder, platform::UndoManager *undoManager);
    using CompressScript = std::function<std::expected<QUrl, ArchiveError>(const QList<QUrl> &urls, Format format, const QUrl &into,
                                                                           platform::UndoManager *undoManager)>;
    static void setCompressForTesting(CompressScript script);

    using ExtractScript = std::function<void(const QUrl &archive, const QUrl &destination,
                                             platform::UndoManager *undoManager, BrowserState *pane, bool selectResult)>;
    static void setExtractForTesting(ExtractScript script);
};

/// Copies the archive entries `entries` into `folder`: their writable copies
/// (ArchiveExtraction::materializeEntries()) go through the file operations' copy as one
/// activity group. Beeps, answering false, when there is nothing to copy or the folder is no
/// local folder; a failure shows the open alert with the first entry's name (nothing for a
/// declined password), false. Answers whether the copies were handed to the copy. While a
/// test's script is set, it is called instead and the answer is true. GUI thread.
QCoro::Task<bool> copyArchiveEntries(QList<QUrl> entries, QUrl folder, platform::UndoManager *undoManager);
/// The writable copies of `entries`, for a receiver that copies them itself: an empty list
/// without a beep for no entries, and after a failure, which shows the open alert. GUI thread.
QCoro::Task<QList<QUrl>> copiesOfArchiveEntries(QList<QUrl> entries);
using CopyArchiveEntriesScript = std::function<void(const QList<QUrl> &, const QUrl &, platform::UndoManager *)>;
void setCopyArchiveEntriesForTesting(CopyArchiveEntriesScript script);

} // namespace wf
