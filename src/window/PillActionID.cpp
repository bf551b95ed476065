#include "window/PillActionID.h"

#include <QtCore/QCoreApplication>

#include <utility>

namespace wf {

namespace {

struct PillActionText {
    Q_DECLARE_TR_FUNCTIONS(PillActionID)
};

// Indexed by declaration number.
constexpr const char *kSymbols[] = {
    "folder.badge.plus",     // newFolderWithSelection
    "arrow.up.forward.app",  // open
    "doc.on.doc",            // copy
    "plus.square.on.square", // duplicate
    "pencil.line",           // rename
    "archivebox",            // compress
    "shippingbox",           // extract
    "square.and.arrow.up",   // share
    "tray.and.arrow.down",   // shelf
    "eye",                   // quickLook
    "info.circle",           // getInfo
    "airplayaudio",          // airDrop
    "link",                  // shareLink
    "trash",                 // moveToTrash
};
static_assert(std::size(kSymbols) == rawValueTable<PillActionID>.size());

} // namespace

QString symbol(PillActionID action)
{
    return QString::fromLatin1(kSymbols[std::to_underlying(action)]);
}

QString label(PillActionID action)
{
    using T = PillActionText;
    switch (action) {
    case PillActionID::newFolderWithSelection:
        //: Pill action label: create a folder containing the selected items
        return T::tr("New Folder with Selection");
    case PillActionID::open:
        //: Pill action label: open the selected items
        return T::tr("Open");
    case PillActionID::copy:
        //: Pill action label: copy the selected items to the clipboard
        return T::tr("Copy");
    case PillActionID::duplicate:
        //: Pill action label: make a copy of each selected item beside it
        return T::tr("Duplicate");
    case PillActionID::rename:
        //: Pill action label: rename the selected items (batch when several)
        return T::tr("Rename");
    case PillActionID::compress:
        //: Pill action label: compress the selected items into an archive
        return T::tr("Compress");
    case PillActionID::extract:
        //: Pill action label: extract the selected archive
        return T::tr("Extract");
    case PillActionID::share:
        //: Pill action label: share the selected items
        return T::tr("Share");
    case PillActionID::shelf:
        //: Pill action label: put the selected items on the drop shelf
        return T::tr("Add to Shelf");
    case PillActionID::quickLook:
        //: Pill action label: Quick Look the selected items
        return T::tr("Quick Look");
    case PillActionID::getInfo:
        //: Pill action label: show the info of the selected items
        return T::tr("Get Info");
    case PillActionID::airDrop:
        //: Pill action label: AirDrop the selected items
        return T::tr("AirDrop");
    case PillActionID::shareLink:
        //: Pill action label: send the selected items as a link others can download
        return T::tr("Send as Link");
    case PillActionID::moveToTrash:
        //: Pill action label: move the selected items to the Trash
        return T::tr("Move to Trash");
    }
    Q_UNREACHABLE();
    return {};
}

bool isAvailableOnThisSystem(PillActionID action)
{
    return action != PillActionID::airDrop;
}

} // namespace wf
