#include "operations/RotationMetadata.h"

#include "inspect/ImageMetadata.h"
#include "operations/ExifBlock.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>

#include <array>

namespace wf {

namespace {

/// Each orientation as the matrix that takes the stored picture's coordinates (x right, y
/// down, from the centre) to the shown picture's: {a, b, c, d} for (a·x + b·y, c·x + d·y).
constexpr std::array<std::array<int, 4>, 8> kShown = {{
    {1, 0, 0, 1},   // 1: as stored
    {-1, 0, 0, 1},  // 2: mirrored left to right
    {-1, 0, 0, -1}, // 3: a half turn
    {1, 0, 0, -1},  // 4: mirrored top to bottom
    {0, 1, 1, 0},   // 5: mirrored along the diagonal from the top left
    {0, -1, 1, 0},  // 6: a quarter turn clockwise
    {0, -1, -1, 0}, // 7: mirrored along the other diagonal
    {0, 1, -1, 0},  // 8: a quarter turn counter-clockwise
}};

const QByteArray kExifHeader = QByteArrayLiteral("Exif\0\0");
const QByteArray kXmpHeader = QByteArrayLiteral("http://ns.adobe.com/xap/1.0/\0");

quint16 bigEndian16(const QByteArray &bytes, qsizetype at)
{
    return quint16((uchar(bytes[at]) << 8) | uchar(bytes[at + 1]));
}

/// A marker segment before the picture's data, with its marker and length bytes.
struct Segment {
    qsizetype at = 0;
    qsizetype end = 0;
    qsizetype payload = 0;
    uchar marker = 0;

    bool holds(const QByteArray &jpeg, uchar wanted, const QByteArray &header) const
    {
        return marker == wanted && end - payload >= header.size() && jpeg.mid(payload, header.size()) == header;
    }
};

struct JpegHeader {
    QList<Segment> segments;
    qsizetype imageData = 0; ///< where the first scan starts: from there on, the picture itself
};

std::optional<JpegHeader> readJpegHeader(const QByteArray &jpeg)
{
    if (!jpeg.startsWith("\xFF\xD8"))
        return std::nullopt;
    JpegHeader header;
    qsizetype at = 2;
    while (at < jpeg.size()) {
        if (uchar(jpeg[at]) != 0xFF)
            return std::nullopt;
        qsizetype m = at + 1;
        while (m < jpeg.size() && uchar(jpeg[m]) == 0xFF)
            ++m; // fill bytes
        if (m + 3 > jpeg.size())
            return std::nullopt;
        const uchar marker = uchar(jpeg[m]);
        if (marker == 0xDA) {
            header.imageData = at;
            return header;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9))
            return std::nullopt;
        const int length = bigEndian16(jpeg, m + 1);
        const qsizetype end = m + 1 + length;
        if (length < 2 || end > jpeg.size())
            return std::nullopt;
        header.segments.append({at, end, m + 3, marker});
        at = end;
    }
    return std::nullopt;
}

/// A segment of `payload`; nothing when it is longer than a segment may be.
std::optional<QByteArray> makeSegment(uchar marker, const QByteArray &payload)
{
    const qsizetype length = payload.size() + 2;
    if (length > 0xFFFF)
        return std::nullopt;
    QByteArray segment;
    segment.reserve(length + 2);
    segment.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
    return segment;
}

/// The number of colour components the frame header declares; 0 when there is none.
int frameComponents(const QByteArray &jpeg, const JpegHeader &header)
{
    for (const Segment &segment : header.segments) {
        const bool frame = segment.marker >= 0xC0 && segment.marker <= 0xCF && segment.marker != 0xC4 && segment.marker != 0xC8
                           && segment.marker != 0xCC;
        if (frame && segment.end - segment.payload >= 6)
            return uchar(jpeg[segment.payload + 5]);
    }
    return 0;
}

} // namespace

int RotationMetadata::turnedOrientation(int orientation, bool clockwise)
{
    const std::array<int, 4> &m = kShown[std::clamp(orientation, 1, 8) - 1];
    const std::array<int, 4> &turn = kShown[clockwise ? 5 : 7];
    const std::array<int, 4> product = {turn[0] * m[0] + turn[1] * m[2], turn[0] * m[1] + turn[1] * m[3],
                                        turn[2] * m[0] + turn[3] * m[2], turn[2] * m[1] + turn[3] * m[3]};
    for (int i = 0; i < 8; ++i) {
        if (kShown[i] == product)
            return i + 1;
    }
    return 1; // the eight are closed under turns: never reached
}

