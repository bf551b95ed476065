// The search pill: what it shows in file search and while filtering the Activity page, what its
// keys do with and without a drop-down model, removing chips, Clear, focus and the drop-down,
// the Find hint, and pictures of it.

#include "activity/ActivityLog.h"
#include "settings/CommandID.h"
#include "browser/SearchTestSupport.h"
#include "window/SearchMenuModel.h"
#include "search/widgets/SearchMenuAnchor.h"
#include "search/widgets/SearchMenuView.h"
#include "settings/ShortcutSettings.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "window/SearchPillModel.h"
#include "window/widgets/SearchPill.h"
#include "window/widgets/SearchTokenChip.h"
#include "window/widgets/SearchTokenStrip.h"
#include "support/AccessibleTree.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Kind = SearchOptions::Kind;
using KeyAction = SearchPillModel::KeyAction;
using Mode = SearchPillModel::Mode;
using Action = SearchMenuModel::Action;
using Page = SearchMenuModel::Page;

// This is the whole page; a longer path below it, such as the one ending in /home/anna/Docs
// further down, is the same page for one folder, and its scope chip then reads "Activity of Docs".
const QUrl kActivity = local(QStringLiteral("/__wrenfold__/Activity"));

class SearchPillTest : public SearchTest
{
protected:
    // The shortcut settings are one object shared by the whole process, so a binding set by the
    // hint test would still be in force for later tests. They are reset before the base class
    // takes its own state down.
    void TearDown() override
    {
        ShortcutSettings::shared().resetForTesting();
        SearchTest::TearDown();
    }
};

// Turns a strip into comparable texts, one "title|value" for each chip in the order shown, such as
// "Kind|Videos". A hidden strip gives an empty list even if it still holds chips, so the tests
// compare what a user would see.
QStringList chipTexts(const SearchTokenStrip *strip)
{
    QStringList texts;
    // isVisibleTo() asks whether the strip would show if its parent did. Several tests never show
    // their pill, and plain isVisible() would be false for them in every case.
    if (!strip->isVisibleTo(strip->parentWidget()))
        return texts;
    for (const SearchTokenChip *chip : strip->chips())
        texts.append(chip->title() + u'|' + chip->value());
    return texts;
}

/// A window holding the pill under another field that can take the focus.
struct PillWindow {
    // Held by value, while the field and the pill are its children and are deleted with it. The
    // pill is given the addresses of the pane and the menu, so the tests declare both before the
    // window and they are destroyed after it.
    QWidget top;
    QLineEdit *other;
    SearchPill *pill;

    // Shows the window, waits until it is active and then puts the focus in the other field. The
    // pill therefore starts without the focus, and a later takeFocus() is a real change that sends
    // its signal and opens the menu.
    PillWindow(BrowserState &state, SearchMenuModel *menu, int width = 420)
    {
        auto *layout = new QVBoxLayout(&top);
        other = new QLineEdit(&top);
        layout->addWidget(other);
        pill = new SearchPill(&state, menu, &top);
        layout->addWidget(pill);
        layout->addStretch(1);
        top.resize(width, 220);
        top.show();
        // EXPECT and not ASSERT, because a fatal googletest assertion returns from the function
        // and can't be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&top));
        // Qt gives the keyboard focus only to a widget in the active window, so activation has to
        // be complete before setFocus() below can take effect at once.
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        other->setFocus();
    }
};

