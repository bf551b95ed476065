// Requests from outside to show folders and files: the URL route, the reveal, files opened with
// the app, and how each reaches a window.

#include "app/AppDelegate.h"
#include "app/GlobalHotkeyService.h"

#include "account/AuthBridge.h"
#include "browser/BrowserState.h"
#include "browser/WindowRegistry.h"
#include "model/locations/LocationNames.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"
#include "rules/RulesImport.h"
#include "sidebar/StartPage.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QWindow>

#include <sys/stat.h>

namespace wf {

WF_DEFINE_LOG(lcRequests, "requests")

using namespace std::chrono_literals;

namespace {

/// The Home page's location.
QUrl homePageURL()
{
    return StartPage::pageURL();
}

/// Whether the path names a folder (links followed); none when it cannot be read.
std::optional<bool> isDirectory(const QString &path)
{
    const std::optional<QByteArray> native = platform::nativePath(path);
    struct stat st {};
    if (!native || ::stat(native->constData(), &st) != 0)
        return std::nullopt;
    // Callers treat the missing answer differently: openRouteFolder and handleReveal compare with
    // true, so a path that cannot be read is no folder to them, while isFolder falls back on the
    // form of the URL.
    return S_ISDIR(st.st_mode);
}

/// A folder, as the URL's own form tells when the disk cannot: a path ending in "/". The app's
/// own pages ("/__wrenfold__/…", a tag's page among them) exist nowhere on disk and are shown
/// as they are, never as an item to reveal in its parent page.
bool isFolder(const QUrl &url, const QString &path)
{
    if (path.startsWith(QLatin1String(kVirtualPagePrefix)))
        return true;
    // When the disk answers, a folder needs no trailing slash. The form decides only without an
    // answer: on an unmounted drive "/media/disk/" counts as a folder, while "/media/disk" counts
    // as an item to reveal in its parent.
    return isDirectory(path).value_or(url.path().endsWith(QLatin1Char('/')));
}

QUrl parentFolder(const QString &path)
{
    return platform::fileUrl(platform::deletingLastPathComponent(path));
}

/// A rules export: the extension "wfrules" in any letter case (a dot-file has no extension).
bool isRulesFile(const QString &path)
{
    const QString name = platform::lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot decides, and it may not be the first character: "tidy.WFRULES" has it at 4 and
    // matches, ".wfrules" has it at 0 and fails, "tidy.wfrules.txt" is judged by "txt", and a name
    // without a dot gives -1.
    return dot > 0 && name.mid(dot + 1).compare(QLatin1String("wfrules"), Qt::CaseInsensitive) == 0;
}

/// The tab whose id is the window's active tab id, else the first; none without tabs.
BrowserState *activeTabOf(const PaneHost *host)
{
    const QList<BrowserState *> tabs = host->tabs();
    const QUuid id = host->activeTabID();
    for (BrowserState *tab : tabs) {
        if (tab->id() == id)
            return tab;
    }
    // For an empty list value(0) gives a null pointer, where at(0) would be out of range.
    return tabs.value(0);
}

bool showsHomePage(const BrowserState *tab)
{
    // A null tab counts as not showing the page, so the result of activeTabOf can be passed in
    // unchecked. Both paths are compared in canonical form.
    return tab && platform::canonicalPath(tab->currentURL().path()) == platform::canonicalPath(homePageURL().path());
}

QString shown(const QUrl &url)
{
    return platform::displayText(platform::urlPath(url));
}

QWindow *windowOf(const PaneHost *host)
{
    const WindowEntry *entry = WindowRegistry::shared().entryFor(host);
    return entry ? entry->window() : nullptr;
}

void showInTab(BrowserState *tab, const QUrl &folder)
{
    qCInfo(lcRequests).noquote() << "showing" << shown(folder) << "in the window's active tab";
    tab->navigate(folder, true, false);
}

// Without a registered opener this does nothing and keeps no record of the folder. That is why
// showFolders asks for an opener first and stores the folder as pending when there is none.
void openWindowOn(const QUrl &folder)
{
    // A copy: the window it opens hands its own action over to the bridge.
    if (const WindowOpenerBridge::OpenWindowAction open = WindowOpenerBridge::shared().openWindow()) {
        qCInfo(lcRequests).noquote() << "opening a window on" << shown(folder);
        open(folder);
    }
}

void handOverToSignIn(const QUrl &url)
{
    // Queued, so the sign-in runs from the event loop once the current request is dealt with. The
    // URL is captured by value because the caller's reference may be gone by then.
    QMetaObject::invokeMethod(&AppDelegate::shared(), [url] { AuthBridge::shared().handleCallback(url); }, Qt::QueuedConnection);
}

} // namespace

bool AppDelegate::justLaunched()
{
    // Either condition is enough: a launch request that waited long for the first window still
    // counts, through the flag deliver holds while passing it on.
    return m_deliveringLaunchRequest || now() - launchInstant() < scaled(5s);
}

std::optional<QUrl> AppDelegate::openRouteFolder(const QUrl &url)
{
    if (!url.isValid() || url.host() != u"open")
        return std::nullopt;
    // The path's bytes, decoded by hand: a folder whose name is not UTF-8 arrives as its
    // percent-encoded bytes, which decoding to text would lose.
    std::optional<QString> path;
    // The query is split while still encoded, so a folder named "a&b", sent as "a%26b", is not cut
    // at its ampersand. The first "path=" item is taken and later ones are not looked at.
    for (const QByteArray &item : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        if (item.startsWith("path=")) {
            path = platform::pathFromNative(QByteArray::fromPercentEncoding(item.mid(5)));
            break;
        }
    }
    // An absolute path is required, since a relative one would depend on the process's working
    // directory. A decoded "%00" is refused because the C string given to stat would end there and
    // name another path.
    if (!path || path->isEmpty() || !path->startsWith(QLatin1Char('/')) || path->contains(QChar(u'\0')))
        return std::nullopt;
    const QString folder = platform::canonicalPath(*path);
    if (isDirectory(folder) != true)
        return std::nullopt;
    return platform::fileUrl(folder);
}

void AppDelegate::handleGetURL(const QUrl &url)
{
    if (!url.isValid())
        return;
    if (const std::optional<QUrl> folder = openRouteFolder(url))
        openFolder(*folder);
    else
        handOverToSignIn(url);
}

void AppDelegate::openFolder(const QUrl &folder)
{
    const bool launching = justLaunched(); // judged when the request arrives
    // By the time the queued call runs, deliver has put its launch flag back, so the answer
    // travels with the call. The windows, in contrast, are looked up when it runs.
    QMetaObject::invokeMethod(this, [this, folder, launching] { showFolders(folder, launching); }, Qt::QueuedConnection);
}

void AppDelegate::showFolders(const QUrl &folder, bool justLaunched)
{
    const QList<WindowEntry *> windows = WindowRegistry::shared().windows();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        QWindow *window = windows.at(i)->window();
        if (!window || !window->isVisible())
            continue;
        const PaneHost *host = windows.at(i)->appState();
        BrowserState *tab = host ? activeTabOf(host) : nullptr;
        // During launch the tab's page is replaced whatever it is; later only a tab on the Home
        // page gives way, so a folder someone is looking at stays.
        if (tab && (justLaunched || showsHomePage(tab))) {
            showInTab(tab, folder);
            raise(window);
            return;
        }
        // The search ends at the first visible window from the end of the list. If its tab cannot
        // be used, the folder gets a window of its own and earlier entries are left alone.
        break;
    }
    if (WindowOpenerBridge::shared().openWindow()) {
        openWindowOn(folder);
    } else {
        qCInfo(lcRequests).noquote() << "leaving" << shown(folder) << "for the first window";
        WindowOpenerBridge::shared().setPendingOpenFolder(folder);
    }
}

