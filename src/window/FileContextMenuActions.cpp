// What the rows of the file context menu do. Each handler has dismissed the menu (but the
// folder picker's, which dismisses once it knows where the menu stood) and checked that its
// pane and window are still there before it calls one of these. Work that waits runs in a
// coroutine holding the targets by value and the pane by QPointer: the service call always
// completes, the pane's own steps only while the pane lives.

#include "window/FileContextMenuModel.h"

#include "activity/ActivityLog.h"
#include "window/WindowActions.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "drawer/ShelfService.h"
#include "model/TagColor.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/icons/FileTags.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileOperations.h"
#include "operations/PutBack.h"
#include "model/locations/TrashLocations.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/Log.h"
#include "platform/MimeApplications.h"
#include "platform/Paths.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/RecentsCache.h"
#include "terminal/DevApps.h"
#include "terminal/TerminalApp.h"
#include "window/FileManagerReveal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace wf {

namespace {

WF_DEFINE_LOG(lcFileMenu, "filemenu")

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("FileContextMenuModel", text, comment);
}

struct Recording {
    bool on = false;
    QList<FileContextMenuModel::ActionCall> calls;
};

Recording &recording()
{
    static Recording state;
    return state;
}

/// While a test records, an action records its call and does nothing else.
bool recorded(const char *name, QList<QUrl> urls, BrowserState *state = nullptr, QString detail = {})
{
    Recording &rec = recording();
    if (!rec.on)
        return false;
    rec.calls.append({QString::fromLatin1(name), std::move(urls), state, std::move(detail)});
    return true;
}

FileContextMenuModel::CloudRequestScript &cloudScript()
{
    static FileContextMenuModel::CloudRequestScript script;
    return script;
}

void requestCloud(const QUrl &url, bool recursive, bool download)
{
    if (const FileContextMenuModel::CloudRequestScript &script = cloudScript())
        script(url, recursive, download);
    else if (download)
        ICloudStatusService::shared().download(url, recursive);
    else
        ICloudStatusService::shared().removeDownload(url, recursive);
}

FileContextMenuModel::FolderCustomizationPresenter &folderPicker()
{
    static FileContextMenuModel::FolderCustomizationPresenter presenter;
    return presenter;
}

QCoro::Task<> trashTargets(QList<QUrl> targets, QPointer<BrowserState> pane)
{
    // Already in a Trash: trashing again would write a second info file and lose the way back.
    QList<QUrl> movable;
    for (const QUrl &url : std::as_const(targets)) {
        if (!isInsideTrash(url))
            movable.append(url);
    }
    if (movable.isEmpty()) {
        platform::beep();
        co_return;
    }
    platform::UndoManager *undo = pane ? pane->keyWindowUndoManager() : nullptr;
    //: Undo action name for moving items to Trash
    const QString actionName = tr("Move to Trash");
    // Named, not temporaries of the co_await: GCC 12 destroys those twice.
    std::function<QCoro::Task<>()> body = [movable, undo, actionName]() -> QCoro::Task<> {
        QCoro::Task<int> trashing = FileOperations::moveToTrash(movable, undo, actionName);
        co_await std::move(trashing);
    };
    QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
    co_await std::move(grouped);
    RecentsCache::shared().remove(targets);
    if (pane)
        pane->reload();
}

QCoro::Task<> putBackTargets(QList<QUrl> targets, QPointer<BrowserState> pane)
{
    QCoro::Task<int> puttingBack = wf::putBack(targets, pane ? pane->keyWindowUndoManager() : nullptr);
    if (co_await std::move(puttingBack) == 0)
        platform::beep();
    if (pane)
        pane->reload();
}

QCoro::Task<> duplicateItem(FileItem item, QPointer<BrowserState> pane)
{
    platform::UndoManager *undo = pane ? pane->keyWindowUndoManager() : nullptr;
    QCoro::Task<std::expected<QUrl, QString>> copying = FileOperations::duplicate(item.url, undo);
    const std::expected<QUrl, QString> copy = co_await std::move(copying);
    if (!copy) {
        // A copy that failed silently would look like success once the pane reloads.
        platform::Alert alert;
        alert.style = platform::Alert::Style::Warning;
        //: Alert title when duplicating an item failed; the item's name in curly quotes
        alert.title = tr("Couldn\u2019t duplicate \u201C%1\u201D").arg(platform::displayText(item.name));
        alert.message = copy.error();
        platform::AlertService::shared().show(alert, nullptr, [](int) {});
    }
    if (pane)
        pane->reload();
}

