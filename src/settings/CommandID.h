#pragma once

#include "model/RawValue.h"
#include "settings/KeyboardShortcutBinding.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The app's commands, the one vocabulary of the menu bar, keyboard shortcuts, the toolbar,
/// the selection pill and the key handling of file views. The declaration order is the order
/// of the menus' sections and of allCases<CommandID>(); the raw value is the identifier under
/// which the person's shortcut is saved, so identifiers never change. Stored by raw value
/// (exact, case-sensitive) through the JSON codec.
enum class CommandID {
    newWindow,
    newTab,
    newFolder,
    newFile,
    newFolderWithSelection,
    openSelection,
    quickLook,
    rename,
    duplicate,
    getInfo,
    showActivity,
    airDrop,
    moveToTrash,
    deleteImmediately,
    emptyTrash,
    eject,
    closeTab,
    closeOtherTabs,
    closeTabsToRight,
    closeAllTabs,
    compress,
    extract,
    shareLink,
    undo,
    redo,
    cut,
    copy,
    paste,
    moveHere,
    copyToOtherPane,
    moveToOtherPane,
    selectAll,
    deselectAll,
    find,
    toggleSidebar,
    togglePreview,
    asGrid,
    asList,
    asColumns,
    asGallery,
    toggleHiddenFiles,
    groupByKind,
    keepFoldersOnTop,
    toggleDrawerButton,
    switchPane,
    switchPaneBackward,
    paneCount1,
    paneCount2,
    paneCount3,
    paneCount4,
    paneCount5,
    paneCount6,
    cyclePaneLayout,
    goBack,
    goForward,
    goUp,
    goHome,
    goUpInNewWindow,
    goDesktop,
    goDocuments,
    goDownloads,
    goApplications,
    goUtilities,
    goRecents,
    goICloudDrive,
    goFreeUpSpace,
    goToFolder,
    connectToServer,
    linkTerminal,
    toggleTerminal,
    reload,
    quickSwitcher,
    saveWorkspace,
    nextWindow,
    previousWindow,
    nextTab,
    previousTab,
    globalNewWindow,
    globalRevealDownload,
    globalDrawer,
};

