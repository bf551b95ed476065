#pragma once

#include <QtCore/QtGlobal>

#include <locale.h>

#include <array>
#include <vector>

namespace wf {

/// How many cells each Unicode scalar takes on the terminal's grid.
///
/// The programs in the terminal (line editors, `ls`, `vim`, `less`) lay out their output with
/// the C library's `wcwidth()`; a terminal that disagrees with them puts the cursor where they
/// do not expect it and garbles the screen. So the table is the C library's, read once for
/// every code point under a `C.UTF-8` locale object opened on the building thread (the
/// process's own locale does not matter), with two readings of its answer of -1: 0 for the
/// controls below U+00A0, 1 for everything above (unassigned, private-use, surrogates).
///
/// Only where `C.UTF-8` cannot be opened are fixed lists used instead: the combining blocks
/// and joiners as zero-width, the CJK, Hangul, full-width and two emoji blocks as wide. They
/// are coarser than the C library's table: emoji outside those two blocks (U+1F680, U+2705)
/// and U+4DC0-U+4DFF are narrow there, and many combining marks of other scripts are not
/// zero-width.
///
/// Stored as a two-level table of 2-bit widths (blocks of 256 code points, identical blocks
/// shared), with the first two planes, where most text and the emoji are, once more as one
/// flat table of 32 KB that a look-up reads in one step: about 62 KB. Immutable once built;
/// any thread.
class TerminalCharacterWidths
{
public:
    using LocaleOpener = locale_t (*)();

    /// The table every terminal uses, built on first use (about 5 ms) by the first caller.
    static const TerminalCharacterWidths &shared();

    /// A table built from the locale `open` gives (the caller's thread uses it while the
    /// table is built, then goes back to its own); from the fixed lists when it gives none.
    static TerminalCharacterWidths build(LocaleOpener open = &openUtf8Locale);

    /// `newlocale()` of "C.UTF-8" for every category; the default opener.
    static locale_t openUtf8Locale();

    /// 0, 1 or 2; 1 above U+10FFFF.
    int width(char32_t scalar) const
    {
        if (scalar < flatEnd)
            return (m_flat[scalar >> 2] >> ((scalar & 3) * 2)) & 3;
        if (scalar > 0x10FFFF)
            return 1;
        const quint16 block = m_blockOf[scalar >> 8];
        const quint8 packed = m_blocks[block][(scalar & 0xFF) >> 2];
        return (packed >> ((scalar & 3) * 2)) & 3;
    }

    /// The cells `scalar` takes on the grid: 0 for the controls (below U+0020 and
    /// U+007F-U+009F), else width().
    int cellWidth(char32_t scalar) const
    {
        if (scalar < 0x7F)
            return scalar >= 0x20 ? 1 : 0;
        return scalar <= 0x9F ? 0 : width(scalar);
    }

    /// Whether the widths came from the C library rather than from the fixed lists.
    bool followsCLibrary() const { return m_followsCLibrary; }
    /// Whether every mark of U+0300-U+036F (the accents of Latin, Greek and Cyrillic letters)
    /// takes no cell, so that text can join them without looking each one up.
    bool latinMarksJoin() const { return m_latinMarksJoin; }

    /// The fixed lists, as the fallback reads them.
    static bool listedZeroWidth(char32_t scalar);
    static bool listedWide(char32_t scalar);
    static int listedWidth(char32_t scalar);

private:
    using Block = std::array<quint8, 64>;
    /// The scalars below it are read from `m_flat`: the Basic Multilingual Plane and the
    /// Supplementary Multilingual Plane (emoji, historic scripts).
    static constexpr char32_t flatEnd = 0x20000;

    TerminalCharacterWidths() = default;

    std::array<quint8, flatEnd / 4> m_flat{};
    std::array<quint16, 0x110000 / 256> m_blockOf{};
    std::vector<Block> m_blocks;
    bool m_followsCLibrary = false;
    bool m_latinMarksJoin = false;
};

} // namespace wf
