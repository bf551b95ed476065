#include "operations/ExifBlock.h"

#include <algorithm>
#include <iterator>

namespace wf {

namespace {

constexpr quint16 kShort = 3;
constexpr quint16 kLong = 4;
constexpr quint16 kImageWidth = 0x0100;
constexpr quint16 kImageLength = 0x0101;
constexpr quint16 kOrientation = 0x0112;
constexpr quint16 kExifDirectory = 0x8769;
constexpr quint16 kPixelXDimension = 0xA002;
constexpr quint16 kPixelYDimension = 0xA003;
constexpr quint16 kStripOffsets = 0x0111;
constexpr quint16 kStripByteCounts = 0x0117;
constexpr quint16 kTileOffsets = 0x0144;
constexpr quint16 kTileByteCounts = 0x0145;
constexpr qsizetype kEntrySize = 12;
/// The bytes of one item of each TIFF type (a rational is two longs); 0: not a plain value
/// (none, or a link to a directory).
constexpr int kTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
/// The bytes of each number whose order the byte order sets.
constexpr int kSwapUnits[] = {1, 1, 1, 2, 4, 4, 1, 1, 2, 4, 4, 4, 8};

} // namespace

ExifBlock::ExifBlock(QByteArray bytes, bool littleEndian)
    : m_bytes(std::move(bytes))
    , m_littleEndian(littleEndian)
{
}

std::optional<ExifBlock> ExifBlock::parse(const QByteArray &tiff)
{
    if (tiff.size() < 8)
        return std::nullopt;
    bool little = false;
    if (tiff.startsWith(QByteArrayLiteral("II*\0")))
        little = true;
    else if (!tiff.startsWith(QByteArrayLiteral("MM\0*")))
        return std::nullopt;
    ExifBlock block(tiff, little);
    if (!block.directoryFits(block.read32(4)))
        return std::nullopt;
    return block;
}

ExifBlock ExifBlock::withOrientation(int orientation)
{
    QByteArray bytes = QByteArrayLiteral("MM\0*\0\0\0\x08" // big-endian header, first directory at 8
                                         "\0\x01"          // one entry
                                         "\x01\x12\0\x03\0\0\0\x01\0\0\0\0" // orientation, one short
                                         "\0\0\0\0");      // no next directory
    ExifBlock block(bytes, false);
    block.write16(8 + 2 + 8, quint16(orientation));
    return block;
}

quint16 ExifBlock::read16(qsizetype at) const
{
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + at);
    return m_littleEndian ? quint16(p[0] | (p[1] << 8)) : quint16((p[0] << 8) | p[1]);
}

quint32 ExifBlock::read32(qsizetype at) const
{
    const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData() + at);
    return m_littleEndian ? quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)
                          : (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

void ExifBlock::write16(qsizetype at, quint16 value)
{
    m_bytes[at + (m_littleEndian ? 0 : 1)] = char(value & 0xff);
    m_bytes[at + (m_littleEndian ? 1 : 0)] = char(value >> 8);
}

void ExifBlock::write32(qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[at + (m_littleEndian ? i : 3 - i)] = char((value >> (8 * i)) & 0xff);
}

bool ExifBlock::directoryFits(quint32 offset) const
{
    if (offset < 8 || qint64(offset) + 2 > m_bytes.size())
        return false;
    return qint64(offset) + 2 + read16(offset) * kEntrySize + 4 <= m_bytes.size();
}

std::optional<ExifBlock::Entry> ExifBlock::find(quint32 directory, quint16 tag) const
{
    if (!directoryFits(directory))
        return std::nullopt;
    const int count = read16(directory);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = directory + 2 + i * kEntrySize;
        if (read16(at) == tag)
            return Entry{at, read16(at + 2), read32(at + 4)};
    }
    return std::nullopt;
}

bool ExifBlock::hasOrientationTag() const
{
    return find(read32(4), kOrientation).has_value();
}

std::optional<int> ExifBlock::orientation() const
{
    const std::optional<Entry> entry = find(read32(4), kOrientation);
    if (!entry || entry->type != kShort || entry->count != 1)
        return std::nullopt;
    return read16(entry->at + 8);
}

