// The activity inspector as a panel, offscreen: its header, facts, failure section, lists,
// related entries and footer for fixture rows, and what its buttons call.

#include "activity/widgets/ActivityInspector.h"

#include "ActivityTextSupport.h"
#include "activity/ActivityEntryTexts.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityCopyablePath.h"
#include "activity/widgets/ActivityInspectorParts.h"
#include "model/SystemColors.h"
#include "platform/TimeSource.h"
#include "platform/ByteCountFormatter.h"
#include "rules/FolderRulesService.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace wf::test {
namespace {

/// Every closure of the record, each call written down as "name" or "name:argument".
struct Recorder {
    // Holds the calls in click order. Each panel of a test gets closures on this same list, so
    // entries add up across several show() calls until the test clears it.
    QStringList calls;

    // The closures capture this record by pointer, so it must stay at its address and outlive
    // every panel that was given them.
    ActivityInspectorActions actions()
    {
        // Only the pointer to the name is captured, so it has to be a string with static lifetime,
        // such as the literals below.
        const auto note = [this](const char *name) {
            return [this, name] { calls.append(QString::fromLatin1(name)); };
        };
        ActivityInspectorActions made;
        made.show = note("show");
        made.quickLook = note("quickLook");
        made.undo = note("undo");
        made.undoAll = note("undoAll");
        made.redo = note("redo");
        made.retry = note("retry");
        made.copyElsewhere = note("copyElsewhere");
        // Writes the argument into the entry, so a test can tell a dismissal, "resolve:true", from
        // its reverse.
        made.resolve = [this](bool resolved) { calls.append(resolved ? QStringLiteral("resolve:true") : QStringLiteral("resolve:false")); };
        made.folderActivity = [this](const QString &folder) { calls.append(QStringLiteral("folderActivity:") + folder); };
        made.editRule = [this](const QString &id) { calls.append(QStringLiteral("editRule:") + id); };
        made.select = [this](qint64 id) { calls.append(QStringLiteral("select:%1").arg(id)); };
        made.close = note("close");
        return made;
    }
};

// Holds one panel at a time, and each show() replaces it. The tests find widgets by object name
// and type, so those names are part of what is tested here.
class ActivityInspectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default. It is kept so TearDown
        // can put it back, since the default locale is shared by the whole process.
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        clearActivityDisplayNamesForTesting();
        // The shared service also outlives a single test. It is reset here and in TearDown, so a
        // rule added by one test can't turn up in another.
        FolderRulesService::resetSharedForTesting();
    }
    void TearDown() override
    {
        // Order matters: the panel goes while the shared rules service is still the one it was
        // built with, then pending deletions run, and the service is reset last.
        inspector.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRulesService::resetSharedForTesting();
        QLocale::setDefault(m_saved);
    }

    // Replaces the panel of an earlier call, so any plain pointer taken from part() or lines()
    // before it dangles afterwards and must be fetched again.
    ActivityInspector &show(const ActivityRowItem &row, QList<ActivityRowFacts> facts = {}, QList<ActivityEntry> related = {},
                            ActivityInspectorClock clock = {})
    {
        // The new panel is fully built before the assignment destroys the old one, so for a moment
        // both exist. Lookups go through the member and see one of them.
        inspector = std::make_unique<ActivityInspector>(row, std::move(facts), std::move(related), recorder.actions(), nullptr,
                                                        std::move(clock));
        inspector->resize(ActivityInspector::kWidth, 900);
        inspector->show();
        // Lets the posted show and layout events run, so that checks on geometry, such as the
        // title's height, see the final sizes.
        QCoreApplication::processEvents();
        return *inspector;
    }
    ActivityInspector &show(const ActivityEntry &entry, QList<ActivityRowFacts> facts = {}, QList<ActivityEntry> related = {})
    {
        return show(ActivityRowItem::entry(entry), std::move(facts), std::move(related));
    }

    // Searches all descendants and gives the first match with both the name and the type, or null.
    // Tests use the null to prove that a section or button is absent.
    template<typename T = QWidget>
    T *part(const QString &name) const
    {
        return inspector->findChild<T *>(name);
    }
    // Tries a plain label first, then an elided text. A missing widget and one with no text both
    // give an empty string, so a test that cares about the difference asks part() as well.
    QString textOf(const QString &name) const
    {
        if (auto *label = part<QLabel>(name))
            return label->text();
        if (auto *elided = part<ActivityElidedText>(name))
            return elided->text();
        return {};
    }
    /// The text of a facts line's value, "" when the line is not there.
    QString factValue(const QString &line) const
    {
        // A value can be one of three widget types, tried in turn. For a path the result is the
        // path the widget holds, not the form it draws.
        QWidget *widget = part(QStringLiteral("activity.inspector.fact.") + line);
        if (!widget)
            return {};
        if (auto *label = widget->findChild<QLabel *>(QStringLiteral("activity.inspector.factValue")))
            return label->text();
        if (auto *elided = widget->findChild<ActivityElidedText *>(QStringLiteral("activity.inspector.factValue")))
            return elided->text();
        if (auto *path = widget->findChild<ActivityCopyablePath *>())
            return path->path();
        // The line exists but holds none of the three known widgets. The answer must differ from
        // "", which stands for a missing line, or such a test would pass by accident.
        return QStringLiteral("?");
    }
    QString factLabel(const QString &line) const
    {
        QWidget *widget = part(QStringLiteral("activity.inspector.fact.") + line);
        // A line that exists is expected to hold a label, as the lookup is dereferenced directly.
        return widget ? widget->findChild<QLabel *>(QStringLiteral("activity.inspector.factLabel"))->text() : QString();
    }
    /// The object names of the footer's buttons, in order.
    QStringList footerButtons() const
    {
        QStringList names;
        // The footer widget itself must exist even when it has no buttons, since part() is
        // dereferenced here. An empty footer then gives an empty list.
        for (QPushButton *button : part(QStringLiteral("activity.inspector.footer"))->findChildren<QPushButton *>())
            names.append(button->objectName().section(u'.', 2));
        return names;
    }
    QList<QWidget *> lines() const
    {
        return inspector->findChildren<QWidget *>(QStringLiteral("activity.inspector.line"));
    }
    /// After a click that rebuilds, the old widgets go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the panel, so it is destroyed after it. The panel's closures point into this
    // record.
    Recorder recorder;
    std::unique_ptr<ActivityInspector> inspector;

