#include "window/FileContextMenuModel.h"

#include "window/WindowActions.h"
#include "settings/CommandID.h"
#include "window/CommandReadiness.h"
#include "settings/HabitKeys.h"
#include "archives/ArchiveBrowser.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "browser/PaneHost.h"
#include "model/locations/VirtualLocations.h"
#include "browser/WindowRegistry.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"
#include "settings/ShortcutSettings.h"
#include "share/ShareLinkService.h"
#include "sidebar/PinnedItemsService.h"
#include "terminal/DevApps.h"
#include "views/ListCellValues.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"
#include "window/OpenWithService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <algorithm>

namespace wf {

namespace {

using Row = FileContextMenuRow;
using Action = Row::Action;
using QuickAction = FileContextMenuModel::QuickAction;

constexpr char kDevMenuActionsKey[] = "Wrenfold.settings.devtools.menuActions";

QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("FileContextMenuModel", text, comment);
}

QString trCount(const char *text, const char *singular, qsizetype count)
{
    return platform::countedText("FileContextMenuModel", text, singular, count);
}

bool settingOn(const char *key)
{
    return platform::DefaultsStore::shared().boolValue(QString::fromLatin1(key)).value_or(false);
}

/// The pane and window a handler acts on, held weakly. A model built without a window (a pane
/// outside any) needs none; one built with a window needs it still there.
struct Guard {
    QPointer<BrowserState> pane;
    QPointer<WindowActions> window;
    bool hadWindow = false;
    bool live() const { return pane && (window || !hadWindow); }
};

/// Every action of `items` runs its own handler only while the pane and window live; after
/// that it only dismisses.
QList<Row::SubmenuItem> guarded(QList<Row::SubmenuItem> items, const Guard &guard, const std::function<void()> &dismiss)
{
    for (Row::SubmenuItem &item : items) {
        if (auto *action = std::get_if<Action>(&item)) {
            action->handler = [guard, dismiss, handler = std::move(action->handler)] {
                if (!guard.live()) {
                    if (dismiss)
                        dismiss();
                    return;
                }
                handler();
            };
        }
    }
    return items;
}

QString standardizedLocalPath(const QUrl &url)
{
    return platform::localPathOrEmpty(platform::canonicalUrl(url));
}

/// Whether `path` lies inside (or is) one of `roots`, which are sorted with "/" before every
/// other character and hold no root inside another: then the only root that can hold `path`
/// is the greatest one not after it, so each target costs one binary search.
struct SortedRoots {
    static bool before(const QString &a, const QString &b)
    {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common; ++i) {
            const QChar x = a.at(i), y = b.at(i);
            if (x == y)
                continue;
            if (x == u'/')
                return true;
            if (y == u'/')
                return false;
            return x < y;
        }
        return a.size() < b.size();
    }

    explicit SortedRoots(QStringList paths)
    {
        std::ranges::sort(paths, before);
        for (const QString &path : std::as_const(paths)) {
            if (path.isEmpty())
                continue;
            if (!roots.isEmpty() && platform::isSameOrInside(path, roots.last()))
                continue;
            roots.append(path);
        }
    }

    bool holds(const QString &path) const
    {
        auto it = std::upper_bound(roots.cbegin(), roots.cend(), path, before);
        if (it == roots.cbegin())
            return false;
        return platform::isSameOrInside(path, *std::prev(it));
    }

    QStringList roots;
};

/// The cloud targets the Download Now and Remove Download rows act on.
struct CloudTargets {
    QList<QUrl> downloadable;
    QList<QUrl> evictable;
};