bool ExifBlock::setOrientation(int orientation)
{
    const quint32 first = read32(4);
    if (const std::optional<Entry> entry = find(first, kOrientation)) {
        if (entry->type != kShort || entry->count != 1)
            return false;
        write16(entry->at + 8, quint16(orientation));
        return true;
    }
    Tag tag{kOrientation, kShort, 1, QByteArray(2, '\0'), m_littleEndian};
    tag.value[m_littleEndian ? 0 : 1] = char(orientation & 0xff);
    tag.value[m_littleEndian ? 1 : 0] = char((orientation >> 8) & 0xff);
    addToFirstDirectory({tag});
    return true;
}

QList<ExifBlock::Tag> ExifBlock::firstDirectoryTags() const
{
    QList<Tag> tags;
    const quint32 first = read32(4);
    if (!directoryFits(first))
        return tags;
    const int count = read16(first);
    for (int i = 0; i < count; ++i) {
        const qsizetype at = first + 2 + i * kEntrySize;
        const quint16 type = read16(at + 2);
        const quint32 items = read32(at + 4);
        const int unit = type < std::size(kTypeSizes) ? kTypeSizes[type] : 0;
        if (unit == 0 || qint64(items) * unit > m_bytes.size())
            continue;
        const qsizetype size = qsizetype(items) * unit;
        const qint64 from = size <= 4 ? at + 8 : qint64(read32(at + 8));
        if (from + size > m_bytes.size())
            continue;
        tags.append({read16(at), type, items, m_bytes.mid(qsizetype(from), size), m_littleEndian});
    }
    return tags;
}

void ExifBlock::removeFromFirstDirectory(const QList<quint16> &tags)
{
    const quint32 first = read32(4);
    if (!directoryFits(first))
        return;
    const int count = read16(first);
    QByteArray kept;
    int left = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = first + 2 + i * kEntrySize;
        if (!tags.contains(read16(entry))) {
            kept.append(m_bytes.mid(entry, kEntrySize));
            ++left;
        }
    }
    if (left == count)
        return;
    kept.append(m_bytes.mid(first + 2 + count * kEntrySize, 4)); // the link to the next directory
    m_bytes.replace(first + 2, kept.size(), kept);
    write16(first, quint16(left));
}

void ExifBlock::addToFirstDirectory(const QList<Tag> &tags)
{
    // The directory grows: rather than move what follows it (and every offset that points
    // there), a copy with the tags in their places goes at the end of the block.
    const quint32 first = read32(4);
    const int count = read16(first);
    QList<Tag> plain;
    for (const Tag &tag : tags) {
        if (tag.type < std::size(kTypeSizes) && kTypeSizes[tag.type] != 0)
            plain.append(tag);
    }
    const int total = count + int(plain.size());
    QList<std::pair<quint16, QByteArray>> entries; // by tag
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = first + 2 + i * kEntrySize;
        entries.append({read16(entry), m_bytes.mid(entry, kEntrySize)});
    }
    if (m_bytes.size() % 2)
        m_bytes.append('\0'); // directories start on a word boundary
    const qsizetype at = m_bytes.size();
    const qsizetype values = at + 2 + total * kEntrySize + 4;
    QByteArray longValues;
    for (const Tag &tag : std::as_const(plain)) {
        // Each number turned to this block's byte order.
        QByteArray value = tag.value;
        const int unit = kSwapUnits[tag.type];
        if (tag.littleEndian != m_littleEndian && unit > 1) {
            for (qsizetype k = 0; k + unit <= value.size(); k += unit)
                std::reverse(value.begin() + k, value.begin() + k + unit);
        }
        ExifBlock entry(QByteArray(kEntrySize, '\0'), m_littleEndian);
        entry.write16(0, tag.tag);
        entry.write16(2, tag.type);
        entry.write32(4, tag.count);
        if (value.size() <= 4) {
            entry.m_bytes.replace(8, value.size(), value);
        } else {
            entry.write32(8, quint32(values + longValues.size()));
            longValues.append(value);
            if (longValues.size() % 2)
                longValues.append('\0');
        }
        entries.append({tag.tag, entry.m_bytes});
    }
    // Readers look tags up in ascending order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QByteArray directory(2, '\0');
    for (const auto &entry : std::as_const(entries))
        directory.append(entry.second);
    directory.append(m_bytes.mid(first + 2 + count * kEntrySize, 4)); // the link to the next directory
    m_bytes.append(directory);
    m_bytes.append(longValues);
    write16(at, quint16(total));
    write32(4, quint32(at));
}