private:
    QLocale m_saved;
};

// Item i goes from Downloads/f{i}.txt to the same name in the target folder, so files(2) gives
// f0.txt and f1.txt. The name never changes, which makes these moves and not renames.
QList<ActivityItem> files(int count, const QString &to = QStringLiteral("Documents"))
{
    QList<ActivityItem> items;
    for (int i = 0; i < count; ++i)
        items.append(fileItem(home(QStringLiteral("Downloads/f%1.txt").arg(i)), home(to + QStringLiteral("/f%1.txt").arg(i))));
    return items;
}

// The first failed items get a reason and the rest succeed: moveOf(5, 2) fails f0 and f1. The
// second number must not be larger than the first, as it indexes the list.
ActivityEntry moveOf(int count, int failed = 0)
{
    QList<ActivityItem> items = files(count);
    for (int i = 0; i < failed; ++i)
        items[i].failed = QStringLiteral("The disk is full.");
    ActivityEntry entry = entryOf(ActivityKind::move, items);
    // Derived once the items carry their failures. A test that changes items afterwards keeps this
    // earlier status.
    entry.status = entry.derivedStatus();
    return entry;
}

// Leaves the current location empty. A test of a result that has since moved or been renamed
// builds its facts by hand.
ActivityRowFacts factsOf(std::optional<ActivityAvailability> availability, bool retry = false, bool copy = false)
{
    return ActivityRowFacts{.availability = availability, .canRetry = retry, .canCopyElsewhere = copy, .now = std::nullopt};
}

FolderRule ruleFor(bool enabled)
{
    // Condition and action just make the rule complete. The test reads its id, its enabled flag
    // and when it was paused.
    FolderRule rule(platform::fileUrl(home("Downloads")), {FolderRule::Condition::ofText(FolderRule::Condition::Type::nameContains, QStringLiteral("x"))},
                    FolderRule::Action::of(FolderRule::Action::Type::trash));
    rule.enabled = enabled;
    return rule;
}