// Tests the decision alone: keyAction() maps a plain KeyInput to an action with no pane, menu or
// widget involved. What the actions then do is checked in the next test.
TEST_F(SearchPillTest, KeyDecisions)
{
    struct Case {
        const char *name;
        SearchPillModel::KeyInput input;
        KeyAction action;
    };
    // Sets only the key, the modifiers and whether there is a menu. The remaining fields keep
    // their defaults, which the cases rely on as a closed menu with no highlight, an empty field,
    // no chips and file search.
    auto in = [](int key, Qt::KeyboardModifiers modifiers, bool hasMenu) {
        SearchPillModel::KeyInput input;
        input.key = key;
        input.modifiers = modifiers;
        input.hasMenu = hasMenu;
        return input;
    };
    // Takes the input by value, so the setter changes a copy and the whole case can be written as
    // one expression in the table.
    auto with = [](SearchPillModel::KeyInput input, const std::function<void(SearchPillModel::KeyInput &)> &set) {
        set(input);
        return input;
    };
    // Neighbouring cases differ in one condition to pin down which wins. A highlight counts only
    // while the menu is open; Alt+Return needs text and a menu, or it falls back to a plain
    // Return; filtering Activity turns both into nothing; and with one Activity chip and two
    // search chips, Backspace takes the Activity one.
    const Case cases[] = {
        {"Down without a menu passes", in(Qt::Key_Down, {}, false), KeyAction::pass},
        {"Up without a menu passes", in(Qt::Key_Up, {}, false), KeyAction::pass},
        {"Down in a closed menu", in(Qt::Key_Down, {}, true), KeyAction::highlightNext},
        {"Up in a closed menu", in(Qt::Key_Up, {}, true), KeyAction::highlightPrevious},
        {"Return on a highlighted row", with(in(Qt::Key_Return, {}, true), [](auto &i) { i.menuOpen = i.highlightOnPage = true; }),
         KeyAction::performHighlighted},
        {"Return on a highlight in a closed menu submits", with(in(Qt::Key_Return, {}, true), [](auto &i) { i.highlightOnPage = true; }),
         KeyAction::submitMenu},
        {"Return without a highlight submits", with(in(Qt::Key_Enter, {}, true), [](auto &i) { i.menuOpen = true; }), KeyAction::submitMenu},
        {"Return without a menu runs the search", in(Qt::Key_Return, {}, false), KeyAction::runSearch},
        {"Alt+Return with text", with(in(Qt::Key_Return, Qt::AltModifier | Qt::ShiftModifier, true), [](auto &i) { i.textEmpty = false; }),
         KeyAction::searchContents},
        {"Alt+Return in an empty field is a Return", in(Qt::Key_Return, Qt::AltModifier, true), KeyAction::submitMenu},
        {"Alt+Return without a menu is a Return", with(in(Qt::Key_Return, Qt::AltModifier, false), [](auto &i) { i.textEmpty = false; }),
         KeyAction::runSearch},
        {"Alt+Return while filtering Activity does nothing", with(in(Qt::Key_Return, Qt::AltModifier, true), [](auto &i) {
             i.textEmpty = false;
             i.mode = Mode::activity;
         }), KeyAction::ignore},
        {"Return while filtering Activity does nothing", with(in(Qt::Key_Return, {}, false), [](auto &i) { i.mode = Mode::activity; }),
         KeyAction::ignore},
        {"Backspace takes an Activity chip first", with(in(Qt::Key_Backspace, {}, true), [](auto &i) { i.activityChips = 1; i.searchChips = 2; }),
         KeyAction::removeLastActivityChip},
        {"Backspace takes a search chip", with(in(Qt::Key_Backspace, {}, false), [](auto &i) { i.searchChips = 2; }),
         KeyAction::removeLastSearchChip},
        {"Backspace with text passes", with(in(Qt::Key_Backspace, {}, true), [](auto &i) { i.searchChips = 2; i.textEmpty = false; }),
         KeyAction::pass},
        {"Backspace without chips passes", in(Qt::Key_Backspace, {}, true), KeyAction::pass},
        {"a letter passes", in(Qt::Key_A, {}, true), KeyAction::pass},
    };
    // The casts let a failure print two plain numbers, and the streamed name tells which row of
    // the table they belong to.
    for (const Case &c : cases)
        EXPECT_EQ(int(SearchPillModel::keyAction(c.input)), int(c.action)) << c.name;
}

