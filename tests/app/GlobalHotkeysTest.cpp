#include "app/GlobalHotkeyService.h"
#include "app/X11HotkeyGrabber.h"
#include "browser/WindowRegistry.h"
#include "drawer/DrawerService.h"
#include "operations/Downloads.h"
#include "platform/UserFolders.h"
#include "platform/DefaultsStore.h"
#include "platform/RecordedCalls.h"
#include "settings/ShortcutSettings.h"

#include "support/RecordingDrawerWindows.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "support/XvfbChild.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <set>

using namespace wf;

namespace {

constexpr int ctrl = KeyboardShortcutBinding::control, shift = KeyboardShortcutBinding::shift,
              alt = KeyboardShortcutBinding::alt;
constexpr int defaults = ctrl | shift | alt;

/// Grabs in memory: every call counted, chords it is told to refuse refused.
class FakeGrabber : public HotkeyGrabber
{
public:
    int calls = 0;
    std::set<std::pair<std::uint32_t, int>> refused;
    std::map<std::pair<std::uint32_t, int>, std::uint32_t> grabbed; ///< chord → id
    std::map<QString, std::uint32_t> moved; ///< keys a new layout put elsewhere

    std::optional<std::uint32_t> keycode(const QString &key) override
    {
        ++calls;
        if (moved.contains(key))
            return moved.at(key);
        for (int n = 1; n <= 12; ++n) {
            if (key == QLatin1Char('F') + QString::number(n))
                return 1000 + n;
        }
        if (key.size() != 1)
            return std::nullopt;
        return key.at(0).unicode();
    }
    bool grab(std::uint32_t keycode, int modifiers, std::uint32_t id) override
    {
        ++calls;
        if (refused.contains({keycode, modifiers}))
            return false;
        grabbed[{keycode, modifiers}] = id;
        return true;
    }
    void ungrab(std::uint32_t keycode, int modifiers) override
    {
        ++calls;
        grabbed.erase({keycode, modifiers});
    }
};

std::pair<std::uint32_t, int> chord(char key, int modifiers) { return {std::uint32_t(key), modifiers}; }

class GlobalHotkeysTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore older;

    /// Settings in which `binding` was stored for `command` by an older or hand-edited file:
    /// such a chord can no longer be assigned, but a stored one is kept.
    void loadStored(CommandID command, const KeyboardShortcutBinding &binding)
    {
        older.setData(QString::fromLatin1(ShortcutSettings::kOverridesKey),
                      QJsonDocument(QJsonObject{{rawValue(command), binding.toJson()}}).toJson());
        platform::DefaultsStore::setShared(&older);
    }

    void SetUp() override
    {
        ShortcutSettings::shared().resetForTesting();
        WindowOpenerBridge::shared().resetForTesting();
        DrawerService::resetSharedForTesting();
        platform::RecordedCalls::takeForTesting();
    }
    void TearDown() override
    {
        platform::DefaultsStore::setShared(nullptr);
        ShortcutSettings::shared().resetForTesting();
        WindowOpenerBridge::shared().resetForTesting();
        DrawerService::resetSharedForTesting();
    }
};

} // namespace

