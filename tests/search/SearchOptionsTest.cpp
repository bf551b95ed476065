// The derived values of search options: whether an empty query still searches, which sizes and
// dates it asks for, where it looks and which kinds of item it wants.

#include "search/SearchOptions.h"
#include "search/SearchOptionsJson.h"
#include "search/SearchToken.h"
#include "QuerySupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace wf;

// Checks three derived values side by side because they follow different rules: the size limits in
// bytes, whether the options alone are enough to search with an empty query, and the number shown
// as active filters.
TEST(SearchOptions, SizeBoundsCriteriaAndFilterCount)
{
    using Size = SearchOptions::SizeFilter;
    using Date = SearchOptions::DateFilter;
    // Custom sizes are entered in MB and counted as 1024 × 1024 bytes.
    constexpr qint64 kMiB = 1'048'576;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        const char *name;
        std::function<void(SearchOptions &)> set;
        SearchOptions::SizeBounds bounds;
        bool hasCriteria;
        int activeFilterCount;
    };
    // Byte values drop their fraction: 1.0000001 MB is about 1048576.1 bytes and becomes 1048576.
    // A value that is no number counts as unset, and one too large for 64 bits stops at the
    // maximum. A custom size without usable values is no criterion, yet a custom period without
    // dates is one.
    const Case cases[] = {
        {"the defaults", [](SearchOptions &) {}, {}, false, 0},
        {"small", [](SearchOptions &o) { o.size = Size::small; }, {std::nullopt, kMiB}, true, 1},
        {"medium", [](SearchOptions &o) { o.size = Size::medium; }, {kMiB, 100 * kMiB}, true, 1},
        {"large", [](SearchOptions &o) { o.size = Size::large; }, {104'857'600, std::nullopt}, true, 1},
        {"custom without values", [](SearchOptions &o) { o.size = Size::custom; }, {}, false, 0},
        {"custom values truncate", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 0.5; o.sizeMaxMB = 1.0000001; },
         {524'288, kMiB}, true, 1},
        {"custom values kept while another band is chosen", [](SearchOptions &o) { o.size = Size::any; o.sizeMinMB = 3; }, {}, false, 0},
        {"a value that is no number", [](SearchOptions &o) { o.size = Size::custom; o.sizeMaxMB = std::nan(""); }, {}, false, 0},
        {"a value beyond the range", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 1e300; }, {kMax, std::nullopt}, true, 1},
        {"a custom period without dates", [](SearchOptions &o) { o.date = Date::custom; }, {}, true, 1},
        {"a kind", [](SearchOptions &o) { o.kinds = {SearchOptions::Kind::code}; }, {}, true, 1},
        {"an extension", [](SearchOptions &o) { o.extensions = {QStringLiteral("pdf")}; }, {}, true, 1},
        {"a tag", [](SearchOptions &o) { o.tags = {QStringLiteral("Red")}; }, {}, true, 1},
        {"contents, hidden items and scope alone", [](SearchOptions &o) {
             // Of these four flags, contents and hidden items add to the count, giving 2. The
             // scope flags add nothing, and none of the four makes an empty query search.
             o.matchContents = o.includeHidden = o.currentFolderOnly = o.searchesWholeMac = true;
         }, {}, false, 2},
        {"all seven groups", [](SearchOptions &o) {
             // Kinds, extensions, tags, date, size, contents and hidden items count once each,
             // which makes 7 however many values a group holds.
             o.kinds = {SearchOptions::Kind::images};
             o.extensions = {QStringLiteral("png")};
             o.tags = {QStringLiteral("Blue")};
             o.date = Date::week;
             o.size = Size::large;
             o.matchContents = o.includeHidden = true;
         }, {104'857'600, std::nullopt}, true, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        c.set(options);
        EXPECT_EQ(options.sizeBounds(), c.bounds);
        EXPECT_EQ(options.hasCriteria(), c.hasCriteria);
        EXPECT_EQ(options.activeFilterCount(), c.activeFilterCount);
    }
}

// The scope is stored as two flags, which allow four combinations for three scopes. Reading has to
// settle the case where both are set, and writing must never leave both set.
TEST(SearchOptions, ScopeReadsAndWritesTheTwoFlags)
{
    using Scope = SearchOptions::Scope;
    // Stored JSON may hold both flags; the whole computer wins.
    Decoded<SearchOptions> stored =
        JsonDecoder::standard().decode<SearchOptions>(QByteArray(R"({"currentFolderOnly":true,"searchesWholeMac":true})"));
    ASSERT_TRUE(stored);
    SearchOptions options = *stored;
    EXPECT_EQ(options.scope(), Scope::mac);
    struct Case {
        Scope written;
        bool currentFolderOnly;
        bool searchesWholeMac;
    };
    // The same options pass through all the steps, starting with both flags set, so each write has
    // to clear what the one before left. "This folder" comes twice to test it after both flags set
    // and after neither.
    for (const Case &c : {Case{Scope::thisFolder, true, false}, Case{Scope::mac, false, true}, Case{Scope::subfolders, false, false},
                          Case{Scope::thisFolder, true, false}}) {
        options.setScope(c.written);
        EXPECT_EQ(options.currentFolderOnly, c.currentFolderOnly);
        EXPECT_EQ(options.searchesWholeMac, c.searchesWholeMac);
        EXPECT_EQ(options.scope(), c.written);
    }
    EXPECT_EQ(SearchOptions().scope(), Scope::subfolders);
}