// Runs the same keys through the full route: keyInput() collects the state of the pane and the
// menu, keyAction() decides, and apply() carries the decision out. The results are then read back
// from the real pane and menu.
TEST_F(SearchPillTest, KeysWriteThePaneAndDriveTheMenu)
{
    struct Expect {
        // The return value of apply(). False means that the key was not used and is left for the
        // text field to handle.
        bool taken;
        int runs;
        bool matchContents;
        bool menuOpen;
        QString highlight;
        SearchMenuModel::Page page;
    };
    struct Case {
        const char *name;
        bool withMenu;
        QString text;
        // Brings the menu into its starting state. It is called only for cases with a menu, as the
        // others must leave the menu object as it was built.
        std::function<void(SearchMenuModel &)> before;
        int key;
        Qt::KeyboardModifiers modifiers;
        Expect expect;
    };
    const auto closed = [](SearchMenuModel &) {};
    // Builds a setup step for a given row. The name is not checked when it is set, so a case can
    // highlight "gone", which is no row at all, or a row that the current text doesn't offer.
    const auto highlighted = [](const char *row) {
        return [row](SearchMenuModel &menu) {
            menu.open();
            menu.setHighlight(QString::fromLatin1(row));
        };
    };
    const QString text = QStringLiteral("report");
    // The rows depend on the text. With "report" they run from search.names to filter.location;
    // with no text the first is filter.kind. So a highlight on search.contents is lost once the
    // text is empty, and Down restarts at filter.kind while Up restarts at filter.location, the
    // last row in both lists.
    const Case cases[] = {
        {"Down without a menu passes", false, text, closed, Qt::Key_Down, {}, {false, 0, false, false, {}, Page::root}},
        {"Down in a closed menu opens it on the first row", true, text, closed, Qt::Key_Down, {}, {true, 0, false, true, "search.names", Page::root}},
        {"Up in a closed menu opens it on the last row", true, text, closed, Qt::Key_Up, {}, {true, 0, false, true, "filter.location", Page::root}},
        {"Down wraps from the last row", true, text, highlighted("filter.location"), Qt::Key_Down, {}, {true, 0, false, true, "search.names", Page::root}},
        {"a highlight the cleared query took away starts again", true, QString(), highlighted("search.contents"), Qt::Key_Down, {},
         {true, 0, false, true, "filter.kind", Page::root}},
        {"Up from a lost highlight takes the last row", true, QString(), highlighted("search.contents"), Qt::Key_Up, {},
         {true, 0, false, true, "filter.location", Page::root}},
        {"Return on a highlighted row runs its action", true, text, highlighted("search.contents"), Qt::Key_Return, {}, {true, 1, true, false, {}, Page::root}},
        {"Return on a row that opens a page", true, text, highlighted("filter.kind"), Qt::Key_Return, {}, {true, 0, false, true, {}, Page::kind}},
        {"Return without a highlight submits", true, text, [](SearchMenuModel &m) { m.open(); }, Qt::Key_Return, {},
         {true, 1, false, false, {}, Page::root}},
        {"Return on a highlight that is no row submits", true, text, highlighted("gone"), Qt::Key_Return, {}, {true, 1, false, false, {}, Page::root}},
        {"Return without a menu runs the search", false, text, closed, Qt::Key_Return, {}, {true, 1, false, false, {}, Page::root}},
        {"Alt+Return searches inside files", true, text, [](SearchMenuModel &m) { m.open(); }, Qt::Key_Return, Qt::AltModifier,
         {true, 1, true, false, {}, Page::root}},
        {"Alt+Return in an empty field submits as Return", true, QString(), [](SearchMenuModel &m) { m.open(); }, Qt::Key_Return,
         Qt::AltModifier, {true, 0, false, false, {}, Page::root}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The record of runs belongs to the fixture and outlives a single case, so it is emptied
        // before the count for this one starts.
        runs.clear();
        SearchPane pane(local(QStringLiteral("/data")));
        SearchMenuModel menu;
        // Setting the text doesn't start a search by itself: the Down and Up cases hold "report"
        // and still expect no run. Each run counted below therefore comes from the key.
        pane.setSearchQuery(c.text);
        // A null model stands for a pill without a drop-down. The menu object exists in that case
        // too, and the checks at the end show that the key left it closed, on its root page and
        // without a highlight.
        SearchMenuModel *model = c.withMenu ? &menu : nullptr;
        if (model)
            c.before(menu);
        // The input is a snapshot, so it has to be taken after the text and the menu have been set
        // up; a change made later would not reach the decision.
        const KeyAction action = SearchPillModel::keyAction(SearchPillModel::keyInput(c.key, c.modifiers, pane, model));
        EXPECT_EQ(SearchPillModel::apply(action, pane, model), c.expect.taken);
        // A changed option re-runs the search before the submit runs it again: the first run is
        // cancelled at once, so what counts is the runs left going.
        EXPECT_EQ(liveRuns().size(), c.expect.runs) << "searches run";
        // last() needs a list with something in it, and some cases expect no run at all, such as
        // Alt+Return in an empty field, which closes the menu without searching.
        if (c.expect.runs > 0) {
            EXPECT_EQ(liveRuns().last()->text, c.text);
        }
        EXPECT_EQ(pane.searchOptions().matchContents, c.expect.matchContents);
        EXPECT_EQ(menu.isOpen(), c.expect.menuOpen);
        EXPECT_EQ(menu.highlight(), c.expect.highlight);
        EXPECT_EQ(menu.page(), c.expect.page);
    }
}

// One press removes one whole chip, from the right, and only when the field holds no text. The
// test first walks two chips down to none, then repeats the key with text, then on the Activity
// page.
TEST_F(SearchPillTest, BackspaceInAnEmptyFieldTakesTheLastChip)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SearchOptions options;
    options.searchesWholeMac = true;
    // Given as images, documents but shown as "Documents, Images" below: the chip's text doesn't
    // follow the order in which the kinds were set. Both kinds share one chip, so a single
    // Backspace takes both away.
    options.kinds = {Kind::images, Kind::documents};
    pane.setSearchOptions(options);
    PillWindow window(pane, nullptr);
    EXPECT_EQ(chipTexts(window.pill->searchStrip()),
              (QStringList{QStringLiteral("In|This Computer"), QStringLiteral("Kind|Documents, Images")}));
    window.pill->takeFocus();
    // Created after the options were set up, so it counts only the writes made by the keys.
    QSignalSpy written(&pane, &BrowserState::searchOptionsChanged);

    QTest::keyClick(window.pill->field(), Qt::Key_Backspace);
    EXPECT_TRUE(pane.searchOptions().kinds.isEmpty()) << "the last chip goes first";
    EXPECT_TRUE(pane.searchOptions().searchesWholeMac);
    QTest::keyClick(window.pill->field(), Qt::Key_Backspace);
    EXPECT_TRUE(pane.searchOptions() == SearchOptions{});
    EXPECT_EQ(written.count(), 2);
    // With no chips left the key passes to the field. The count staying at 2 shows that the pane
    // isn't even written with the same empty options again.
    QTest::keyClick(window.pill->field(), Qt::Key_Backspace);
    EXPECT_EQ(written.count(), 2) << "no chips: the key passes to the empty field";

    // The chips are put back so that there is something to lose. The options must come through
    // unchanged while "ab" becomes "a".
    pane.setSearchOptions(options);
    QTest::keyClicks(window.pill->field(), QStringLiteral("ab"));
    QTest::keyClick(window.pill->field(), Qt::Key_Backspace);
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("a")) << "with text Backspace edits the text";
    EXPECT_TRUE(pane.searchOptions() == options);

    // On the Activity page the Activity chips go, last first.
    SearchPane activity(kActivity);
    ActivityFilters filters;
    filters.kinds = {ActivityFilters::Kind::copied};
    filters.outcomes = {ActivityFilters::Outcome::failed};
    activity.setActivityFilters(filters);
    PillWindow activityWindow(activity, nullptr);
    EXPECT_EQ(chipTexts(activityWindow.pill->activityStrip()), (QStringList{QStringLiteral("Kind|Copied"), QStringLiteral("Status|Failed")}));
    activityWindow.pill->takeFocus();
    QTest::keyClick(activityWindow.pill->field(), Qt::Key_Backspace);
    // The status chip stands after the kind chip, so it goes first and the kinds stay as they
    // were.
    EXPECT_EQ(activity.activityFilters().kinds, filters.kinds);
    EXPECT_TRUE(activity.activityFilters().outcomes.isEmpty());
}

