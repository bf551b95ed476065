#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

struct UCollator;

namespace wf::platform {

/// The app's "localized standard comparison" of names as people read them: the current
/// locale's collation (ICU), case-insensitive, runs of digits by numeric value ("File 2"
/// before "File 10", "apple" before "Banana"). Texts that differ only in case compare the
/// same; callers that need a strict order add their own tie-break.
///
/// The C/POSIX locale has no collation of its own, so the language-neutral rules stand in
/// for it.
///
/// Any thread: each thread keeps its own collator, made again when the default locale
/// changes. O(length) per call; to sort many texts, compute each key once with
/// CollationKeys instead.
std::weak_ordering localizedStandardCompare(QStringView a, QStringView b);

/// The collation keys of a list of texts, packed in one buffer: comparing two keys gives
/// exactly the order of localizedStandardCompare() on their texts, as long as the locale did
/// not change in between. A key costs its bytes (about one per character) and four more,
/// where an object per key would cost a few allocations each: sorting a hundred thousand
/// names holds all their keys at once.
///
/// Filled on one thread; read from any once filled. Every key of one list is made by the
/// collator its first key was made with (the thread's at that time), so the locale is looked
/// up once per list, not once per text.
class CollationKeys
{
public:
    /// Room for `count` keys of texts of `characters` in all. Room never used costs no
    /// memory: a large buffer's untouched pages are never made resident.
    void reserve(qsizetype count, qsizetype characters)
    {
        m_ends.reserve(std::size_t(count));
        m_bytes.reserve(std::size_t(characters) * 3 + std::size_t(count) * 8);
    }
    /// Adds the key of `text` as the next one.
    void append(QStringView text);
    qsizetype size() const { return qsizetype(m_ends.size()); }

    /// Key `i` of this list against key `j` of `other` (which may be this list).
    std::weak_ordering compare(qsizetype i, const CollationKeys &other, qsizetype j) const;

private:
    std::string_view key(qsizetype i) const;

    std::string m_bytes;
    std::vector<quint32> m_ends;
    UCollator *m_collator = nullptr;
    /// The thread collator m_collator is: its unique number; 0 before the first key.
    std::uint64_t m_collatorSerial = 0;
};

/// An int three-way result (<0, 0, >0) as an ordering.
constexpr std::weak_ordering toOrdering(int result)
{
    return result < 0 ? std::weak_ordering::less : result > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

} // namespace wf::platform
