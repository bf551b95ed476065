#pragma once

#include <QtCore/QByteArrayView>
#include <QtCore/QtEndian>

#include <optional>

namespace wf {

/// A cursor over SSH binary data (key files, agent messages): big-endian unsigned 32-bit
/// integers and strings (a 32-bit length, then that many bytes). A read that would pass the end
/// reads nothing, moves nothing and answers nothing, whatever length the data announces.
/// Views into the bytes it was given, which must outlive it; copies nothing.
class KeyFileReader
{
public:
    explicit KeyFileReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<quint8> readByte()
    {
        if (remaining() < 1)
            return std::nullopt;
        return quint8(m_bytes[m_offset++]);
    }

    std::optional<quint32> readUInt32()
    {
        if (remaining() < 4)
            return std::nullopt;
        const quint32 value = qFromBigEndian<quint32>(m_bytes.data() + m_offset);
        m_offset += 4;
        return value;
    }

    /// `count` bytes as they stand.
    std::optional<QByteArrayView> readRaw(qsizetype count)
    {
        if (count < 0 || remaining() < count)
            return std::nullopt;
        const QByteArrayView raw = m_bytes.sliced(m_offset, count);
        m_offset += count;
        return raw;
    }

    std::optional<QByteArrayView> readString()
    {
        const qsizetype start = m_offset;
        const std::optional<quint32> length = readUInt32();
        if (!length)
            return std::nullopt;
        if (quint64(*length) > quint64(remaining())) {
            m_offset = start;
            return std::nullopt;
        }
        return readRaw(qsizetype(*length));
    }

    qsizetype offset() const { return m_offset; }
    qsizetype remaining() const { return m_bytes.size() - m_offset; }

private:
    QByteArrayView m_bytes;
    qsizetype m_offset = 0;
};

} // namespace wf
