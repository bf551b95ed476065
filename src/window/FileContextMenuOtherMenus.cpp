// The file menus of items that do not lie on this computer's own file system: a server's, a
// phone's, the Mail attachments' and an archive's entries. They cannot be trashed, tagged or
// compressed, so their menus are small: a bar, a few rows, and for servers two utility rows.

#include "window/FileContextMenuModel.h"

#include "settings/CommandID.h"
#include "window/CommandReadiness.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "operations/DevicePhotos.h"
#include "devices/DevicePhotosSession.h"
#include "model/MobileDeviceService.h"
#include "model/icons/FileIcons.h"
#include "model/mail/MailMessageLink.h"
#include "operations/FileClipboard.h"
#include "platform/Beep.h"
#include "platform/CountedText.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "operations/RemoteOperations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QSet>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

WF_DEFINE_LOG(lcOtherMenus, "filemenu.other")

using Row = FileContextMenuRow;
using Action = Row::Action;
using QuickAction = FileContextMenuModel::QuickAction;

// The context is the class's name, so these free functions look their strings up in the same
// translation context as `FileContextMenuModel`.
QString tr(const char *text, const char *comment = nullptr)
{
    return QCoreApplication::translate("FileContextMenuModel", text, comment);
}

/// What the menu acts on: the pane's items (in `ordered`'s order) whose URL is selected, when
/// the selection holds the clicked item and more than one URL; else the clicked item alone.
QList<FileItem> itemsFor(const FileItem &clicked, BrowserState *state, bool displayOrder)
{
    // With three items selected, a click on a fourth acts on the fourth alone; so does a null
    // `state` or a selection of one.
    if (!state || !state->selection().contains(clicked.url) || state->selection().size() < 2)
        return {clicked};
    if (displayOrder)
        return state->selectedItems();
    // Walking the listing instead of the set gives a stable order, since a `QSet` has none. A
    // selected URL that the listing does not hold is dropped, so the result can be shorter than
    // the selection and even empty, which is why some handlers test for an empty list.
    QList<FileItem> items;
    const QSet<QUrl> &selection = state->selection();
    for (const FileItem &item : state->items()) {
        if (selection.contains(item.url))
            items << item;
    }
    return items;
}

// How the header gets its icon. `cachedThenType` asks the icon cache first and falls back to the
// type; the other two go by type alone, `typeAsFile` drawing even a directory as a file.
enum class IconRule { cachedThenType, typeAsFile, type };

/// The model's identity and header for `items`.
FileContextMenuModel start(const FileItem &clicked, const QList<FileItem> &items, BrowserState *state,
                           std::function<void()> dismiss, IconRule icon)
{
    FileContextMenuModel model;
    model.selection = clicked;
    model.state = state;
    // An empty `dismiss` becomes a function that does nothing, so the builders can copy
    // `model.dismiss` into their handlers and call it unchecked.
    model.dismiss = dismiss ? std::move(dismiss) : std::function<void()>([] {});
    model.targets = FileItem::urls(items);
    const std::optional<QString> type = clicked.utType ? std::optional<QString>(*clicked.utType) : std::nullopt;
    std::optional<IconImage> cached;
    if (icon == IconRule::cachedThenType)
        cached = FileIcons::cachedIcon(platform::canonicalUrl(clicked.url));
    // The icon is the clicked item's, also when the menu acts on several.
    model.headerIcon = cached ? *cached : FileIcons::icon(type, icon == IconRule::typeAsFile ? false : clicked.isDirectory);
    // An empty list lands here too, so the header then still names the clicked item.
    if (items.size() < 2) {
        model.headerTitle = platform::displayText(clicked.name);
        model.headerSubtitle = FileContextMenuModel::subtitle(clicked);
    } else {
        //: Context menu header: the number of items the menu acts on
        model.headerTitle = platform::countedText("FileContextMenuModel", "%n items", "1 item", items.size());
        //: Context menu header: several items of a server, a phone, Mail or an archive
        model.headerSubtitle = tr("Selected");
    }
    return model;
}

QuickAction quick(QuickAction::Kind kind, QString title, const char *symbol, std::function<void()> handler,
                  QuickAction::Role role = QuickAction::Role::standard)
{
    QuickAction action;
    action.id = kind;
    action.title = std::move(title);
    action.symbol = QString::fromLatin1(symbol);
    action.role = role;
    action.handler = std::move(handler);
    return action;
}

