/*
 * Checks the two stores that keep an ordered list of toolbar items and of pill actions in the
 * settings, and the catalogues those lists draw on. A test fills a settings store, builds a layout
 * store over it, applies an operation and compares the list, the version, the signals, the notices
 * and the stored value. expectOperations runs the same checks for both stores from a table, so a
 * row states just the resulting list and the number of saves. Reading happens in the store's
 * constructor, so settings have to be in place before a store is built. Later tests cover
 * unreadable values, a settings file on disk, the shared stores, and the names, commands and icons
 * of the items.
 */
#include "model/JsonCodec.h"
#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/IconThemeLookup.h"
#include "platform/NotificationCenter.h"
#include "platform/SymbolNames.h"
#include "window/PillLayoutStore.h"
#include "window/ToolbarLayoutStore.h"

#include "support/CountingDefaultsStore.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonValue>
#include <QtTest/QSignalSpy>

#include <functional>
#include <gtest/gtest.h>

namespace wf::test {
namespace {

using T = ToolbarItemID;
using P = PillActionID;

const QString kToolbarKey = QLatin1String(ToolbarLayoutStore::kKey);
// A boolean kept beside the list, not inside it. It tells a list that already took in the header
// actions from an older one that still lacks them.
const QString kMergedKey = QLatin1String(ToolbarLayoutStore::kHeaderActionsMergedKey);
const QString kPillKey = QLatin1String(PillLayoutStore::kKey);

/// Counts the layout notices posted while it lives.
struct LayoutNotices {
    // Handed over as the observer's context. The callback captures this, so the struct has to stay
    // at one address; the QObject member already makes it impossible to copy.
    QObject context;
    int count = 0;
    LayoutNotices()
    {
        // Both stores post under this one name, so a test that uses both would count their notices
        // together.
        platform::NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.sidebarLayoutDidChange"), &context,
                                                           [this](const platform::Notification &n) {
                                                               EXPECT_FALSE(n.object.isValid()) << "posted with no object";
                                                               ++count;
                                                           });
    }
};

// Builds a list of variants because that is the shape the stores write. A variant holding a
// QStringList has another type and would not be the same value in the comparisons below.
QVariant names(const QStringList &list)
{
    QVariantList array;
    for (const QString &name : list)
        array << name;
    return array;
}

template<typename E>
QVariant names(const QList<E> &items)
{
    QStringList list;
    for (const E item : items)
        list << rawValue(item);
    // A QStringList fits both overloads, and the non-template one is preferred, so this call ends
    // there instead of recursing.
    return names(list);
}

// Joins the raw names with spaces so that a failed comparison prints readable names instead of
// enum values. An empty list gives an empty string.
template<typename E>
QString describe(const QList<E> &items)
{
    QStringList list;
    for (const E item : items)
        list << rawValue(item);
    return list.join(QLatin1Char(' '));
}

// The expected defaults are spelled out instead of being asked from the stores, so a change to the
// built-in lists or to their order fails the tests.
const QList<T> kDefaults{T::newFolder, T::newFile, T::share, T::organize, T::preview};
const QList<P> kPillDefaults{P::newFolderWithSelection, P::copy, P::share, P::moveToTrash};

/// One operation on a store made over empty settings (so showing its defaults): the list it
/// leaves and how many saves it made.
template<typename Store, typename E>
struct Operation {
    const char *name;
    std::function<void(Store &)> act;
    QList<E> visible;
    // Doubles as the expected version and number of notices, since a fresh store starts at version
    // 0. Zero also means that nothing may be stored under the key.
    int saves;
};

/// Runs each operation on a fresh store and checks that each save raised the version once,
/// announced once and wrote the list, and that nothing else did.
template<typename Store, typename E>
void expectOperations(const QList<Operation<Store, E>> &operations, const QString &key, const QList<E> &defaultList)
{
    for (const Operation<Store, E> &c : operations) {
        SCOPED_TRACE(c.name);
        CountingDefaultsStore defaults;
        Store store(&defaults);
        // The rows state their results relative to the defaults, so a wrong starting list ends the
        // run here instead of failing each later check.
        ASSERT_EQ(store.visibleItems(), defaultList);
        // The spies and the notice counter are set up after construction, so they see just what
        // the operation causes.
        QSignalSpy itemsChanged(&store, &Store::visibleItemsChanged);
        QSignalSpy versionChanged(&store, &Store::versionChanged);
        LayoutNotices notices;

        c.act(store);

        EXPECT_EQ(describe(store.visibleItems()), describe(c.visible));
        EXPECT_EQ(store.version(), c.saves);
        EXPECT_EQ(versionChanged.count(), c.saves);
        EXPECT_EQ(notices.count, c.saves);
        // Saving and changing are separate: moving the last item to the end again saves once but
        // leaves an equal list, so the version rises to 1 while this signal stays silent.
        EXPECT_EQ(itemsChanged.count(), c.visible != defaultList ? 1 : 0);
        EXPECT_EQ(defaults.writesOf(key), c.saves);
        // Without a save the key stays absent, which reads as an invalid variant; the defaults are
        // not written out merely because they are shown.
        EXPECT_EQ(defaults.value(key), c.saves ? names(c.visible) : QVariant()) << "the stored array";
        // A second store over the same settings reads what the first one left. After setItems with
        // nothing it has to show an empty list, not the defaults, because a stored empty array
        // counts as a choice.
        EXPECT_EQ(describe(Store(&defaults).visibleItems()), describe(c.saves ? c.visible : defaultList)) << "read back";
    }
}

// ---- The toolbar store ---------------------------------------------------------------------------

TEST(LayoutListStoresTest, ToolbarReadsItsListAndMergesTheHeaderActionsOnce)
{
    const QVariant sortTwiceBogusCopy = names(QStringList{"sort", "sort", "bogus", "copy"});
    const QVariant sortShare = names(QStringList{"sort", "share"});
    const QVariant empty = QVariantList();
    struct Case {
        const char *name;
        QVariant stored; ///< invalid: nothing stored
        // Unset and false both mean that the header actions still have to be merged; true means
        // the stored list is taken as it is.
        std::optional<bool> flag;
        QList<T> visible;
        bool listWritten;
    };
    // The merge puts those of newFolder, newFile, share and organize that the list lacks at its
    // front. For "sort share" it adds newFolder, newFile and organize, giving "newFolder newFile
    // organize sort share"; share keeps its place and is not doubled. The defaults already hold
    // all four, so they need no write. A value that is not an array of strings is rejected as a
    // whole, while an unknown name in a good array is just dropped.
    const Case cases[] = {
        {"nothing stored", {}, std::nullopt, kDefaults, false},
        {"nothing stored, flag true", {}, true, kDefaults, false},
        {"repeats and an unknown name, flag true", sortTwiceBogusCopy, true, {T::sort, T::copy}, false},
        {"repeats and an unknown name, flag unset", sortTwiceBogusCopy, std::nullopt,
         {T::newFolder, T::newFile, T::share, T::organize, T::sort, T::copy}, true},
        {"sort and share, flag true", sortShare, true, {T::sort, T::share}, false},
        {"sort and share, flag unset", sortShare, std::nullopt, {T::newFolder, T::newFile, T::organize, T::sort, T::share}, true},
        {"sort and share, flag false", sortShare, false, {T::newFolder, T::newFile, T::organize, T::sort, T::share}, true},
        {"empty list, flag true", empty, true, {}, false},
        {"empty list, flag unset", empty, std::nullopt, {T::newFolder, T::newFile, T::share, T::organize}, true},
        {"a string instead of an array", QStringLiteral("sort,share"), std::nullopt, kDefaults, false},
        {"an array holding a number", QVariantList{QStringLiteral("sort"), QVariant::fromValue<qlonglong>(3)}, std::nullopt,
         kDefaults, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingDefaultsStore defaults;
        // An invalid variant stands for an absent key, so nothing is set for it.
        if (c.stored.isValid()) {
            ASSERT_TRUE(defaults.set(kToolbarKey, c.stored));
        }
        if (c.flag)
            defaults.setBool(kMergedKey, *c.flag);
        // Forgets the writes made while preparing the case, so that the counts below belong to the
        // constructor alone.
        defaults.written.clear();
        LayoutNotices notices;

        const ToolbarLayoutStore store(&defaults);

        EXPECT_EQ(describe(store.visibleItems()), describe(c.visible));
        // The merge may write the list during construction, yet it counts neither as a new version
        // nor as a change to announce.
        EXPECT_EQ(store.version(), 0);
        EXPECT_EQ(notices.count, 0);
        // The flag ends up true in each case, even with nothing stored or an unreadable value, so
        // the merge is not repeated at the next start.
        EXPECT_EQ(defaults.boolValue(kMergedKey), true);
        EXPECT_EQ(defaults.writesOf(kToolbarKey), c.listWritten ? 1 : 0);
        // Where no merge was needed the stored value stays exactly as it was, with its repeats and
        // unknown names; dropping them happens in memory only.
        EXPECT_EQ(defaults.value(kToolbarKey), c.listWritten ? names(c.visible) : c.stored);
        EXPECT_FALSE(defaults.contains(storedRecord::unreadableKey(kToolbarKey))) << "reading keeps nothing aside";

        // Now the flag is set. Had the list been merged without being written, this store would
        // show the old list without the header actions.
        const ToolbarLayoutStore again(&defaults);
        EXPECT_EQ(describe(again.visibleItems()), describe(c.visible)) << "the next start reads the same list";
    }
}

TEST(LayoutListStoresTest, ToolbarOperationsSaveOnceForEachChange)
{
    // move and setItems differ in when they save. Moving a shown item to the place it already
    // holds still saves, whereas setItems first drops repeats and then saves only if the result
    // differs from the current list. An item moved before itself or a hidden item removed does
    // nothing. A target that is absent or hidden puts the item at the end.
    const QList<Operation<ToolbarLayoutStore, T>> operations = {
        {"copy before copy", [](auto &s) { s.move(T::copy, T::copy); }, kDefaults, 0},
        {"copy with no target", [](auto &s) { s.move(T::copy, std::nullopt); }, kDefaults + QList<T>{T::copy}, 1},
        {"copy before a hidden item", [](auto &s) { s.move(T::copy, T::sort); }, kDefaults + QList<T>{T::copy}, 1},
        {"a hidden item moved in", [](auto &s) { s.move(T::split, T::share); },
         {T::newFolder, T::newFile, T::split, T::share, T::organize, T::preview}, 1},
        {"a shown item moved to the front", [](auto &s) { s.move(T::share, T::newFolder); },
         {T::share, T::newFolder, T::newFile, T::organize, T::preview}, 1},
        {"the last item moved last again", [](auto &s) { s.move(T::preview, std::nullopt); }, kDefaults, 1},
        {"a hidden item removed", [](auto &s) { s.remove(T::sort); }, kDefaults, 0},
        {"a shown item removed", [](auto &s) { s.remove(T::share); }, {T::newFolder, T::newFile, T::organize, T::preview}, 1},
        {"setItems with the current list", [](auto &s) { s.setItems(kDefaults); }, kDefaults, 0},
        {"setItems with the current list and its own repeats",
         [](auto &s) { s.setItems(kDefaults + QList<T>{T::share, T::newFolder, T::preview}); }, kDefaults, 0},
        {"setItems with a new list", [](auto &s) { s.setItems({T::compare, T::sort, T::compare}); }, {T::compare, T::sort}, 1},
        {"setItems with nothing", [](auto &s) { s.setItems({}); }, {}, 1},
    };
    expectOperations(operations, kToolbarKey, kDefaults);
}

TEST(LayoutListStoresTest, ToolbarSetterNeverSavesAndHiddenItemsFollowTheCatalogue)
{
    CountingDefaultsStore defaults;
    ToolbarLayoutStore store(&defaults);
    // These are the 22 items of the catalogue less the 5 defaults, in catalogue order. airDrop is
    // among them although it is not available on this system: hiddenItems does not filter by
    // availability.
    EXPECT_EQ(describe(store.hiddenItems()), QStringLiteral("sort filter split compare shelf copy duplicate moveToTrash "
                                                           "compress cut paste rename quickLook getInfo extract airDrop "
                                                           "openTerminal"));
    QSignalSpy itemsChanged(&store, &ToolbarLayoutStore::visibleItemsChanged);
    LayoutNotices notices;

    store.setVisibleItems(kDefaults);
    EXPECT_EQ(itemsChanged.count(), 0) << "an equal list is taken silently";
    // The setter drops the second openTerminal and keeps the first, so the order of first
    // appearance decides.
    store.setVisibleItems({T::openTerminal, T::sort, T::openTerminal});
    EXPECT_EQ(itemsChanged.count(), 1);
    EXPECT_EQ(store.visibleItems(), (QList<T>{T::openTerminal, T::sort})) << "no item twice";
    EXPECT_EQ(store.visibleItemNames(), (QStringList{"openTerminal", "sort"}));
    // 22 items less the 2 shown. sort comes first in the catalogue but is shown now, which makes
    // filter the first hidden one.
    EXPECT_EQ(store.hiddenItems().size(), 20);
    EXPECT_EQ(store.hiddenItems().first(), T::filter);
    // Two calls of the setter, one of them a real change, have left no trace outside the object:
    // no version, no notice, no write.
    EXPECT_EQ(store.version(), 0);
    EXPECT_EQ(notices.count, 0);
    EXPECT_EQ(defaults.writesOf(kToolbarKey), 0);

    // The settings page's reset: the defaults, then one save.
    store.setVisibleItems(ToolbarLayoutStore::defaultItems());
    // save writes whatever the list is at that moment, so the version goes from 0 to 1 for the
    // whole reset, however many setter calls came before.
    store.save();
    EXPECT_EQ(store.version(), 1);
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(defaults.value(kToolbarKey), names(kDefaults));
}

// ---- The pill store ------------------------------------------------------------------------------

TEST(LayoutListStoresTest, PillReadsItsListAndWritesNothing)
{
    struct Case {
        const char *name;
        QVariant stored;
        QList<P> visible;
    };
    // An array with one element that is not a string is unreadable as a whole and gives the
    // defaults, but an unknown string costs only itself. An empty array is readable and shows no
    // actions.
    const Case cases[] = {
        {"nothing stored", {}, kPillDefaults},
        {"a string", QStringLiteral("copy"), kPillDefaults},
        {"a number", QVariant::fromValue<qlonglong>(7), kPillDefaults},
        {"a dictionary", QVariantMap{{QStringLiteral("copy"), true}}, kPillDefaults},
        {"an array holding a dictionary", QVariantList{QStringLiteral("copy"), QVariantMap()}, kPillDefaults},
        {"an empty array", QVariantList(), {}},
        {"repeats and an unknown name", names(QStringList{"copy", "copy", "bogus", "open"}), {P::copy, P::open}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountingDefaultsStore defaults;
        if (c.stored.isValid()) {
            ASSERT_TRUE(defaults.set(kPillKey, c.stored));
        }
        defaults.written.clear();
        LayoutNotices notices;

        const PillLayoutStore store(&defaults);

        EXPECT_EQ(describe(store.visibleItems()), describe(c.visible));
        EXPECT_EQ(store.version(), 0);
        EXPECT_EQ(notices.count, 0);
        // Stricter than the toolbar test: no key at all may be written, since this store has no
        // merge and so no flag to record.
        EXPECT_TRUE(defaults.written.isEmpty()) << qPrintable(defaults.written.join(' '));
        EXPECT_EQ(defaults.value(kPillKey), c.stored);
    }

    // With an empty list each action is hidden, so hiddenItems returns the whole catalogue of 14
    // in its own order.
    CountingDefaultsStore emptyList;
    emptyList.set(kPillKey, QVariantList());
    EXPECT_EQ(describe(PillLayoutStore(&emptyList).hiddenItems()),
              QStringLiteral("newFolderWithSelection open copy duplicate rename compress extract share shelf quickLook "
                             "getInfo airDrop shareLink moveToTrash"));
}

TEST(LayoutListStoresTest, PillMovesAndHides)
{
    // The rules match those of the toolbar's move and remove. copy already stands right before
    // share, so moving it there leaves the list equal but still saves once.
    const QList<Operation<PillLayoutStore, P>> operations = {
        {"copy before copy", [](auto &s) { s.move(P::copy, P::copy); }, kPillDefaults, 0},
        {"getInfo with no target", [](auto &s) { s.move(P::getInfo, std::nullopt); }, kPillDefaults + QList<P>{P::getInfo}, 1},
        {"moveToTrash before copy", [](auto &s) { s.move(P::moveToTrash, P::copy); },
         {P::newFolderWithSelection, P::moveToTrash, P::copy, P::share}, 1},
        {"open before a hidden extract", [](auto &s) { s.move(P::open, P::extract); }, kPillDefaults + QList<P>{P::open}, 1},
        {"copy to the place it holds", [](auto &s) { s.move(P::copy, P::share); }, kPillDefaults, 1},
        {"a hidden rename hidden", [](auto &s) { s.hide(P::rename); }, kPillDefaults, 0},
        {"copy hidden", [](auto &s) { s.hide(P::copy); }, {P::newFolderWithSelection, P::share, P::moveToTrash}, 1},
    };
    expectOperations(operations, kPillKey, kPillDefaults);
}

// ---- Both ----------------------------------------------------------------------------------------

TEST(LayoutListStoresTest, AnUnreadableValueIsKeptOnceBeforeTheFirstSave)
{
    struct Case {
        const char *name;
        QString key;
        // The names are taken before the operation, because they have to show what an unreadable
        // value reads as.
        std::function<QStringList(platform::DefaultsStore &)> readAndSave; ///< the list read, after one save
        std::function<void(platform::DefaultsStore &)> saveAgain;
    };
    // The second operation has to change something, or it would not save and prove nothing. The
    // toolbar removes the copy that the first step added; the pill hides share, which is still
    // shown after copy was hidden.
    const Case cases[] = {
        {"toolbar", kToolbarKey,
         [](platform::DefaultsStore &d) {
             ToolbarLayoutStore store(&d);
             const QStringList read = store.visibleItemNames();
             store.move(T::copy, std::nullopt);
             return read;
         },
         [](platform::DefaultsStore &d) { ToolbarLayoutStore(&d).remove(T::copy); }},
        {"pill", kPillKey,
         [](platform::DefaultsStore &d) {
             PillLayoutStore store(&d);
             const QStringList read = store.visibleItemNames();
             store.hide(P::copy);
             return read;
         },
         [](platform::DefaultsStore &d) { PillLayoutStore(&d).hide(P::share); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log("com.fenwickery.wrenfold.settings");
        platform::MemoryDefaultsStore defaults;
        // A number is no list, so both stores find this value unreadable.
        defaults.setInt(c.key, 7);
        const QString kept = storedRecord::unreadableKey(c.key);

        const QStringList read = c.readAndSave(defaults);
        EXPECT_FALSE(read.isEmpty()) << "the defaults show";
        // The first save would overwrite the old value, so it has to be under the other key by
        // then.
        EXPECT_EQ(defaults.intValue(kept), 7);
        EXPECT_TRUE(defaults.arrayValue(c.key).has_value());

        c.saveAgain(defaults);
        EXPECT_EQ(defaults.intValue(kept), 7) << "unchanged by the second save";
        // One line for two saves: by the second one the key holds a proper array and there is
        // nothing left to put aside.
        EXPECT_EQ(log.count(".unreadable"), 1) << qPrintable(log.lines().join('\n'));
    }
}

TEST(LayoutListStoresTest, ListsSurviveTheSettingsFile)
{
    TempTree tree;
    const QString path = tree(QStringLiteral("defaults.json"));
    {
        // The inner scope ends the first file store before the path is opened again, so the lists
        // below come from the disk and not from memory. Both layout stores share this file under
        // separate keys.
        platform::FileDefaultsStore file(path);
        ToolbarLayoutStore toolbar(&file);
        toolbar.move(T::openTerminal, T::newFolder);
        toolbar.remove(T::preview);
        PillLayoutStore pill(&file);
        pill.move(P::quickLook, P::newFolderWithSelection);
        ASSERT_TRUE(file.flush());
    }
    platform::FileDefaultsStore file(path);
    EXPECT_EQ(describe(ToolbarLayoutStore(&file).visibleItems()),
              describe(QList<T>{T::openTerminal, T::newFolder, T::newFile, T::share, T::organize}));
    EXPECT_EQ(describe(PillLayoutStore(&file).visibleItems()),
              describe(QList<P>{P::quickLook, P::newFolderWithSelection, P::copy, P::share, P::moveToTrash}));
    // Looks at the raw array as well, which shows that order and spelling survive in the file
    // itself and not just after the store has read them.
    EXPECT_EQ(file.arrayValue(kPillKey), names(QStringList{"quickLook", "newFolderWithSelection", "copy", "share", "moveToTrash"}).toList());
}

TEST(LayoutListStoresTest, SharedStoresFollowTheInstalledSettings)
{
    platform::MemoryDefaultsStore first, second;
    // The settings have to be installed before shared() is called, because the shared stores work
    // on whatever is installed then.
    platform::DefaultsStore::setShared(&first);
    ToolbarLayoutStore::shared().remove(T::share);
    PillLayoutStore::shared().hide(P::share);
    EXPECT_EQ(first.arrayValue(kToolbarKey), names(QStringList{"newFolder", "newFile", "organize", "preview"}).toList());

    platform::DefaultsStore::setShared(&second);
    EXPECT_EQ(ToolbarLayoutStore::shared().visibleItems(), kDefaults) << "a store of its own over the new settings";
    // Version 0 shows that this is a new store and not the old one reloaded, which had saved once.
    // shared() is called afresh each time; no reference is kept across the switch.
    EXPECT_EQ(ToolbarLayoutStore::shared().version(), 0);
    EXPECT_EQ(PillLayoutStore::shared().visibleItems(), kPillDefaults);
    // first and second are local, so leaving one installed would give later tests a dangling
    // pointer.
    platform::DefaultsStore::setShared(nullptr);
}

// ---- The catalogues ------------------------------------------------------------------------------

template<typename E>
void expectJsonRoundTrip(std::size_t count)
{
    // The count is passed in so that adding or removing a catalogue entry has to be confirmed
    // here.
    const auto cases = allCases<E>();
    EXPECT_EQ(cases.size(), count);
    const QList<E> all(cases.begin(), cases.end());
    for (const E item : all) {
        EXPECT_EQ(encodeJsonValue(item), QJsonValue(rawValue(item))) << "the bare raw value";
        EXPECT_EQ(fromRawValue<E>(rawValue(item)), item);
    }
    // Goes through encoded JSON as a whole list, which also checks that the order of the elements
    // is kept.
    const Decoded<QList<E>> back = JsonDecoder::standard().decode<QList<E>>(encodeJson(all));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
    // Names have to match exactly: another letter case, as in "Sort" or "airdrop", a trailing
    // space and an empty string all give no item.
    for (const char *other : {"", "Sort", "copy ", "bogus", "airdrop"})
        EXPECT_FALSE(fromRawValue<E>(QString::fromLatin1(other)).has_value()) << other;
}

TEST(LayoutListStoresTest, CataloguesRoundTripThroughJson)
{
    expectJsonRoundTrip<ToolbarItemID>(22);
    expectJsonRoundTrip<PillActionID>(14);
}

TEST(LayoutListStoresTest, ToolbarItemsNameTheirCommandAndSelectionNeeds)
{
    QStringList withCommand, needing;
    for (const T item : allCases<T>()) {
        SCOPED_TRACE(qPrintable(rawValue(item)));
        // The qualification is needed: the new variable is already in scope in its own initializer
        // and would hide the function.
        if (const std::optional<CommandID> command = wf::command(item)) {
            withCommand << rawValue(item);
            // Section -1 is the text after the last dot, so an item and its command have to agree
            // in that part only.
            EXPECT_EQ(rawValue(*command).section(QLatin1Char('.'), -1), rawValue(item)) << "the command of the same name";
        }
        if (needsSelection(item))
            needing << rawValue(item);
        EXPECT_FALSE(title(item).isEmpty());
        EXPECT_EQ(isAvailableOnThisSystem(item), item != T::airDrop);
    }
    // The names come out in catalogue order, not in the order of the default toolbar, so newFolder
    // and newFile stand last.
    EXPECT_EQ(withCommand.join(' '), QStringLiteral("copy duplicate moveToTrash compress cut paste rename quickLook getInfo "
                                                    "extract airDrop newFolder newFile"));
    // The items with a command less paste, newFolder and newFile, which work with nothing
    // selected.
    EXPECT_EQ(needing.join(' '), QStringLiteral("copy duplicate moveToTrash compress cut rename quickLook getInfo extract airDrop"));
    EXPECT_EQ(title(T::split), QStringLiteral("Pane Layout"));
    EXPECT_EQ(title(T::openTerminal), QStringLiteral("Open in Terminal"));
    EXPECT_EQ(title(T::moveToTrash), QStringLiteral("Move to Trash"));
    EXPECT_EQ(symbol(T::sort), QStringLiteral("arrow.up.arrow.down"));
    EXPECT_EQ(symbol(T::openTerminal), QStringLiteral("terminal"));

    for (const P action : allCases<P>())
        EXPECT_EQ(isAvailableOnThisSystem(action), action != P::airDrop) << qPrintable(rawValue(action));
    EXPECT_EQ(label(P::newFolderWithSelection), QStringLiteral("New Folder with Selection"));
    EXPECT_EQ(label(P::shelf), QStringLiteral("Add to Shelf"));
    EXPECT_EQ(label(P::shareLink), QStringLiteral("Send as Link"));
    EXPECT_EQ(symbol(P::open), QStringLiteral("arrow.up.forward.app"));
    EXPECT_EQ(symbol(P::shelf), QStringLiteral("tray.and.arrow.down"));
}

TEST(LayoutListStoresTest, EverySymbolButAirDropsHasAnInstalledIcon)
{
    QStringList symbols;
    for (const T item : allCases<T>())
        symbols << symbol(item);
    for (const P action : allCases<P>())
        symbols << symbol(action);
    // as_const keeps the loop from detaching the list.
    for (const QString &name : std::as_const(symbols)) {
        SCOPED_TRACE(qPrintable(name));
        const QString icon = platform::SymbolNames::themeIconName(name);
        // The one symbol without an icon here. It still has to be a known symbol, so that an empty
        // result means a deliberate gap and not a misspelt name.
        if (name == QLatin1String("airplayaudio")) {
            EXPECT_TRUE(icon.isEmpty()) << "never shown here";
            EXPECT_TRUE(platform::SymbolNames::knownSymbols().contains(name));
            continue;
        }
        // Stops the test, since without an icon name the lookup below has nothing to search for.
        ASSERT_FALSE(icon.isEmpty());
        EXPECT_FALSE(platform::IconThemeLookup::shared().iconPath(icon, 22).isEmpty()) << qPrintable(icon);
    }
}

} // namespace
} // namespace wf::test
