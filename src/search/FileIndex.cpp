#include "search/FileIndex.h"

#include "platform/Paths.h"
#include "platform/TextEquality.h"

#include <QtCore/QThread>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace wf {

namespace {

constexpr quint64 kLimit = 0xffffffffULL; // rows and offsets are 32 bits; none is the top value
constexpr qsizetype kOneChunk = 0x400000;  // 4 MiB of folded names
constexpr int kMaxChunks = 8;

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

bool sameBytes(const char *a, const char *b, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

#if defined(__x86_64__)
/// findBytes() 32 positions at a time, where the processor has AVX2.
__attribute__((target("avx2"))) const char *findBytesWide(const char *haystack, std::size_t length, const char *needle,
                                                           std::size_t size, std::size_t &at)
{
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[size - 1]);
    for (; at + size - 1 + 32 <= length; at += 32) {
        const __m256i startBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(haystack + at));
        const __m256i endBytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(haystack + at + size - 1));
        unsigned mask = unsigned(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(startBytes, first), _mm256_cmpeq_epi8(endBytes, last))));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (sameBytes(haystack + at + bit + 1, needle + 1, size - 2))
                return haystack + at + bit;
            mask &= mask - 1;
        }
    }
    return nullptr;
}

bool hasWideVectors()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

/// The first occurrence of `needle` in `haystack`, or nullptr. glibc's memmem runs at about
/// 2 GB/s for the short words people type; comparing a needle's first and last bytes 16 or
/// 32 positions at a time and checking only where both match is several times faster.
const char *findBytes(const char *haystack, std::size_t length, const char *needle, std::size_t size)
{
    if (size == 0)
        return haystack;
    if (size > length)
        return nullptr;
    if (size == 1)
        return static_cast<const char *>(std::memchr(haystack, uchar(needle[0]), length));
    std::size_t at = 0;
#if defined(__x86_64__)
    if (hasWideVectors()) {
        if (const char *hit = findBytesWide(haystack, length, needle, size, at))
            return hit;
    }
#endif
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[size - 1]);
    for (; at + size - 1 + 16 <= length; at += 16) {
        const __m128i startBytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + at));
        const __m128i endBytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(haystack + at + size - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(startBytes, first), _mm_cmpeq_epi8(endBytes, last))));
        while (mask) {
            const unsigned bit = unsigned(__builtin_ctz(mask));
            if (sameBytes(haystack + at + bit + 1, needle + 1, size - 2))
                return haystack + at + bit;
            mask &= mask - 1;
        }
    }
#endif
    return static_cast<const char *>(memmem(haystack + at, length - at, needle, size));
}

quint32 clampedTime(qint64 seconds)
{
    return quint32(std::clamp<qint64>(seconds, 0, qint64(kLimit)));
}

template<typename List>
void trimList(List &list)
{
    const qsizetype count = list.size();
    if (list.capacity() > count + count / 16)
        list.squeeze();
}

/// Both names as the path form keeps them, compared as text (canonical equivalence).
bool sameText(QByteArrayView a, QByteArrayView b)
{
    return platform::textEquals(platform::pathFromNative(a.data(), a.size()), platform::pathFromNative(b.data(), b.size()));
}

} // namespace

QByteArray FileIndex::fold(QByteArrayView utf8)
{
    if (isAscii(utf8)) {
        QByteArray bytes(utf8.data(), utf8.size());
        for (char &c : bytes) {
            if (c >= 'A' && c <= 'Z')
                c = char(c | 0x20);
        }
        return bytes;
    }
    // A byte that is not UTF-8 reads as U+FFFD, one for each, as the name is shown.
    return fold(platform::decodedName(utf8.data(), utf8.size()));
}

QByteArray FileIndex::fold(const QString &text)
{
    // Judged on the text itself: a kept byte would turn into an ASCII "?" in UTF-8.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return fold(QByteArrayView(text.toLatin1()));
    // A path that kept a byte that is not UTF-8 folds as it is shown.
    return platform::foldedText(platform::displayText(text)).normalized(QString::NormalizationForm_C).toUtf8();
}