CloudTargets cloudTargets(const QList<QUrl> &targets, BrowserState *state)
{
    CloudTargets result;
    if (!ICloudStatusService::showsICloudDrive())
        return result;
    QStringList roots = CloudProvidersService::providerRootPaths();
    for (const QString &root : {ICloudStatusService::mobileDocumentsPath(), CloudProvidersService::cloudStorageRoot()}) {
        if (!root.isEmpty())
            roots.append(platform::canonicalPath(root));
    }
    const SortedRoots cloudRoots(roots);
    if (cloudRoots.roots.isEmpty())
        return result;

    QHash<QUrl, bool> listedFolders;
    if (state) {
        for (const FileItem &item : state->items())
            listedFolders.insert(item.url, item.isDirectory);
    }
    // Read once, at the first cloud target: most menus have none.
    std::optional<QStringList> evicted;
    const auto evictedPaths = [&evicted]() -> const QStringList & {
        if (!evicted) {
            const QSet<QString> &paths = ICloudStatusService::shared().evictedPaths();
            evicted = QStringList(paths.cbegin(), paths.cend());
            std::ranges::sort(*evicted);
        }
        return *evicted;
    };

    for (const QUrl &url : targets) {
        const QString path = standardizedLocalPath(url);
        // The CloudStorage root itself is no provider's folder.
        if (path.isEmpty() || !cloudRoots.holds(path) || path == CloudProvidersService::cloudStorageRoot())
            continue;
        const bool isFolder = listedFolders.value(url, url.path().endsWith(u'/'));
        const QStringList &paths = evictedPaths();
        bool isEvicted = false;
        if (isFolder) {
            const QString prefix = path + u'/';
            const auto it = std::lower_bound(paths.cbegin(), paths.cend(), prefix);
            isEvicted = it != paths.cend() && it->startsWith(prefix);
        } else {
            isEvicted = std::binary_search(paths.cbegin(), paths.cend(), path) || ICloudStatusService::isEvicted(url);
        }
        (isEvicted ? result.downloadable : result.evictable).append(url);
    }
    return result;
}

IconImage headerIconFor(const FileItem &item)
{
    if (std::optional<IconImage> cached = FileIcons::cachedIcon(platform::canonicalUrl(item.url)))
        return *cached;
    return FileIcons::icon(item.utType ? std::optional<QString>(*item.utType) : std::nullopt, item.isDirectory);
}

/// The header every menu has: the item's icon, its name and its subtitle, or the count.
/// The kind every target is of ("Plain Text", "Folder"), as the header names one item's; none
/// when they differ or one is not listed.
std::optional<QString> sharedKind(const QList<QUrl> &targets, const FileItem &clicked, const BrowserState *pane)
{
    QHash<QUrl, const FileItem *> listed;
    if (pane) {
        for (const FileItem &each : pane->items())
            listed.insert(each.url, &each);
    }
    std::optional<QString> shared;
    for (const QUrl &url : targets) {
        const FileItem *item = url == clicked.url ? &clicked : listed.value(url);
        if (!item)
            return std::nullopt;
        //: Context menu header: the kind of a folder
        const QString kind = item->isDirectory ? tr("Folder")
                                               : (item->utType ? kindText(*item->utType) : unknownKindText());
        if (shared && *shared != kind)
            return std::nullopt;
        shared = kind;
    }
    return shared;
}

void fillHeader(FileContextMenuModel &model, const FileItem &item, const QString &severalSubtitle)
{
    model.headerIcon = headerIconFor(item);
    if (model.targets.size() < 2) {
        model.headerTitle = platform::displayText(item.name);
        model.headerSubtitle = FileContextMenuModel::subtitle(item);
    } else {
        //: Context menu header: the number of items the menu acts on
        model.headerTitle = trCount("%n items", "1 item", model.targets.size());
        model.headerSubtitle = severalSubtitle;
    }
}

