// Put Back and the put-back memory: where each trashed item came from is its own info file in
// the Trash, so two items of one name in two Trash folders each keep their way back.

#include "operations/PutBack.h"

#include "activity/ActivityContext.h"
#include "activity/ActivityLog.h"
#include "model/BulkDirectoryReader.h"
#include "model/FileItemReader.h"
#include "model/FolderViewStore.h"
#include "operations/FailureNotice.h"
#include "operations/FileOperations.h"
#include "operations/RenameToFreeName.h"
#include "operations/TrashFolders.h"
#include "operations/UndoSentinel.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/Trash.h"
#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <QCoro/QCoroFuture>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace wf {

WF_DEFINE_LOG(lcPutBack, "putback")

namespace {

std::function<void(const QString &, const QString &)> &beforeMoveHook()
{
    static std::function<void(const QString &, const QString &)> hook;
    return hook;
}

// Makes the folder and every missing folder above it; a failure is left to the move after.
void makeFolders(const QString &folder)
{
    QString made;
    for (const QString &part : folder.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + part;
        if (platform::existsWithoutFollowingLinks(made))
            continue;
        if (const std::optional<QByteArray> native = platform::nativePath(made))
            (void)::mkdir(native->constData(), 0777);
    }
}

/// The Trash whose "files/" folder directly holds `path`; nothing elsewhere.
std::optional<platform::Trash> trashHolding(const QString &path)
{
    const QString folder = platform::deletingLastPathComponent(path);
    if (!isTrashFolder(platform::fileUrl(folder)))
        return std::nullopt;
    return platform::Trash::holdingFilesFolder(folder, ::getuid());
}

/// What one Put Back job did: (where it was in the Trash, where it is now).
using Pairs = QList<std::pair<QUrl, QUrl>>;

QSet<QString> &putBackPaths()
{
    static QSet<QString> paths;
    return paths;
}

QString trashKey(const QUrl &inTrash)
{
    return platform::canonicalPath(platform::localPathOrEmpty(inTrash));
}

struct PutBackOutcome {
    Pairs back;
    QList<FailureNotice::Failure> failed; ///< named as they were before the Trash
};

PutBackOutcome putBackNow(const QList<QUrl> &urls)
{
    PutBackOutcome outcome;
    Pairs &back = outcome.back;
    for (const QUrl &url : urls) {
        const std::optional<QString> written = platform::localPath(url);
        if (!written)
            continue;
        const QString path = platform::canonicalPath(*written);
        const std::optional<platform::Trash> trash = trashHolding(path);
        const QString name = platform::lastPathComponent(path);
        const std::optional<QString> origin = trash ? trash->originalPath(name) : std::nullopt;
        if (!origin)
            continue; // no way back is known
        makeFolders(platform::deletingLastPathComponent(*origin));
        const QUrl item = platform::fileUrl(path);
        const std::expected<QString, platform::PosixError> landed =
            renameToFreeName(path, *origin, [&](const QSet<QString> &tried) {
                return platform::localPathOrEmpty(numberedFreeURL(platform::fileUrl(*origin), item,
                                                                  [&tried](const QString &p) { return tried.contains(p); }));
            }, beforeMoveHook());
        if (!landed) {
            qCInfo(lcPutBack) << "could not put back" << path << landed.error().description;
            outcome.failed.append(FailureNotice::Failure::of(FailureNotice::Action::putBack, platform::fileUrl(*origin),
                                                             platform::fileUrl(platform::deletingLastPathComponent(*origin)),
                                                             landed.error()));
            continue;
        }
        trash->removeInfo(name);
        const QUrl to = platform::fileUrl(*landed);
        FolderViewStore::folderMoved(item, to);
        back.append({item, to});
    }
    return outcome;
}

} // namespace

QCoro::Task<int> putBack(QList<QUrl> urls, platform::UndoManager *undoManager)
{
    const ActivityContext context = ActivityContext::current();
    const QPointer<platform::UndoManager> undo(undoManager);
    const platform::UndoManager::Context undoContext =
        undoManager ? undoManager->currentContext() : platform::UndoManager::Context::normal;
    QFuture<PutBackOutcome> job =
        platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [urls] { return putBackNow(urls); });
    const PutBackOutcome outcome = co_await job;
    FailureNotice::show(outcome.failed);
    const Pairs &back = outcome.back;
    QList<ActivityItem> items;
    for (const auto &[from, to] : back) {
        items.append(ActivityItem::make(from, to));
        putBackPaths().insert(trashKey(from));
    }
    const ActivityContext::Scope scope(context);
    ActivityLog::log(ActivityKind::putBack, items);
    if (undo && !back.isEmpty()) {
        QList<QUrl> places;
        for (const auto &[from, to] : back)
            places.append(to);
        //: Undo action name for putting items back out of the Trash
        const QString name = QCoreApplication::translate("FileOperations", "Put Back", "Undo action name");
        // The undo sends them to the Trash again, which registers the redo that brings them back.
        undo->registerUndo(&UndoSentinel::shared(), [places, undo, name] {
            FileOperations::moveToTrash(places, undo.data(), name);
        }, undoContext);
        if (undoContext == platform::UndoManager::Context::normal)
            undo->setActionName(name);
    }
    co_return int(back.size());
}