FileIndex::Row FileIndex::append(QByteArrayView name, Row parent, quint8 rowFlags, qint64 size, qint64 time)
{
    const quint64 row = quint64(parents.size());
    if (row >= kLimit)
        return none;
    const qsizetype start = folded.size();
    const bool ascii = isAscii(name);
    const QByteArray foldedName = ascii ? QByteArray() : fold(name);
    const bool exotic = !ascii && foldedName != name;
    const quint64 nameBytes = ascii ? quint64(name.size()) : quint64(foldedName.size());
    if (quint64(start) + nameBytes + 1 >= kLimit)
        return none;
    if (exotic && quint64(exoticNames.size()) + quint64(name.size()) + 1 >= kLimit)
        return none;

    parents.append(parent);
    flags.append(char(rowFlags));
    if (size >= qint64(kLimit)) {
        sizes.append(quint32(kLimit));
        hugeSizes.insert(Row(row), size);
    } else {
        sizes.append(quint32(std::max<qint64>(size, 0)));
    }
    modified.append(clampedTime(time));
    nextSibling.append(none);
    foldedStart.append(quint32(start));
    if (ascii) {
        // The common case: one pass that lower-cases and notes the capitals.
        folded.resize(start + name.size() + 1);
        capitals.resize((folded.size() + 7) / 8, '\0');
        char *out = folded.data() + start;
        uchar *bits = reinterpret_cast<uchar *>(capitals.data());
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char c = name[i];
            if (c >= 'A' && c <= 'Z') {
                out[i] = char(c | 0x20);
                const qsizetype bit = start + i;
                bits[bit >> 3] |= uchar(1u << (bit & 7));
            } else {
                out[i] = c;
            }
        }
        out[name.size()] = '\0';
    } else {
        folded.append(foldedName);
        folded.append('\0');
        capitals.resize((folded.size() + 7) / 8, '\0');
        if (exotic) {
            exoticRows.append(Row(row));
            exoticStart.append(quint32(exoticNames.size()));
            exoticNames.append(name.data(), name.size());
            exoticNames.append('\0');
        }
    }
    return Row(row);
}

void FileIndex::link(Row row, Row parent)
{
    const auto head = firstChild.constFind(parent);
    nextSibling[row] = head == firstChild.cend() ? none : *head;
    firstChild.insert(parent, row);
}

FileIndex::Row FileIndex::addRoot(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    if (!bytes)
        return none;
    const Row row = append(*bytes, none, directory, 0, 0);
    if (row != none)
        roots.append(row);
    return row;
}

void FileIndex::remove(Row row)
{
    if (!isLive(row))
        return;
    const Row parent = parents[row];
    const auto head = parent == none ? firstChild.end() : firstChild.find(parent);
    if (head != firstChild.end()) {
        if (*head == row) {
            if (nextSibling[row] == none)
                firstChild.erase(head);
            else
                *head = nextSibling[row];
        } else {
            for (Row previous = *head; previous != none; previous = nextSibling[previous]) {
                if (nextSibling[previous] == row) {
                    nextSibling[previous] = nextSibling[row];
                    break;
                }
            }
        }
    } else if (parent == none) {
        roots.removeAll(row);
    }
    QList<Row> stack{row};
    while (!stack.isEmpty()) {
        const Row next = stack.takeLast();
        flags[next] = char(quint8(flags[next]) | removed);
        ++removedCount;
        hugeSizes.remove(next);
        const auto children = firstChild.constFind(next);
        if (children == firstChild.cend())
            continue;
        for (Row child = *children; child != none; child = nextSibling[child])
            stack.append(child);
        firstChild.remove(next);
    }
}

void FileIndex::update(Row row, qint64 size, qint64 time)
{
    if (!isLive(row))
        return;
    if (size >= qint64(kLimit)) {
        sizes[row] = quint32(kLimit);
        hugeSizes.insert(row, size);
    } else {
        sizes[row] = quint32(std::max<qint64>(size, 0));
        hugeSizes.remove(row);
    }
    modified[row] = clampedTime(time);
}

