/*
 * Checks the action that stands for one command: its title, its enabled state, the chords it
 * answers to and the command it hands to its handler. The first four tests build actions without a
 * window, change a rule or the shared ShortcutSettings, and read the action back. The last two
 * form a pair: one starts the other in a child run under Xvfb, marked by an environment variable,
 * where xdotool sends key events to a window carrying the actions. Bindings are process-wide
 * state, so the fixture resets them around each test.
 */
#include "app/CommandButton.h"
#include "settings/ShortcutSettings.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace wf;

namespace {

constexpr int ctrl = KeyboardShortcutBinding::control, alt = KeyboardShortcutBinding::alt,
              shift = KeyboardShortcutBinding::shift;

// PortableText keeps the strings independent of the user's language. The order of shortcuts() is
// kept, so a comparison also checks which chord comes first.
QStringList portable(const QAction &action)
{
    QStringList texts;
    for (const QKeySequence &sequence : action.shortcuts())
        texts.append(sequence.toString(QKeySequence::PortableText));
    return texts;
}

class CommandButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { ShortcutSettings::shared().resetForTesting(); }
    void TearDown() override { ShortcutSettings::shared().resetForTesting(); }
};

} // namespace

TEST_F(CommandButtonTest, TitleEnabledStateAndTriggering)
{
    // Declared before the buttons so that it is destroyed after them.
    QObject owner;
    QList<CommandID> performed;
    // Captured by reference below, so flipping it changes what the rule answers without building a
    // new button.
    bool enabled = false;
    CommandButton button(CommandID::closeTab, [&](CommandID c) { performed.append(c); },
                         [&](CommandID) { return enabled; }, &owner);
    EXPECT_EQ(button.text(), QStringLiteral("Close Tab"));
    EXPECT_EQ(button.shortcutContext(), Qt::WindowShortcut);
    EXPECT_FALSE(button.isEnabled());
    button.trigger();
    EXPECT_TRUE(performed.isEmpty()) << "a disabled item performs nothing";

    enabled = true;
    // Nothing tells the button that a local bool has changed, so it has to be asked to read its
    // rule again.
    button.refresh();
    EXPECT_TRUE(button.isEnabled());
    button.trigger();
    EXPECT_EQ(performed, QList<CommandID>{CommandID::closeTab});

    // Empty functions are allowed: without a rule the item is enabled, and the last argument
    // replaces the command's own title.
    CommandButton renamed(CommandID::togglePreview, {}, {}, &owner, QStringLiteral("Hide Preview"));
    EXPECT_EQ(renamed.text(), QStringLiteral("Hide Preview"));
    EXPECT_TRUE(renamed.isEnabled());
}

TEST_F(CommandButtonTest, OnlyBindingsWithCtrlBecomeAccelerators)
{
    struct Case {
        CommandID command;
        QStringList expected;
    } cases[] = {
        {CommandID::newWindow, {"Ctrl+N"}},
        {CommandID::moveToTrash, {"Ctrl+Backspace", "Ctrl+Del"}},
        {CommandID::toggleHiddenFiles, {"Ctrl+Shift+.", "Ctrl+H"}}, // and the habit chord
        {CommandID::quickLook, {}},         // Space alone
        {CommandID::rename, {}},            // Return alone
        {CommandID::deleteImmediately, {}}, // Shift+Delete: the file views' key handling
        {CommandID::newFile, {}},           // no default
    };
    QObject owner;
    for (const Case &c : cases) {
        const CommandButton button(c.command, {}, {}, &owner);
        EXPECT_EQ(portable(button), c.expected) << rawValue(c.command).toStdString();
    }
}

TEST_F(CommandButtonTest, ChangedShortcutSettingsReachTheItemAtOnce)
{
    ShortcutSettings &settings = ShortcutSettings::shared();
    QObject owner;
    const CommandButton newTab(CommandID::newTab, {}, {}, &owner);
    const CommandButton newWindow(CommandID::newWindow, {}, {}, &owner);
    // Reads the version at each call, so the expected name moves along with every setBinding, as
    // in "file.newTab#" followed by the current number.
    const auto identity = [&](const char *id) {
        return QString::fromUtf8(id) + QLatin1Char('#') + QString::number(settings.version());
    };
    EXPECT_EQ(newTab.objectName(), identity("file.newTab"));

    // The buttons are const and refresh() is not called here, so the new chord must reach them
    // from the settings themselves.
    settings.setBinding({"t", ctrl | alt | shift}, CommandID::newTab);
    EXPECT_EQ(portable(newTab), QStringList{"Ctrl+Alt+Shift+T"});
    EXPECT_EQ(newTab.objectName(), identity("file.newTab"));
    EXPECT_EQ(newWindow.objectName(), identity("file.newWindow")) << "every item is renewed";
    EXPECT_EQ(portable(newWindow), QStringList{"Ctrl+N"});

    settings.setBinding({"t", alt}, CommandID::newTab);
    EXPECT_EQ(portable(newTab), QStringList{}) << "a chord without Ctrl is no accelerator";

    settings.setBinding(*defaultShortcut(CommandID::newTab), CommandID::newTab);
    EXPECT_EQ(portable(newTab), QStringList{"Ctrl+T"});
    EXPECT_EQ(newTab.objectName(), identity("file.newTab"));
}