std::optional<QList<quint32>> ExifBlock::numbers(const Entry &entry) const
{
    if (entry.type != kShort && entry.type != kLong)
        return std::nullopt;
    const int unit = entry.type == kShort ? 2 : 4;
    if (qint64(entry.count) * unit > m_bytes.size())
        return std::nullopt;
    const qsizetype size = qsizetype(entry.count) * unit;
    const qint64 from = size <= 4 ? entry.at + 8 : qint64(read32(entry.at + 8));
    if (from + size > m_bytes.size())
        return std::nullopt;
    QList<quint32> out;
    out.reserve(entry.count);
    for (quint32 k = 0; k < entry.count; ++k)
        out.append(unit == 2 ? read16(from + k * 2) : read32(from + k * 4));
    return out;
}

QList<std::pair<qsizetype, qsizetype>> ExifBlock::pictureData() const
{
    const quint32 first = read32(4);
    for (const auto &[offsetsTag, lengthsTag] : {std::pair{kStripOffsets, kStripByteCounts}, std::pair{kTileOffsets, kTileByteCounts}}) {
        const std::optional<Entry> offsetsEntry = find(first, offsetsTag);
        const std::optional<Entry> lengthsEntry = find(first, lengthsTag);
        if (!offsetsEntry || !lengthsEntry)
            continue;
        const std::optional<QList<quint32>> offsets = numbers(*offsetsEntry);
        const std::optional<QList<quint32>> lengths = numbers(*lengthsEntry);
        if (!offsets || !lengths || offsets->size() != lengths->size())
            return {};
        QList<std::pair<qsizetype, qsizetype>> ranges;
        for (qsizetype k = 0; k < offsets->size(); ++k) {
            if (qint64(offsets->at(k)) + lengths->at(k) > m_bytes.size())
                return {};
            ranges.append({qsizetype(offsets->at(k)), qsizetype(lengths->at(k))});
        }
        return ranges;
    }
    return {};
}

void ExifBlock::setNumber(const Entry &entry, quint32 value)
{
    if (entry.count != 1 || (entry.type != kShort && entry.type != kLong))
        return;
    if (entry.type == kShort && value <= 0xffff) {
        write16(entry.at + 8, quint16(value));
        return;
    }
    write16(entry.at + 2, kLong);
    write32(entry.at + 8, value);
}

void ExifBlock::setPixelSize(QSize size)
{
    if (size.isEmpty())
        return;
    const quint32 first = read32(4);
    if (const std::optional<Entry> width = find(first, kImageWidth))
        setNumber(*width, quint32(size.width()));
    if (const std::optional<Entry> length = find(first, kImageLength))
        setNumber(*length, quint32(size.height()));
    const std::optional<Entry> exif = find(first, kExifDirectory);
    if (!exif || exif->count != 1 || (exif->type != kLong && exif->type != 13))
        return;
    const quint32 directory = read32(exif->at + 8);
    if (const std::optional<Entry> x = find(directory, kPixelXDimension))
        setNumber(*x, quint32(size.width()));
    if (const std::optional<Entry> y = find(directory, kPixelYDimension))
        setNumber(*y, quint32(size.height()));
}

QByteArray ExifBlock::upright(const QByteArray &tiff, QSize size)
{
    std::optional<ExifBlock> block = parse(tiff);
    if (!block)
        return tiff;
    // Whatever number type the tag has: a reader that takes a long one would turn it again.
    if (const std::optional<Entry> orientation = block->find(block->read32(4), kOrientation))
        block->setNumber(*orientation, 1);
    block->setPixelSize(size);
    return block->bytes();
}

} // namespace wf
