// TIFF: the metadata are tags of the picture's own directory, beside those that lay out its
// pixels, so libexiv2 writes them into Qt's encoding (it leaves the layout tags of the new
// file as they are). libexiv2 also leaves out every tag it counts among the picture's own
// (the fill order, the page number, the white point …): those the turn does not change are
// put back after it. What Qt's encoder adds of its own (a resolution of 96 dpi and its unit, a
// sample format that says what the default says) is taken out again when the file had none.

#include "operations/ExifBlock.h"
#include "operations/RotationMetadata.h"
#include "platform/Exiv2Module.h"

#include <QtCore/QSet>

namespace wf {

namespace {

constexpr quint16 kFillOrder = 0x010A;
constexpr quint16 kLeastSignificantBitFirst = 2;

/// Whether a tag of the first directory says where the pixels lie or how they are encoded,
/// or links to other data: the new encoding has its own, and the turn changes them.
bool describesTheEncoding(quint16 tag)
{
    switch (tag) {
    case 0x0100: case 0x0101:                                  // width, length
    case 0x0102: case 0x0103: case 0x0106: case 0x0115:        // bits, compression, photometric, samples
    case 0x0111: case 0x0116: case 0x0117:                     // strips
    case 0x0112:                                               // orientation
    case 0x0118: case 0x0119: case 0x0154: case 0x0155:        // sample value ranges
    case 0x011C: case 0x013D: case 0x0152: case 0x0153:        // planar, predictor, extra samples, sample format
    case 0x0120: case 0x0121:                                  // free space
    case 0x0124: case 0x0125:                                  // fax options
    case 0x0140:                                               // colour map
    case 0x0142: case 0x0143: case 0x0144: case 0x0145:        // tiles
    case 0x014A:                                               // sub-directories
    case 0x014C: case 0x014D: case 0x014E:                     // inks
    case 0x015B:                                               // JPEG tables
    case 0x0211: case 0x0212: case 0x0213: case 0x0214:        // YCbCr encoding
    case 0x828D: case 0x828E:                                  // sensor pattern
    case 0x8769: case 0x8825: case 0xA005:                     // Exif, GPS, interoperability
    case 0x8773: case 0x83BB: case 0x02BC:                     // profile, IPTC, XMP: written by libexiv2
        return true;
    default:
        return (tag >= 0x0200 && tag <= 0x0209); // old JPEG
    }
}

/// Whether every short number of `tag` is `value`.
bool allShortsAre(const ExifBlock::Tag &tag, quint16 value)
{
    if (tag.type != 3)
        return false;
    for (qsizetype k = 0; k + 1 < tag.value.size(); k += 2) {
        const quint16 number = tag.littleEndian ? quint16(quint8(tag.value[k]) | (quint8(tag.value[k + 1]) << 8))
                                                : quint16((quint8(tag.value[k]) << 8) | quint8(tag.value[k + 1]));
        if (number != value)
            return false;
    }
    return true;
}

/// Whether a tag of the new encoding is needed to read its pixels: the file keeps it, whether
/// the original had it or not. One that says what a reader assumes without it is not.
bool neededToDecode(const ExifBlock::Tag &tag)
{
    switch (tag.tag) {
    case 0x0100: case 0x0101: case 0x0102: case 0x0103: case 0x0106: // size, bits, compression, photometric
    case 0x0111: case 0x0115: case 0x0116: case 0x0117:              // strips, samples
    case 0x013D: case 0x0140: case 0x0152:                           // predictor, colour map, extra samples
    case 0x0142: case 0x0143: case 0x0144: case 0x0145:              // tiles
    case 0x014A: case 0x8769: case 0x8825: case 0xA005:              // links to directories
    case 0x8773: case 0x83BB: case 0x02BC:                           // profile, IPTC, XMP: the original's own
        return true;
    case 0x0112: // orientation: upright
    case 0x011C: // planar configuration: the samples of a pixel together
    case 0x0153: // sample format: unsigned integers
        return !allShortsAre(tag, 1);
    default:
        return false;
    }
}

quint8 reversedBits(quint8 byte)
{
    quint8 out = 0;
    for (int bit = 0; bit < 8; ++bit)
        out = quint8(out | (((byte >> bit) & 1) << (7 - bit)));
    return out;
}

/// `written` (libexiv2's file) with the tags of `original`'s first directory it lacks and the
/// turn does not change, and without those the encoder added that the original lacked and
/// the pixels do not need. A picture whose bits run from the least significant (its fill
/// order) gets its new strips in that order too, so that the tag still tells the truth.
QByteArray withTagsKept(const QByteArray &original, const QByteArray &written)
{
    const std::optional<ExifBlock> from = ExifBlock::parse(original);
    const std::optional<ExifBlock> to = ExifBlock::parse(written);
    if (!from || !to)
        return written;
    QSet<quint16> had;
    for (const ExifBlock::Tag &tag : from->firstDirectoryTags())
        had.insert(tag.tag);
    QSet<quint16> present;
    QList<quint16> added;
    for (const ExifBlock::Tag &tag : to->firstDirectoryTags()) {
        present.insert(tag.tag);
        if (!had.contains(tag.tag) && !neededToDecode(tag))
            added.append(tag.tag);
    }
    QList<ExifBlock::Tag> missing;
    bool reverse = false;
    for (const ExifBlock::Tag &tag : from->firstDirectoryTags()) {
        if (present.contains(tag.tag) || describesTheEncoding(tag.tag))
            continue;
        if (tag.tag == kFillOrder && tag.value.size() == 2) {
            const quint16 order = tag.littleEndian ? quint16(quint8(tag.value[0]) | (quint8(tag.value[1]) << 8))
                                                   : quint16((quint8(tag.value[0]) << 8) | quint8(tag.value[1]));
            reverse = order == kLeastSignificantBitFirst;
        }
        missing.append(tag);
    }
    if (missing.isEmpty() && added.isEmpty())
        return written;
    QByteArray bytes = written;
    if (reverse) {
        const QList<std::pair<qsizetype, qsizetype>> strips = to->pictureData();
        if (strips.isEmpty()) {
            missing.removeIf([](const ExifBlock::Tag &tag) { return tag.tag == kFillOrder; });
        }
        for (const auto &[at, length] : strips) {
            char *data = bytes.data() + at;
            for (qsizetype k = 0; k < length; ++k)
                data[k] = char(reversedBits(quint8(data[k])));
        }
    }
    std::optional<ExifBlock> kept = ExifBlock::parse(bytes);
    if (!kept)
        return written;
    kept->removeFromFirstDirectory(added);
    if (!missing.isEmpty())
        kept->addToFirstDirectory(missing);
    return kept->bytes();
}

QByteArray uprightXmp(const QByteArray &packet, QSize size)
{
    return RotationMetadata::xmpWith(packet, 1, size);
}

} // namespace

std::optional<QByteArray> RotationMetadata::carriedTiff(const QByteArray &original, const QByteArray &encoded, QSize size)
{
    // Without libexiv2 the blocks cannot be carried: nothing, so that none is lost without a word.
    const platform::Exiv2Module *exiv2 = platform::Exiv2Module::get();
    QByteArray written;
    if (!exiv2 || !exiv2->carryTiffMetadata(original, encoded, size, &uprightXmp, &written))
        return std::nullopt;
    return withTagsKept(original, written);
}

} // namespace wf
