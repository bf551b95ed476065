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
    // next by one comparison; a continuation byte, its top bits flipped, is at most 0x3F.
    const quint8 lead = in[0];
    const std::ptrdiff_t left = end - in;
    if (lead < 0xE0) {
        if (lead < 0xC2 || left < 2)
            return 0;
        const quint8 b1 = in[1] ^ 0x80;
        if (b1 > 0x3F)
            return 0;
        scalar = (char32_t(lead & 0x1F) << 6) | b1;
        return 2;
    }
    if (lead < 0xF0) {
        if (left < 3)
            return 0;
        // No overlong forms (E0 80-9F) and no surrogates (ED A0-BF).
        const quint8 b1 = in[1] ^ 0x80;
        const quint8 b2 = in[2] ^ 0x80;
        const quint8 low = lead == 0xE0 ? 0x20 : 0x00;
        const quint8 high = lead == 0xED ? 0x1F : 0x3F;
        if (b1 < low || b1 > high || b2 > 0x3F)
            return 0;
        scalar = (char32_t(lead & 0x0F) << 12) | (char32_t(b1) << 6) | b2;
        return 3;
    }
    if (lead > 0xF4 || left < 4)
        return 0;
    // No overlong forms (F0 80-8F) and nothing above U+10FFFF (F4 90-BF).
    const quint8 b1 = in[1] ^ 0x80;
    const quint8 b2 = in[2] ^ 0x80;
    const quint8 b3 = in[3] ^ 0x80;
    const quint8 low = lead == 0xF0 ? 0x10 : 0x00;
    const quint8 high = lead == 0xF4 ? 0x0F : 0x3F;
    if (b1 < low || b1 > high || b2 > 0x3F || b3 > 0x3F)
        return 0;
    scalar = (char32_t(lead & 0x07) << 18) | (char32_t(b1) << 12) | (char32_t(b2) << 6) | b3;
    return 4;
}

} // namespace wf
