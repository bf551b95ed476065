#pragma once

#include "window/SelectionPillAction.h"

#include <QtCore/QList>

#include <cstddef>
#include <functional>
#include <optional>

namespace wf {

class AppState;
class BrowserState;

/// The floating pill of actions on a list's selection: its actions, the builder that makes
/// them for a pane, and the key of what decides them.
struct SelectionActionPill {
    QList<SelectionPillAction> actions;

    /// The actions for the selection of `state` in the window `app`; none: no pill.
    static std::optional<QList<SelectionPillAction>> buildActions(BrowserState *state, AppState *app);

    /// Stands for everything that decides which actions the pill carries for the pane: the kind
    /// of place it shows (the Trash, a phone, an archive, Mail Attachments, a server). The
    /// selection is not part of it: the actions read it when pressed. Compared within one run
    /// only.
    static std::size_t contentKey(const BrowserState &state);

    /// Replaces buildActions() for tests; an empty function restores it.
    using ActionsSource = std::function<std::optional<QList<SelectionPillAction>>(BrowserState *, AppState *)>;
    static void setActionsSourceForTesting(ActionsSource source);
};

} // namespace wf
