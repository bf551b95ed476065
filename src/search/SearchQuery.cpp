#include "search/SearchQuery.h"

#include "search/FileIndex.h"

#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>
#include <QtCore/QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace wf {

namespace {

using Comparison = SearchQuery::Comparison;
using NumberTest = SearchQuery::NumberTest;
using DateTest = SearchQuery::DateTest;

/// The user-perceived characters of `text`, at most `limit` of them.
QStringList characters(const QString &text, qsizetype limit = -1)
{
    QStringList list;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (limit < 0 || list.size() < limit) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        list.append(text.mid(start, end - start));
        start = end;
    }
    return list;
}

/// Only a space separates; a double quote flips quoting and is never kept.
QStringList tokens(const QStringList &chars)
{
    QStringList list;
    QString buffer;
    bool quoted = false;
    for (const QString &c : chars) {
        if (c == u"\"") {
            quoted = !quoted;
        } else if (c == u" " && !quoted) {
            if (!buffer.isEmpty())
                list.append(std::exchange(buffer, QString()));
        } else {
            buffer += c;
        }
    }
    if (!buffer.isEmpty())
        list.append(buffer);
    return list;
}

std::optional<QString> kindIdentifier(const QString &word)
{
    struct Entry {
        std::initializer_list<const char16_t *> words;
        const char *identifier;
    };
    static const Entry table[] = {
        {{u"image", u"images", u"picture", u"pictures", u"photo", u"photos"}, "public.image"},
        {{u"audio", u"music", u"song", u"songs", u"sound"}, "public.audio"},
        {{u"video", u"videos", u"movie", u"movies"}, "public.movie"},
        {{u"pdf"}, "com.adobe.pdf"},
        {{u"folder", u"folders"}, "public.folder"},
        {{u"app", u"apps", u"application", u"applications", u"program"}, "com.apple.application"},
        {{u"archive", u"archives", u"zip", u"compressed"}, "public.archive"},
        {{u"text", u"txt"}, "public.text"},
        {{u"code", u"source"}, "public.source-code"},
        {{u"document", u"documents", u"doc", u"docs"}, "public.content"},
    };
    const QString lower = word.toLower();
    for (const Entry &entry : table) {
        for (const char16_t *w : entry.words) {
            if (lower == QStringView(w))
                return QString::fromLatin1(entry.identifier);
        }
    }
    return std::nullopt;
}

/// Removes a leading comparison from `value` and names it; none: at least, value unchanged.
Comparison takeComparison(QString &value)
{
    static const std::pair<const char *, Comparison> prefixes[] = {
        {">=", Comparison::atLeast}, {"<=", Comparison::atMost}, {">", Comparison::above},
        {"<", Comparison::below},    {"=", Comparison::equal},
    };
    for (const auto &[prefix, comparison] : prefixes) {
        if (value.startsWith(QLatin1StringView(prefix))) {
            value.remove(0, qsizetype(qstrlen(prefix)));
            return comparison;
        }
    }
    return Comparison::atLeast;
}