// Reaches the chip as a screen reader would, through its accessible interface: its role, its name
// and its one action. The action has to change the pane's options just as a click on the chip
// does.
TEST_F(SearchPillTest, TheFieldAndItsChipsReadAsTheyShowAndAChipCanBeRemovedThroughTheTree)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SearchOptions options;
    options.kinds = {Kind::videos};
    pane.setSearchOptions(options);
    PillWindow window(pane, nullptr);
    // Qt owns the interfaces returned by queryAccessibleInterface(), so the test doesn't delete
    // them.
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(window.pill->field());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Search"));

    ASSERT_EQ(chipTexts(window.pill->searchStrip()), QStringList{QStringLiteral("Kind|Videos")});
    QAccessibleInterface *chip = QAccessible::queryAccessibleInterface(window.pill->searchStrip()->chips().first());
    ASSERT_TRUE(chip);
    EXPECT_EQ(describeAccessible(chip), QStringLiteral("Button Kind Videos"));
    EXPECT_EQ(chip->childCount(), 0) << "one element";
    ASSERT_TRUE(chip->actionInterface());
    // The action is looked up by the name the chip reports, and only the text shown to the user is
    // compared with "Remove". The size is asserted first, as first() needs a non-empty list.
    const QStringList actions = chip->actionInterface()->actionNames();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(chip->actionInterface()->localizedActionName(actions.first()), QStringLiteral("Remove"));
    chip->actionInterface()->doAction(actions.first());
    // Polled rather than read once, so the removal may be carried out after doAction() has
    // returned. The chip's interface isn't used again from here on, since the chip goes away along
    // with its filter.
    EXPECT_TRUE(waitUntil([&pane] { return pane.searchOptions().kinds.isEmpty(); })) << "the action removes the filter";
}