QByteArray RotationMetadata::xmpWith(const QByteArray &packet, int orientation, std::optional<QSize> size)
{
    QString text = QString::fromUtf8(packet);
    if (text.toUtf8() != packet)
        return packet; // not UTF-8: better left as it is than mangled
    const auto prefixesOf = [&text](const char *uri) {
        static const QString shape = QStringLiteral("xmlns:([A-Za-z_][A-Za-z0-9_.-]*)\\s*=\\s*[\"']%1[\"']");
        QStringList prefixes;
        const QRegularExpression bound(shape.arg(QRegularExpression::escape(QLatin1String(uri))));
        for (auto match = bound.globalMatch(text); match.hasNext();)
            prefixes.append(match.next().captured(1));
        return prefixes;
    };
    // A property is written as an attribute or as an element, its value a number.
    const auto set = [&text](const QString &prefix, const char *name, int value) {
        const QString property = QRegularExpression::escape(prefix + u':' + QLatin1String(name));
        const QRegularExpression attribute(QStringLiteral("(\\b%1\\s*=\\s*[\"'])\\s*\\d+\\s*([\"'])").arg(property));
        const QRegularExpression element(QStringLiteral("(<%1>)\\s*\\d+\\s*(</%1>)").arg(property));
        const QString replacement = QStringLiteral("\\1%1\\2").arg(value);
        text.replace(attribute, replacement);
        text.replace(element, replacement);
    };
    for (const QString &prefix : prefixesOf("http://ns.adobe.com/tiff/1.0/")) {
        set(prefix, "Orientation", orientation);
        if (size) {
            set(prefix, "ImageWidth", size->width());
            set(prefix, "ImageLength", size->height());
        }
    }
    if (size) {
        for (const QString &prefix : prefixesOf("http://ns.adobe.com/exif/1.0/")) {
            set(prefix, "PixelXDimension", size->width());
            set(prefix, "PixelYDimension", size->height());
        }
    }
    return text.toUtf8();
}

std::optional<QByteArray> RotationMetadata::turnedByOrientation(const QByteArray &jpeg, bool clockwise)
{
    const std::optional<JpegHeader> header = readJpegHeader(jpeg);
    if (!header)
        return std::nullopt;
    const QList<Segment> &segments = header->segments;
    const auto exif = std::find_if(segments.cbegin(), segments.cend(), [&](const Segment &s) { return s.holds(jpeg, 0xE1, kExifHeader); });
    int now = 1;
    int turned = 0;
    std::optional<QByteArray> exifSegment;
    if (exif != segments.cend()) {
        std::optional<ExifBlock> block = ExifBlock::parse(jpeg.mid(exif->payload + kExifHeader.size(), exif->end - exif->payload - kExifHeader.size()));
        if (!block)
            return std::nullopt;
        // A value outside 1 to 8 is ignored by readers: the picture shows as stored.
        const int stored = block->orientation().value_or(1);
        now = stored >= 1 && stored <= 8 ? stored : 1;
        turned = turnedOrientation(now, clockwise);
        if (!block->setOrientation(turned))
            return std::nullopt;
        exifSegment = makeSegment(0xE1, kExifHeader + block->bytes());
    } else {
        turned = turnedOrientation(now, clockwise);
        exifSegment = makeSegment(0xE1, kExifHeader + ExifBlock::withOrientation(turned).bytes());
    }
    if (!exifSegment)
        return std::nullopt;

    QByteArray result = jpeg.left(2);
    result.reserve(jpeg.size() + exifSegment->size());
    bool exifPlaced = false;
    for (const Segment &segment : segments) {
        // A new block goes after the JFIF header, which must come first.
        if (!exifPlaced && exif == segments.cend() && segment.marker != 0xE0) {
            result.append(*exifSegment);
            exifPlaced = true;
        }
        if (exif != segments.cend() && segment.at == exif->at) {
            result.append(*exifSegment);
            exifPlaced = true;
            continue;
        }
        if (segment.holds(jpeg, 0xE1, kXmpHeader)) {
            const QByteArray packet = jpeg.mid(segment.payload + kXmpHeader.size(), segment.end - segment.payload - kXmpHeader.size());
            const QByteArray changed = xmpWith(packet, turned, std::nullopt);
            const std::optional<QByteArray> rewritten = changed == packet ? std::nullopt : makeSegment(0xE1, kXmpHeader + changed);
            if (rewritten) {
                result.append(*rewritten);
                continue;
            }
        }
        result.append(jpeg.mid(segment.at, segment.end - segment.at));
    }
    if (!exifPlaced)
        result.append(*exifSegment);
    result.append(jpeg.mid(header->imageData));
    // The views show what Qt's reader makes of the tag, and it reads only a block that comes
    // before every other APP1 segment: where it would not see the change, the pixels turn.
    if (ImageMetadata::shownOrientation(jpeg) != now || ImageMetadata::shownOrientation(result) != turned)
        return std::nullopt;
    return result;
}

