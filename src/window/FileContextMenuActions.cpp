// What the rows of the file context menu do. Each handler has dismissed the menu and checked
// that its pane and window are still there before it calls one of these.

#include "window/FileContextMenuModel.h"

#include "browser/BrowserState.h"
#include "model/TagColor.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

QList<FileContextMenuModel::ActionCall> &recordedCalls()
{
    static QList<FileContextMenuModel::ActionCall> calls;
    return calls;
}

void record(const char *name, QList<QUrl> urls, BrowserState *state = nullptr, QString detail = {})
{
    recordedCalls().append({QString::fromLatin1(name), std::move(urls), state, std::move(detail)});
}

} // namespace

void FileContextMenuModel::confirmAndDeleteImmediately(const QList<QUrl> &urls, const QPointer<BrowserState> &pane)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [urls, pane] { BrowserState::deleteForGoodAfterAsking(urls, pane); }, Qt::QueuedConnection);
}

// TODO(stand-in): the file context menu actions below only record their calls.

void FileContextMenuModel::moveToTrash(const QList<QUrl> &targets, BrowserState *state)
{
    record("moveToTrash", targets, state);
}

void FileContextMenuModel::putBack(const QList<QUrl> &targets, BrowserState *state)
{
    record("putBack", targets, state);
}

void FileContextMenuModel::openInNewTab(const FileItem &item, AppState *)
{
    record("openInNewTab", {item.url});
}

void FileContextMenuModel::shareWith(const QList<QUrl> &targets)
{
    record("shareWith", targets);
}

void FileContextMenuModel::downloadCloudItems(const QList<QUrl> &urls, BrowserState *state)
{
    record("downloadCloudItems", urls, state);
}

void FileContextMenuModel::removeCloudDownloads(const QList<QUrl> &urls, BrowserState *state)
{
    record("removeCloudDownloads", urls, state);
}

void FileContextMenuModel::reveal(const FileItem &item)
{
    record("reveal", {item.url});
}

void FileContextMenuModel::extract(const FileItem &item, BrowserState *state)
{
    record("extract", {item.url}, state);
}

void FileContextMenuModel::organize(const QList<FileItem> &items, const QUrl &parent, AppState *, BrowserState *state)
{
    record("organize", FileItem::urls(items), state, parent.toString());
}

void FileContextMenuModel::duplicate(const FileItem &item, BrowserState *state)
{
    record("duplicate", {item.url}, state);
}

void FileContextMenuModel::shareLink(const QList<QUrl> &targets, BrowserState *state, bool wasSharing)
{
    record("shareLink", targets, state, wasSharing ? QStringLiteral("sharing") : QString());
}

void FileContextMenuModel::addToShelf(const QList<QUrl> &targets)
{
    record("addToShelf", targets);
}

void FileContextMenuModel::togglePin(const FileItem &item, BrowserState *state)
{
    record("togglePin", {item.url}, state);
}

void FileContextMenuModel::compress(const QList<QUrl> &targets, const QString &format, BrowserState *state)
{
    record("compress", targets, state, format);
}

void FileContextMenuModel::customizeFolder(const FileItem &item, BrowserState *state)
{
    record("customizeFolder", {item.url}, state);
}

void FileContextMenuModel::toggleTag(TagColor color, const QList<QUrl> &targets, BrowserState *state)
{
    record("toggleTag", targets, state, rawValue(color));
}

void FileContextMenuModel::openInApp(const QUrl &url, const QString &desktopId)
{
    record("openInApp", {url}, nullptr, desktopId);
}

void FileContextMenuModel::copyText(const QString &text)
{
    record("copyText", {}, nullptr, text);
}

void FileContextMenuModel::showInfo(const FileItem &item)
{
    record("showInfo", {item.url});
}

void FileContextMenuModel::showActivity(const FileItem &item, BrowserState *state)
{
    record("showActivity", {item.url}, state);
}

const QList<FileContextMenuModel::ActionCall> &FileContextMenuModel::actionCallsForTesting()
{
    return recordedCalls();
}

void FileContextMenuModel::recordBuilderForTesting(const char *builder, const QUrl &url, BrowserState *state)
{
    record(builder, {url}, state);
}

void FileContextMenuModel::clearActionCallsForTesting()
{
    recordedCalls().clear();
}

} // namespace wf