QList<QUrl> AppDelegate::fileURLs(const QStringList &uris)
{
    QList<QUrl> urls;
    for (const QString &uri : uris) {
        const std::optional<QString> path = platform::localPath(QUrl(uri));
        struct stat st {};
        const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
        // A URI that is not local, or whose file is missing, is dropped here, so handleReveal
        // answers false when none is left.
        if (native && ::stat(native->constData(), &st) == 0)
            urls.append(platform::fileUrl(*path));
    }
    return urls;
}

bool AppDelegate::handleReveal(const QStringList &uris)
{
    const QList<QUrl> urls = fileURLs(uris);
    if (urls.isEmpty())
        return false;
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    QList<QUrl> folders;
    for (const QUrl &url : urls) {
        const QString path = platform::localPathOrEmpty(url);
        QUrl folder = url;
        if (isDirectory(path) != true) {
            folder = parentFolder(path);
            if (!bridge.pendingReveal()) // only the first file is selected
                bridge.setPendingReveal(url);
        }
        // Files of one folder lead to a single window: "/a/x.txt", "/a/y.txt" and the folder "/b"
        // give "/a" and "/b", with "x.txt" as the pending selection unless one was already
        // waiting.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QUrl &folder : std::as_const(folders)) {
        bool reloaded = false;
        for (const WindowEntry *entry : WindowRegistry::shared().windows()) {
            QWindow *window = entry->window();
            const PaneHost *host = entry->appState();
            BrowserState *tab = host && window && window->isVisible() ? activeTabOf(host) : nullptr;
            // Only the active tab of each visible window is compared. A folder open in a
            // background tab is not found here and goes to openFolder.
            if (tab && platform::canonicalUrl(tab->currentURL()) == folder) {
                qCInfo(lcRequests).noquote() << "reloading" << shown(folder);
                tab->reload();
                raise(window);
                reloaded = true;
                break;
            }
        }
        if (!reloaded)
            openFolder(folder);
    }
    return true;
}