/// A pair of bounds written "low..high", both readable by `read`.
template<typename T, typename Read>
std::optional<SearchQuery::Between<T>> range(const QString &value, Read read)
{
    if (!value.contains(QLatin1StringView("..")))
        return std::nullopt;
    const QStringList parts = value.split(QLatin1StringView(".."));
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<T> low = read(parts[0]);
    const std::optional<T> high = read(parts[1]);
    if (!low || !high)
        return std::nullopt;
    return SearchQuery::Between<T>{*low, *high, true};
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

/// "1.5mb" → 1572864: the digits and points form the number, everything else the unit, in
/// powers of 1024. A count of 2^63 bytes or more does not read.
std::optional<qint64> byteCount(const QString &raw)
{
    qsizetype begin = 0;
    qsizetype end = raw.size();
    while (begin < end && isHorizontalSpace(raw[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(raw[end - 1]))
        --end;
    QString number;
    QString unit;
    for (const QString &c : characters(raw.mid(begin, end - begin).toLower())) {
        if (c == u"." || QChar::isNumber(c.toUcs4().value(0)))
            number += c;
        else
            unit += c;
    }
    const QByteArray digits = number.toUtf8();
    double value = 0;
    const auto [ptr, error] = std::from_chars(digits.constBegin(), digits.constEnd(), value, std::chars_format::fixed);
    if (digits.isEmpty() || error != std::errc() || ptr != digits.constEnd())
        return std::nullopt;
    double multiplier = 1;
    if (unit == u"k" || unit == u"kb")
        multiplier = 0x1p10;
    else if (unit == u"m" || unit == u"mb")
        multiplier = 0x1p20;
    else if (unit == u"g" || unit == u"gb")
        multiplier = 0x1p30;
    else if (unit == u"t" || unit == u"tb")
        multiplier = 0x1p40;
    const double bytes = std::trunc(value * multiplier);
    // Casting a double of 2^63 or more to qint64 is undefined behaviour: such a size is no size.
    if (!std::isfinite(bytes) || bytes >= 0x1p63)
        return std::nullopt;
    return qint64(bytes);
}

std::optional<NumberTest> sizeTest(const QString &raw)
{
    using Compare = SearchQuery::Compare<qint64>;
    using Between = SearchQuery::Between<qint64>;
    QString value = raw.toLower();
    static const std::pair<const char16_t *, NumberTest> words[] = {
        {u"empty", Compare{Comparison::equal, 0}},
        {u"tiny", Between{0, 10240, false}},
        {u"small", Between{10240, 102400, false}},
        {u"medium", Between{102400, 1048576, false}},
        {u"large", Between{1048576, 16777216, false}},
        {u"huge", Between{16777216, 134217728, false}},
        {u"gigantic", Compare{Comparison::atLeast, 134217728}},
    };
    for (const auto &[word, test] : words) {
        if (value == QStringView(word))
            return test;
    }
    if (const std::optional<Between> between = range<qint64>(value, byteCount))
        return *between;
    const Comparison comparison = takeComparison(value);
    if (const std::optional<qint64> count = byteCount(value))
        return Compare{comparison, *count};
    return std::nullopt;
}

/// Digits only, 1 to `maxDigits` of them.
std::optional<int> number(QStringView text, qsizetype minDigits, qsizetype maxDigits)
{
    if (text.size() < minDigits || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

/// A day written yyyy-MM-dd, MM/dd/yyyy, dd/MM/yyyy or yyyy/MM/dd (tried in that order; a month
/// or day may have one digit).
std::optional<QDate> absoluteDay(const QString &text)
{
    enum Part { year, month, day };
    struct Pattern {
        char16_t separator;
        Part order[3];
    };
    static const Pattern patterns[] = {
        {u'-', {year, month, day}}, {u'/', {month, day, year}}, {u'/', {day, month, year}}, {u'/', {year, month, day}}};
    for (const Pattern &pattern : patterns) {
        const QList<QStringView> parts = QStringView(text).split(pattern.separator);
        if (parts.size() != 3)
            continue;
        int values[3] = {};
        bool read = true;
        for (int i = 0; i < 3 && read; ++i) {
            const Part part = pattern.order[i];
            const std::optional<int> n = part == year ? number(parts[i], 4, 4) : number(parts[i], 1, 2);
            read = n.has_value();
            values[part] = n.value_or(0);
        }
        const QDate date(values[year], values[month], values[day]);
        if (read && date.isValid())
            return date;
    }
    return std::nullopt;
}

/// The calendar the date words count in: the system's time zone and first day of the week.
struct Calendar {
    QTimeZone zone = QTimeZone::systemTimeZone();
    Qt::DayOfWeek firstDay = QLocale::system().firstDayOfWeek();

    /// Midnight, or the first moment of a day whose midnight the clocks skip.
    QDateTime start(const QDate &date) const { return date.startOfDay(zone); }
};

std::optional<DateTest> dateTest(const QString &raw, const QDateTime &now)
{
    using Compare = SearchQuery::Compare<QDateTime>;
    QString value = raw.toLower();
    value.remove(u' ');
    const Calendar calendar;
    const QDate today = now.toTimeZone(calendar.zone).date();
    const QDate weekStart = today.addDays(-((today.dayOfWeek() - int(calendar.firstDay) + 7) % 7));
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate yearStart(today.year(), 1, 1);
    const auto since = [&](const QDate &date) -> std::optional<DateTest> {
        const QDateTime start = calendar.start(date);
        if (!start.isValid())
            return std::nullopt;
        return Compare{Comparison::atLeast, start};
    };
    if (value == u"today")
        return since(today);
    if (value == u"yesterday") {
        const QDateTime from = calendar.start(today.addDays(-1));
        const QDateTime to = calendar.start(today);
        if (!from.isValid() || !to.isValid())
            return std::nullopt;
        return SearchQuery::Between<QDateTime>{from, to, false};
    }
    if (value == u"thisweek" || value == u"week")
        return since(weekStart);
    if (value == u"lastweek")
        return since(weekStart.addDays(-7));
    if (value == u"thismonth" || value == u"month")
        return since(monthStart);
    if (value == u"lastmonth")
        return since(monthStart.addMonths(-1));
    if (value == u"thisyear" || value == u"year")
        return since(yearStart);
    if (value == u"lastyear")
        return since(yearStart.addYears(-1));

    // A typed day is the whole day, from its first moment to the next day's: a range or an
    // upper bound that names it includes it, and "after" it starts with the next day.
    if (const std::optional<SearchQuery::Between<QDate>> days = range<QDate>(value, absoluteDay)) {
        const QDateTime from = calendar.start(days->low);
        const QDateTime before = calendar.start(days->high.addDays(1));
        if (!from.isValid() || !before.isValid())
            return std::nullopt;
        return SearchQuery::Between<QDateTime>{from, before, false};
    }
    const Comparison comparison = takeComparison(value);
    const std::optional<QDate> day = absoluteDay(value);
    if (!day)
        return std::nullopt;
    const QDateTime start = calendar.start(*day);
    const QDateTime next = calendar.start(day->addDays(1));
    if (!start.isValid() || !next.isValid())
        return std::nullopt;
    switch (comparison) {
    case Comparison::atLeast: return Compare{Comparison::atLeast, start};
    case Comparison::below: return Compare{Comparison::below, start};
    case Comparison::atMost: return Compare{Comparison::below, next};
    case Comparison::above: return Compare{Comparison::atLeast, next};
    case Comparison::equal: return SearchQuery::Between<QDateTime>{start, next, false};
    }
    return std::nullopt;
}

std::optional<SearchQuery> fieldTerm(const QString &key, const QString &value, const QDateTime &now)
{
    if (key == u"name")
        return SearchQuery::name(value);
    if (key == u"ext" || key == u"extension" || key == u"type")
        return SearchQuery::ext(value.startsWith(u'.') ? value.mid(1) : value);
    if (key == u"kind") {
        if (const std::optional<QString> identifier = kindIdentifier(value))
            return SearchQuery::kind(*identifier);
        return std::nullopt;
    }
    if (key == u"size") {
        if (const std::optional<NumberTest> test = sizeTest(value))
            return SearchQuery::size(*test);
        return std::nullopt;
    }
    const bool modified = key == u"date" || key == u"modified" || key == u"datemodified";
    if (modified || key == u"created" || key == u"datecreated") {
        if (const std::optional<DateTest> test = dateTest(value, now))
            return SearchQuery::date(modified ? SearchQuery::DateField::modified : SearchQuery::DateField::created, *test);
        return std::nullopt;
    }
    if (key == u"contents" || key == u"content")
        return SearchQuery::contents(value);
    if (key == u"author" || key == u"authors")
        return SearchQuery::author(value);
    if (key == u"tag" || key == u"tags")
        return SearchQuery::tag(value);
    return std::nullopt;
}

SearchQuery term(const QString &token, const QDateTime &now)
{
    const qsizetype colon = token.indexOf(u':');
    if (colon >= 0) {
        const QString value = token.mid(colon + 1);
        if (!value.isEmpty()) {
            if (std::optional<SearchQuery> field = fieldTerm(token.left(colon).toLower(), value, now))
                return *field;
        }
    }
    return SearchQuery::text(token);
}

/// One group between "OR"s; `budget` is the number of terms still allowed.
std::optional<SearchQuery> parseGroup(const QStringList &group, const QDateTime &now, int &budget)
{
    QList<SearchQuery> terms;
    bool negated = false;
    for (QString token : group) {
        if (budget <= 0)
            break;
        if (token == u"AND")
            continue;
        if (token == u"NOT") {
            negated = true;
            continue;
        }
        // A "-" followed by at least one more character negates; the "-" must be a character
        // of its own, not the base of a combining sequence.
        if (token.startsWith(u'-') && token.size() > 1 && characters(token, 1).constFirst().size() == 1) {
            token.remove(0, 1);
            negated = true;
        }
        SearchQuery query = term(token, now);
        terms.append(negated ? SearchQuery::not_(query) : std::move(query));
        negated = false;
        --budget;
    }
    if (terms.isEmpty())
        return std::nullopt;
    if (terms.size() == 1)
        return terms.constFirst();
    return SearchQuery::and_(std::move(terms));
}

bool hasWildcard(const QString &text)
{
    return text.contains(u'*') || text.contains(u'?');
}

} // namespace

SearchQuery SearchQuery::leaf(Case which, const QString &value)
{
    SearchQuery query;
    query.which = which;
    query.value = value;
    return query;
}

SearchQuery SearchQuery::branch(Case which, QList<SearchQuery> operands)
{
    SearchQuery query;
    query.which = which;
    query.operands = std::move(operands);
    return query;
}

SearchQuery SearchQuery::size(const NumberTest &test)
{
    SearchQuery query;
    query.which = Case::size;
    query.sizeTest = test;
    return query;
}

SearchQuery SearchQuery::date(DateField field, const DateTest &test)
{
    SearchQuery query;
    query.which = Case::date;
    query.dateField = field;
    query.dateTest = test;
    return query;
}

std::optional<SearchQuery> SearchQuery::parse(const QString &text)
{
    return parse(text, QDateTime::currentDateTime());
}

std::optional<SearchQuery> SearchQuery::parse(const QString &text, const QDateTime &now)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<QStringList> groups(1);
    for (const QString &token : tokens(characters(trimmed, maxCharacters))) {
        if (token == u"OR")
            groups.append(QStringList());
        else
            groups.last().append(token);
    }
    int budget = maxTerms;
    QList<SearchQuery> queries;
    for (const QStringList &group : groups) {
        if (std::optional<SearchQuery> query = parseGroup(group, now, budget))
            queries.append(std::move(*query));
    }
    if (queries.isEmpty())
        return std::nullopt;
    if (queries.size() == 1)
        return queries.constFirst();
    return or_(std::move(queries));
}

QByteArray SearchQuery::fold(const QString &text)
{
    return FileIndex::fold(text);
}

QList<SearchQuery> SearchQuery::topLevelTerms() const
{
    return which == Case::and_ ? operands : QList<SearchQuery>{*this};
}

QList<QByteArray> SearchQuery::foldedTextTerms() const
{
    QList<QByteArray> folded;
    for (const SearchQuery &term : topLevelTerms()) {
        if (term.which != Case::text || hasWildcard(term.value))
            continue;
        if (QByteArray bytes = fold(term.value); !bytes.isEmpty())
            folded.append(std::move(bytes));
    }
    return folded;
}

bool SearchQuery::containsText() const
{
    switch (which) {
    case Case::text: return true;
    case Case::and_:
    case Case::or_:
    case Case::not_:
        return std::any_of(operands.begin(), operands.end(), [](const SearchQuery &q) { return q.containsText(); });
    default: return false;
    }
}

bool SearchQuery::hasNegatedText() const
{
    switch (which) {
    case Case::and_:
    case Case::or_:
        return std::any_of(operands.begin(), operands.end(), [](const SearchQuery &q) { return q.hasNegatedText(); });
    case Case::not_: return operands.constFirst().containsText();
    default: return false;
    }
}

} // namespace wf
