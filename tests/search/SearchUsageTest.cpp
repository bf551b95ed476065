// The table of uses that ranks search results: counting, trimming, boosts by count and age, the
// words a boosted path must hold, paths on shares, a damaged table and another process's writes.

#include "model/MountTable.h"
#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "platform/FileSystemCalls.h"
#include "platform/Paths.h"
#include "search/SearchUsage.h"
#include "support/TestSupport.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <atomic>

using namespace wf;
using namespace wf::test;

namespace {

// The raw key, for tests that write or read the stored value without going through SearchUsage.
const QString kKey = QString::fromLatin1(SearchUsage::kDefaultsKey);
// A fixed moment in UTC, so a use 8 days ago is exactly that on any machine and no daylight saving
// change shifts an age.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());

/// Counts realpath calls and the paths they were asked for.
class CountingCalls : public platform::FileSystemCalls
{
public:
    // Counts before forwarding to the real call, so tests get true answers and a failing call is
    // counted too.
    std::expected<QByteArray, int> realpath(const QByteArray &path) override
    {
        ++realpaths;
        return FileSystemCalls::realpath(path);
    }
    std::atomic<int> realpaths = 0;
};

class SearchUsageTest : public testing::Test
{
protected:
    // The table's cache outlives a single test, so it is dropped once this test's empty store is
    // in place; a table left by an earlier test could otherwise answer.
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        SearchUsage::dropCacheForTesting();
    }
    void TearDown() override
    {
        SearchUsage::dropCacheForTesting();
        platform::DefaultsStore::setShared(nullptr);
        platform::FileSystemCalls::setShared(nullptr);
        MountTable::setShared(nullptr);
    }

    // Replaces the whole stored table, so nothing recorded earlier in the test remains.
    void seed(const SearchUsage::Table &table) { defaults.setData(kKey, SearchUsage::encode(table)); }

    platform::MemoryDefaultsStore defaults;
};

} // namespace

TEST_F(SearchUsageTest, UsesAreCountedUpToATopAndTheOldestPathsGo)
{
    TempTree tree;
    // Uses are filed under the real path. Resolving the temporary path first keeps a link above it
    // from making the lookup below miss.
    const QString file = platform::resolvingSymlinks(tree.file(QStringLiteral("a.txt"), "x"));
    // Starts at the top: one more use leaves the count at 1000 but still moves the date from three
    // days ago to now.
    seed({{file, {1000, kNow.addDays(-3)}}});
    SearchUsage::recordUse(platform::fileUrl(file), kNow, defaults);
    EXPECT_EQ(SearchUsage::table(defaults).value(file), (SearchUsage::Entry{1000, kNow})) << "the 1,001st use";

    // 400 paths whose last uses lie from 3600 seconds (/old/0) to 3999 seconds (/old/399) back.
    // Recording the file makes 401, so one path has to go. The file's own count starts again at 1,
    // because seeding overwrote the 1000.
    SearchUsage::Table full;
    for (int i = 0; i < 400; ++i)
        full.insert(QStringLiteral("/old/%1").arg(i), {1, kNow.addSecs(-3600 - i)});
    seed(full);
    SearchUsage::recordUse(platform::fileUrl(file), kNow, defaults);
    const SearchUsage::Table trimmed = SearchUsage::table(defaults);
    EXPECT_EQ(trimmed.size(), 400);
    EXPECT_EQ(trimmed.value(file), (SearchUsage::Entry{1, kNow}));
    EXPECT_FALSE(trimmed.contains(QStringLiteral("/old/399"))) << "the oldest use goes";
    EXPECT_TRUE(trimmed.contains(QStringLiteral("/old/398")));

    // With the key gone, a value still missing afterwards shows that neither URL wrote anything,
    // not even an empty table.
    defaults.remove(kKey);
    SearchUsage::recordUse(QUrl(QStringLiteral("sftp://host/srv/a.txt")), kNow, defaults);
    SearchUsage::recordUse(QUrl(QStringLiteral("https://example.org/a")), kNow, defaults);
    EXPECT_FALSE(defaults.dataValue(kKey).has_value()) << "only files are counted";
}

TEST_F(SearchUsageTest, BoostsFollowCountAndAge)
{
    struct Case {
        int count;
        qint32 week, month, quarter;
    };
    // The week column grows by 30 with each doubling: 120 for 1 use, 150 for 2, 180 for 4, 240 for
    // 16. It stops at 260: 25 uses give 259, and 26 would give 261. Month and quarter are 60 and
    // 30 percent of the week's figure, rounded down, so 259 gives 155 and 77.
    const Case cases[] = {
        {1, 120, 72, 36}, {2, 150, 90, 45},  {3, 167, 100, 50},  {4, 180, 108, 54},
        {8, 210, 126, 63}, {16, 240, 144, 72}, {25, 259, 155, 77}, {26, 260, 156, 78},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // One age inside each band, plus a use dated two days ahead of now, which counts as fresh
        // rather than being refused.
        const struct {
            int daysAgo;
            qint32 expected;
        } ages[] = {{1, c.week}, {8, c.month}, {31, c.quarter}, {100, 0}, {-2, c.week}};
        SearchUsage::Table table;
        for (const auto &age : ages) {
            const QString path = QStringLiteral("/f/%1").arg(age.daysAgo);
            table.insert(path, {c.count, kNow.addDays(-age.daysAgo)});
            EXPECT_EQ(SearchUsage::boost(table.value(path), kNow), age.expected) << age.daysAgo << " days ago";
        }
        seed(table);
        const QHash<QString, qint32> boosts = SearchUsage::boosts(kNow, defaults);
        EXPECT_FALSE(boosts.contains(QStringLiteral("/f/100"))) << "90 days and more: no boost";
        EXPECT_EQ(boosts.value(QStringLiteral("/f/8")), c.month);
    }
}

