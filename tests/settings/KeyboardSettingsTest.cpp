/*
 * Drives the keyboard settings page with clicks and key presses and compares what it shows with
 * the shortcut store. Each test opens the settings window at its keyboard section, with a fake
 * grabber in place of real global hotkeys and a set reply to alerts. A row goes from idle to
 * recording and, once a chord is accepted, to pending, where a card tells what keeping it would
 * do; the store changes when the person decides. Stored changes make the page build its rows
 * again, so tests wait for them to settle and look them up afresh. The store and the hotkey
 * service are shared, so the fixture resets both before and after a test.
 */
#include "app/GlobalHotkeyService.h"
#include "app/KeyboardGroup.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "settings/SettingsRouter.h"
#include "settings/ShortcutSettings.h"
#include "settings/widgets/FunctionKeyRow.h"
#include "settings/widgets/KeyboardGroupCard.h"
#include "settings/widgets/KeyboardSettings.h"
#include "settings/widgets/Keycap.h"
#include "settings/widgets/SettingsPageHeader.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/SettingsToggle.h"
#include "settings/widgets/ShortcutRecorder.h"
#include "settings/widgets/ShortcutRow.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/SymbolButton.h"

#include "platform/AlertService.h"
#include "platform/Beep.h"

#include "support/BrowserWindows.h"
#include "support/ControlNames.h"
#include "support/TestSupport.h"

#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <set>

using namespace wf;
using wf::test::waitUntil;
using Binding = KeyboardShortcutBinding;

namespace {

// Bit flags, joined with | to form the modifiers of an expected binding; 0 stands for a key
// pressed alone.
constexpr int ctrl = Binding::control;
constexpr int shift = Binding::shift;
constexpr int alt = Binding::alt;

/// Grabs nothing for real: it records what is grabbed and refuses the chords it is told to.
class RecordingGrabber : public HotkeyGrabber
{
public:
    // Pairs of key code and modifiers that `grab` turns down, as if another program held them.
    std::set<std::pair<std::uint32_t, int>> refused;
    // The chords held at the moment, each with the id it was grabbed under.
    std::map<std::pair<std::uint32_t, int>, std::uint32_t> grabbed;

    std::optional<std::uint32_t> keycode(const QString &key) override
    {
        // Named keys such as "F2" or "Space" have no code here, so only chords on a single
        // character can be grabbed in these tests.
        if (key.size() != 1)
            return std::nullopt;
        // The character's own value serves as the key code, which lets `holds('w', …)` find a
        // chord without a keyboard layout.
        return key.at(0).unicode();
    }
    bool grab(std::uint32_t keycode, int modifiers, std::uint32_t id) override
    {
        // A refused chord leaves the map untouched, so `grabbed` holds successful grabs only.
        if (refused.contains({keycode, modifiers}))
            return false;
        grabbed[{keycode, modifiers}] = id;
        return true;
    }
    void ungrab(std::uint32_t keycode, int modifiers) override { grabbed.erase({keycode, modifiers}); }
    // `key` must have the case that the binding uses: lower case for letters, as in {"k", ctrl |
    // alt}.
    bool holds(char key, int modifiers) const { return grabbed.contains({std::uint32_t(key), modifiers}); }
};

class KeyboardSettingsTest : public wf::test::BrowserWindowsTest
{
protected:
    void SetUp() override
    {
        BrowserWindowsTest::SetUp();
        // Comes before the hotkeys are registered below, so that they are the default ones and not
        // those an earlier test left.
        ShortcutSettings::shared().resetForTesting();
        auto owned = std::make_unique<RecordingGrabber>();
        // The service takes over ownership in the next step; this plain pointer stays good until
        // the grabber is replaced again.
        grabber = owned.get();
        GlobalHotkeyService::shared().replaceGrabberForTesting(std::move(owned));
        GlobalHotkeyService::shared().isSuspended = false;
        // Puts the default global chords into the new, empty grabber. The suspension test counts
        // on finding the Drawer's chord there.
        GlobalHotkeyService::shared().registerAll();
        // Stands in for the person at each alert: it notes the title, checks that Cancel is button
        // 0 and presses the button whose index is in `answer`, so 1 confirms.
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            asked << alert.title;
            EXPECT_EQ(alert.buttons.value(0), QStringLiteral("Cancel")) << "Cancel comes first";
            EXPECT_EQ(alert.cancelButton, 0);
            return answer;
        });
        SettingsRouter::shared().setRequested(std::nullopt);
        root = qobject_cast<SettingsRoot *>(WindowOpener::openSettings(SettingsSection::keyboard));
        ASSERT_TRUE(root);
        // A QPointer turns null when TearDown deletes the window, so the list is not left with a
        // dangling entry.
        windows << QPointer<QWidget>(root.data());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
        root->activateWindow();
        // `press` sends keys to the widget with the focus, and there is none until the window is
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(root));
        page = qobject_cast<KeyboardSettings *>(root->page());
        ASSERT_TRUE(page);
    }
    void TearDown() override
    {
        // The window goes first, while the store and the grabber that its rows work with are still
        // in place. If SetUp stopped early the pointer is null, and deleting null does nothing.
        delete root.data();
        platform::AlertService::shared().setTestAnswerer({});
        // This destroys the recording grabber, so `grabber` must not be used from here on.
        GlobalHotkeyService::shared().replaceGrabberForTesting(nullptr);
        GlobalHotkeyService::shared().isSuspended = false;
        ShortcutSettings::shared().resetForTesting();
        // The base class comes last, in the reverse order of SetUp.
        BrowserWindowsTest::TearDown();
    }

    ShortcutSettings &store() { return ShortcutSettings::shared(); }

    /// The row of `command` as the page shows it now (rows are made again after each change).
    ShortcutRow *row(CommandID command) { return page->row(command); }

    /// Starts listening on the row of `command` as a click on its keycap would.
    ShortcutRow *listen(CommandID command)
    {
        ShortcutRow *shown = row(command);
        EXPECT_TRUE(shown);
        // A function that returns a value can't use ASSERT, so a missing row is reported above and
        // handed on as null.
        if (!shown)
            return nullptr;
        // `click()` runs the button's handler before it returns, which is why the phase can be
        // checked on the next line without a wait.
        static_cast<QAbstractButton *>(shown->trailingButton())->click();
        EXPECT_EQ(shown->phase(), ShortcutRow::Phase::recording);
        return shown;
    }

    /// A key press as the person makes it: to the widget with the keyboard focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        // Read again for each press, because the focus moves from the keycap to the capsule and on
        // to a button of the card. A sequence of presses follows it as real typing would.
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, key, modifiers);
    }

    /// Waits until the page has shown the store's latest change.
    bool settled(CommandID command, const QString &trailing)
    {
        // The row is looked up in each round and may be missing for a while, since the page makes
        // its rows again after a change. The text alone would not do: the row must also have
        // stopped recording.
        return waitUntil([&] {
            ShortcutRow *shown = row(command);
            return shown && shown->phase() == ShortcutRow::Phase::idle && shown->trailingText() == trailing;
        });
    }

    RecordingGrabber *grabber = nullptr;
    // Both window pointers turn null by themselves if the window is destroyed during a test.
    QPointer<SettingsRoot> root;
    QPointer<KeyboardSettings> page;
    QStringList asked;
    // Cancel unless a test says otherwise, so an alert that nobody expected changes nothing.
    int answer = 0;
};

} // namespace

