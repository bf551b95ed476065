#include "activity/ActivityUndoNote.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityPlaceTexts.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

class UndoNoteTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityUndoNote)
};

ActivityUndoNote reassuring(QString text) { return {std::move(text), true}; }
ActivityUndoNote plain(QString text) { return {std::move(text), false}; }

QString movesBack(const std::optional<QString> &folderName)
{
    if (folderName)
        //: Activity inspector: what Undo does to a move; the placeholder is the folder the files came from
        return UndoNoteTexts::tr("Undo moves the files back to %1.").arg(*folderName);
    //: Activity inspector: what Undo does to a move from several folders
    return UndoNoteTexts::tr("Undo moves the files back to where they were.");
}

QString movesMadeToTrash()
{
    //: Activity inspector: what Undo does to something an action made
    return UndoNoteTexts::tr("Undo moves what it made to the Trash, where it can still be recovered.");
}

std::optional<QString> undoableNote(const ActivityEntry &entry)
{
    const std::optional<QString> source = entry.sourceFolder();
    const std::optional<QString> folderName = source ? std::optional(activityIsolated(activityDisplayName(*source))) : std::nullopt;
    switch (entry.kind) {
    case ActivityKind::move:
        return movesBack(folderName);
    case ActivityKind::rename:
        if (!entry.items.isEmpty() && entry.items.first().from)
            //: Activity inspector: what Undo does to a rename; the placeholder is the old name
            return UndoNoteTexts::tr("Undo gives it back its name “%1”.")
                .arg(activityIsolated(platform::displayText(platform::lastPathComponent(*entry.items.first().from))));
        return movesBack(folderName);
    case ActivityKind::batchRename:
        //: Activity inspector: what Undo does to a batch rename
        return UndoNoteTexts::tr("Undo gives the files back their old names.");
    case ActivityKind::copy:
    case ActivityKind::duplicate:
        if (folderName)
            //: Activity inspector: what Undo does to a copy; the placeholder is the folder of the originals
            return UndoNoteTexts::tr("Undo moves the copies to the Trash. The originals in %1 aren’t touched.").arg(*folderName);
        return movesMadeToTrash();
    case ActivityKind::newFolder:
    case ActivityKind::newFile:
    case ActivityKind::alias:
    case ActivityKind::compress:
    case ActivityKind::extract:
        return movesMadeToTrash();
    case ActivityKind::trash:
        //: Activity inspector: what Undo does to a move to the Trash
        return UndoNoteTexts::tr("Undo puts the items back where they were.");
    case ActivityKind::putBack:
        //: Activity inspector: what Undo does to a put back
        return UndoNoteTexts::tr("Undo moves the items to the Trash again.");
    case ActivityKind::tags:
        //: Activity inspector: what Undo does to a tag change
        return UndoNoteTexts::tr("Undo restores the tags the files had before.");
    case ActivityKind::lock:
        //: Activity inspector: what Undo does to a lock change
        return UndoNoteTexts::tr("Undo restores the lock as it was before.");
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<ActivityUndoNote> activityUndoNote(const ActivityRowItem &row, const QList<ActivityRowFacts> &facts)
{
    if (row.isSession()) {
        qint64 changes = 0;
        for (const ActivityEntry &step : row.entries())
            changes += step.items.size();
        //: Activity inspector: what Undo All does to an assistant session; plural-aware
        return reassuring(platform::countedText("ActivityUndoNote",
                                                "Each change can be undone on its own or all at once. Undo All reverses %n changes, newest first.",
                                                "Each change can be undone on its own or all at once. Undo All reverses 1 change.",
                                                changes));
    }
    if (row.entries().isEmpty())
        return std::nullopt;
    const ActivityEntry &entry = row.first();
    if (entry.status == ActivityStatus::undone || entry.undoneBy)
        //: Activity inspector: an undone action
        return reassuring(UndoNoteTexts::tr("This was undone. Redo does it again."));
    const std::optional<ActivityAvailability> availability = facts.isEmpty() ? std::nullopt : facts.first().availability;
    switch (availability.value_or(ActivityAvailability::irreversible)) {
    case ActivityAvailability::undoable:
        if (const std::optional<QString> note = undoableNote(entry))
            return reassuring(*note);
        return std::nullopt;
    case ActivityAvailability::moved:
        //: Activity inspector: why a moved result is not undone
        return plain(UndoNoteTexts::tr("Can’t undo while the result is somewhere else. Show in Folder finds it where it is now."));
    case ActivityAvailability::gone:
        //: Activity inspector: why an action whose files are gone is not undone
        return plain(UndoNoteTexts::tr("Its files no longer exist, so there is nothing to undo."));
    case ActivityAvailability::changed:
        //: Activity inspector: why an action changed again since is not undone
        return plain(UndoNoteTexts::tr("Changed again since, so it’s left as it is now."));
    case ActivityAvailability::nothingDone:
        //: Activity inspector: an action of which nothing went through
        return reassuring(UndoNoteTexts::tr("Nothing went through, so nothing was changed and there is nothing to undo."));
    case ActivityAvailability::irreversible:
    case ActivityAvailability::undone:
        break;
    }
    if (activityCantUndoKinds().contains(entry.kind))
        //: Activity inspector: an action nothing can bring back
        return plain(UndoNoteTexts::tr("This can’t be undone."));
    return std::nullopt;
}

} // namespace wf
