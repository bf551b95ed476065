/*
 * Turns the stored filter choices into what a search can apply: a scope, date bounds, byte bounds
 * and a content type condition. The record keeps the raw choices, and each result is computed anew
 * on every call, so no derived value can go stale. Custom bounds take part only while their filter
 * is set to custom. The two summary methods go through sizeBounds(), so a custom size without
 * usable values does not count as a filter.
 */
#include "search/SearchOptions.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wf {

namespace {

constexpr qint64 kMebibyte = 1'048'576;

// Converts megabytes to whole bytes, 1.5 giving 1,572,864. NaN has to be caught first: it fails
// both range comparisons and would reach the integer conversion, which is undefined for it.
// Infinities end up at the clamps.
std::optional<qint64> bytesOfMB(const std::optional<double> &mb)
{
    if (!mb || std::isnan(*mb))
        return std::nullopt;
    // The values come from editors and stored JSON: clamp instead of overflowing.
    const double bytes = std::trunc(*mb * double(kMebibyte));
    // 2^63 is exact as a double but one more than the largest qint64, so equality must clamp too.
    // The lower limit, -2^63, fits and is let through.
    if (bytes >= 0x1p63)
        return std::numeric_limits<qint64>::max();
    if (bytes < -0x1p63)
        return std::numeric_limits<qint64>::min();
    return qint64(bytes);
}

} // namespace

SearchOptions::Scope SearchOptions::scope() const
{
    // Tested first because both flags can be set at once, for instance when read from JSON.
    if (searchesWholeMac)
        return Scope::mac;
    return currentFolderOnly ? Scope::thisFolder : Scope::subfolders;
}

void SearchOptions::setScope(Scope scope)
{
    // Both flags are written each time; a leftover searchesWholeMac would override a narrower
    // choice.
    searchesWholeMac = scope == Scope::mac;
    currentFolderOnly = scope == Scope::thisFolder;
}

SearchOptions::DateBounds SearchOptions::dateBounds() const
{
    return dateBounds(QDateTime::currentDateTime());
}

SearchOptions::DateBounds SearchOptions::dateBounds(const QDateTime &now) const
{
    if (date != DateFilter::custom)
        return {startDate(date, now), std::nullopt};
    // The pickers show days, and a stored bound may carry any time of its day (the panel's
    // first range starts and ends at the moment it was made): both days count whole.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto dayOf = [&](const std::optional<QDateTime> &moment) -> std::optional<QDate> {
        if (!moment || !moment->isValid())
            return std::nullopt;
        return moment->toTimeZone(zone).date();
    };
    DateBounds bounds;
    if (const std::optional<QDate> first = dayOf(dateFrom))
        bounds.from = first->startOfDay(zone);
    // The bound is exclusive, so it lies at the start of the next day: a dateTo of Tuesday 15:30
    // gives Wednesday's start, and an item changed on Tuesday at 23:59 still matches. startOfDay()
    // also copes with days whose midnight is skipped by a clock change.
    if (const std::optional<QDate> last = dayOf(dateTo))
        bounds.before = last->addDays(1).startOfDay(zone);
    return bounds;
}

std::optional<SearchQuery> SearchOptions::kindQuery() const
{
    QList<Kind> chosen(kinds.begin(), kinds.end());
    // QSet has no fixed iteration order; sorting makes equal sets give equal queries. By raw
    // value, audio comes before images, unlike in the enum.
    std::sort(chosen.begin(), chosen.end(), [](Kind a, Kind b) { return rawValue(a) < rawValue(b); });
    QList<SearchQuery> queries;
    for (const Kind kind : chosen)
        queries.append(query(kind));
    if (queries.isEmpty())
        return std::nullopt;
    if (queries.size() == 1)
        return queries.constFirst();
    return SearchQuery::or_(std::move(queries));
}