void AppDelegate::openFromService(const QList<QUrl> &urls)
{
    QList<QUrl> folders;
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        if (!path)
            continue;
        // For a file just the parent is shown; unlike open, this sets no pending selection. Each
        // folder then goes through showFolders, which may reuse a window.
        const QUrl folder = isFolder(url, *path) ? platform::fileUrl(*path) : parentFolder(*path);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QUrl &folder : std::as_const(folders))
        openFolder(folder);
}

void AppDelegate::open(const QList<QUrl> &urls)
{
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    for (const QUrl &url : urls) {
        const std::optional<QString> path = platform::localPath(url);
        if (!path)
            continue;
        // The window may have taken it already.
        if (!bridge.claimOpen(url))
            continue;
        if (isRulesFile(*path)) {
            importRulesFile(url);
            continue;
        }
        if (isFolder(url, *path)) {
            openWindowOn(platform::fileUrl(*path));
        } else {
            // Set before the window opens, so that the selection is already waiting when the
            // window looks for it.
            bridge.setPendingReveal(platform::fileUrl(*path));
            openWindowOn(parentFolder(*path));
        }
    }
}

void AppDelegate::handleWindowOpenURL(PaneHost *window, const QUrl &url)
{
    WindowOpenerBridge &bridge = WindowOpenerBridge::shared();
    const std::optional<QString> localPath = platform::localPath(url);
    // Rules files come first, so they are imported without the tab leaving its page or a window
    // opening. A failed claim still ends the method, since the file has been handled elsewhere.
    if (localPath && isRulesFile(*localPath)) {
        if (bridge.claimOpen(url))
            importRulesFile(url);
        return;
    }
    QUrl target;
    if (localPath) {
        target = platform::fileUrl(*localPath);
    } else if (const std::optional<QUrl> route = openRouteFolder(url)) {
        target = *route;
    } else {
        handOverToSignIn(url);
        return;
    }
    if (!bridge.claimOpen(target))
        return;
    const QString path = platform::localPathOrEmpty(target);
    QUrl folder = target;
    // For an open route, url is the route itself and its form says nothing about the folder. The
    // path was confirmed on disk by openRouteFolder, so the disk answers here.
    if (!isFolder(url, path)) {
        folder = parentFolder(path);
        bridge.setPendingReveal(target);
    }
    BrowserState *tab = window ? activeTabOf(window) : nullptr;
    // Called directly from deliver, so its launch flag still stands and justLaunched can be asked
    // on the spot, without the early copy that openFolder needs.
    if (!tab || (!justLaunched() && !showsHomePage(tab))) {
        openWindowOn(folder);
        return;
    }
    showInTab(tab, folder);
    raise(windowOf(window));
}