/// The Quick Look button, greyed while its panel is not built.
QuickAction quickLookAction(std::function<void()> handler)
{
    QuickAction action = quick(QuickAction::Kind::share, tr("Quick Look", "Context menu quick action"), "eye", std::move(handler));
    // Asked once, when the menu is built and without a window; the button does not follow later
    // changes.
    action.enabled = isReady(CommandID::quickLook, nullptr);
    return action;
}

/// A handler that dismisses, then acts while the pane lives (none needed: `needsPane` false).
std::function<void()> acting(const std::function<void()> &dismiss, const QPointer<BrowserState> &pane, bool needsPane,
                             std::function<void()> act)
{
    // Everything is captured by value, since the handler outlives the builder's locals.
    return [dismiss, pane, needsPane, act = std::move(act)] {
        dismiss();
        // The pane is tested after `dismiss()`, so one that goes away during the dismissal is
        // noticed as well. With `needsPane` false, `act` runs regardless, and a pane it captured
        // itself may be null by then.
        if (!needsPane || pane)
            act();
    };
}

/// Open: exactly the items selected, then the pane's own opening of them.
std::function<void()> openItems(const QList<FileItem> &items, const QPointer<BrowserState> &pane,
                                const std::function<void()> &dismiss)
{
    // The pane is required, so the body can use it unchecked.
    return acting(dismiss, pane, true, [items, pane] {
        const QList<QUrl> urls = FileItem::urls(items);
        // `openSelection()` takes no items of its own, so the selection has to be set first. After
        // a click outside the selection, this swaps the old selection for the clicked item.
        pane->setSelection(QSet<QUrl>(urls.cbegin(), urls.cend()));
        pane->openSelection();
    });
}

std::function<void()> copyItems(const QList<QUrl> &urls, const std::function<void()> &dismiss)
{
    // The URLs are held by value and no pane is asked for, so the copy still works once the pane
    // has closed.
    return acting(dismiss, {}, false, [urls] { FileClipboard::shared().copy(urls); });
}

Action copyRow(const char *id, const QList<QUrl> &urls, const std::function<void()> &dismiss)
{
    // `forCommand` adds the shortcut text of the copy command and greys the row while that command
    // is not ready.
    return Action::forCommand(Action::make(QString::fromLatin1(id), tr("Copy"), QStringLiteral("doc.on.doc"), copyItems(urls, dismiss)),
                              CommandID::copy, nullptr);
}

Action openRow(const char *id, std::function<void()> handler, bool highlight = true)
{
    Action row = Action::make(QString::fromLatin1(id), tr("Open"), QStringLiteral("arrow.up.forward.app"), std::move(handler));
    row.highlight = highlight;
    return row;
}

} // namespace

// ---- Servers ----------------------------------------------------------------------------------

