// The person's keyboard shortcuts as they are kept: overrides and their clashes, the keys
// refused, the function-key map, what survives a restart or a damaged value, the command
// groups, and every open window following a change at once.

#include "app/AppState.h"
#include "app/GlobalHotkeyService.h"
#include "app/KeyboardGroup.h"
#include "app/widgets/AppMenuBar.h"
#include "app/widgets/WindowOpener.h"
#include "app/widgets/WrenfoldWindow.h"
#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "settings/ReservedShortcuts.h"
#include "settings/ShortcutSettings.h"

#include "support/BrowserWindows.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <set>

using namespace wf;

namespace {

using Binding = KeyboardShortcutBinding;
using SpecialKey = Binding::SpecialKey;
// These are bits joined with |, and the same number goes into the stored JSON: Ctrl+F is kept as
// {"key": "f", "modifiers": 1}.
constexpr int ctrl = Binding::control, shift = Binding::shift, alt = Binding::alt, meta = Binding::meta;

const QString kOverrides = QString::fromLatin1(ShortcutSettings::kOverridesKey);
const QString kMap = QString::fromLatin1(ShortcutSettings::kFunctionKeyMapKey);
const QString kEnabled = QString::fromLatin1(ShortcutSettings::kFunctionKeysEnabledKey);

// Tells three states apart. "none" means the command has no binding at all, "(empty)" means a
// binding with an empty key, which hides the command's default, and anything else is the chord as
// displayed.
std::string text(const std::optional<Binding> &binding)
{
    if (!binding)
        return "none";
    return binding->displayString().toStdString() + (binding->key.isEmpty() ? "(empty)" : "");
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An absent key, bytes that don't parse and JSON that is no object all come back as an empty
// object. Comparing with {} therefore can't tell a stored empty object from nothing stored; where
// that matters, ask the store itself.
QJsonObject storedObject(const platform::DefaultsStore &defaults, const QString &key)
{
    return QJsonDocument::fromJson(defaults.dataValue(key).value_or(QByteArray())).object();
}

} // namespace

// Each row starts from a store over what it has stored, does something, and reads the result
// and how many versions it took.
TEST(KeyboardShortcutStore, OverridesClashesAndFunctionKeys)
{
    // One row of the table. storedOverrides is put in the store before the settings are created,
    // change runs while versions are counted, and check runs after the count, so a check may go on
    // changing settings without touching the expected number.
    struct Case {
        const char *name;
        QJsonObject storedOverrides; // empty: nothing stored
        std::function<void(ShortcutSettings &)> change;
        std::function<void(ShortcutSettings &, platform::DefaultsStore &)> check;
        int versions; // steps from creation on, the load's own included
    };
    const Case cases[] = {
        {"nothing stored", {}, [](ShortcutSettings &) {},
         [](ShortcutSettings &s, platform::DefaultsStore &d) {
             // Find has a default and New File has none, which is why the rows below use these
             // two: one can lose a chord, the other can take it.
             EXPECT_EQ(text(s.binding(CommandID::find)), "Ctrl+F");
             EXPECT_EQ(text(s.binding(CommandID::newFile)), "none");
             EXPECT_FALSE(s.isBlank());
             EXPECT_EQ(s.functionKeyMap(), ShortcutSettings::defaultFunctionKeyMap());
             EXPECT_FALSE(s.functionKeysEnabled());
             EXPECT_FALSE(d.contains(kOverrides)) << "loading writes nothing";
         },
         0},
        {"Ctrl+F to New File leaves Find without one", {},
         [](ShortcutSettings &s) {
             // conflict() only reports: it names the command that holds the chord and the binding
             // that command would fall back to. The change itself is made by setBinding() below.
             const auto clash = s.conflict({"f", ctrl}, CommandID::newFile);
             // An ASSERT inside a lambda leaves only the lambda. It keeps clash from being
             // dereferenced when empty, but the loop still goes on to the version count and the
             // check.
             ASSERT_TRUE(clash);
             EXPECT_EQ(clash->command, CommandID::find);
             // Find can't fall back to its default, because Ctrl+F is the very chord being taken.
             EXPECT_EQ(text(clash->fallback), "none");
             s.setBinding({"f", ctrl}, CommandID::newFile);
         },
         [](ShortcutSettings &s, platform::DefaultsStore &d) {
             EXPECT_EQ(text(s.binding(CommandID::newFile)), "Ctrl+F");
             EXPECT_EQ(text(s.binding(CommandID::find)), "(empty)");
             // Find's loss is written as an override with an empty key. Without that entry the
             // next load would give Find its default Ctrl+F again, and it would clash with New
             // File. Both entries come from one setBinding() call and count as one version.
             EXPECT_EQ(storedObject(d, kOverrides),
                       (QJsonObject{{"file.newFile", QJsonObject{{"key", "f"}, {"modifiers", 1}}},
                                    {"edit.find", QJsonObject{{"key", ""}, {"modifiers", 0}}}}));
         },
         1},
        {"a moved command goes back to its free default", {},
         [](ShortcutSettings &s) {
             // Moving Find to Ctrl+Shift+K leaves its default Ctrl+F unused, so Find has somewhere
             // to go when New File takes Ctrl+Shift+K from it.
             s.setBinding({"k", ctrl | shift}, CommandID::find);
             const auto clash = s.conflict({"k", ctrl | shift}, CommandID::newFile);
             ASSERT_TRUE(clash);
             EXPECT_EQ(clash->command, CommandID::find);
             EXPECT_EQ(text(clash->fallback), "Ctrl+F");
             s.setBinding({"k", ctrl | shift}, CommandID::newFile);
         },
         [](ShortcutSettings &s, platform::DefaultsStore &) {
             EXPECT_EQ(text(s.binding(CommandID::newFile)), "Ctrl+Shift+K");
             EXPECT_EQ(text(s.binding(CommandID::find)), "Ctrl+F");
             EXPECT_FALSE(s.overrides().contains("edit.find")) << "back on its default, not an override of it";
         },
         2},
        {"and is left without one when its default is taken", {},
         [](ShortcutSettings &s) {
             s.setBinding({"k", ctrl | shift}, CommandID::find);
             // Find has already moved away, so Go Home takes a free Ctrl+F. When New File then
             // takes Ctrl+Shift+K, Find's default is held by Go Home and Find ends up empty. Each
             // of the three calls is one version.
             s.setBinding({"f", ctrl}, CommandID::goHome);
             const auto clash = s.conflict({"k", ctrl | shift}, CommandID::newFile);
             ASSERT_TRUE(clash);
             EXPECT_EQ(text(clash->fallback), "none");
             s.setBinding({"k", ctrl | shift}, CommandID::newFile);
         },
         [](ShortcutSettings &s, platform::DefaultsStore &) {
             EXPECT_EQ(text(s.binding(CommandID::find)), "(empty)");
             EXPECT_EQ(text(s.binding(CommandID::goHome)), "Ctrl+F");
         },
         3},
        {"the same binding again changes nothing", {},
         [](ShortcutSettings &s) {
             s.setBinding({"g", ctrl | alt}, CommandID::find);
             // The second call finds the same binding in place and adds no version, so the row
             // expects 1 and not 2.
             s.setBinding({"g", ctrl | alt}, CommandID::find);
             // A command does not clash with itself: the chord is held by Find, and Find is the
             // one asking.
             EXPECT_FALSE(s.conflict({"g", ctrl | alt}, CommandID::find));
         },
         [](ShortcutSettings &s, platform::DefaultsStore &) { EXPECT_EQ(text(s.binding(CommandID::find)), "Ctrl+Alt+G"); },
         1},
        {"the default again removes the override", {},
         [](ShortcutSettings &s) {
             s.setBinding({"g", ctrl | alt}, CommandID::find);
             // Ctrl+F is Find's own default, so the entry is dropped instead of being stored as an
             // override equal to it. Both calls change the binding, hence two versions.
             s.setBinding({"f", ctrl}, CommandID::find);
         },
         [](ShortcutSettings &s, platform::DefaultsStore &d) {
             EXPECT_TRUE(s.overrides().isEmpty());
             EXPECT_EQ(storedObject(d, kOverrides), QJsonObject{});
         },
         2},
        {"a chord stored twice stays with the later command",
         {{"edit.cut", QJsonObject{{"key", "k"}, {"modifiers", 1}}}, {"edit.copy", QJsonObject{{"key", "k"}, {"modifiers", 1}}}},
         [](ShortcutSettings &) {},
         [](ShortcutSettings &s, platform::DefaultsStore &d) {
             // Copy wins although QJsonObject sorts its keys and so puts edit.copy before
             // edit.cut: "later" is not the place in the stored object. The row's change does
             // nothing, so its one version is the load's own.
             EXPECT_EQ(text(s.binding(CommandID::copy)), "Ctrl+K");
             EXPECT_EQ(text(s.binding(CommandID::cut)), "Ctrl+X");
             // Read from the store, not from the settings: settling the clash during the load also
             // wrote the result back, unlike the first row, where there was nothing to settle.
             const QJsonObject stored = storedObject(d, kOverrides);
             EXPECT_EQ(stored.value("edit.copy").toObject(), (QJsonObject{{"key", "k"}, {"modifiers", 1}}));
             EXPECT_FALSE(stored.contains("edit.cut")) << "back on its default";
         },
         1},
        {"a stored choice beats a default", {{"edit.find", QJsonObject{{"key", "n"}, {"modifiers", 1}}}},
         [](ShortcutSettings &) {},
         [](ShortcutSettings &s, platform::DefaultsStore &) {
             EXPECT_EQ(text(s.binding(CommandID::find)), "Ctrl+N");
             // Ctrl+N is New Window's default, but Find has it by a stored choice. The load
             // settles this by leaving New Window empty, which is the one version counted.
             EXPECT_EQ(text(s.binding(CommandID::newWindow)), "(empty)");
         },
         1},
        {"an unknown command's entry is kept and written back",
         {{"file.fromTheFuture", QJsonObject{{"key", "q"}, {"modifiers", 5}}}},
         [](ShortcutSettings &s) { s.setBinding({"g", ctrl | alt}, CommandID::find); },
         [](ShortcutSettings &s, platform::DefaultsStore &d) {
             // Saving Find's new binding writes the whole overrides object, so the entry this
             // build can't read has to be carried along or it would be lost on the first change.
             EXPECT_EQ(storedObject(d, kOverrides).value("file.fromTheFuture").toObject(),
                       (QJsonObject{{"key", "q"}, {"modifiers", 5}}));
             // The entry is kept but has no effect: its chord counts as bound to no command.
             EXPECT_EQ(s.commandBoundTo({"q", 5}), std::nullopt);
         },
         1},
        {"keys on: F5 alone runs its command, nothing else does", {},
         [](ShortcutSettings &s) { s.setFunctionKeysEnabled(true); },
         [](ShortcutSettings &s, platform::DefaultsStore &d) {
             EXPECT_EQ(s.functionKeyCommand("F5", 0), CommandID::copyToOtherPane);
             // A function key counts only with no modifiers at all, so Shift+F5 finds nothing
             // although F5 is mapped.
             EXPECT_EQ(s.functionKeyCommand("F5", shift), std::nullopt);
             EXPECT_EQ(d.boolValue(kEnabled), true);
             // Switching the keys off silences F5 without touching the map. This happens after the
             // count, so the row still expects one version.
             s.setFunctionKeysEnabled(false);
             EXPECT_EQ(s.functionKeyCommand("F5", 0), std::nullopt);
         },
         1},
        {"Shift+Tab goes backwards until a command holds it", {},
         [](ShortcutSettings &s) { s.setBinding({"Tab", 0}, CommandID::switchPane); },
         [](ShortcutSettings &s, platform::DefaultsStore &) {
             // Nothing is bound to Shift+Tab here. The answer is derived: Switch Pane is on Tab,
             // so the same key with Shift gives its backward twin.
             EXPECT_EQ(s.shiftedCommand("Tab", shift), CommandID::switchPaneBackward);
             s.setBinding({"Tab", shift}, CommandID::goBack);
             // Once Go Back holds Shift+Tab as a chord of its own, the derived meaning gives way,
             // or one key press would stand for two commands.
             EXPECT_EQ(s.shiftedCommand("Tab", shift), std::nullopt);
         },
         1},
        {"Clear All leaves every command blank, Reset brings the defaults back", {},
         [](ShortcutSettings &s) { s.clearAll(); },
         [](ShortcutSettings &s, platform::DefaultsStore &) {
             EXPECT_TRUE(s.isBlank());
             EXPECT_EQ(text(s.binding(CommandID::globalDrawer)), "(empty)");
             // Clear All stores one empty override for each command, those without a default
             // included, yet it counts as a single version.
             EXPECT_EQ(s.overrides().size(), qsizetype(allCases<CommandID>().size()));
             s.resetToDefaults();
             EXPECT_TRUE(s.overrides().isEmpty());
             EXPECT_EQ(text(s.binding(CommandID::find)), "Ctrl+F");
         },
         1},
        {"clearing one command hides its default", {},
         [](ShortcutSettings &s) { s.clearBinding(CommandID::find); },
         [](ShortcutSettings &s, platform::DefaultsStore &) {
             EXPECT_EQ(text(s.binding(CommandID::find)), "(empty)");
             // The lookup by chord has to agree with the lookup by command: a hidden default must
             // not still answer to Ctrl+F.
             EXPECT_EQ(s.commandBoundTo({"f", ctrl}), std::nullopt);
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        // A row with no overrides leaves the key absent instead of storing "{}", so that it really
        // tests a first start.
        if (!c.storedOverrides.isEmpty())
            defaults.setData(kOverrides, json(c.storedOverrides));
        ShortcutSettings settings(&defaults);
        // The spy can exist only once the settings do, so it misses what the constructor did. The
        // load's own step is read from version() instead and added below.
        QSignalSpy versions(&settings, &ShortcutSettings::versionChanged);
        const int atLoad = settings.version();
        c.change(settings);
        // Must come before check(), which in some rows changes settings and would add signals. For
        // the chord stored twice this is 1 + 0, for a moved command 0 + 2.
        EXPECT_EQ(atLoad + versions.size(), c.versions);
        c.check(settings, defaults);
    }
}

TEST(KeyboardShortcutStore, TheFunctionKeyMapAsStored)
{
    // A stored map replaces the standard one as a whole. Entries that name no known key or command
    // are dropped one by one: F13, go.nowhere and the lower-case "f7" go and F5 alone stays, with
    // no defaults filled in. An empty object thus means no keys, while a single value that is no
    // string (F5 as 3) brings back the standard map.
    struct Case {
        const char *name;
        std::optional<QByteArray> stored;
        ShortcutSettings::FunctionKeyMap expected;
    } cases[] = {
        {"nothing stored", std::nullopt, ShortcutSettings::defaultFunctionKeyMap()},
        {"unknown keys and commands dropped",
         json({{"F5", "go.reload"}, {"F13", "go.reload"}, {"F6", "go.nowhere"}, {"f7", "file.newFolder"}}),
         {{SpecialKey::f5, CommandID::reload}}},
        {"an empty object is an empty map", json({}), {}},
        {"a value that is no string: the standard map", json({{"F5", 3}}), ShortcutSettings::defaultFunctionKeyMap()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        // Absent and empty are different inputs here, hence an optional and not an empty byte
        // array.
        if (c.stored)
            defaults.setData(kMap, *c.stored);
        ShortcutSettings settings(&defaults);
        EXPECT_EQ(settings.functionKeyMap(), c.expected);
        // Dropping entries or falling back to the standard map is no change of settings, so the
        // version stays at 0.
        EXPECT_EQ(settings.version(), 0);
    }

    platform::MemoryDefaultsStore defaults;
    ShortcutSettings settings(&defaults);
    QSignalSpy versions(&settings, &ShortcutSettings::versionChanged);
    // Passing no command takes the key out of the map. This is the first version, F9 below the
    // second and the switch the third.
    settings.setFunctionKey(SpecialKey::f5, std::nullopt);
    settings.setFunctionKey(SpecialKey::f9, CommandID::moveToTrash);
    EXPECT_EQ(settings.functionKeyCommand("F9", 0), std::nullopt) << "the keys are off";
    settings.setFunctionKeysEnabled(true);
    EXPECT_EQ(settings.functionKeyCommand("F9", 0), CommandID::moveToTrash);
    // F8 runs Move to Trash in the standard map, and giving F9 the same command does not take it
    // from F8. Chords behave differently: there the earlier holder loses its binding.
    EXPECT_EQ(settings.functionKeyCommand("F8", 0), CommandID::moveToTrash) << "two keys may run one command";
    EXPECT_EQ(storedObject(defaults, kMap).value("F9").toString(), "file.moveToTrash");
    // F5 is left out of the stored map, not stored as blank. That is enough, because a stored map
    // is not topped up from the standard one.
    EXPECT_FALSE(storedObject(defaults, kMap).contains("F5"));
    settings.setFunctionKey(SpecialKey::f9, CommandID::moveToTrash);
    EXPECT_EQ(versions.size(), 3) << "setting what is there already is no change";
    settings.resetFunctionKeys();
    EXPECT_EQ(settings.functionKeyMap(), ShortcutSettings::defaultFunctionKeyMap());
    EXPECT_TRUE(settings.functionKeysEnabled()) << "the switch is left as it is";
    EXPECT_EQ(versions.size(), 4);
}

TEST(KeyboardShortcutStore, KeptAcrossARestart)
{
    test::TempTree tree;
    const QString file = tree("settings.json");
    {
        // The inner block ends the first store and its settings before the file is opened again,
        // so the values below can come only from the file.
        platform::FileDefaultsStore defaults(file);
        ShortcutSettings settings(&defaults);
        settings.setBinding({"n", ctrl | alt | shift}, CommandID::newTab);
        settings.clearBinding(CommandID::goHome);
        settings.setFunctionKey(SpecialKey::f9, CommandID::reload);
        settings.setFunctionKeysEnabled(true);
        // An ASSERT, since without the file written every check after the restart would fail for
        // the wrong reason.
        ASSERT_TRUE(defaults.flush());
    }
    platform::FileDefaultsStore defaults(file);
    ShortcutSettings settings(&defaults);
    EXPECT_EQ(text(settings.binding(CommandID::newTab)), "Ctrl+Alt+Shift+N");
    // The cleared command has to survive as an empty override; if it were merely absent, its
    // default would be back after the restart.
    EXPECT_EQ(text(settings.binding(CommandID::goHome)), "(empty)");
    EXPECT_EQ(settings.functionKeyCommand("F9", 0), CommandID::reload);
    EXPECT_TRUE(settings.functionKeysEnabled());
    // Reading back what the settings themselves wrote needs no repair, so the load counts no
    // version.
    EXPECT_EQ(settings.version(), 0);
}

TEST(KeyboardShortcutStore, UnreadableValuesAreKeptAsideBeforeTheFirstSave)
{
    // Cut off after the opening brace, so it parses as no JSON at all. This differs from the rows
    // above, where readable JSON held entries of no use.
    const QByteArray damaged("{not json");
    platform::MemoryDefaultsStore defaults;
    defaults.setData(kOverrides, damaged);
    defaults.setData(kMap, damaged);
    ShortcutSettings settings(&defaults);
    EXPECT_TRUE(settings.overrides().isEmpty());
    EXPECT_EQ(settings.functionKeyMap(), ShortcutSettings::defaultFunctionKeyMap());
    EXPECT_EQ(defaults.dataValue(kOverrides), damaged) << "loading leaves the bytes alone";

    // The first save of each value is the moment the damaged bytes would be overwritten, so they
    // are copied under unreadableKey() beforehand. The two values are kept aside separately, each
    // at its own first save.
    settings.setBinding({"g", ctrl | alt}, CommandID::find);
    settings.setFunctionKey(SpecialKey::f9, CommandID::reload);
    EXPECT_EQ(defaults.dataValue(storedRecord::unreadableKey(kOverrides)), damaged);
    EXPECT_EQ(defaults.dataValue(storedRecord::unreadableKey(kMap)), damaged);

    // The second save finds readable bytes: the copy stays as it was.
    defaults.setData(storedRecord::unreadableKey(kOverrides), QByteArray("kept"));
    settings.setBinding({"h", ctrl | alt}, CommandID::find);
    settings.setFunctionKey(SpecialKey::f10, CommandID::reload);
    // The copy was swapped for the marker "kept", so any renewed copying would show here. For the
    // map the real damaged bytes are still in place and must not be replaced by the now readable
    // ones.
    EXPECT_EQ(defaults.dataValue(storedRecord::unreadableKey(kOverrides)), QByteArray("kept"));
    EXPECT_EQ(defaults.dataValue(storedRecord::unreadableKey(kMap)), damaged);

    ShortcutSettings reread(&defaults);
    EXPECT_EQ(text(reread.binding(CommandID::find)), "Ctrl+Alt+H");
    // F10 was stored, but the switch was never turned on in this test, so the lookup gives
    // nothing.
    EXPECT_EQ(reread.functionKeyCommand("F10", 0), std::nullopt) << "the keys are off";
}

TEST(KeyboardShortcutStore, ChordsThatAreRefused)
{
    const char *desktop = "is one of your desktop's own shortcuts.";
    // What is refused depends on the command as well as the chord. Ctrl+Alt+Return is fine for
    // Find but not for the global drawer, which has to take its chord from other apps, and
    // Ctrl+Alt+D is fine for that drawer. No value in refusal means the chord is accepted; an
    // empty string means it is refused with nothing to say.
    struct Case {
        Binding binding;
        CommandID command;
        std::optional<QString> refusal; // "" refused without a word
    } cases[] = {
        {{"Delete", ctrl | alt}, CommandID::find,
         "Ctrl+Alt+Delete belongs to the system: it can log out, restart or end your whole desktop session."},
        {{"F1", ctrl | alt}, CommandID::find, "Ctrl+Alt+F1 switches to another console, so Wrenfold never sees it."},
        {{"F12", ctrl | alt}, CommandID::find, "Ctrl+Alt+F12 switches to another console, so Wrenfold never sees it."},
        {{"Tab", alt}, CommandID::find, "Alt+Tab switches windows on every desktop."},
        {{"Tab", alt | shift}, CommandID::find, "Alt+Shift+Tab switches windows on every desktop."},
        {{"F4", alt}, CommandID::find, "Alt+F4 closes the window on every desktop."},
        {{"l", ctrl | alt}, CommandID::find, "Ctrl+Alt+L locks the screen on most desktops."},
        {{"t", ctrl | alt}, CommandID::newTab, "Ctrl+Alt+T opens a terminal on most desktops."},
        {{"l", meta}, CommandID::find, QStringLiteral("Meta+L %1").arg(QLatin1StringView(desktop))},
        {{"Left", meta | shift}, CommandID::find, QStringLiteral("Shift+Meta+Left %1").arg(QLatin1StringView(desktop))},
        {{"5", meta}, CommandID::find, QStringLiteral("Meta+5 %1").arg(QLatin1StringView(desktop))},
        {{"w", ctrl | shift}, CommandID::closeTab, "Ctrl+Shift+W is Close Window in the menu bar."},
        {{"q", ctrl}, CommandID::find, "Ctrl+Q is Quit in the menu bar."},
        {{",", ctrl}, CommandID::find, "Ctrl+, is Settings in the menu bar."},
        {{"/", ctrl | shift}, CommandID::find, "Ctrl+Shift+/ is Wrenfold Help in the menu bar."},
        {{"d", alt | shift}, CommandID::globalDrawer, QString()},
        {{"Return", ctrl | alt}, CommandID::globalDrawer,
         "Wrenfold can't take Ctrl+Alt+Return from other apps. Use a letter, a digit, a sign or F1 to F12."},
        {{"d", ctrl | alt}, CommandID::globalDrawer, std::nullopt},
        {{"k", meta}, CommandID::find, std::nullopt},
        {{"Return", ctrl | alt}, CommandID::find, std::nullopt},
    };
    platform::MemoryDefaultsStore defaults;
    // One settings object serves all rows. That works because accepted chords are only asked about
    // and refused ones are not stored, so each row meets the defaults.
    ShortcutSettings settings(&defaults);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.binding.displayString().toStdString());
        const auto refusal = settings.refusal(c.binding, c.command);
        // Compared before the texts, so that a refusal on only one side fails here and neither
        // side is dereferenced while empty.
        EXPECT_EQ(refusal.has_value(), c.refusal.has_value());
        if (refusal && c.refusal) {
            EXPECT_EQ(refusal->text, *c.refusal);
        }
        if (!c.refusal)
            continue;
        const int before = settings.version();
        // setBinding() has to refuse by itself: a caller that did not ask refusal() first must not
        // get the chord stored either.
        settings.setBinding(c.binding, c.command);
        EXPECT_EQ(settings.version(), before) << "a refused chord is not stored";
        EXPECT_NE(settings.binding(c.command), c.binding);
    }
    // The rule behind the refusal of Ctrl+Alt+Return for the drawer, asked directly: F1 to F12 can
    // be grabbed, a key such as Space cannot.
    EXPECT_TRUE(isGrabbableSystemWide({"F12", meta}));
    EXPECT_FALSE(isGrabbableSystemWide({"Space", ctrl}));

    // A refused chord already stored (an older file) is kept.
    platform::MemoryDefaultsStore older;
    older.setData(kOverrides, json({{"global.drawer", QJsonObject{{"key", "k"}, {"modifiers", shift | alt}}}}));
    // Refusals apply when a chord is set, not when it is loaded, so the person's stored choice is
    // not dropped at a start.
    ShortcutSettings loaded(&older);
    EXPECT_EQ(text(loaded.binding(CommandID::globalDrawer)), "Alt+Shift+K");
}

TEST(KeyboardShortcutStore, EveryCommandHereIsInExactlyOneGroup)
{
    std::map<CommandID, int> seen;
    QStringList ids;
    for (const KeyboardGroup &group : KeyboardGroup::all()) {
        ids << group.id;
        for (CommandID command : group.commands)
            ++seen[command];
    }
    // The order counts as well as the names, since QStringList compares item by item.
    EXPECT_EQ(ids, QStringList({"create", "move", "delete", "select", "view", "go", "windows", "global"}));
    for (CommandID command : allCases<CommandID>()) {
        SCOPED_TRACE(rawValue(command).toStdString());
        // operator[] adds a zero for a command found in no group, so one left out reads 0 and one
        // listed twice reads 2; both fail with the command's name in the trace.
        EXPECT_EQ(seen[command], 1);
    }
    EXPECT_FALSE(hasCounterpartHere(CommandID::airDrop));
    EXPECT_FALSE(hasCounterpartHere(CommandID::goUtilities));
    EXPECT_TRUE(hasCounterpartHere(CommandID::reload));
    EXPECT_EQ(KeyboardGroup::group(CommandID::eject)->id, "windows");
    EXPECT_EQ(KeyboardGroup::group(CommandID::reload)->id, "go");
    EXPECT_EQ(KeyboardGroup::group(CommandID::globalDrawer)->id, "global");
    EXPECT_EQ(KeyboardGroup::commandNote(CommandID::switchPaneBackward), QString("Only with two or more panes"));
    // No note is an absent value, not an empty string.
    EXPECT_EQ(KeyboardGroup::commandNote(CommandID::newTab), std::nullopt);
}

namespace {

/// Grabs in memory, by the key's first character.
class RecordingGrabber : public HotkeyGrabber
{
public:
    // Chords held now, as key name and modifiers instead of keycodes, so a test can ask for {"w",
    // modifiers} without knowing the code behind it.
    std::set<std::pair<QString, int>> held;
    std::map<std::uint32_t, QString> keys;

    std::optional<std::uint32_t> keycode(const QString &key) override
    {
        // Codes are handed out in the order keys are first asked for: the first key gets 100, the
        // second 101. Entries are never removed from keys, so the size can't produce a code
        // already in use, and a known key gets its old code back.
        const std::uint32_t code = 100 + std::uint32_t(keys.size());
        for (const auto &[known, name] : keys) {
            if (name == key)
                return known;
        }
        keys[code] = key;
        return code;
    }
    // Every grab succeeds. The keycode must come from keycode() above, since at() throws for a
    // code that was not handed out. As held is a set, grabbing a chord twice leaves one entry, and
    // one ungrab() removes it.
    bool grab(std::uint32_t keycode, int modifiers, std::uint32_t) override
    {
        held.insert({keys.at(keycode), modifiers});
        return true;
    }
    void ungrab(std::uint32_t keycode, int modifiers) override { held.erase({keys.at(keycode), modifiers}); }
};

class KeyboardShortcutWindowsTest : public test::BrowserWindowsTest
{
};

// The window must already have its menu bar, as the found child is used unchecked. A menu without
// the New Tab item gives an empty list, the same as an item without shortcuts.
QList<QKeySequence> newTabChords(WrenfoldWindow *window)
{
    QAction *action = window->findChild<AppMenuBar *>()->itemAction(QStringLiteral("file.newTab"));
    return action ? action->shortcuts() : QList<QKeySequence>{};
}

} // namespace

TEST_F(KeyboardShortcutWindowsTest, EveryOpenWindowAndTheHotkeysFollowAChange)
{
    test::TempTree tree;
    // Two windows, so that a change reaching just one of them is noticed.
    for (int i = 0; i < 2; ++i) {
        windows << WindowOpener::openBrowser(platform::fileUrl(tree.path()));
        ASSERT_TRUE(windows.last());
    }
    auto *first = qobject_cast<WrenfoldWindow *>(windows.at(0).data());
    auto *second = qobject_cast<WrenfoldWindow *>(windows.at(1).data());
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->findChild<AppMenuBar *>());
    EXPECT_EQ(newTabChords(first), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+T"))});

    // Made on the shared settings, not on a window. No events are processed before the checks, so
    // both menus must have followed by the time this call returns.
    ShortcutSettings::shared().setBinding({"n", ctrl | alt | shift}, CommandID::newTab);
    const QList<QKeySequence> wanted{QKeySequence(QStringLiteral("Ctrl+Alt+Shift+N"))};
    EXPECT_EQ(newTabChords(first), wanted);
    EXPECT_EQ(newTabChords(second), wanted);

    auto owned = std::make_unique<RecordingGrabber>();
    // Taken before the pointer is moved into the service, which owns the grabber from then on. The
    // reference is good only until the grabber is replaced at the end of the test.
    RecordingGrabber &grabber = *owned;
    GlobalHotkeyService &hotkeys = GlobalHotkeyService::shared();
    hotkeys.replaceGrabberForTesting(std::move(owned));
    hotkeys.registerAll();
    // Ctrl+Alt+Shift+W is the global drawer's default, held here before any change to it.
    EXPECT_TRUE(grabber.held.contains({QStringLiteral("w"), ctrl | alt | shift}));
    ShortcutSettings::shared().setBinding({"k", ctrl | alt | shift}, CommandID::globalDrawer);
    hotkeys.registerAll(); // as the running app does on every version
    EXPECT_TRUE(grabber.held.contains({QStringLiteral("k"), ctrl | alt | shift}));
    // Registering again must also release what no longer applies; adding the new chord alone would
    // leave both held.
    EXPECT_FALSE(grabber.held.contains({QStringLiteral("w"), ctrl | alt | shift})) << "the old chord is let go";
    // Takes the recording grabber out of the shared service, which outlives this test. grabber
    // must not be used after this.
    hotkeys.replaceGrabberForTesting(nullptr);
}
