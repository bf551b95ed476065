#pragma once

// PNG files written byte by byte, for tests of what a decoder is asked to allocate.

#include <QtCore/QByteArray>
#include <QtCore/QtEndian>

namespace wf::test {

/// CRC-32 as PNG chunks carry it.
inline quint32 pngCrc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

/// One chunk from its type and data: length, type and data, CRC.
inline QByteArray pngChunk(const QByteArray &typeAndData)
{
    return bigEndian32(quint32(typeAndData.size() - 4)) + typeAndData + bigEndian32(pngCrc32(typeAndData));
}

/// A well-formed PNG declaring the given size with an empty data chunk: its header reads
/// fine, and decoding would need width × height × 4 bytes before finding the data missing.
inline QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header = "IHDR" + bigEndian32(width) + bigEndian32(height);
    header.append(char(8)); // bit depth
    header.append(char(6)); // RGBA
    header.append(QByteArray(3, '\0'));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(header) + pngChunk("IDAT") + pngChunk("IEND");
}

} // namespace wf::test
