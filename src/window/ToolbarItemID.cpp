#include "window/ToolbarItemID.h"

#include <QtCore/QCoreApplication>

#include <utility>

namespace wf {

namespace {

struct ToolbarItemText {
    Q_DECLARE_TR_FUNCTIONS(ToolbarItemID)
};

struct ToolbarItemTraits {
    const char *symbol;
    std::optional<CommandID> command;
    bool needsSelection;
};

// Indexed by declaration number.
constexpr ToolbarItemTraits kTraits[] = {
    {"arrow.up.arrow.down", std::nullopt, false},                 // sort
    {"line.3.horizontal.decrease", std::nullopt, false},          // filter
    {"square.and.arrow.up", std::nullopt, false},                 // share
    {"sidebar.right", std::nullopt, false},                       // preview
    {"rectangle.split.2x1", std::nullopt, false},                 // split
    {"arrow.left.arrow.right", std::nullopt, false},              // compare
    {"tray.fill", std::nullopt, false},                           // shelf
    {"doc.on.doc", CommandID::copy, true},                        // copy
    {"plus.square.on.square", CommandID::duplicate, true},        // duplicate
    {"trash", CommandID::moveToTrash, true},                      // moveToTrash
    {"archivebox", CommandID::compress, true},                    // compress
    {"scissors", CommandID::cut, true},                           // cut
    {"doc.on.clipboard", CommandID::paste, false},                // paste
    {"pencil.line", CommandID::rename, true},                     // rename
    {"eye", CommandID::quickLook, true},                          // quickLook
    {"info.circle", CommandID::getInfo, true},                    // getInfo
    {"shippingbox", CommandID::extract, true},                    // extract
    {"airplayaudio", CommandID::airDrop, true},                   // airDrop
    {"folder.badge.plus", CommandID::newFolder, false},           // newFolder
    {"doc.badge.plus", CommandID::newFile, false},                // newFile
    {"square.grid.3x1.folder.badge.plus", std::nullopt, false},   // organize
    {"terminal", std::nullopt, false},                            // openTerminal
};
static_assert(std::size(kTraits) == rawValueTable<ToolbarItemID>.size());

const ToolbarItemTraits &traits(ToolbarItemID item)
{
    return kTraits[std::to_underlying(item)];
}

} // namespace

QString title(ToolbarItemID item)
{
    using T = ToolbarItemText;
    switch (item) {
    case ToolbarItemID::sort:
        //: Toolbar item label: sort order control
        return T::tr("Sort");
    case ToolbarItemID::filter:
        //: Toolbar item label: filter control
        return T::tr("Filter");
    case ToolbarItemID::share:
        //: Toolbar item label: share selection
        return T::tr("Share");
    case ToolbarItemID::preview:
        //: Toolbar item label: toggle preview panel
        return T::tr("Preview");
    case ToolbarItemID::split:
        //: Toolbar item label: choose the number and arrangement of panes
        return T::tr("Pane Layout");
    case ToolbarItemID::compare:
        //: Toolbar item label: compare folders
        return T::tr("Compare");
    case ToolbarItemID::shelf:
        //: Toolbar item label: the drop shelf
        return T::tr("Shelf");
    case ToolbarItemID::copy:
        //: Toolbar item label: copy selection
        return T::tr("Copy");
    case ToolbarItemID::duplicate:
        //: Toolbar item label: duplicate selection
        return T::tr("Duplicate");
    case ToolbarItemID::moveToTrash:
        //: Toolbar item label: move selection to Trash
        return T::tr("Move to Trash");
    case ToolbarItemID::compress:
        //: Toolbar item label: compress selection
        return T::tr("Compress");
    case ToolbarItemID::cut:
        //: Toolbar item label: cut selection
        return T::tr("Cut");
    case ToolbarItemID::paste:
        //: Toolbar item label: paste into this folder
        return T::tr("Paste");
    case ToolbarItemID::rename:
        //: Toolbar item label: rename the selection (batch when several)
        return T::tr("Rename");
    case ToolbarItemID::quickLook:
        //: Toolbar item label: Quick Look the selection
        return T::tr("Quick Look");
    case ToolbarItemID::getInfo:
        //: Toolbar item label: info for the selection
        return T::tr("Get Info");
    case ToolbarItemID::extract:
        //: Toolbar item label: extract the selected archive
        return T::tr("Extract");
    case ToolbarItemID::airDrop:
        //: Toolbar item label: AirDrop the selection
        return T::tr("AirDrop");
    case ToolbarItemID::newFolder:
        //: Toolbar item label: create a folder here
        return T::tr("New Folder");
    case ToolbarItemID::newFile:
        //: Toolbar item label: create an empty file here
        return T::tr("New File");
    case ToolbarItemID::organize:
        //: Toolbar item label: sort this folder into subfolders and manage its rules
        return T::tr("Organize");
    case ToolbarItemID::openTerminal:
        //: Toolbar item label: open this folder in Terminal
        return T::tr("Open in Terminal");
    }
    Q_UNREACHABLE();
    return {};
}

QString symbol(ToolbarItemID item)
{
    return QString::fromLatin1(traits(item).symbol);
}

std::optional<CommandID> command(ToolbarItemID item)
{
    return traits(item).command;
}

bool needsSelection(ToolbarItemID item)
{
    return traits(item).needsSelection;
}

bool isAvailableOnThisSystem(ToolbarItemID item)
{
    return item != ToolbarItemID::airDrop;
}

} // namespace wf