TEST_F(KeyboardSettingsTest, RecordingShowsWhatAChordWouldDoBeforeKeepingIt)
{
    // One recording from start to end: the state before it, the keys pressed, and the phase, card
    // and pending chord they lead to. Empty texts are not checked.
    struct Case {
        const char *name;
        std::function<void(KeyboardSettingsTest &)> before; // with the row idle
        CommandID command;
        QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        ShortcutRow::Phase phase;
        ShortcutRow::Card card;
        std::optional<Binding> pending;
        QString headline;    // the card's first text
        QString explanation; // its second text, when checked
    };
    const auto none = Qt::KeyboardModifiers();
    // Two cases show how a conflict is settled. New Folder was moved to Ctrl+Alt+K, so losing that
    // chord sends it back to its default, Ctrl+Shift+N. New Window has Ctrl+N as its default, so
    // it has nothing to go back to and is left without a shortcut.
    const Case cases[] = {
        {"Escape while pending", {}, CommandID::newTab, {{Qt::Key_N, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier}, {Qt::Key_Escape, none}},
         ShortcutRow::Phase::idle, ShortcutRow::Card::none, std::nullopt, {}, {}},
        {"the current chord", {}, CommandID::newTab, {{Qt::Key_T, Qt::ControlModifier}}, ShortcutRow::Phase::idle,
         ShortcutRow::Card::none, std::nullopt, {}, {}},
        {"Return is recorded", {}, CommandID::newTab, {{Qt::Key_Return, none}}, ShortcutRow::Phase::pending,
         ShortcutRow::Card::conflict, Binding{"Return", 0}, "Return is already in use",
         "Use it here and Rename is left without a shortcut. You can give it another anytime."},
        {"Tab is recorded", {}, CommandID::newTab, {{Qt::Key_Tab, none}}, ShortcutRow::Phase::pending,
         ShortcutRow::Card::free, Binding{"Tab", 0}, "This combination is free", {}},
        {"Space is recorded", {}, CommandID::newTab, {{Qt::Key_Space, none}}, ShortcutRow::Phase::pending,
         ShortcutRow::Card::conflict, Binding{"Space", 0}, "Space is already in use", {}},
        {"Up is recorded", {}, CommandID::newTab, {{Qt::Key_Up, none}}, ShortcutRow::Phase::pending,
         ShortcutRow::Card::free, Binding{"Up", 0}, "This combination is free", {}},
        {"Shift+Delete is Delete with Shift", {}, CommandID::newTab, {{Qt::Key_Delete, Qt::ShiftModifier}},
         ShortcutRow::Phase::pending, ShortcutRow::Card::conflict, Binding{"Delete", shift}, "Shift+Delete is already in use", {}},
        {"a global chord without Ctrl beeps, then Ctrl+Alt+D is free", {}, CommandID::globalDrawer,
         {{Qt::Key_D, Qt::AltModifier | Qt::ShiftModifier}, {Qt::Key_D, Qt::ControlModifier | Qt::AltModifier}},
         ShortcutRow::Phase::pending, ShortcutRow::Card::free, Binding{"d", ctrl | alt}, "This combination is free", {}},
        {"an override whose default is free goes back to it",
         [](KeyboardSettingsTest &) { ShortcutSettings::shared().setBinding({"k", ctrl | alt}, CommandID::newFolder); }, CommandID::newTab,
         {{Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}}, ShortcutRow::Phase::pending, ShortcutRow::Card::conflict,
         Binding{"k", ctrl | alt}, "Ctrl+Alt+K is already in use", "Use it here and New Folder goes back to Ctrl+Shift+N."},
        {"another command's default is left without a shortcut", {}, CommandID::newTab, {{Qt::Key_N, Qt::ControlModifier}},
         ShortcutRow::Phase::pending, ShortcutRow::Card::conflict, Binding{"n", ctrl}, "Ctrl+N is already in use",
         "Use it here and New Window is left without a shortcut. You can give it another anytime."},
        {"a chord the desktop keeps is refused", {}, CommandID::newTab, {{Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier}},
         ShortcutRow::Phase::pending, ShortcutRow::Card::refused, Binding{"F2", ctrl | alt}, "Ctrl+Alt+F2 can't be used", {}},
        {"Quit's chord is refused", {}, CommandID::newTab, {{Qt::Key_Q, Qt::ControlModifier}}, ShortcutRow::Phase::pending,
         ShortcutRow::Card::refused, Binding{"q", ctrl}, "Ctrl+Q can't be used", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store().resetForTesting();
        if (c.before)
            c.before(*this);
        ASSERT_TRUE(waitUntil([&] { return row(c.command) != nullptr; }));
        // Taken after `before` has run, so an override made by the case itself belongs to the
        // starting state.
        const QHash<QString, Binding> overrides = store().overrides();
        const int beeps = platform::beepCount();
        ShortcutRow *shown = listen(c.command);
        ASSERT_TRUE(shown);
        // In the first case the chord makes the row pending and Escape then takes it back to idle.
        // In the global case the row keeps listening after the chord it turns down, so the second
        // one is still recorded.
        for (const auto &[key, modifiers] : c.keys)
            press(key, modifiers);
        EXPECT_EQ(shown->phase(), c.phase);
        EXPECT_EQ(shown->card(), c.card);
        EXPECT_EQ(shown->pending(), c.pending);
        // The global command appears in one case, where Alt+Shift+D lacks Ctrl and beeps once;
        // Ctrl+Alt+D after it is accepted silently. The other cases must not beep.
        EXPECT_EQ(platform::beepCount() - beeps, c.command == CommandID::globalDrawer ? 1 : 0);
        // `value()` gives an empty text when the card has fewer lines, so a missing card fails a
        // comparison instead of reading past the end.
        const QStringList texts = shown->cardTexts();
        if (!c.headline.isEmpty()) {
            EXPECT_EQ(texts.value(0), c.headline);
        }
        if (!c.explanation.isEmpty()) {
            EXPECT_EQ(texts.value(1), c.explanation);
        }
        // A refused chord can't be kept at all, so neither of the buttons that would store it may
        // exist.
        if (c.card == ShortcutRow::Card::refused) {
            EXPECT_FALSE(shown->cardButton(QStringLiteral("Save")));
            EXPECT_FALSE(shown->cardButton(QStringLiteral("Use it anyway")));
        }
        if (c.card == ShortcutRow::Card::free) {
            EXPECT_EQ(texts.value(1), QStringLiteral("Press [Backspace] to leave it unassigned, or [Esc] to exit."));
        }
        EXPECT_EQ(store().overrides(), overrides) << "nothing is kept before a decision";
        // Ends the recording before the next case resets the store. Nothing was stored up to here,
        // so `shown` is still the row on the page.
        shown->cancel();
    }
}

TEST_F(KeyboardSettingsTest, BackspaceAloneLeavesTheCommandWithoutAShortcut)
{
    listen(CommandID::newTab);
    press(Qt::Key_Backspace);
    // An empty binding is a choice of its own, "no shortcut". Backspace stores it at once, without
    // a card to confirm.
    EXPECT_EQ(store().binding(CommandID::newTab), Binding{});
    ASSERT_TRUE(settled(CommandID::newTab, QStringLiteral("Add shortcut")));
    // A second store reads the same defaults, which shows that the empty binding was written out.
    // Had the entry merely been removed, this one would come up with Ctrl+T again.
    ShortcutSettings reread(&defaults);
    EXPECT_EQ(reread.binding(CommandID::newTab), Binding{}) << "kept: the default does not come back";

    // With a modifier, Backspace is recorded as Delete.
    listen(CommandID::newWindow);
    press(Qt::Key_Backspace, Qt::ControlModifier);
    // Backspace pressed alone clears the shortcut; with Ctrl it is a chord like others and goes
    // under the name "Delete".
    EXPECT_EQ(row(CommandID::newWindow)->pending(), (Binding{"Delete", ctrl}));
}

TEST_F(KeyboardSettingsTest, UseItAnywayGivesTheOtherCommandWhatTheCardSaid)
{
    store().setBinding({"k", ctrl | alt}, CommandID::newFolder);
    // Waits for the page to show the override before a row is used, as the change makes it build
    // the rows again.
    ASSERT_TRUE(settled(CommandID::newFolder, QStringLiteral("Ctrl+Alt+K")));
    listen(CommandID::newTab);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    row(CommandID::newTab)->cardButton(QStringLiteral("Use it anyway"))->click();
    EXPECT_EQ(store().binding(CommandID::newTab), (Binding{"k", ctrl | alt}));
    // New Folder held Ctrl+Alt+K as an override, so giving it up uncovers the default.
    EXPECT_EQ(store().binding(CommandID::newFolder), (Binding{"n", ctrl | shift})) << "back on its default";
    ASSERT_TRUE(settled(CommandID::newTab, QStringLiteral("Ctrl+Alt+K")));

    // Now New Tab moves on from Ctrl+Alt+K to Ctrl+N. That is New Window's default, so this time
    // the other command ends up empty and shows "Add shortcut".
    listen(CommandID::newTab);
    press(Qt::Key_N, Qt::ControlModifier);
    row(CommandID::newTab)->cardButton(QStringLiteral("Use it anyway"))->click();
    ASSERT_TRUE(settled(CommandID::newWindow, QStringLiteral("Add shortcut")));
    EXPECT_EQ(row(CommandID::newTab)->trailingText(), QStringLiteral("Ctrl+N"));
}

TEST_F(KeyboardSettingsTest, TheKeyboardAloneKeepsANewShortcut)
{
    // Tab from the search field to New Tab's keycap.
    page->searchField()->setFocus(Qt::TabFocusReason);
    // The limit of 12 makes a broken tab order fail at the assertion below instead of looping for
    // ever.
    for (int i = 0; i < 12 && QApplication::focusWidget() != row(CommandID::newTab)->trailingButton(); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row(CommandID::newTab)->trailingButton());
    // Space presses the focused keycap. Recording starts as a result, so this Space is not itself
    // taken as the new shortcut.
    press(Qt::Key_Space);
    ASSERT_EQ(row(CommandID::newTab)->phase(), ShortcutRow::Phase::recording);
    EXPECT_EQ(QApplication::focusWidget(), row(CommandID::newTab)->capsule()) << "the capsule says it listens";
    press(Qt::Key_N, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(row(CommandID::newTab)->card(), ShortcutRow::Card::free);
    // A free chord takes nothing from another command, so the focus goes straight to Save and a
    // single Return keeps it.
    EXPECT_EQ(QApplication::focusWidget(), row(CommandID::newTab)->cardButton(QStringLiteral("Save")));
    press(Qt::Key_Return);
    EXPECT_EQ(store().binding(CommandID::newTab), (Binding{"n", ctrl | alt | shift}));
    ASSERT_TRUE(settled(CommandID::newTab, QStringLiteral("Ctrl+Alt+Shift+N")));
    // Saving replaces the row and with it the focused button. The focus has to move to the new
    // row's keycap, or the keyboard user would lose their place.
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row(CommandID::newTab)->trailingButton(); }))
        << "the keyboard stays on the row";

    // Again with a conflict: Tab to "Use it anyway", Return.
    press(Qt::Key_Space);
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(row(CommandID::newTab)->card(), ShortcutRow::Card::conflict);
    // In a conflict the focus starts on the harmless button, so a quick Return can't take the
    // chord away from New Window. It needs a Tab first.
    EXPECT_EQ(QApplication::focusWidget(), row(CommandID::newTab)->cardButton(QStringLiteral("Choose another key")));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), row(CommandID::newTab)->cardButton(QStringLiteral("Use it anyway")));
    press(Qt::Key_Return);
    EXPECT_EQ(store().binding(CommandID::newTab), (Binding{"n", ctrl}));
    EXPECT_EQ(store().binding(CommandID::newWindow), Binding{});
}

