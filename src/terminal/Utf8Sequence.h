#pragma once

#include <QtCore/QtGlobal>

#include <cstddef>

namespace wf {

/// The length of the well-formed UTF-8 sequence of two to four bytes at `in` (before `end`),
/// its scalar in `scalar`; 0 when it is malformed, an ASCII byte, or goes past `end`. A
/// well-formed sequence is exactly one that a byte-by-byte decoder turns into its scalar, so
/// text decoded either way is the same. Pure; `in` < `end`.
inline std::size_t wellFormedUtf8(const quint8 *in, const quint8 *end, char32_t &scalar)
{
    // The lead's ranges follow each other (C2-DF, E0-EF, F0-F4), so each is told from the
    // next by one comparison; a continuation byte, its top bits flipped, is at most 0x3F. The
    // second byte's narrower ranges after E0, ED, F0 and F4 are told from the scalar: they
    // are exactly the overlong forms, the surrogates and what lies above U+10FFFF.
    const unsigned lead = in[0];
    const std::ptrdiff_t left = end - in;
    if (lead < 0xE0) {
        if (lead < 0xC2 || left < 2)
            return 0;
        const unsigned b1 = in[1] ^ 0x80u;
        if (b1 > 0x3F)
            return 0;
        scalar = ((lead & 0x1F) << 6) | b1;
        return 2;
    }
    if (lead < 0xF0) {
        if (left < 3)
            return 0;
        const unsigned b1 = in[1] ^ 0x80u;
        const unsigned b2 = in[2] ^ 0x80u;
        if ((b1 | b2) > 0x3F)
            return 0;
        const char32_t decoded = ((lead & 0x0F) << 12) | (b1 << 6) | b2;
        if (decoded < 0x800 || decoded - 0xD800 < 0x800)
            return 0;
        scalar = decoded;
        return 3;
    }
    if (lead > 0xF4 || left < 4)
        return 0;
    const unsigned b1 = in[1] ^ 0x80u;
    const unsigned b2 = in[2] ^ 0x80u;
    const unsigned b3 = in[3] ^ 0x80u;
    if ((b1 | b2 | b3) > 0x3F)
        return 0;
    const char32_t decoded = ((lead & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3;
    if (decoded - 0x10000 > 0xFFFFF)
        return 0;
    scalar = decoded;
    return 4;
}

} // namespace wf