qint64 FileIndex::size(Row row) const
{
    const quint32 stored = sizes[row];
    return stored == quint32(kLimit) ? hugeSizes.value(row, qint64(kLimit)) : qint64(stored);
}

std::pair<quint32, quint32> FileIndex::foldedRange(Row row) const
{
    const quint32 start = foldedStart[row];
    const quint32 end = row + 1 < count() ? foldedStart[row + 1] : quint32(folded.size());
    return {start, end - start - 1};
}

QByteArrayView FileIndex::foldedName(Row row) const
{
    const auto [start, length] = foldedRange(row);
    return QByteArrayView(folded.constData() + start, length);
}

std::optional<QByteArray> FileIndex::exoticName(Row row) const
{
    const auto found = std::lower_bound(exoticRows.cbegin(), exoticRows.cend(), row);
    if (found == exoticRows.cend() || *found != row)
        return std::nullopt;
    const qsizetype index = found - exoticRows.cbegin();
    const quint32 start = exoticStart[index];
    const quint32 end = index + 1 < exoticStart.size() ? exoticStart[index + 1] : quint32(exoticNames.size());
    // The bytes as they are: a name that is not UTF-8 must still name its file.
    return QByteArray(exoticNames.constData() + start, qsizetype(end - start) - 1);
}

QByteArray FileIndex::nameBytes(Row row) const
{
    if (std::optional<QByteArray> exotic = exoticName(row))
        return *exotic;
    const auto [start, length] = foldedRange(row);
    QByteArray name(folded.constData() + start, length);
    const uchar *bits = reinterpret_cast<const uchar *>(capitals.constData());
    for (quint32 i = 0; i < length; ++i) {
        const quint32 bit = start + i;
        if (bits[bit >> 3] & (1u << (bit & 7)))
            name[i] = char(name[i] - 32);
    }
    return name;
}

QString FileIndex::name(Row row) const
{
    return platform::pathFromNative(nameBytes(row));
}

QString FileIndex::path(Row row) const
{
    QList<QByteArray> names;
    Row at = row;
    for (;;) {
        names.append(nameBytes(at));
        const Row parent = parents[at];
        if (parent == none || parent >= at) // a parent is always an earlier row
            break;
        at = parent;
    }
    QByteArray bytes = names.takeLast();
    if (names.isEmpty())
        return platform::pathFromNative(bytes);
    if (bytes == "/")
        bytes.clear();
    while (!names.isEmpty()) {
        bytes += '/';
        bytes += names.takeLast();
    }
    return platform::pathFromNative(bytes);
}

QList<FileIndex::Row> FileIndex::children(Row folder) const
{
    QList<Row> list;
    const auto head = firstChild.constFind(folder);
    if (head == firstChild.cend())
        return list;
    for (Row child = *head; child != none && list.size() <= qsizetype(count()); child = nextSibling[child])
        list.append(child);
    return list;
}

std::optional<FileIndex::Row> FileIndex::child(const QString &name, Row folder) const
{
    const std::optional<QByteArray> bytes = platform::nativePath(name);
    if (!bytes)
        return std::nullopt;
    const QByteArray wanted = fold(QByteArrayView(*bytes));
    std::optional<Row> equivalent;
    std::optional<Row> sameFold;
    for (const Row child : children(folder)) {
        if (foldedName(child) != QByteArrayView(wanted))
            continue;
        const QByteArray actual = nameBytes(child);
        if (actual == *bytes)
            return child;
        if (!equivalent && sameText(actual, *bytes))
            equivalent = child;
        if (!sameFold)
            sameFold = child;
    }
    return equivalent ? equivalent : sameFold;
}

std::optional<FileIndex::RootMatch> FileIndex::root(const QString &path) const
{
    std::optional<RootMatch> best;
    for (const Row row : roots) {
        if (!isLive(row))
            continue;
        const QString name = this->name(row);
        const QString prefix = name == u"/" ? name : name + u'/';
        if (path != name && !path.startsWith(prefix))
            continue;
        if (!best || prefix.toUtf8().size() > best->prefix.toUtf8().size())
            best = RootMatch{row, prefix};
    }
    return best;
}

