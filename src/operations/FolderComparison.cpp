#include "operations/FolderComparison.h"

#include "browser/DisplayedListing.h"

#include <QtCore/QHashFunctions>

#include <memory>
#include <vector>

namespace wf {

namespace {

/// The lower case of each unit of the basic plane as QString::toLower() gives it, and 0 where a
/// name needs QString::toLower() itself: a surrogate (of a pair, or the lone one that an
/// undecodable byte of a file name becomes) and U+0130, whose lower case is two units. That
/// function maps each code point on its own, so the table gives the same text for every other
/// name, one unit at a time.
const char16_t *lowerTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto units = std::make_unique<char16_t[]>(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t lower = QChar::isSurrogate(c) || c == 0x130 ? 0 : QChar::toLower(c);
            units[c] = lower <= 0xFFFF ? char16_t(lower) : 0;
        }
        return units;
    }();
    return table.get();
}

/// A name is known by two 64-bit hashes of its lower case, computed in one pass over its units
/// (seeded FNV-1a, and a seeded shift-and-xor register), each mixed at the end: two different
/// names would have to agree in all 128 bits, which no listing met in practice will. The first
/// picks the name's partition and slot.
struct NameKey {
    quint64 first;
    quint64 second;
    friend bool operator==(const NameKey &, const NameKey &) = default;
};

quint64 mixed(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

const NameKey &startingKey()
{
    static const NameKey start = [] {
        const quint64 seed = quint64(size_t(QHashSeed::globalSeed()));
        return NameKey{0xcbf29ce484222325ULL ^ seed, 0x84222325cbf29ce4ULL ^ mixed(seed + 1)};
    }();
    return start;
}

/// Adds units one by one; `lowering` lowers each unit through the table first.
template<bool lowering>
bool keyOf(QStringView name, NameKey &key)
{
    const char16_t *table = lowerTable();
    quint64 a = startingKey().first;
    quint64 b = startingKey().second;
    const char16_t *units = name.utf16();
    for (qsizetype i = 0, n = name.size(); i < n; ++i) {
        char16_t c = units[i];
        if constexpr (lowering) {
            const char16_t lower = c < 0x80 ? (unsigned(c - u'A') < 26u ? char16_t(c + (u'a' - u'A')) : c) : table[c];
            if (!lower && c)
                return false;
            c = lower;
        }
        a = (a ^ c) * 0x100000001b3ULL;
        b = ((b << 7) | (b >> 57)) ^ (b >> 3) ^ c;
    }
    key = {mixed(a), mixed(b ^ quint64(name.size()))};
    return true;
}

/// The key of a name in any letter case; false when only QString::toLower() can lower it.
bool keyOfName(QStringView name, NameKey &key)
{
    return keyOf<true>(name, key);
}

NameKey keyOfLowered(QStringView lowered)
{
    NameKey key;
    keyOf<false>(lowered, key);
    return key;
}

ComparisonStatus statusOfBoth(bool leftFolder, std::optional<qint64> leftSize, bool rightFolder,
                              std::optional<qint64> rightSize)
{
    if (leftFolder)
        return rightFolder ? ComparisonStatus::folderBoth : ComparisonStatus::different;
    if (rightFolder)
        return ComparisonStatus::different;
    if (!leftSize || !rightSize)
        return ComparisonStatus::identical;
    return *leftSize == *rightSize ? ComparisonStatus::identical : ComparisonStatus::different;
}

} // namespace

/// The names of both sides, split by the top bits of their key into partitions of a few hundred,
/// each with its own small open-addressed table: building walks the listings once in order and
/// then one partition at a time, so that every table being filled stays in the cache. Built
/// once by compare(), never changed after.
struct FolderComparison::Names {
    struct Entry {
        NameKey key;
        qint32 text; ///< index into `texts` of the name's first spelling
        ComparisonStatus status;
    };
    struct Partition {
        quint32 firstSlot;
        quint32 slotMask;
    };

    /// Each item's name in listing order (left, then right), lowered only where the table could not.
    std::vector<QString> texts;
    std::vector<bool> textLowered;
    std::vector<Entry> entries;
    std::vector<qint32> slots; ///< entry index; -1: empty
    std::vector<Partition> partitions;
    int shift = 64;