TEST_F(KeyboardSettingsTest, HotkeysAreSuspendedWhileARowListensAndComeBackAfter)
{
    const int everything = ctrl | alt | shift;
    ASSERT_TRUE(grabber->holds('w', everything)) << "the Drawer's default";
    listen(CommandID::globalDrawer);
    EXPECT_TRUE(GlobalHotkeyService::shared().isSuspended);
    // A chord that is still grabbed would set off its hotkey instead of reaching the row, so it
    // could not be recorded.
    EXPECT_TRUE(grabber->grabbed.empty()) << "nothing of ours is grabbed while listening";
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(row(CommandID::globalDrawer)->card(), ShortcutRow::Card::free);
    row(CommandID::globalDrawer)->cardButton(QStringLiteral("Save"))->click();
    // Saving ends the suspension and registers the stored chords again in the same step, so no
    // wait is needed before the checks that follow.
    EXPECT_FALSE(GlobalHotkeyService::shared().isSuspended);
    EXPECT_TRUE(grabber->holds('k', everything)) << "the new chord works from here";
    EXPECT_FALSE(grabber->holds('w', everything));
    ASSERT_TRUE(settled(CommandID::globalDrawer, QStringLiteral("Ctrl+Alt+Shift+K")));

    // A chord another program holds: the test grab while listening finds it taken.
    grabber->refused = {{std::uint32_t('m'), everything}};
    listen(CommandID::globalDrawer);
    press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(row(CommandID::globalDrawer)->card(), ShortcutRow::Card::refused);
    EXPECT_EQ(row(CommandID::globalDrawer)->cardTexts().value(1), QStringLiteral("Another program already uses Ctrl+Alt+Shift+M."));
    row(CommandID::globalDrawer)->cancel();

    // A second row starting ends the first; the suspension lasts until the second stops.
    ShortcutRow *first = listen(CommandID::newTab);
    ShortcutRow *second = listen(CommandID::newWindow);
    EXPECT_EQ(first->phase(), ShortcutRow::Phase::idle);
    // The first row's end must not lift a suspension that the second one needs, whichever of the
    // two steps runs first.
    EXPECT_TRUE(GlobalHotkeyService::shared().isSuspended) << "the second still listens";
    EXPECT_TRUE(grabber->grabbed.empty());
    press(Qt::Key_Escape);
    EXPECT_EQ(second->phase(), ShortcutRow::Phase::idle);
    EXPECT_FALSE(GlobalHotkeyService::shared().isSuspended);
    // Escape stored nothing, so the chord that comes back is the one saved at the start of this
    // test.
    EXPECT_TRUE(grabber->holds('k', everything)) << "the grabs are back";
    EXPECT_EQ(store().binding(CommandID::newTab), (Binding{"t", ctrl})) << "nothing stored";
}