TEST_F(SearchUsageTest, ABoostedPathHoldsEveryWordAnywhere)
{
    // The boosts serve as labels here, so a case can name the paths it expects by number.
    const QHash<QString, qint32> boosts = {
        {QStringLiteral("/home/a/Report/2024.txt"), 1},
        {QStringLiteral("/home/a/report.txt"), 2},
        {QStringLiteral("/srv/2024/old-REPORT.md"), 3},
        {QStringLiteral("/home/a/Café/menu.txt"), 4},
    };
    struct Case {
        QList<QByteArray> words;
        QList<qint32> kept;
    };
    // The first case finds its two words in different parts of a path, in either order and letter
    // case. "cafe" has to match "Café", and "caf" shows that part of a name is enough. No words at
    // all keep every path.
    const Case cases[] = {
        {{"report", "2024"}, {1, 3}},
        {{"cafe"}, {4}},
        {{"menu", "caf"}, {4}},
        {{}, {1, 2, 3, 4}},
        {{"nothing"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        QList<qint32> kept = SearchUsage::keepingWords(boosts, c.words).values();
        // A QHash has no fixed order, so the labels are sorted before they are compared.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(SearchUsageTest, LinksCountUnderTheirTargetAndSharesAreNotAsked)
{
    TempTree tree;
    const QString target = platform::resolvingSymlinks(tree.dir(QStringLiteral("real")));
    const QString link = tree.symlink(QStringLiteral("alias"), target);
    const QString share = tree.dir(QStringLiteral("share"));
    // The share is an ordinary local folder; only this made-up mount list says that cifs is
    // mounted there.
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                                       "60 28 0:50 / " + share.toUtf8()
                                                                           + " rw - cifs //nas/share rw\n");
    MountTable table(mountInfo);
    MountTable::setShared(&table);
    // Installed after the target was resolved above, so that lookup is not in the count.
    CountingCalls calls;
    platform::FileSystemCalls::setShared(&calls);

    SearchUsage::recordUse(platform::fileUrl(link), kNow, defaults);
    EXPECT_TRUE(SearchUsage::table(defaults).contains(target)) << "a folder opened through a link";
    EXPECT_EQ(calls.realpaths.load(), 1);

    // Nothing exists at this path, and its ".." has to be tidied from the text alone, since the
    // count may not rise.
    const QString onShare = share + QStringLiteral("/docs/../docs/x.pdf");
    SearchUsage::recordUse(platform::fileUrl(onShare), kNow, defaults);
    EXPECT_EQ(calls.realpaths.load(), 1) << "a share is never asked";
    EXPECT_TRUE(SearchUsage::table(defaults).contains(platform::canonicalPath(onShare)));
}

TEST_F(SearchUsageTest, ADamagedTableIsKeptAsideBeforeItIsReplaced)
{
    // Text stored where encoded data belongs: it reads as an empty table, and the next recorded
    // use moves it to the unreadable key before writing the new table.
    defaults.setString(kKey, QStringLiteral("not a table"));
    EXPECT_TRUE(SearchUsage::table(defaults).isEmpty());
    TempTree tree;
    const QString file = platform::resolvingSymlinks(tree.file(QStringLiteral("a.txt"), "x"));
    SearchUsage::recordUse(platform::fileUrl(file), kNow, defaults);
    EXPECT_EQ(defaults.stringValue(storedRecord::unreadableKey(kKey)), QStringLiteral("not a table"));
    EXPECT_EQ(SearchUsage::table(defaults).keys(), QStringList{file});

    defaults.setData(kKey, R"({"/a":{"count":2}})");
    EXPECT_TRUE(SearchUsage::table(defaults).isEmpty()) << "an entry without its date reads as nothing";
}

TEST_F(SearchUsageTest, AnotherProcessWritingTheTableDropsTheCache)
{
    TempTree tree;
    const QString settings = tree("settings.json");
    platform::FileDefaultsStore mine(settings, nullptr, std::chrono::milliseconds(0));
    platform::DefaultsStore::setShared(&mine);
    const QString file = platform::resolvingSymlinks(tree.file(QStringLiteral("a.txt"), "x"));
    SearchUsage::recordUse(platform::fileUrl(file), kNow, mine);
    // Reading here also makes sure a table has been cached from this store before the other one
    // writes.
    ASSERT_TRUE(SearchUsage::table(mine).contains(file));
    ASSERT_TRUE(mine.flush());

    {
        // A second store on the same file plays the other process. It writes the whole value, so
        // the path recorded through the first store is gone after the reload.
        platform::FileDefaultsStore theirs(settings, nullptr, std::chrono::milliseconds(0));
        theirs.setData(kKey, SearchUsage::encode({{QStringLiteral("/theirs/b.txt"), {3, kNow}}}));
        ASSERT_TRUE(theirs.flush());
    }
    mine.reload();
    EXPECT_EQ(SearchUsage::table(mine).keys(), QStringList{QStringLiteral("/theirs/b.txt")});
    // The local store ends with this test body, before TearDown runs, so the fixture's own store
    // is made the shared one again.
    platform::DefaultsStore::setShared(&defaults);
}
