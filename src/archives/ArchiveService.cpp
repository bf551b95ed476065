#include "archives/ArchiveService.h"

#include "archives/ArchiveJobTracker.h"
#include "browser/BrowserState.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace wf {

WF_DEFINE_LOG(lcArchives, "archives")

QString ArchiveService::nameWithoutArchiveExtension(const QUrl &archive)
{
    const QString name = platform::urlFileName(archive); // the exact name: the destination is made from it
    const QString lower = name.toLower();
    for (const QLatin1StringView suffix : {QLatin1StringView(".tar.gz"), QLatin1StringView(".tar.bz2"),
                                           QLatin1StringView(".tar.xz"), QLatin1StringView(".tar.z")}) {
        if (lower.endsWith(suffix) && lower.size() > suffix.size())
            return name.left(name.size() - suffix.size());
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

namespace {
ArchiveService::ExtractScript &extractScript()
{
    static ArchiveService::ExtractScript script;
    return script;
}
CopyArchiveEntriesScript &copyScript()
{
    static CopyArchiveEntriesScript script;
    return script;
}
} // namespace

QCoro::Task<> ArchiveService::extract(QUrl archive, QUrl destination, platform::UndoManager *undoManager,
                                      QPointer<BrowserState> pane, bool selectResult)
{
    if (extractScript()) {
        extractScript()(archive, destination, undoManager, pane.data(), selectResult);
        co_return;
    }
    qCWarning(lcArchives) << "extracting is not built yet:" << archive;
    if (pane)
        pane->reload();
    ArchiveJobTracker::shared().end(destination);
    co_return;
}

void ArchiveService::setExtractForTesting(ExtractScript script)
{
    extractScript() = std::move(script);
}

QCoro::Task<> copyArchiveEntries(QList<QUrl> entries, QUrl folder, platform::UndoManager *undoManager)
{
    if (entries.isEmpty() || !platform::localPath(folder)) {
        platform::beep();
        co_return;
    }
    if (copyScript())
        copyScript()(entries, folder, undoManager);
    else
        qCWarning(lcArchives) << "copying out of archives is not built yet:" << entries.size() << "entries";
    co_return;
}

void setCopyArchiveEntriesForTesting(CopyArchiveEntriesScript script)
{
    copyScript() = std::move(script);
}

} // namespace wf