std::optional<FileIndex::Nearest> FileIndex::nearestRow(const QString &path) const
{
    const std::optional<RootMatch> match = root(path);
    if (!match)
        return std::nullopt;
    Row at = match->row;
    const QString rest = path.size() > match->prefix.size() ? path.mid(match->prefix.size()) : QString();
    for (const QString &piece : rest.split(u'/', Qt::SkipEmptyParts)) {
        const std::optional<Row> next = child(piece, at);
        if (!next)
            return Nearest{at, false};
        at = *next;
    }
    return Nearest{at, true};
}

std::optional<FileIndex::Row> FileIndex::row(const QString &path) const
{
    const std::optional<Nearest> nearest = nearestRow(path);
    if (!nearest || !nearest->complete)
        return std::nullopt;
    return nearest->row;
}

FileIndex FileIndex::compacted() const
{
    FileIndex result;
    result.merge(*this);
    result.trim();
    return result;
}

void FileIndex::trim()
{
    trimList(parents);
    trimList(flags);
    trimList(sizes);
    trimList(modified);
    trimList(foldedStart);
    trimList(folded);
    trimList(capitals);
    trimList(exoticRows);
    trimList(exoticStart);
    trimList(exoticNames);
    trimList(nextSibling);
}

void FileIndex::merge(const FileIndex &other)
{
    QList<Row> mapped(other.count(), none);
    for (Row old = 0; old < other.count(); ++old) {
        if (!other.isLive(old))
            continue;
        const Row parent = other.parents[old];
        Row row = none;
        if (parent == none) {
            row = append(other.nameBytes(old), none, directory, 0, 0);
            if (row != none)
                roots.append(row);
        } else if (parent < old && mapped[parent] != none) {
            row = append(other.nameBytes(old), mapped[parent], quint8(other.flags[old]), other.size(old), other.modified[old]);
            if (row != none)
                link(row, mapped[parent]);
        }
        mapped[old] = row;
    }
}

namespace {

/// The row whose name holds byte `offset`, searched from `from` on: hits come in ascending
/// order and are often close, so gallop before the binary search, which then stays within a
/// few cache lines.
FileIndex::Row rowAt(const quint32 *starts, FileIndex::Row from, FileIndex::Row to, quint32 offset)
{
    FileIndex::Row low = from;
    FileIndex::Row step = 1;
    while (step < to - low && starts[low + step] <= offset) {
        low += step;
        step *= 2;
    }
    const FileIndex::Row high = FileIndex::Row(std::min<quint64>(quint64(low) + step, to));
    return FileIndex::Row(std::upper_bound(starts + low, starts + high, offset) - starts - 1);
}

/// Where the scan of rows() stands.
struct Scan {
    const char *base;
    const quint32 *starts;
    const char *rowFlags;
    quint64 end;     ///< offset where the range's names end
    FileIndex::Row from;
    FileIndex::Row to;
    qsizetype limit;
    QList<FileIndex::Row> &found;
    qsizetype kept = 0;

