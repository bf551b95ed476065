#pragma once

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>

namespace wf {

class BrowserState;

namespace platform {
class UndoManager;
}

/// Making and unpacking archives. GUI thread unless a member says otherwise.
// TODO(stand-in): extraction and copying entries out are recorders that tests script; without
// a script they log and extract nothing.
class ArchiveService
{
public:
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
