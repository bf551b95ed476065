// The recent searches: one entry per search with the newest date, eight at most, blank searches
// left out unless their options narrow, trimmed texts, and a damaged list kept aside.

#include "model/StoredRecord.h"
#include "platform/DefaultsStore.h"
#include "search/RecentSearches.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// A fixed UTC day keeps the expected dates exact: the record at index i is dated i days after it,
// whatever the clock or time zone of the machine.
const QDateTime kDay(QDate(2025, 3, 1), QTime(9, 0), QTimeZone::utc());

SearchOptions kinds(std::initializer_list<SearchOptions::Kind> chosen)
{
    SearchOptions options;
    options.kinds = QSet<SearchOptions::Kind>(chosen);
    return options;
}

struct Recorded {
    QString text;
    SearchOptions options;
};

} // namespace

TEST(RecentSearches, EachSearchOnceNewestFirstAndAtMostEight)
{
    using Kind = SearchOptions::Kind;
    // Each case replays its searches in order into an empty store and compares the whole list read
    // back, so order, count and duplicates are checked together.
    struct Case {
        const char *name;
        QList<Recorded> recorded;
        QStringList texts;  ///< of the list, newest first
        // It equals the index of the record that ended up first. For "report", "other", "report"
        // that is 2: the repeat moves the entry to the front and gives it the third record's date.
        int newestDay;      ///< the day offset of the first entry
    };
    const Case cases[] = {
        {"the same search twice", {{"report", {}}, {"other", {}}, {"report", {}}}, {"report", "other"}, 2},
        {"the same text with other kinds", {{"report", kinds({Kind::images})}, {"report", kinds({Kind::videos})}}, {"report", "report"}, 1},
        {"a ninth search drops the oldest",
         {{"1", {}}, {"2", {}}, {"3", {}}, {"4", {}}, {"5", {}}, {"6", {}}, {"7", {}}, {"8", {}}, {"9", {}}},
         {"9", "8", "7", "6", "5", "4", "3", "2"}, 8},
        {"a blank text is no search", {{"   ", {}}, {"\n", {}}}, {}, 0},
        {"a blank text with a kind is one", {{"  ", kinds({Kind::code})}}, {""}, 0},
        {"spaces around are trimmed and the same search", {{"  report ", {}}, {"report", {}}}, {"report"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, or the entries of one case would count towards the next one's
        // limit of eight.
        platform::MemoryDefaultsStore defaults;
        for (qsizetype i = 0; i < c.recorded.size(); ++i)
            RecentSearches::record(c.recorded[i].text, c.recorded[i].options, kDay.addDays(i), defaults);
        const QList<RecentSearches::Entry> entries = RecentSearches::load(defaults);
        QStringList texts;
        for (const RecentSearches::Entry &entry : entries)
            texts << entry.text;
        EXPECT_EQ(texts, c.texts);
        // The case of blank texts leaves no first entry to look at, so its day offset is not used.
        if (!entries.isEmpty()) {
            EXPECT_EQ(entries.first().date, kDay.addDays(c.newestDay));
        }
    }
}

TEST(RecentSearches, IdentityAndPartsFollowTheTokens)
{
    SearchOptions options;
    options.kinds = {SearchOptions::Kind::images};
    options.extensions = {QStringLiteral("pdf")};
    const RecentSearches::Entry entry{QString(), options, kDay};
    EXPECT_EQ(entry.parts(), (QStringList{"Images", ".pdf"}));
    // The literal is split after the second \x01 because a hex escape takes in every hex digit
    // that follows. F is one, so "\x01Format" would begin with the character 0x1F. The K of
    // "KindImages" is no hex digit and needs no split.
    EXPECT_EQ(entry.id(), QStringLiteral("\x01KindImages\x01" "Format.pdf"));
    const RecentSearches::Entry named{QStringLiteral("q"), {}, kDay};
    EXPECT_EQ(named.parts(), QStringList{"q"});
    EXPECT_EQ(named.id(), QStringLiteral("q"));
    // The pair covers an entry with options but no text and one with text but no options, so
    // neither half may get lost on the way through the encoding.
    EXPECT_EQ(RecentSearches::decode(RecentSearches::encode({entry, named})), (QList<RecentSearches::Entry>{entry, named}));
}

TEST(RecentSearches, ADamagedListReadsEmptyAndIsKeptAside)
{
    platform::MemoryDefaultsStore defaults;
    const QString key = QString::fromLatin1(RecentSearches::kDefaultsKey);
    // The first entry could be read by itself, while the second has no date.
    const QByteArray damaged = R"([{"text":"a","date":1},{"text":"b"}])";
    defaults.setData(key, damaged);
    EXPECT_TRUE(RecentSearches::load(defaults).isEmpty()) << "one entry that does not read spoils the list";
    // Recording has to replace a list it cannot read. The old bytes move unchanged to the key that
    // unreadableKey derives, and the new list starts with just this search.
    RecentSearches::record(QStringLiteral("new"), {}, kDay, defaults);
    EXPECT_EQ(defaults.dataValue(storedRecord::unreadableKey(key)), damaged);
    ASSERT_EQ(RecentSearches::load(defaults).size(), 1);
    EXPECT_EQ(RecentSearches::load(defaults).first().text, QStringLiteral("new"));
}