TEST_F(KeyboardSettingsTest, NoShortcutOfTheAppFiresWhileARowListens)
{
    // A browser window is open as well, so the count has a starting value and the app's shortcuts
    // have a window to act from.
    WrenfoldWindow *browser = WindowOpener::openBrowser();
    windows << QPointer<QWidget>(browser);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    // Counts the browser windows among all top-level widgets; one more than before would mean that
    // New Window had fired.
    const auto browserCount = [] {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        return std::ranges::count_if(widgets, [](QWidget *w) { return qobject_cast<WrenfoldWindow *>(w) != nullptr; });
    };
    const auto before = browserCount();
    // Opening the browser window may have taken the activation, and the chord has to arrive while
    // the settings window is active.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    ShortcutRow *shown = listen(CommandID::newTab);
    // Through the shortcut map, as a real key press goes.
    QTest::keyClick(root, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(shown->pending(), (Binding{"n", ctrl})) << "the chord reached the row";
    EXPECT_EQ(browserCount(), before) << "New Window did not fire";
    shown->cancel();
    // Adds the browser windows now open to the list, including one that a shortcut opened when it
    // should not have.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<WrenfoldWindow *>(widget))
            windows << widget;
    }
}

TEST_F(KeyboardSettingsTest, SearchByTitleOrByPressingAChord)
{
    // Collects the titles across the groups in page order. A collapsed group adds none, as its
    // card has no rows then.
    const auto titles = [this] {
        QStringList shown;
        for (KeyboardGroupCard *card : page->groupCards()) {
            for (ShortcutRow *r : card->rows())
                shown << title(r->command());
        }
        return shown;
    };
    // `expected` is applied to each title shown. It checks that nothing wrong is listed, not that
    // the list is complete.
    struct Case {
        const char *name;
        std::function<void(KeyboardSettings &)> act;
        std::function<bool(const QString &title)> expected; // every shown title passes
        bool noMatch = false;
    };
    // Case makes no difference, and a single space is a search of its own: it is not trimmed away
    // but finds the titles that contain a space.
    const Case cases[] = {
        {"tab", [](KeyboardSettings &p) { p.setQuery(QStringLiteral("tab")); },
         [](const QString &t) { return t.contains(QStringLiteral("tab"), Qt::CaseInsensitive); }},
        {"TAB", [](KeyboardSettings &p) { p.setQuery(QStringLiteral("TAB")); },
         [](const QString &t) { return t.contains(QStringLiteral("tab"), Qt::CaseInsensitive); }},
        {"one space", [](KeyboardSettings &p) { p.setQuery(QStringLiteral(" ")); },
         [](const QString &t) { return t.contains(u' '); }},
        {"nothing matches", [](KeyboardSettings &p) { p.setQuery(QStringLiteral("no title has this")); },
         [](const QString &) { return false; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page->clearSearch();
        c.act(*page);
        EXPECT_TRUE(page->isFiltering());
        EXPECT_FALSE(page->standardCard()->isVisible()) << "no starting points while filtering";
        EXPECT_FALSE(page->functionKeySection());
        EXPECT_EQ(page->noMatch()->isVisible(), c.noMatch);
        const QStringList shown = titles();
        // The loop below passes on an empty list without checking anything, so this makes sure
        // there are titles whenever a match is expected.
        EXPECT_EQ(shown.isEmpty(), c.noMatch);
        for (const QString &t : shown)
            EXPECT_TRUE(c.expected(t)) << t.toStdString();
        for (KeyboardGroupCard *card : page->groupCards())
            EXPECT_FALSE(card->rows().isEmpty()) << "a group without a match is left out";
    }
    page->clearSearch();
    EXPECT_TRUE(page->standardCard()->isVisible());
    EXPECT_TRUE(page->functionKeySection());

    // Pressed F1 lists the commands on F1, F10, F11 and F12.
    store().setBinding({"F10", 0}, CommandID::newTab);
    // The pressed key is compared with the start of the displayed shortcut: "F10" begins with
    // "F1", while "Ctrl+F1" begins with "Ctrl" and stays out.
    store().setBinding({"F1", ctrl}, CommandID::newWindow);
    ASSERT_TRUE(settled(CommandID::newTab, QStringLiteral("F10")));
    // While armed, the page takes the next key press as the thing to search for. Nothing is being
    // recorded, so the global hotkeys may stay grabbed.
    page->arm();
    EXPECT_TRUE(page->isArmed());
    EXPECT_FALSE(GlobalHotkeyService::shared().isSuspended) << "arming leaves the hotkeys alone";
    // Escape gives up the search by key and is not taken as the key to look for.
    press(Qt::Key_Escape);
    EXPECT_FALSE(page->isArmed());
    EXPECT_FALSE(page->isFiltering());
    page->arm();
    press(Qt::Key_MediaPlay); // gives no binding: still armed
    EXPECT_TRUE(page->isArmed());
    press(Qt::Key_F1);
    // One usable key is enough: the page disarms itself and keeps the key as its filter.
    EXPECT_FALSE(page->isArmed());
    EXPECT_EQ(page->pressedFilter(), (Binding{"F1", 0}));
    EXPECT_EQ(page->header()->subtitle(), QStringLiteral("You pressed F1 — the actions that start with it."));
    // The button changes to a clearing symbol, and the text field makes way, since a pressed key
    // and a typed text are not shown together.
    EXPECT_EQ(page->searchButton()->symbol(), QStringLiteral("xmark.circle.fill"));
    EXPECT_FALSE(page->searchField()->isVisible());
    const QStringList pressed = titles();
    EXPECT_TRUE(pressed.contains(title(CommandID::newTab))) << "F10 starts with F1";
    EXPECT_FALSE(pressed.contains(title(CommandID::newWindow))) << "Ctrl+F1 does not";
    for (KeyboardGroupCard *card : page->groupCards()) {
        // Checks the whole result against the store, so a wrongly listed command is caught even if
        // it isn't one of the two named above.
        for (ShortcutRow *r : card->rows())
            EXPECT_TRUE(store().binding(r->command())->displayString().startsWith(QStringLiteral("F1")));
    }

    // A collapsed group stays collapsed while searching; its summary counts the matches only.
    page->clearSearch();
    page->toggleGroup(QStringLiteral("create"));
    page->setQuery(QStringLiteral("new"));
    // The card is looked up after the search was set, because a new search makes the cards again.
    KeyboardGroupCard *create = page->groupCard(QStringLiteral("create"));
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->rows().isEmpty());
    EXPECT_TRUE(create->header()->isCollapsed());
    int matching = 0;
    // The group under test has to be the first in the list. Commands without a counterpart on this
    // platform are not shown and so must not be counted; each match adds 1, since true counts as 1
    // in the sum.
    for (CommandID command : KeyboardGroup::all().first().commands)
        matching += hasCounterpartHere(command) && title(command).contains(QStringLiteral("new"), Qt::CaseInsensitive);
    EXPECT_TRUE(create->header()->summary().startsWith(QString::number(matching) + QStringLiteral(" shortcuts")))
        << create->header()->summary().toStdString();
}

TEST_F(KeyboardSettingsTest, MyWayLeavesEveryCommandUnassigned)
{
    // A store without overrides counts as the standard set, so that card is the checked one at
    // first.
    EXPECT_TRUE(page->standardCard()->isChecked());
    EXPECT_FALSE(page->myWayCard()->isChecked());
    // Leaving the standard shortcuts asks first, and button 1 confirms.
    answer = 1;
    page->myWayCard()->click();
    ASSERT_TRUE(waitUntil([&] { return page->myWayCard()->isChecked(); }));
    EXPECT_FALSE(page->standardCard()->isChecked());
    // The total and the unassigned count have to agree once everything is cleared. Both are fixed
    // numbers here, so adding a command to either group means changing them.
    const std::map<QString, QString> summaries{{"delete", "3 shortcuts · 3 unassigned"},
                                               {"view", "20 shortcuts · 20 unassigned"}};
    for (const auto &[id, summary] : summaries)
        EXPECT_EQ(page->groupCard(id)->header()->summary(), summary) << id.toStdString();

    store().setBinding({"t", ctrl}, CommandID::newTab);
    ASSERT_TRUE(settled(CommandID::newTab, QStringLiteral("Ctrl+T")));
    // One shortcut on top of an empty set is neither the standard nor blank, so no starting point
    // is marked.
    EXPECT_FALSE(page->standardCard()->isChecked());
    EXPECT_FALSE(page->myWayCard()->isChecked());
}

TEST_F(KeyboardSettingsTest, ThrowingChangesAwayAsksFirst)
{
    // An empty `question` stands for a click that has nothing to lose and must not ask. Such a
    // case never gets as far as `changed`, which is therefore left empty.
    struct Case {
        const char *name;
        std::function<void(ShortcutSettings &)> before;
        std::function<void(KeyboardSettings &)> click;
        QString question; // empty: nothing to lose, nothing asked
        std::function<bool(ShortcutSettings &)> changed;
    };
    const auto standard = [](KeyboardSettings &p) { p.standardCard()->click(); };
    const auto myWay = [](KeyboardSettings &p) { p.myWayCard()->click(); };
    const auto resetKeys = [](KeyboardSettings &p) { p.resetFunctionKeysButton()->click(); };
    const auto functionKeysOn = [](ShortcutSettings &s) { s.setFunctionKeysEnabled(true); };
    const Case cases[] = {
        {"Standard with an override", [](ShortcutSettings &s) { s.setBinding({"k", ctrl | alt}, CommandID::newTab); }, standard,
         "Use the standard shortcuts?", [](ShortcutSettings &s) { return s.overrides().isEmpty(); }},
        {"My Way with shortcuts", {}, myWay, "Start with no shortcuts?", [](ShortcutSettings &s) { return s.isBlank(); }},
        {"Reset Function Keys with a changed map",
         [](ShortcutSettings &s) {
             s.setFunctionKeysEnabled(true);
             // Taking F3 out makes the map differ from the standard one. Turning the keys on is
             // not enough for a question, as the last case shows.
             s.setFunctionKey(KeyboardShortcutBinding::SpecialKey::f3, std::nullopt);
         },
         resetKeys, "Reset the function keys?",
         [](ShortcutSettings &s) { return s.functionKeyMap() == ShortcutSettings::defaultFunctionKeyMap(); }},
        {"Standard with nothing changed", {}, standard, {}, {}},
        {"My Way when blank already", [](ShortcutSettings &s) { s.clearAll(); }, myWay, {}, {}},
        {"Reset Function Keys on the standard map", functionKeysOn, resetKeys, {}, {}},
    };
    for (const Case &c : cases) {
        // Both replies start from a fresh store, so the confirmed round can't benefit from what
        // the cancelled one left.
        for (const int reply : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (reply ? ", confirmed" : ", cancelled"));
            store().resetForTesting();
            if (c.before)
                c.before(store());
            ASSERT_TRUE(waitUntil([&] { return page->groupCards().size() == 8 && page->row(CommandID::newTab); }));
            // The reset button exists only while the function keys are on, so the two sides must
            // agree: off with no button, or on with one. Until then the page still shows the state
            // from before the reset.
            ASSERT_TRUE(waitUntil([&] { return page->functionKeySection() && (store().functionKeysEnabled() == (page->resetFunctionKeysButton() != nullptr)); }));
            asked.clear();
            answer = reply;
            // The version reveals any write to the store, even one that ends up with the same
            // shortcuts.
            const int version = store().version();
            c.click(*page);
            if (c.question.isEmpty()) {
                EXPECT_TRUE(asked.isEmpty());
                EXPECT_EQ(store().version(), version);
                continue;
            }
            // The alert comes up through the event loop after the click, so its title is waited
            // for.
            ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }));
            EXPECT_EQ(asked, QStringList{c.question});
            if (reply == 0) {
                EXPECT_EQ(store().version(), version) << "nothing changed";
            } else {
                // The change follows the reply and may come a little later, hence another wait.
                EXPECT_TRUE(waitUntil([&] { return c.changed(store()); }));
            }
        }
    }
}