TEST_F(CommandButtonTest, AMenuBarsRulesDecideUntilItHandsThemBack)
{
    ShortcutSettings &settings = ShortcutSettings::shared();
    QObject owner;
    bool ownRule = false;
    CommandButton newTab(CommandID::newTab, {}, [&](CommandID) { return ownRule; }, &owner);
    ownRule = true;
    // Captured by reference, so a later change to the list is what the bar's rule returns at the
    // next refresh.
    QList<QKeySequence> given{QKeySequence(QStringLiteral("Ctrl+Alt+J"))};
    newTab.setRules([](CommandID) { return false; }, [&](CommandID) { return given; });
    EXPECT_FALSE(newTab.isEnabled());
    EXPECT_EQ(portable(newTab), QStringList{"Ctrl+Alt+J"});

    // The item keeps the bar's chords through a settings change and its own refreshes.
    settings.setBinding({"t", ctrl | shift}, CommandID::newTab);
    EXPECT_EQ(portable(newTab), QStringList{"Ctrl+Alt+J"});
    // An empty list from the bar counts as an answer. The item then has no chord at all and does
    // not fall back to its binding, Ctrl+Shift+T.
    given.clear();
    newTab.refresh();
    EXPECT_EQ(portable(newTab), QStringList{}) << "an earlier item holds the chord";

    ownRule = false;
    // Empty functions hand the item back. The binding set while the bar was in charge now shows,
    // so it was not lost in between.
    newTab.setRules({}, {});
    EXPECT_FALSE(newTab.isEnabled()) << "its creator's rule again";
    EXPECT_EQ(portable(newTab), QStringList{"Ctrl+Shift+T"}) << "its binding in force again";
}

// ---- Real keys: X events through an X server, as a person types them ------------------------

namespace {

// Its presence alone, not its value, tells the child run from the parent run.
const char kChildVariable[] = "WF_REAL_KEYS_CHILD";

/// Types one chord with xdotool into the focused window.
void type(const char *chord)
{
    // Blocks until xdotool ends, but the key events are handled later by the event loop, so
    // callers have to wait for the effect. A failed start is not reported here and shows up as a
    // chord without effect.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(chord)});
}

} // namespace

TEST_F(CommandButtonTest, RealKeysReachTheirItemsUnderX)
{
    // Keeps the child from starting a child of its own.
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();

    // The filter names the next test by its full name, so the two must be renamed together.
    test::expectPassesUnderXvfb(kChildVariable, QStringLiteral("CommandButtonTest.RealKeysChild"));
}

TEST_F(CommandButtonTest, RealKeysChild)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs under Xvfb, started by RealKeysReachTheirItemsUnderX";
    // Another platform plugin would not receive the X events that xdotool sends.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *fileView = new QWidget; // stands for a file view: takes focus, keeps no keys
    fileView->setFocusPolicy(Qt::StrongFocus);
    fileView->setMinimumSize(200, 100);
    auto *field = new QLineEdit(QStringLiteral("hello"));
    layout->addWidget(fileView);
    layout->addWidget(field);

    QList<CommandID> performed;
    // A window shortcut works only through a widget that carries the action, hence addAction as
    // well as the parent.
    for (CommandID command : {CommandID::newWindow, CommandID::newFolderWithSelection, CommandID::toggleHiddenFiles,
                              CommandID::paneCount2, CommandID::selectAll})
        window.addAction(new CommandButton(command, [&](CommandID c) { performed.append(c); }, {}, &window));

    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    fileView->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return fileView->hasFocus(); }));

    const auto expectAfter = [&](const char *chord, CommandID command) {
        // Cleared for each chord so that the comparison sees this chord's commands and nothing
        // from the one before.
        performed.clear();
        type(chord);
        EXPECT_TRUE(test::waitUntil([&] { return !performed.isEmpty(); }, 3000)) << chord;
        EXPECT_EQ(performed, QList<CommandID>{command}) << chord;
    };

    expectAfter("ctrl+n", CommandID::newWindow);
    expectAfter("ctrl+alt+n", CommandID::newFolderWithSelection);
    // On a US layout Shift turns the period into another symbol, yet the chord must still match
    // the binding written as Ctrl+Shift+.
    expectAfter("ctrl+shift+period", CommandID::toggleHiddenFiles);
    expectAfter("ctrl+shift+2", CommandID::paneCount2);
    expectAfter("ctrl+a", CommandID::selectAll);

    ShortcutSettings::shared().setBinding({"n", ctrl | alt | shift}, CommandID::newWindow);
    performed.clear();
    type("ctrl+n"); // answered by nothing now; the next chord shows it was read
    expectAfter("ctrl+alt+shift+n", CommandID::newWindow);

    // A focused text field keeps Ctrl+A.
    field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    // Starts without a selection, so that "hello" being selected afterwards is the work of the
    // typed chord.
    field->deselect();
    performed.clear();
    type("ctrl+a");
    EXPECT_TRUE(test::waitUntil([&] { return field->selectedText() == QStringLiteral("hello"); }, 3000));
    EXPECT_TRUE(performed.isEmpty());
}
