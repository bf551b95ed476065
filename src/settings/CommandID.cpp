#include "settings/CommandID.h"

#include "model/cloud/ICloudStatusService.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

struct CommandText {
    Q_DECLARE_TR_FUNCTIONS(CommandID)
};

struct CommandTraits {
    CommandCategory category;
    const char *key; // nullptr: no default shortcut
    int modifiers;   // KeyboardShortcutBinding bits
};

// Indexed by declaration number. Defaults that would clash with the desktop's own bindings
// (Super chords, Ctrl+Alt+L, Ctrl+Alt+T, Ctrl+Alt+Delete or Backspace) or, for the three
// system-wide hotkeys, with keys other applications use (Ctrl+Shift+J is a web browser's
// downloads) take Ctrl+Alt+Shift or Ctrl+Shift chords instead. Shift+Delete, the Linux habit
// for deleting permanently, has no Ctrl and so is no menu accelerator: the file views' key
// handling carries it.
constexpr CommandTraits kTraits[] = {
    {CommandCategory::file, "n", 1}, // newWindow
    {CommandCategory::file, "t", 1}, // newTab
    {CommandCategory::file, "n", 3}, // newFolder
    {CommandCategory::file, nullptr, 0}, // newFile
    {CommandCategory::file, "n", 5}, // newFolderWithSelection
    {CommandCategory::file, "o", 1}, // openSelection
    {CommandCategory::file, "Space", 0}, // quickLook
    {CommandCategory::file, "Return", 0}, // rename
    {CommandCategory::file, "d", 1}, // duplicate
    {CommandCategory::file, "i", 1}, // getInfo
    {CommandCategory::file, "y", 5}, // showActivity
    {CommandCategory::file, "r", 3}, // airDrop
    {CommandCategory::file, "Delete", 1}, // moveToTrash
    {CommandCategory::file, "Delete", 2}, // deleteImmediately
    {CommandCategory::file, "Delete", 3}, // emptyTrash
    {CommandCategory::file, "e", 1}, // eject
    {CommandCategory::file, "w", 1}, // closeTab
    {CommandCategory::file, nullptr, 0}, // closeOtherTabs
    {CommandCategory::file, nullptr, 0}, // closeTabsToRight
    {CommandCategory::file, "w", 5}, // closeAllTabs
    {CommandCategory::file, nullptr, 0}, // compress
    {CommandCategory::file, nullptr, 0}, // extract
    {CommandCategory::file, "s", 3}, // shareLink
    {CommandCategory::edit, "z", 1}, // undo
    {CommandCategory::edit, "z", 3}, // redo
    {CommandCategory::edit, "x", 1}, // cut
    {CommandCategory::edit, "c", 1}, // copy
    {CommandCategory::edit, "v", 1}, // paste
    {CommandCategory::edit, "v", 5}, // moveHere
    {CommandCategory::edit, nullptr, 0}, // copyToOtherPane
    {CommandCategory::edit, nullptr, 0}, // moveToOtherPane
    {CommandCategory::edit, "a", 1}, // selectAll
    {CommandCategory::edit, "a", 5}, // deselectAll
    {CommandCategory::edit, "f", 1}, // find
    {CommandCategory::view, "s", 5}, // toggleSidebar
    {CommandCategory::view, "p", 3}, // togglePreview
    {CommandCategory::view, "1", 1}, // asGrid
    {CommandCategory::view, "2", 1}, // asList
    {CommandCategory::view, "3", 1}, // asColumns
    {CommandCategory::view, "4", 1}, // asGallery
    {CommandCategory::view, ".", 3}, // toggleHiddenFiles
    {CommandCategory::view, "0", 5}, // groupByKind
    {CommandCategory::view, nullptr, 0}, // keepFoldersOnTop
    {CommandCategory::view, "d", 7}, // toggleDrawerButton
    {CommandCategory::view, nullptr, 0}, // switchPane
    {CommandCategory::view, nullptr, 0}, // switchPaneBackward
    {CommandCategory::view, "1", 3}, // paneCount1
    {CommandCategory::view, "2", 3}, // paneCount2
    {CommandCategory::view, "3", 3}, // paneCount3
    {CommandCategory::view, "4", 3}, // paneCount4
    {CommandCategory::view, "5", 3}, // paneCount5
    {CommandCategory::view, "6", 3}, // paneCount6
    {CommandCategory::view, nullptr, 0}, // cyclePaneLayout
    {CommandCategory::go, "[", 1}, // goBack
    {CommandCategory::go, "]", 1}, // goForward
    {CommandCategory::go, "Up", 1}, // goUp
    {CommandCategory::go, "h", 3}, // goHome
    {CommandCategory::go, "Up", 3}, // goUpInNewWindow
    {CommandCategory::go, "d", 3}, // goDesktop
    {CommandCategory::go, "o", 3}, // goDocuments
    {CommandCategory::go, "l", 3}, // goDownloads
    {CommandCategory::go, "a", 3}, // goApplications
    {CommandCategory::go, "u", 3}, // goUtilities
    {CommandCategory::go, "f", 3}, // goRecents
    {CommandCategory::go, "i", 3}, // goICloudDrive
    {CommandCategory::go, nullptr, 0}, // goFreeUpSpace
    {CommandCategory::go, "g", 3}, // goToFolder
    {CommandCategory::go, "k", 1}, // connectToServer
    {CommandCategory::go, "l", 7}, // linkTerminal
    {CommandCategory::view, "t", 7}, // toggleTerminal
    {CommandCategory::go, "r", 1}, // reload
    {CommandCategory::window, "p", 1}, // quickSwitcher
    {CommandCategory::window, "s", 7}, // saveWorkspace
    {CommandCategory::window, "`", 1}, // nextWindow
    {CommandCategory::window, "`", 3}, // previousWindow
    {CommandCategory::window, "]", 3}, // nextTab
    {CommandCategory::window, "[", 3}, // previousTab
    {CommandCategory::global, "e", 7}, // globalNewWindow
    {CommandCategory::global, "j", 7}, // globalRevealDownload
    {CommandCategory::global, "w", 7}, // globalDrawer
};