TEST_F(KeyboardSettingsTest, FunctionKeyRowsFollowTheMap)
{
    EXPECT_TRUE(page->functionKeyRows().isEmpty()) << "only while the keys are on";
    page->functionKeysToggle()->click();
    EXPECT_TRUE(store().functionKeysEnabled());
    // The rows are built after the switch has stored its new value, so they are not there at once.
    ASSERT_TRUE(waitUntil([&] { return page->functionKeyRows().size() == 6; }));
    QStringList keys;
    for (FunctionKeyRow *r : page->functionKeyRows())
        keys << r->title();
    EXPECT_EQ(keys, (QStringList{"F3", "F5", "F6", "F7", "F8", "Tab"}));

    FunctionKeyRow *f3 = page->functionKeyRows().first();
    QComboBox *picker = f3->picker();
    EXPECT_EQ(picker->currentText(), title(CommandID::quickLook));
    // -1 is what findText gives for a text that is not in the list.
    EXPECT_EQ(picker->findText(title(CommandID::airDrop)), -1) << "no counterpart here";
    EXPECT_EQ(picker->itemText(0), QStringLiteral("Off"));
    // QComboBox sends `activated` when a person picks an item, but not when code changes the
    // index. Sending it by hand therefore stands in for the pick; index 0 is "Off".
    Q_EMIT picker->activated(0);
    EXPECT_FALSE(store().functionKeyMap().contains(KeyboardShortcutBinding::SpecialKey::f3)) << "Off removes the entry";

    // F3 has left the map, yet its row stays with "Off" chosen, so the count is still six and F5
    // and F6 keep their places at 1 and 2.
    ASSERT_TRUE(waitUntil([&] { return page->functionKeyRows().size() == 6; }));
    QComboBox *f5 = page->functionKeyRows().at(1)->picker();
    QComboBox *f6 = page->functionKeyRows().at(2)->picker();
    Q_EMIT f5->activated(f5->findText(title(CommandID::newFolder)));
    ASSERT_TRUE(waitUntil([&] { return page->functionKeyRows().size() == 6; }));
    // Storing the choice for F5 makes the rows again, so the picker fetched above may be gone and
    // F6's is looked up anew.
    f6 = page->functionKeyRows().at(2)->picker();
    Q_EMIT f6->activated(f6->findText(title(CommandID::newFolder)));
    EXPECT_EQ(store().functionKeyMap().at(KeyboardShortcutBinding::SpecialKey::f5), CommandID::newFolder);
    // A command may sit on several function keys: giving New Folder to F6 does not take it away
    // from F5.
    EXPECT_EQ(store().functionKeyMap().at(KeyboardShortcutBinding::SpecialKey::f6), CommandID::newFolder) << "two keys, one command";
}