TEST_F(ActivityInspectorTest, SessionShowsSparklesItsTitleAndEveryStepsChanges)
{
    ActivityEntry newest = entryOf(ActivityKind::move, files(1, QStringLiteral("A")));
    // Ids fall from newest to oldest, and the session below takes its steps in that order too.
    newest.id = 20;
    newest.actor = ActivityActor::claude(QStringLiteral("s"));
    QList<ActivityItem> older = {fileItem(home("Desktop/old.txt"), home("Desktop/new.txt"))};
    older.first().failed = QStringLiteral("Permission denied");
    ActivityEntry first = entryOf(ActivityKind::rename, older);
    first.id = 10;
    first.actor = newest.actor;
    const ActivityRowItem row = ActivityRowItem::session({newest, first});
    // Facts go by position, one for each step, so the first belongs to the newest. Both allow
    // retrying and copying elsewhere, and yet the footer expected below offers neither for a
    // session.
    show(row, {factsOf(ActivityAvailability::undoable, true, true), factsOf(std::nullopt, true, true)});

    auto *tile = part<ActivitySymbolView>(QStringLiteral("activity.inspector.icon"));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->symbol(), QStringLiteral("sparkles"));
    EXPECT_EQ(tile->color(), SystemColors::purple.in(ControlColors::scheme()));
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.title")), activitySessionTitle(row.entries()).first);
    EXPECT_EQ(factValue(QStringLiteral("agent")), QStringLiteral("Claude"));
    EXPECT_NE(part(QStringLiteral("activity.inspector.failure")), nullptr) << "the older step failed";
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.cause")), newest.attentionExplanation()) << "the newest step explains";
    // Two steps with one item each make 2 in total. The older one failed, which leaves 1 done.
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.statusText")), QStringLiteral("1 of 2 done")) << "counted over both steps";
    EXPECT_EQ(footerButtons(), (QStringList{"show", "undoAll"}));

    // Both steps feed one list, newest first. The moved f0.txt kept its name and so has no old
    // name, which is why the first old name found below is that of the older step.
    QStringList names;
    for (auto *name : part(QStringLiteral("activity.inspector.changes"))->findChildren<ActivityElidedText *>(QStringLiteral("activity.inspector.newName")))
        names.append(name->text());
    EXPECT_EQ(names, (QStringList{"f0.txt", "new.txt"}));
    auto *old = part<ActivityElidedText>(QStringLiteral("activity.inspector.oldName"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->text(), QStringLiteral("old.txt"));
    EXPECT_TRUE(old->isStruck());
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(ActivityInspectorTest, FailuresShowTheirStatusCauseAndDismiss)
{
    // Three of three failed gives "Failed" in the error colour. A partial failure, as in the next
    // panel, counts what was done and uses the warning colour.
    show(moveOf(3, 3), {factsOf(ActivityAvailability::irreversible, true, true)});
    auto *status = part<QLabel>(QStringLiteral("activity.inspector.statusText"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Failed"));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), ActivityColors::error());
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.cause")), moveOf(3, 3).attentionExplanation());
    EXPECT_EQ(part(QStringLiteral("activity.inspector.dismissed")), nullptr);
    EXPECT_EQ(footerButtons(), (QStringList{"dismiss", "copyElsewhere", "retry", "show"}));

    show(moveOf(5, 2));
    // The earlier label died with its panel, so it is looked up again. Five items less two
    // failures gives "3 of 5 done".
    status = part<QLabel>(QStringLiteral("activity.inspector.statusText"));
    EXPECT_EQ(status->text(), QStringLiteral("3 of 5 done"));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), ActivityColors::warning());

    ActivityEntry resolved = moveOf(3, 3);
    // The facts still allow retry and copy elsewhere, but a resolved entry drops those two along
    // with Dismiss and keeps Show.
    resolved.resolved = true;
    show(resolved, {factsOf(ActivityAvailability::irreversible, true, true)});
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.dismissed")), QStringLiteral("Dismissed from Needs Attention"));
    EXPECT_EQ(footerButtons(), QStringList{"show"});

    ActivityEntry cancelled = moveOf(4);
    // Set after moveOf() derived the entry's status from four clean items. "Cancelled" must
    // therefore be read from the items and not from that stored status. A cancel without a failure
    // also opens no failure section.
    cancelled.items[2].cancelled = true;
    show(cancelled);
    EXPECT_EQ(part<ActivitySymbolView>(QStringLiteral("activity.inspector.statusSymbol"))->symbol(), QStringLiteral("stop.circle"));
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.statusText")), QStringLiteral("Cancelled"));
    EXPECT_EQ(part(QStringLiteral("activity.inspector.failure")), nullptr);
}

TEST_F(ActivityInspectorTest, UndoneRenamedAndIrreversibleEntries)
{
    ActivityEntry undone = moveOf(2);
    // Any id here marks the entry as undone. The facts still say undoable, but this mark wins and
    // the footer offers Redo in place of Undo.
    undone.undoneBy = 9;
    show(undone, {factsOf(ActivityAvailability::undoable)});
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.statusText")), QStringLiteral("Undone"));
    EXPECT_EQ(footerButtons(), (QStringList{"show", "redo"}));

    // Moved, but still in Documents where f0.txt was put, with another name: that counts as
    // renamed and gets the pencil. The new location also appears as its own line.
    const ActivityRowFacts renamed{.availability = ActivityAvailability::moved, .now = platform::fileUrl(home("Documents/g.txt"))};
    show(moveOf(1), {renamed});
    EXPECT_EQ(part<ActivitySymbolView>(QStringLiteral("activity.inspector.statusSymbol"))->symbol(), QStringLiteral("pencil"));
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.statusText")), moveOf(1).chip(renamed.availability, renamed.now)->title());
    EXPECT_EQ(factValue(QStringLiteral("now")), home("Documents/g.txt"));

    // The item has no target because nothing is left of it. The action itself succeeded, so the
    // status is complete in the success colour, while the footer stays empty and a note gives the
    // reason.
    const ActivityEntry erased = entryOf(ActivityKind::deleteForever, {fileItem(home("Documents/a.txt"), {})});
    show(erased, {factsOf(ActivityAvailability::irreversible)});
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.statusText")), QStringLiteral("Complete"));
    EXPECT_EQ(part<QLabel>(QStringLiteral("activity.inspector.statusText"))->palette().color(QPalette::WindowText), ActivityColors::success());
    EXPECT_EQ(footerButtons(), QStringList{});
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.noteText")), QStringLiteral("This can’t be undone."));
    EXPECT_EQ(part<ActivitySymbolView>(QStringLiteral("activity.inspector.noteSymbol"))->symbol(), QStringLiteral("info.circle"));
}

TEST_F(ActivityInspectorTest, RuleLineAndPauseFollowTheRulesService)
{
    ActivityEntry gone = moveOf(1);
    // No rule with this id is in the freshly reset service. The name recorded in the entry is
    // still shown, but there is nothing to edit or pause, so both buttons are missing.
    gone.actor = ActivityActor::rule(QStringLiteral("NOPE"), QStringLiteral("Old rule"));
    show(gone);
    EXPECT_EQ(factValue(QStringLiteral("rule")), QStringLiteral("Old rule"));
    EXPECT_EQ(part(QStringLiteral("activity.inspector.editRule")), nullptr);
    EXPECT_EQ(inspector->button(QStringLiteral("activity.inspector.pauseRule")), nullptr);

    FolderRulesService &rules = FolderRulesService::shared();
    const FolderRule paused = ruleFor(false);
    rules.add(paused);
    ASSERT_TRUE(rules.rule(paused.id));
    ActivityEntry made = moveOf(1);
    made.actor = ActivityActor::rule(paused.id, QStringLiteral("Tidy"));
    show(made);
    // Guarded, because the click makes the panel rebuild its content and delete this very button.
    // The guard turns null when that happens.
    QPointer<QPushButton> resume = inspector->button(QStringLiteral("activity.inspector.pauseRule"));
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->text(), QStringLiteral("Resume Rule"));
    resume->click();
    EXPECT_TRUE(rules.rule(paused.id)->enabled);
    // The rule changes at once during the click, but the old widgets wait for their deferred
    // deletion. Without this step the guard would still be set.
    settle();
    EXPECT_TRUE(resume.isNull()) << "the old button went with the old content";
    QPushButton *pause = inspector->button(QStringLiteral("activity.inspector.pauseRule"));
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), QStringLiteral("Pause Rule"));
    pause->click();
    EXPECT_FALSE(rules.rule(paused.id)->enabled);
    // Pausing does more than clear the flag: it also records since when the rule has been paused.
    EXPECT_TRUE(rules.rule(paused.id)->pausedSince);

    auto *edit = part<QAbstractButton>(QStringLiteral("activity.inspector.editRule"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    // One entry after three clicks: pausing and resuming go straight to the rules service, and
    // only editing is handed to the page.
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("editRule:") + paused.id});
}

