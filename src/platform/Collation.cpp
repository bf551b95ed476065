#include "Collation.h"

#include <QtCore/QLocale>

#include <unicode/ucol.h>

#include <atomic>
#include <memory>
#include <optional>

namespace wf::platform {

namespace {

struct CollatorClose {
    void operator()(UCollator *collator) const { ucol_close(collator); }
};

// Every thread collator ever made has its own number, so that a list of keys can tell whether
// the one it holds is still the thread's (a new thread, or a new locale, makes a new one).
std::atomic<std::uint64_t> g_collatorSerials{0};

struct CachedCollator {
    QLocale locale;
    std::unique_ptr<UCollator, CollatorClose> collator;
    std::uint64_t serial = 0;
};

thread_local std::optional<CachedCollator> t_collator;

// The thread's collator for the current default locale: case folded away (secondary
// strength keeps accents apart) and digit runs read as numbers.
UCollator *threadCollator()
{
    const QLocale current;
    if (!t_collator || t_collator->locale != current) {
        const QByteArray id = current.language() == QLocale::C ? QByteArray("en") : current.name().toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        UCollator *collator = ucol_open(id.constData(), &status);
        if (U_FAILURE(status)) {
            status = U_ZERO_ERROR;
            collator = ucol_open("", &status); // the root rules
        }
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        t_collator.emplace(CachedCollator{current, std::unique_ptr<UCollator, CollatorClose>(collator), ++g_collatorSerials});
    }
    return t_collator->collator.get();
}

const UChar *utf16(QStringView text)
{
    return reinterpret_cast<const UChar *>(text.utf16());
}

} // namespace

std::weak_ordering localizedStandardCompare(QStringView a, QStringView b)
{
    const UCollationResult result = ucol_strcoll(threadCollator(), utf16(a), int32_t(a.size()), utf16(b), int32_t(b.size()));
    return toOrdering(int(result));
}

void CollationKeys::append(QStringView text)
{
    // Reading the default locale for every text costs more than the key when many threads
    // key their lists at once: the list keeps its first collator while it is still this
    // thread's own.
    if (!m_collator || !t_collator || t_collator->serial != m_collatorSerial) {
        m_collator = threadCollator();
        m_collatorSerial = t_collator->serial;
    }
    UCollator *collator = m_collator;
    const std::size_t start = m_bytes.size();
    // Most keys fit in a little over a byte per character; the rare longer one is asked again.
    std::size_t room = std::size_t(text.size()) * 2 + 16;
    for (;;) {
        m_bytes.resize(start + room);
        const int32_t length = ucol_getSortKey(collator, utf16(text), int32_t(text.size()),
                                               reinterpret_cast<uint8_t *>(m_bytes.data() + start), int32_t(room));
        if (length <= int32_t(room)) {
            // The length counts the closing zero, which every key has and none needs here.
            m_bytes.resize(start + std::size_t(length > 0 ? length - 1 : 0));
            break;
        }
        room = std::size_t(length);
    }
    m_ends.push_back(quint32(m_bytes.size()));
}

std::string_view CollationKeys::key(qsizetype i) const
{
    const std::size_t begin = i == 0 ? 0 : m_ends[std::size_t(i) - 1];
    return std::string_view(m_bytes).substr(begin, m_ends[std::size_t(i)] - begin);
}

std::weak_ordering CollationKeys::compare(qsizetype i, const CollationKeys &other, qsizetype j) const
{
    // Keys compare byte by byte as unsigned bytes, which is how string_view compares chars
    // through char_traits<char>.
    return toOrdering(key(i).compare(other.key(j)));
}

} // namespace wf::platform
