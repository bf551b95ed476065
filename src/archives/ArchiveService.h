#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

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
    /// cbz, cbr, iso and ipa. Any thread.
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
    using StartCompressingScript = std::function<void(const QList<QUrl> &urls, Format format, BrowserState *pane)>;
    using StartExtractingScript = std::function<void(const QUrl &archive, BrowserState *pane)>;
    static void setStartCompressingForTesting(StartCompressingScript script);
    static void setStartExtractingForTesting(StartExtractingScript script);

    /// The archive's name without its archive suffix: ".tar.gz", ".tar.bz2", ".tar.xz" and
    /// ".tar.z" go as a whole (any case), else the last extension. A name that is only a
    /// suffix (".gz") stays as it is. Pure; any thread.
    static QString nameWithoutArchiveExtension(const QUrl &archive);

    /// Extracts `archive` to `destination`, then reloads `pane`, selects what was extracted
    /// when `selectResult`, and ends the archive job of `destination`; on failure it reports
    /// the error, reloads the pane and ends the job.
    static QCoro::Task<> extract(QUrl archive, QUrl destination, platform::UndoManager *undoManager,
                                 QPointer<BrowserState> pane, bool selectResult);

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
