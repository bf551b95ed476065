#pragma once

#include <QtCore/QCollatorSortKey>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <compare>

namespace wf::platform {

/// The app's "localized standard comparison" of names as people read them: the current
/// locale's collation (ICU), case-insensitive, runs of digits by numeric value ("File 2"
/// before "File 10", "apple" before "Banana"). Texts that differ only in case compare the
/// same; callers that need a strict order add their own tie-break.
///
/// The C/POSIX locale has no collation of its own (Qt would fall back to comparing code
/// points, without numeric runs), so the language-neutral root rules stand in for it.
///
/// Any thread: each thread keeps its own collator, made again when the default locale
/// changes. O(length) per call; to sort many texts, compute each key once with
/// localizedSortKey() instead.
std::weak_ordering localizedStandardCompare(QStringView a, QStringView b);

/// The collation key of a text: comparing two keys (QCollatorSortKey::compare) gives exactly
/// the order of localizedStandardCompare() on the texts, as long as the locale did not
/// change in between.
QCollatorSortKey localizedSortKey(const QString &text);

/// An int three-way result (<0, 0, >0) as an ordering.
constexpr std::weak_ordering toOrdering(int result)
{
    return result < 0 ? std::weak_ordering::less : result > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

} // namespace wf::platform