/// The developer application rows of one list: a row for one app, a submenu for several.
std::optional<Row> devAppRow(const QList<DevApps::App> &apps, const QString &id, const QString &submenuTitle,
                             const QString &symbol, const QUrl &url, const Guard &guard,
                             const std::function<void()> &dismiss)
{
    if (apps.isEmpty())
        return std::nullopt;
    const auto appAction = [&](const DevApps::App &app, QString actionID, QString title) {
        Action action = Action::make(std::move(actionID), std::move(title), symbol, [dismiss, url, desktopId = app.desktopId] {
            dismiss();
            FileContextMenuModel::openInApp(url, desktopId);
        });
        action.customIcon = FileIcons::applicationIcon(app.icon).value_or(IconImage());
        return action;
    };
    if (apps.size() == 1) {
        const QString title = tr("Open in %1", "Context menu: open in the one developer application of its kind")
                                  .arg(apps.first().name);
        const QList<Row::SubmenuItem> one = guarded({appAction(apps.first(), id, title)}, guard, dismiss);
        return Row{std::get<Action>(one.first())};
    }
    QList<Row::SubmenuItem> items;
    for (const DevApps::App &app : apps)
        items.append(appAction(app, QStringLiteral("open-") + app.desktopId, app.name));
    Row::Submenu submenu;
    submenu.id = id;
    submenu.title = submenuTitle;
    submenu.symbol = symbol;
    submenu.buildItems = [items = guarded(items, guard, dismiss)] { return items; };
    return Row{submenu};
}

} // namespace

std::function<void(const QUrl &)> FileContextMenuModel::windowOpener()
{
    return [](const QUrl &folder) {
        if (const WindowOpenerBridge::OpenWindowAction &open = WindowOpenerBridge::shared().openWindow())
            open(folder);
    };
}

// ---- Texts ----------------------------------------------------------------------------------

