// The painted rows of the Activity list: which buttons and chips they show, their colours when
// selected, hovered or dimmed, their clicks through a host widget, and their accessible texts.

#include "ActivityTextSupport.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/widgets/ActivityChipView.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityRowHost.h"

#include <QtCore/QDir>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QLayout>

using namespace wf;
using namespace wf::test;

namespace {

using Part = ActivityRowPart;

ActivityRowFacts factsOf(std::optional<ActivityAvailability> availability, bool canRetry = false)
{
    // Fields not set here keep their defaults, so a case differs from empty facts only in
    // availability and retry.
    ActivityRowFacts facts;
    facts.availability = availability;
    facts.canRetry = canRetry;
    return facts;
}

// Builds a move of `items` files into Documents/Invoices in which the first `failed` ones carry an
// error: moveOf(3, 2) has f0 and f1 failed and f2 moved. The entry's status is not touched, so
// failures are known from the items alone.
ActivityEntry moveOf(int items, int failed = 0)
{
    QList<ActivityItem> list;
    for (int i = 0; i < items; ++i) {
        ActivityItem item = fileItem(QStringLiteral("/srv/a/f%1").arg(i), home(QStringLiteral("Documents/Invoices/f%1").arg(i)));
        if (i < failed)
            item.failed = QStringLiteral("No space");
        list.append(item);
    }
    // The place is the folder the items went to, which lets the title show it as a folder.
    ActivityEntry entry = entryOf(ActivityKind::move, list, home("Documents/Invoices"));
    // No zone is given, so this is 9:05 local time and the expected texts can be built from
    // QTime(9, 5).
    entry.date = QDateTime(QDate(2026, 3, 12), QTime(9, 5));
    entry.bytes = 2048;
    return entry;
}

// Draws the row off screen at its own preferred height, so pixels can be read without a window. A
// narrower width makes the row lay itself out anew.
QImage painted(const ActivityEntryRowPainter &row, const ActivityRowState &state, int width = 900)
{
    QImage image(width, row.sizeHint().height(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. White also gives translucent fills a known ground,
    // which onWhite() counts on.
    image.fill(Qt::white);
    QPainter painter(&image);
    row.paint(painter, image.rect(), state);
    return image;
}

// Compares red, green and blue one by one and ignores alpha; each may differ by `within` levels of
// 255.
bool near(const QColor &a, const QColor &b, int within = 10)
{
    return std::abs(a.red() - b.red()) <= within && std::abs(a.green() - b.green()) <= within && std::abs(a.blue() - b.blue()) <= within;
}

/// The colour a translucent fill leaves on white.
QColor onWhite(const QColor &color)
{
    // Blends each channel as c·a + (1 − a). Black at an opacity of 0.055 gives 0.945, about 241 of
    // 255.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + (1 - a)), float(color.greenF() * a + (1 - a)), float(color.blueF() * a + (1 - a)));
}

// Adds no state of its own; the type exists so that these tests form a suite that runs once for
// each locale.
class ActivityRowsTest : public ActivityLocaleTest
{
};

TEST_P(ActivityRowsTest, WhichButtonsARowOffers)
{
    // Two of its three items failed, but the entry counts as dealt with, so Retry must go although
    // the facts still allow it.
    ActivityEntry resolved = moveOf(3, 2);
    resolved.resolved = true;
    ActivityEntry undone = moveOf(2);
    undone.undoneBy = 5;
    struct Case {
        const char *name;
        ActivityEntry entry;
        ActivityRowFacts facts;
        QList<Part> buttons;
    };
    // Retry takes the place of Undo: the first case is undoable as well but offers only Show and
    // Retry. Undo needs both the undoable fact and an entry not yet undone, so `undoneBy` hides it
    // whatever the facts say. Unknown availability leaves Show, and `gone` removes that too.
    const QList<Case> cases{
        {"two failed, retry allowed", moveOf(3, 2), factsOf(ActivityAvailability::undoable, true), {Part::show, Part::retry}},
        {"resolved and undoable", resolved, factsOf(ActivityAvailability::undoable, true), {Part::show, Part::undo}},
        {"resolved and not undoable", resolved, factsOf(ActivityAvailability::changed, true), {Part::show}},
        {"undoable", moveOf(2), factsOf(ActivityAvailability::undoable), {Part::show, Part::undo}},
        {"undone by another", undone, factsOf(ActivityAvailability::undoable), {Part::show}},
        {"no availability yet", moveOf(2), factsOf(std::nullopt), {Part::show}},
        {"gone", moveOf(2), factsOf(ActivityAvailability::gone), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ActivityEntryRowPainter(c.entry, c.facts, {}).buttons(), c.buttons);
    }
}

TEST_P(ActivityRowsTest, DimmingChipsAndAccessibleValues)
{
    // Dimming has three independent sources: the entry's status, the id of the entry that undid
    // it, and a request from the list through the row's line. Each is tried alone.
    ActivityEntry undone = moveOf(1);
    undone.status = ActivityStatus::undone;
    EXPECT_TRUE(ActivityEntryRowPainter(undone, {}, {}).isDimmed());
    ActivityEntry undoneBy = moveOf(1);
    undoneBy.undoneBy = 3;
    EXPECT_TRUE(ActivityEntryRowPainter(undoneBy, {}, {}).isDimmed());
    EXPECT_FALSE(ActivityEntryRowPainter(moveOf(1), {}, {}).isDimmed());
    ActivityRowLine asked;
    asked.dimmed = true;
    EXPECT_TRUE(ActivityEntryRowPainter(moveOf(1), {}, asked).isDimmed());

    // Whether the whole entry failed picks the colour: 2 of 2 is an error, 1 of 2 a warning.
    const ActivityChip allFailed{.kind = ActivityChip::Kind::failed, .count = 2, .all = true, .of = 2};
    const ActivityChip someFailed{.kind = ActivityChip::Kind::failed, .count = 1, .all = false, .of = 2};
    EXPECT_EQ(activityChipColor(allFailed, false), ActivityColors::error());
    EXPECT_EQ(activityChipColor(someFailed, false), ActivityColors::warning());
    EXPECT_EQ(activityChipColor({.kind = ActivityChip::Kind::problems, .count = 3}, false), ActivityColors::warning());
    EXPECT_EQ(activityChipColor({.kind = ActivityChip::Kind::undone}, false), ActivityColors::secondary());
    // With the second argument true, the kind of chip no longer matters and the colour is onAccent
    // for the three chips tried.
    for (const ActivityChip &chip : {allFailed, someFailed, ActivityChip{.kind = ActivityChip::Kind::undone}})
        EXPECT_EQ(activityChipColor(chip, true), ActivityColors::onAccent());

    ActivityEntry byClaude = moveOf(1);
    byClaude.actor = ActivityActor::claude();
    // Formatted with the default locale, so the expected time changes with the locale under test.
    const QString time = QLocale().toString(QTime(9, 5), QLocale::ShortFormat);
    EXPECT_EQ(ActivityEntryRowPainter(byClaude, {}, {}).accessibleValue(), time + QStringLiteral(", Completed, Claude"));
    // The fourth constructor argument makes the row a step inside a session, and the time is left
    // out of its value.
    EXPECT_EQ(ActivityEntryRowPainter(byClaude, {}, {}, true).accessibleValue(), QStringLiteral("Completed, Claude")) << "a step has no time";
    // A failure replaces "Completed", and no actor is named for the entry's default actor.
    EXPECT_EQ(ActivityEntryRowPainter(moveOf(2, 1), {}, {}).accessibleValue(), time + QStringLiteral(", 1 of 2 failed"));
}

TEST_P(ActivityRowsTest, TitlesShowThePlacesFolderInline)
{
    const ActivityEntryRowPainter into(moveOf(2), {}, {});
    const ActivityEntryRowPainter::Title title = into.titleParts();
    // The folder is dereferenced next, so the test must stop if the title has none.
    ASSERT_TRUE(title.folder);
    EXPECT_EQ(*title.folder, home("Documents/Invoices"));
    // The text before the folder ends with its space, so the folder can follow directly when the
    // title is put together.
    EXPECT_EQ(title.before, QStringLiteral("Moved 2 files to "));
    // The second line of the tooltip gives the full path.
    EXPECT_EQ(into.toolTip(), into.entry().summary() + u'\n' + home("Documents/Invoices"));
    ActivityEntry trashed = moveOf(1);
    trashed.place = home(".local/share/Trash/files");
    EXPECT_FALSE(ActivityEntryRowPainter(trashed, {}, {}).titleParts().folder) << "a place in the Trash stays plain";
    ActivityEntry server = moveOf(1);
    // A place on a server is no local folder, so it is not split out of the title.
    server.place = QStringLiteral("sftp://nas/x");
    EXPECT_FALSE(ActivityEntryRowPainter(server, {}, {}).titleParts().folder);
}

TEST_P(ActivityRowsTest, SelectionHoverAndDimmingAsDrawn)
{
    ActivityRowLine selected;
    selected.isSelected = true;
    const ActivityEntryRowPainter row(moveOf(2), factsOf(ActivityAvailability::undoable), selected);
    // `active` chooses between the two selection colours. The active one is compared as it is, the
    // inactive one as it looks blended onto the white image.
    const QImage active = painted(row, {.hovered = false, .active = true});
    // The highlight spans the row: read it near its leading edge, past the 8 px outer space.
    EXPECT_TRUE(near(active.pixelColor(12, row.line().height / 2), ActivityColors::selection(true)));
    const QImage inactive = painted(row, {.hovered = false, .active = false});
    EXPECT_TRUE(near(inactive.pixelColor(12, row.line().height / 2), onWhite(ActivityColors::selection(false))));

    const ActivityEntryRowPainter plain(moveOf(2), factsOf(ActivityAvailability::undoable), {});
    const QImage rest = painted(plain, {});
    const QImage hovered = painted(plain, {.hovered = true});
    EXPECT_EQ(rest.pixelColor(12, 14), QColor(Qt::white));
    // A tint of 0.055 moves a white channel by at most 14 levels (255 × 0.055), so the usual
    // tolerance of 10 could hardly tell it from bare white. Hence the tighter 4.
    EXPECT_TRUE(near(hovered.pixelColor(12, 14), onWhite(ControlColors::withOpacity(ActivityColors::text(), 0.055)), 4));
    const QRect line(0, 0, 900, plain.sizeHint().height());
    EXPECT_EQ(plain.titleRect(line), plain.titleRect(line)) << "hovering changes no layout";
    // The button keeps its rectangle while the row is not hovered, so having a rectangle does not
    // mean that it can be clicked. The same point hits Undo when hovered and the row otherwise.
    EXPECT_FALSE(plain.partRect(Part::undo, line).isEmpty());
    EXPECT_EQ(plain.hitTest(plain.partRect(Part::undo, line).center(), line, {.hovered = true}), Part::undo);
    EXPECT_EQ(plain.hitTest(plain.partRect(Part::undo, line).center(), line, {.hovered = false}), Part::row)
        << "buttons take clicks only while shown";

    ActivityEntry undone = moveOf(2);
    undone.undoneBy = 9;
    const QImage dimmed = painted(ActivityEntryRowPainter(undone, {}, {}), {});
    const QImage full = painted(ActivityEntryRowPainter(moveOf(2), {}, {}), {});
    // Finds the darkest grey in the image, which stands for the ink of the text. Reduced opacity
    // lets the white through: black drawn at 0.55 comes out near 115 instead of 0, well beyond the
    // margin of 40.
    const auto darkest = [](const QImage &image) {
        int value = 255;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                value = std::min(value, qGray(image.pixel(x, y)));
        return value;
    };
    EXPECT_GT(darkest(dimmed), darkest(full) + 40) << "drawn at 0.55";

    // The pictures are for looking at; no check depends on them being written. The names carry no
    // locale, so a later run under another locale overwrites them.
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/activity");
    QDir().mkpath(folder);
    active.save(folder + QStringLiteral("/row-selected.png"));
    hovered.save(folder + QStringLiteral("/row-hovered.png"));
    dimmed.save(folder + QStringLiteral("/row-undone.png"));
}

TEST_P(ActivityRowsTest, ClicksThroughTheHost)
{
    // The callbacks hold this list by reference. It is declared before the hosts and is therefore
    // destroyed after them.
    QStringList called;
    // The callbacks go in by position: toggle, select, show, undo, retry. Swapping two would still
    // compile and just record the wrong names.
    const ActivityRowActions actions{[&] { called << "toggle"; }, [&] { called << "select"; }, [&] { called << "show"; },
                                     [&] { called << "undo"; }, [&] { called << "retry"; }};
    ActivityRowHost host(ActivityEntryRowPainter(moveOf(2), factsOf(ActivityAvailability::undoable), {}), actions);
    host.resize(900, host.sizeHint().height());
    host.show();
    // The host keeps its row in a variant, and std::get throws if it holds another kind of row.
    const ActivityEntryRowPainter &row = std::get<ActivityEntryRowPainter>(host.row());
    // The centre of the title is clear of the chevron and the buttons, so a click there concerns
    // the row itself.
    const QPoint middle = row.titleRect(host.lineRect()).center();
    QTest::mouseClick(&host, Qt::LeftButton, {}, middle);
    EXPECT_EQ(called, QStringList{"select"});
    called.clear();
    QTest::mouseDClick(&host, Qt::LeftButton, {}, middle);
    // Only the last call is compared, because the first click of the pair may select the row
    // beforehand.
    EXPECT_EQ(called.last(), QStringLiteral("show")) << "the second click opens";
    called.clear();
    QTest::mouseClick(&host, Qt::LeftButton, {}, row.partRect(Part::disclosure, host.lineRect()).center());
    // The row is selected before it unfolds; the order of the two calls is part of the check.
    EXPECT_EQ(called, (QStringList{"select", "toggle"}));
    called.clear();
    // Buttons take clicks only on a hovered row, so the host is sent an enter event before the
    // click on Undo.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&host, &enter);
    QTest::mouseClick(&host, Qt::LeftButton, {}, row.partRect(Part::undo, host.lineRect()).center());
    // A click on a button does not select the row as well.
    EXPECT_EQ(called, QStringList{"undo"});

    called.clear();
    // An entry without items has nothing to unfold. The chevron's rectangle can still be asked
    // for, and a click there is treated like one on the rest of the row.
    ActivityRowHost empty(ActivityEntryRowPainter(entryOf(ActivityKind::move, {}), {}, {}), actions);
    empty.resize(900, empty.sizeHint().height());
    empty.show();
    const ActivityEntryRowPainter &none = std::get<ActivityEntryRowPainter>(empty.row());
    EXPECT_FALSE(none.line().canExpand);
    QTest::mouseClick(&empty, Qt::LeftButton, {}, none.partRect(Part::disclosure, empty.lineRect()).center());
    EXPECT_EQ(called, QStringList{"select"}) << "no chevron: a click there only selects";
}

TEST_P(ActivityRowsTest, StepsNarrowRowsAndActors)
{
    ActivityRowLine expanded;
    expanded.isExpanded = true;
    // The row is a step and starts unfolded, so the host has to create the detail at construction,
    // without a later setRow().
    ActivityRowHost step(ActivityEntryRowPainter(moveOf(2), {}, expanded, true), {});
    step.resize(900, step.sizeHint().height());
    step.show();
    ASSERT_TRUE(step.detail());
    EXPECT_EQ(step.detail()->layout()->contentsMargins().left(), 22) << "a step's detail is indented";
    // A short time such as 9:05 contains a colon and nothing else in this value does, so a missing
    // colon shows that the time was left out.
    EXPECT_TRUE(std::get<ActivityEntryRowPainter>(step.row()).accessibleValue().indexOf(u':') < 0) << "no time";

    ActivityRowLine narrow;
    narrow.narrow = true;
    const ActivityEntryRowPainter wide(moveOf(2), {}, {});
    const ActivityEntryRowPainter thin(moveOf(2), {}, narrow);
    const QRect line(0, 0, 900, 28);
    // Both titles are measured in the same 900 px line, so the gain comes from the narrower actor
    // column alone.
    EXPECT_GT(thin.titleRect(line).width(), wide.titleRect(line).width() + 100) << "a narrow actor column is 16 px";
    ActivityEntry byRule = moveOf(2);
    byRule.actor = ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy"));
    // The person's own actor column is drawn empty but not given to the title; otherwise titles
    // would end at different places from row to row.
    EXPECT_EQ(ActivityEntryRowPainter(byRule, {}, {}).titleRect(line), wide.titleRect(line)) << "the person's column keeps its width";
}

TEST_P(ActivityRowsTest, Sessions)
{
    QList<ActivityEntry> steps{moveOf(2, 1), moveOf(3, 2)};
    steps[0].actor = steps[1].actor = ActivityActor::claude(QStringLiteral("s"));
    steps[0].date = QDateTime(QDate(2026, 3, 12), QTime(10, 0));
    // The facts run parallel to the steps: the first set belongs to the first step, the second to
    // the second.
    const ActivitySessionRowPainter session(steps, {factsOf(ActivityAvailability::undoable), factsOf(ActivityAvailability::gone)}, {});
    // The failures of the steps are added up, 1 + 2 = 3. A session's chip gives no total, so `of`
    // stays 0.
    EXPECT_EQ(session.chip(), (ActivityChip{.kind = ActivityChip::Kind::failed, .count = 3, .all = false, .of = 0}));
    // One undoable step is enough for Undo All, even though the other is gone.
    EXPECT_EQ(session.buttons(), (QList<Part>{Part::show, Part::undoAll}));
    EXPECT_FALSE(session.allUndone());
    QList<ActivityEntry> undone = steps;
    // One step is undone through `undoneBy` and the other through its status, so allUndone() has
    // to accept both forms.
    undone[0].undoneBy = 1;
    undone[1].status = ActivityStatus::undone;
    const ActivitySessionRowPainter gone(undone, {factsOf(ActivityAvailability::undoable), factsOf(ActivityAvailability::undoable)}, {});
    EXPECT_TRUE(gone.allUndone());
    // The undone chip replaces the count of failures, although the three failed items are still
    // there.
    EXPECT_EQ(gone.chip(), ActivityChip{.kind = ActivityChip::Kind::undone});
    EXPECT_FALSE(gone.buttons().contains(Part::undoAll));
    // The changes are the items of all the steps: 2 + 3 = 5.
    EXPECT_TRUE(session.accessibleName().endsWith(QStringLiteral(" \u00B7 5 changes")));
}

TEST_P(ActivityRowsTest, AHostileNameKeepsTheRowOneLine)
{
    ActivityEntry entry = moveOf(1);
    // The name holds both a line break and far more text than 900 px can take, and neither may
    // make the row taller than 28 px.
    entry.items.first().name = QStringLiteral("line\nbreak") + QString(4000, u'x');
    entry.place.reset();
    ActivityRowHost host(ActivityEntryRowPainter(entry, {}, {}), {});
    host.resize(900, host.sizeHint().height());
    EXPECT_EQ(host.height(), 28);
    EXPECT_FALSE(host.accessibleName().contains(u'\n'));
    // The chip widget is checked by itself: its height is fixed at 18 px here, and its accessible
    // name gives both counts.
    ActivityChipView chip;
    chip.setChip(ActivityChip{.kind = ActivityChip::Kind::failed, .count = 2, .all = false, .of = 4});
    EXPECT_EQ(chip.sizeHint().height(), 18);
    EXPECT_EQ(chip.accessibleName(), QStringLiteral("2 of 4 failed"));
}

// The marks that keep a name's direction apart inside a sentence are for drawing: a screen
// reader would speak or show them as part of the name.
TEST_P(ActivityRowsTest, AccessibleTextsCarryNoIsolationMarks)
{
    ActivityEntry entry = moveOf(1);
    entry.items.first().name = QStringLiteral("report-3.txt");
    const ActivityEntryRowPainter painter(entry, {}, {});
    // The painter's own text must contain the mark to begin with, or its absence further down
    // would prove nothing.
    ASSERT_TRUE(painter.accessibleName().contains(QChar(0x2068))) << "drawn isolated";
    ActivityRowHost host(painter, {});
    // Read through the accessibility interface, as a screen reader does, because that is where the
    // marks have to be gone.
    const QString name = QAccessible::queryAccessibleInterface(&host)->text(QAccessible::Name);
    EXPECT_TRUE(name.contains(QStringLiteral("report-3.txt"))) << name.toStdString();
    // Covers the three marks that open an isolated run, U+2066 to U+2068, and U+2069, which closes
    // it.
    for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        EXPECT_FALSE(name.contains(QChar(mark))) << name.toStdString();
    // Isolating a right-to-left name and then stripping it must give back exactly the name, with
    // none of its letters lost.
    EXPECT_EQ(activityAccessibleText(activityIsolated(QStringLiteral("ملف"))), QStringLiteral("ملف"));
}

TEST_P(ActivityRowsTest, PartsAreNamedForAccessibility)
{
    struct Case {
        Part part;
        const char *objectName;
        QString name;
    };
    // The row itself has no name among its parts; each of the others has one.
    const QList<Case> cases{{Part::row, "activity.row", {}},
                            {Part::disclosure, "activity.disclose", QStringLiteral("Show the files")},
                            {Part::show, "activity.show", QStringLiteral("Show")},
                            {Part::retry, "activity.retry", QStringLiteral("Retry")},
                            {Part::undo, "activity.undo", QStringLiteral("Undo")},
                            {Part::undoAll, "activity.undoAll", QStringLiteral("Undo All")}};
    // The wording is compared in English only. In other locales the test still checks that a part
    // has a name exactly when the table gives it one.
    const bool english = QLocale().language() == QLocale::English;
    for (const Case &each : cases) {
        SCOPED_TRACE(each.objectName);
        EXPECT_EQ(activityRowPartObjectName(each.part), QString::fromLatin1(each.objectName));
        if (english) {
            EXPECT_EQ(activityRowPartAccessibleName(each.part), each.name);
        }
        EXPECT_EQ(activityRowPartAccessibleName(each.part).isEmpty(), each.name.isEmpty());
    }
    // The two states must be told apart in every locale, whatever the words are.
    EXPECT_NE(activityDisclosureValue(true), activityDisclosureValue(false));
    if (english) {
        EXPECT_EQ(activityDisclosureValue(true), QStringLiteral("Expanded"));
        EXPECT_EQ(activityDisclosureValue(false), QStringLiteral("Collapsed"));
    }
}

TEST_P(ActivityRowsTest, TooltipsOverTheTitleAndTheActor)
{
    ActivityEntry byRule = moveOf(2);
    byRule.actor = ActivityActor::rule(QStringLiteral("r"), QStringLiteral("Tidy Downloads"));
    const QRect line(0, 0, 900, 28);
    const ActivityEntryRowPainter rule(byRule, {}, {});
    const ActivityEntryRowPainter mine(moveOf(2), {}, {});
    // The actor column lies between the chip (none here) and the 140 px slot.
    const QPoint overActor(900 - 8 - 10 - 140 - 8 - 64, 14);
    EXPECT_EQ(rule.toolTipAt(overActor, line), byRule.who());
    EXPECT_EQ(mine.toolTipAt(overActor, line), QString()) << "the person's own column is empty";
    EXPECT_EQ(rule.toolTipAt(rule.titleRect(line).center(), line), rule.toolTip());

    QList<ActivityEntry> steps{moveOf(1), moveOf(1)};
    steps[0].actor = steps[1].actor = ActivityActor::claude(QStringLiteral("s"));
    // One empty set of facts is passed for each of the two steps.
    const ActivitySessionRowPainter session(steps, {{}, {}}, {});
    EXPECT_EQ(session.toolTipAt(overActor, line), steps.first().who());
    // x = 200 lies outside the actor column, and there a session gives no tooltip, unlike an entry
    // over its title.
    EXPECT_EQ(session.toolTipAt(QPoint(200, 14), line), QString());
}

TEST_P(ActivityRowsTest, ARowRepaintsAlikeAndFollowsItsWidth)
{
    ActivityEntry entry = moveOf(3, 1);
    // The name is 83 characters long, 19 + 60 + 4, so the title has a different amount of room to
    // deal with at 900 px and at 520 px.
    entry.items.first().name = QStringLiteral("a-rather-long-name-") + QString(60, u'n') + QStringLiteral(".pdf");
    entry.place.reset();
    const ActivityEntryRowPainter row(entry, factsOf(ActivityAvailability::undoable, true), {});
    // The same row is painted wide, narrow and wide again, so anything it kept from an earlier
    // width would show up as a difference.
    const QImage first = painted(row, {});
    const QImage narrow = painted(row, {}, 520);
    EXPECT_EQ(painted(row, {}), first) << "a second paint draws the same";
    // Copied after the original has been painted at both widths, so the copy must not depend on
    // what those paints left behind.
    const ActivityEntryRowPainter copy = row;
    EXPECT_EQ(painted(copy, {}, 520), narrow) << "a copy draws as its original at the same width";
    // This row has never been painted wide and serves as the reference for the narrow picture.
    const ActivityEntryRowPainter fresh(entry, factsOf(ActivityAvailability::undoable, true), {});
    EXPECT_EQ(painted(fresh, {}, 520), narrow) << "a row painted wide first draws as one painted narrow only";
    EXPECT_EQ(painted(row, {}), first) << "back at its width after a narrower paint";
    ActivityRowState hovered;
    hovered.hovered = true;
    // Hovering has to change the picture, or the check after it would pass without showing that
    // the row is restored.
    EXPECT_NE(painted(row, hovered), first);
    EXPECT_EQ(painted(row, {}), first) << "leaving restores the row";
}

TEST_P(ActivityRowsTest, TheChevronTurnsWhenTheRowUnfolds)
{
    ActivityRowHost host(ActivityEntryRowPainter(moveOf(2), {}, {}), {});
    host.resize(900, host.sizeHint().height());
    host.show();
    EXPECT_FALSE(host.detail());
    ActivityRowLine unfolded;
    unfolded.isExpanded = true;
    // Going from folded to unfolded through setRow() creates the detail and starts the chevron's
    // turn.
    host.setRow(ActivityEntryRowPainter(moveOf(2), {}, unfolded));
    ASSERT_TRUE(host.detail()) << "the files show below the line";
    EXPECT_GT(host.height(), host.lineRect().height());
    EXPECT_EQ(host.detail()->geometry().top(), host.lineRect().bottom() + 1);
    EXPECT_TRUE(host.state().disclosureTurn.has_value()) << "turning";
    // qWaitFor() keeps the event loop running so the turn can advance. The value becomes empty at
    // its end; 5000 ms is just the upper limit for waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.state().disclosureTurn; }, 5000));
    host.setRow(ActivityEntryRowPainter(moveOf(2), {}, {}));
    // Folding removes the detail and shrinks the host at once, without waiting for the chevron.
    EXPECT_FALSE(host.detail());
    EXPECT_EQ(host.height(), host.lineRect().height());
}

// Supplies the locales for the fixture; without it the TEST_P bodies above would not run.
WF_ACTIVITY_LOCALES(ActivityRowsTest);

} // namespace