// Passes a fixed "now" to the date functions and takes the expected times from the `date` program,
// so Qt's own calendar arithmetic is not checked against itself.
TEST(SearchOptions, DateBoundsOnAFixedClock)
{
    ASSERT_TRUE(test::hasProgram(QStringLiteral("date")));
    using Date = SearchOptions::DateFilter;
    // Has to come before the first gnuDate call, because the date texts below carry no zone and
    // are read in the current one.
    const test::ZoneScope zone("Europe/Berlin");
    // Two days after the clocks went forward: a week back keeps noon, one hour less than 7 × 24 h.
    const QDateTime now = test::gnuDate(QStringLiteral("2024-04-02 12:00"));
    // Set in each case, although only the custom filter may use it. The other filters must give
    // the same result as if it were absent.
    const QDateTime from = test::gnuDate(QStringLiteral("2020-05-06 07:00"));
    struct Case {
        Date filter;
        std::optional<QDateTime> from;
        std::optional<QDateTime> to;
    };
    // Periods are counted in calendar days and keep the time of day. Thirty days before 2 April is
    // 3 March at noon. The year goes back to the same date: 2024 has a 29 February, so 365 days
    // would end on 3 April 2023 instead.
    const Case cases[] = {
        {Date::any, std::nullopt, std::nullopt},
        {Date::today, test::gnuDate(QStringLiteral("2024-04-02 00:00")), std::nullopt},
        {Date::week, test::gnuDate(QStringLiteral("2024-03-26 12:00")), std::nullopt},
        {Date::month, test::gnuDate(QStringLiteral("2024-03-03 12:00")), std::nullopt},
        {Date::year, test::gnuDate(QStringLiteral("2023-04-02 12:00")), std::nullopt},
        // A stored custom start counts from the start of its day.
        {Date::custom, test::gnuDate(QStringLiteral("2020-05-06 00:00")), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.filter).toStdString());
        SearchOptions options;
        options.date = c.filter;
        options.dateFrom = from;
        EXPECT_EQ(options.dateBounds(now), (SearchOptions::DateBounds{c.from, c.to}));
        // startDate knows only the filter and the clock, not the stored dates, so it has no answer
        // for a custom period. That is checked after the loop.
        if (c.filter != Date::custom) {
            EXPECT_EQ(startDate(c.filter, now), c.from);
        }
    }
    // Confirms that the zone took effect in the `date` program: 604800 seconds less one hour. In a
    // zone without the clock change, the week case would prove nothing about it.
    EXPECT_EQ(test::gnuDate(QStringLiteral("2024-04-02 12:00")).toSecsSinceEpoch()
                  - test::gnuDate(QStringLiteral("2024-03-26 12:00")).toSecsSinceEpoch(),
              7 * 86400 - 3600);
    EXPECT_EQ(startDate(Date::custom, now), std::nullopt);
    // A default QDateTime is invalid, and the result must be empty, not an invalid date.
    EXPECT_EQ(startDate(Date::week, QDateTime()), std::nullopt) << "no date from no clock";
}