    qsizetype partitionOf(const NameKey &key) const { return shift >= 64 ? 0 : qsizetype(key.first >> shift); }

    /// The slot of `key` within its partition, or the empty slot where it would go.
    size_t slotOf(const NameKey &key) const
    {
        const Partition &partition = partitions[size_t(partitionOf(key))];
        size_t at = size_t(key.first) & partition.slotMask;
        for (;;) {
            const qint32 entry = slots[partition.firstSlot + at];
            if (entry < 0 || entries[size_t(entry)].key == key)
                return partition.firstSlot + at;
            at = (at + 1) & partition.slotMask;
        }
    }

    const Entry *find(const NameKey &key) const
    {
        if (entries.empty())
            return nullptr;
        const qint32 at = slots[slotOf(key)];
        return at < 0 ? nullptr : &entries[size_t(at)];
    }

    /// The entry of any spelling of a name; none when the name was not compared.
    const Entry *find(QStringView name) const
    {
        NameKey key;
        if (!keyOfName(name, key))
            key = keyOfLowered(name.toString().toLower());
        return find(key);
    }
};

namespace {

/// What the build needs of one item, gathered in one pass in listing order.
struct Record {
    NameKey key;
    qint64 size;
    qint32 position; ///< in listing order, left side first
    bool hasSize;
    bool folder;
};

struct Scratch {
    std::vector<Record> records;
    std::vector<Record> byPartition;
    std::vector<quint32> sizes;
    std::vector<quint32> next;
    std::vector<std::pair<const Record *, const Record *>> sides;
};

template<typename Listing>
std::shared_ptr<const FolderComparison::Names> compareListings(const Listing &left, const Listing &right)
{
    using Names = FolderComparison::Names;
    const qsizetype count = left.size() + right.size();
    if (count == 0)
        return nullptr;
    auto names = std::make_shared<Names>();
    // A few hundred names per partition.
    int bits = 0;
    while ((qsizetype(1) << bits) * 256 < count && bits < 20)
        ++bits;
    names->shift = bits == 0 ? 64 : 64 - bits;
    const size_t partitionCount = size_t(1) << bits;

    // The build's own lists are kept between calls on the thread: fresh memory of this size
    // costs a page fault per page, more than the whole walk.
    static thread_local Scratch scratch;
    std::vector<Record> &records = scratch.records;
    std::vector<Record> &byPartition = scratch.byPartition;
    std::vector<quint32> &sizes = scratch.sizes;
    records.clear();
    records.reserve(size_t(count));
    sizes.assign(partitionCount + 1, 0);
    names->texts.reserve(size_t(count));
    names->textLowered.reserve(size_t(count));
    const auto gather = [&](const FileItem &item) {
        Record record{{}, item.size.value_or(0), qint32(records.size()), item.size.has_value(), item.isDirectory};
        if (keyOfName(item.name, record.key)) {
            names->texts.push_back(item.name);
            names->textLowered.push_back(false);
        } else {
            QString lowered = item.name.toLower();
            record.key = keyOfLowered(lowered);
            names->texts.push_back(std::move(lowered));
            names->textLowered.push_back(true);
        }
        ++sizes[size_t(names->partitionOf(record.key)) + 1];
        records.push_back(record);
    };
    for (const FileItem &item : left)
        gather(item);
    for (const FileItem &item : right)
        gather(item);

    // Records by partition, each partition in listing order.
    for (size_t p = 1; p <= partitionCount; ++p)
        sizes[p] += sizes[p - 1];
    byPartition.resize(records.size());
    scratch.next.assign(sizes.begin(), sizes.end() - 1);
    for (const Record &record : records)
        byPartition[scratch.next[size_t(names->partitionOf(record.key))]++] = record;

    names->partitions.resize(partitionCount);
    quint32 slotCount = 0;
    for (size_t p = 0; p < partitionCount; ++p) {
        quint32 capacity = 4;
        while (capacity < (sizes[p + 1] - sizes[p]) * 2)
            capacity *= 2;
        names->partitions[p] = {slotCount, capacity - 1};
        slotCount += capacity;
    }
    names->slots.assign(slotCount, -1);
    names->entries.reserve(size_t(count));

    const qint32 leftCount = qint32(left.size());
    std::vector<std::pair<const Record *, const Record *>> &sides = scratch.sides;
    sides.clear();
    sides.reserve(size_t(count));
    for (const Record &record : byPartition) {
        const size_t slot = names->slotOf(record.key);
        qint32 &entry = names->slots[slot];
        if (entry < 0) {
            entry = qint32(names->entries.size());
            names->entries.push_back({record.key, record.position, ComparisonStatus::identical});
            sides.push_back({nullptr, nullptr});
        }
        // The later item of a side stands for the name.
        auto &[leftRecord, rightRecord] = sides[size_t(entry)];
        (record.position < leftCount ? leftRecord : rightRecord) = &record;
    }
    for (size_t i = 0; i < sides.size(); ++i) {
        const auto &[l, r] = sides[i];
        names->entries[i].status = !r ? ComparisonStatus::onlyLeft
            : !l                      ? ComparisonStatus::onlyRight
                                      : statusOfBoth(l->folder, l->hasSize ? std::optional(l->size) : std::nullopt,
                                                     r->folder, r->hasSize ? std::optional(r->size) : std::nullopt);
    }
    return names;
}

} // namespace