PaneHost *AppDelegate::mostRecentVisibleWindow() const
{
    const QList<WindowEntry *> windows = WindowRegistry::shared().windows();
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        const QWindow *window = windows.at(i)->window();
        if (window && window->isVisible() && windows.at(i)->appState())
            return windows.at(i)->appState();
    }
    return nullptr;
}

void AppDelegate::deliver(const OpenRequest &request)
{
    useActivation(request.activationToken, request.startupId);
    if (const std::optional<QString> id = GlobalHotkeyService::commandArgument(request.arguments)) {
        // A command argument ends the request even when its name is unknown: the app is then
        // neither reopened nor given URLs.
        if (const std::optional<CommandID> command = GlobalHotkeyService::globalCommandNamed(*id))
            GlobalHotkeyService::shared().perform(*command);
        return;
    }
    // A click on one of the background agent's notifications.
    if (const std::optional<BackgroundTidy::Response> response = BackgroundTidy::responseFromArguments(request.arguments)) {
        // The coroutine may pause while it waits for a window. Its task is not awaited, so deliver
        // returns while the rest runs on later.
        handleResponse(response->folder, response->waiting);
        return;
    }
    // The former value comes back on every way out of the method, the early returns included.
    const QScopedValueRollback launching(m_deliveringLaunchRequest, request.isLaunchRequest);
    const auto toWindow = m_routes.windowOpenURL ? m_routes.windowOpenURL
                                                 : [this](PaneHost *w, const QUrl &u) { handleWindowOpenURL(w, u); };
    const auto toGetURL = m_routes.getURL ? m_routes.getURL : [this](const QUrl &u) { handleGetURL(u); };
    const auto toOpen = m_routes.openURLs ? m_routes.openURLs : [this](const QList<QUrl> &u) { open(u); };

    if (request.arguments.contains(QLatin1String("--") + newWindowActionName())) {
        newWindowFromDock();
        return;
    }
    if (request.urls.isEmpty()) {
        // Started again with nothing to show: the app is activated again.
        reopen();
        return;
    }
    PaneHost *window = mostRecentVisibleWindow();
    QList<QUrl> files;
    for (const QUrl &url : request.urls) {
        if (url.isLocalFile())
            files.append(url);
        else if (!m_getURLHandlerInstalled && window)
            toWindow(window, url);
        else
            toGetURL(url);
    }
    if (files.isEmpty())
        return;
    // Files go to the window first and then to toOpen as well. In the default handlers claimOpen
    // decides who acts, so the window gets the first chance and open skips what was claimed.
    if (window) {
        for (const QUrl &url : std::as_const(files))
            toWindow(window, url);
    }
    toOpen(files);
}

std::optional<QUrl> AppDelegate::firstWindowFolder(const OpenRequest &request)
{
    if (request.arguments.size() != 1 || request.urls.size() != 1)
        return std::nullopt;
    const std::optional<QString> path = platform::localPath(request.urls.constFirst());
    // The disk must confirm the folder; a trailing slash is not enough here, unlike in isFolder.
    if (!path || !isDirectory(*path).value_or(false))
        return std::nullopt;
    return platform::fileUrl(*path);
}

void AppDelegate::deliverWhenWindowShown(const OpenRequest &request)
{
    // A request also waits while earlier ones are still in the list, even with an opener present;
    // delivering it at once would put it ahead of them.
    if (WindowOpenerBridge::shared().openWindow() && m_waiting.isEmpty())
        deliver(request);
    else
        m_waiting.append(request);
}

void AppDelegate::browserWindowShown()
{
    // The list is emptied before the first delivery, so a request that arrives during the loop
    // cannot change the list being walked.
    const QList<OpenRequest> waiting = std::exchange(m_waiting, {});
    for (const OpenRequest &request : waiting)
        deliver(request);
}

} // namespace wf