// A highlight left from the arrow keys must not decide what Return does after more typing. The
// test highlights a row, types, and then checks that Return searches for the text.
TEST_F(SearchPillTest, TypingDropsTheHighlightSoReturnSubmits)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SearchMenuModel menu;
    PillWindow window(pane, &menu);
    window.pill->takeFocus();
    // Taking the focus has already opened the menu, so the Down below only moves the highlight.
    ASSERT_TRUE(menu.isOpen());
    QTest::keyClick(window.pill->field(), Qt::Key_Down);
    EXPECT_EQ(menu.highlight(), QStringLiteral("filter.kind")) << "an empty field's first row";
    // Closed by hand so that the first typed letter has to open it again; a menu still open would
    // prove nothing about typing.
    menu.close();

    QTest::keyClicks(window.pill->field(), QStringLiteral("rep"));
    EXPECT_TRUE(menu.isOpen()) << "typing opens a closed menu";
    EXPECT_TRUE(menu.highlight().isEmpty());
    // Had filter.kind still been highlighted, Return would have opened the kind page and started
    // no search. One run for "rep" and a menu still on its root page rule that out.
    QTest::keyClick(window.pill->field(), Qt::Key_Return);
    ASSERT_EQ(liveRuns().size(), 1);
    EXPECT_EQ(liveRuns().last()->text, QStringLiteral("rep"));
    EXPECT_FALSE(menu.isOpen()) << "submitting closes the menu";
    EXPECT_EQ(menu.page(), Page::root) << "Return performed no row";
}

// Checks what the pill shows for each state of the pane: the chips, the placeholder, Clear or the
// hint, and the Filters button. Nothing is shown on screen or clicked; each case only sets values
// on the pane.
TEST_F(SearchPillTest, ModesChipsAndButtons)
{
    struct Case {
        const char *name;
        QUrl location;
        std::function<void(BrowserState &)> set;
        // Only the chip for filtering the Activity page is meant here. The scope of a file search,
        // such as "In|This Computer", is an ordinary token in the search strip and is listed under
        // chips.
        QString scopeChip; // empty: none
        QStringList chips;
        QString placeholder;
        // Clear and the Find hint take turns in one place, so this one value also gives the
        // expected state of the hint, inverted.
        bool clear;
        bool filters;
        // Compared only when the Filters button shows at all, so its value has no effect in the
        // cases that filter Activity.
        bool filtersActive;
    };
    const QUrl folder = local(QStringLiteral("/data"));
    const QString search = QStringLiteral("Search");
    // Chips, Clear and the active button don't always go together. Including hidden items marks
    // the button but gives neither a chip nor Clear; an open panel marks the button with no filter
    // set; text alone brings Clear and leaves the button unmarked. In the last case the pane sets
    // the "This Computer" scope by itself when it leaves page filtering.
    const Case cases[] = {
        {"a folder with no options", folder, [](BrowserState &) {}, {}, {}, search, false, true, false},
        {"kinds and a scope", folder, [](BrowserState &s) {
             SearchOptions o;
             o.currentFolderOnly = true;
             o.kinds = {Kind::folders, Kind::documents};
             s.setSearchOptions(o);
         }, {}, {QStringLiteral("In|This folder only"), QStringLiteral("Kind|Documents, Folders")}, search, true, true, true},
        {"text alone shows Clear", folder, [](BrowserState &s) { s.setSearchQuery(QStringLiteral("x")); }, {}, {}, search, true, true, false},
        {"an open panel with no filter", folder, [](BrowserState &s) { s.setShowSearchOptions(true); }, {}, {}, search, false, true, true},
        {"a scope alone", folder, [](BrowserState &s) {
             SearchOptions o;
             o.searchesWholeMac = true;
             s.setSearchOptions(o);
         }, {}, {QStringLiteral("In|This Computer")}, search, true, true, true},
        {"hidden items alone: no chip but active", folder, [](BrowserState &s) {
             SearchOptions o;
             o.includeHidden = true;
             s.setSearchOptions(o);
         }, {}, {}, search, false, true, true},
        {"the Activity page filtering itself", kActivity, [](BrowserState &) {}, QStringLiteral("In|Activity"), {}, QString(), false, false, false},
        {"a folder's Activity page with a filter", local(QStringLiteral("/__wrenfold__/Activity/home/anna/Docs")), [](BrowserState &s) {
             ActivityFilters f;
             f.outcomes = {ActivityFilters::Outcome::failed};
             s.setActivityFilters(f);
         }, QStringLiteral("In|Activity of Docs"), {QStringLiteral("Status|Failed")}, QString(), true, false, false},
        {"the Activity page searching files", kActivity, [](BrowserState &s) { s.setSearchesPage(false); }, {},
         {QStringLiteral("In|This Computer")}, search, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchPane pane(c.location);
        // Built before the case changes the pane, so the pill has to follow the pane's changes and
        // can't pass by reading the state once at the start.
        SearchPill pill(&pane, nullptr);
        c.set(pane);
        // Fetched after the change, because switching between page filtering and file search adds
        // or removes this chip. It is null in file search, which matches the empty text in the
        // table.
        const SearchTokenChip *scope = pill.scopeChip();
        EXPECT_EQ(scope ? scope->title() + u'|' + scope->value() : QString(), c.scopeChip);
        if (scope) {
            EXPECT_EQ(scope->objectName(), QStringLiteral("search.scope"));
        }
        // A hidden strip adds nothing to the joined list, so a strip that shows in the wrong mode
        // makes the comparison fail.
        EXPECT_EQ(chipTexts(pill.activityStrip()) + chipTexts(pill.searchStrip()), c.chips);
        EXPECT_EQ(pill.field()->placeholderText(), c.placeholder);
        EXPECT_EQ(pill.clearButton()->isVisibleTo(&pill), c.clear);
        EXPECT_EQ(pill.hint()->isVisibleTo(&pill), !c.clear);
        EXPECT_EQ(pill.filtersButton()->isVisibleTo(&pill), c.filters);
        if (c.filters) {
            EXPECT_EQ(pill.filtersButton()->isChecked(), c.filtersActive);
        }
    }
}

// The button and the pane must agree after each click: the click writes showSearchOptions, and the
// checked state follows it in both directions.
TEST_F(SearchPillTest, TheFiltersButtonTogglesThePanel)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SearchPill pill(&pane, nullptr);
    pill.filtersButton()->click();
    EXPECT_TRUE(pane.showSearchOptions());
    EXPECT_TRUE(pill.filtersButton()->isChecked());
    pill.filtersButton()->click();
    EXPECT_FALSE(pane.showSearchOptions());
    EXPECT_FALSE(pill.filtersButton()->isChecked());
}

