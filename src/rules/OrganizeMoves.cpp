#include "rules/OrganizeMoves.h"

#include "activity/ActivityLog.h"
#include "browser/BrowserState.h"
#include "browser/IslandNotices.h"
#include "operations/FileOperations.h"
#include "operations/TransferUndoStep.h"
#include "platform/DeferredUndoStep.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/UndoManager.h"
#include "rules/RuleStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace wf::OrganizeMoves {

WF_DEFINE_LOG(lcOrganize, "rules.organize")

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(OrganizeService)
};

/// Whether a bucket's subfolder can take its files.
struct Destination {
    bool isFolder = false;
    bool made = false; ///< made now, for this bucket
};

/// A real folder at `path`, made when nothing is there. Never through a link: a name held by a
/// link to another place would send the files out of the folder. Blocks on the disk.
Destination readyDestination(const QString &path)
{
    Destination destination;
    std::optional<unsigned> mode = ruleStore::modeWithoutFollowingLinks(path);
    if (!mode) {
        const std::optional<QByteArray> native = platform::nativePath(path);
        destination.made = native && ::mkdir(native->constData(), 0777) == 0;
        if (!destination.made)
            qCInfo(lcOrganize) << "could not make" << path << std::strerror(errno);
        mode = ruleStore::modeWithoutFollowingLinks(path);
    }
    destination.isFolder = mode && S_ISDIR(*mode);
    return destination;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

/// The files of `group` that are not in `destination` already.
QList<QUrl> filesToMove(const OrganizeService::Group &group, const QString &destination)
{
    QList<QUrl> urls;
    for (const FileItem &item : group.items) {
        const QString path = platform::localPathOrEmpty(item.url);
        if (!path.isEmpty() && platform::canonicalPath(folderOf(path)) != destination)
            urls.append(item.url);
    }
    return urls;
}

/// The one warning after an organize that left files where they were.
void tellUnorganized(const QString &subtitle, const QPointer<BrowserState> &pane, const QUrl &parent)
{
    IslandNotices *notices = IslandNotices::shared();
    if (!notices)
        return;
    IslandNotices::Notice notice;
    notice.id = QUuid::createUuid();
    notice.tone = IslandNotices::Tone::warning;
    notice.symbol = QStringLiteral("exclamationmark.triangle.fill");
    //: Island notice after organizing when some files stayed where they were
    notice.title = Text::tr("Some files weren’t organized");
    notice.subtitle = subtitle;
    notice.autoDismiss = 8;
    notice.state = pane;
    notice.folder = parent;
    notices->show(notice);
}

void tellSkipped(const QStringList &buckets, const QPointer<BrowserState> &pane, const QUrl &parent)
{
    if (buckets.isEmpty())
        return;
    const QString first = platform::displayText(buckets.first());
    QString subtitle;
    if (buckets.size() == 1) {
        //: Organize notice: the bucket's name is held by a file or a link; the name
        subtitle = Text::tr("“%1” isn’t a folder.").arg(first);
    } else {
        //: Organize notice: several buckets' names are held by files or links; the first name and how many more
        subtitle = Text::tr("“%1” and %n more aren’t folders.", nullptr, int(buckets.size() - 1)).arg(first);
    }
    tellUnorganized(subtitle, pane, parent);
}

} // namespace

QString undoActionName()
{
    //: Undo action name for organizing files into folders
    return Text::tr("Organize");
}

QCoro::Task<> apply(QList<OrganizeService::Group> plan, QUrl parent, QPointer<BrowserState> pane,
                    QPointer<platform::UndoManager> undoManager)
{
    const QString parentPath = platform::canonicalPath(platform::localPathOrEmpty(parent));
    if (parentPath.isEmpty() || !parent.isLocalFile()) {
        //: Organize notice: the folder is on a server or a device, where nothing can be moved this way
        tellUnorganized(Text::tr("Only folders on this computer can be organized."), pane, parent);
        co_return;
    }
    // The moves register on a private manager while they wait, so that what the person does
    // in the window meanwhile stays a step of its own.
    std::optional<platform::DeferredUndoStep> deferred;
    if (undoManager)
        deferred.emplace();
    QStringList skipped;
    for (const OrganizeService::Group &group : std::as_const(plan)) {
        const QString target = platform::appendingPathComponent(parentPath, group.bucket);
        const QList<QUrl> urls = filesToMove(group, target);
        if (urls.isEmpty())
            continue;
        // Checked just before this bucket's move: what holds the name now decides.
        QFuture<Destination> checking = platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                                   [target] { return readyDestination(target); });
        const Destination destination = co_await checking;
        if (!destination.isFolder) {
            skipped.append(group.bucket);
            continue;
        }
        const QUrl folder = platform::fileUrl(target);
        platform::UndoManager *registering = deferred ? deferred->manager() : nullptr;
        //: Undo action name for moving items into a folder
        const std::shared_ptr<TransferUndoStep> step = TransferUndoStep::make(registering, Text::tr("Move", "Undo action name"));
        // Its undo takes the folder away again once the files are out of it.
        if (destination.made)
            step->setMadeFolder(folder);
        QCoro::Task<> moving = ActivityLog::grouping([urls, folder, registering, step]() -> QCoro::Task<> {
            QCoro::Task<int> transferring = FileOperations::transfer(urls, folder, registering, FileTransferKind::copy, step);
            co_await std::move(transferring);
        });
        co_await std::move(moving);
        step->seal();
    }
    if (deferred && undoManager)
        deferred->commit(undoManager.data(), undoActionName());
    tellSkipped(skipped, pane, parent);
    if (pane)
        pane->reload();
}

} // namespace wf::OrganizeMoves
