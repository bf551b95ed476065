#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
}

/// Making and unpacking archives. GUI thread unless a member says otherwise.
// TODO(stand-in): compressing, extraction and copying entries out are recorders that tests
// script; without a script they log and make nothing.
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

    /// Starts compressing `urls` into an archive of `format` beside them and returns at once;
    /// beeps for items of the mail client's storage. Reports its own failures.
    static void startCompressing(const QList<QUrl> &urls, Format format, BrowserState *pane);
    /// Starts extracting `archive` into a folder beside it named after it without its archive
    /// suffix and returns at once; beeps for an archive of the mail client's storage. Reports
    /// its own failures.
    static void startExtracting(const QUrl &archive, BrowserState *pane);
    /// Whether startExtracting() can unpack anything; what offers it is disabled until then.
    // TODO(stand-in): true once extraction is built; only a test's script can extract today
    static bool canStartExtracting();
    /// Whether startCompressing() can make anything; what offers it is disabled until then.
    // TODO(stand-in): true once compressing is built; only a test's script can compress today
    static bool canStartCompressing();
    using StartCompressingScript = std::function<void(const QList<QUrl> &urls, Format format, BrowserState *pane)>;
    using StartExtractingScript = std::function<void(const QUrl &archive, BrowserState *pane)>;
    static void setStartCompressingForTesting(StartCompressingScript script);
    static void setStartExtractingForTesting(StartExtractingScript script);

    /// The archive's name without its archive suffix: ".tar.gz", ".tar.bz2", ".tar.xz" and
    /// ".tar.z" go as a whole (any case), else the last extension. A name that is only a
    /// suffix (".gz") stays as it is. Pure; any thread.
    static QString nameWithoutArchiveExtension(const QUrl &archive);

    /// Extracts `archive` to `destination` (empty: the folder beside it named after it without
    /// its archive suffix), then reloads `pane`, selects what was extracted when
    /// `selectResult`, and ends the archive job of `destination`; on failure it reports the
    /// error, reloads the pane and ends the job. Answers what it made, or why it made nothing.
    // TODO(stand-in): real extraction (the archives subsystem); a test's script extracts, and
    // the answer is the folder the script made, else a failure.
    static QCoro::Task<std::expected<QUrl, QString>> extract(QUrl archive, QUrl destination, platform::UndoManager *undoManager,
                                                             QPointer<BrowserState> pane, bool selectResult);

    /// Where an archive of `url` in `format` goes: "<name>.zip" beside the item, else
    /// "<name> 2.zip", "<name> 3.zip", … whichever is free (no link followed). Fails for a URL
    /// that is not a local item. Blocks on the disk of the item's folder.
    static std::expected<QUrl, QString> archiveURL(const QUrl &url, Format format);
    /// Compresses `urls` into the archive `into` of `format`, records the activity entry and
    /// registers its undo with `undoManager`; answers the archive's URL, or why it made nothing.
    // TODO(stand-in): real compressing (the archives subsystem); a test's script answers, and
    // without one it fails and makes nothing.
    static QCoro::Task<std::expected<QUrl, QString>> compress(QList<QUrl> urls, Format format, QUrl into,
                                                              platform::UndoManager *undoManager);
    using CompressScript = std::function<std::expected<QUrl, QString>(const QList<QUrl> &urls, Format format, const QUrl &into,
                                                                      platform::UndoManager *undoManager)>;
    static void setCompressForTesting(CompressScript script);

    using ExtractScript = std::function<void(const QUrl &archive, const QUrl &destination,
                                             platform::UndoManager *undoManager, BrowserState *pane, bool selectResult)>;
    static void setExtractForTesting(ExtractScript script);
};

/// Extracts the archive entries `entries` into `folder` as one activity group; beeps when
/// there is nothing to copy or the folder is no local folder. GUI thread.
QCoro::Task<> copyArchiveEntries(QList<QUrl> entries, QUrl folder, platform::UndoManager *undoManager);
using CopyArchiveEntriesScript = std::function<void(const QList<QUrl> &, const QUrl &, platform::UndoManager *)>;
void setCopyArchiveEntriesForTesting(CopyArchiveEntriesScript script);

} // namespace wf