/// Whether `url` names a folder: the first listed item of that URL says so; an unlisted URL
/// does when its path ends with "/" (our canonical URLs never do, a foreign one may).
bool isFolderTarget(const QUrl &url, const BrowserState *state)
{
    if (state) {
        for (const FileItem &item : state->items()) {
            if (item.url == url)
                return item.isDirectory;
        }
    }
    return url.path().endsWith(u'/');
}

void logCloud(ActivityKind kind, const QList<QUrl> &urls)
{
    QList<ActivityItem> items;
    for (const QUrl &url : urls) {
        ActivityItem item;
        item.name = platform::lastPathComponent(url.path());
        item.to = platform::localPathOrEmpty(platform::canonicalUrl(url));
        items.append(item);
    }
    ActivityLog::log(kind, items);
}

} // namespace

void FileContextMenuModel::confirmAndDeleteImmediately(const QList<QUrl> &urls, const QPointer<BrowserState> &pane)
{
    if (recorded("confirmAndDeleteImmediately", urls, pane))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [urls, pane] { BrowserState::deleteForGoodAfterAsking(urls, pane); }, Qt::QueuedConnection);
}

void FileContextMenuModel::moveToTrash(const QList<QUrl> &targets, BrowserState *state)
{
    if (recorded("moveToTrash", targets, state))
        return;
    trashTargets(targets, state);
}

void FileContextMenuModel::putBack(const QList<QUrl> &targets, BrowserState *state)
{
    if (recorded("putBack", targets, state))
        return;
    putBackTargets(targets, state);
}

void FileContextMenuModel::openInNewTab(const FileItem &item, WindowActions *app)
{
    if (recorded("openInNewTab", {item.url}) || !app)
        return;
    app->addTab(item.url);
}

void FileContextMenuModel::shareWith(const QList<QUrl> &targets)
{
    if (recorded("shareWith", targets))
        return;
    ShelfService::showSharePicker(targets);
}

void FileContextMenuModel::downloadCloudItems(const QList<QUrl> &urls, BrowserState *state)
{
    if (recorded("downloadCloudItems", urls, state))
        return;
    for (const QUrl &url : urls)
        requestCloud(url, isFolderTarget(url, state), true);
    logCloud(ActivityKind::cloudDownload, urls);
}

void FileContextMenuModel::removeCloudDownloads(const QList<QUrl> &urls, BrowserState *state)
{
    if (recorded("removeCloudDownloads", urls, state))
        return;
    for (const QUrl &url : urls)
        requestCloud(url, isFolderTarget(url, state), false);
    logCloud(ActivityKind::cloudRemoveDownload, urls);
}

void FileContextMenuModel::setCloudRequestsForTesting(CloudRequestScript script)
{
    cloudScript() = std::move(script);
}

void FileContextMenuModel::reveal(const FileItem &item)
{
    if (recorded("reveal", {item.url}))
        return;
    FileManagerReveal::showItems({item.url});
}

void FileContextMenuModel::extract(const FileItem &item, BrowserState *state)
{
    if (recorded("extract", {item.url}, state))
        return;
    if (isInMailStorage(item.url)) {
        platform::beep();
        return;
    }
    QUrl destination = item.url;
    platform::setUrlPath(destination, platform::appendingPathComponent(platform::deletingLastPathComponent(item.url.path()),
                                                                       ArchiveService::nameWithoutArchiveExtension(item.url)));
    if (state)
        state->insertPlaceholder(destination);
    platform::UndoManager *undo = state ? state->keyWindowUndoManager() : nullptr;
    QCoro::Task<std::expected<QUrl, QString>> extracting = ArchiveService::extract(item.url, destination, undo, state, true);
    Q_UNUSED(extracting);
}

void FileContextMenuModel::organize(const QList<FileItem> &items, const QUrl &parent, WindowActions *app, BrowserState *state)
{
    if (recorded("organize", FileItem::urls(items), state, parent.toString()) || !app)
        return;
    WindowActions::OrganizeRequest request;
    request.id = QUuid::createUuid();
    request.items = items;
    request.parent = parent;
    request.state = state;
    request.initialTab = WindowActions::OrganizeRequest::Tab::organize;
    app->setPendingOrganize(request);
}

void FileContextMenuModel::duplicate(const FileItem &item, BrowserState *state)
{
    if (recorded("duplicate", {item.url}, state))
        return;
    duplicateItem(item, state);
}

void FileContextMenuModel::shareLink(const QList<QUrl> &targets, BrowserState *state, bool wasSharing)
{
    if (recorded("shareLink", targets, state, wasSharing ? QStringLiteral("sharing") : QString()))
        return;
    // A share running when the menu was built refuses a second one.
    if (wasSharing) {
        platform::beep();
        return;
    }
    ShareLinkService::shared().offerShare(targets, state);
}