QString FileContextMenuModel::subtitle(const FileItem &item, const QDateTime &now)
{
    QStringList parts;
    if (item.isDirectory) {
        //: Context menu header: the kind of a folder
        parts << tr("Folder");
    } else {
        parts << (item.utType ? kindText(*item.utType) : unknownKindText());
        if (item.size) {
            //: Context menu header: the size of an empty file
            parts << (*item.size == 0 ? tr("Zero KB") : platform::formattedByteCount(*item.size));
        }
    }
    if (item.modifiedDate)
        parts << platform::relativeDateText(*item.modifiedDate, now, platform::RelativeDateStyle::full);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString FileContextMenuModel::compressTitle(qsizetype count)
{
    if (count < 2)
        return tr("Compress");
    //: Context menu: compress several items into one archive
    return trCount("Compress %n Items", "Compress 1 Item", count);
}

QList<QUrl> FileContextMenuModel::targetsFor(const FileItem &item, BrowserState *state)
{
    if (!state || !state->selection().contains(item.url))
        return {item.url};
    QList<QUrl> targets;
    targets.reserve(state->selection().size());
    QSet<QUrl> placed;
    for (const FileItem &shown : state->selectedItems()) {
        targets.append(shown.url);
        placed.insert(shown.url);
    }
    QList<QUrl> hidden;
    for (const QUrl &url : state->selection()) {
        if (!placed.contains(url))
            hidden.append(url);
    }
    std::ranges::sort(hidden, [](const QUrl &a, const QUrl &b) { return platform::urlPath(a) < platform::urlPath(b); });
    targets.append(hidden);
    return targets;
}

std::optional<QUrl> FileContextMenuModel::sharedParent(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return std::nullopt;
    const auto parentPath = [](const QUrl &url) {
        return platform::deletingLastPathComponent(platform::canonicalPath(platform::urlPath(url)));
    };
    const QString first = parentPath(urls.first());
    for (const QUrl &url : urls) {
        if (parentPath(url) != first)
            return std::nullopt;
    }
    QUrl parent = urls.first();
    platform::setUrlPath(parent, first);
    return parent;
}

QString FileContextMenuModel::quotedForTerminal(const QString &path)
{
    QString quoted = path;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString FileContextMenuModel::pathText(const QUrl &url)
{
    return url.isLocalFile() ? platform::localPathOrEmpty(url) : url.path();
}

QList<Row::SubmenuItem> FileContextMenuModel::copyPathItems(const QList<QUrl> &targets, const std::function<void()> &dismiss)
{
    // Every target, one a line, in the menu's order.
    const auto joined = [&targets](const std::function<QString(const QUrl &)> &text) {
        QStringList lines;
        for (const QUrl &url : targets)
            lines << text(url);
        return lines.join(u'\n');
    };
    const auto copying = [dismiss](QString text) {
        return [dismiss, text = std::move(text)] {
            dismiss();
            copyText(text);
        };
    };
    QList<Row::SubmenuItem> items;
    items << Action::make(QStringLiteral("cp-full"), tr("Full Path"), QStringLiteral("document.on.clipboard"),
                          copying(joined(&pathText)));
    // The repository is looked for on the disk, which a remote or network location may hold up.
    const bool local = !targets.isEmpty() && std::ranges::all_of(targets, [](const QUrl &url) {
        return url.isLocalFile() && !isRemoteOrNetworkMount(url);
    });
    if (local) {
        QStringList relative;
        for (const QUrl &url : targets) {
            const std::optional<QString> path = DevApps::repositoryRelativePath(url);
            if (!path)
                break;
            relative << *path;
        }
        if (relative.size() == targets.size()) {
            items << Action::make(QStringLiteral("cp-rel"), tr("Relative to Repo"), QStringLiteral("arrow.triangle.branch"),
                                  copying(relative.join(u'\n')));
        }
    }
    items << Action::make(QStringLiteral("cp-url"), tr("file:// URL"), QStringLiteral("link"),
                          copying(joined([](const QUrl &url) { return QString::fromUtf8(url.toEncoded()); })));
    items << Action::make(QStringLiteral("cp-quoted"), tr("Quoted for Terminal"), QStringLiteral("terminal"),
                          copying(joined([](const QUrl &url) { return quotedForTerminal(pathText(url)); })));
    return items;
}

QList<Row::SubmenuItem> FileContextMenuModel::otherFormatItems(const QList<QUrl> &targets, BrowserState *state,
                                                               const std::function<void()> &dismiss)
{
    const QPointer<BrowserState> pane = state;
    QList<Row::SubmenuItem> items;
    for (const auto &[format, title] : {std::pair{"sevenZip", "7z"}, std::pair{"tarGz", "TAR.GZ"}, std::pair{"tarXz", "TAR.XZ"}}) {
        const QString name = QString::fromLatin1(format);
        items << Action::make(QStringLiteral("compress-") + name, QString::fromLatin1(title), QStringLiteral("doc.zipper"),
                            [dismiss, targets, pane, name] {
                                dismiss();
                                compress(targets, name, pane);
                            });
    }
    return items;
}

// ---- Stand-in builders ------------------------------------------------------------------------

QList<Row::SubmenuItem> FileContextMenuModel::openWithItems(const QUrl &url, bool isDirectory,
                                                            const std::function<void()> &dismiss)
{
    const auto then = [dismiss](std::function<void()> act) {
        return [dismiss, act = std::move(act)] {
            if (dismiss)
                dismiss();
            act();
        };
    };
    QList<Row::SubmenuItem> items;
    const std::optional<OpenWithService::App> preferred = OpenWithService::defaultApp(url, isDirectory);
    for (const OpenWithService::App &app : OpenWithService::apps(url, isDirectory)) {
        QString title = app.name;
        if (title.isEmpty())
            title = app.desktopId.chopped(app.desktopId.endsWith(QLatin1String(".desktop")) ? 8 : 0);
        Action item = Action::make(QStringLiteral("open-with-") + app.filePath, title, QStringLiteral("app"),
                                   then([url, app] { OpenWithService::open(url, app); }));
        item.customIcon = FileIcons::applicationIcon(app.icon).value_or(IconImage());
        if (preferred && preferred->desktopId == app.desktopId)
            //: Marks the default app in Open With
            item.shortcut = tr("default", "Marks the default app in Open With");
        items << item;
    }
    items << Row::Separator{QStringLiteral("open-with-footer")};
    if (!isDirectory && OpenWithService::contentType(url) && OpenWithService::canSearchAppStore()) {
        items << Action::make(QStringLiteral("open-with-app-store"), tr("Find an App\u2026"), QStringLiteral("bag"),
                              then([url] { OpenWithService::searchAppStore(url); }));
    }
    items << Action::make(QStringLiteral("open-with-other"), tr("Other\u2026"), QStringLiteral("ellipsis.circle"),
                          then([url] { OpenWithService::chooseAppAndOpen(url); }));
    if (!isDirectory) {
        items << Row::Separator{QStringLiteral("open-with-default-divider")};
        items << Action::make(QStringLiteral("open-with-choose-default"), tr("Choose Default Application\u2026"),
                              QStringLiteral("checkmark.circle"), then([url] { OpenWithService::chooseDefaultApp(url); }));
    }
    return items;
}


// ---- The local menu ---------------------------------------------------------------------------

FileContextMenuModel::FileContextMenuModel(const FileItem &item, BrowserState *paneState, WindowActions *window,
                                           std::function<void(const QUrl &)> openInNewWindowAction,
                                           std::function<void()> dismissAction)
{
    const auto route = [&](FileContextMenuModel (*builder)(const FileItem &, BrowserState *, std::function<void()>)) {
        *this = builder(item, paneState, dismissAction);
        app = window;
        openInNewWindow = std::move(openInNewWindowAction);
    };
    if (item.url.scheme() == QLatin1String("wrenfold-device")) {
        route(&phoneMenu);
        return;
    }
    if (item.mail || isInMailStorage(item.url)) {
        route(&mailMenu);
        return;
    }
    if (isInAppRemote(item.url)) {
        route(&serverMenu);
        return;
    }
    if (ArchiveBrowser::isEntryURL(item.url)) {
        route(&archiveMenu);
        return;
    }

    selection = item;
    state = paneState;
    app = window;
    openInNewWindow = std::move(openInNewWindowAction);
    dismiss = dismissAction ? std::move(dismissAction) : std::function<void()>([] {});
    targets = targetsFor(item, paneState);
    //: Context menu header: items of different kinds are selected
    fillHeader(*this, item, sharedKind(targets, item, paneState).value_or(tr("Mixed selection")));

    const Guard guard{paneState, window, window != nullptr};
    const std::function<void()> close = dismiss;
    const QList<QUrl> urls = targets;
    const qsizetype count = urls.size();
    const bool isProtected = std::ranges::any_of(urls, [](const QUrl &url) { return isProtectedStandardLocation(url); });
    const bool isTrashMenu = std::ranges::all_of(urls, [](const QUrl &url) { return isInsideTrash(url); });

    // A row whose handler dismisses, then acts while the pane and window are there.
    const auto action = [&](const char *id, QString title, const char *symbol, std::function<void()> act) {
        return Action::make(QString::fromLatin1(id), std::move(title), QString::fromLatin1(symbol), [guard, close, act] {
            close();
            if (guard.live())
                act();
        });
    };
    const auto withShortcut = [window](Action row, CommandID command) { return Action::forCommand(std::move(row), command, window); };
    const QPointer<BrowserState> pane = paneState;
    const QPointer<WindowActions> appPointer = window;

    // Quick-action bar.
    if (!isTrashMenu && !isProtected) {
        const auto button = [&](QuickAction::Kind kind, QString title, const char *symbol, std::function<void()> handler,
                                QuickAction::Role role = QuickAction::Role::standard) {
            QuickAction quick;
            quick.id = kind;
            quick.title = std::move(title);
            quick.symbol = QString::fromLatin1(symbol);
            quick.role = role;
            quick.handler = std::move(handler);
            quickActions << quick;
        };
        // The window's commands, as the menu bar offers them; renaming several targets is the
        // batch rename, whichever pane is active.
        const auto readyAs = [window](CommandID command) { return isReady(command, window); };
        // Cut and Copy write the clipboard first, so that the menu closes on the new content.
        button(QuickAction::Kind::cut, tr("Cut"), "scissors", [guard, close, urls] {
            if (guard.live())
                FileClipboard::shared().cut(urls);
            close();
        });
        quickActions.last().enabled = readyAs(CommandID::cut);
        quickActions.last().shortcut = commandKeyText(CommandID::cut, ShortcutSettings::shared());
        button(QuickAction::Kind::copy, tr("Copy"), "doc.on.doc", [guard, close, urls] {
            if (guard.live())
                FileClipboard::shared().copy(urls);
            close();
        });
        quickActions.last().enabled = readyAs(CommandID::copy);
        quickActions.last().shortcut = commandKeyText(CommandID::copy, ShortcutSettings::shared());
        button(QuickAction::Kind::rename, tr("Rename"), "pencil", [guard, close, urls, pane, appPointer, clicked = item.url] {
            close();
            if (!guard.live())
                return;
            if (urls.size() == 1) {
                // The item renamed in place is the one selected, as after a click on it.
                if (pane->selection() != QSet<QUrl>{clicked})
                    pane->setSelection({clicked});
                pane->beginInlineRename(clicked);
            }
            else if (appPointer)
                appPointer->requestBatchRename(BatchRenameRequest{QUuid::createUuid(), urls, pane});
        });
        quickActions.last().shortcut = commandKeyText(CommandID::rename, ShortcutSettings::shared());
        button(QuickAction::Kind::delete_, tr("Delete"), "trash", [guard, close, urls, pane] {
            close();
            if (guard.live())
                moveToTrash(urls, pane);
        }, QuickAction::Role::destructive);
        quickActions.last().help = tr("Move to Trash");
        quickActions.last().enabled = readyAs(CommandID::moveToTrash);
        quickActions.last().shortcut = commandKeyText(CommandID::moveToTrash, ShortcutSettings::shared());
    }

    // Primary section.
    if (isTrashMenu) {
        Action putBackRow = action("trash.putback", tr("Put Back"), "arrow.uturn.backward.circle", [urls, pane] { putBack(urls, pane); });
        putBackRow.highlight = true;
        Action deleteRow = action("trash.delete", tr("Delete Immediately"), "trash.slash",
                                  [urls, pane] { confirmAndDeleteImmediately(urls, pane); });
        deleteRow.role = Action::Role::destructive;
        primarySection << Row{putBackRow} << Row{deleteRow};
    } else {
        if (!isProtected) {
            primarySection << Row{withShortcut(action("new-folder-with-selection",
                                                      tr("New Folder with Selection", "Context menu: make a folder containing the selection"),
                                                      "folder.badge.plus", [pane] { pane->newFolderWithSelection(); }),
                                               CommandID::newFolderWithSelection)};
        }
        Action open = withShortcut(action("open", tr("Open"), "arrow.up.right.square", [pane, item] { pane->open(item); }),
                                   CommandID::openSelection);
        open.highlight = true;
        primarySection << Row{open};
        Row::Submenu openWith;
        openWith.id = QStringLiteral("open-with");
        openWith.title = tr("Open With");
        openWith.symbol = QStringLiteral("square.grid.2x2");
        openWith.buildItems = [url = item.url, isDirectory = item.isDirectory, close, guard] {
            return guarded(openWithItems(url, isDirectory, close), guard, close);
        };
        primarySection << Row{openWith};
        if (item.isBrowsableFolder()) {
            primarySection << Row{action("open-new-tab", tr("Open in New Tab"), "rectangle.stack.badge.plus",
                                         [item, appPointer] { openInNewTab(item, appPointer); })};
        }
    }

    // Secondary section; a Trash menu has none.
    if (!isTrashMenu) {
        QList<Row> &rows = secondarySection;
        rows << Row{action("share-with", tr("Share…"), "ellipsis.circle", [urls] { shareWith(urls); })};
        const CloudTargets cloud = cloudTargets(urls, paneState);
        if (!cloud.downloadable.isEmpty()) {
            rows << Row{action("cloud-download", tr("Download Now", "Context menu: fetch the selected cloud items' content"),
                               "icloud.and.arrow.down", [list = cloud.downloadable, pane] { downloadCloudItems(list, pane); })};
        }
        if (!cloud.evictable.isEmpty()) {
            rows << Row{action("cloud-evict",
                               tr("Remove Download", "Context menu: free the local copy of cloud items, keeping them in the cloud"),
                               "xmark.icloud", [list = cloud.evictable, pane] { removeCloudDownloads(list, pane); })};
        }
        if (FolderMenuRules::fileManagerActionsOn()) {
            rows << Row{action("reveal", tr("Show in File Manager", "Context menu: show the item in the desktop's file manager"),
                               "rectangle.portrait.and.arrow.right", [item] { reveal(item); })};
        }
        if (ArchiveService::hasArchiveExtension(item.url)) {
            rows << Row{withShortcut(action("extract", tr("Extract"), "archivebox", [item, pane] { extract(item, pane); }),
                                     CommandID::extract)};
        }
        if (std::optional<Row::Submenu> quick = quickActionsSubmenu(item, urls, paneState, close)) {
            quick->buildItems = [build = std::move(quick->buildItems), guard, close] { return guarded(build(), guard, close); };
            rows << Row{*quick};
        }
        if (count >= 2) {
            if (const std::optional<QUrl> parent = sharedParent(urls)) {
                QList<FileItem> items;
                if (paneState) {
                    const QSet<QUrl> wanted(urls.cbegin(), urls.cend());
                    for (const FileItem &listed : paneState->items()) {
                        if (wanted.contains(listed.url))
                            items.append(listed);
                    }
                }
                rows << Row{Action::forOffer(action("organize", tr("Organize into Folders…", "Context menu: sort selected files into subfolders"),
                                                    "square.grid.3x1.folder.badge.plus",
                                                    [items, parent = *parent, appPointer, pane] { organize(items, parent, appPointer, pane); }),
                                             Offer::organize)};
            }
        }
        rows << Row{withShortcut(action("duplicate", tr("Duplicate"), "plus.square.on.square", [item, pane] { duplicate(item, pane); }),
                                 CommandID::duplicate)};
        if (item.url.isLocalFile()) {
            const bool wasSharing = ShareLinkService::shared().isSharing();
            //: Context menu: send the items as a share link
            const QString title = count < 2 ? tr("Send as Link") : trCount("Send %n Items as Link", "Send 1 Item as Link", count);
            rows << Row{withShortcut(action("share-link", title, "link", [urls, pane, wasSharing] { shareLink(urls, pane, wasSharing); }),
                                     CommandID::shareLink)};
        }
        //: Context menu: put the items on the Shelf
        const QString shelfTitle = count < 2 ? tr("Add to Shelf") : trCount("Add %n Items to Shelf", "Add 1 Item to Shelf", count);
        rows << Row{Action::forOffer(action("add-to-shelf", shelfTitle, "tray.and.arrow.down", [urls] { addToShelf(urls); }), Offer::shelf)};
        if (count == 1) {
            const bool pinned = PinnedItemsService::shared().pinnedPaths().contains(standardizedLocalPath(item.url));
            rows << Row{action("pin-to-start", pinned ? tr("Remove from Favorites") : tr("Add to Favorites"),
                               pinned ? "pin.slash" : "pin", [item, pane] { togglePin(item, pane); })};
        }
        rows << Row{withShortcut(action("compress", compressTitle(count), "doc.zipper",
                                        [urls, pane] { compress(urls, QStringLiteral("zip"), pane); }),
                                 CommandID::compress)};
        Row::Submenu otherFormats;
        otherFormats.enabled = isReady(CommandID::compress, window);
        otherFormats.id = QStringLiteral("compress-to");
        otherFormats.title = tr("Other Formats", "Context menu submenu: compress in a format other than ZIP");
        otherFormats.symbol = QStringLiteral("doc.zipper");
        otherFormats.buildItems = [urls, pane, close, guard] { return guarded(otherFormatItems(urls, pane, close), guard, close); };
        rows << Row{otherFormats};
        if (count == 1 && item.isDirectory && item.url.isLocalFile()) {
            // The picker opens where the menu stands, so it reads that before it dismisses.
            rows << Row{Action::make(QStringLiteral("customize-folder"), tr("Customize Folder…"), QStringLiteral("paintbrush"),
                                     [guard, close, item, pane] {
                                         if (!guard.live()) {
                                             close();
                                             return;
                                         }
                                         customizeFolder(item, pane, close);
                                     })};
        }
        Row::TagsRow tags;
        tags.colors = {TagColor::red, TagColor::orange, TagColor::yellow, TagColor::green,
                       TagColor::blue, TagColor::purple, TagColor::gray};
        // The tag attribute is the one read of the disk here, skipped where the disk may hang.
        if (item.url.isLocalFile() && !isRemoteOrNetworkMount(item.url)) {
            const QSet<TagColor> active = FileTags::colorTags(item.url);
            for (const TagColor color : tags.colors) {
                if (active.contains(color))
                    tags.active.append(color);
            }
        }
        // The menu stays open, so that several colours can be toggled in turn. The dot's new
        // state, as the row shows it, goes to every target alike.
        tags.toggle = [guard, close, urls, pane, shown = std::make_shared<QList<TagColor>>(tags.active)](TagColor color) {
            if (!guard.live()) {
                close();
                return;
            }
            const bool on = shown->removeAll(color) == 0;
            if (on)
                shown->append(color);
            applyTag(color, on, urls, pane);
        };
        rows << Row{tags};
    }

    // Utility section.
    if (!isTrashMenu && settingOn(kDevMenuActionsKey)) {
        const QUrl folder = item.isDirectory ? item.url.toUrl() : platform::fileUrl(platform::deletingLastPathComponent(standardizedLocalPath(item.url)));
        if (item.url.isLocalFile() && !ICloudStatusService::isCloudLocation(folder) && !isRemoteOrNetworkMount(folder)) {
            if (std::optional<Row> row = devAppRow(DevApps::installedTerminals(),
                                                   QStringLiteral("open-terminal"), tr("Open in Terminal"),
                                                   QStringLiteral("terminal"), folder, guard, close))
                utilitySection << *row;
        }
        if (std::optional<Row> row = devAppRow(DevApps::installedApps(DevApps::editorDesktopIds()), QStringLiteral("open-editor"),
                                               tr("Open in Editor"), QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                               item.url, guard, close))
            utilitySection << *row;
        Row::Submenu copyPath;
        copyPath.id = QStringLiteral("copy-path-as");
        copyPath.title = tr("Copy Path");
        copyPath.symbol = QStringLiteral("document.on.clipboard");
        copyPath.buildItems = [urls, close, guard] { return guarded(copyPathItems(urls, close), guard, close); };
        utilitySection << Row{copyPath};
    } else if (!isTrashMenu) {
        QStringList paths;
        for (const QUrl &url : urls)
            paths << pathText(url);
        utilitySection << Row{action("copy-path", tr("Copy Path"), "document.on.clipboard",
                                     [text = paths.join(u'\n')] { copyText(text); })};
    }
    utilitySection << Row{withShortcut(action("properties", tr("Get Info"), "info.circle", [item] { showInfo(item); }),
                                       CommandID::getInfo)};
    if (!isTrashMenu && count == 1 && item.isDirectory && item.url.isLocalFile() && !isRemoteOrNetworkMount(item.url)) {
        utilitySection << Row{withShortcut(action("show-activity",
                                                  tr("Show Activity", "Context menu: the history of what was done in this folder"),
                                                  "clock.arrow.circlepath", [item, pane] { showActivity(item, pane); }),
                                           CommandID::showActivity)};
    }
}

} // namespace wf
