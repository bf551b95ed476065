// PNG and WebP: both are lists of chunks, so the new file takes the chunks that hold the turned
// pixels from Qt's encoding and every other chunk from the original, as it was but for the
// orientation and size they state.

#include "operations/ExifBlock.h"
#include "operations/RotationMetadata.h"

#include <QtCore/QList>

#include <array>

namespace wf {

namespace {

const QByteArray kPngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint32 littleEndian32(QByteArrayView bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

void appendBigEndian32(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}

void appendLittleEndian(QByteArray &bytes, quint32 value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
}

quint32 crc32(const QByteArray &bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ uchar(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

/// A chunk of a PNG: views into the file's bytes, which outlive it.
struct Chunk {
    QByteArrayView type;
    QByteArrayView data;
    QByteArrayView whole; ///< as it was in the file, length, type and check included
};

/// The chunks of a PNG, up to and with IEND; nothing when it does not read.
std::optional<QList<Chunk>> pngChunks(const QByteArray &png)
{
    if (!png.startsWith(kPngSignature))
        return std::nullopt;
    QList<Chunk> chunks;
    qsizetype at = kPngSignature.size();
    const QByteArrayView bytes(png);
    while (at + 12 <= png.size()) {
        const quint32 length = bigEndian32(png, at);
        if (length > quint32(png.size() - at - 12))
            return std::nullopt;
        Chunk chunk{bytes.sliced(at + 4, 4), bytes.sliced(at + 8, length), bytes.sliced(at, 12 + length)};
        at += 12 + length;
        const bool end = chunk.type == "IEND";
        chunks.append(std::move(chunk));
        if (end)
            return chunks.first().type == "IHDR" && chunks.first().data.size() == 13 ? std::optional<QList<Chunk>>(chunks) : std::nullopt;
    }
    return std::nullopt;
}

QByteArray pngChunk(QByteArrayView type, const QByteArray &data)
{
    QByteArray chunk;
    appendBigEndian32(chunk, quint32(data.size()));
    chunk.append(type).append(data);
    appendBigEndian32(chunk, crc32(chunk.sliced(4)));
    return chunk;
}

/// An iTXt chunk's XMP packet upright and of `size`; other text as it was. A compressed packet
/// is kept as it is.
QByteArray uprightPngText(const Chunk &chunk, QSize size)
{
    const QByteArray keyword = QByteArrayLiteral("XML:com.adobe.xmp\0");
    const QByteArray data = chunk.data.toByteArray();
    if (chunk.type != "iTXt" || !data.startsWith(keyword) || data.size() < keyword.size() + 2 || data[keyword.size()] != 0)
        return chunk.whole.toByteArray();
    // Keyword, compression flag and method, language tag, translated keyword, then the text.
    const qsizetype language = keyword.size() + 2;
    const qsizetype translated = data.indexOf('\0', language);
    const qsizetype text = translated < 0 ? -1 : data.indexOf('\0', translated + 1);
    if (text < 0)
        return chunk.whole.toByteArray();
    const QByteArray packet = data.mid(text + 1);
    const QByteArray changed = RotationMetadata::xmpWith(packet, 1, size);
    return changed == packet ? chunk.whole.toByteArray() : pngChunk(chunk.type, data.left(text + 1) + changed);
}

/// A chunk of a WebP: views into the file's bytes, which outlive it.
struct RiffChunk {
    QByteArrayView fourcc;
    QByteArrayView data;
};

std::optional<QList<RiffChunk>> webpChunks(const QByteArray &webp)
{
    if (webp.size() < 12 || !webp.startsWith("RIFF") || webp.mid(8, 4) != "WEBP")
        return std::nullopt;
    const qsizetype end = std::min<qsizetype>(webp.size(), qsizetype(littleEndian32(webp, 4)) + 8);
    QList<RiffChunk> chunks;
    qsizetype at = 12;
    const QByteArrayView bytes(webp);
    while (at + 8 <= end) {
        const quint32 length = littleEndian32(webp, at + 4);
        if (length > quint32(end - at - 8))
            return std::nullopt;
        chunks.append({bytes.sliced(at, 4), bytes.sliced(at + 8, length)});
        at += 8 + length + (length % 2);
    }
    return chunks;
}

void appendRiffChunk(QByteArray &out, QByteArrayView fourcc, QByteArrayView data)
{
    out.append(fourcc);
    appendLittleEndian(out, quint32(data.size()), 4);
    out.append(data);
    if (data.size() % 2)
        out.append('\0');
}

} // namespace

bool RotationMetadata::isAnimatedPng(const QByteArray &png)
{
    const std::optional<QList<Chunk>> chunks = pngChunks(png);
    return chunks && std::any_of(chunks->cbegin(), chunks->cend(), [](const Chunk &c) { return c.type == "acTL"; });
}

std::optional<QByteArray> RotationMetadata::carriedPng(const QByteArray &original, const QByteArray &encoded, QSize size)
{
    const std::optional<QList<Chunk>> from = pngChunks(original);
    const std::optional<QList<Chunk>> to = pngChunks(encoded);
    if (!from || !to)
        return std::nullopt;
    const auto find = [](const QList<Chunk> &chunks, const char *type) -> const Chunk * {
        const auto found = std::find_if(chunks.cbegin(), chunks.cend(), [type](const Chunk &c) { return c.type == type; });
        return found == chunks.cend() ? nullptr : &*found;
    };
    const Chunk *oldPalette = find(*from, "PLTE");
    const Chunk *newPalette = find(*to, "PLTE");
    const Chunk *newTransparency = find(*to, "tRNS");
    // Background, significant bits and the histogram are in terms of the pixel layout: kept
    // only where Qt wrote the same bit depth, colour type and palette.
    const bool sameLayout = from->first().data.sliced(8, 2) == to->first().data.sliced(8, 2)
                            && (oldPalette ? newPalette && oldPalette->data == newPalette->data : !newPalette);
    enum class Place { beforePalette, beforeData, afterData };
    QList<QByteArray> kept[3];
    Place place = Place::beforePalette;
    for (const Chunk &chunk : *from) {
        if (chunk.type == "PLTE") {
            place = Place::beforeData;
            continue;
        }
        if (chunk.type == "IDAT") {
            place = Place::afterData;
            continue;
        }
        if (chunk.type == "IHDR" || chunk.type == "IEND" || chunk.type == "tRNS")
            continue;
        if (!sameLayout && (chunk.type == "bKGD" || chunk.type == "sBIT" || chunk.type == "hIST"))
            continue;
        QByteArray bytes = chunk.whole.toByteArray();
        if (chunk.type == "eXIf")
            bytes = pngChunk(chunk.type, ExifBlock::upright(chunk.data.toByteArray(), size));
        else if (chunk.type == "iTXt")
            bytes = uprightPngText(chunk, size);
        kept[int(place)].append(bytes);
    }
    QByteArray result = kPngSignature + to->first().whole.toByteArray();
    for (const QByteArray &bytes : kept[int(Place::beforePalette)])
        result.append(bytes);
    if (newPalette)
        result.append(newPalette->whole);
    for (const QByteArray &bytes : kept[int(Place::beforeData)])
        result.append(bytes);
    if (newTransparency)
        result.append(newTransparency->whole);
    for (const Chunk &chunk : *to) {
        if (chunk.type == "IDAT")
            result.append(chunk.whole);
    }
    for (const QByteArray &bytes : kept[int(Place::afterData)])
        result.append(bytes);
    result.append(to->last().whole);
    return result;
}

std::optional<QByteArray> RotationMetadata::carriedWebp(const QByteArray &original, const QByteArray &encoded, QSize size)
{
    const std::optional<QList<RiffChunk>> from = webpChunks(original);
    const std::optional<QList<RiffChunk>> to = webpChunks(encoded);
    if (!from || !to)
        return std::nullopt;
    const auto isPicture = [](QByteArrayView fourcc) {
        return fourcc == "VP8X" || fourcc == "VP8 " || fourcc == "VP8L" || fourcc == "ALPH" || fourcc == "ANIM" || fourcc == "ANMF";
    };
    QList<RiffChunk> kept;
    for (const RiffChunk &chunk : *from) {
        if (!isPicture(chunk.fourcc))
            kept.append(chunk);
    }
    if (kept.isEmpty())
        return encoded;

    QList<RiffChunk> picture;
    bool alpha = false;
    for (const RiffChunk &chunk : *to) {
        if (chunk.fourcc == "VP8X")
            alpha = alpha || (chunk.data.size() >= 1 && (uchar(chunk.data[0]) & 0x10));
        else if (chunk.fourcc == "ALPH" || chunk.fourcc == "VP8 " || chunk.fourcc == "VP8L")
            picture.append(chunk);
        alpha = alpha || chunk.fourcc == "ALPH";
        // A lossless bitstream says in its header whether it uses alpha.
        if (chunk.fourcc == "VP8L" && chunk.data.size() >= 5)
            alpha = alpha || ((littleEndian32(chunk.data, 1) >> 28) & 1);
    }
    if (picture.isEmpty())
        return std::nullopt;
    const auto has = [&kept](const char *fourcc) {
        return std::any_of(kept.cbegin(), kept.cend(), [fourcc](const RiffChunk &c) { return c.fourcc == fourcc; });
    };
    QByteArray extended;
    extended.append(char((has("ICCP") ? 0x20 : 0) | (alpha ? 0x10 : 0) | (has("EXIF") ? 0x08 : 0) | (has("XMP ") ? 0x04 : 0)));
    extended.append(3, '\0');
    appendLittleEndian(extended, quint32(size.width() - 1), 3);
    appendLittleEndian(extended, quint32(size.height() - 1), 3);

    // The order the format asks for: header, profile, pixels, then Exif and XMP last.
    QByteArray body = QByteArrayLiteral("WEBP");
    appendRiffChunk(body, "VP8X", extended);
    for (const RiffChunk &chunk : kept) {
        if (chunk.fourcc == "ICCP")
            appendRiffChunk(body, chunk.fourcc, chunk.data);
    }
    for (const RiffChunk &chunk : picture)
        appendRiffChunk(body, chunk.fourcc, chunk.data);
    for (const RiffChunk &chunk : kept) {
        if (chunk.fourcc != "ICCP" && chunk.fourcc != "EXIF" && chunk.fourcc != "XMP ")
            appendRiffChunk(body, chunk.fourcc, chunk.data);
    }
    for (const RiffChunk &chunk : kept) {
        if (chunk.fourcc == "EXIF") {
            // Some writers put the JPEG segment's "Exif" header in front of the block.
            const QByteArray header = QByteArrayLiteral("Exif\0\0");
            const bool prefixed = chunk.data.startsWith(header);
            const QByteArray tiff = (prefixed ? chunk.data.sliced(header.size()) : chunk.data).toByteArray();
            appendRiffChunk(body, chunk.fourcc, (prefixed ? header : QByteArray()) + ExifBlock::upright(tiff, size));
        }
    }
    for (const RiffChunk &chunk : kept) {
        if (chunk.fourcc == "XMP ")
            appendRiffChunk(body, chunk.fourcc, xmpWith(chunk.data.toByteArray(), 1, size));
    }
    QByteArray result = QByteArrayLiteral("RIFF");
    appendLittleEndian(result, quint32(body.size()), 4);
    return result + body;
}

} // namespace wf
