// What a pane does with the items of a server or phone: open them, delete them, rename them and
// create folders and empty files. Each checks what it can at once, then works in a task through
// the registry's withSession(), records one activity line and reloads the pane, or beeps and
// shows one alert. None registers an undo step.

#include "operations/RemoteOperations.h"

#include "activity/ActivityContext.h"
#include "browser/BrowserState.h"
#include "model/locations/FolderOpenTracker.h"
#include "model/locations/RemoteUrl.h"
#include "operations/FileOperations.h"
#include "operations/NameAlerts.h"
#include "operations/RemoteOperationsSteps.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "remote/AwaitedResult.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteUpload.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <QCoro/QCoroFuture>

namespace wf {

namespace {

using namespace remote_steps;

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("RemoteOperations", text, comment);
}

// Started and left to run: the task owns itself.
void start(QCoro::Task<> task)
{
    Q_UNUSED(task);
}

QUrl withoutTrailingSlash(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash);
}

QUrl folderOf(const QUrl &url)
{
    return url.adjusted(QUrl::StripTrailingSlash).adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

QUrl childOf(const QUrl &folder, const QString &name)
{
    QUrl child = folder;
    child.setPath(platform::appendingPathComponent(serverPath(folder), name), QUrl::DecodedMode);
    return child;
}

QString locationText(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<> failed(RemoteError error, QString title)
{
    platform::beep();
    QCoro::Task<> showing = RemoteOperations::showError(std::move(error), std::move(title));
    co_await std::move(showing);
}

// ---- Opening -------------------------------------------------------------------------------

QCoro::Task<> openFile(FileItem item, QPointer<BrowserState> pane)
{
    QCoro::Task<std::expected<void, RemoteError>> opening = RemoteEditService::shared().open(item, pane);
    const std::expected<void, RemoteError> opened = co_await std::move(opening);
    if (!opened) {
        //: Alert title when a server file could not be opened; the file's name
        QCoro::Task<> showing = failed(opened.error(), tr("Couldn’t open “%1”").arg(item.name));
        co_await std::move(showing);
    }
}

// ---- Deleting ------------------------------------------------------------------------------

QCoro::Task<> deleteConfirmed(QList<FileItem> items, QPointer<BrowserState> pane, bool quietly)
{
    const ActivityContext context = ActivityContext::current();
    QList<ActivityItem> lines;
    std::optional<RemoteError> firstError;
    for (const FileItem &item : std::as_const(items)) {
        // One failure does not stop the others.
        QCoro::Task<Outcome> deleting = RemoteSessionRegistry::shared().withSession<void>(
            item.url, [item](std::shared_ptr<RemoteSession> session) { return RemoteOperations::deleteRecursively(item, std::move(session)); });
        const Outcome deleted = co_await std::move(deleting);
        ActivityItem line;
        line.name = item.name;
        line.from = locationText(item.url);
        if (!deleted) {
            line.failed = RemoteFailure::oneLine(deleted.error());
            if (!firstError)
                firstError = deleted.error();
        }
        lines.append(line);
    }
    if (!quietly && !lines.isEmpty()) {
        const ActivityContext::Scope scope(context);
        RemoteOperations::logServerOperation(ActivityKind::serverDelete, lines, pane ? pane->currentURL() : folderOf(items.first().url));
    }
    // Also when every item failed: what the pane shows may have changed all the same.
    if (pane) {
        pane->setSelection({});
        pane->reload();
    }
    if (firstError) {
        const QString title = items.size() == 1
            //: Alert title when one server item could not be deleted; the item's name
            ? tr("Couldn’t delete “%1”").arg(items.first().name)
            : tr("Some items couldn’t be deleted", "Alert title when some of several server items could not be deleted");
        QCoro::Task<> showing = failed(*firstError, title);
        co_await std::move(showing);
    }
}

// ---- Renaming and creating -------------------------------------------------------------------

QCoro::Task<> renameOnServer(FileItem item, QString name, QPointer<BrowserState> pane)
{
    const ActivityContext context = ActivityContext::current();
    const QUrl folder = folderOf(item.url);
    const QUrl renamed = childOf(folder, name);
    // rename() never replaces: a name another client took since the listing fails.
    QCoro::Task<Outcome> renaming = RemoteSessionRegistry::shared().withSession<void>(
        item.url, [from = serverPath(withoutTrailingSlash(item.url)), to = serverPath(renamed)](std::shared_ptr<RemoteSession> session) {
            return awaitedResult(session->rename(from, to));
        });
    const Outcome done = co_await std::move(renaming);
    if (!done) {
        //: Alert title when a server item could not be renamed; its current name
        QCoro::Task<> showing = failed(done.error(), tr("Couldn’t rename “%1”").arg(item.name));
        co_await std::move(showing);
        co_return;
    }
    ActivityItem line;
    line.name = name;
    line.from = locationText(item.url);
    line.to = locationText(renamed);
    {
        const ActivityContext::Scope scope(context);
        RemoteOperations::logServerOperation(ActivityKind::serverRename, {line}, folder);
    }
    if (pane)
        pane->reload();
}

// The end of a new folder or file at `made`: one activity line in its folder and a reload, or
// the alert titled `failure`.
QCoro::Task<> created(Outcome done, QString failure, ActivityKind kind, QUrl made, ActivityContext context, QPointer<BrowserState> pane)
{
    if (!done) {
        QCoro::Task<> showing = failed(done.error(), std::move(failure));
        co_await std::move(showing);
        co_return;
    }
    {
        const ActivityContext::Scope scope(context);
        RemoteOperations::logServerOperation(kind, {ActivityItem::make(std::nullopt, made)}, folderOf(made));
    }
    if (pane)
        pane->reload();
}

QCoro::Task<> makeFolderOnServer(QUrl folder, QString name, QPointer<BrowserState> pane)
{
    const ActivityContext context = ActivityContext::current();
    const QUrl made = childOf(folder, name);
    QCoro::Task<Outcome> making = RemoteSessionRegistry::shared().withSession<void>(
        folder, [path = serverPath(made)](std::shared_ptr<RemoteSession> session) { return awaitedResult(session->makeFolder(path)); });
    const Outcome done = co_await std::move(making);
    QCoro::Task<> ending = created(done, tr("Couldn’t create the folder", "Alert title when a server folder could not be made"),
                                  ActivityKind::serverNewFolder, made, context, pane);
    co_await std::move(ending);
}

// An empty file in the private root of temporary copies (never the shared temporary folder,
// where a guessable name invites a link). Blocks on disk.
std::expected<QUrl, RemoteError> emptyTemporaryFile(const QString &name)
{
    const std::expected<QUrl, platform::PosixError> copy = RemoteEditService::temporaryURL(name);
    if (!copy)
        return std::unexpected(RemoteError::localFile(copy.error().code, name));
    QFile file(copy->toLocalFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        RemoteEditService::removeTemporaryCopy(*copy);
        return std::unexpected(RemoteError::localFile(EIO, copy->toLocalFile()));
    }
    return *copy;
}

QCoro::Task<> makeFileOnServer(QUrl folder, QString name, QPointer<BrowserState> pane)
{
    const ActivityContext context = ActivityContext::current();
    const QUrl made = childOf(folder, name);
    QFuture<std::expected<QUrl, RemoteError>> preparing = onPool([name] { return emptyTemporaryFile(name); });
    const std::expected<QUrl, RemoteError> empty = co_await preparing;
    Outcome done = empty ? Outcome() : Outcome(std::unexpected(empty.error()));
    if (empty) {
        // Placed by a rename that never replaces: a file another client made meanwhile stays.
        QCoro::Task<Outcome> sending = RemoteSessionRegistry::shared().withSession<void>(
            folder, [local = *empty, path = serverPath(made)](std::shared_ptr<RemoteSession> session) {
                return uploadViaTemporaryName(std::move(session), local, path, UploadPlacement{});
            });
        done = co_await std::move(sending);
        QFuture<void> removing = onPool([copy = *empty] { RemoteEditService::removeTemporaryCopy(copy); });
        co_await removing;
    }
    QCoro::Task<> ending = created(done, tr("Couldn’t create the file", "Alert title when an empty server file could not be made"),
                                  ActivityKind::newFile, made, context, pane);
    co_await std::move(ending);
}

} // namespace

bool RemoteOperations::openIfRemote(const FileItem &item, BrowserState *pane)
{
    if (!isInAppRemote(item.url))
        return false; // a mounted share's items are plain files
    if (isScriptedForTesting()) {
        if (const std::optional<bool> answer = handToScript({QStringLiteral("openIfRemote"), {item.url}, {}, {}, false, pane}))
            return *answer;
    }
    if (item.isDirectory) {
        if (pane && withoutTrailingSlash(pane->currentURL()) != withoutTrailingSlash(item.url)) {
            FolderOpenTracker::shared().begin(pane, item.url);
            pane->navigate(item.url, true, true);
        }
        return true;
    }
    start(openFile(item, pane));
    return true;
}

QCoro::Task<> RemoteOperations::deleteItems(QList<FileItem> items, bool confirmed, QPointer<BrowserState> pane)
{
    if (isScriptedForTesting()) {
        handToScript({QStringLiteral("deleteItems"), FileItem::urls(items), {}, {}, confirmed, pane.data()});
        co_return;
    }
    if (!confirmed) {
        QCoro::Task<bool> asking = FileOperations::confirmDeletion(FileItem::urls(items));
        if (!co_await std::move(asking))
            co_return; // a No changes nothing, the selection included
    }
    QCoro::Task<> deleting = deleteConfirmed(std::move(items), std::move(pane), false);
    co_await std::move(deleting);
}

void RemoteOperations::deleteFresh(const FileItem &item, BrowserState *pane, bool quietly)
{
    if (isScriptedForTesting()) {
        handToScript({QStringLiteral("deleteFresh"), {item.url}, {}, {}, quietly, pane});
        return;
    }
    start(deleteConfirmed({item}, pane, quietly));
}

void RemoteOperations::rename(const FileItem &item, const QString &name, BrowserState *pane)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == item.name)
        return;
    if (isScriptedForTesting()) {
        handToScript({QStringLiteral("rename"), {item.url}, {}, trimmed, false, pane});
        return;
    }
    // "a/b" or ".." would move the item elsewhere on the server.
    if (!platform::isSafeChildName(trimmed)) {
        platform::beep();
        start(showInvalidNameAlert());
        return;
    }
    if (pane) {
        const QUrl self = withoutTrailingSlash(item.url);
        for (const FileItem &listed : pane->items()) {
            if (listed.name == trimmed && withoutTrailingSlash(listed.url) != self) {
                const QString taken = serverPath(childOf(folderOf(item.url), trimmed));
                start(failed(RemoteError::alreadyExists(taken), tr("Couldn’t rename “%1”").arg(item.name)));
                return;
            }
        }
    }
    start(renameOnServer(item, trimmed, pane));
}

namespace {

// New Folder and New File in a server pane: the recorder's while it is scripted, else `make`
// under the first free name the pane's listing leaves.
void startCreation(const QString &operation, BrowserState *pane, const QString &name,
                   QCoro::Task<> (*make)(QUrl folder, QString name, QPointer<BrowserState> pane))
{
    if (RemoteOperations::isScriptedForTesting()) {
        RemoteOperations::handToScript({operation, {}, pane ? pane->currentURL() : QUrl(), name, false, pane});
        return;
    }
    if (!pane || !isInAppRemote(pane->currentURL())) {
        platform::beep();
        return;
    }
    start(make(withoutTrailingSlash(pane->currentURL()), RemoteOperations::freeName(name, *pane), pane));
}

} // namespace

void RemoteOperations::newFolder(BrowserState *pane, const QString &name)
{
    startCreation(QStringLiteral("newFolder"), pane, name, makeFolderOnServer);
}

void RemoteOperations::newFile(BrowserState *pane, const QString &name)
{
    startCreation(QStringLiteral("newFile"), pane, name, makeFileOnServer);
}

} // namespace wf