TEST_F(ActivityInspectorTest, FactsLinesByKind)
{
    // The target is Out/a, and the line names its parent folder, Out. Extracting also changes the
    // label from "To" to "Into".
    ActivityEntry extract = entryOf(ActivityKind::extract, {fileItem(home("a.zip"), home("Out/a"), true)});
    show(extract);
    EXPECT_EQ(factLabel(QStringLiteral("to")), QStringLiteral("Into"));
    EXPECT_EQ(factValue(QStringLiteral("to")), home("Out"));
    EXPECT_EQ(part<ActivityElidedText>(QStringLiteral("activity.inspector.pathName"))->text().isEmpty(), false);

    show(entryOf(ActivityKind::tags, {fileItem({}, home("Documents/a.txt"))}));
    EXPECT_EQ(factValue(QStringLiteral("to")), QString());

    // A rename within one folder has no move to describe, so neither end is shown.
    show(entryOf(ActivityKind::rename, {fileItem(home("Documents/a.txt"), home("Documents/b.txt"))}));
    EXPECT_EQ(factValue(QStringLiteral("to")), QString());
    EXPECT_EQ(factValue(QStringLiteral("from")), QString());

    ActivityEntry fromApp = moveOf(2);
    // The application takes the place of the Downloads folder, under the same object name "from".
    // It is drawn as a plain label in medium weight and not as a copyable path.
    fromApp.sourceApp = QStringLiteral("Mail");
    show(fromApp);
    EXPECT_EQ(factValue(QStringLiteral("from")), QStringLiteral("Mail"));
    auto *app = part(QStringLiteral("activity.inspector.fact.from"))->findChild<QLabel *>(QStringLiteral("activity.inspector.factValue"));
    EXPECT_EQ(app->font().weight(), QFont::Medium);
    EXPECT_EQ(factValue(QStringLiteral("size")), QStringLiteral("2 files"));
}

