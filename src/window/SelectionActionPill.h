#pragma once

#include "window/SelectionPillAction.h"

#include <QtCore/QList>

#include <optional>

namespace wf {

class AppState;
class BrowserState;

/// The floating pill of actions on a list's selection: its actions, and the builder that makes
/// them for a pane.
struct SelectionActionPill {
    QList<SelectionPillAction> actions;

    /// The actions for the selection of `state` in the window `app`; none: no pill.
    // TODO(stand-in): the actions themselves come with the selection actions; none yet.
    static std::optional<QList<SelectionPillAction>> buildActions(BrowserState *state, AppState *app);
};

} // namespace wf
