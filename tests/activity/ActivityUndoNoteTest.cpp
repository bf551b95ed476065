// The sentence under the activity inspector and in the undo sheet: what Undo, Undo All or Redo
// will do to a row, or why it cannot be undone.

#include "ActivityTextSupport.h"

#include "activity/ActivityUndoNote.h"

using namespace wf;
using namespace wf::test;

namespace {

ActivityRowFacts facts(std::optional<ActivityAvailability> availability)
{
    ActivityRowFacts made;
    made.availability = availability;
    return made;
}

class ActivityUndoNoteTest : public ActivityLocaleTest
{
};

TEST_P(ActivityUndoNoteTest, NotesByAvailabilityAndKind)
{
    using A = ActivityAvailability;
    const QString desktop = home("Desktop");
    const QList<ActivityItem> fromDesktop{fileItem(desktop + QStringLiteral("/a"), QStringLiteral("/srv/a")),
                                          fileItem(desktop + QStringLiteral("/b"), QStringLiteral("/srv/b"))};
    const QList<ActivityItem> fromTwo{fileItem(desktop + QStringLiteral("/a"), QStringLiteral("/srv/a")),
                                      fileItem(home("Documents/b"), QStringLiteral("/srv/b"))};
    ActivityEntry undone = entryOf(ActivityKind::move, fromDesktop);
    undone.status = ActivityStatus::undone;
    ActivityEntry undoneBy = entryOf(ActivityKind::move, fromDesktop);
    undoneBy.undoneBy = 5;
    const QString desk = iso(QStringLiteral("Desktop"));
    struct Case {
        const char *name;
        ActivityEntry entry;
        QList<ActivityRowFacts> facts;
        std::optional<ActivityUndoNote> note;
    };
    const auto yes = [](QString text) { return std::optional(ActivityUndoNote{std::move(text), true}); };
    const auto no = [](QString text) { return std::optional(ActivityUndoNote{std::move(text), false}); };
    const QString madeToTrash = QStringLiteral("Undo moves what it made to the Trash, where it can still be recovered.");
    const QList<Case> cases{
        {"a move from one folder", entryOf(ActivityKind::move, fromDesktop), {facts(A::undoable)},
         yes(QStringLiteral("Undo moves the files back to %1.").arg(desk))},
        {"a move from several", entryOf(ActivityKind::move, fromTwo), {facts(A::undoable)},
         yes(QStringLiteral("Undo moves the files back to where they were."))},
        {"a rename", entryOf(ActivityKind::rename, {fileItem(desktop + QStringLiteral("/old.txt"), desktop + QStringLiteral("/new.txt"))}),
         {facts(A::undoable)}, yes(QStringLiteral("Undo gives it back its name “%1”.").arg(iso(QStringLiteral("old.txt"))))},
        {"a rename without from", entryOf(ActivityKind::rename, {fileItem({}, desktop + QStringLiteral("/new.txt"))}), {facts(A::undoable)},
         yes(QStringLiteral("Undo moves the files back to where they were."))},
        {"a batch rename", entryOf(ActivityKind::batchRename, fromDesktop), {facts(A::undoable)},
         yes(QStringLiteral("Undo gives the files back their old names."))},
        {"a copy from one folder", entryOf(ActivityKind::copy, fromDesktop), {facts(A::undoable)},
         yes(QStringLiteral("Undo moves the copies to the Trash. The originals in %1 aren’t touched.").arg(desk))},
        {"a duplicate from several", entryOf(ActivityKind::duplicate, fromTwo), {facts(A::undoable)}, yes(madeToTrash)},
        {"a new folder, even with a source folder", entryOf(ActivityKind::newFolder, fromDesktop), {facts(A::undoable)}, yes(madeToTrash)},
        {"a new file", entryOf(ActivityKind::newFile, fromDesktop), {facts(A::undoable)}, yes(madeToTrash)},
        {"an alias", entryOf(ActivityKind::alias, fromDesktop), {facts(A::undoable)}, yes(madeToTrash)},
        {"a compress", entryOf(ActivityKind::compress, fromDesktop), {facts(A::undoable)}, yes(madeToTrash)},
        {"an extract", entryOf(ActivityKind::extract, fromDesktop), {facts(A::undoable)}, yes(madeToTrash)},
        {"a trash", entryOf(ActivityKind::trash, fromDesktop), {facts(A::undoable)}, yes(QStringLiteral("Undo puts the items back where they were."))},
        {"a put back", entryOf(ActivityKind::putBack, fromDesktop), {facts(A::undoable)}, yes(QStringLiteral("Undo moves the items to the Trash again."))},
        {"tags", entryOf(ActivityKind::tags, fromDesktop), {facts(A::undoable)}, yes(QStringLiteral("Undo restores the tags the files had before."))},
        {"a lock", entryOf(ActivityKind::lock, fromDesktop), {facts(A::undoable)}, yes(QStringLiteral("Undo restores the lock as it was before."))},
        {"an undoable upload says nothing", entryOf(ActivityKind::upload, fromDesktop), {facts(A::undoable)}, std::nullopt},
        {"moved", entryOf(ActivityKind::move, fromDesktop), {facts(A::moved)},
         no(QStringLiteral("Can’t undo while the result is somewhere else. Show in Folder finds it where it is now."))},
        {"gone", entryOf(ActivityKind::move, fromDesktop), {facts(A::gone)}, no(QStringLiteral("Its files no longer exist, so there is nothing to undo."))},
        {"changed", entryOf(ActivityKind::tags, fromDesktop), {facts(A::changed)}, no(QStringLiteral("Changed again since, so it’s left as it is now."))},
        {"nothing done is reassuring", entryOf(ActivityKind::copy, fromDesktop), {facts(A::nothingDone)},
         yes(QStringLiteral("Nothing went through, so nothing was changed and there is nothing to undo."))},
        {"an irreversible emptied Trash", entryOf(ActivityKind::emptyTrash, fromDesktop), {facts(A::irreversible)},
         no(QStringLiteral("This can’t be undone."))},
        {"an irreversible upload", entryOf(ActivityKind::upload, fromDesktop), {facts(A::irreversible)}, std::nullopt},
        {"no facts behave as no availability", entryOf(ActivityKind::deleteForever, fromDesktop), {}, no(QStringLiteral("This can’t be undone."))},
        {"no availability on a move", entryOf(ActivityKind::move, fromDesktop), {facts(std::nullopt)}, std::nullopt},
        {"undone, whatever its availability", undone, {facts(A::gone)}, yes(QStringLiteral("This was undone. Redo does it again."))},
        {"undone by a later entry", undoneBy, {facts(A::undoable)}, yes(QStringLiteral("This was undone. Redo does it again."))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(activityUndoNote(ActivityRowItem::entry(c.entry), c.facts), c.note);
    }
}

TEST_P(ActivityUndoNoteTest, ASessionCountsEveryChange)
{
    QList<ActivityEntry> steps;
    for (const int count : {2, 5, 1}) {
        QList<ActivityItem> items;
        for (int i = 0; i < count; ++i)
            items.append(fileItem({}, QStringLiteral("/srv/x%1").arg(i)));
        steps.append(entryOf(ActivityKind::move, items));
    }
    EXPECT_EQ(activityUndoNote(ActivityRowItem::session(steps), {}),
              (ActivityUndoNote{QStringLiteral("Each change can be undone on its own or all at once. Undo All reverses 8 changes, newest first."),
                                true}));
}

WF_ACTIVITY_LOCALES(ActivityUndoNoteTest);

} // namespace