TEST_F(ActivityInspectorTest, FilesListShowsFourThenAllAfterShowAll)
{
    show(moveOf(5));
    // Four lines is the limit while the list is folded. Five items exceed it by one, which is what
    // brings up the button naming the full count.
    EXPECT_EQ(lines().size(), 4);
    auto *showAll = part<QAbstractButton>(QStringLiteral("activity.inspector.showAll"));
    ASSERT_NE(showAll, nullptr);
    EXPECT_EQ(showAll->text(), QStringLiteral("Show all 5 files"));
    showAll->click();
    // The old lines remain children of the panel until their deletion runs, and would otherwise be
    // counted with the new ones.
    settle();
    EXPECT_TRUE(inspector->showsAllFiles());
    EXPECT_EQ(lines().size(), 5);
    EXPECT_EQ(part(QStringLiteral("activity.inspector.showAll")), nullptr);
    EXPECT_TRUE(recorder.calls.isEmpty()) << "Show all calls nothing of the page";

    // A new panel starts folded again. Unfolding has its own ceiling: of 60 files, 50 are listed.
    show(moveOf(60));
    part<QAbstractButton>(QStringLiteral("activity.inspector.showAll"))->click();
    settle();
    EXPECT_EQ(lines().size(), 50);

    // Exactly at the limit nothing is hidden, so there is no button.
    show(moveOf(4));
    EXPECT_EQ(lines().size(), 4);
    EXPECT_EQ(part(QStringLiteral("activity.inspector.showAll")), nullptr);

    // A line ends in its outcome: the failure with its reason, or the cancel.
    ActivityEntry mixed = moveOf(3, 1);
    // Each line now has its own outcome: f0 failed, f1 was cancelled, f2 succeeded and has a size.
    // The successful line carries no mark, hence two marks for three lines.
    mixed.items[1].cancelled = true;
    mixed.items[2].size = 2048;
    show(mixed);
    const QList<ActivitySymbolView *> marks = inspector->findChildren<ActivitySymbolView *>(QStringLiteral("activity.inspector.mark"));
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks.at(0)->symbol(), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ(marks.at(0)->color(), ActivityColors::warning());
    EXPECT_EQ(marks.at(0)->toolTip(), QStringLiteral("The disk is full."));
    EXPECT_EQ(marks.at(1)->symbol(), QStringLiteral("stop.circle"));
    // Just f2 was given a size, so the first size text found must be its own.
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.size")), platform::formattedByteCount(2048));
}

