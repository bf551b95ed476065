/*
 * Checks on a real X server that a shortcut row can record a chord which is normally grabbed
 * globally, and that the grab returns afterwards. The first test launches the second in a child
 * process under Xvfb, and an environment variable tells the two runs apart. The child registers
 * the hotkeys, opens the keyboard settings, and types the chord with xdotool twice: first while
 * the row listens, then after it cancels. Both presses depend on the shared hotkey, drawer and
 * shortcut services.
 */
#include "app/GlobalHotkeyService.h"
#include "app/widgets/WindowOpener.h"
#include "drawer/DrawerService.h"
#include "settings/SettingsRouter.h"
#include "settings/ShortcutSettings.h"
#include "settings/widgets/KeyboardSettings.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/ShortcutRow.h"

#include "platform/DefaultsStore.h"

#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

using namespace wf;

namespace {

constexpr const char *kChildVariable = "WF_KEYBOARD_SETTINGS_X_CHILD";

// A failed ASSERT returns from this helper alone, so the calling test carries on to its next wait
// and fails there as well.
void xdotool(const QStringList &args)
{
    const test::ProcessResult result = test::run(QStringLiteral("xdotool"), args);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
}

} // namespace

// The variable is set in the child, so the skip stops a child process that runs this test from
// starting another one.
TEST(KeyboardSettingsUnderX, AListeningRowTakesAGlobalChordAndGivesItBack)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    test::expectPassesUnderXvfb(kChildVariable, QStringLiteral("KeyboardSettingsUnderX.Child"), QStringLiteral("1200x900x24"));
}

TEST(KeyboardSettingsUnderX, Child)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs under Xvfb, started by AListeningRowTakesAGlobalChordAndGivesItBack";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::ScopedEnvironment env;
    env.unset("XDG_SESSION_TYPE"); // the grabber is made only outside Wayland
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    ShortcutSettings::shared().resetForTesting();

    GlobalHotkeyService &hotkeys = GlobalHotkeyService::shared();
    ASSERT_TRUE(hotkeys.isAvailable());
    hotkeys.registerAll();
    ASSERT_TRUE(hotkeys.installedHandle(CommandID::globalDrawer)) << "Ctrl+Alt+Shift+W is grabbed";

    QPointer<QWidget> window = WindowOpener::openSettings(SettingsSection::keyboard);
    ASSERT_TRUE(window);
    // xdotool is given no window, so its keys go to whatever has the focus; the window has to be
    // active before the chord is typed.
    window->activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }, 10000));
    auto *page = qobject_cast<KeyboardSettings *>(static_cast<SettingsRoot *>(window.data())->page());
    ASSERT_TRUE(page);

    ShortcutRow *row = page->row(CommandID::newTab);
    static_cast<QAbstractButton *>(row->trailingButton())->click();
    ASSERT_EQ(row->phase(), ShortcutRow::Phase::recording);
    EXPECT_FALSE(hotkeys.installedHandle(CommandID::globalDrawer)) << "suspended while listening";

    // With the grab suspended, the chord reaches the row as an ordinary key press. Delivery is
    // asynchronous, hence the wait for the pending phase.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+w")});
    ASSERT_TRUE(test::waitUntil([&] { return row->phase() == ShortcutRow::Phase::pending; }, 10000));
    const KeyboardShortcutBinding drawerChord{"w", KeyboardShortcutBinding::control | KeyboardShortcutBinding::alt |
                                                       KeyboardShortcutBinding::shift};
    EXPECT_EQ(row->pending(), drawerChord);
    EXPECT_EQ(row->card(), ShortcutRow::Card::conflict) << "the Drawer holds it";
    EXPECT_FALSE(DrawerService::shared().isOpen());

    // Cancelling must restore the grab before it returns, since the next line checks the handle
    // without waiting. The same chord then opens the Drawer instead of reaching the row.
    row->cancel();
    EXPECT_TRUE(hotkeys.installedHandle(CommandID::globalDrawer)) << "grabbed again";
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+w")});
    EXPECT_TRUE(test::waitUntil([] { return DrawerService::shared().isOpen(); }, 10000));
    if (DrawerService::shared().isOpen())
        DrawerService::shared().close();
    delete window.data();
    ShortcutSettings::shared().resetForTesting();
    // The store is a local of this test, so the shared pointer is cleared here, after the reset.
    platform::DefaultsStore::setShared(nullptr);
}