// Each case starts from a fresh service over the defaults, changes the settings, and shows what
// is grabbed after one more registerAll() and how many calls that made.
TEST_F(GlobalHotkeysTest, RegistrationFollowsTheShortcutsInForce)
{
    using Grabs = std::map<std::pair<std::uint32_t, int>, std::uint32_t>;
    struct Case {
        const char *name;
        std::function<void(GlobalHotkeyService &, FakeGrabber &)> change;
        Grabs grabsAfter;
        int callsAfter; ///< calls of the second registerAll() alone
    };
    const Grabs initial{{chord('e', defaults), 1}, {chord('j', defaults), 2}, {chord('w', defaults), 3}};
    const Case cases[] = {
        {"nothing changed: no calls at all", [](auto &, auto &) {}, initial, 0},
        {"an override cleared unregisters",
         [](auto &, auto &) { ShortcutSettings::shared().clearBinding(CommandID::globalNewWindow); },
         {{chord('j', defaults), 2}, {chord('w', defaults), 3}}, 1},
        {"a stored Shift+Alt+K is not registered",
         [this](auto &, auto &) { loadStored(CommandID::globalDrawer, {"k", shift | alt}); },
         {{chord('e', defaults), 1}, {chord('j', defaults), 2}}, 1},
        {"Ctrl+F5 is registered by the F5 key",
         [](auto &, auto &) { ShortcutSettings::shared().setBinding({"F5", ctrl}, CommandID::globalDrawer); },
         {{chord('e', defaults), 1}, {chord('j', defaults), 2}, {{1005, ctrl}, 4}}, 3},
        {"a stored Ctrl+Space is not registered",
         [this](auto &, auto &) { loadStored(CommandID::globalDrawer, {"Space", ctrl}); },
         {{chord('e', defaults), 1}, {chord('j', defaults), 2}}, 1},
        {"an override wins over the default",
         [](auto &, auto &) { ShortcutSettings::shared().setBinding({"d", ctrl}, CommandID::globalRevealDownload); },
         {{chord('e', defaults), 1}, {chord('d', ctrl), 4}, {chord('w', defaults), 3}}, 3},
        {"suspended: nothing is grabbed",
         [](GlobalHotkeyService &service, auto &) { service.isSuspended = true; }, {}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::DefaultsStore::setShared(nullptr);
        ShortcutSettings::shared().resetForTesting();
        auto owned = std::make_unique<FakeGrabber>();
        FakeGrabber &grabber = *owned;
        GlobalHotkeyService service(std::move(owned));
        ASSERT_TRUE(service.isAvailable());
        service.registerAll();
        EXPECT_EQ(grabber.grabbed, initial);
        EXPECT_EQ(grabber.calls, 6); // a lookup and a grab each

        c.change(service, grabber);
        grabber.calls = 0;
        service.registerAll();
        EXPECT_EQ(grabber.grabbed, c.grabsAfter);
        EXPECT_EQ(grabber.calls, c.callsAfter);
    }
}

TEST_F(GlobalHotkeysTest, ReRegistrationsGetFreshIdsAndRefusalsAreRetried)
{
    auto owned = std::make_unique<FakeGrabber>();
    FakeGrabber &grabber = *owned;
    GlobalHotkeyService service(std::move(owned));

    // Refused: nothing kept, the id used up, tried again next time.
    grabber.refused.insert(chord('e', defaults));
    service.registerAll();
    EXPECT_FALSE(service.installedHandle(CommandID::globalNewWindow));
    EXPECT_EQ(service.installedHandle(CommandID::globalRevealDownload), GlobalHotkeyService::Handle{2});
    grabber.refused.clear();
    service.registerAll();
    EXPECT_EQ(service.installedHandle(CommandID::globalNewWindow), GlobalHotkeyService::Handle{4});

    // Cleared, then restored: a new id.
    ShortcutSettings::shared().clearBinding(CommandID::globalNewWindow);
    service.registerAll();
    EXPECT_FALSE(service.installedHandle(CommandID::globalNewWindow));
    ShortcutSettings::shared().setBinding(*defaultShortcut(CommandID::globalNewWindow), CommandID::globalNewWindow);
    service.registerAll();
    EXPECT_EQ(service.installedHandle(CommandID::globalNewWindow), GlobalHotkeyService::Handle{5});

    // Suspended, then resumed: every command comes back, each with a new id.
    service.isSuspended = true;
    service.registerAll();
    EXPECT_TRUE(grabber.grabbed.empty());
    service.isSuspended = false;
    service.registerAll();
    EXPECT_EQ(grabber.grabbed, (std::map<std::pair<std::uint32_t, int>, std::uint32_t>{
                                   {chord('e', defaults), 6}, {chord('j', defaults), 7}, {chord('w', defaults), 8}}));

    // A new layout: only the key that moved is grabbed again, under a new id.
    grabber.moved[QStringLiteral("j")] = 500;
    grabber.layoutChanged();
    EXPECT_EQ(grabber.grabbed, (std::map<std::pair<std::uint32_t, int>, std::uint32_t>{
                                   {chord('e', defaults), 6}, {{500, defaults}, 9}, {chord('w', defaults), 8}}));

    // A press of an unregistered id does nothing; a registered one runs its command later.
    int opened = 0;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl>) { ++opened; });
    grabber.pressed(5);
    EXPECT_EQ(opened, 0);
    grabber.pressed(6);
    EXPECT_EQ(opened, 1);
}