TEST_F(ActivityInspectorTest, ChangesAndNameSections)
{
    QList<ActivityItem> renames;
    for (int i = 0; i < 4; ++i)
        renames.append(fileItem(home(QStringLiteral("Photos/IMG_%1.jpg").arg(i)), home(QStringLiteral("Photos/Trip %1.jpg").arg(i))));
    show(entryOf(ActivityKind::batchRename, renames));
    EXPECT_NE(part(QStringLiteral("activity.inspector.changes")), nullptr);
    // Changed names fold at three lines, one fewer than plain files, and the button counts changes
    // and not files.
    EXPECT_EQ(lines().size(), 3);
    EXPECT_EQ(part<QAbstractButton>(QStringLiteral("activity.inspector.showAll"))->text(), QStringLiteral("Show all 4 changes"));

    // Of two renamed items one only moved: its line has no struck-through name.
    show(entryOf(ActivityKind::rename, {fileItem(home("a/x.txt"), home("b/x.txt")), fileItem(home("a/y.txt"), home("a/z.txt"))}));
    ASSERT_EQ(lines().size(), 2);
    EXPECT_EQ(lines().at(0)->findChild<ActivityElidedText *>(QStringLiteral("activity.inspector.oldName")), nullptr);
    EXPECT_NE(lines().at(1)->findChild<ActivityElidedText *>(QStringLiteral("activity.inspector.oldName")), nullptr);

    // One renamed item gets a section of its own instead of a list: old name struck through,
    // arrow, new name, and the folder both names share.
    show(entryOf(ActivityKind::rename, {fileItem(home("Documents/Invoices/a.txt"), home("Documents/Invoices/b.txt"))}));
    ASSERT_NE(part(QStringLiteral("activity.inspector.name")), nullptr);
    auto *old = part<ActivitySelectableName>(QStringLiteral("activity.inspector.oldName"));
    auto *now = part<ActivitySelectableName>(QStringLiteral("activity.inspector.newName"));
    ASSERT_NE(old, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(old->text(), QStringLiteral("a.txt"));
    EXPECT_TRUE(old->font().strikeOut());
    EXPECT_EQ(now->text(), QStringLiteral("b.txt"));
    EXPECT_FALSE(now->font().strikeOut());
    EXPECT_TRUE(now->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_NE(part(QStringLiteral("activity.inspector.arrow")), nullptr);
    EXPECT_EQ(textOf(QStringLiteral("activity.inspector.folder")), QStringLiteral("in ") + activityBreadcrumb(home("Documents/Invoices")));
}

TEST_F(ActivityInspectorTest, RelatedShowsFourAndSelects)
{
    show(moveOf(1));
    EXPECT_EQ(part(QStringLiteral("activity.inspector.related")), nullptr);

    // Seven entries with ids 100 to 106, of which the first four are shown. Index 2 is therefore
    // id 102, the one expected in the recorded call.
    QList<ActivityEntry> related;
    for (int i = 0; i < 7; ++i) {
        ActivityEntry entry = moveOf(1);
        entry.id = 100 + i;
        related.append(entry);
    }
    ActivityEntry placed = moveOf(1);
    // The folder history button needs a place, and its call passes exactly this path.
    placed.place = home("Documents");
    show(placed, {}, related);
    // This local hides the fixture's lines() for the rest of the test.
    const QList<QAbstractButton *> lines = inspector->findChildren<QAbstractButton *>(QStringLiteral("activity.related"));
    ASSERT_EQ(lines.size(), 4);
    lines.at(2)->click();
    auto *history = part<QAbstractButton>(QStringLiteral("activity.inspector.folderHistory"));
    ASSERT_NE(history, nullptr);
    history->click();
    EXPECT_EQ(recorder.calls, (QStringList{"select:102", QStringLiteral("folderActivity:") + home("Documents")}));

    // Given no items and no place, the entry still shows its related ones, but has no folder whose
    // history could be opened.
    show(entryOf(ActivityKind::newFolder, {}), {}, related);
    EXPECT_NE(part(QStringLiteral("activity.inspector.related")), nullptr);
    EXPECT_EQ(part(QStringLiteral("activity.inspector.folderHistory")), nullptr);
}

TEST_F(ActivityInspectorTest, EveryButtonCallsItsClosureOnce)
{
    // A mix that brings up all five footer buttons at once: 2 of 3 items failed for Dismiss, Retry
    // and Copy Elsewhere, while the facts keep Undo available.
    show(moveOf(3, 2), {factsOf(ActivityAvailability::undoable, true, true)});
    // The click order is also the order of the recorded calls. The Dismiss button reaches the page
    // as "resolve:true". The closures just record, so the entry stays as it was between clicks.
    for (const char *name : {"dismiss", "copyElsewhere", "retry", "show", "undo"}) {
        QPushButton *button = inspector->button(QStringLiteral("activity.inspector.") + QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    part<QAbstractButton>(QStringLiteral("activity.inspector.quickLook"))->click();
    inspector->button(QStringLiteral("activity.inspector.close"))->click();
    EXPECT_EQ(recorder.calls, (QStringList{"resolve:true", "copyElsewhere", "retry", "show", "undo", "quickLook", "close"}));

    // The record outlives the panels, so the calls checked above must go before the next ones are
    // compared.
    recorder.calls.clear();
    ActivityEntry undone = moveOf(1);
    undone.undoneBy = 4;
    // No facts are passed: Redo depends on the entry being marked undone and not on what is known
    // about its files.
    show(undone);
    inspector->button(QStringLiteral("activity.inspector.redo"))->click();
    ActivityEntry a = moveOf(1);
    a.actor = ActivityActor::claude();
    a.id = 2;
    ActivityEntry b = a;
    b.id = 1;
    // Two steps but a single fact, which belongs to the newest. One undoable step is enough for
    // Undo All.
    show(ActivityRowItem::session({a, b}), {factsOf(ActivityAvailability::undoable)});
    inspector->button(QStringLiteral("activity.inspector.undoAll"))->click();
    EXPECT_EQ(recorder.calls, (QStringList{"redo", "undoAll"}));
}

TEST_F(ActivityInspectorTest, HostileNamesAreElidedMadeSafeAndCopiedAsStored)
{
    // 4005 characters with a right-to-left override in the middle. Drawn as it is, that character
    // would reverse the order in which the rest of the name is displayed.
    const QString name = QString(2000, u'a') + QChar(0x202E) + QString(2000, u'b') + QStringLiteral(".txt");
    const QString folder = home(QStringLiteral("Doc<img src=x>\u202Es"));
    ActivityEntry rename = entryOf(ActivityKind::rename, {fileItem(folder + QStringLiteral("/old.txt"), folder + u'/' + name)});
    show(rename);

    const QString title = textOf(QStringLiteral("activity.inspector.title"));
    // A limit on the text itself: the name has to be shortened before it reaches the label, not
    // merely clipped when painted.
    EXPECT_LT(title.size(), 400);
    EXPECT_FALSE(title.contains(QChar(0x202E)));
    auto *titleLabel = part<QLabel>(QStringLiteral("activity.inspector.title"));
    EXPECT_LE(titleLabel->height(), titleLabel->fontMetrics().lineSpacing() * ActivityInspector::kTitleLines);

    auto *now = part<ActivitySelectableName>(QStringLiteral("activity.inspector.newName"));
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(now->text().contains(QChar(0x202E)));
    EXPECT_LT(now->text().size(), 400);
    // The widget keeps two forms: the shortened, safe text it shows and the full stored name it
    // copies. Pasting the copy must name the real file.
    EXPECT_EQ(now->stored(), name);
    EXPECT_EQ(now->copiedText(), name) << "nothing selected copies the whole stored name";

    // The folder line is the content of a copyable path, which copies the path as stored.
    auto *path = qobject_cast<ActivityCopyablePath *>(part(QStringLiteral("activity.inspector.folder"))->parentWidget());
    ASSERT_NE(path, nullptr);
    path->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), folder);
    // Qt draws a tooltip as rich text when it looks like markup, so the angle brackets of the
    // folder name have to be escaped.
    EXPECT_TRUE(path->toolTip().contains(QStringLiteral("&lt;img src=x&gt;"))) << "shown as typed, not as markup";
    EXPECT_FALSE(path->toolTip().contains(QChar(0x202E)));
    EXPECT_FALSE(textOf(QStringLiteral("activity.inspector.folder")).contains(QChar(0x202E)));

    // A selection copies the stored characters at the same place.
    const QString safeName = QStringLiteral("x\u202Ey.txt");
    // Shown and stored text must match position by position for a selection to map back. The
    // override is replaced by one character, so selecting the first three shown characters copies
    // x, the override and y.
    ActivitySelectableName label(safeName, activityDisplaySafe(safeName));
    label.setSelection(0, 3);
    EXPECT_EQ(label.copiedText(), safeName.first(3));
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    // The clipboard last held the folder path, so this also proves that the key press wrote to it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), safeName.first(3)) << "the copy key copies the stored characters";
}

TEST_F(ActivityInspectorTest, TheClockGivenDecidesTheDayAndTimesTheCopyMark)
{
    using namespace std::chrono_literals;
    // The entry is from 09:05 the day before, 29 hours and 55 minutes earlier. Both times and the
    // zone passed in are UTC, so the machine's own clock and zone have no say in "Yesterday".
    const QDateTime now(QDate(2026, 3, 4), QTime(15, 0), QTimeZone::utc());
    // This time moves just when the test advances it, so the copy mark can expire without any real
    // waiting.
    auto time = std::make_shared<platform::ManualTimeSource>();
    ActivityEntry entry = moveOf(1);
    entry.date = QDateTime(QDate(2026, 3, 3), QTime(9, 5), QTimeZone::utc());
    show(ActivityRowItem::entry(entry), {}, {}, ActivityInspectorClock{time, [now] { return now; }, QTimeZone::utc()});
    EXPECT_TRUE(textOf(QStringLiteral("activity.inspector.subtitle")).startsWith(QStringLiteral("Yesterday at ")));
    EXPECT_EQ(part(QStringLiteral("activity.inspector.subtitle"))->toolTip(), QStringLiteral("Yesterday"));

    auto *path = inspector->findChild<ActivityCopyablePath *>();
    ASSERT_NE(path, nullptr);
    path->copy();
    EXPECT_TRUE(path->isCopied());
    // Advancing by exactly the mark's duration is enough to end it. The events are then processed
    // before the mark is read.
    time->advanceBy(ActivityCopyablePath::kCopiedFor);
    QCoreApplication::processEvents();
    EXPECT_FALSE(path->isCopied());
}

TEST_F(ActivityInspectorTest, ThemeChangeRebuildsTheContent)
{
    show(moveOf(2));
    // Guarded for the same reason as a clicked button: the rebuild deletes this widget, and the
    // test proves it by the guard turning null.
    QPointer<QWidget> before = part(QStringLiteral("activity.inspector.content"));
    ASSERT_FALSE(before.isNull());
    // The signal alone is sent, with no colour changed, so the rebuild must follow from the signal
    // and not from a comparison of colours.
    Q_EMIT ThemeService::shared().colorsChanged();
    settle();
    EXPECT_TRUE(before.isNull());
    EXPECT_NE(part(QStringLiteral("activity.inspector.content")), nullptr);
}

} // namespace
} // namespace wf::test