// The upper bound of a custom period is the start of the day after the chosen one, so the last day
// is included in full whatever time of day was stored with it.
TEST(SearchOptions, ACustomPeriodEndsAfterItsLastDayInTheSystemZone)
{
    ASSERT_TRUE(test::hasProgram(QStringLiteral("date")));
    using Date = SearchOptions::DateFilter;
    const test::ZoneScope zone("Europe/Berlin");
    const QDateTime now = test::gnuDate(QStringLiteral("2024-04-10 12:00"));
    struct Case {
        const char *name;
        std::optional<QDateTime> to;
        // The expected bound, at which the period is already over.
        std::optional<QDateTime> before;
    };
    // The first three cases are midnight, noon and the last second of 2 April, and all end at 3
    // April 00:00. The UTC case, 1 April 23:30, is 2 April 01:30 in Berlin and so ends there as
    // well.
    const Case cases[] = {
        {"the day as the picker stores it", test::gnuDate(QStringLiteral("2024-04-02 00:00")), test::gnuDate(QStringLiteral("2024-04-03 00:00"))},
        {"noon, as the first range stores now", test::gnuDate(QStringLiteral("2024-04-02 12:00")),
         test::gnuDate(QStringLiteral("2024-04-03 00:00"))},
        {"the day's last second", test::gnuDate(QStringLiteral("2024-04-02 23:59:59")), test::gnuDate(QStringLiteral("2024-04-03 00:00"))},
        // 23:30 UTC is already the next day in Berlin: the person's calendar decides.
        {"a UTC moment of the next local day", QDateTime(QDate(2024, 4, 1), QTime(23, 30), QTimeZone::utc()),
         test::gnuDate(QStringLiteral("2024-04-03 00:00"))},
        {"the day the clocks go forward has 23 hours", test::gnuDate(QStringLiteral("2024-03-31 00:00")),
         test::gnuDate(QStringLiteral("2024-04-01 00:00"))},
        {"no end", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        options.date = Date::custom;
        // Only the end is set, so the lower bound must stay empty and not be filled from the
        // clock.
        options.dateTo = c.to;
        EXPECT_EQ(options.dateBounds(now), (SearchOptions::DateBounds{std::nullopt, c.before}));
    }
    // Shows that 31 March really is short in this zone. Adding 24 hours to its midnight would give
    // 01:00 on 1 April, so the next day has to be found by the calendar.
    EXPECT_EQ(test::gnuDate(QStringLiteral("2024-04-01 00:00")).toSecsSinceEpoch()
                  - test::gnuDate(QStringLiteral("2024-03-31 00:00")).toSecsSinceEpoch(),
              23 * 3600);
}

// Compares whole query trees, so nesting is checked as well as the identifiers.
TEST(SearchOptions, KindQueries)
{
    using Kind = SearchOptions::Kind;
    const auto kind = [](const char *identifier) { return SearchQuery::kind(QString::fromLatin1(identifier)); };
    // Source code is excluded only from plain text, while spreadsheets are excluded from the whole
    // group. Both have kinds of their own, and a document search should not return them.
    const SearchQuery documents = SearchQuery::and_({
        SearchQuery::or_({kind("com.adobe.pdf"), kind("public.composite-content"), kind("public.presentation"),
                          SearchQuery::and_({kind("public.text"), SearchQuery::not_(kind("public.source-code"))})}),
        SearchQuery::not_(kind("public.spreadsheet")),
    });
    EXPECT_EQ(query(Kind::documents), documents);
    struct Case {
        const char *name;
        QSet<Kind> kinds;
        std::optional<SearchQuery> expected;
    };
    // The kinds are held in a QSet, whose iteration order is not fixed, so the query sorts them by
    // raw value: archives, audio, code, documents, folders, images, sheets, videos. The same
    // choice then gives the same query each time.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"one kind is bare", {Kind::images}, kind("public.image")},
        {"audio before videos", {Kind::videos, Kind::audio}, SearchQuery::or_({kind("public.audio"), kind("public.movie")})},
        {"all eight by raw value",
         {Kind::documents, Kind::images, Kind::videos, Kind::audio, Kind::sheets, Kind::code, Kind::archives, Kind::folders},
         SearchQuery::or_({kind("public.archive"), kind("public.audio"), kind("public.source-code"), documents,
                           kind("public.folder"), kind("public.image"), kind("public.spreadsheet"), kind("public.movie")})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        options.kinds = c.kinds;
        // No kinds give no query at all, and a single kind is not wrapped in an "or" of one.
        EXPECT_EQ(options.kindQuery(), c.expected);
    }
}

// Covers the parsing of typed extensions and the titles of the date filters.
TEST(SearchOptions, ExtensionsAndTitles)
{
    // Builds the expected set. Order and repeats do not matter in the comparisons below.
    const auto set = [](std::initializer_list<const char *> names) {
        QSet<QString> result;
        for (const char *name : names)
            result.insert(QString::fromUtf8(name));
        return result;
    };
    EXPECT_EQ(SearchOptions::parseExtensions(QStringLiteral(" .PDF, jpg;;  .tar.gz ")), set({"pdf", "jpg", "tar.gz"}));
    // One leading dot is removed and no more, so the second one stays part of the extension.
    EXPECT_EQ(SearchOptions::parseExtensions(QStringLiteral("..md")), set({".md"}));
    // A tab is no separator, so the pieces are "Md", "MD\tmd" and ".". Lower-cased, the first two
    // become "md" and "md\tmd", and the lone dot is empty once its dot is removed, so it is
    // dropped.
    EXPECT_EQ(SearchOptions::parseExtensions(QStringLiteral("Md MD\tmd,,.")), set({"md", "md\tmd"}));
    EXPECT_EQ(SearchOptions::parseExtensions(QString()), QSet<QString>());

    using Date = SearchOptions::DateFilter;
    const std::pair<Date, const char *> titles[] = {
        {Date::any, "Any time"}, {Date::today, "Today"}, {Date::week, "Past 7 days"},
        {Date::month, "Past 30 days"}, {Date::year, "Past year"}, {Date::custom, "Custom range\u2026"},
    };
    // The custom title ends in the single ellipsis character, not three dots, so the expected text
    // is read as UTF-8.
    for (const auto &[filter, text] : titles)
        EXPECT_EQ(title(filter), QString::fromUtf8(text));
    // Only these two filters are checked to have the same title on the chip as elsewhere.
    EXPECT_EQ(title(Date::any), chipTitle(Date::any));
    EXPECT_EQ(title(Date::today), chipTitle(Date::today));
}