FileContextMenuModel FileContextMenuModel::serverMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss)
{
    // The menu depends on how many items it acts on: one file gets Download, Rename and Delete,
    // one directory Rename and Delete, and several items only Delete as quick action.
    const QList<FileItem> items = itemsFor(item, state, false);
    FileContextMenuModel model = start(item, items, state, std::move(dismiss), IconRule::cachedThenType);
    const std::function<void()> close = model.dismiss;
    const QPointer<BrowserState> pane = state;

    if (items.size() == 1) {
        if (!item.isDirectory) {
            model.quickActions << quick(QuickAction::Kind::copy, tr("Download"), "arrow.down.circle",
                                        acting(close, {}, false, [item] {
                                            // The task object is dropped when the handler returns.
                                            // A QCoro coroutine starts at the call and runs on
                                            // without its task, so the download is neither waited
                                            // for nor cancelled here.
                                            QCoro::Task<> downloading = RemoteOperations::downloadToDownloads(item);
                                            Q_UNUSED(downloading);
                                        }));
        }
        // The rename starts, then the menu goes: the name field takes the keyboard from it.
        model.quickActions << quick(QuickAction::Kind::rename, tr("Rename"), "pencil", [close, pane, url = item.url] {
            // `acting()` does not fit here because it dismisses first. The selection is touched
            // only if it is not already exactly this item, and the menu closes even when the pane
            // is gone.
            if (pane) {
                if (pane->selection() != QSet<QUrl>{url})
                    pane->setSelection({url});
                pane->beginInlineRename(url);
            }
            close();
        });
    }
    // A deletion does not depend on the pane: it goes ahead after the pane has closed, and
    // `deleteItems` then receives a null one.
    model.quickActions << quick(QuickAction::Kind::delete_, tr("Delete"), "trash", acting(close, pane, false, [items, pane] {
                                    if (items.isEmpty())
                                        return;
                                    QCoro::Task<> deleting = RemoteOperations::deleteItems(items, false, pane);
                                    Q_UNUSED(deleting);
                                }),
                                QuickAction::Role::destructive);

    // Open goes to the clicked item alone, however many are selected, and unlike `openItems()` it
    // leaves the selection as it is.
    model.primarySection << Row{openRow("remote.open", acting(close, pane, true, [item, pane] {
                                            RemoteOperations::openIfRemote(item, pane);
                                        }))};
    model.primarySection << Row{Action::make(QStringLiteral("remote.newFolder"), tr("New Folder"), QStringLiteral("folder.badge.plus"),
                                             acting(close, pane, true, [pane] {
                                                 RemoteOperations::newFolder(pane, tr("untitled folder", "Default name for a new remote folder"));
                                             }))};
    // Every item the menu acts on, one a line, as the local menu's Copy Path.
    QStringList addresses, paths;
    for (const FileItem &target : items) {
        // The address keeps its percent-encoding and the path is decoded: a file `my file.txt`
        // ends in `my%20file.txt` in the first and in `my file.txt` in the second.
        addresses << target.url.toString(QUrl::FullyEncoded);
        paths << target.url.path();
    }
    // Joined while the menu is built, so the handlers carry finished text. Two items give two
    // lines with no line break at the end.
    const QString address = addresses.join(u'\n');
    const QString path = paths.join(u'\n');
    model.utilitySection << Row{Action::make(QStringLiteral("remote.copyURL"), tr("Copy Address"), QStringLiteral("link"),
                                             acting(close, {}, false, [address] { copyText(address); }))};
    model.utilitySection << Row{Action::make(QStringLiteral("remote.copyPath"), tr("Copy Path"), QStringLiteral("doc.on.clipboard"),
                                             acting(close, {}, false, [path] { copyText(path); }))};
    return model;
}

// ---- Phones and tablets ---------------------------------------------------------------------------

FileContextMenuModel FileContextMenuModel::phoneMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss)
{
    const QList<FileItem> items = itemsFor(item, state, false);
    FileContextMenuModel model = start(item, items, state, std::move(dismiss), IconRule::typeAsFile);
    const std::function<void()> close = model.dismiss;
    const QPointer<BrowserState> pane = state;
    const QList<QUrl> urls = model.targets;

    // Read once, at the click: the device says whether it lets one file be deleted.
    bool canDelete = false;
    // The URL's host is the key by which the session is found. Another scheme, an empty host, no
    // session or a session without a camera leaves `canDelete` false, and the menu then has no
    // Delete button at all, rather than a greyed one.
    if (item.url.scheme() == QLatin1String("wrenfold-device") && !item.url.host().isEmpty()) {
        if (const std::shared_ptr<DevicePhotosSession> session = MobileDeviceService::shared().photosSession(item.url.host()))
            canDelete = session->hasCamera() && session->canDeleteOneFile();
    }

    // The copy goes ahead without the pane, which may be null by then. An empty list, possible
    // when the listing no longer holds the selected URLs, gives a beep.
    model.quickActions << quick(QuickAction::Kind::copy, tr("Download"), "arrow.down.circle", acting(close, pane, false, [items, pane] {
                                    if (items.isEmpty()) {
                                        platform::beep();
                                        return;
                                    }
                                    copyDeviceItemsToDownloads(items, pane);
                                }));
    model.quickActions << quickLookAction(acting(close, {}, false, [urls] { InspectorBridge::showQuickLook(urls, nullptr); }));
    if (canDelete) {
        model.quickActions << quick(QuickAction::Kind::delete_, tr("Delete"), "trash",
                                    acting(close, pane, false, [items, pane] { deleteDevicePhotos(items, pane); }),
                                    QuickAction::Role::destructive);
    }

    model.primarySection << Row{openRow("device.open", openItems(items, pane, close))};
    model.primarySection << Row{copyRow("device.copy", urls, close)};
    // `forOffer` greys the row while the shelf is not ready; unlike Copy, the row gets no shortcut
    // text.
    model.primarySection << Row{Action::forOffer(Action::make(QStringLiteral("device.shelf"),
                                                              tr("Add to Shelf", "Pill action label: add the selection to the Shelf"),
                                                              QStringLiteral("tray.and.arrow.down"), acting(close, {}, false, [items] {
                                                                  if (items.isEmpty()) {
                                                                      platform::beep();
                                                                      return;
                                                                  }
                                                                  addDeviceItemsToShelf(items);
                                                              })),
                                                 Offer::shelf)};
    return model;
}

