#pragma once

#include "model/RawValue.h"
#include "search/SearchOptions.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QLocale;

namespace wf {

/// One filter of a search shown as a chip of the search field: a short title ("Kind") and a
/// summary of the filter ("Images, Videos"). A list holds at most one token per part. Pure
/// functions of the options (and, for dates, of the current locale); nothing is stored.
struct SearchToken {
    /// Which filter a token stands for; the order is the order of tokens in a list.
    enum class Part { scope, kind, format, modified, size, tags, contents };

    Part part = Part::scope;
    QString title; ///< may be empty
    QString value;

    /// One token for each filter in use, in part order. Hidden items never make a token.
    static QList<SearchToken> tokens(const SearchOptions &options);
    /// `options` with this token's filter cleared and every other field as it was.
    SearchOptions removed(const SearchOptions &options) const;
    /// `options` without the filter of `part`: scope clears both scope flags, modified and size
    /// go back to any and drop their custom bounds, the sets are emptied.
    static SearchOptions removing(const SearchOptions &options, Part part);

    friend bool operator==(const SearchToken &, const SearchToken &) = default;
};

/// The scope spelled out ("This folder & subfolders", "This folder only", "This Computer").
QString title(SearchOptions::Scope scope);
/// The short label of the scope switch ("Subfolders", "This folder", "Computer").
QString switchTitle(SearchOptions::Scope scope);
/// A kind as the menus and chips name it ("Documents" … "Folders").
QString title(SearchOptions::Kind kind);
/// A modification period as the search menu names it ("Any time", "Today", "Past 7 days",
/// "Past 30 days", "Past year", "Custom range…").
QString title(SearchOptions::DateFilter filter);
/// The short label of a date chip ("Any time", "Today", "7 days", "30 days", "1 year", "Custom").
QString chipTitle(SearchOptions::DateFilter filter);

/// The size range of sizeBounds() as text: "Any" when open at both ends, else "<lower> to
/// <upper>" with "Any" for an open end.
QString sizeSummary(const SearchOptions &options);
/// The modification period as text: the chip title, or for a custom period "Custom", "Until
/// <date>", "Since <date>" or "<from> to <to>", the dates abbreviated in the default locale.
QString dateSummary(const SearchOptions &options);
/// A byte count in binary units with a point as decimal separator whatever the locale: below
/// 1024 "<n> B", else KB, MB or GB (the largest), whole numbers without a decimal, others with
/// one, rounded ("1.5 KB", "1024 GB").
QString byteCountText(qint64 bytes);
/// A date as the date summary writes it: abbreviated, without time, in `locale`.
QString abbreviatedDate(const QDate &date, const QLocale &locale);

template<>
inline constexpr auto rawValueTable<SearchToken::Part> = std::to_array<RawValueEntry<SearchToken::Part>>({
    {SearchToken::Part::scope, "scope"},
    {SearchToken::Part::kind, "kind"},
    {SearchToken::Part::format, "format"},
    {SearchToken::Part::modified, "modified"},
    {SearchToken::Part::size, "size"},
    {SearchToken::Part::tags, "tags"},
    {SearchToken::Part::contents, "contents"},
});

} // namespace wf