QSet<QString> SearchOptions::parseExtensions(const QString &text)
{
    static const QRegularExpression separator(QStringLiteral("[ ,;]"));
    QSet<QString> extensions;
    // Only spaces, commas and semicolons split; trimming removes other white space at a piece's
    // ends. Of "..gz" one dot goes, leaving ".gz", and a lone "." vanishes.
    for (const QString &piece : text.split(separator)) {
        QString extension = piece.trimmed().toLower();
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        if (!extension.isEmpty())
            extensions.insert(extension);
    }
    return extensions;
}

SearchQuery query(SearchOptions::Kind kind)
{
    const auto is = [](const char *identifier) { return SearchQuery::kind(QString::fromLatin1(identifier)); };
    switch (kind) {
    case SearchOptions::Kind::documents:
        // Source code is a kind of text too, so the text branch shuts it out. The spreadsheet
        // exclusion sits outside the `or` and therefore holds for every branch.
        return SearchQuery::and_({
            SearchQuery::or_({is("com.adobe.pdf"), is("public.composite-content"), is("public.presentation"),
                              SearchQuery::and_({is("public.text"), SearchQuery::not_(is("public.source-code"))})}),
            SearchQuery::not_(is("public.spreadsheet")),
        });
    case SearchOptions::Kind::images: return is("public.image");
    case SearchOptions::Kind::videos: return is("public.movie");
    case SearchOptions::Kind::audio: return is("public.audio");
    case SearchOptions::Kind::sheets: return is("public.spreadsheet");
    case SearchOptions::Kind::code: return is("public.source-code");
    case SearchOptions::Kind::archives: return is("public.archive");
    case SearchOptions::Kind::folders: return is("public.folder");
    }
    // A new Kind needs a case above, since reaching this point is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

std::optional<QDateTime> startDate(SearchOptions::DateFilter filter, const QDateTime &now)
{
    // Converted first so that "today" is the system zone's day: 23:30 UTC is already tomorrow at
    // UTC+2.
    const QDateTime local = now.toTimeZone(QTimeZone::systemTimeZone());
    QDateTime start;
    switch (filter) {
    case SearchOptions::DateFilter::any:
    case SearchOptions::DateFilter::custom: return std::nullopt;
    case SearchOptions::DateFilter::today: start = local.date().startOfDay(local.timeZone()); break;
    // QDateTime moves by calendar days and years in its own zone, keeping the clock time.
    case SearchOptions::DateFilter::week: start = local.addDays(-7); break;
    case SearchOptions::DateFilter::month: start = local.addDays(-30); break;
    case SearchOptions::DateFilter::year: start = local.addYears(-1); break;
    }
    if (!start.isValid())
        return std::nullopt;
    return start;
}

SearchOptions::SizeBounds SearchOptions::sizeBounds() const
{
    switch (size) {
    case SizeFilter::any: return {};
    case SizeFilter::small: return {std::nullopt, kMebibyte};
    case SizeFilter::medium: return {kMebibyte, 100 * kMebibyte};
    case SizeFilter::large: return {100 * kMebibyte, std::nullopt};
    case SizeFilter::custom: return {bytesOfMB(sizeMinMB), bytesOfMB(sizeMaxMB)};
    }
    return {};
}

bool SearchOptions::hasCriteria() const
{
    // Presence of a bound is what counts, not its value: a custom minimum of 0 is a criterion.
    const SizeBounds bounds = sizeBounds();
    return !kinds.isEmpty() || !extensions.isEmpty() || !tags.isEmpty() || date != DateFilter::any || bounds.lower
        || bounds.upper;
}

int SearchOptions::activeFilterCount() const
{
    const SizeBounds bounds = sizeBounds();
    const bool groups[] = {!kinds.isEmpty(),   !extensions.isEmpty(),        !tags.isEmpty(), date != DateFilter::any,
                           bounds.lower || bounds.upper, matchContents, includeHidden};
    return int(std::count(std::begin(groups), std::end(groups), true));
}

} // namespace wf
