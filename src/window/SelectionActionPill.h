#pragma once

#include "settings/CommandID.h"
#include "window/PillActionID.h"
#include "ui/SelectionPillAction.h"

#include <QtCore/QList>
#include <QtCore/QUrl>

#include <cstddef>
#include <functional>
#include <optional>

namespace wf {

class WindowActions;
class BrowserState;

/// The floating pill of actions on a view's selection: its actions, which of them a place gets,
/// the builder that makes them for a pane, and the key of what decides them.
struct SelectionActionPill {
    QList<SelectionPillAction> actions;

    /// The kinds of place with actions of their own, in the order they are told apart.
    enum class Context {
        trash,   ///< the home Trash itself (not a folder inside it, nor a volume's Trash)
        archive, ///< an entry inside an archive
        device,  ///< a phone or tablet
        mail,    ///< the Mail Attachments page
        server,  ///< a server served in the app (a phone is a device, never a server)
        local,   ///< everything else, folders on network shares included
    };
    /// The first kind of place `url` is, in the order above. Pure but for the home Trash's
    /// location.
    static Context context(const QUrl &url);

    /// What pressing an action does; the builder attaches the matching run.
    enum class Behaviour {
        command,         ///< runs `command` on the window
        putBack,         ///< puts the selection back from the Trash, then reloads the pane
        deleteForGood,   ///< asks, deletes for good, forgets the items in Recents, reloads
        deviceDownload,  ///< copies the device's selected items to Downloads
        deviceShelf,     ///< puts the device's selected items on the Shelf
        deviceDelete,    ///< deletes the selected photos on the device, which asks first
        remoteOpen,      ///< opens the first selected server item
        remoteDownload,  ///< downloads each selected server file, folders skipped
        remoteRename,    ///< renames the one selected server item in place
        remoteDelete,    ///< deletes the selected server items, asking first
        share,           ///< the share picker for the selection
        shelf,           ///< puts the selection on the Shelf
        more,            ///< the file menu of the first selected item, at the pointer
    };
    /// One action of a place without its run, and what its run is to do.
    struct Entry {
        SelectionPillAction action;
        Behaviour behaviour = Behaviour::command;
        std::optional<CommandID> command; ///< for Behaviour::command
    };
    /// The actions of `context` in the pill's order. Only local folders take the person's
    /// `visibleLocal` list (PillLayoutStore), one action per entry this system offers, then
    /// More; the other places keep their fixed lists whatever it holds. Texts are looked up
    /// on every call.
    static QList<Entry> entries(Context context, const QList<PillActionID> &visibleLocal);
    /// The command a local pill action runs; none for Share and Shelf, which are no commands.
    static std::optional<CommandID> command(PillActionID action);
    /// Whether the entry can act in the window `app`: its command, or the Shelf for the Shelf's
    /// entries, waits for no feature (missingFeature()). GUI thread.
    static bool isReady(const Entry &entry, const WindowActions *app);

    /// The actions for the selection of `state` in the window `app`; none: no pill. Every
    /// action reads the selection, in display order, when pressed. Defined with the widgets
    /// (src/window/widgets/SelectionPillActions.cpp): the runs reach the command dispatch and
    /// the context menu panel.
    static std::optional<QList<SelectionPillAction>> buildActions(BrowserState *state, WindowActions *app);

    /// Stands for everything that decides which actions the pill carries for the pane: the
    /// version of the person's pill layout, then the kind of place it shows (the Trash, a
    /// phone, an archive, Mail Attachments, a server). The selection is not part of it: the
    /// actions read it when pressed, and whether they can act each time the pill is placed.
    /// Compared within one run only.
    static std::size_t contentKey(const BrowserState &state);

    /// Replaces buildActions() for tests; an empty function restores it. Defined with
    /// buildActions().
    using ActionsSource = std::function<std::optional<QList<SelectionPillAction>>(BrowserState *, WindowActions *)>;
    static void setActionsSourceForTesting(ActionsSource source);
};

} // namespace wf