static_assert(std::size(kTraits) == rawValueTable<CommandID>.size());

const CommandTraits &traits(CommandID command)
{
    return kTraits[std::to_underlying(command)];
}

} // namespace

QString title(CommandID command)
{
    switch (command) {
    case CommandID::newWindow:
        //: Command title: Opens a new browser window.
        return CommandText::tr("New Window");
    case CommandID::newTab:
        //: Command title: Opens a new tab in the current window.
        return CommandText::tr("New Tab");
    case CommandID::newFolder:
        //: Command title: Creates a new folder in the current folder.
        return CommandText::tr("New Folder");
    case CommandID::newFile:
        //: Command title: Creates a new empty file in the current folder.
        return CommandText::tr("New File");
    case CommandID::newFolderWithSelection:
        //: Command title: Moves the selected items into a new folder.
        return CommandText::tr("New Folder with Selection");
    case CommandID::openSelection:
        //: Command title: Opens the selected items.
        return CommandText::tr("Open");
    case CommandID::quickLook:
        //: Command title: Shows a quick preview of the selected item.
        return CommandText::tr("Quick Look");
    case CommandID::rename:
        //: Command title: Starts renaming the selected item.
        return CommandText::tr("Rename");
    case CommandID::duplicate:
        //: Command title: Makes copies of the selected items beside them.
        return CommandText::tr("Duplicate");
    case CommandID::getInfo:
        //: Command title: Shows the properties of the selected items.
        return CommandText::tr("Get Info");
    case CommandID::showActivity:
        //: Command title: Shows the history of what was done to files.
        return CommandText::tr("Show Activity");
    case CommandID::airDrop:
        //: Command title: Sends the selected items to a nearby device.
        return CommandText::tr("AirDrop");
    case CommandID::moveToTrash:
        //: Command title: Moves the selected items to the Trash.
        return CommandText::tr("Move to Trash");
    case CommandID::deleteImmediately:
        //: Command title: Deletes the selected items permanently, after asking.
        return CommandText::tr("Delete Immediately…");
    case CommandID::emptyTrash:
        //: Command title: Permanently deletes everything in the Trash, after asking.
        return CommandText::tr("Empty Trash…");
    case CommandID::eject:
        //: Command title: Ejects the volume shown in the current pane.
        return CommandText::tr("Eject");
    case CommandID::closeTab:
        //: Command title: Closes the current tab, or the window when it has one tab.
        return CommandText::tr("Close Tab");
    case CommandID::closeOtherTabs:
        //: Command title: Closes every tab of the window except the current one.
        return CommandText::tr("Close Other Tabs");
    case CommandID::closeTabsToRight:
        //: Command title: Closes the tabs to the right of the current one.
        return CommandText::tr("Close Tabs to the Right");
    case CommandID::closeAllTabs:
        //: Command title: Closes every unpinned tab and opens a fresh one.
        return CommandText::tr("Close All Tabs");
    case CommandID::compress:
        //: Command title: Makes an archive of the selected items.
        return CommandText::tr("Compress");
    case CommandID::extract:
        //: Command title: Unpacks the selected archives.
        return CommandText::tr("Extract");
    case CommandID::shareLink:
        //: Command title: Sends the selected files as a link others can download.
        return CommandText::tr("Send as Link");
    case CommandID::undo:
        //: Command title: Undoes the last file operation.
        return CommandText::tr("Undo");
    case CommandID::redo:
        //: Command title: Does again the file operation that was undone.
        return CommandText::tr("Redo");
    case CommandID::cut:
        //: Command title: Marks the selected items to be moved when pasted.
        return CommandText::tr("Cut");
    case CommandID::copy:
        //: Command title: Copies the selected items to the clipboard.
        return CommandText::tr("Copy");
    case CommandID::paste:
        //: Command title: Pastes the copied items into the current folder.
        return CommandText::tr("Paste");
    case CommandID::moveHere:
        //: Command title: Moves the copied items into the current folder.
        return CommandText::tr("Move Items Here");
    case CommandID::copyToOtherPane:
        //: Command title: Copies the selected items to the folder of the other pane.
        return CommandText::tr("Copy to Other Pane");
    case CommandID::moveToOtherPane:
        //: Command title: Moves the selected items to the folder of the other pane.
        return CommandText::tr("Move to Other Pane");
    case CommandID::selectAll:
        //: Command title: Selects every item in the current folder.
        return CommandText::tr("Select All");
    case CommandID::deselectAll:
        //: Command title: Clears the selection.
        return CommandText::tr("Deselect All");
    case CommandID::find:
        //: Command title: Starts a search in the current folder.
        return CommandText::tr("Find");
    case CommandID::toggleSidebar:
        //: Command title: Shows or hides the sidebar.
        return CommandText::tr("Show or Hide Sidebar");
    case CommandID::togglePreview:
        //: Command title: Shows or hides the preview panel.
        return CommandText::tr("Show or Hide Preview");
    case CommandID::asGrid:
        //: Command title: Shows the folder as a grid of icons.
        return CommandText::tr("As Icons");
    case CommandID::asList:
        //: Command title: Shows the folder as a list.
        return CommandText::tr("As List");
    case CommandID::asColumns:
        //: Command title: Shows the folder as columns.
        return CommandText::tr("As Columns");
    case CommandID::asGallery:
        //: Command title: Shows the folder as a gallery.
        return CommandText::tr("As Gallery");
    case CommandID::toggleHiddenFiles:
        //: Command title: Shows or hides hidden files.
        return CommandText::tr("Show Hidden Files");
    case CommandID::groupByKind:
        //: Command title: Groups the items of the folder by kind.
        return CommandText::tr("Group by Kind");
    case CommandID::keepFoldersOnTop:
        //: Command title: Lists folders before files.
        return CommandText::tr("Keep Folders on Top");
    case CommandID::toggleDrawerButton:
        //: Command title: Shows or hides the Drawer button at the screen edge.
        return CommandText::tr("Show or Hide Drawer Button");
    case CommandID::switchPane:
        //: Command title: Moves the focus to the next pane.
        return CommandText::tr("Next Pane");
    case CommandID::switchPaneBackward:
        //: Command title: Moves the focus to the previous pane.
        return CommandText::tr("Previous Pane");
    case CommandID::paneCount1:
        //: Command title: Shows one pane in the window.
        return CommandText::tr("1 Pane");
    case CommandID::paneCount2:
        //: Command title: Shows two panes in the window.
        return CommandText::tr("2 Panes");
    case CommandID::paneCount3:
        //: Command title: Shows three panes in the window.
        return CommandText::tr("3 Panes");
    case CommandID::paneCount4:
        //: Command title: Shows four panes in the window.
        return CommandText::tr("4 Panes");
    case CommandID::paneCount5:
        //: Command title: Shows five panes in the window.
        return CommandText::tr("5 Panes");
    case CommandID::paneCount6:
        //: Command title: Shows six panes in the window.
        return CommandText::tr("6 Panes");
    case CommandID::cyclePaneLayout:
        //: Command title: Arranges the panes in the next layout with as many panes.
        return CommandText::tr("Next Pane Layout");
    case CommandID::goBack:
        //: Command title: Goes to the previous folder in the history.
        return CommandText::tr("Back");
    case CommandID::goForward:
        //: Command title: Goes to the next folder in the history.
        return CommandText::tr("Forward");
    case CommandID::goUp:
        //: Command title: Goes to the folder that contains the current one.
        return CommandText::tr("Enclosing Folder");
    case CommandID::goHome:
        //: Command title: Goes to the home folder.
        return CommandText::tr("Home Folder");
    case CommandID::goUpInNewWindow:
        //: Command title: Opens the folder that contains the current one in a new window.
        return CommandText::tr("Enclosing Folder in New Window");
    case CommandID::goDesktop:
        //: Command title: Goes to the Desktop folder.
        return CommandText::tr("Desktop");
    case CommandID::goDocuments:
        //: Command title: Goes to the Documents folder.
        return CommandText::tr("Documents");
    case CommandID::goDownloads:
        //: Command title: Goes to the Downloads folder.
        return CommandText::tr("Downloads");
    case CommandID::goApplications:
        //: Command title: Goes to the Applications folder.
        return CommandText::tr("Applications");
    case CommandID::goUtilities:
        //: Command title: Goes to the Utilities folder.
        return CommandText::tr("Utilities");
    case CommandID::goRecents:
        //: Command title: Shows recently used files.
        return CommandText::tr("Recents");
    case CommandID::goICloudDrive:
        //: Command title: Goes to iCloud Drive.
        return CommandText::tr("iCloud Drive");
    case CommandID::goFreeUpSpace:
        //: Command title: Shows the page that helps free disk space.
        return CommandText::tr("Free Up Space");
    case CommandID::goToFolder:
        //: Command title: Asks for a folder path and goes there.
        return CommandText::tr("Go to Folder…");
    case CommandID::connectToServer:
        //: Command title: Asks for a server and connects to it.
        return CommandText::tr("Connect to Server…");
    case CommandID::linkTerminal:
        //: Command title: Makes the terminal follow the current folder, or stops it.
        return CommandText::tr("Link Terminal");
    case CommandID::toggleTerminal:
        //: Command title: Shows or hides the terminal panel of the current pane.
        return CommandText::tr("Show or Hide Terminal Panel");
    case CommandID::reload:
        //: Command title: Reads the current folder again.
        return CommandText::tr("Reload");
    case CommandID::quickSwitcher:
        //: Command title: Opens the switcher to go to any tab.
        return CommandText::tr("Go to Tab…");
    case CommandID::saveWorkspace:
        //: Command title: Saves the window's folders and layout as a workspace.
        return CommandText::tr("Save Workspace…");
    case CommandID::nextWindow:
        //: Command title: Brings the next window forward.
        return CommandText::tr("Next Window");
    case CommandID::previousWindow:
        //: Command title: Brings the previous window forward.
        return CommandText::tr("Previous Window");
    case CommandID::nextTab:
        //: Command title: Shows the next tab.
        return CommandText::tr("Next Tab");
    case CommandID::previousTab:
        //: Command title: Shows the previous tab.
        return CommandText::tr("Previous Tab");
    case CommandID::globalNewWindow:
        //: Command title: Opens a new window from any application.
        return CommandText::tr("New Window from Any App");
    case CommandID::globalRevealDownload:
        //: Command title: Shows the newest downloaded file from any application.
        return CommandText::tr("Show Latest Download");
    case CommandID::globalDrawer:
        //: Command title: Shows or hides the Drawer from any application.
        return CommandText::tr("Show or Hide Drawer");
    }
    Q_UNREACHABLE();
    return {};
}