ComparisonStatus FolderComparison::Result::status(const FileItem &item) const
{
    return status(QStringView(item.name));
}

ComparisonStatus FolderComparison::Result::status(QStringView name) const
{
    const Names::Entry *entry = m_names ? m_names->find(name) : nullptr;
    return entry ? entry->status : ComparisonStatus::identical;
}

bool FolderComparison::Result::contains(QStringView name) const
{
    return m_names && m_names->find(name);
}

qsizetype FolderComparison::Result::size() const
{
    return m_names ? qsizetype(m_names->entries.size()) : 0;
}

QHash<QString, ComparisonStatus> FolderComparison::Result::byName() const
{
    QHash<QString, ComparisonStatus> names;
    if (!m_names)
        return names;
    names.reserve(size());
    for (const Names::Entry &entry : m_names->entries) {
        const QString &text = m_names->texts[size_t(entry.text)];
        names.insert(m_names->textLowered[size_t(entry.text)] ? text : text.toLower(), entry.status);
    }
    return names;
}

bool operator==(const FolderComparison::Result &a, const FolderComparison::Result &b)
{
    if (a.m_names == b.m_names)
        return true;
    if (a.size() != b.size())
        return false;
    if (a.isEmpty())
        return true;
    for (const FolderComparison::Names::Entry &entry : a.m_names->entries) {
        const FolderComparison::Names::Entry *other = b.m_names->find(entry.key);
        if (!other || other->status != entry.status)
            return false;
    }
    return true;
}

FolderComparison::Result FolderComparison::compare(const QList<FileItem> &left, const QList<FileItem> &right)
{
    Result result;
    result.m_names = compareListings(left, right);
    return result;
}

FolderComparison::Result FolderComparison::compare(const DisplayedListing &left, const DisplayedListing &right)
{
    Result result;
    result.m_names = compareListings(left, right);
    return result;
}

FolderComparison::Tally FolderComparison::tally(const Result &result, const DisplayedListing &left,
                                                const DisplayedListing &right)
{
    Tally tally;
    if (result.m_names) {
        for (const Names::Entry &entry : result.m_names->entries) {
            if (entry.status == ComparisonStatus::identical || entry.status == ComparisonStatus::folderBoth)
                ++tally.identical;
            else if (entry.status == ComparisonStatus::different)
                ++tally.modified;
        }
    }
    const auto alone = [&result](const DisplayedListing &items, ComparisonStatus wanted, QList<QUrl> &urls) {
        for (const FileItem &item : items) {
            // An unknown name reads `identical`, which is never wanted here.
            if (result.status(item) == wanted)
                urls.append(item.url);
        }
    };
    alone(left, ComparisonStatus::onlyLeft, tally.onlyLeft);
    alone(right, ComparisonStatus::onlyRight, tally.onlyRight);
    return tally;
}

} // namespace wf
