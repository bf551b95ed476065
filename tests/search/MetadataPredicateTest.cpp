// The conditions of searches that read files: the format text and arguments a search field's
// text and filters give, and the byte matcher of LIKE patterns.

#include "search/MetadataPredicate.h"
#include "search/SearchQuery.h"
#include "search/SpotlightSearch.h"
#include "QuerySupport.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace wf;

namespace {

using Argument = MetadataPredicate::Argument;

// Tags each value with its kind, so that the text "1" and the integer 1 stay apart when lists are
// compared. Dates become seconds since 1970, so two dates are equal when they fall in the same
// second, whatever zone they carry.
QString describe(const Argument &argument)
{
    switch (argument.kind) {
    case Argument::Kind::text: return QStringLiteral("text:") + argument.text;
    case Argument::Kind::integer: return QStringLiteral("int:") + QString::number(argument.integer);
    case Argument::Kind::date: return QStringLiteral("date:") + QString::number(argument.date.toSecsSinceEpoch());
    }
    return {};
}

QStringList describe(const QList<Argument> &arguments)
{
    QStringList texts;
    for (const Argument &argument : arguments)
        texts << describe(argument);
    return texts;
}

// Must spell a date just as describe does, because the expected lists built with it are compared
// with describe's output as text.
QString seconds(const QDateTime &date)
{
    return QStringLiteral("date:") + QString::number(date.toSecsSinceEpoch());
}

SearchOptions withContents()
{
    SearchOptions options;
    options.matchContents = true;
    return options;
}

// Both placeholders take the same word, so a plain word adds two arguments: "report" gives
// text:report twice.
const QString kNames = QStringLiteral("(kMDItemFSName CONTAINS[cd] %@) OR (kMDItemDisplayName CONTAINS[cd] %@)");

} // namespace