CommandCategory category(CommandID command)
{
    return traits(command).category;
}

QList<CommandID> commands(CommandCategory category)
{
    QList<CommandID> result;
    for (const CommandID command : allCases<CommandID>()) {
        if (traits(command).category == category)
            result.append(command);
    }
    return result;
}

std::optional<KeyboardShortcutBinding> defaultShortcut(CommandID command)
{
    const CommandTraits &t = traits(command);
    if (!t.key)
        return std::nullopt;
    return KeyboardShortcutBinding{QString::fromUtf8(t.key), t.modifiers};
}

std::optional<int> paneCount(CommandID command)
{
    if (command >= CommandID::paneCount1 && command <= CommandID::paneCount6)
        return std::to_underlying(command) - std::to_underlying(CommandID::paneCount1) + 1;
    return std::nullopt;
}

bool isGlobal(CommandID command)
{
    return traits(command).category == CommandCategory::global;
}

const QList<CommandID> &globalCommands()
{
    static const QList<CommandID> list = commands(CommandCategory::global);
    return list;
}

bool hasCounterpartHere(CommandID command)
{
    switch (command) {
    case CommandID::airDrop:
    case CommandID::goUtilities: return false;
    case CommandID::goICloudDrive: return !ICloudStatusService::iCloudDriveRootPath().isEmpty();
    default: return true;
    }
}

} // namespace wf