// The same pill is asked again after each change of the binding, so its text has to follow the
// shared settings without being rebuilt.
TEST_F(SearchPillTest, TheHintShowsTheFindShortcut)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SearchPill pill(&pane, nullptr);
    EXPECT_EQ(pill.hintText(), QStringLiteral("Ctrl+F"));
    // The key is stored as a lower-case "g" and shown as a capital, with Ctrl before Shift.
    ShortcutSettings::shared().setBinding({QStringLiteral("g"), KeyboardShortcutBinding::control | KeyboardShortcutBinding::shift}, CommandID::find);
    EXPECT_EQ(pill.hintText(), QStringLiteral("Ctrl+Shift+G")) << "an override shows at once";
    // Takes the shortcut away altogether. The hint then falls back to the default text, the same
    // result that findHint() gives for no binding in the last check.
    ShortcutSettings::shared().clearBinding(CommandID::find);
    EXPECT_EQ(pill.hintText(), QStringLiteral("Ctrl+F")) << "no binding";
    EXPECT_EQ(SearchPillModel::findHint(std::nullopt), QStringLiteral("Ctrl+F"));
}

// The pill's scope chip works as a switch on the Activity page. Removing "In|Activity" turns to
// searching files, and removing the "In|This Computer" chip that takes its place turns back.
TEST_F(SearchPillTest, TheActivityScopeChipSwitchesToFileSearchAndBack)
{
    SearchPane pane(kActivity);
    PillWindow window(pane, nullptr);
    ASSERT_NE(window.pill->scopeChip(), nullptr);
    // The rectangle is in the chip's own coordinates, which is what mouseClick() expects for a
    // click sent to the chip itself.
    const QRect remove = window.pill->scopeChip()->removeRect();
    QTest::mouseClick(window.pill->scopeChip(), Qt::LeftButton, {}, remove.center());
    // Waits up to two seconds for the pane to change, so the test doesn't depend on the removal
    // being complete when the click returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.searchesPage(); }, 2000));
    EXPECT_EQ(window.pill->scopeChip(), nullptr);
    const QList<SearchToken> tokens = window.pill->content().searchTokens;
    // Asserted and not just expected, since first() on the next lines needs at least one token.
    ASSERT_FALSE(tokens.isEmpty());
    EXPECT_EQ(tokens.first().title, QStringLiteral("In"));
    EXPECT_EQ(tokens.first().value, QStringLiteral("This Computer"));

    // Its scope chip, removed on the Activity page, goes back to filtering the page.
    QSignalSpy written(&pane, &BrowserState::searchOptionsChanged);
    // Here the chip comes from the search strip, where the file-search scope is the first token;
    // scopeChip() is null in this mode, as checked above.
    SearchTokenChip *scope = window.pill->searchStrip()->chips().first();
    QTest::mouseClick(scope, Qt::LeftButton, {}, scope->removeRect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.searchesPage(); }, 2000));
    EXPECT_NE(window.pill->scopeChip(), nullptr);
    EXPECT_LE(written.count(), 1) << "only the pane's own reset of the file-search options";

    // Elsewhere the scope token clears both flags.
    SearchPane folder(local(QStringLiteral("/data")));
    SearchOptions both;
    // One token stands for both flags. If removing it cleared only one, the other would stay
    // behind and bring a scope chip back.
    both.searchesWholeMac = both.currentFolderOnly = true;
    folder.setSearchOptions(both);
    SearchPillModel::removeSearchToken(folder, SearchToken::Part::scope);
    EXPECT_TRUE(folder.searchOptions() == SearchOptions{});
}