    /// Notes the hit at `offset`; false when the scan is over.
    bool hit(quint64 offset, quint64 &next)
    {
        const FileIndex::Row row = rowAt(starts, from, to, quint32(offset));
        if (!(quint8(rowFlags[row]) & FileIndex::removed)) {
            if (kept == found.size())
                found.resize(std::min<qsizetype>(limit, std::max<qsizetype>(kept * 2, 256)));
            found.data()[kept++] = row;
        }
        from = row + 1;
        if (from >= to || kept >= limit)
            return false;
        next = starts[from]; // the rest of the row cannot add anything
        return true;
    }
};

#if defined(__x86_64__)
/// The bulk of a scan, 32 positions at a time: candidates where the needle's first and last
/// bytes both match, checked in full only there. Gives the offset where it stopped (a block
/// that did not fit before the end), or none when the scan is over.
__attribute__((target("avx2"))) std::optional<quint64> scanWide(Scan &scan, quint64 offset, QByteArrayView needle)
{
    const std::size_t size = std::size_t(needle.size());
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[qsizetype(size) - 1]);
    const char *base = scan.base;
    while (offset + 32 + size - 1 <= scan.end) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + offset));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(base + offset + size - 1));
        unsigned candidates =
            unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(bytes, first), _mm256_cmpeq_epi8(tail, last))));
        quint64 next = offset + 32;
        while (candidates) {
            const unsigned bit = unsigned(__builtin_ctz(candidates));
            candidates &= candidates - 1;
            if (size > 2 && !sameBytes(base + offset + bit + 1, needle.data() + 1, size - 2))
                continue;
            if (!scan.hit(offset + bit, next))
                return std::nullopt;
            break;
        }
        offset = next;
    }
    return offset;
}
#endif

} // namespace

QList<FileIndex::Row> FileIndex::rows(QByteArrayView bytes, Row from, Row to, qsizetype limit) const
{
    QList<Row> found;
    to = std::min(to, count());
    // Names are separated by 0 bytes: a word holding one would match across two names.
    if (bytes.isEmpty() || bytes.contains('\0') || from >= to || limit <= 0)
        return found;
    Scan scan{folded.constData(), foldedStart.constData(), flags.constData(),
              to < count() ? foldedStart[to] : quint64(folded.size()), from, to, limit, found};
    quint64 offset = foldedStart[from];
#if defined(__x86_64__)
    if (hasWideVectors()) {
        const std::optional<quint64> stopped = scanWide(scan, offset, bytes);
        if (!stopped) {
            found.resize(scan.kept);
            return found;
        }
        offset = *stopped;
    }
#endif
    while (offset < scan.end) {
        const char *hit = findBytes(scan.base + offset, size_t(scan.end - offset), bytes.data(), size_t(bytes.size()));
        if (!hit || !scan.hit(quint64(hit - scan.base), offset))
            break;
    }
    found.resize(scan.kept);
    return found;
}

QList<FileIndex::Range> FileIndex::searchChunks() const
{
    QList<Range> chunks;
    const Row rows = count();
    if (rows == 0)
        return chunks;
    const quint32 parts = folded.size() > kOneChunk ? quint32(std::clamp(QThread::idealThreadCount(), 1, kMaxChunks)) : 1;
    const quint32 step = quint32((quint64(rows) + parts - 1) / parts);
    for (quint64 from = 0; from < rows; from += step)
        chunks.append({Row(from), Row(std::min<quint64>(from + step, rows))});
    return chunks;
}

std::optional<quint32> FileIndex::offset(QByteArrayView bytes, Row row, quint32 from) const
{
    const QByteArrayView name = foldedName(row);
    if (bytes.isEmpty() || from > quint32(name.size()) || quint32(bytes.size()) > quint32(name.size()) - from)
        return std::nullopt;
    const char *hit = findBytes(name.data() + from, size_t(name.size() - from), bytes.data(), size_t(bytes.size()));
    if (!hit)
        return std::nullopt;
    return quint32(hit - name.data());
}

bool FileIndex::isCapital(Row row, quint32 offset) const
{
    const quint64 bit = quint64(foldedStart[row]) + offset;
    if (bit >= quint64(capitals.size()) * 8)
        return false;
    return uchar(capitals[qsizetype(bit >> 3)]) & (1u << (bit & 7));
}

FileIndex::Columns FileIndex::columns() const
{
    Columns out{parents, flags, sizes, modified, foldedStart, folded, capitals, exoticRows, exoticStart, exoticNames, {}, {}};
    QList<Row> huge = hugeSizes.keys();
    std::sort(huge.begin(), huge.end());
    for (const Row row : huge) {
        out.hugeRows.append(row);
        out.hugeSizes.append(hugeSizes.value(row));
    }
    return out;
}

