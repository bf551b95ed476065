// What the activity inspector shows of a row, without widgets: totals, the status, the facts
// lines, the list chosen with its limits, and the footer buttons under their conditions.

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityInspectorValues.h"

#include "ActivityTextSupport.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Button = ActivityInspectorButton::Kind;
using Line = ActivityInspectorFact::Line;

class ActivityInspectorValuesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Texts compared below, such as the time in the subtitle, follow the default locale, so it
        // is fixed to US English for the test and restored afterwards.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        clearActivityDisplayNamesForTesting();
    }
    void TearDown() override { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

// Source and target have the same file names in different folders. Two calls with other folders
// therefore give equal names, which the session test uses to check the order of its steps.
QList<ActivityItem> files(int count, const QString &from = QStringLiteral("Downloads"), const QString &to = QStringLiteral("Documents"))
{
    QList<ActivityItem> items;
    for (int i = 0; i < count; ++i)
        items.append(fileItem(home(from + QStringLiteral("/f%1.txt").arg(i)), home(to + QStringLiteral("/f%1.txt").arg(i))));
    return items;
}

// Fails the first items and leaves the rest: moveOf(3, 1) fails f0 alone. The second number must
// stay within the first.
ActivityEntry moveOf(int count, int failed = 0)
{
    QList<ActivityItem> items = files(count);
    for (int i = 0; i < failed; ++i)
        items[i].failed = QStringLiteral("The disk is full.");
    return entryOf(ActivityKind::move, items);
}

ActivityEntry claudeStep(qint64 id, QList<ActivityItem> items)
{
    ActivityEntry step = entryOf(ActivityKind::move, std::move(items));
    step.id = id;
    // Each step gets the same actor and session id, as steps of one session have.
    step.actor = ActivityActor::claude(QStringLiteral("s1"));
    return step;
}

// Keeps the order, so a comparison with a full list checks the order of the buttons as well as
// which ones there are.
QList<Button> kinds(const QList<ActivityInspectorButton> &buttons)
{
    QList<Button> out;
    for (const ActivityInspectorButton &button : buttons)
        out.append(button.kind);
    return out;
}

// Gives the first line of that sort, or nothing. Tests that follow the result with an arrow rely
// on the line being there, while tests of an absent line check the optional itself.
std::optional<ActivityInspectorFact> lineOf(const ActivityInspectorValues &values, Line line)
{
    for (const ActivityInspectorFact &fact : values.factLines()) {
        if (fact.line == line)
            return fact;
    }
    return std::nullopt;
}

ActivityRowFacts factsOf(std::optional<ActivityAvailability> availability, bool retry = false, bool copy = false)
{
    return ActivityRowFacts{.availability = availability, .canRetry = retry, .canCopyElsewhere = copy, .now = std::nullopt};
}

TEST_F(ActivityInspectorValuesTest, SessionLeadsWithItsNewestStepAndCountsEveryStep)
{
    QList<ActivityItem> older = files(2, QStringLiteral("Desktop"), QStringLiteral("Desktop/Old"));
    older[0].failed = QStringLiteral("Permission denied");
    ActivityEntry newest = claudeStep(20, files(3));
    ActivityEntry first = claudeStep(10, older);
    const ActivityRowItem row = ActivityRowItem::session({newest, first});
    // Facts match the steps by position. The newest allows undo, retry and copy elsewhere, so the
    // missing Retry and Copy Elsewhere below come from the row being a session and not from its
    // facts.
    const ActivityInspectorValues values(row, {factsOf(ActivityAvailability::undoable, true, true), factsOf(std::nullopt)});

    EXPECT_EQ(values.leadEntry().id, 20);
    EXPECT_EQ(values.headerSymbol(), QStringLiteral("sparkles"));
    EXPECT_EQ(values.headerColor(), SystemColors::purple.in(ControlColors::scheme()));
    EXPECT_EQ(values.title(), activitySessionTitle(row.entries()).first);
    // Three items of the newest step plus two of the older one. With one failure among them the
    // status reads 5 - 1 = 4 of 5 done.
    EXPECT_EQ(values.itemTotal(), 5);
    EXPECT_EQ(values.failedTotal(), 1) << "the older step's failure counts";
    EXPECT_TRUE(values.showsFailure());
    EXPECT_EQ(values.status().text, QStringLiteral("4 of 5 done"));
    EXPECT_EQ(values.status().color, ActivityInspectorColor::warning);
    EXPECT_EQ(lineOf(values, Line::agent)->text, QStringLiteral("Claude"));

    // The newest step's items come first, then the older step's.
    EXPECT_EQ(values.mainList(), ActivityInspectorList::changes);
    QStringList names;
    for (const ActivityItem &item : values.listItems())
        names.append(item.name);
    EXPECT_EQ(names, (QStringList{"f0.txt", "f1.txt", "f2.txt", "f0.txt", "f1.txt"}));
    // The argument says whether the list is already unfolded. Five items exceed the three lines a
    // folded list of changes has, so a title is offered.
    EXPECT_EQ(values.showAllTitle(false), QStringLiteral("Show all 5 changes"));

    // A session is never dismissed, retried or copied elsewhere from here, failures or not.
    const QList<Button> buttons = kinds(values.buttons(std::nullopt));
    EXPECT_FALSE(buttons.contains(Button::dismiss));
    EXPECT_FALSE(buttons.contains(Button::retry));
    EXPECT_FALSE(buttons.contains(Button::copyElsewhere));
    EXPECT_TRUE(buttons.contains(Button::undoAll));
    EXPECT_FALSE(buttons.contains(Button::undo));

    // Undo All needs a step that is undoable and not undone yet.
    newest.undoneBy = 99;
    // Neither step qualifies: the newest is undoable but already undone, the older one is
    // irreversible. The values are built again because those above were made before the mark was
    // set.
    const ActivityInspectorValues undone(ActivityRowItem::session({newest, first}), {factsOf(ActivityAvailability::undoable), factsOf(ActivityAvailability::irreversible)});
    EXPECT_FALSE(kinds(undone.buttons(std::nullopt)).contains(Button::undoAll));
}

TEST_F(ActivityInspectorValuesTest, StatusTakesTheFirstRuleThatApplies)
{
    // One row for each status, checked against symbol, text and colour together. The label is
    // printed on failure, as all rows run in one loop.
    struct Case {
        const char *what;
        ActivityEntry entry;
        ActivityRowFacts facts;
        QString symbol;
        QString text;
        ActivityInspectorColor color;
    };
    // Both items failed and the entry was undone as well, so two rules fit and the result shows
    // which one comes first.
    ActivityEntry undone = moveOf(2, 2);
    undone.undoneBy = 7;
    ActivityEntry cancelled = moveOf(4);
    cancelled.items[3].cancelled = true;
    // A cancelled item may carry a failure text too. The cancel flag has to win, or the status
    // would read "3 of 4 done".
    cancelled.items[3].failed = QStringLiteral("Cancelled");
    ActivityEntry cutShort = moveOf(4);
    cutShort.items[3].cancelled = true;
    // Same flags as the entry above, but with the text for work that was cut short. That text
    // alone turns "Cancelled" into "Interrupted".
    cutShort.items[3].failed = activityCutShortText();
    ActivityEntry renamed = entryOf(ActivityKind::move, {fileItem(home("a/x.pdf"), home("b/x.pdf"))});
    ActivityEntry erased = entryOf(ActivityKind::deleteForever, {fileItem(home("a/x.pdf"), {})});
    // The expected wording is taken from the chip itself, so a new text there doesn't break this
    // test.
    const ActivityChip renamedChip{.kind = ActivityChip::Kind::renamed, .name = QStringLiteral("y.pdf")};
    // The last three rows share one entry moved to b/x.pdf. Found at b/y.pdf it has the same
    // folder and another name, so it counts as renamed. Found at c/x.pdf it counts as moved. When
    // it is gone, no location is given at all.
    const QList<Case> cases{
        {"undone wins over failures", undone, {}, "arrow.uturn.backward", "Undone", ActivityInspectorColor::secondary},
        {"every item failed", moveOf(3, 3), {}, "xmark.circle.fill", "Failed", ActivityInspectorColor::error},
        {"two of five failed", moveOf(5, 2), {}, "exclamationmark.triangle.fill", "3 of 5 done", ActivityInspectorColor::warning},
        {"cancelled part-way", cancelled, {}, "stop.circle", "Cancelled", ActivityInspectorColor::secondary},
        {"cut short by a crash", cutShort, {}, "exclamationmark.circle.fill", "Interrupted", ActivityInspectorColor::secondary},
        {"no facts", moveOf(2), {}, "checkmark.circle.fill", "Complete", ActivityInspectorColor::success},
        {"can't undo", erased, factsOf(ActivityAvailability::irreversible), "checkmark.circle.fill", "Complete",
         ActivityInspectorColor::success},
        {"renamed since", renamed,
         ActivityRowFacts{.availability = ActivityAvailability::moved, .now = platform::fileUrl(home("b/y.pdf"))}, "pencil",
         renamedChip.title(), ActivityInspectorColor::secondary},
        {"moved since", renamed,
         ActivityRowFacts{.availability = ActivityAvailability::moved, .now = platform::fileUrl(home("c/x.pdf"))}, "folder",
         ActivityChip{.kind = ActivityChip::Kind::moved}.title(), ActivityInspectorColor::secondary},
        {"gone", renamed, factsOf(ActivityAvailability::gone), "questionmark.folder",
         ActivityChip{.kind = ActivityChip::Kind::gone}.title(), ActivityInspectorColor::secondary},
    };
    for (const Case &c : cases) {
        const ActivityInspectorValues values(ActivityRowItem::entry(c.entry), {c.facts});
        EXPECT_EQ(values.status(), (ActivityInspectorStatus{c.symbol, c.text, c.color})) << c.what;
    }
}

TEST_F(ActivityInspectorValuesTest, FooterButtonsFollowTheirConditions)
{
    struct Case {
        const char *what;
        ActivityEntry entry;
        QList<ActivityRowFacts> facts;
        // Three states: empty when there is no such rule any more, true while it runs, false while
        // it is paused.
        std::optional<bool> ruleEnabled;
        QList<Button> buttons;
    };
    ActivityEntry resolved = moveOf(3, 3);
    resolved.resolved = true;
    ActivityEntry undone = moveOf(2);
    undone.undoneBy = 5;
    ActivityEntry byRule = moveOf(2);
    byRule.actor = ActivityActor::rule(QStringLiteral("R1"), QStringLiteral("Tidy"));
    // Deleting for good and emptying the trash leave no file behind, so Show is missing as well as
    // Undo.
    const ActivityEntry erased = entryOf(ActivityKind::deleteForever, {fileItem(home("a/x.pdf"), {})});
    const ActivityEntry emptied = entryOf(ActivityKind::emptyTrash, {fileItem(home(".local/share/Trash/files/x"), {})});
    // The lists are compared in order: Dismiss, Copy Elsewhere and Retry come before Show, Undo or
    // Redo after it, and a rule's button leads. Empty facts don't hide Show, but a result known to
    // be gone does.
    const QList<Case> cases{
        {"failed, not resolved", moveOf(3, 3), {factsOf(ActivityAvailability::irreversible, true, true)}, std::nullopt,
         {Button::dismiss, Button::copyElsewhere, Button::retry, Button::show}},
        {"failed, without retry or copy", moveOf(3, 3), {}, std::nullopt, {Button::dismiss, Button::show}},
        {"resolved", resolved, {factsOf(ActivityAvailability::irreversible, true, true)}, std::nullopt, {Button::show}},
        {"undone", undone, {factsOf(ActivityAvailability::undoable)}, std::nullopt, {Button::show, Button::redo}},
        {"undoable", moveOf(2), {factsOf(ActivityAvailability::undoable)}, std::nullopt, {Button::show, Button::undo}},
        {"gone", moveOf(2), {factsOf(ActivityAvailability::gone)}, std::nullopt, {}},
        {"deleted for good", erased, {factsOf(ActivityAvailability::irreversible)}, std::nullopt, {}},
        {"trash emptied", emptied, {factsOf(ActivityAvailability::irreversible)}, std::nullopt, {}},
        {"rule gone", byRule, {}, std::nullopt, {Button::show}},
        {"rule running", byRule, {}, true, {Button::pauseRule, Button::show}},
    };
    for (const Case &c : cases) {
        const ActivityInspectorValues values(ActivityRowItem::entry(c.entry), c.facts);
        EXPECT_EQ(kinds(values.buttons(c.ruleEnabled)), c.buttons) << c.what;
    }
    const ActivityInspectorValues rule(ActivityRowItem::entry(byRule), {});
    // The rule's button is first, so first() reaches it. Its argument is the rule's current state,
    // and the title names the opposite action.
    EXPECT_EQ(rule.buttons(true).first().title, QStringLiteral("Pause Rule"));
    EXPECT_EQ(rule.buttons(false).first().title, QStringLiteral("Resume Rule"));
    // The object name stays the same while the title switches to "Resume Rule", so the button can
    // be found in either state.
    EXPECT_EQ(rule.buttons(false).first().objectName, QStringLiteral("activity.inspector.pauseRule"));
    const QList<ActivityInspectorButton> failed = ActivityInspectorValues(ActivityRowItem::entry(moveOf(3, 3)), {factsOf(ActivityAvailability::irreversible, true, true)}).buttons(std::nullopt);
    QStringList names;
    QStringList titles;
    for (const ActivityInspectorButton &button : failed) {
        names.append(button.objectName);
        titles.append(button.title);
    }
    EXPECT_EQ(names, (QStringList{"activity.inspector.dismiss", "activity.inspector.copyElsewhere", "activity.inspector.retry",
                                  "activity.inspector.show"}));
    EXPECT_EQ(titles, (QStringList{"Dismiss", "Copy Elsewhere…", "Retry", "Show in Folder"}));
}

TEST_F(ActivityInspectorValuesTest, FactsLinesFollowTheKindAndTheFacts)
{
    // A rule-made move with a reason: Rule with the recorded name, Why, From, To, Size.
    ActivityEntry move = moveOf(2);
    // The name contains a right-to-left override. It must come out as the replacement character
    // U+FFFD, since the recorded name is text that anyone could have typed.
    move.actor = ActivityActor::rule(QStringLiteral("R1"), QStringLiteral("Tidy\u202Eup"));
    // The angle brackets are expected back unchanged: at this level the text is plain, and
    // escaping it for rich text is left to whatever displays it.
    move.reason = QStringLiteral("name contains <b>");
    move.bytes = 2048;
    const ActivityInspectorValues moved(ActivityRowItem::entry(move), {});
    // The whole sequence is compared, because the panel's lines are meant to appear in this order
    // and with nothing in between.
    QList<Line> lines;
    for (const ActivityInspectorFact &fact : moved.factLines())
        lines.append(fact.line);
    EXPECT_EQ(lines, (QList<Line>{Line::status, Line::rule, Line::why, Line::from, Line::to, Line::size}));
    EXPECT_EQ(lineOf(moved, Line::rule)->text, QStringLiteral("Tidy\uFFFDup"));
    EXPECT_EQ(lineOf(moved, Line::rule)->ruleID, QStringLiteral("R1"));
    EXPECT_EQ(moved.ruleID(), QStringLiteral("R1"));
    EXPECT_EQ(lineOf(moved, Line::why)->text, QStringLiteral("Matched “name contains <b>”"));
    // The path is that of the folder the items came from, not of a single item, and so is the
    // target's below.
    EXPECT_EQ(lineOf(moved, Line::from)->path, home("Downloads"));
    EXPECT_EQ(lineOf(moved, Line::to)->label, QStringLiteral("To"));
    EXPECT_EQ(lineOf(moved, Line::to)->path, home("Documents"));
    // The entry's own byte count is used when there is one. The items here have no sizes to add
    // up.
    EXPECT_EQ(lineOf(moved, Line::size)->text, QStringLiteral("2 files · ") + platform::formattedByteCount(2048));

    ActivityEntry extract = entryOf(ActivityKind::extract, {fileItem(home("a.zip"), home("Out/a"), true)});
    EXPECT_EQ(lineOf(ActivityInspectorValues(ActivityRowItem::entry(extract), {}), Line::to)->label, QStringLiteral("Into"));

    // These kinds change a file where it is. The item has a target path, but a "To" line would
    // suggest that it had been moved.
    for (ActivityKind kind : {ActivityKind::tags, ActivityKind::lock}) {
        const ActivityEntry entry = entryOf(kind, {fileItem({}, home("Documents/a.txt"))});
        EXPECT_FALSE(lineOf(ActivityInspectorValues(ActivityRowItem::entry(entry), {}), Line::to)) << int(kind);
    }
    const ActivityEntry rename = entryOf(ActivityKind::rename, {fileItem(home("Documents/a.txt"), home("Documents/b.txt"))});
    const ActivityInspectorValues renamed(ActivityRowItem::entry(rename), {});
    EXPECT_FALSE(lineOf(renamed, Line::to));
    EXPECT_FALSE(lineOf(renamed, Line::from));

    // A source application replaces the source folder.
    ActivityEntry download = moveOf(1);
    download.sourceApp = QStringLiteral("Mail");
    const ActivityInspectorValues fromApp(ActivityRowItem::entry(download), {});
    // The application has a line of its own, distinct from the folder's, and the two don't appear
    // together even though the item still has a source path.
    EXPECT_EQ(lineOf(fromApp, Line::fromApp)->text, QStringLiteral("Mail"));
    EXPECT_FALSE(lineOf(fromApp, Line::from));

    // Now: where the result is since it moved.
    const ActivityRowFacts since{.availability = ActivityAvailability::moved, .now = platform::fileUrl(home("Elsewhere/f0.txt"))};
    // The original target was Documents/f0.txt. The line shows the full path of the file as it is
    // now, name included.
    EXPECT_EQ(lineOf(ActivityInspectorValues(ActivityRowItem::entry(moveOf(1)), {since}), Line::now)->path, home("Elsewhere/f0.txt"));

    // Size without a byte count: the items' sizes; without any size: the count alone.
    ActivityEntry sized = moveOf(2);
    // The entry has no byte count, so the sizes of its items are added: 1000 + 500 = 1500.
    sized.items[0].size = 1000;
    sized.items[1].size = 500;
    EXPECT_EQ(lineOf(ActivityInspectorValues(ActivityRowItem::entry(sized), {}), Line::size)->text,
              QStringLiteral("2 files · ") + platform::formattedByteCount(1500));
    EXPECT_EQ(lineOf(ActivityInspectorValues(ActivityRowItem::entry(moveOf(2)), {}), Line::size)->text, QStringLiteral("2 files"));
}

TEST_F(ActivityInspectorValuesTest, ListsChooseTheirSectionAndLimits)
{
    // Each row gives the kind, the number of items and whether the list is unfolded, then the
    // section, the lines shown and the title of the button, empty when there should be none.
    struct Case {
        const char *what;
        ActivityKind kind;
        int items;
        bool showsAll;
        ActivityInspectorList list;
        int shown;
        std::optional<QString> showAll;
    };
    // Folded, files stop at 4 lines and changes at 3. Unfolded, both stop at 50. So 5 moves show 4
    // lines and a button, 4 moves show 4 and no button, and 60 unfolded show 50 without one.
    const QList<Case> cases{
        {"move of 5", ActivityKind::move, 5, false, ActivityInspectorList::files, 4, QStringLiteral("Show all 5 files")},
        {"move of 5, all", ActivityKind::move, 5, true, ActivityInspectorList::files, 5, std::nullopt},
        {"move of 60, all", ActivityKind::move, 60, true, ActivityInspectorList::files, 50, std::nullopt},
        {"move of 4", ActivityKind::move, 4, false, ActivityInspectorList::files, 4, std::nullopt},
        {"batch rename of 4", ActivityKind::batchRename, 4, false, ActivityInspectorList::changes, 3, QStringLiteral("Show all 4 changes")},
        {"batch rename of 3", ActivityKind::batchRename, 3, false, ActivityInspectorList::changes, 3, std::nullopt},
        {"batch rename of 60, all", ActivityKind::batchRename, 60, true, ActivityInspectorList::changes, 50, std::nullopt},
        {"rename of 2", ActivityKind::rename, 2, false, ActivityInspectorList::changes, 2, std::nullopt},
        {"rename of 1", ActivityKind::rename, 1, false, ActivityInspectorList::name, 1, std::nullopt},
    };
    for (const Case &c : cases) {
        // The items keep their names whatever the kind, so the section has to follow from the kind
        // and the count: one renamed item gives the name section, two give a list of changes.
        const ActivityInspectorValues values(ActivityRowItem::entry(entryOf(c.kind, files(c.items))), {});
        EXPECT_EQ(values.mainList(), c.list) << c.what;
        EXPECT_EQ(values.shownLines(c.showsAll), c.shown) << c.what;
        EXPECT_EQ(values.showAllTitle(c.showsAll), c.showAll) << c.what;
    }

    // The old name shows only when the name changed, made safe.
    EXPECT_FALSE(ActivityInspectorValues::changedFromName(fileItem(home("a/x.txt"), home("b/x.txt"))));
    // The answer is the old name alone, without its folder, and with the override replaced by one
    // U+FFFD.
    EXPECT_EQ(ActivityInspectorValues::changedFromName(fileItem(home("a/x\u202E.txt"), home("a/y.txt"))), QStringLiteral("x\uFFFD.txt"));
    // Without a source there is no old name to compare, so nothing is returned.
    EXPECT_FALSE(ActivityInspectorValues::changedFromName(fileItem({}, home("a/y.txt"))));

    // Quick Look needs files that can be shown.
    EXPECT_TRUE(ActivityInspectorValues(ActivityRowItem::entry(moveOf(2)), {}).canQuickLook());
    // The same entry can be shown when no facts are known. It takes a fact saying the files are
    // gone to turn Quick Look off.
    EXPECT_FALSE(ActivityInspectorValues(ActivityRowItem::entry(moveOf(2)), {factsOf(ActivityAvailability::gone)}).canQuickLook());
}

TEST_F(ActivityInspectorValuesTest, SubtitleSaysWhenAndWhoWithTheRelativeDateAsTooltip)
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime now(QDate(2026, 3, 4), QTime(15, 0), utc);
    ActivityEntry entry = moveOf(1);
    entry.date = QDateTime(QDate(2026, 3, 3), QTime(9, 5), utc);
    const ActivityInspectorValues values(ActivityRowItem::entry(entry), {});
    // The time is formatted through the locale, because the exact characters of the short format
    // are up to Qt's locale data. The entry has no actor set here and reads as done by you.
    EXPECT_EQ(values.subtitle(now, utc),
              QStringLiteral("Yesterday at ") + QLocale().toString(QTime(9, 5), QLocale::ShortFormat) + QStringLiteral(" · You"));
    EXPECT_EQ(values.subtitleToolTip(now), QStringLiteral("Yesterday"));
    // 7200 seconds before 15:00 is 13:00 on the same day, so the tooltip counts hours instead of
    // naming a day.
    entry.date = now.addSecs(-2 * 3600);
    EXPECT_EQ(ActivityInspectorValues(ActivityRowItem::entry(entry), {}).subtitleToolTip(now), QStringLiteral("2 hours ago"));
}

} // namespace
} // namespace wf::test