// Clear resets text, options and Activity filters in one click, and each of the three is written
// once at most. A second click with nothing left to clear must write nothing.
TEST_F(SearchPillTest, ClearResetsEverythingWritingEachOnce)
{
    SearchPane pane(local(QStringLiteral("/data")));
    SearchOptions options;
    options.tags = {QStringLiteral("Red")};
    options.matchContents = true;
    pane.setSearchOptions(options);
    pane.setSearchQuery(QStringLiteral("plan"));
    // Activity filters are set although the pane is at a plain folder, where their chips don't
    // show. Clear has to reset them all the same.
    ActivityFilters filters;
    filters.initiators = {ActivityFilters::Initiator::agents};
    pane.setActivityFilters(filters);
    SearchPill pill(&pane, nullptr);
    ASSERT_TRUE(pill.clearButton()->isVisibleTo(&pill));

    // The spies are created after the setup, so they count only what the click writes.
    QSignalSpy query(&pane, &BrowserState::searchQueryChanged);
    QSignalSpy optionsWritten(&pane, &BrowserState::searchOptionsChanged);
    QSignalSpy filtersWritten(&pane, &BrowserState::activityFiltersChanged);
    QSignalSpy page(&pane, &BrowserState::searchesPageChanged);
    pill.clearButton()->click();
    EXPECT_TRUE(pane.searchQuery().isEmpty());
    EXPECT_TRUE(pane.searchOptions() == SearchOptions{});
    EXPECT_TRUE(pane.activityFilters() == ActivityFilters{});
    EXPECT_EQ(query.count(), 1);
    // Two options were set, the tag and matching contents, yet one write is expected: the options
    // are replaced as a whole and not field by field.
    EXPECT_EQ(optionsWritten.count(), 1);
    EXPECT_EQ(filtersWritten.count(), 1);
    // Clear leaves the choice between filtering the page and searching files as it is.
    EXPECT_EQ(page.count(), 0);
    EXPECT_TRUE(pill.field()->text().isEmpty());
    EXPECT_FALSE(pill.clearButton()->isVisibleTo(&pill)) << "the hint comes back";

    // The button is hidden by now, but click() works on a hidden button as long as it is enabled,
    // so the slot really runs again.
    pill.clearButton()->click();
    // The sum is still 1 + 1 + 1 from the first click.
    EXPECT_EQ(query.count() + optionsWritten.count() + filtersWritten.count(), 3) << "clearing nothing writes nothing";
}

// Follows the drop-down through one visit of the focus: it opens afresh on the root page, hides
// while the Filters panel is open, and closes when Tab moves the focus on.
TEST_F(SearchPillTest, FocusOpensAndClosesTheMenu)
{
    SearchPane pane(local(QStringLiteral("/data")));
    pane.setSearchQuery(QStringLiteral("kept"));
    SearchMenuModel menu;
    menu.open();
    menu.perform(Action::opening(Page::tags), pane);
    menu.setHighlight(QStringLiteral("tag.red"));
    menu.close();
    // Puts the closed menu on the Tags page again. Whatever close() did to the page, the menu now
    // holds an old one, so finding the root page after takeFocus() shows that opening resets it.
    menu.perform(Action::opening(Page::tags), pane);
    PillWindow window(pane, &menu);
    window.top.resize(460, 640); // room for the whole menu under the pill
    QSignalSpy focus(window.pill, &SearchPill::focusedChanged);

    window.pill->takeFocus();
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.page(), Page::root);
    EXPECT_TRUE(menu.highlight().isEmpty());
    ASSERT_NE(window.pill->menuAnchor(), nullptr);
    EXPECT_TRUE(window.pill->menuAnchor()->isOpen());
    ASSERT_NE(window.pill->menuAnchor()->list(), nullptr) << "the rows show under the pill";
    // mapTo() gives the pill's lower edge in window coordinates; the list must start at that
    // height or further down, so that it never covers the field.
    EXPECT_GE(window.pill->menuAnchor()->list()->y(), window.pill->mapTo(&window.top, QPoint(0, window.pill->height())).y());
    // The outline fades in, so its opacity is polled until it is nearly at full strength instead
    // of being read right after the focus change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pill->outlineOpacity() > 0.59; }, 2000));

    pane.setShowSearchOptions(true);
    // Read straight after the pane's change, with no waiting: the pill must react to the panel
    // within the same call.
    EXPECT_FALSE(window.pill->menuAnchor()->isOpen()) << "the Filters panel hides the drop-down";
    EXPECT_EQ(window.pill->menuAnchor()->list(), nullptr);
    pane.setShowSearchOptions(false);

    QTest::keyClick(window.pill->field(), Qt::Key_Tab);
    EXPECT_FALSE(window.pill->isFocused());
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(window.pill->menuAnchor()->list(), nullptr);
    // One signal for gaining the focus and one for losing it. Opening and closing the Filters
    // panel in between must not count as a change of focus.
    EXPECT_EQ(focus.count(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pill->outlineOpacity() < 0.01; }, 2000));
}

