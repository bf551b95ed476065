#include "operations/ExifBlock.h"

#include <algorithm>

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
constexpr qsizetype kEntrySize = 12;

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
    // The directory grows by one entry: rather than move what follows it (and every offset
    // that points there), a copy with the tag in its place goes at the end of the block.
    const int count = read16(first);
    QByteArray directory;
    directory.reserve(2 + (count + 1) * kEntrySize + 4);
    directory.append(2, '\0');
    bool placed = false;
    const QByteArray added = [&] {
        ExifBlock entry(QByteArray(kEntrySize, '\0'), m_littleEndian);
        entry.write16(0, kOrientation);
        entry.write16(2, kShort);
        entry.write32(4, 1);
        entry.write16(8, quint16(orientation));
        return entry.m_bytes;
    }();
    for (int i = 0; i < count; ++i) {
        const qsizetype at = first + 2 + i * kEntrySize;
        if (!placed && read16(at) > kOrientation) {
            directory.append(added);
            placed = true;
        }
        directory.append(m_bytes.mid(at, kEntrySize));
    }
    if (!placed)
        directory.append(added);
    directory.append(m_bytes.mid(first + 2 + count * kEntrySize, 4)); // the link to the next directory
    if (m_bytes.size() % 2)
        m_bytes.append('\0'); // directories start on a word boundary
    const qsizetype at = m_bytes.size();
    m_bytes.append(directory);
    write16(at, quint16(count + 1));
    write32(4, quint32(at));
    return true;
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