void FileContextMenuModel::addToShelf(const QList<QUrl> &targets)
{
    if (recorded("addToShelf", targets))
        return;
    ShelfService &shelf = ShelfService::shared();
    shelf.add(targets);
    shelf.setExpanded(true);
}

void FileContextMenuModel::togglePin(const FileItem &item, BrowserState *state)
{
    if (recorded("togglePin", {item.url}, state))
        return;
    // Pinned or not as it is now: another window may have changed it since the menu opened.
    PinnedItemsService &pins = PinnedItemsService::shared();
    if (pins.pinnedPaths().contains(platform::localPathOrEmpty(platform::canonicalUrl(item.url))))
        pins.unpin(item.url);
    else
        pins.pin(item.url);
    if (state && platform::canonicalUrl(state->currentURL()).path() == platform::canonicalUrl(PinnedItemsService::pageURL()).path())
        state->reload();
}

void FileContextMenuModel::compress(const QList<QUrl> &targets, const QString &format, BrowserState *state)
{
    if (recorded("compress", targets, state, format))
        return;
    using Format = ArchiveService::Format;
    const Format chosen = format == u"sevenZip" ? Format::sevenZip
        : format == u"tarGz"                    ? Format::tarGz
        : format == u"tarXz"                    ? Format::tarXz
                                                : Format::zip;
    ArchiveService::startCompressing(targets, chosen, state);
}

void FileContextMenuModel::customizeFolder(const FileItem &item, BrowserState *state, const std::function<void()> &dismiss)
{
    if (recorded("customizeFolder", {item.url}, state)) {
        if (dismiss)
            dismiss();
        return;
    }
    const QPointer<BrowserState> pane = state;
    std::function<void()> onChange = [pane] {
        if (pane)
            pane->reload();
    };
    if (const FolderCustomizationPresenter &presenter = folderPicker()) {
        presenter(item.url, std::move(onChange), dismiss);
        return;
    }
    if (dismiss)
        dismiss();
    qCWarning(lcFileMenu) << "no folder picker to show for" << item.url;
}

void FileContextMenuModel::setFolderCustomizationPresenter(FolderCustomizationPresenter presenter)
{
    folderPicker() = std::move(presenter);
}

void FileContextMenuModel::applyTag(TagColor color, bool on, const QList<QUrl> &targets, BrowserState *state)
{
    if (recorded("applyTag", targets, state, rawValue(color) + (on ? QStringLiteral(":on") : QStringLiteral(":off"))))
        return;
    FileTags::editTags(targets, [&] { FileTags::applyColorTag(color, on, targets); });
    if (state)
        state->reload();
}

void FileContextMenuModel::openInApp(const QUrl &url, const QString &desktopId)
{
    if (recorded("openInApp", {url}, nullptr, desktopId))
        return;
    const std::optional<DevApps::App> app = [&]() -> std::optional<DevApps::App> {
        const QList<DevApps::App> found = DevApps::installedApps({desktopId});
        return found.isEmpty() ? std::nullopt : std::optional(found.first());
    }();
    if (!app) {
        platform::beep();
        return;
    }
    const QList<DevApps::App> terminals = DevApps::installedTerminals();
    if (std::any_of(terminals.cbegin(), terminals.cend(), [&](const DevApps::App &terminal) { return terminal.desktopId == desktopId; })) {
        // A terminal opens on the folder, as Open in Terminal starts one.
        TerminalApp::startIn(*app, platform::localPathOrEmpty(url), {});
        return;
    }
    if (!DevApps::open(url, *app))
        platform::beep();
}

void FileContextMenuModel::copyText(const QString &text)
{
    if (recorded("copyText", {}, nullptr, text))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
}

void FileContextMenuModel::showInfo(const FileItem &item)
{
    if (recorded("showInfo", {item.url}))
        return;
    InspectorBridge::showProperties(item);
}

void FileContextMenuModel::showActivity(const FileItem &item, BrowserState *state)
{
    if (recorded("showActivity", {item.url}, state) || !state)
        return;
    state->navigate(ActivityLog::activityURL(item.url), true);
}

const QList<FileContextMenuModel::ActionCall> &FileContextMenuModel::actionCallsForTesting()
{
    return recording().calls;
}

void FileContextMenuModel::setRecordingForTesting(bool on)
{
    recording().on = on;
    recording().calls.clear();
}

void FileContextMenuModel::clearActionCallsForTesting()
{
    recording().calls.clear();
}

} // namespace wf
