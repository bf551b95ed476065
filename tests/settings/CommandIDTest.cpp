/*
 * Pins down the command catalogue: identifiers, categories, default shortcuts, pane counts, JSON
 * form and titles. Most tests walk the full list from allCases() and compare it with small tables
 * written out here, so a change to a command that no table names still shows up in a count, an
 * order or a uniqueness check. The tests share no state apart from the application's translators,
 * which the last one changes and restores. A new command needs the totals here changed along with
 * it.
 */
#include "settings/CommandID.h"
#include "model/JsonCodec.h"

#include "support/QtPrinters.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Turns a binding into text so that a mismatch prints the key and the modifier bits. A command
// without a shortcut becomes "none", which lets the table compare missing and present bindings in
// the same way.
std::string text(const std::optional<KeyboardShortcutBinding> &binding)
{
    if (!binding)
        return "none";
    return binding->key.toStdString() + " bits " + std::to_string(binding->modifiers);
}

} // namespace

TEST(CommandCatalogue, IdentifiersRoundTripExactlyAndNothingElseNamesACommand)
{
    const auto all = allCases<CommandID>();
    // The total is fixed on purpose: adding or removing a command must also change this number,
    // its category's count and the number of titles further down.
    ASSERT_EQ(all.size(), 80u);
    QSet<QString> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The values have to run from 0 without gaps in the order of the list. The category test
        // sorts and compares commands by these values.
        EXPECT_EQ(std::size_t(std::to_underlying(all[i])), i) << "declaration order";
        const QString id = rawValue(all[i]);
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        EXPECT_EQ(fromRawValue<CommandID>(id), all[i]) << id.toStdString();
    }

    EXPECT_EQ(fromRawValue<CommandID>(u"file.open"), CommandID::openSelection);
    EXPECT_EQ(fromRawValue<CommandID>(u"view.panes.3"), CommandID::paneCount3);
    EXPECT_EQ(fromRawValue<CommandID>(u"terminal.link"), CommandID::linkTerminal);
    // Near misses that must not be accepted: the enumerator's own name, other capitals, the empty
    // string, and a space before or after. Lookup neither trims nor folds case.
    for (const char16_t *notAnIdentifier : {u"openSelection", u"File.open", u"file.Open", u"FILE.OPEN", u"",
                                            u" file.open", u"file.open "})
        EXPECT_EQ(fromRawValue<CommandID>(notAnIdentifier), std::nullopt) << QString::fromUtf16(notAnIdentifier).toStdString();
}

TEST(CommandCatalogue, CategoriesPartitionTheCommandsInDeclarationOrder)
{
    struct Case {
        CommandCategory category;
        qsizetype count;
        CommandID first, last;
    } cases[] = {
        {CommandCategory::file, 23, CommandID::newWindow, CommandID::shareLink},
        {CommandCategory::edit, 11, CommandID::undo, CommandID::find},
        {CommandCategory::view, 20, CommandID::toggleSidebar, CommandID::toggleTerminal},
        {CommandCategory::go, 17, CommandID::goBack, CommandID::reload},
        {CommandCategory::window, 6, CommandID::quickSwitcher, CommandID::previousTab},
        {CommandCategory::global, 3, CommandID::globalNewWindow, CommandID::globalDrawer},
    };
    QList<CommandID> together;
    for (const Case &c : cases) {
        const QList<CommandID> list = commands(c.category);
        SCOPED_TRACE(int(c.category));
        ASSERT_EQ(list.size(), c.count);
        EXPECT_EQ(list.first(), c.first);
        EXPECT_EQ(list.last(), c.last);
        // Strictly less, so a command listed twice fails as well as one out of order.
        for (qsizetype i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1], list[i]) << "declaration order";
        for (CommandID command : list)
            EXPECT_EQ(category(command), c.category);
        together += list;
    }
    // The joined lists follow the categories, not the declaration, so they are sorted before the
    // comparison. A command missing from the categories or present in two of them then makes the
    // lists differ.
    std::sort(together.begin(), together.end());
    const auto all = allCases<CommandID>();
    EXPECT_EQ(together, QList<CommandID>(all.begin(), all.end())) << "every command once";

    // The terminal commands sit apart from their identifiers' prefix.
    const QList<CommandID> go = commands(CommandCategory::go);
    const qsizetype link = go.indexOf(CommandID::linkTerminal);
    // indexOf() answers -1 for a missing command, and the next line reads the entry before it. The
    // assertion keeps that index within the list.
    ASSERT_GT(link, 0);
    EXPECT_EQ(go[link - 1], CommandID::connectToServer);
    EXPECT_EQ(go[link + 1], CommandID::reload);
    EXPECT_EQ(category(CommandID::toggleTerminal), CommandCategory::view);

    const QList<CommandID> global{CommandID::globalNewWindow, CommandID::globalRevealDownload, CommandID::globalDrawer};
    EXPECT_EQ(globalCommands(), global);
    for (CommandID command : all)
        EXPECT_EQ(isGlobal(command), global.contains(command)) << rawValue(command).toStdString();
}

