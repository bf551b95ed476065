// The search field's tokens: which filters show as chips and with what text, what removing a
// chip clears, and the summary texts (sizes, dates, scopes) the chips share with the menus.

#include "search/SearchToken.h"

#include <QtCore/QLocale>
#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <functional>

using namespace wf;

namespace {

using Kind = SearchOptions::Kind;
using Date = SearchOptions::DateFilter;
using Size = SearchOptions::SizeFilter;
using Part = SearchToken::Part;

/// A QLocale default for the test's duration.
struct DefaultLocale {
    // A default-made QLocale is a copy of the current default. Members are set up before the
    // constructor's body runs, so this holds the old locale by the time the new one is set, and
    // the destructor can put it back.
    QLocale saved;
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
};

// Noon in local time is far from both ends of the day, so the date shown is the one given here in
// whatever zone the test runs.
QDateTime localNoon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::LocalTime);
}

} // namespace

TEST(SearchToken, TokensFollowTheOptionsInPartOrder)
{
    // The expected dates, such as "Mar 4, 2026", are English, so the machine's own locale must not
    // decide them.
    const DefaultLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
    struct Case {
        const char *name;
        // Changes default options in place, so a row names only what differs from the defaults.
        std::function<void(SearchOptions &)> set;
        QList<SearchToken> tokens;
    };
    const QString in = QStringLiteral("In");
    // Some rows have catches. Kinds, extensions and tags are sets without an order, so the text
    // has to bring its own. U+1F34E is stored as two units starting at D83C, and comparing units
    // would put it before U+FF21; comparing code points puts it after. A decomposed "é" starts
    // with a plain "e" and would sort before the composed one unless both are brought to one form,
    // and then "a" comes before "z". Half a megabyte is shown as 512 KB.
    const Case cases[] = {
        {"the defaults", [](SearchOptions &) {}, {}},
        {"hidden items alone make no token", [](SearchOptions &o) { o.includeHidden = true; }, {}},
        {"both scope flags: one token, the whole computer", [](SearchOptions &o) { o.currentFolderOnly = o.searchesWholeMac = true; },
         {{Part::scope, in, QStringLiteral("This Computer")}}},
        {"this folder only", [](SearchOptions &o) { o.currentFolderOnly = true; }, {{Part::scope, in, QStringLiteral("This folder only")}}},
        {"kinds in declaration order whatever the insertion", [](SearchOptions &o) { o.kinds = {Kind::folders, Kind::documents}; },
         {{Part::kind, QStringLiteral("Kind"), QStringLiteral("Documents, Folders")}}},
        {"extensions sorted, each with a dot", [](SearchOptions &o) { o.extensions = {QStringLiteral("png"), QStringLiteral("jpg")}; },
         {{Part::format, QStringLiteral("Format"), QStringLiteral(".jpg .png")}}},
        {"tags by code point, capitals first", [](SearchOptions &o) { o.tags = {QStringLiteral("apple"), QStringLiteral("Zip")}; },
         {{Part::tags, QStringLiteral("Tags"), QStringLiteral("Zip, apple")}}},
        {"tags beyond the basic plane sort after U+FFxx", [](SearchOptions &o) { o.tags = {QStringLiteral("\U0001F34E"), QStringLiteral("\uFF21")}; },
         {{Part::tags, QStringLiteral("Tags"), QStringLiteral("\uFF21, \U0001F34E")}}},
        {"a composed and a decomposed é sort alike", [](SearchOptions &o) { o.tags = {QStringLiteral("e\u0301z"), QStringLiteral("\u00e9a")}; },
         {{Part::tags, QStringLiteral("Tags"), QStringLiteral("\u00e9a, e\u0301z")}}},
        {"a week", [](SearchOptions &o) { o.date = Date::week; }, {{Part::modified, QStringLiteral("Modified"), QStringLiteral("7 days")}}},
        {"a custom period without dates", [](SearchOptions &o) { o.date = Date::custom; },
         {{Part::modified, QStringLiteral("Modified"), QStringLiteral("Custom")}}},
        {"a custom period up to a date", [](SearchOptions &o) { o.date = Date::custom; o.dateTo = localNoon(2026, 3, 4); },
         {{Part::modified, QStringLiteral("Modified"), QStringLiteral("Until Mar 4, 2026")}}},
        {"a custom period from a date", [](SearchOptions &o) { o.date = Date::custom; o.dateFrom = localNoon(2025, 12, 31); },
         {{Part::modified, QStringLiteral("Modified"), QStringLiteral("Since Dec 31, 2025")}}},
        {"a custom period between dates", [](SearchOptions &o) {
             o.date = Date::custom;
             o.dateFrom = localNoon(2026, 1, 2);
             o.dateTo = localNoon(2026, 2, 3);
         }, {{Part::modified, QStringLiteral("Modified"), QStringLiteral("Jan 2, 2026 to Feb 3, 2026")}}},
        {"dates left from a custom period are ignored", [](SearchOptions &o) { o.date = Date::today; o.dateFrom = localNoon(2026, 1, 2); },
         {{Part::modified, QStringLiteral("Modified"), QStringLiteral("Today")}}},
        {"small", [](SearchOptions &o) { o.size = Size::small; }, {{Part::size, QStringLiteral("Size"), QStringLiteral("Any to 1 MB")}}},
        {"medium", [](SearchOptions &o) { o.size = Size::medium; }, {{Part::size, QStringLiteral("Size"), QStringLiteral("1 MB to 100 MB")}}},
        {"large", [](SearchOptions &o) { o.size = Size::large; }, {{Part::size, QStringLiteral("Size"), QStringLiteral("100 MB to Any")}}},
        {"custom minimum only", [](SearchOptions &o) { o.size = Size::custom; o.sizeMinMB = 2.5; },
         {{Part::size, QStringLiteral("Size"), QStringLiteral("2.5 MB to Any")}}},
        {"custom maximum only", [](SearchOptions &o) { o.size = Size::custom; o.sizeMaxMB = 0.5; },
         {{Part::size, QStringLiteral("Size"), QStringLiteral("Any to 512 KB")}}},
        {"custom without bounds makes no token", [](SearchOptions &o) { o.size = Size::custom; }, {}},
        {"inside files has no title", [](SearchOptions &o) { o.matchContents = true; }, {{Part::contents, QString(), QStringLiteral("Inside files")}}},
        {"everything, in part order", [](SearchOptions &o) {
             // Filters are set here in nearly the reverse of the order expected, so the tokens
             // cannot just follow the order of setting. Hidden items are on as well and still add
             // no token: seven come out.
             o.matchContents = o.includeHidden = o.searchesWholeMac = true;
             o.tags = {QStringLiteral("Red")};
             o.size = Size::large;
             o.date = Date::year;
             o.extensions = {QStringLiteral("pdf")};
             o.kinds = {Kind::code, Kind::images};
         },
         {{Part::scope, in, QStringLiteral("This Computer")},
          {Part::kind, QStringLiteral("Kind"), QStringLiteral("Images, Code")},
          {Part::format, QStringLiteral("Format"), QStringLiteral(".pdf")},
          {Part::modified, QStringLiteral("Modified"), QStringLiteral("1 year")},
          {Part::size, QStringLiteral("Size"), QStringLiteral("100 MB to Any")},
          {Part::tags, QStringLiteral("Tags"), QStringLiteral("Red")},
          {Part::contents, QString(), QStringLiteral("Inside files")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SearchOptions options;
        c.set(options);
        const QList<SearchToken> tokens = SearchToken::tokens(options);
        // Stops the test on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(rawValue(tokens[i].part), rawValue(c.tokens[i].part));
            EXPECT_EQ(tokens[i].title, c.tokens[i].title);
            EXPECT_EQ(tokens[i].value, c.tokens[i].value);
        }
        // Removing every token leaves options that make none, and touches nothing else.
        SearchOptions cleared = options;
        // Each removal works on the result of the one before, so the filters go one by one. The
        // list of tokens was made beforehand and does not shrink meanwhile.
        for (const SearchToken &token : tokens)
            cleared = token.removed(cleared);
        EXPECT_TRUE(SearchToken::tokens(cleared).isEmpty());
        // Hidden items have no chip, so no removal may switch them off.
        EXPECT_EQ(cleared.includeHidden, options.includeHidden);
    }
}

TEST(SearchToken, RemovingClearsOnlyItsOwnFilter)
{
    // Every filter is set, with both dates and both sizes, so a removal that clears too much or
    // too little shows up as a difference.
    SearchOptions all;
    all.matchContents = all.includeHidden = all.currentFolderOnly = all.searchesWholeMac = true;
    all.kinds = {Kind::audio};
    all.extensions = {QStringLiteral("mp3")};
    all.tags = {QStringLiteral("Blue")};
    all.date = Date::custom;
    all.dateFrom = localNoon(2026, 1, 1);
    all.dateTo = localNoon(2026, 2, 1);
    all.size = Size::custom;
    all.sizeMinMB = 1;
    all.sizeMaxMB = 2;

    struct Case {
        Part part;
        // Clears by hand, on a copy of `all`, just what removing this part should clear.
        std::function<void(SearchOptions &)> expect;
    };
    // Three parts hold more than one field. Scope clears both flags, or the other would bring the
    // chip back. Modified and size also clear their bounds, which would otherwise come back into
    // use when someone picks a custom period or size again.
    const Case cases[] = {
        {Part::scope, [](SearchOptions &o) { o.currentFolderOnly = o.searchesWholeMac = false; }},
        {Part::kind, [](SearchOptions &o) { o.kinds.clear(); }},
        {Part::format, [](SearchOptions &o) { o.extensions.clear(); }},
        {Part::modified, [](SearchOptions &o) { o.date = Date::any; o.dateFrom.reset(); o.dateTo.reset(); }},
        {Part::size, [](SearchOptions &o) { o.size = Size::any; o.sizeMinMB.reset(); o.sizeMaxMB.reset(); }},
        {Part::tags, [](SearchOptions &o) { o.tags.clear(); }},
        {Part::contents, [](SearchOptions &o) { o.matchContents = false; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(rawValue(c.part).toStdString());
        SearchOptions expected = all;
        c.expect(expected);
        // Compares the options as a whole, so the filters that had to stay are checked along with
        // the one that went.
        EXPECT_TRUE(SearchToken::removing(all, c.part) == expected);
    }

    // A removed custom period compares equal to options that never had one.
    SearchOptions period;
    period.date = Date::custom;
    period.dateTo = localNoon(2026, 5, 5);
    const QList<SearchToken> tokens = SearchToken::tokens(period);
    ASSERT_EQ(tokens.size(), 1);
    // Setting the date back to any would be enough to lose the chip, but a `dateTo` left behind
    // would make these options unequal to fresh ones.
    EXPECT_TRUE(tokens.first().removed(period) == SearchOptions{});
}

TEST(SearchToken, ByteCountText)
{
    // German writes a decimal comma, so a text that followed the locale would read "1,5 KB" and
    // fail.
    const DefaultLocale german{QLocale(QLocale::German, QLocale::Germany)};
    // Units step by 1024 and have at most one decimal, dropped when it is zero: 1536 / 1024 gives
    // "1.5 KB", while 1024 gives "1 KB" and not "1.0 KB". 1,288,490,188 bytes are a hair under 1.2
    // GB and round to it. GB is the largest unit, so 1024 GB stays as it is. Negative counts are
    // shown in bytes.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0 B"},
        {-5, "-5 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "1.5 KB"},
        {1'048'576, "1 MB"},
        {1'073'741'824, "1 GB"},
        {1'288'490'188, "1.2 GB"},
        {1'099'511'627'776, "1024 GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(byteCountText(bytes), QString::fromUtf8(text)) << bytes << " (a point whatever the locale)";
}

TEST(SearchToken, ScopeKindAndDateTitles)
{
    using Scope = SearchOptions::Scope;
    // Each scope has two texts: title() gives the full one, switchTitle() a shorter one.
    EXPECT_EQ(title(Scope::subfolders), QStringLiteral("This folder & subfolders"));
    EXPECT_EQ(title(Scope::thisFolder), QStringLiteral("This folder only"));
    EXPECT_EQ(title(Scope::mac), QStringLiteral("This Computer"));
    EXPECT_EQ(switchTitle(Scope::subfolders), QStringLiteral("Subfolders"));
    EXPECT_EQ(switchTitle(Scope::thisFolder), QStringLiteral("This folder"));
    EXPECT_EQ(switchTitle(Scope::mac), QStringLiteral("Computer"));

    // Walks the table of kinds in its own order, so the joined text pins the order and the wording
    // together. A new kind, or one moved, fails here until the text is brought in line.
    QStringList kinds;
    for (const auto &entry : rawValueTable<Kind>)
        kinds.append(title(entry.value));
    EXPECT_EQ(kinds.join(u','), QStringLiteral("Documents,Images,Videos,Audio,Sheets,Code,Archives,Folders"));

    QStringList chips;
    // "Any time" is in this list although no chip shows it: with the date at any, tokens() makes
    // none for the period.
    for (const auto &entry : rawValueTable<Date>)
        chips.append(chipTitle(entry.value));
    EXPECT_EQ(chips.join(u','), QStringLiteral("Any time,Today,7 days,30 days,1 year,Custom"));
}

TEST(SearchToken, DatesFollowTheDefaultLocale)
{
    // One set of options serves both blocks. The locale is read when the summary is made and not
    // when the date is set, so the same date comes out in two languages.
    SearchOptions options;
    options.date = Date::custom;
    options.dateFrom = localNoon(2026, 12, 18);
    {
        const DefaultLocale english{QLocale(QLocale::English, QLocale::UnitedStates)};
        EXPECT_EQ(dateSummary(options), QStringLiteral("Since Dec 18, 2026"));
    }
    {
        const DefaultLocale german{QLocale(QLocale::German, QLocale::Germany)};
        const QString summary = dateSummary(options);
        // Looks for the month alone and leaves the rest of the German form to Qt. "Dez" cannot
        // come from the English text, which has "Dec".
        EXPECT_TRUE(summary.contains(QStringLiteral("Dez"))) << summary.toStdString();
        // December 18, 2026 is a Friday, so a long date format would give itself away with this
        // word.
        EXPECT_FALSE(summary.contains(QStringLiteral("Freitag"))) << "no weekday: " << summary.toStdString();
    }
    EXPECT_EQ(fromRawValue<Part>(u"modified"), Part::modified);
    // A text that names no part gives nothing back, not some default part, so callers have to
    // handle the empty case.
    EXPECT_EQ(fromRawValue<Part>(u"when"), std::nullopt);
}