std::optional<FileIndex> FileIndex::fromColumns(const Columns &c)
{
    const qsizetype n = c.parents.size();
    // 32-bit rows and offsets: anything larger cannot have been written by an index.
    if (quint64(n) >= kLimit || quint64(c.folded.size()) >= kLimit || quint64(c.exoticNames.size()) >= kLimit)
        return std::nullopt;
    if (c.flags.size() != n || c.sizes.size() != n || c.modified.size() != n || c.foldedStart.size() != n)
        return std::nullopt;
    if (c.capitals.size() != (c.folded.size() + 7) / 8)
        return std::nullopt;
    if (c.exoticRows.size() != c.exoticStart.size() || c.hugeRows.size() != c.hugeSizes.size())
        return std::nullopt;
    const quint32 foldedCount = quint32(c.folded.size());
    if (n > 0) {
        if (c.foldedStart[0] >= foldedCount || c.parents[0] != none || c.folded.back() != '\0')
            return std::nullopt;
        const quint32 *starts = c.foldedStart.constData();
        const quint32 *parents = c.parents.constData();
        const char *names = c.folded.constData();
        for (qsizetype r = 1; r < n; ++r) {
            const quint32 start = starts[r];
            if (start <= starts[r - 1] || start >= foldedCount || names[start - 1] != '\0')
                return std::nullopt;
            if (parents[r] != none && parents[r] >= quint32(r))
                return std::nullopt;
        }
    } else if (!c.folded.isEmpty()) {
        return std::nullopt;
    }
    if (!c.exoticRows.isEmpty()) {
        const quint32 namesCount = quint32(c.exoticNames.size());
        if (namesCount == 0 || c.exoticNames.back() != '\0')
            return std::nullopt;
        for (qsizetype i = 0; i < c.exoticRows.size(); ++i) {
            if (c.exoticRows[i] >= quint32(n) || (i > 0 && c.exoticRows[i] <= c.exoticRows[i - 1]))
                return std::nullopt;
            // Starts out of order or past the end would make exoticName() read outside its
            // buffer; each name after the first begins right after the 0 of the one before.
            const quint32 start = c.exoticStart[i];
            if (start >= namesCount || (i > 0 && (start <= c.exoticStart[i - 1] || c.exoticNames[start - 1] != '\0')))
                return std::nullopt;
        }
    }
    for (qsizetype i = 0; i < c.hugeRows.size(); ++i) {
        if (c.hugeRows[i] >= quint32(n) || (i > 0 && c.hugeRows[i] <= c.hugeRows[i - 1]))
            return std::nullopt;
    }

    FileIndex index;
    index.parents = c.parents;
    index.flags = c.flags;
    index.sizes = c.sizes;
    index.modified = c.modified;
    index.foldedStart = c.foldedStart;
    index.folded = c.folded;
    index.capitals = c.capitals;
    index.exoticRows = c.exoticRows;
    index.exoticStart = c.exoticStart;
    index.exoticNames = c.exoticNames;
    for (qsizetype i = 0; i < c.hugeRows.size(); ++i)
        index.hugeSizes.insert(c.hugeRows[i], c.hugeSizes[i]);
    // Chains are linked through a scratch array of heads and the child map takes one entry
    // per folder at the end: a map insert for each of millions of rows would cost more than
    // reading the file.
    index.nextSibling = QList<quint32>(n, none);
    std::vector<Row> heads(std::size_t(n), none);
    qsizetype folders = 0;
    quint32 *next = index.nextSibling.data();
    const quint32 *parents = index.parents.constData();
    const char *rowFlags = index.flags.constData();
    for (Row r = 0; r < Row(n); ++r) {
        if (quint8(rowFlags[r]) & removed) {
            ++index.removedCount;
        } else if (parents[r] == none) {
            index.roots.append(r);
        } else {
            Row &head = heads[parents[r]];
            folders += head == none ? 1 : 0;
            next[r] = head;
            head = r;
        }
    }
    index.firstChild.reserve(folders);
    for (Row r = 0; r < Row(n); ++r) {
        if (heads[r] != none)
            index.firstChild.insert(r, heads[r]);
    }
    return index;
}

} // namespace wf
