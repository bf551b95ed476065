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
    const auto continues = [](quint8 b) { return (b & 0xC0) == 0x80; };
    const quint8 lead = in[0];
    const std::ptrdiff_t left = end - in;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !continues(in[1]))
            return 0;
        scalar = (char32_t(lead & 0x1F) << 6) | (in[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong forms (E0 80-9F) and no surrogates (ED A0-BF).
        const quint8 low = lead == 0xE0 ? 0xA0 : 0x80;
        const quint8 high = lead == 0xED ? 0x9F : 0xBF;
        if (left < 3 || in[1] < low || in[1] > high || !continues(in[2]))
            return 0;
        scalar = (char32_t(lead & 0x0F) << 12) | (char32_t(in[1] & 0x3F) << 6) | (in[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // No overlong forms (F0 80-8F) and nothing above U+10FFFF (F4 90-BF).
        const quint8 low = lead == 0xF0 ? 0x90 : 0x80;
        const quint8 high = lead == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || in[1] < low || in[1] > high || !continues(in[2]) || !continues(in[3]))
            return 0;
        scalar = (char32_t(lead & 0x07) << 18) | (char32_t(in[1] & 0x3F) << 12) | (char32_t(in[2] & 0x3F) << 6)
                 | (in[3] & 0x3F);
        return 4;
    }
    return 0;
}

} // namespace wf