template<>
inline constexpr auto rawValueTable<CommandID> = std::to_array<RawValueEntry<CommandID>>({
    {CommandID::newWindow, "file.newWindow"},
    {CommandID::newTab, "file.newTab"},
    {CommandID::newFolder, "file.newFolder"},
    {CommandID::newFile, "file.newFile"},
    {CommandID::newFolderWithSelection, "file.newFolderWithSelection"},
    {CommandID::openSelection, "file.open"},
    {CommandID::quickLook, "file.quickLook"},
    {CommandID::rename, "file.rename"},
    {CommandID::duplicate, "file.duplicate"},
    {CommandID::getInfo, "file.getInfo"},
    {CommandID::showActivity, "file.showActivity"},
    {CommandID::airDrop, "file.airDrop"},
    {CommandID::moveToTrash, "file.moveToTrash"},
    {CommandID::deleteImmediately, "file.deleteImmediately"},
    {CommandID::emptyTrash, "file.emptyTrash"},
    {CommandID::eject, "file.eject"},
    {CommandID::closeTab, "file.closeTab"},
    {CommandID::closeOtherTabs, "file.closeOtherTabs"},
    {CommandID::closeTabsToRight, "file.closeTabsToRight"},
    {CommandID::closeAllTabs, "file.closeAllTabs"},
    {CommandID::compress, "file.compress"},
    {CommandID::extract, "file.extract"},
    {CommandID::shareLink, "file.shareLink"},
    {CommandID::undo, "edit.undo"},
    {CommandID::redo, "edit.redo"},
    {CommandID::cut, "edit.cut"},
    {CommandID::copy, "edit.copy"},
    {CommandID::paste, "edit.paste"},
    {CommandID::moveHere, "edit.moveHere"},
    {CommandID::copyToOtherPane, "edit.copyToOtherPane"},
    {CommandID::moveToOtherPane, "edit.moveToOtherPane"},
    {CommandID::selectAll, "edit.selectAll"},
    {CommandID::deselectAll, "edit.deselectAll"},
    {CommandID::find, "edit.find"},
    {CommandID::toggleSidebar, "view.toggleSidebar"},
    {CommandID::togglePreview, "view.togglePreview"},
    {CommandID::asGrid, "view.asGrid"},
    {CommandID::asList, "view.asList"},
    {CommandID::asColumns, "view.asColumns"},
    {CommandID::asGallery, "view.asGallery"},
    {CommandID::toggleHiddenFiles, "view.toggleHiddenFiles"},
    {CommandID::groupByKind, "view.groupByKind"},
    {CommandID::keepFoldersOnTop, "view.keepFoldersOnTop"},
    {CommandID::toggleDrawerButton, "view.drawerButton"},
    {CommandID::switchPane, "view.switchPane"},
    {CommandID::switchPaneBackward, "view.switchPaneBackward"},
    {CommandID::paneCount1, "view.panes.1"},
    {CommandID::paneCount2, "view.panes.2"},
    {CommandID::paneCount3, "view.panes.3"},
    {CommandID::paneCount4, "view.panes.4"},
    {CommandID::paneCount5, "view.panes.5"},
    {CommandID::paneCount6, "view.panes.6"},
    {CommandID::cyclePaneLayout, "view.cyclePaneLayout"},
    {CommandID::goBack, "go.back"},
    {CommandID::goForward, "go.forward"},
    {CommandID::goUp, "go.up"},
    {CommandID::goHome, "go.home"},
    {CommandID::goUpInNewWindow, "go.upInNewWindow"},
    {CommandID::goDesktop, "go.desktop"},
    {CommandID::goDocuments, "go.documents"},
    {CommandID::goDownloads, "go.downloads"},
    {CommandID::goApplications, "go.applications"},
    {CommandID::goUtilities, "go.utilities"},
    {CommandID::goRecents, "go.recents"},
    {CommandID::goICloudDrive, "go.iCloudDrive"},
    {CommandID::goFreeUpSpace, "go.freeUpSpace"},
    {CommandID::goToFolder, "go.toFolder"},
    {CommandID::connectToServer, "go.connectToServer"},
    {CommandID::linkTerminal, "terminal.link"},
    {CommandID::toggleTerminal, "terminal.togglePanel"},
    {CommandID::reload, "go.reload"},
    {CommandID::quickSwitcher, "window.quickSwitcher"},
    {CommandID::saveWorkspace, "window.saveWorkspace"},
    {CommandID::nextWindow, "window.next"},
    {CommandID::previousWindow, "window.previous"},
    {CommandID::nextTab, "window.nextTab"},
    {CommandID::previousTab, "window.previousTab"},
    {CommandID::globalNewWindow, "global.newWindow"},
    {CommandID::globalRevealDownload, "global.revealDownload"},
    {CommandID::globalDrawer, "global.drawer"},
});

/// The menu a command belongs to, in menu order.
enum class CommandCategory { file, edit, view, go, window, global };

/// The localized menu title, looked up on every call with the English title as the key.
QString title(CommandID command);

/// The menu of the command. The two terminal commands sit where people look for them:
/// "terminal.link" under go, "terminal.togglePanel" under view. Pure.
CommandCategory category(CommandID command);

/// The commands of one menu, in declaration order; built on every call.
QList<CommandID> commands(CommandCategory category);

/// The shortcut a command has when the person set none, or none. Pure. Every default is
/// unique, has no Meta (the desktop keeps Super chords) and leaves Ctrl+Alt with a digit from
/// 1 to 9 free for the menu bar's tab items. The shortcut in force is ShortcutSettings::binding().
std::optional<KeyboardShortcutBinding> defaultShortcut(CommandID command);

/// 1 to 6 for paneCount1 to paneCount6; none for every other command.
std::optional<int> paneCount(CommandID command);

/// Whether the command is one of the three system-wide hotkeys (the last three).
bool isGlobal(CommandID command);

/// The commands for which isGlobal() holds, in declaration order; built once.
const QList<CommandID> &globalCommands();

/// Whether the command means something on this system: not sending to nearby devices, not
/// the Utilities folder, and iCloud Drive only where its folder is there. Menus and the
/// Keyboard settings list only these.
bool hasCounterpartHere(CommandID command);

} // namespace wf
