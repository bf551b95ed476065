#include "window/SelectionActionPill.h"

#include "window/CommandReadiness.h"
#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "model/locations/ArchiveEntryScheme.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/TrashLocations.h"
#include "model/mail/MailAttachmentsService.h"
#include "window/PillLayoutStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHashFunctions>

namespace wf {

namespace {

struct PillText {
    Q_DECLARE_TR_FUNCTIONS(SelectionActionPill)
};

using Role = SelectionPillAction::Role;
using Behaviour = SelectionActionPill::Behaviour;
using Entry = SelectionActionPill::Entry;

bool isHomeTrash(const QUrl &url)
{
    return url.isLocalFile() && standardizedPath(url) == standardizedPath(homeTrashURL());
}

bool isMailPage(const QUrl &url)
{
    return url.isLocalFile() && standardizedPath(url) == QLatin1String(MailAttachmentsService::kPagePath);
}

bool isDevice(const QUrl &url)
{
    return url.scheme() == QLatin1String(kDeviceScheme);
}

bool isServer(const QUrl &url)
{
    return isInAppRemote(url) && !isDevice(url);
}

Entry commandEntry(const char *id, const char *symbol, const QString &help, CommandID command)
{
    return {{.id = QString::fromLatin1(id), .symbol = QString::fromLatin1(symbol), .help = help, .role = Role::normal, .run = {}},
            Behaviour::command, command};
}

Entry entry(const char *id, const char *symbol, const QString &help, Behaviour behaviour, Role role = Role::normal)
{
    return {{.id = QString::fromLatin1(id), .symbol = QString::fromLatin1(symbol), .help = help, .role = role, .run = {}},
            behaviour, std::nullopt};
}

Entry moreEntry()
{
    //: Selection pill button: the full context menu of the selection
    return entry("more", "ellipsis", PillText::tr("More"), Behaviour::more);
}

/// Open, Quick Look and Copy: where every pill outside the Trash and the servers starts.
QList<Entry> viewingEntries()
{
    //: Selection pill button: open the selected items
    return {commandEntry("open", "arrow.up.forward.app", PillText::tr("Open"), CommandID::openSelection),
            //: Selection pill button: preview the selected items
            commandEntry("quickLook", "eye", PillText::tr("Quick Look"), CommandID::quickLook),
            //: Selection pill button: copy the selected items to the clipboard
            commandEntry("copy", "doc.on.doc", PillText::tr("Copy"), CommandID::copy)};
}

} // namespace

SelectionActionPill::Context SelectionActionPill::context(const QUrl &url)
{
    if (isHomeTrash(url))
        return Context::trash;
    if (url.scheme() == QLatin1String(kArchiveEntryScheme))
        return Context::archive;
    if (isDevice(url))
        return Context::device;
    if (isMailPage(url))
        return Context::mail;
    if (isServer(url))
        return Context::server;
    return Context::local;
}

std::optional<CommandID> SelectionActionPill::command(PillActionID action)
{
    switch (action) {
    case PillActionID::newFolderWithSelection:
        return CommandID::newFolderWithSelection;
    case PillActionID::open:
        return CommandID::openSelection;
    case PillActionID::copy:
        return CommandID::copy;
    case PillActionID::duplicate:
        return CommandID::duplicate;
    case PillActionID::rename:
        return CommandID::rename;
    case PillActionID::compress:
        return CommandID::compress;
    case PillActionID::extract:
        return CommandID::extract;
    case PillActionID::quickLook:
        return CommandID::quickLook;
    case PillActionID::getInfo:
        return CommandID::getInfo;
    case PillActionID::airDrop:
        return CommandID::airDrop;
    case PillActionID::shareLink:
        return CommandID::shareLink;
    case PillActionID::moveToTrash:
        return CommandID::moveToTrash;
    case PillActionID::share:
    case PillActionID::shelf:
        return std::nullopt;
    }
    return std::nullopt;
}

QList<Entry> SelectionActionPill::entries(Context context, const QList<PillActionID> &visibleLocal)
{
    QList<Entry> list;
    switch (context) {
    case Context::trash:
        //: Selection pill button in the Trash: move the selected items back where they came from
        list << entry("trash.putBack", "arrow.uturn.backward.circle", PillText::tr("Put Back"), Behaviour::putBack)
             //: Selection pill button in the Trash: delete the selected items for good
             << entry("trash.delete", "trash", PillText::tr("Delete Immediately"), Behaviour::deleteForGood, Role::destructive);
        return list; // the Trash has no More
    case Context::archive:
    case Context::mail:
        list << viewingEntries();
        break;
    case Context::device:
        list << viewingEntries()
             //: Selection pill button on a phone: copy the selected items into the Downloads folder
             << entry("device.download", "arrow.down.circle", PillText::tr("Copy to Downloads"), Behaviour::deviceDownload)
             //: Selection pill button on a phone: put the selected items on the Shelf
             << entry("shelf", "tray.and.arrow.down", PillText::tr("Add to Shelf"), Behaviour::deviceShelf)
             //: Selection pill button on a phone: delete the selected photos on the device
             << entry("device.delete", "trash", PillText::tr("Delete"), Behaviour::deviceDelete, Role::destructive);
        break;
    case Context::server:
        list << entry("remote.open", "arrow.up.forward.app", PillText::tr("Open"), Behaviour::remoteOpen)
             //: Selection pill button on a server: download the selected files into the Downloads folder
             << entry("remote.download", "arrow.down.circle", PillText::tr("Download"), Behaviour::remoteDownload)
             //: Selection pill button on a server: rename the selected item
             << entry("remote.rename", "pencil", PillText::tr("Rename"), Behaviour::remoteRename)
             //: Selection pill button on a server: delete the selected items on the server
             << entry("remote.delete", "trash", PillText::tr("Delete"), Behaviour::remoteDelete, Role::destructive);
        break;
    case Context::local:
        for (const PillActionID action : visibleLocal) {
            // A stored list may name what this system does not offer (AirDrop): no button.
            if (!isAvailableOnThisSystem(action))
                continue;
            Entry local{{.id = rawValue(action), .symbol = symbol(action), .help = label(action),
                         .role = action == PillActionID::moveToTrash ? Role::destructive : Role::normal, .run = {}},
                        Behaviour::command, command(action)};
            if (action == PillActionID::share)
                local.behaviour = Behaviour::share;
            else if (action == PillActionID::shelf)
                local.behaviour = Behaviour::shelf;
            list << local;
        }
        break;
    }
    list << moreEntry();
    return list;
}

bool SelectionActionPill::isReady(const Entry &entry, const WindowActions *app)
{
    switch (entry.behaviour) {
    case Behaviour::command:
        return !entry.command || wf::isReady(*entry.command, app);
    case Behaviour::shelf:
    case Behaviour::deviceShelf:
        return wf::isReady(Offer::shelf);
    default:
        return true;
    }
}

std::size_t SelectionActionPill::contentKey(const BrowserState &state)
{
    const QUrl url = state.currentURL();
    return qHashMulti(QHashSeed::globalSeed(), PillLayoutStore::shared().version(), isHomeTrash(url), isDevice(url),
                      url.scheme() == QLatin1String(kArchiveEntryScheme), isMailPage(url), isServer(url));
}

} // namespace wf