bool wasPutBack(const QUrl &inTrash)
{
    return putBackPaths().contains(trashKey(inTrash));
}

void forgetPutBack(const QList<QUrl> &inTrash)
{
    for (const QUrl &url : inTrash)
        putBackPaths().remove(trashKey(url));
}

QCoro::Task<QList<FileItem>> trashContents(bool includeHidden)
{
    QFuture<QList<QUrl>> finding = platform::ThreadPools::run(platform::ThreadPools::utility(), [] { return allTrashFolderURLs(); });
    const QList<QUrl> folders = co_await finding;
    // Every folder is listed at once; a slow volume holds up only its own part.
    QList<QFuture<FileItemReader::Listing>> listings;
    for (const QUrl &folder : folders)
        listings.append(FileItemReader::listFolder(folder, includeHidden, false));
    QList<FileItem> items;
    for (QFuture<FileItemReader::Listing> &listing : listings) {
        QFuture<FileItemReader::Listing> waiting = listing;
        const FileItemReader::Listing listed = co_await waiting;
        if (listed)
            items += *listed;
    }
    co_return items;
}

QHash<QString, QString> putBackMap()
{
    QHash<QString, QString> map;
    static constexpr std::string_view suffix = ".trashinfo";
    BulkDirectoryReader reader;
    for (const QUrl &folderURL : allTrashFolderURLs()) {
        const std::optional<QString> files = platform::localPath(folderURL);
        if (!files)
            continue;
        const platform::Trash trash = platform::Trash::holdingFilesFolder(*files, ::getuid());
        auto opened = BulkDirectoryReader::open(trash.infoFolder(), BulkDirectoryReader::PathLink::Follow);
        if (!opened)
            continue;
        QStringList names;
        (void)reader.readNames(opened->fd(), [&](std::string_view entry, unsigned char) {
            if (entry.size() > suffix.size() && entry.ends_with(suffix))
                names.append(platform::pathFromNative(entry.data(), qsizetype(entry.size() - suffix.size())));
            return true;
        });
        for (const QString &name : std::as_const(names)) {
            if (const std::optional<QString> origin = trash.originalPath(name))
                map.insert(platform::appendingPathComponent(*files, name), *origin);
        }
    }
    return map;
}

void removePutBackEntry(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return;
    const QString item = platform::canonicalPath(*path);
    if (const std::optional<platform::Trash> trash = trashHolding(item))
        trash->removeInfo(platform::lastPathComponent(item));
}

void removeUnfilledPutBackEntry(const QUrl &url, const QString &original)
{
    const std::optional<QString> path = platform::localPath(url);
    if (!path || platform::existsWithoutFollowingLinks(*path))
        return;
    const QString item = platform::canonicalPath(*path);
    const std::optional<platform::Trash> trash = trashHolding(item);
    if (!trash)
        return;
    const QString name = platform::lastPathComponent(item);
    // Another item's claim on the name, or the person's, stays.
    if (const std::optional<QString> named = trash->originalPath(name); named && platform::canonicalPath(*named) == platform::canonicalPath(original))
        trash->removeInfo(name);
}

QUrl numberedFreeURL(const QUrl &url, const QUrl &itemURL, const std::function<bool(const QString &)> &alsoTaken)
{
    const QString path = platform::localPathOrEmpty(url);
    const QString folder = platform::deletingLastPathComponent(path);
    const auto [base, extension] = FileOperations::splitExtension(platform::lastPathComponent(path), itemURL);
    for (int n = 2;; ++n) {
        QString name = base + u' ' + QString::number(n);
        if (!extension.isEmpty())
            name += u'.' + extension;
        const QString candidate = platform::appendingPathComponent(folder, name);
        if ((!alsoTaken || !alsoTaken(candidate)) && !platform::existsWithoutFollowingLinks(candidate))
            return platform::fileUrl(candidate);
    }
}

const std::function<void(const QString &, const QString &)> &beforePutBackMove()
{
    return beforeMoveHook();
}

void setBeforePutBackMoveForTesting(std::function<void(const QString &, const QString &)> hook)
{
    beforeMoveHook() = std::move(hook);
}

} // namespace wf
