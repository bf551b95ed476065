#pragma once

#include "model/RawValue.h"
#include "search/SearchQuery.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>

namespace wf {

/// The filters of one search: kinds, extensions, tags, modification period, size band, where
/// to look and whether to look inside files and at hidden items. A default record filters
/// nothing; resetting a pane's options assigns one. Data only; equality covers all thirteen
/// fields, the custom bounds included even while their filter is not custom.
/// The stored JSON form is in search/SearchOptionsJson.h.
struct SearchOptions {
    enum class Kind { documents, images, videos, audio, sheets, code, archives, folders };
    enum class DateFilter { any, today, week, month, year, custom };
    enum class SizeFilter { any, small, medium, large, custom };
    /// Where a search looks: the folder and everything below it, the folder's own children,
    /// or the whole computer. Not stored: the two scope flags say which.
    enum class Scope { subfolders, thisFolder, mac };

    bool matchContents = false;
    bool includeHidden = false;
    bool currentFolderOnly = false;
    bool searchesWholeMac = false;
    QSet<Kind> kinds;
    QSet<QString> extensions; ///< lower case, without the leading dot
    QSet<QString> tags;
    DateFilter date = DateFilter::any;
    std::optional<QDateTime> dateFrom; ///< custom: a moment of the period's first day
    std::optional<QDateTime> dateTo;   ///< custom: a moment of the period's last day
    SizeFilter size = SizeFilter::any;
    std::optional<double> sizeMinMB; ///< MB of 1,048,576 bytes
    std::optional<double> sizeMaxMB;

    /// Byte bounds of a size band, each inclusive and optional.
    struct SizeBounds {
        std::optional<qint64> lower;
        std::optional<qint64> upper;
        friend bool operator==(const SizeBounds &, const SizeBounds &) = default;
    };

    /// Where the search looks: the whole computer when `searchesWholeMac` is set (whatever the
    /// other flag says), else the folder's children when `currentFolderOnly` is, else the folder
    /// and everything below it.
    Scope scope() const;
    /// Sets the two flags so that at most one of them is set.
    void setScope(Scope scope);

    /// Bounds of the modification period, each optional: from `from` on, up to but not
    /// including `before`.
    struct DateBounds {
        std::optional<QDateTime> from;
        std::optional<QDateTime> before;
        friend bool operator==(const DateBounds &, const DateBounds &) = default;
    };
    /// The bounds of the date filter at this moment. The custom period covers whole days of
    /// the system time zone: from the start of the day `dateFrom` falls on, up to the start of
    /// the day after the one `dateTo` falls on (whatever time of day either holds, so stored
    /// periods read as the days they show). Otherwise (startDate(date), none). Reads the clock
    /// and the system time zone.
    DateBounds dateBounds() const;
    /// dateBounds() with `now` as the current time.
    DateBounds dateBounds(const QDateTime &now) const;

    /// The condition an item must meet for one of the chosen kinds: none without kinds, the
    /// bare condition of a single kind, else an `or` of the kinds' conditions in ascending order
    /// of their raw values. Pure.
    std::optional<SearchQuery> kindQuery() const;

    /// Extensions typed in a field (" .PDF, jpg;; .tar.gz " → pdf, jpg, tar.gz): pieces between
    /// spaces, commas and semicolons, trimmed, lower-cased, one leading "." dropped, empty
    /// pieces dropped. Pure.
    static QSet<QString> parseExtensions(const QString &text);

    /// The bounds of the size filter: small below 1 MiB, medium 1 to 100 MiB, large from
    /// 100 MiB, custom from its MB values (truncated toward zero; a value that is not a
    /// number gives no bound, one beyond the 64-bit range the range's end). Pure.
    SizeBounds sizeBounds() const;
    /// Whether the options alone narrow a search, so that one may run without text: kinds,
    /// extensions or tags, a date filter, or a size filter with a bound. Content matching,
    /// hidden items and the scope flags do not count. Pure.
    bool hasCriteria() const;
    /// How many of the seven filter groups are in use, 0 to 7: kinds, extensions, tags, a date
    /// filter, a size filter with a bound, content matching, hidden items. The scope flags do
    /// not count. Pure.
    int activeFilterCount() const;

    friend bool operator==(const SearchOptions &, const SearchOptions &) = default;
};

/// The condition an item of `kind` meets (an item matches when its content type conforms to one
/// of the identifiers). Pure.
SearchQuery query(SearchOptions::Kind kind);

/// The lower bound of a modification period at `now` (the system time zone's calendar): the
/// start of today; now less 7 or 30 calendar days (the clock time kept across a daylight-saving
/// change) or one year. None for any and custom, and when the calendar cannot make the date.
std::optional<QDateTime> startDate(SearchOptions::DateFilter filter, const QDateTime &now = QDateTime::currentDateTime());

template<>
inline constexpr auto rawValueTable<SearchOptions::Kind> = std::to_array<RawValueEntry<SearchOptions::Kind>>({
    {SearchOptions::Kind::documents, "documents"},
    {SearchOptions::Kind::images, "images"},
    {SearchOptions::Kind::videos, "videos"},
    {SearchOptions::Kind::audio, "audio"},
    {SearchOptions::Kind::sheets, "sheets"},
    {SearchOptions::Kind::code, "code"},
    {SearchOptions::Kind::archives, "archives"},
    {SearchOptions::Kind::folders, "folders"},
});

template<>
inline constexpr auto rawValueTable<SearchOptions::DateFilter> = std::to_array<RawValueEntry<SearchOptions::DateFilter>>({
    {SearchOptions::DateFilter::any, "any"},
    {SearchOptions::DateFilter::today, "today"},
    {SearchOptions::DateFilter::week, "week"},
    {SearchOptions::DateFilter::month, "month"},
    {SearchOptions::DateFilter::year, "year"},
    {SearchOptions::DateFilter::custom, "custom"},
});

template<>
inline constexpr auto rawValueTable<SearchOptions::SizeFilter> = std::to_array<RawValueEntry<SearchOptions::SizeFilter>>({
    {SearchOptions::SizeFilter::any, "any"},
    {SearchOptions::SizeFilter::small, "small"},
    {SearchOptions::SizeFilter::medium, "medium"},
    {SearchOptions::SizeFilter::large, "large"},
    {SearchOptions::SizeFilter::custom, "custom"},
});

} // namespace wf