std::optional<QByteArray> RotationMetadata::carried(const QByteArray &format, const QByteArray &original, const QByteArray &encoded, QSize size)
{
    if (format == "jpeg" || format == "jpg")
        return carriedJpeg(original, encoded, size);
    if (format == "png")
        return carriedPng(original, encoded, size);
    if (format == "webp")
        return carriedWebp(original, encoded, size);
    if (format == "tiff" || format == "tif")
        return carriedTiff(original, encoded, size);
    return encoded;
}

std::optional<QByteArray> RotationMetadata::carriedJpeg(const QByteArray &original, const QByteArray &encoded, QSize size)
{
    const std::optional<JpegHeader> from = readJpegHeader(original);
    const std::optional<JpegHeader> to = readJpegHeader(encoded);
    if (!from || !to)
        return std::nullopt;
    // Application segments and comments: the metadata, as against the tables and the frame
    // that describe the encoding.
    const auto isMetadata = [](const Segment &s) { return (s.marker >= 0xE0 && s.marker <= 0xEF) || s.marker == 0xFE; };
    const auto bytesOf = [](const QByteArray &jpeg, const Segment &s) { return jpeg.mid(s.at, s.end - s.at); };
    const QByteArray jfif = QByteArrayLiteral("JFIF\0");
    // A profile describes the components it was made for: one for CMYK does not fit RGB.
    const bool sameComponents = frameComponents(original, *from) == frameComponents(encoded, *to);

    QByteArray result = encoded.left(2);
    const auto firstJfif = [&](const QByteArray &jpeg, const JpegHeader &header) -> std::optional<QByteArray> {
        for (const Segment &s : header.segments) {
            if (s.holds(jpeg, 0xE0, jfif))
                return bytesOf(jpeg, s);
        }
        return std::nullopt;
    };
    if (const std::optional<QByteArray> header = firstJfif(original, *from))
        result.append(*header);
    else if (const std::optional<QByteArray> made = firstJfif(encoded, *to))
        result.append(*made);
    for (const Segment &s : from->segments) {
        if (!isMetadata(s) || s.holds(original, 0xE0, jfif))
            continue;
        // Adobe's segment names the colour transform of the old encoding, and a multi-picture
        // index points at pictures after the old data: neither is true of the new one.
        if (s.holds(original, 0xEE, QByteArrayLiteral("Adobe")) || s.holds(original, 0xE2, QByteArrayLiteral("MPF\0")))
            continue;
        if (!sameComponents && s.holds(original, 0xE2, QByteArrayLiteral("ICC_PROFILE\0")))
            continue;
        std::optional<QByteArray> segment = bytesOf(original, s);
        if (s.holds(original, 0xE1, kExifHeader)) {
            const QByteArray tiff = original.mid(s.payload + kExifHeader.size(), s.end - s.payload - kExifHeader.size());
            segment = makeSegment(0xE1, kExifHeader + ExifBlock::upright(tiff, size));
        } else if (s.holds(original, 0xE1, kXmpHeader)) {
            const QByteArray packet = original.mid(s.payload + kXmpHeader.size(), s.end - s.payload - kXmpHeader.size());
            segment = makeSegment(0xE1, kXmpHeader + xmpWith(packet, 1, size));
        }
        if (!segment)
            return std::nullopt;
        result.append(*segment);
    }
    for (const Segment &s : to->segments) {
        if (s.holds(encoded, 0xEE, QByteArrayLiteral("Adobe")) || !isMetadata(s))
            result.append(bytesOf(encoded, s));
    }
    result.append(encoded.mid(to->imageData));
    return result;
}

} // namespace wf
