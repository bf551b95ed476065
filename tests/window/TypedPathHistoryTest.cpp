// The typed-path history: what a recording stores, how stored values read back, which paths
// count as frequent, what happens to values of the wrong type, and which pane navigations
// record.
#include "window/TypedPathHistory.h"

#include "browser/BrowserState.h"
#include "browser/TypedPathRecorder.h"
#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace wf::test {
namespace {

const QString kPaths = QLatin1String(TypedPathHistory::kPathsKey);
const QString kCounts = QLatin1String(TypedPathHistory::kCountsKey);

using Counts = QMap<QString, qint64>;

// Counts are stored as qlonglong, the same form StoredFormAndClearing expects record to write.
QVariantMap storedCounts(const Counts &counts)
{
    QVariantMap map;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        map.insert(it.key(), QVariant::fromValue<qlonglong>(it.value()));
    return map;
}

// "/c/00" … "/c/59", each used once.
Counts sixtyUsedOnce()
{
    Counts counts;
    // Padding to two digits makes the map's text order the numeric one. Without it "/c/10" would
    // sort before "/c/2", and the path expected to be evicted would be a different one.
    for (int i = 0; i < 60; ++i)
        counts.insert(QStringLiteral("/c/%1").arg(i, 2, 10, QLatin1Char('0')), 1);
    return counts;
}

// Adds nothing of its own; the store and the folder tree the tests use come from the base fixture.
class TypedPathHistoryTest : public WindowStateTest
{
};

TEST_F(TypedPathHistoryTest, RecordingAndReading)
{
    const QString home = platform::homeFolderPath();
    QStringList elevenPaths, elevenNewestFirst;
    // Builds "/p/1" to "/p/11" in recording order and reversed. Dropping the last entry of the
    // reversed list removes "/p/1", which leaves the ten paths the recent list is expected to
    // keep.
    for (int i = 1; i <= 11; ++i) {
        elevenPaths.append(QStringLiteral("/p/%1").arg(i));
        elevenNewestFirst.prepend(elevenPaths.last());
    }
    elevenNewestFirst.removeLast();

    Counts afterEviction = sixtyUsedOnce();
    afterEviction.remove(QStringLiteral("/c/02")); // the first count-1 path the list no longer shows
    afterEviction.insert(QStringLiteral("/new"), 1);

    // U+FF21 comes before U+1F600 by code point, after it by UTF-16 code unit.
    const QString fullwidthA = QStringLiteral("/\uFF21");
    const QString emoji = QStringLiteral("/") + QString::fromUcs4(U"\U0001F600");
    // Two ties are included: "/a" and "/b" at 3, and the two non-ASCII names at 2. The emoji
    // starts with the code unit 0xD83D, below 0xFF21, so a plain QString comparison would put it
    // first. "/once" is there to be left out, since a single use does not make a path frequent.
    const Counts ranked{{QStringLiteral("/b"), 3}, {QStringLiteral("/a"), 3}, {QStringLiteral("/c"), 5},
                        {QStringLiteral("/once"), 1}, {emoji, 2}, {fullwidthA, 2}};

    const auto seedRanked = [&ranked](platform::DefaultsStore &store) { store.set(kCounts, storedCounts(ranked)); };

    struct Frequent {
        QStringList excluding;
        int limit;
        QStringList paths;
    };
    // For the optional members, {} means "not checked", whereas QStringList{}, Counts{} or a
    // Frequent with an empty list asserts that the result is empty. Swapping one for the other
    // silently drops or adds a check. An empty seed leaves the store without values.
    struct Case {
        const char *name;
        std::function<void(platform::DefaultsStore &)> seed;
        QStringList recorded;
        std::optional<QStringList> recent;
        std::optional<Counts> counts;
        std::optional<Frequent> frequent;
        // Empty results alone would also fit a store holding an empty list, so this asks that
        // neither key exists.
        bool writesNothing = false;
    };
    const Case cases[] = {
        {"a trailing slash is the same folder", {}, {QStringLiteral("/home/ann/Docs/"), QStringLiteral("/home/ann/Docs")},
         QStringList{QStringLiteral("/home/ann/Docs")}, Counts{{QStringLiteral("/home/ann/Docs"), 2}},
         Frequent{{}, 4, {QStringLiteral("/home/ann/Docs")}}},
        {"another letter case is another folder", {}, {QStringLiteral("/home/ann/Docs"), QStringLiteral("/home/ann/docs")},
         QStringList{QStringLiteral("/home/ann/docs"), QStringLiteral("/home/ann/Docs")},
         Counts{{QStringLiteral("/home/ann/Docs"), 1}, {QStringLiteral("/home/ann/docs"), 1}}, Frequent{{}, 4, {}}},
        {"dots and repeated slashes are resolved", {}, {QStringLiteral("/home//ann/./x/../Docs")},
         QStringList{QStringLiteral("/home/ann/Docs")}, Counts{{QStringLiteral("/home/ann/Docs"), 1}}, {}},
        {"a tilde is the home folder", {}, {QStringLiteral("~/Docs"), QStringLiteral("~")},
         QStringList{home, home + QStringLiteral("/Docs")}, Counts{{home + QStringLiteral("/Docs"), 1}, {home, 1}}, {}},
        {"an unknown user's tilde names no folder", {}, {QStringLiteral("~no-such-user-wf/x")}, QStringList{}, Counts{}, {}, true},
        {"virtual pages are never recorded", {},
         {QStringLiteral("/__wrenfold__"), QStringLiteral("/__wrenfold__/Recents"), QStringLiteral("/__wrenfold__/Tags/Red")},
         QStringList{}, Counts{}, {}, true},
        {"an eleventh path pushes the first out of the list, not out of the counts", {}, elevenPaths, elevenNewestFirst,
         [&] {
             // All eleven paths stay counted, "/p/1" included, although the recent list holds ten.
             Counts counts;
             for (const QString &path : elevenPaths)
                 counts.insert(path, 1);
             return counts;
         }(),
         {}},
        {"a repeat moves to the front", {}, {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c"), QStringLiteral("/a")},
         QStringList{QStringLiteral("/a"), QStringLiteral("/c"), QStringLiteral("/b")},
         Counts{{QStringLiteral("/a"), 2}, {QStringLiteral("/b"), 1}, {QStringLiteral("/c"), 1}}, {}},
        {"a new path in a full table stays; a least used one the list does not show goes",
         [](platform::DefaultsStore &store) {
             // The table starts with 60 entries, all used once. "/c/00" and "/c/01" are spared
             // because the recent list shows them and "/new" because it was just recorded, so
             // "/c/02" goes and the table is back at 60.
             store.set(kCounts, storedCounts(sixtyUsedOnce()));
             store.set(kPaths, QVariantList{QStringLiteral("/c/00"), QStringLiteral("/c/01")});
         },
         {QStringLiteral("/new")}, QStringList{QStringLiteral("/new"), QStringLiteral("/c/00"), QStringLiteral("/c/01")},
         afterEviction, {}},
        {"a path recorded again in a full table evicts nothing",
         [](platform::DefaultsStore &store) { store.set(kCounts, storedCounts(sixtyUsedOnce())); },
         {QStringLiteral("/c/07")}, {}, [] {
             Counts counts = sixtyUsedOnce();
             // The path is already in the table, so its count goes from 1 to 2 and all 60 entries
             // stay. That also makes it the one path that comes out as frequent.
             counts[QStringLiteral("/c/07")] = 2;
             return counts;
         }(),
         Frequent{{}, 4, {QStringLiteral("/c/07")}}},
        {"stored counts read as integers where they can",
         [](platform::DefaultsStore &store) {
             // Five of these eleven entries survive: the integer, the texts "12", "+3" and "-4",
             // and the double 3.0. Plain QVariant::toLongLong would be too lenient here, as it
             // turns true into 1 and " 12" into 12. The virtual path is dropped for its key,
             // though its count is a proper integer.
             store.set(kCounts, QVariantMap{
                                       {QStringLiteral("/n/int"), QVariant::fromValue<qlonglong>(12)},
                                       {QStringLiteral("/n/text"), QStringLiteral("12")},
                                       {QStringLiteral("/n/plus"), QStringLiteral("+3")},
                                       {QStringLiteral("/n/minus"), QStringLiteral("-4")},
                                       {QStringLiteral("/n/word"), QStringLiteral("twelve")},
                                       {QStringLiteral("/n/spaced"), QStringLiteral(" 12")},
                                       {QStringLiteral("/n/sign"), QStringLiteral("+")},
                                       {QStringLiteral("/n/double"), 3.0},
                                       {QStringLiteral("/n/date"), QDateTime::currentDateTimeUtc()},
                                       {QStringLiteral("/n/bool"), true},
                                       {QStringLiteral("/__wrenfold__/Recents"), QVariant::fromValue<qlonglong>(5)},
                                   });
         },
         {}, {},
         Counts{{QStringLiteral("/n/int"), 12}, {QStringLiteral("/n/text"), 12}, {QStringLiteral("/n/plus"), 3},
                {QStringLiteral("/n/minus"), -4}, {QStringLiteral("/n/double"), 3}},
         {}},
        {"stored recent paths skip virtual ones",
         [](platform::DefaultsStore &store) {
             // A virtual path drops out alone and its neighbours stay. In the next case, by
             // contrast, one number in the list makes the whole list read as empty, "/x" included.
             store.set(kPaths, QVariantList{QStringLiteral("/x"), QStringLiteral("/__wrenfold__/Recents"), QStringLiteral("/y")});
         },
         {}, QStringList{QStringLiteral("/x"), QStringLiteral("/y")}, {}, {}},
        {"a list holding something else than text reads as empty",
         [](platform::DefaultsStore &store) { store.set(kPaths, QVariantList{QStringLiteral("/x"), 3}); },
         {}, QStringList{}, {}, {}},
        {"frequent: by count, then in code-point order",
         seedRanked, {}, {}, {},
         Frequent{{}, 10, {QStringLiteral("/c"), QStringLiteral("/a"), QStringLiteral("/b"), fullwidthA, emoji}}},
        {"frequent: excluded paths never come out, and the limit holds",
         seedRanked, {}, {}, {},
         Frequent{{QStringLiteral("/a"), QStringLiteral("/c")}, 2, {QStringLiteral("/b"), fullwidthA}}},
        {"frequent: a limit of 0 gives nothing",
         seedRanked, {}, {}, {},
         Frequent{{}, 0, {}}},
        {"frequent: a negative limit gives nothing",
         seedRanked, {}, {}, {},
         Frequent{{}, -1, {}}},
    };
    // The checks in this loop are non-fatal, so a failing case still lets the others run and the
    // shared store be put back afterwards.
    for (const Case &c : cases) {
        // Each case gets an empty store of its own, so no recording carries over to the next. It
        // must be made the shared one before seeding and recording, because TypedPathHistory is
        // called without a store argument.
        platform::MemoryDefaultsStore store;
        platform::DefaultsStore::setShared(&store);
        if (c.seed)
            c.seed(store);
        // Recorded strictly in the listed order, on which the expected newest-first lists depend.
        for (const QString &path : c.recorded)
            TypedPathHistory::record(path);
        if (c.recent) {
            EXPECT_EQ(TypedPathHistory::recentPaths(), *c.recent) << c.name;
        }
        if (c.counts) {
            EXPECT_EQ(TypedPathHistory::useCounts(), *c.counts) << c.name;
        }
        if (c.frequent) {
            // Exclusion has to come before the limit. With "/a" and "/c" excluded and a limit of
            // 2, the result is "/b" and the fullwidth name; cutting to two first would leave "/c"
            // and "/a", and then nothing.
            EXPECT_EQ(TypedPathHistory::frequentPaths(c.frequent->excluding, c.frequent->limit), c.frequent->paths) << c.name;
        }
        if (c.writesNothing) {
            EXPECT_FALSE(store.contains(kPaths)) << c.name;
            EXPECT_FALSE(store.contains(kCounts)) << c.name;
        }
    }
    // The last case's store is already destroyed here, so the shared pointer must return to the
    // fixture's store before anything else uses it.
    platform::DefaultsStore::setShared(&defaults);
}

TEST_F(TypedPathHistoryTest, StoredFormAndClearing)
{
    TypedPathHistory::record(QStringLiteral("/srv/a"));
    TypedPathHistory::record(QStringLiteral("/srv/a"));
    // What another process or an older version reads: an array of strings and a dictionary of
    // numbers.
    EXPECT_EQ(defaults.typeOf(kPaths), platform::DefaultsStore::Type::Array);
    // The list holds a path once however often it was recorded; the repetition shows in the count
    // of 2 below.
    EXPECT_EQ(defaults.arrayValue(kPaths), QVariantList{QStringLiteral("/srv/a")});
    // The extra parentheses keep the macro from splitting the braced initialiser at its commas.
    EXPECT_EQ(defaults.dictionaryValue(kCounts), (QVariantMap{{QStringLiteral("/srv/a"), QVariant::fromValue<qlonglong>(2)}}));

    TypedPathHistory::clear();
    // Clearing removes both keys instead of storing empty values under them.
    EXPECT_FALSE(defaults.contains(kPaths));
    EXPECT_FALSE(defaults.contains(kCounts));
    EXPECT_TRUE(TypedPathHistory::recentPaths().isEmpty());
    EXPECT_TRUE(TypedPathHistory::useCounts().isEmpty());
    EXPECT_TRUE(TypedPathHistory::frequentPaths({}, 4).isEmpty());
}

TEST_F(TypedPathHistoryTest, ValuesOfTheWrongTypeAreKeptAside)
{
    // A text where a list belongs, and a number where a dictionary belongs. Reading treats both as
    // empty; it is the next recording that moves them.
    defaults.setString(kPaths, QStringLiteral("/not/a/list"));
    defaults.setInt(kCounts, 7);
    EXPECT_TRUE(TypedPathHistory::recentPaths().isEmpty());
    EXPECT_TRUE(TypedPathHistory::useCounts().isEmpty());

    TypedPathHistory::record(QStringLiteral("/srv/a"));
    // The first recording finds values it cannot read, keeps them under a separate key and starts
    // afresh under the normal one. Nothing the user had stored is lost.
    EXPECT_EQ(defaults.stringValue(storedRecord::unreadableKey(kPaths)), QStringLiteral("/not/a/list"));
    EXPECT_EQ(defaults.intValue(storedRecord::unreadableKey(kCounts)), 7);
    EXPECT_EQ(TypedPathHistory::recentPaths(), QStringList{QStringLiteral("/srv/a")});

    // By now the normal keys hold readable values. If a second recording set those aside too, it
    // would overwrite the only copy of the original ones.
    TypedPathHistory::record(QStringLiteral("/srv/b"));
    EXPECT_EQ(defaults.stringValue(storedRecord::unreadableKey(kPaths)), QStringLiteral("/not/a/list"))
        << "the readable value the first recording wrote is not kept aside";
    EXPECT_EQ(defaults.intValue(storedRecord::unreadableKey(kCounts)), 7);
    EXPECT_EQ(TypedPathHistory::recentPaths(), (QStringList{QStringLiteral("/srv/b"), QStringLiteral("/srv/a")}));
}

TEST_F(TypedPathHistoryTest, PaneNavigationsRecord)
{
    // Connects pane navigations to the history; the test takes the recorder out again once the
    // pane is gone.
    TypedPathRecorder::setShared(&TypedPathHistory::recorder());
    const QString folder = platform::canonicalPath(tree.dir(QStringLiteral("Docs")));
    const QString child = platform::canonicalPath(tree.dir(QStringLiteral("Docs/Letters")));
    {
        // Opening the pane on its starting folder is not a recorded navigation: tree.path() is
        // missing from the lists expected at the end.
        BrowserState pane(platform::fileUrl(tree.path()));
        const auto loaded = [&pane] { return waitUntil([&pane] { return !pane.isLoading(); }); };
        // The three navigations follow each other without waiting for a load, and each is expected
        // to be recorded, even where the next one overtakes it. That gives folder two uses and
        // child one.
        pane.navigate(platform::fileUrl(folder));
        pane.navigate(platform::fileUrl(child));
        pane.navigate(platform::fileUrl(folder));
        ASSERT_TRUE(loaded());
        // Going back shows child again but must not record it, or its count would be 2 and it
        // would lead the recent list. The same holds for the reload.
        pane.goBack();
        ASSERT_EQ(pane.currentURL(), platform::fileUrl(child));
        ASSERT_TRUE(loaded());
        pane.reload();
        ASSERT_TRUE(loaded());
        // The trailing slash makes a different URL for the folder already on show, so this must
        // not count as a new visit. The virtual page after it is left out as well.
        pane.navigate(platform::fileUrl(child + QLatin1Char('/'))); // the folder it shows
        pane.navigate(QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")));
        ASSERT_TRUE(loaded());
    }
    // The pane is destroyed first and the pools are drained next, so background work from its
    // loads is over before the recorder is taken away.
    drainPools();
    TypedPathRecorder::setShared(nullptr);

    EXPECT_EQ(TypedPathHistory::recentPaths(), (QStringList{folder, child}));
    EXPECT_EQ(TypedPathHistory::useCounts(), (Counts{{folder, 2}, {child, 1}}));
    // child was used once, which is too few to be frequent, so folder stands alone although the
    // limit is 4.
    EXPECT_EQ(TypedPathHistory::frequentPaths({}, 4), QStringList{folder});
}

} // namespace
} // namespace wf::test