TEST_F(KeyboardSettingsTest, EveryControlIsNamedIdleAndWithEachCard)
{
    installControlAccessibility();
    // The number returned is how many controls were checked; the lower bound keeps a page that is
    // half built from passing.
    EXPECT_GT(wf::test::expectEveryControlNamed(page), 80);
    ShortcutRow *shown = row(CommandID::newTab);
    QAccessibleInterface *keycap = QAccessible::queryAccessibleInterface(shown->trailingButton());
    // The command is the name and its chord the description, so a screen reader says what the
    // keycap is for before how it is set.
    EXPECT_EQ(keycap->text(QAccessible::Name), QStringLiteral("New Tab"));
    EXPECT_EQ(keycap->text(QAccessible::Description), QStringLiteral("Ctrl+T"));
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(page->groupCard(QStringLiteral("create"))->header());
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_TRUE(header->state().expanded);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(page->standardCard())->state().checkable);

    // The three chords lead to the three kinds of card, whose buttons differ and so need checking
    // one by one.
    const QList<std::pair<Qt::Key, Qt::KeyboardModifiers>> chords{
        {Qt::Key_N, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier}, // free
        {Qt::Key_N, Qt::ControlModifier},                                       // in use
        {Qt::Key_Q, Qt::ControlModifier}};                                      // refused
    for (const auto &[key, modifiers] : chords) {
        // Each round starts from an idle row, which the `cancel()` at its end takes care of.
        shown = listen(CommandID::newTab);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(shown->capsule())->text(QAccessible::Name),
                  QStringLiteral("Listening to the keyboard"));
        press(key, modifiers);
        EXPECT_EQ(shown->phase(), ShortcutRow::Phase::pending);
        wf::test::expectEveryControlNamed(shown);
        shown->cancel();
    }
}

TEST_F(KeyboardSettingsTest, WithoutGlobalShortcutsTheFromAnyAppCardSaysWhy)
{
    // With a grabber in place there is nothing to explain, so the note must be missing; otherwise
    // finding it later would prove nothing.
    EXPECT_FALSE(page->groupCard(QStringLiteral("global"))->findChild<QLabel *>(QStringLiteral("hotkeysUnavailable")));
    GlobalHotkeyService::shared().replaceGrabberForTesting(nullptr);
    // The service has just destroyed the grabber, so the fixture's pointer to it is cleared.
    grabber = nullptr;
    page->setQuery(QStringLiteral("a")); // any change of the search shows the cards afresh
    page->clearSearch();
    // The search made the cards again, so this one is fetched anew and not kept from the start of
    // the test.
    auto *note = page->groupCard(QStringLiteral("global"))->findChild<QLabel *>(QStringLiteral("hotkeysUnavailable"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), GlobalHotkeyService::unavailableText());
}
