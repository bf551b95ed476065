/*
 * Sorts the commands into titled groups for the keyboard settings and gives some of them an
 * explanatory note. all() holds the one table, and group() searches it; commandNote() is a switch
 * of its own, so a command's note does not depend on its group.
 */
#include "app/KeyboardGroup.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

// Lends its tr() to the free-standing table and files the texts under the context "KeyboardGroup".
// Translations are looked up by that name, so changing it would lose them.
struct GroupText {
    Q_DECLARE_TR_FUNCTIONS(KeyboardGroup)
};

} // namespace

const QList<KeyboardGroup> &KeyboardGroup::all()
{
    using C = CommandID;
    // Built at the first call and kept for the whole run. The titles are translated at that
    // moment, so a translator has to be installed before, and a later change of language leaves
    // them as they are. The last group takes its commands from globalCommands(), the same list the
    // hotkey service registers, so the two cannot drift apart.
    static const QList<KeyboardGroup> groups{
        {QStringLiteral("create"), GroupText::tr("Create & Open", "Keyboard settings group title"),
         {C::newTab, C::newWindow, C::newFolder, C::newFile, C::newFolderWithSelection, C::openSelection, C::quickLook,
          C::getInfo, C::showActivity}},
        {QStringLiteral("move"), GroupText::tr("Move & Copy Files", "Keyboard settings group title"),
         {C::cut, C::copy, C::paste, C::moveHere, C::copyToOtherPane, C::moveToOtherPane, C::duplicate, C::rename,
          C::compress, C::extract, C::airDrop, C::shareLink}},
        {QStringLiteral("delete"), GroupText::tr("Delete", "Keyboard settings group title"),
         {C::moveToTrash, C::deleteImmediately, C::emptyTrash}},
        {QStringLiteral("select"), GroupText::tr("Undo & Select", "Keyboard settings group title"),
         {C::undo, C::redo, C::selectAll, C::deselectAll, C::find}},
        {QStringLiteral("view"), GroupText::tr("Change the View", "Keyboard settings group title"),
         {C::toggleSidebar, C::togglePreview, C::asGrid, C::asList, C::asColumns, C::asGallery, C::toggleHiddenFiles,
          C::groupByKind, C::keepFoldersOnTop, C::paneCount1, C::paneCount2, C::paneCount3, C::paneCount4,
          C::paneCount5, C::paneCount6, C::cyclePaneLayout, C::switchPane, C::switchPaneBackward, C::toggleTerminal,
          C::toggleDrawerButton}},
        {QStringLiteral("go"), GroupText::tr("Go Places", "Keyboard settings group title"),
         {C::goBack, C::goForward, C::goUp, C::goUpInNewWindow, C::goHome, C::goDesktop, C::goDocuments,
          C::goDownloads, C::goApplications, C::goUtilities, C::goRecents, C::goICloudDrive, C::goFreeUpSpace,
          C::goToFolder, C::reload, C::connectToServer, C::linkTerminal}},
        {QStringLiteral("windows"), GroupText::tr("Windows & Tabs", "Keyboard settings group title"),
         {C::closeTab, C::closeOtherTabs, C::closeTabsToRight, C::closeAllTabs, C::eject, C::quickSwitcher,
          C::saveWorkspace, C::nextWindow, C::previousWindow, C::nextTab, C::previousTab}},
        {QStringLiteral("global"), GroupText::tr("From Any App", "Keyboard settings group title"), globalCommands()},
    };
    return groups;
}

std::optional<KeyboardGroup> KeyboardGroup::group(CommandID containing)
{
    // The first group holding the command wins: undo is passed over in "create", "move" and
    // "delete" and found in "select". A command listed nowhere gives none, so a new one has to be
    // entered in the table to be found.
    for (const KeyboardGroup &group : all()) {
        if (group.commands.contains(containing))
            return group;
    }
    return std::nullopt;
}

std::optional<QString> KeyboardGroup::commandNote(CommandID command)
{
    // The second argument of tr() tells translators where the text appears and is part of the
    // lookup, so rewording it detaches the existing translation.
    switch (command) {
    case CommandID::newFolderWithSelection:
        return GroupText::tr("Makes a folder and puts the selected items inside", "Keyboard settings note under a command");
    case CommandID::quickLook:
        return GroupText::tr("Preview without opening an app", "Keyboard settings note under a command");
    case CommandID::moveHere:
        return GroupText::tr("Pastes and removes from the source, in one step", "Keyboard settings note under a command");
    // These four share one text, since each of them needs a second pane to act on.
    case CommandID::copyToOtherPane:
    case CommandID::moveToOtherPane:
    case CommandID::switchPane:
    case CommandID::switchPaneBackward:
        return GroupText::tr("Only with two or more panes", "Keyboard settings note under a command");
    case CommandID::cyclePaneLayout:
        return GroupText::tr("Same number of panes, next arrangement", "Keyboard settings note under a command");
    case CommandID::globalRevealDownload:
        return GroupText::tr("Opens Downloads with the newest file selected", "Keyboard settings note under a command");
    // No note is told apart from an empty one, and a new command needs no case here unless it has
    // something to explain.
    default: return std::nullopt;
    }
}

} // namespace wf