TEST_F(GlobalHotkeysTest, OffscreenThereAreNoGlobalHotkeys)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(X11HotkeyGrabber::makeIfAvailable());
    GlobalHotkeyService &service = GlobalHotkeyService::shared();
    EXPECT_FALSE(service.isAvailable());
    service.registerAll();
    EXPECT_FALSE(service.installedHandle(CommandID::globalNewWindow));
    EXPECT_TRUE(GlobalHotkeyService::unavailableText().contains(QStringLiteral("wrenfold --command global.newWindow")));
}

TEST_F(GlobalHotkeysTest, WhatEachCommandDoes)
{
    test::TempTree tree;
    test::ScopedEnvironment env;
    env.set("XDG_CONFIG_HOME", tree("config"));
    tree.file(QStringLiteral("config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"" + tree("Downloads").toUtf8() + "\"\n");
    tree.dir(QStringLiteral("Downloads"));
    GlobalHotkeyService service(nullptr);

    // The newest download is looked for on the pool; its window opens a turn later.
    auto revealDownload = [&service] {
        service.perform(CommandID::globalRevealDownload);
        test::drainPools();
        QCoreApplication::processEvents();
    };

    // No window shown yet in the run: nothing opens.
    service.perform(CommandID::globalNewWindow);
    revealDownload();
    EXPECT_FALSE(WindowOpenerBridge::shared().pendingReveal());

    QList<std::optional<QUrl>> opened;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) { opened.append(folder); });
    service.perform(CommandID::globalNewWindow);
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{std::nullopt}));

    // An empty Downloads folder opens in a window of its own.
    opened.clear();
    revealDownload();
    EXPECT_EQ(opened, (QList<std::optional<QUrl>>{QUrl::fromLocalFile(tree("Downloads"))}));

    // The newest item is selected in a window on its folder.
    opened.clear();
    const QString report = tree.file(QStringLiteral("Downloads/report.pdf"), "pdf");
    revealDownload();
    EXPECT_EQ(WindowOpenerBridge::shared().pendingReveal(), QUrl::fromLocalFile(report));
    EXPECT_EQ(opened.size(), 1);

    // The Drawer toggles: its panel slides in, taking the keyboard, and out again.
    test::RecordingDrawerWindows windows;
    DrawerService::installWindows(&windows);
    const auto uninstall = qScopeGuard([] { DrawerService::installWindows(nullptr); });
    service.perform(CommandID::globalDrawer);
    EXPECT_TRUE(DrawerService::shared().isOpen());
    service.perform(CommandID::globalDrawer);
    EXPECT_FALSE(DrawerService::shared().isOpen());
    const QStringList calls = windows.take();
    ASSERT_EQ(calls.size(), 3) << qPrintable(calls.join(u'|'));
    EXPECT_EQ(calls.at(0), QStringLiteral("hideHint"));
    EXPECT_TRUE(calls.at(1).startsWith(u"showPanel") && calls.at(1).endsWith(u" key")) << qPrintable(calls.at(1));
    EXPECT_EQ(calls.at(2), QStringLiteral("slideOut"));

    // Any other command does nothing.
    opened.clear();
    service.perform(CommandID::newWindow);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(GlobalHotkeysTest, LatestDownloadIsTheLastMovedInAndFinished)
{
    test::TempTree tree;
    test::ScopedEnvironment env;
    env.set("XDG_CONFIG_HOME", tree("config"));
    tree.file(QStringLiteral("config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"" + tree("Downloads").toUtf8() + "\"\n");

    // Missing, then empty: none.
    EXPECT_FALSE(platform::downloadsFolderURL());
    EXPECT_FALSE(latestDownload());
    tree.dir(QStringLiteral("Downloads"));
    EXPECT_EQ(platform::downloadsFolderURL(), QUrl::fromLocalFile(tree("Downloads")));
    EXPECT_FALSE(latestDownload());

    // Files made elsewhere long ago and moved in one after another: the last moved in wins,
    // whatever their modification times say.
    const QStringList names{QStringLiteral("b.zip"), QStringLiteral("a.iso"), QStringLiteral("c.txt")};
    for (const QString &name : names) {
        const QString made = tree.file(QStringLiteral("staging/") + name, "x");
        ASSERT_EQ(test::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2001-01-01"), made}).exitCode, 0);
        ASSERT_TRUE(QFile::rename(made, tree(QStringLiteral("Downloads/") + name)));
        EXPECT_EQ(latestDownload(), QUrl::fromLocalFile(tree(QStringLiteral("Downloads/") + name))) << name.toStdString();
    }

    // Unfinished downloads and hidden files coming in later are skipped.
    for (const char *skipped : {"movie.part", "page.CRDOWNLOAD", "x.download", "y.partial", "z.tmp", ".hidden"})
        tree.file(QStringLiteral("Downloads/") + QLatin1String(skipped), "x");
    EXPECT_EQ(latestDownload(), QUrl::fromLocalFile(tree("Downloads/c.txt")));
}

// What the server sends while a chord is held, both ways it may repeat a key: the chord acts
// on its first press alone, and again only when pressed anew.
TEST_F(GlobalHotkeysTest, AHeldChordActsOnceHoweverTheServerRepeatsIt)
{
    enum Kind { press, release };
    struct Event {
        Kind kind;
        std::uint8_t key;
        std::uint32_t time;
        bool acts = false; ///< presses only
    };
    struct Case {
        const char *name;
        std::vector<Event> events;
    };
    const std::uint32_t late = X11HotkeyGrabber::RepeatFilter::kLostReleaseMs;
    const Case cases[] = {
        {"tapped twice", {{press, 26, 100, true}, {release, 26, 180}, {press, 26, 400, true}, {release, 26, 470}}},
        {"held, repeated as presses alone",
         {{press, 26, 100, true}, {press, 26, 760}, {press, 26, 800}, {press, 26, 840}, {release, 26, 850}, {press, 26, 900, true}}},
        {"held, repeated as a release and a press at the same time",
         {{press, 26, 100, true}, {release, 26, 760}, {press, 26, 760}, {release, 26, 800}, {press, 26, 800}, {release, 26, 830},
          {press, 26, 831, true}}},
        {"another key between two presses of the chord", {{press, 26, 100, true}, {release, 40, 150}, {press, 26, 155}, {press, 40, 160, true}}},
        {"held with its release lost", {{press, 26, 100, true}, {press, 26, 100 + late - 1}, {press, 26, 100 + 2 * late, true}}},
        {"across the wrap of the server's clock", {{press, 26, 0xFFFFFF00u, true}, {press, 26, 0x10}, {release, 26, 0x20}, {press, 26, 0x30, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        X11HotkeyGrabber::RepeatFilter filter;
        for (std::size_t at = 0; at < c.events.size(); ++at) {
            const Event &event = c.events[at];
            if (event.kind == release)
                filter.release(event.key, event.time);
            else
                EXPECT_EQ(filter.press(event.key, event.time), event.acts) << "event " << at;
        }
    }
}

namespace {
constexpr const char *kChildVariable = "WF_GLOBAL_HOTKEYS_CHILD";

void xdotool(const QStringList &args)
{
    const test::ProcessResult result = test::run(QStringLiteral("xdotool"), args);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
}

/// The keycode `xmodmap -pke` lists first for the keysym `name` in any group.
int xmodmapKeycode(const QString &name)
{
    const test::ProcessResult result = test::run(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    for (const QByteArray &line : result.out.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() > 3 && parts[0] == "keycode" && parts.mid(3).contains(name.toLatin1()))
            return parts[1].toInt();
    }
    return -1;
}
} // namespace

TEST_F(GlobalHotkeysTest, RealGrabsUnderX)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "this is the child run";
    if (const std::optional<QString> missing = test::missingForXvfbChild())
        GTEST_SKIP() << "needs " << missing->toStdString();
    for (const char *program : {"setxkbmap", "xmodmap", "xset"}) {
        if (!test::hasProgram(QLatin1String(program)))
            GTEST_SKIP() << "needs " << program;
    }
    test::expectPassesUnderXvfb(kChildVariable, QStringLiteral("GlobalHotkeysTest.RealGrabsChild"));
}

TEST_F(GlobalHotkeysTest, RealGrabsChild)
{
    if (!qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP() << "runs under Xvfb, started by RealGrabsUnderX";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    test::ScopedEnvironment env;
    env.unset("XDG_SESSION_TYPE");

    int opened = 0;
    WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl>) { ++opened; });

    // Another X client holds the chord first: ours stays unregistered.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    std::optional<X11HotkeyGrabber> rival(std::in_place, other);
    const std::optional<std::uint32_t> e = rival->keycode(QStringLiteral("e"));
    ASSERT_TRUE(e);
    ASSERT_TRUE(rival->grab(*e, defaults, 99));

    std::unique_ptr<HotkeyGrabber> grabber = X11HotkeyGrabber::makeIfAvailable();
    ASSERT_TRUE(grabber);
    const auto *ourGrabber = static_cast<const X11HotkeyGrabber *>(grabber.get());
    GlobalHotkeyService service(std::move(grabber));
    service.registerAll();
    EXPECT_FALSE(service.installedHandle(CommandID::globalNewWindow));
    EXPECT_TRUE(service.installedHandle(CommandID::globalRevealDownload));

    // Once that client is gone the next registerAll() takes it.
    rival.reset();
    xcb_disconnect(other);
    service.registerAll();
    ASSERT_TRUE(service.installedHandle(CommandID::globalNewWindow));

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+e")});
    EXPECT_TRUE(test::waitUntil([&] { return opened == 1; }, 5000));
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+e")});
    EXPECT_TRUE(test::waitUntil([&] { return opened == 2; }, 5000)) << "with NumLock on";
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});

    // Held down while the server repeats it: the chord acts once.
    ASSERT_EQ(test::run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("100"), QStringLiteral("50")}).exitCode, 0);
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+shift+e")});
    EXPECT_TRUE(test::waitUntil([&] { return ourGrabber->passedOverRepeats() >= 5; }, 10000)) << "the server repeated nothing";
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt+shift+e")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+e")});
    EXPECT_TRUE(test::waitUntil([&] { return opened >= 4; }, 5000)) << "pressed anew after the hold";
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 4) << "a held chord acted on its repeats";
    ASSERT_EQ(test::run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate")}).exitCode, 0);

    // Suspended: the chord does nothing.
    service.isSuspended = true;
    service.registerAll();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+e")});
    service.isSuspended = false;
    service.registerAll();
    // Presses arrive in order, so a press taken while suspended would show before this one.
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+e")});
    EXPECT_TRUE(test::waitUntil([&] { return opened >= 5; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 5) << "a press while suspended ran the command";

    // A new layout moves the grab to the key that now types the letter: "z" trades places
    // with "y" in the German layout.
    ShortcutSettings::shared().setBinding({"z", defaults}, CommandID::globalDrawer);
    service.registerAll();
    const std::optional<GlobalHotkeyService::Handle> beforeLayout = service.installedHandle(CommandID::globalDrawer);
    ASSERT_TRUE(beforeLayout);
    ASSERT_EQ(test::run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}).exitCode, 0);
    ASSERT_TRUE(test::waitUntil([&] { return service.installedHandle(CommandID::globalDrawer) != beforeLayout; }, 5000))
        << "no re-grab after the layout changed";
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+z")});
    EXPECT_TRUE(test::waitUntil([] { return DrawerService::shared().isOpen(); }, 5000)) << "the German z";
    ASSERT_EQ(test::run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).exitCode, 0);

    // The keymap is read afresh: a German "z" and, with Russian first, the Latin group's "q".
    xcb_connection_t *lookupConnection = xcb_connect(nullptr, nullptr);
    auto lookup = std::make_unique<X11HotkeyGrabber>(lookupConnection);
    ASSERT_EQ(test::run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}).exitCode, 0);
    EXPECT_EQ(lookup->keycode(QStringLiteral("z")), std::optional<std::uint32_t>(xmodmapKeycode(QStringLiteral("z"))));
    EXPECT_NE(xmodmapKeycode(QStringLiteral("z")), xmodmapKeycode(QStringLiteral("y")));
    ASSERT_EQ(test::run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("ru,us")}).exitCode, 0);
    EXPECT_EQ(lookup->keycode(QStringLiteral("q")), std::optional<std::uint32_t>(xmodmapKeycode(QStringLiteral("q"))));
    EXPECT_EQ(lookup->keycode(QStringLiteral("F5")), std::optional<std::uint32_t>(xmodmapKeycode(QStringLiteral("F5"))));
    EXPECT_FALSE(lookup->keycode(QStringLiteral("Space")));
    lookup.reset();
    xcb_disconnect(lookupConnection);
}