// Renders the pill empty, crowded with chips, and focused on the Activity page, first in the
// system look and then with a theme. It also checks the layout of the crowded strip.
TEST_F(SearchPillTest, Pictures)
{
    // Written when WF_SHOTS is set, to look at; the checks hold either way.
    const QString shots = qEnvironmentVariable("WF_SHOTS");
    // The widget is rendered in every run, so the check for a null image holds without WF_SHOTS;
    // only the writing of the file depends on it.
    const auto save = [&](QWidget &widget, const QString &name) {
        const QImage image = widget.grab().toImage();
        EXPECT_FALSE(image.isNull());
        if (!shots.isEmpty())
            image.save(QDir(shots).filePath(name + QStringLiteral(".png")));
        return image;
    };
    // Kept from before the first theme is applied, as the palette belongs to the whole application
    // and has to be put back at the end.
    const QPalette palette = QGuiApplication::palette();
    // The system look has to come first: the theme applied in the second round stays in force
    // until after the loop.
    for (const bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "a theme" : "the system look");
        if (themed)
            ThemeService::shared().apply(AppTheme::named(QStringLiteral("orchid")));
        const QString look = themed ? QStringLiteral("-theme") : QStringLiteral("-system");

        SearchPane empty(local(QStringLiteral("/data")));
        PillWindow plain(empty, nullptr, 360);
        save(*plain.pill, QStringLiteral("pill-empty") + look);

        SearchPane many(local(QStringLiteral("/data")));
        SearchOptions options;
        // Four filters make four chips. The three kinds share one chip and the two extensions
        // another, next to the one for the scope and the one for the size.
        options.searchesWholeMac = true;
        options.kinds = {Kind::documents, Kind::images, Kind::code};
        options.extensions = {QStringLiteral("pdf"), QStringLiteral("txt")};
        options.size = SearchOptions::SizeFilter::large;
        many.setSearchOptions(options);
        PillWindow crowded(many, nullptr, 520);
        SearchTokenStrip *strip = crowded.pill->searchStrip();
        EXPECT_EQ(strip->chips().size(), 4);
        // The chips together must be wider than the strip may become. Otherwise there would be
        // nothing to scroll, and the checks on the scroll bar and the last chip would hold without
        // testing anything.
        EXPECT_GT(strip->rowWidth(), SearchTokenStrip::maximumStripWidth);
        EXPECT_LE(strip->width(), SearchTokenStrip::maximumStripWidth);
        // The strip rests at its right end, so the chip that Backspace would take next is the one
        // in view.
        EXPECT_EQ(strip->horizontalScrollBar()->value(), strip->horizontalScrollBar()->maximum());
        const SearchTokenChip *last = strip->chips().last();
        // The chip's rectangle is moved into viewport coordinates, where the scroll position is
        // already counted in. It then has to lie between 0 and the viewport's width.
        const QRect shown = QRect(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
        EXPECT_LE(shown.right(), strip->viewport()->width()) << "the last chip is in view at the right";
        EXPECT_GE(shown.left(), 0);
        save(*crowded.pill, QStringLiteral("pill-chips") + look);

        SearchPane activity(local(QStringLiteral("/__wrenfold__/Activity/home/anna/Docs")));
        ActivityFilters filters;
        filters.kinds = {ActivityFilters::Kind::copied};
        filters.outcomes = {ActivityFilters::Outcome::failed};
        activity.setActivityFilters(filters);
        activity.setSearchQuery(QStringLiteral("report"));
        PillWindow activityWindow(activity, nullptr, 520);
        activityWindow.pill->takeFocus();
        // The picture is taken once the outline has faded in; an earlier grab would catch it at
        // some random strength.
        ASSERT_TRUE(QTest::qWaitFor([&] { return activityWindow.pill->outlineOpacity() > 0.59; }, 2000));
        save(*activityWindow.pill, QStringLiteral("pill-activity") + look);
    }
    // Ends the theme and then restores the saved palette, so that tests running later in the same
    // process see the look they would have had without this one.
    ThemeService::shared().apply(std::nullopt);
    QGuiApplication::setPalette(palette);
}

} // namespace
} // namespace wf::test