TEST(CommandCatalogue, DefaultShortcutsWithTheLinuxSafeChords)
{
    // Modifiers are single bits joined with |, so the order in which a row names them does not
    // matter.
    constexpr int ctrl = KeyboardShortcutBinding::control, shift = KeyboardShortcutBinding::shift,
                  alt = KeyboardShortcutBinding::alt;
    struct Case {
        CommandID command;
        std::optional<KeyboardShortcutBinding> expected;
    } cases[] = {
        {CommandID::newFile, std::nullopt},
        {CommandID::cyclePaneLayout, std::nullopt},
        {CommandID::quickLook, KeyboardShortcutBinding{"Space", 0}},
        {CommandID::rename, KeyboardShortcutBinding{"Return", 0}},
        {CommandID::newWindow, KeyboardShortcutBinding{"n", ctrl}},
        {CommandID::newFolder, KeyboardShortcutBinding{"n", ctrl | shift}},
        {CommandID::toggleHiddenFiles, KeyboardShortcutBinding{".", ctrl | shift}},
        {CommandID::moveToTrash, KeyboardShortcutBinding{"Delete", ctrl}},
        {CommandID::emptyTrash, KeyboardShortcutBinding{"Delete", ctrl | shift}},
        {CommandID::toggleDrawerButton, KeyboardShortcutBinding{"d", ctrl | shift | alt}},
        // Where the usual chord clashes with the desktop or with other applications.
        {CommandID::newFolderWithSelection, KeyboardShortcutBinding{"n", ctrl | alt}},
        {CommandID::paneCount1, KeyboardShortcutBinding{"1", ctrl | shift}},
        {CommandID::paneCount2, KeyboardShortcutBinding{"2", ctrl | shift}},
        {CommandID::paneCount3, KeyboardShortcutBinding{"3", ctrl | shift}},
        {CommandID::paneCount4, KeyboardShortcutBinding{"4", ctrl | shift}},
        {CommandID::paneCount5, KeyboardShortcutBinding{"5", ctrl | shift}},
        {CommandID::paneCount6, KeyboardShortcutBinding{"6", ctrl | shift}},
        {CommandID::goUpInNewWindow, KeyboardShortcutBinding{"Up", ctrl | shift}},
        {CommandID::goDownloads, KeyboardShortcutBinding{"l", ctrl | shift}},
        {CommandID::linkTerminal, KeyboardShortcutBinding{"l", ctrl | alt | shift}},
        {CommandID::toggleTerminal, KeyboardShortcutBinding{"t", ctrl | alt | shift}},
        {CommandID::saveWorkspace, KeyboardShortcutBinding{"s", ctrl | alt | shift}},
        {CommandID::deleteImmediately, KeyboardShortcutBinding{"Delete", shift}},
        {CommandID::globalNewWindow, KeyboardShortcutBinding{"e", ctrl | alt | shift}},
        {CommandID::globalRevealDownload, KeyboardShortcutBinding{"j", ctrl | alt | shift}},
        {CommandID::globalDrawer, KeyboardShortcutBinding{"w", ctrl | alt | shift}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(defaultShortcut(c.command)), text(c.expected)) << rawValue(c.command).toStdString();

    // Counts the commands that have no default, which leaves 68 of the 80 with one. A command
    // outside the table that gains or loses its shortcut changes this number.
    int withoutDefault = 0;
    for (CommandID command : allCases<CommandID>())
        withoutDefault += defaultShortcut(command) ? 0 : 1;
    EXPECT_EQ(withoutDefault, 12);
}

TEST(CommandCatalogue, DefaultsAreUniqueLeaveMetaAndTheTabChordsFreeAndAreAllPressable)
{
    // Two maps, because two bindings written differently may still resolve to the same key
    // sequence. The first catches equal bindings, the second equal sequences.
    QHash<QString, CommandID> byChord;
    QHash<QKeySequence, CommandID> bySequence;
    for (CommandID command : allCases<CommandID>()) {
        const std::optional<KeyboardShortcutBinding> binding = defaultShortcut(command);
        if (!binding)
            continue;
        const std::string name = rawValue(command).toStdString();
        // The slash keeps key and bits apart: without it, key "1" with bits 12 and key "11" with
        // bits 2 would both read "112".
        const QString chord = binding->key + QLatin1Char('/') + QString::number(binding->modifiers);
        EXPECT_FALSE(byChord.contains(chord)) << name << " repeats " << rawValue(byChord.value(chord)).toStdString();
        byChord.insert(chord, command);

        EXPECT_FALSE(binding->modifiers & KeyboardShortcutBinding::meta) << name;
        // True with Shift held as well, so adding Shift to Ctrl+Alt and a digit does not get round
        // the rule.
        const bool ctrlAlt = (binding->modifiers & KeyboardShortcutBinding::control)
                             && (binding->modifiers & KeyboardShortcutBinding::alt);
        // The length is checked because strings compare character by character, and "10" would
        // otherwise fall between "1" and "9". The digit 0 is not reserved.
        const bool digit = binding->key.size() == 1 && binding->key >= QLatin1String("1") && binding->key <= QLatin1String("9");
        EXPECT_FALSE(ctrlAlt && digit) << name << ": Ctrl+Alt with a digit belongs to the tab items";

        // Every key names something that can be pressed, and no two accelerators answer
        // to the same keys.
        const QList<QKeySequence> sequences = binding->keyboardShortcuts();
        EXPECT_FALSE(sequences.isEmpty()) << name;
        for (const QKeySequence &sequence : sequences) {
            EXPECT_FALSE(bySequence.contains(sequence)) << name << " answers to " << sequence.toString().toStdString()
                                                        << " as " << rawValue(bySequence.value(sequence)).toStdString() << " does";
            bySequence.insert(sequence, command);
        }
    }
}

TEST(CommandCatalogue, PaneCounts)
{
    const CommandID counted[] = {CommandID::paneCount1, CommandID::paneCount2, CommandID::paneCount3,
                                 CommandID::paneCount4, CommandID::paneCount5, CommandID::paneCount6};
    for (CommandID command : allCases<CommandID>()) {
        const auto *found = std::find(std::begin(counted), std::end(counted), command);
        // The expected count comes from the position in the array: paneCount3 stands at index 2,
        // so 2 + 1 = 3. A command not in the array must answer nullopt, not 0.
        const std::optional<int> expected = found == std::end(counted) ? std::nullopt
                                                                       : std::optional<int>(int(found - counted) + 1);
        EXPECT_EQ(paneCount(command), expected) << rawValue(command).toStdString();
    }
}

TEST(CommandCatalogue, JsonIsTheBareIdentifierAndDecodingIsCaseSensitive)
{
    // A command is stored as a plain JSON string, so saved settings depend on these identifiers.
    // Renaming one would make existing data unreadable.
    EXPECT_EQ(encodeJson(CommandID::goICloudDrive), QByteArray(R"("go.iCloudDrive")"));
    EXPECT_EQ(encodeJson(QList<CommandID>{CommandID::openSelection, CommandID::paneCount2}),
              QByteArray(R"(["file.open","view.panes.2"])"));

    const JsonDecoder &decoder = JsonDecoder::standard();
    EXPECT_EQ(decoder.decode<CommandID>(R"("go.iCloudDrive")"), CommandID::goICloudDrive);
    for (const char *wrong : {R"("go.icloudDrive")", R"("Go.iCloudDrive")", R"("go.iclouddrive")", R"("goICloudDrive")"}) {
        const Decoded<CommandID> decoded = decoder.decode<CommandID>(wrong);
        ASSERT_FALSE(decoded) << wrong;
        // A string that names no command is corrupt data, while the number below is the wrong
        // type. Callers can tell the two apart, and a command's numeric value is never accepted in
        // place of its identifier.
        EXPECT_EQ(decoded.error().kind, DecodingError::Kind::dataCorrupted) << wrong;
    }
    EXPECT_EQ(decoder.decode<CommandID>("3").error().kind, DecodingError::Kind::typeMismatch);
}

namespace {

/// A translation that marks what it was asked for, to see the lookup key and context.
class MarkingTranslator final : public QTranslator
{
public:
    // Answers with the context and the source text joined by a colon, so the test reads straight
    // from the title what was looked up.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QString::fromUtf8(context) + QLatin1Char(':') + QString::fromUtf8(sourceText);
    }
    // A translator that has loaded no file counts as empty, and installTranslator() refuses an
    // empty one.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(CommandCatalogue, TitlesAreLookedUpByTheirEnglishTitleOnEveryCall)
{
    EXPECT_EQ(title(CommandID::newWindow), QStringLiteral("New Window"));
    EXPECT_EQ(title(CommandID::deleteImmediately), QStringLiteral("Delete Immediately…"));
    EXPECT_EQ(title(CommandID::goICloudDrive), QStringLiteral("iCloud Drive"));
    QSet<QString> titles;
    for (CommandID command : allCases<CommandID>())
        titles.insert(title(command));
    // Equal titles would fall together in the set, so its size reaches 80 when no two commands
    // share one.
    EXPECT_EQ(titles.size(), 80) << "every title differs";

    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // The same call gives the marked text while the translator is installed and the English one
    // after its removal. A title kept from an earlier call would fail one of the two checks.
    EXPECT_EQ(title(CommandID::toggleHiddenFiles), QStringLiteral("CommandID:Show Hidden Files"));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(title(CommandID::toggleHiddenFiles), QStringLiteral("Show Hidden Files"));
}
