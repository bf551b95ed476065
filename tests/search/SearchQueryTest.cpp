// The search field's query language: what each text parses into, what date words mean on a
// given clock, the inspections the search run asks, and the bounds that keep a pasted page of
// text from stalling every search.

#include "search/SearchQuery.h"
#include "QuerySupport.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

#include <random>

using namespace wf;

namespace {

using Q = SearchQuery;
using Cmp = SearchQuery::Comparison;
using Sizes = SearchQuery::Compare<qint64>;
using SizeRange = SearchQuery::Between<qint64>;
using Dates = SearchQuery::Compare<QDateTime>;
using DateRange = SearchQuery::Between<QDateTime>;

Q t(const char *text)
{
    return Q::text(QString::fromUtf8(text));
}

using test::gnuDate;
using test::ZoneScope;

} // namespace

TEST(SearchQuery, ParsesTheLanguage)
{
    struct Case {
        const char *text;
        std::optional<Q> expected;
    };
    const Case cases[] = {
        // Nothing to search for.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"OR", std::nullopt},
        {"AND", std::nullopt},
        {"NOT", std::nullopt},
        {"OR OR", std::nullopt},
        {"\"\" \"\"", std::nullopt},
        // Words, operators and negation.
        {"report", t("report")},
        {"report 2024", Q::and_({t("report"), t("2024")})},
        {"a AND b", Q::and_({t("a"), t("b")})},
        {"a b OR c", Q::or_({Q::and_({t("a"), t("b")}), t("c")})},
        {"a OR", t("a")},
        {"OR a OR OR b", Q::or_({t("a"), t("b")})},
        {"a \"OR\" b", Q::or_({t("a"), t("b")})},
        {"-draft", Q::not_(t("draft"))},
        {"-", t("-")},
        {"NOT -x", Q::not_(t("x"))},
        {"NOT NOT x", Q::not_(t("x"))},
        {"a NOT", t("a")},
        {"NOT AND x", Q::not_(t("x"))},
        {"a and b or c not d", Q::and_({t("a"), t("and"), t("b"), t("or"), t("c"), t("not"), t("d")})},
        {"Or Not", Q::and_({t("Or"), t("Not")})},
        {"(a OR b)", Q::or_({t("(a"), t("b)")})},
        // Quotes and separators.
        {"name:\"annual report\"", Q::name(QStringLiteral("annual report"))},
        {"\"name:annual report\"", Q::name(QStringLiteral("annual report"))},
        {"ann\"ual re\"port x", Q::and_({t("annual report"), t("x")})},
        {"a \"b c", Q::and_({t("a"), t("b c")})},
        {"tab\tinside", t("tab\tinside")},
        {"  spaced   out  ", Q::and_({t("spaced"), t("out")})},
        {"back\\slash", t("back\\slash")},
        // Fields.
        {"Name:Foo", Q::name(QStringLiteral("Foo"))},
        {"name:", t("name:")},
        {"foo:bar", t("foo:bar")},
        {"10:30", t("10:30")},
        {"-name:tmp", Q::not_(Q::name(QStringLiteral("tmp")))},
        {"name:a:b", Q::name(QStringLiteral("a:b"))},
        {"ext:.PDF", Q::ext(QStringLiteral("PDF"))},
        {"extension:md", Q::ext(QStringLiteral("md"))},
        {"TYPE:..x", Q::ext(QStringLiteral(".x"))},
        {"ext:..x", Q::ext(QStringLiteral(".x"))},
        {"kind:Photos", Q::kind(QStringLiteral("public.image"))},
        {"kind:docs", Q::kind(QStringLiteral("public.content"))},
        {"kind:spreadsheet", t("kind:spreadsheet")},
        {"contents:Budget", Q::contents(QStringLiteral("Budget"))},
        {"authors:Ann", Q::author(QStringLiteral("Ann"))},
        {"tags:Red", Q::tag(QStringLiteral("Red"))},
        // Sizes.
        {"size:10mb", Q::size(Sizes{Cmp::atLeast, 10485760})},
        {"size:<1.5k", Q::size(Sizes{Cmp::below, 1536})},
        {"size:=0", Q::size(Sizes{Cmp::equal, 0})},
        {"size:>=2 GB", Q::and_({Q::size(Sizes{Cmp::atLeast, 2}), t("GB")})},
        // The unit keeps the space before it, and an unknown unit counts bytes.
        {"size:\">=2 GB\"", Q::size(Sizes{Cmp::atLeast, 2})},
        {"size:\" 2gb \"", Q::size(Sizes{Cmp::atLeast, 2147483648})},
        {"size:1..2gb", Q::size(SizeRange{1, 2147483648, true})},
        {"size:5k..1k", Q::size(SizeRange{5120, 1024, true})},
        {"size:\"10 bytes\"", Q::size(Sizes{Cmp::atLeast, 10})},
        {"size:.5", Q::size(Sizes{Cmp::atLeast, 0})},
        {"size:Huge", Q::size(SizeRange{16777216, 134217728, false})},
        {"size:empty", Q::size(Sizes{Cmp::equal, 0})},
        {"size:gigantic", Q::size(Sizes{Cmp::atLeast, 134217728})},
        {"size:10..", t("size:10..")},
        {"size:kb", t("size:kb")},
        {"size:1.5.2mb", t("size:1.5.2mb")},
        {"size:.", t("size:.")},
        {"size:99999999999tb", t("size:99999999999tb")},
        {"size:8388608tb", t("size:8388608tb")},
        {"size:8388607tb", Q::size(Sizes{Cmp::atLeast, 8388607LL << 40})},
        {"size:\u0663kb", t("size:\u0663kb")},
        // Dates that do not read.
        {"date:someday", t("date:someday")},
        {"date:2024-13-01", t("date:2024-13-01")},
        {"date:2024-02-30", t("date:2024-02-30")},
        {"date:24-01-05", t("date:24-01-05")},
        {"date:2024-01-15..", t("date:2024-01-15..")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Q::parse(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(SearchQuery, DateWordsAndDatesOnAFixedClock)
{
    ASSERT_TRUE(test::hasProgram(QStringLiteral("date")));
    const ZoneScope zone("Europe/Berlin");
    // Wednesday 20 March 2024, afternoon.
    const QDateTime now = gnuDate(QStringLiteral("2024-03-20 15:30"));
    const Qt::DayOfWeek firstDay = QLocale::system().firstDayOfWeek();
    if (firstDay != Qt::Monday && firstDay != Qt::Sunday)
        GTEST_SKIP() << "The table knows weeks that start on Monday or Sunday only";
    const QString weekStart = firstDay == Qt::Monday ? QStringLiteral("2024-03-18") : QStringLiteral("2024-03-17");
    const QString lastWeekStart = firstDay == Qt::Monday ? QStringLiteral("2024-03-11") : QStringLiteral("2024-03-10");
    const auto midnight = [](const QString &day) { return gnuDate(day + QStringLiteral(" 00:00")); };
    const auto modified = [](SearchQuery::DateTest test) { return Q::date(Q::DateField::modified, test); };
    struct Case {
        const char *text;
        Q expected;
    };
    const Case cases[] = {
        {"date:today", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-03-20"))})},
        {"date:yesterday", modified(DateRange{midnight(QStringLiteral("2024-03-19")), midnight(QStringLiteral("2024-03-20")), false})},
        {"date:thisweek", modified(Dates{Cmp::atLeast, midnight(weekStart)})},
        {"date:\"this week\"", modified(Dates{Cmp::atLeast, midnight(weekStart)})},
        {"date:week", modified(Dates{Cmp::atLeast, midnight(weekStart)})},
        {"date:\"last week\"", modified(Dates{Cmp::atLeast, midnight(lastWeekStart)})},
        {"date:thismonth", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-03-01"))})},
        {"date:LastMonth", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-02-01"))})},
        {"date:thisyear", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-01-01"))})},
        {"date:lastyear", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2023-01-01"))})},
        {"date:2024-01-15", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-01-15"))})},
        {"modified:<2024/01/15", modified(Dates{Cmp::below, midnight(QStringLiteral("2024-01-15"))})},
        {"datemodified:>=03/04/2024", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-03-04"))})},
        {"date:13/04/2024", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-04-13"))})},
        {"date:=2024-1-5", modified(DateRange{midnight(QStringLiteral("2024-01-05")), midnight(QStringLiteral("2024-01-06")), false})},
        {"date:<=2024-01-15", modified(Dates{Cmp::below, midnight(QStringLiteral("2024-01-16"))})},
        {"date:>2024-01-15", modified(Dates{Cmp::atLeast, midnight(QStringLiteral("2024-01-16"))})},
        {"created:yesterday",
         Q::date(Q::DateField::created, DateRange{midnight(QStringLiteral("2024-03-19")), midnight(QStringLiteral("2024-03-20")), false})},
        {"date:2024-02-01..2024-01-01",
         modified(DateRange{midnight(QStringLiteral("2024-02-01")), midnight(QStringLiteral("2024-01-02")), false})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Q::parse(QString::fromUtf8(c.text), now), c.expected);
    }
}

TEST(SearchQuery, TodayStartsWhenTheClocksSkipMidnight)
{
    ASSERT_TRUE(test::hasProgram(QStringLiteral("date")));
    const ZoneScope zone("America/Sao_Paulo");
    // On 4 November 2018 the clocks went from 23:59:59 on the 3rd to 01:00 on the 4th.
    const test::ProcessResult skipped = test::run(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("2018-11-04 00:00")});
    ASSERT_NE(skipped.exitCode, 0) << "this system's time zone data has the midnight";
    const QDateTime now = gnuDate(QStringLiteral("2018-11-04 12:00"));
    EXPECT_EQ(Q::parse(QStringLiteral("date:today"), now),
              Q::date(Q::DateField::modified, Dates{Cmp::atLeast, gnuDate(QStringLiteral("2018-11-04 01:00"))}));
}

TEST(SearchQuery, Inspections)
{
    struct Case {
        const char *text;
        QList<QByteArray> folded;
        bool containsText;
        bool hasNegatedText;
    };
    const Case cases[] = {
        {"Résumé *.txt name:x", {"resume"}, true, false},
        {"a OR b", {}, true, false},
        {"a -b", {"a"}, true, true},
        {"a -name:b", {"a"}, true, false},
        {"a", {"a"}, true, false},
        {"name:a", {}, false, false},
        {"x OR NOT y", {}, true, true},
        {"MiXeD CAFÉ", {"mixed", "cafe"}, true, false},
        {"Ｗｉｄｅ", {"ｗｉｄｅ"}, true, false},
        {"\u0301", {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Q> query = Q::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(query);
        EXPECT_EQ(query->foldedTextTerms(), c.folded);
        EXPECT_EQ(query->containsText(), c.containsText);
        EXPECT_EQ(query->hasNegatedText(), c.hasNegatedText);
    }
    EXPECT_EQ(Q::fold(QStringLiteral("Cafe\u0301 CAFÉ")), QByteArray("cafe cafe"));
}

TEST(SearchQuery, HugeTextsStayBounded)
{
    std::mt19937 random(142);
    const QStringList pieces = {QStringLiteral("a"),  QStringLiteral("report"), QStringLiteral("\""),   QStringLiteral(":"),
                                QStringLiteral(".."), QStringLiteral("-"),      QStringLiteral("OR"),   QStringLiteral("NOT"),
                                QStringLiteral("7"),  QStringLiteral("size:"),  QStringLiteral("date:"), QStringLiteral(" "),
                                QStringLiteral("e\u0301"), QStringLiteral("\u0301"), QStringLiteral("😀"), QStringLiteral("👩‍👩‍👧"),
                                QStringLiteral("kb"), QStringLiteral("<"), QStringLiteral("\t"), QStringLiteral("2024-01-05")};
    const QDateTime now = QDateTime::currentDateTime();

    QString page;
    while (page.size() < 1'000'000)
        page += pieces[random() % pieces.size()] + QString::number(random() % 1000) + u' ';
    const std::optional<Q> paged = Q::parse(page, now);
    ASSERT_TRUE(paged);
    EXPECT_LE(test::leaves(*paged), SearchQuery::maxTerms);

    for (int i = 0; i < 10'000; ++i) {
        QString text;
        const int length = int(random() % 200);
        while (text.size() < length)
            text += pieces[random() % pieces.size()];
        const std::optional<Q> first = Q::parse(text, now);
        const std::optional<Q> second = Q::parse(text, now);
        ASSERT_EQ(first, second) << text.toStdString();
        if (first) {
            ASSERT_LE(test::leaves(*first), SearchQuery::maxTerms) << text.toStdString();
        }
    }
}

TEST(SearchQuery, ReadsOnlyTheFirstThousandCharacters)
{
    // 999 characters of padding: the word after it starts at character 1000 and keeps one letter.
    const QString padding = QString(998, u'x') + u' ';
    EXPECT_EQ(Q::parse(padding + QStringLiteral("abc")), Q::and_({Q::text(QString(998, u'x')), t("a")}));
    // A character of several code points counts once.
    const QString accents = QString(998, u'x').replace(u'x', QStringLiteral("e\u0301"));
    EXPECT_EQ(Q::parse(accents + QStringLiteral(" abc")), Q::and_({Q::text(accents), t("a")}));
}
