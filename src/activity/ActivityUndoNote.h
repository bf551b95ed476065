#pragma once

#include "activity/ActivityRowItem.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The sentence that says what Undo, Undo All or Redo will do to a row, or why it cannot be
/// undone; a reassuring one is shown with a shield, the others with an information sign.
struct ActivityUndoNote {
    QString text;
    bool isReassuring = false;

    friend bool operator==(const ActivityUndoNote &, const ActivityUndoNote &) = default;
};

/// The note of a row by its first facts (none stand for the empty facts): a session's Undo
/// All; an undone entry's Redo; else by its availability, and for an undoable entry by its
/// kind; nothing where there is nothing to say. The undo sheet shows the same text. GUI
/// thread (translated texts).
std::optional<ActivityUndoNote> activityUndoNote(const ActivityRowItem &row, const QList<ActivityRowFacts> &facts);

} // namespace wf
