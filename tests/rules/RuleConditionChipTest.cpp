// A condition chip edited as a person does it: the chip opened by a click or a key, the
// editor's rows, fields and segments used, and the value the host holds checked after each.

#include "rules/widgets/RuleConditionChip.h"

#include "rules/RuleConditionEditing.h"
#include "rules/widgets/RuleCheckRow.h"
#include "rules/widgets/RuleTagPicker.h"
#include "support/TestSupport.h"
#include "ui/ThemeService.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::ruleConditionEditing;
using Type = FolderRule::Condition::Type;
using Basis = FolderRule::DateBasis;

// Calls the editing functions directly, with no widget, so a failure here lies in the arithmetic
// and not in the editor. The chip tests below rely on the same numbers.
TEST(RuleConditionEditing, UnitRuleTypingAndSwitching)
{
    // A condition stores days, and the unit is worked out from them. 14 shows as 2 weeks and 60 as
    // 2 months, but 7 and 30 stay days, so a single week or month is not shown as such. 63 stays
    // days too, although it is 9 weeks.
    const struct {
        qint64 days;
        Unit unit;
        qint64 amount;
    } shown[] = {{1, Unit::days, 1},    {7, Unit::days, 7},     {14, Unit::weeks, 2}, {56, Unit::weeks, 8},
                 {63, Unit::days, 63},  {30, Unit::days, 30},   {60, Unit::months, 2}, {90, Unit::months, 3}};
    // The trace names the day count, since several rows share a unit and a bare mismatch would not
    // tell them apart.
    for (const auto &c : shown) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(unitFor(c.days), c.unit);
        EXPECT_EQ(shownAmount(c.days), c.amount);
    }

    // Shared start for the typed cases. It shows as 2 weeks, so a typed 1 means 1 week and gives 7
    // days, not 1 day.
    const Condition twoWeeks = Condition::olderThan(14, Basis::added);
    // A typed amount is multiplied by the unit on show and held between 1 and the largest that
    // fits a 32-bit int of days. For months that is 71,582,788, since times 30 it gives
    // 2,147,483,640. Switching the unit keeps the amount and not the days, so 21 days, shown as 3
    // weeks, become 3 months or 90 days. Editing a condition of another type starts from 30 days
    // by date added: typing 2 over a size gives 2 days.
    const struct {
        const char *name;
        Condition got;
        Condition wanted;
    } edits[] = {
        {"1 typed over 2 weeks", typedAmount(twoWeeks, 1), Condition::olderThan(7, Basis::added)},
        {"0 typed", typedAmount(twoWeeks, 0), Condition::olderThan(7, Basis::added)},
        {"-3 typed", typedAmount(Condition::newerThan(5, Basis::opened), -3), Condition::newerThan(1, Basis::opened)},
        {"a huge amount of months", typedAmount(Condition::olderThan(60, Basis::created), 1'000'000'000'000),
         Condition::olderThan(71'582'788LL * 30, Basis::created)},
        {"a huge amount of days", typedAmount(Condition::olderThan(3, Basis::created), 9'000'000'000),
         Condition::olderThan(2'147'483'647, Basis::created)},
        {"3 weeks to months", switchedUnit(Condition::olderThan(21, Basis::added), Unit::months),
         Condition::olderThan(90, Basis::added)},
        {"1 day to weeks", switchedUnit(Condition::olderThan(1, Basis::added), Unit::weeks), Condition::olderThan(7, Basis::added)},
        {"huge days to months", switchedUnit(Condition::olderThan(2'000'000'000, Basis::added), Unit::months),
         Condition::olderThan(71'582'788LL * 30, Basis::added)},
        {"another case typed: 30 days show as days", typedAmount(Condition::largerThan(5), 2), Condition::olderThan(2, Basis::added)},
        {"less than keeps days and basis", withMoreThan(Condition::olderThan(14, Basis::opened), false),
         Condition::newerThan(14, Basis::opened)},
        {"a basis keeps less than", withBasis(Condition::newerThan(14, Basis::added), Basis::created),
         Condition::newerThan(14, Basis::created)},
        {"a basis on another case", withBasis(Condition::ofKind(KindFilter::images), Basis::modified),
         Condition::olderThan(30, Basis::modified)},
        {"0 megabytes", typedMegabytes(0), Condition::largerThan(1)},
        {"too many megabytes", typedMegabytes(5'000'000'000), Condition::largerThan(2'147'483'647)},
    };
    for (const auto &c : edits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.wanted);
        EXPECT_EQ(c.got.type, c.wanted.type);
    }
    // 306,783,378 weeks are 2,147,483,646 days, one below the int limit; one more week would
    // overflow it.
    EXPECT_EQ(maxAmount(Unit::weeks), 306'783'378);
}

namespace {

// A host holding one condition and the chip's open flag, with the chip in a shown window.
struct Host {
    // The chip reads and writes this through the two lambdas in the constructor. It is declared
    // before the window and so destroyed after it, which leaves it alive while the window deletes
    // its child chip.
    Condition condition;
    bool editing = false;
    // Counts calls instead of setting a flag, so that a second removal would show.
    int removals = 0;
    QWidget window;
    // Owned by the window as its child, so it is not deleted here.
    RuleConditionChip *chip = nullptr;

    // The callbacks capture this, so a Host has to stay where it was built; a copy or a move would
    // leave the chip writing to the old object.
    explicit Host(Condition start, QList<FileItem> items = {})
        : condition(std::move(start))
    {
        // Two pairs of getter and setter go in: the first for the condition, the second for the
        // open flag. The chip changes both through them, so the tests can check what the host
        // holds apart from what the chip shows.
        chip = new RuleConditionChip({[this] { return condition; }, [this](const Condition &c) { condition = c; }}, QUrl(),
                                     std::move(items), false, [this] { ++removals; },
                                     {[this] { return editing; }, [this](const bool &open) { editing = open; }}, &window);
        chip->move(10, 10);
        chip->resize(chip->sizeHint());
        window.resize(400, 80);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Deferred deletes otherwise wait for an event loop to come round. Flushing them here, before
    // the members go, lets widgets given up during a test be deleted while the window and the
    // values behind the callbacks still exist.
    ~Host() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Activation is up to the window system and comes some time after show. Focus checks and key
    // presses before it would fail at random, so tests that use focus assert this first.
    bool ready() { return test::waitUntil([this] { return window.isActiveWindow(); }); }
    // Opens the editor the way a click does, through the flag the host holds. Callers check the
    // result before using it.
    RuleConditionEditor *open()
    {
        chip->click();
        return chip->editor();
    }
};

} // namespace

TEST(RuleConditionChip, FaceTintAndName)
{
    // The face shows a tidied form of the stored value. A colour tag stored as "green" reads
    // "Green" and takes that tag's tint, a tag that is no colour has none, and " .PDF" loses its
    // blank, its dot and its capitals. An empty name still shows its quotes, so the face does not
    // end in mid-phrase.
    const struct {
        Condition condition;
        QString text;
        std::optional<QColor> tint;
    } cases[] = {
        {Condition::ofText(Type::hasTag, QStringLiteral("green")), QStringLiteral("has the tag Green"), ThemeService::tagColor(TagColor::green)},
        {Condition::ofText(Type::hasTag, QStringLiteral("Project")), QStringLiteral("has the tag Project"), std::nullopt},
        {Condition::ofText(Type::fileExtension, QStringLiteral(" .PDF")), QStringLiteral("extension pdf"), std::nullopt},
        {Condition::ofKind(KindFilter::all), QStringLiteral("All"), std::nullopt},
        {Condition::ofText(Type::nameContains, QString()), QStringLiteral("name contains “”"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Host host(c.condition);
        EXPECT_EQ(host.chip->look().text, c.text);
        EXPECT_EQ(host.chip->look().tint, c.tint);
        EXPECT_TRUE(host.chip->look().chevron);
        // The accessible name has to match the visible text, so a screen reader speaks the
        // condition itself, while the description says what sort of thing it is.
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(host.chip);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_EQ(face->text(QAccessible::Name), c.text);
        EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("Condition"));
    }
}

TEST(RuleConditionChip, KindRowsOfferEveryKindButAll)
{
    Host host(Condition::ofKind(KindFilter::images));
    ASSERT_TRUE(host.ready());
    RuleConditionEditor *editor = host.open();
    ASSERT_TRUE(editor && host.editing);
    // A star marks the selected row, so one comparison covers the order, the titles and the
    // selection. KindFilter::all is not among the rows, though a condition may hold it, as the
    // face test shows.
    QStringList titles;
    for (RuleCheckRow *row : editor->kindRows())
        titles << row->text() + (row->isSelected() ? "*" : "");
    EXPECT_EQ(titles, (QStringList{"Folders", "Images*", "Documents", "Code", "Videos", "Audio", "Archives"}));
    QAccessibleInterface *images = QAccessible::queryAccessibleInterface(editor->kindRows().at(1));
    // Radio button is the role for a choice of one among several, and the checked state has to
    // follow the selection.
    EXPECT_EQ(images->role(), QAccessible::RadioButton);
    EXPECT_TRUE(images->state().checked);
    // Down from the checked row, then Space, chooses the next kind; the popover stays.
    editor->kindRows().at(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor->kindRows().at(1), Qt::Key_Down);
    // The Space goes to whichever widget has the focus now, so this also proves that Down moved
    // it. Sent to row 2 by index, it would pass even if the focus had stayed behind.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(host.condition, Condition::ofKind(KindFilter::documents));
    EXPECT_TRUE(host.chip->popover() && host.chip->popover()->isVisible());
    EXPECT_TRUE(editor->kindRows().at(2)->isSelected());
    EXPECT_EQ(host.chip->look().text, QStringLiteral("Documents"));

    // The host closes and opens the editor through the flag it holds.
    host.editing = false;
    // Changing the flag alone tells the chip nothing; refresh makes it read the flag again and
    // close or open the popover to match.
    host.chip->refresh();
    EXPECT_FALSE(host.chip->popover());
    host.editing = true;
    host.chip->refresh();
    EXPECT_TRUE(host.chip->popover() && host.chip->popover()->isVisible());
}

TEST(RuleConditionChip, DateEditorFollowsTheUnitRule)
{
    Host host(Condition::olderThan(14, Basis::added));
    ASSERT_TRUE(host.ready());
    RuleConditionEditor *editor = host.open();
    ASSERT_TRUE(editor);
    // 14 days are shown as 2 weeks on the face, in the field and in the segments, which have to
    // agree.
    EXPECT_EQ(host.chip->look().text, QStringLiteral("added more than 2 weeks ago"));
    EXPECT_EQ(editor->amountField()->text(), QStringLiteral("2"));
    EXPECT_EQ(editor->unitSegments()->selection().toInt(), int(Unit::weeks));
    EXPECT_EQ(QApplication::focusWidget(), editor->amountField()) << "the first field has the focus";

    // Selecting the text first makes the typed digit replace the 2; otherwise it would be added to
    // it.
    editor->amountField()->selectAll();
    QTest::keyClicks(editor->amountField(), QStringLiteral("1"));
    // The 1 is read in weeks, the unit shown when it was typed, so 7 days are stored. Since 7
    // shows as days, the field then turns from 1 to 7 and the segments from weeks to days.
    EXPECT_EQ(host.condition, Condition::olderThan(7, Basis::added));
    EXPECT_EQ(editor->amountField()->text(), QStringLiteral("7"));
    EXPECT_EQ(editor->unitSegments()->selection().toInt(), int(Unit::days));

    editor->moreOrLess()->setSelection(false);
    // The signal is emitted by hand in place of a click on a segment, so the editor's handler runs
    // with the value a person would have chosen.
    Q_EMIT editor->moreOrLess()->selectionChanged(false);
    EXPECT_EQ(host.condition, Condition::newerThan(7, Basis::added));
    editor->basisRows().at(2)->click();
    EXPECT_EQ(host.condition, Condition::newerThan(7, Basis::created)) << "less than stays";
    EXPECT_TRUE(editor->basisRows().at(2)->isSelected());
    QAccessibleInterface *created = QAccessible::queryAccessibleInterface(editor->basisRows().at(2));
    EXPECT_EQ(created->role(), QAccessible::RadioButton);
    EXPECT_EQ(created->text(QAccessible::Name), QStringLiteral("Date created"));
    EXPECT_TRUE(created->state().checked);
    // The field shows 7 days, and the switch keeps the 7: 7 months of 30 days are 210. The
    // less-than side and the created basis have to survive the change.
    Q_EMIT editor->unitSegments()->selectionChanged(int(Unit::months));
    EXPECT_EQ(host.condition, Condition::newerThan(210, Basis::created));
}

TEST(RuleConditionChip, TextIsWrittenAsTypedAndEscapeGivesTheChipTheFocus)
{
    Host host(Condition::ofText(Type::fileExtension, QString()));
    ASSERT_TRUE(host.ready());
    host.chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(host.chip, Qt::Key_Return);
    RuleConditionEditor *editor = host.chip->editor();
    ASSERT_TRUE(editor && host.editing);
    // The focus may arrive after the key press returns, so it is waited for; keys typed earlier
    // could miss the field.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == editor->textField(); }));
    EXPECT_EQ(editor->textField()->placeholderText(), QStringLiteral("pdf"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(editor->textField())->text(QAccessible::Name), QStringLiteral("Extension"));
    QTest::keyClicks(editor->textField(), QStringLiteral(" .PDF"));
    // The stored text keeps its blank, dot and capitals. Tidying it on each key would rewrite the
    // field under the person typing, so that is left to the face.
    EXPECT_EQ(host.condition, Condition::ofText(Type::fileExtension, QStringLiteral(" .PDF")));
    EXPECT_EQ(host.chip->look().text, QStringLiteral("extension pdf"));
    QTest::keyClick(editor->textField(), Qt::Key_Escape);
    EXPECT_FALSE(host.editing);
    EXPECT_FALSE(host.chip->popover());
    // The window's own focus widget is asked for, not the application's, so the check holds even
    // if the window is not active again once the popover has gone.
    EXPECT_TRUE(test::waitUntil([&] { return host.window.focusWidget() == host.chip; }));
}

TEST(RuleConditionChip, RemoveClosesThePopoverFirstThenRemovesOnce)
{
    Host host(Condition::ofText(Type::nameContains, QStringLiteral("Invoice")));
    ASSERT_TRUE(host.ready());
    host.chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(host.chip, Qt::Key_Space);
    RuleConditionEditor *editor = host.chip->editor();
    ASSERT_TRUE(editor);
    // Fails here if the field lacks the focus, since the Tab below would then start from somewhere
    // else.
    ASSERT_EQ(QApplication::focusWidget(), editor->textField());
    // Tab from the field reaches "Remove".
    QTest::keyClick(editor->textField(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor->removeButton());
    QTest::keyClick(editor->removeButton(), Qt::Key_Space);
    EXPECT_FALSE(host.editing);
    EXPECT_FALSE(host.chip->popover()) << "closed before the host hears of it";
    // The flag and the popover are already down while the removal has yet to come. The order
    // matters to a host, which must not be told to remove a chip whose editor is still open.
    EXPECT_EQ(host.removals, 0);
    ASSERT_TRUE(test::waitUntil([&] { return host.removals == 1; }));
    // Gives a second, queued removal the chance to arrive before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(host.removals, 1);
}

TEST(RuleConditionChip, SizeAndTagEditors)
{
    {
        // The inner scope destroys this host and its window before the tag host opens its own, so
        // the two do not compete for the focus.
        Host host(Condition::largerThan(50));
        ASSERT_TRUE(host.ready());
        RuleConditionEditor *editor = host.open();
        auto *field = qobject_cast<QLineEdit *>(editor->firstField());
        ASSERT_TRUE(field);
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("0"));
        // Zero is raised to 1, and the field is rewritten to show what was stored.
        EXPECT_EQ(host.condition, Condition::largerThan(1));
        EXPECT_EQ(field->text(), QStringLiteral("1"));
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("1234"));
        EXPECT_EQ(host.condition, Condition::largerThan(1234));
        EXPECT_EQ(field->text(), QStringLiteral("1234")) << "left as typed";
        // A default-built QLocale is a copy of the current default. That default is shared by the
        // whole process, so it is put back below; the check in between is an EXPECT, because a
        // failed ASSERT would return before the restore.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        field->setText(QStringLiteral("1,234"));
        // The text becomes "1,2345", with the comma no longer in a valid place, and still has to
        // read as 12345.
        QTest::keyClicks(field, QStringLiteral("5"));
        EXPECT_EQ(host.condition, Condition::largerThan(12345)) << "digits typed after a group separator still count";
        QLocale::setDefault(before);
    }
    // Gives the picker a tag besides the colours. The seven colours take rows 0 to 6, so
    // "Invoices" is row 7.
    FileItem item;
    item.tagNames = QStringList{QStringLiteral("Invoices")};
    Host host(Condition::ofText(Type::hasTag, QStringLiteral("BLUE")), {item});
    ASSERT_TRUE(host.ready());
    RuleConditionEditor *editor = host.open();
    ASSERT_TRUE(editor->tagPicker());
    EXPECT_EQ(host.chip->look().tint, ThemeService::tagColor(TagColor::blue));
    EXPECT_TRUE(editor->tagPicker()->rows().at(4)->isSelected()) << "BLUE checks Blue";
    editor->tagPicker()->rows().at(7)->click();
    EXPECT_EQ(host.condition, Condition::ofText(Type::hasTag, QStringLiteral("Invoices")));
    EXPECT_TRUE(host.chip->popover() && host.chip->popover()->isVisible()) << "the picker stays open after a pick";
    EXPECT_TRUE(editor->tagPicker()->rows().at(7)->isSelected());
    // "Invoices" is no colour, so the blue tint has to go along with the old tag.
    EXPECT_FALSE(host.chip->look().tint);
}