// ---- Mail attachments -------------------------------------------------------------------------------

FileContextMenuModel FileContextMenuModel::mailMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss)
{
    // Two lists are kept apart from here on: `items` decides the header and whether the menu is
    // about a single attachment, `usable` what the handlers act on. With three selected and one
    // not downloaded, the header counts 3 and Copy takes 2.
    const QList<FileItem> items = itemsFor(item, state, false);
    // Only what is on this computer can be opened or copied.
    QList<FileItem> usable;
    for (const FileItem &candidate : items) {
        // An item without mail details counts as usable.
        if (!candidate.mail || candidate.mail->isDownloaded)
            usable << candidate;
    }
    FileContextMenuModel model = start(item, items, state, std::move(dismiss), IconRule::typeAsFile);
    // `start()` has set the targets to all the items; they are narrowed here, before `urls` is
    // taken from them below.
    model.targets = FileItem::urls(usable);
    // A single attachment shows its sender; several keep the subtitle that `start()` gave them.
    if (items.size() < 2 && item.mail)
        model.headerSubtitle = item.mail->senderName;
    const std::function<void()> close = model.dismiss;
    const QPointer<BrowserState> pane = state;
    const QList<QUrl> urls = model.targets;

    // If nothing is downloaded, all four of these are left out, and Show Email may be the only
    // row.
    if (!usable.isEmpty()) {
        model.quickActions << quick(QuickAction::Kind::copy, tr("Copy"), "doc.on.doc", copyItems(urls, close));
        model.quickActions << quickLookAction(acting(close, {}, false, [urls] { InspectorBridge::showQuickLook(urls, nullptr); }));
        model.primarySection << Row{openRow("mail.open", openItems(usable, pane, close))};
        model.primarySection << Row{copyRow("mail.copy", urls, close)};
    }
    if (items.size() == 1 && item.mail) {
        // No link, no row: an attachment whose message yields no URL simply lacks Show Email.
        if (const std::optional<QString> link = messageURL(*item.mail)) {
            Action show = Action::make(QStringLiteral("mail.showEmail"),
                                       tr("Show Email", "Context menu: open the email an attachment came in"),
                                       QStringLiteral("envelope"), acting(close, {}, false, [link = *link] { openMessageLink(link); }));
            // Open is the highlighted row when there is one; Show Email takes its place only if
            // nothing can be opened.
            show.highlight = usable.isEmpty();
            model.primarySection << Row{show};
        }
    }
    return model;
}

// Success means only that `xdg-open` started. It runs detached, so a failure of its own later on
// is not seen here.
void FileContextMenuModel::openMessageLink(const QString &link)
{
    // The link as text, as one argument: no shell, and no QUrl that would lower-case its host.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {link})) {
        // The warning leaves the link itself out of the log.
        qCWarning(lcOtherMenus) << "xdg-open did not start for a message link";
        platform::beep();
    }
}

// ---- Archive entries ------------------------------------------------------------------------------

FileContextMenuModel FileContextMenuModel::archiveMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss)
{
    // Unlike the other three menus, this one takes the pane's own `selectedItems()`, and their
    // order carries over to the URLs that Copy and Quick Look receive.
    const QList<FileItem> items = itemsFor(item, state, true);
    FileContextMenuModel model = start(item, items, state, std::move(dismiss), IconRule::type);
    const std::function<void()> close = model.dismiss;
    const QPointer<BrowserState> pane = state;
    const QList<QUrl> urls = model.targets;

    model.quickActions << quick(QuickAction::Kind::copy, tr("Copy"), "doc.on.doc", copyItems(urls, close));
    // Quick Look is handed the pane here, where the phone and Mail menus pass null. It opens
    // without the pane too, so the pointer may be null when the handler runs.
    model.quickActions << quickLookAction(acting(close, pane, false, [urls, pane] { InspectorBridge::showQuickLook(urls, pane); }));
    model.primarySection << Row{openRow("archive.open", openItems(items, pane, close))};
    model.primarySection << Row{copyRow("archive.copy", urls, close)};
    return model;
}

} // namespace wf