TEST(MetadataPredicate, FieldTextAndFiltersGiveTheirFormatsAndArguments)
{
    // Has to come before anything that asks for local time: today, the startOfDay calls in the
    // table and makePredicate work in this zone until the test ends.
    test::ZoneScope zone("Europe/Berlin");
    const QDateTime today = QDate::currentDate().startOfDay();
    SearchOptions large;
    large.size = SearchOptions::SizeFilter::large;
    SearchOptions pdf;
    pdf.extensions = {QStringLiteral("pdf")};
    SearchOptions red;
    red.tags = {QStringLiteral("Red")};
    SearchOptions redAndImages = red;
    redAndImages.kinds = {SearchOptions::Kind::images};
    SearchOptions week;
    week.date = SearchOptions::DateFilter::week;
    SearchOptions custom;
    custom.date = SearchOptions::DateFilter::custom;
    // In numbers: the expected lower bound is 1704063600, an hour before this UTC midnight, and
    // the excluded upper bound is 1706828400, the start of 2 February in Berlin.
    custom.dateFrom = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    custom.dateTo = QDateTime(QDate(2024, 2, 1), QTime(0, 0), QTimeZone::utc());
    SearchOptions band;
    band.size = SearchOptions::SizeFilter::medium;

    // The arguments stand in the order of the %@ marks in the format. The name is more than a
    // label: the loop picks out the week row by it, so renaming that row alone would bring back an
    // exact comparison of two clock readings.
    struct Case {
        const char *name;
        QString text;
        SearchOptions options;
        QString format;
        QStringList arguments;
    };
    // Sizes count in steps of 1024. In "size:1..2mb" the unit belongs to the upper end alone: 1
    // byte up to 2 * 1024 * 1024 = 2097152, both included. The medium band stops below 104857600,
    // where the large one starts, so no size falls into both. A range from a field is one
    // condition and stays without brackets, while a filter's two bounds are separate conditions,
    // each bracketed when joined by AND.
    const Case cases[] = {
        {"a word: name and shown name", QStringLiteral("report"), {}, kNames, {"text:report", "text:report"}},
        {"a word inside files too", QStringLiteral("report"), withContents(),
         kNames + QStringLiteral(" OR (kMDItemTextContent CONTAINS[cd] %@)"), {"text:report", "text:report", "text:report"}},
        {"a wildcard is about the name", QStringLiteral("*.psd"), withContents(), QStringLiteral("kMDItemFSName LIKE[cd] %@"),
         {"text:*.psd"}},
        {"a name field", QStringLiteral("name:rep"), {}, QStringLiteral("kMDItemFSName CONTAINS[cd] %@"), {"text:rep"}},
        {"a name pattern", QStringLiteral("name:rep?rt"), {}, QStringLiteral("kMDItemFSName LIKE[cd] %@"), {"text:rep?rt"}},
        {"an extension field", QStringLiteral("ext:pdf"), {}, QStringLiteral("kMDItemFSName LIKE[cd] %@"), {"text:*.pdf"}},
        {"one extension filter", QString(), pdf, QStringLiteral("kMDItemFSName LIKE[cd] %@"), {"text:*.pdf"}},
        {"an author", QStringLiteral("author:smith"), {}, QStringLiteral("kMDItemAuthors LIKE[cd] %@"), {"text:*smith*"}},
        {"contents", QStringLiteral("contents:x"), {}, QStringLiteral("kMDItemTextContent CONTAINS[cd] %@"), {"text:x"}},
        {"a tag field", QStringLiteral("tag:Red"), {}, QStringLiteral("kMDItemUserTags ==[cd] %@"), {"text:Red"}},
        {"a size range", QStringLiteral("size:1..2mb"), {}, QStringLiteral("kMDItemFSSize >= %@ AND kMDItemFSSize <= %@"),
         {"int:1", "int:2097152"}},
        {"a size word", QStringLiteral("size:small"), {}, QStringLiteral("kMDItemFSSize >= %@ AND kMDItemFSSize < %@"),
         {"int:10240", "int:102400"}},
        {"yesterday",
         QStringLiteral("date:yesterday"),
         {},
         QStringLiteral("kMDItemContentModificationDate >= %@ AND kMDItemContentModificationDate < %@"),
         {seconds(today.addDays(-1)), seconds(today)}},
        {"a creation date", QStringLiteral("created:>=2024-01-01"), {}, QStringLiteral("kMDItemContentCreationDate >= %@"),
         {seconds(QDate(2024, 1, 1).startOfDay())}},
        {"a negated kind", QStringLiteral("-kind:image"), {}, QStringLiteral("NOT (kMDItemContentTypeTree == %@)"),
         {"text:public.image"}},
        {"nothing at all", QString(), {}, QStringLiteral("kMDItemFSName == '*'"), {}},
        {"only the large band", QString(), large, QStringLiteral("kMDItemFSSize >= %@"), {"int:104857600"}},
        {"the medium band excludes its upper end", QString(), band,
         QStringLiteral("(kMDItemFSSize >= %@) AND (kMDItemFSSize < %@)"), {"int:1048576", "int:104857600"}},
        {"an operator alone is a name", QStringLiteral("OR"), {}, kNames, {"text:OR", "text:OR"}},
        {"a line break alone is a name", QStringLiteral("\n"), {}, kNames, {"text:\n", "text:\n"}},
        {"spaces alone are nothing", QStringLiteral(" \t "), {}, QStringLiteral("kMDItemFSName == '*'"), {}},
        {"text, kind and tag in that order",
         QStringLiteral("report"),
         redAndImages,
         u'(' + kNames + QStringLiteral(") AND (kMDItemContentTypeTree == %@) AND (kMDItemUserTags ==[cd] %@)"),
         {"text:report", "text:report", "text:public.image", "text:Red"}},
        {"the week window", QString(), week, QStringLiteral("kMDItemContentModificationDate >= %@"),
         {seconds(*startDate(SearchOptions::DateFilter::week))}},
        // The stored bounds are UTC midnights, 01:00 in Berlin: the window is those local days,
        // the last one whole.
        {"a custom window of whole local days",
         QString(),
         custom,
         QStringLiteral("(kMDItemContentModificationDate >= %@) AND (kMDItemContentModificationDate < %@)"),
         {seconds(QDate(2024, 1, 1).startOfDay()), seconds(QDate(2024, 2, 2).startOfDay())}},
        {"two words and a negation",
         QStringLiteral("a -b"),
         {},
         u'(' + kNames + QStringLiteral(") AND (NOT (") + kNames + QStringLiteral("))"),
         {"text:a", "text:a", "text:b", "text:b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MetadataPredicate predicate = SpotlightSearch::makePredicate(c.text, c.options);
        EXPECT_EQ(predicate.format(), c.format);
        // For the week row, cutting five characters drops "date:" and leaves the seconds. The size
        // check keeps index 0 valid; any other count goes to the list comparison, which reports
        // it.
        QStringList arguments = describe(predicate.arguments());
        // The week window is read against the clock: a minute between the two reads is fine.
        if (QString(c.name) == u"the week window" && arguments.size() == 1)
            EXPECT_NEAR(arguments[0].mid(5).toLongLong(), c.arguments[0].mid(5).toLongLong(), 60);
        else
            EXPECT_EQ(arguments, c.arguments);
    }
}

TEST(MetadataPredicate, SetsGiveAnOrOfTheirMembers)
{
    SearchOptions options;
    options.extensions = {QStringLiteral("pdf"), QStringLiteral("key")};
    MetadataPredicate predicate = SpotlightSearch::makePredicate(QString(), options);
    EXPECT_EQ(predicate.format(), QStringLiteral("(kMDItemFSName LIKE[cd] %@) OR (kMDItemFSName LIKE[cd] %@)"));
    QStringList arguments = describe(predicate.arguments());
    // Sorting makes the test hold for either order of the members; the format needs no such care,
    // since both its halves read the same.
    arguments.sort();
    EXPECT_EQ(arguments, (QStringList{"text:*.key", "text:*.pdf"}));

    // Starts afresh, since leftover extensions would add a second condition beside the tags.
    options = {};
    options.tags = {QStringLiteral("Red"), QStringLiteral("Blue")};
    predicate = SpotlightSearch::makePredicate(QString(), options);
    EXPECT_EQ(predicate.format(), QStringLiteral("(kMDItemUserTags ==[cd] %@) OR (kMDItemUserTags ==[cd] %@)"));
    EXPECT_EQ(SpotlightSearch::tagPredicates(options.tags).size(), 2);
    arguments = describe(predicate.arguments());
    arguments.sort();
    EXPECT_EQ(arguments, (QStringList{"text:Blue", "text:Red"}));
}

TEST(MetadataPredicate, LikeMatchesWholeTextsByCharacter)
{
    struct Case {
        const char *pattern;
        const char *text;
        bool matches;
    };
    // In "a*b*c" against "axxbyyc" the stars take "xx" and "yy" and the last c ends the text;
    // without that c the pattern has a rest and fails. A star may take nothing, but "?" needs one
    // character. When adding rows with \x escapes, mind that C++ reads as many hex digits as
    // follow: \xa9 before "s" ends there, before a letter from a to f it would not.
    const Case cases[] = {
        {"*.pdf", "report.pdf", true},
        {"*.pdf", "report.pdf.bak", false},
        {"rep?rt", "report", true},
        {"rep?rt", "repoort", false},
        {"r?sum?", "r\xc3\xa9sum\xc3\xa9", true}, // "?" takes a whole character of two bytes
        {"*smith*", "jane smith", true},
        {"*smith*", "smyth", false},
        {"*", "", true},
        {"?", "", false},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
        {"**x", "abx", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        // The views take their length from the terminating zero byte, so a row cannot hold a zero
        // byte inside its text.
        EXPECT_EQ(MetadataMatcher::like(QByteArrayView(c.pattern), QByteArrayView(c.text)), c.matches);
    }
}

// An anchor list promises that the name of each matching file holds at least one of its lowercase
// texts. For AND one side is enough, so "tag:Red report" still gives "report"; for OR both sides
// must give one, and a file tagged Red may have any name. Searching contents takes the anchor from
// a plain word but not from "*.PDF", which is about the name alone.
TEST(MetadataPredicate, NameAnchorsNarrowOnlyWhereEveryMatchHoldsOne)
{
    struct Case {
        const char *text;
        bool contents;
        // No value means that names cannot narrow the search; an empty list would not compare
        // equal to it.
        std::optional<QList<QByteArray>> anchors;
    };
    const Case cases[] = {
        {"Report", false, QList<QByteArray>{"report"}},
        {"Report", true, std::nullopt},
        {"*.PDF", true, QList<QByteArray>{".pdf"}},
        {"*", false, std::nullopt},
        {"report -draft", false, QList<QByteArray>{"report"}},
        {"report OR memo", false, QList<QByteArray>{"report", "memo"}},
        {"report OR tag:Red", false, std::nullopt},
        {"tag:Red report", false, QList<QByteArray>{"report"}},
        {"-report", false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        SearchOptions options;
        options.matchContents = c.contents;
        const MetadataMatcher matcher(SpotlightSearch::makePredicate(QString::fromUtf8(c.text), options));
        EXPECT_EQ(matcher.nameAnchors(), c.anchors);
    }
}
