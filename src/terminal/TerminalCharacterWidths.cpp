/*
 * Fills the table of cell widths that the header's look-ups read. build() asks for one width per
 * code point, from wcwidth() under a locale set for the calling thread or from the fixed ranges,
 * packs the answers 256 at a time and numbers each distinct block. shared() runs it once and hands
 * out the result.
 */
#include "terminal/TerminalCharacterWidths.h"

#include <wchar.h>

#include <algorithm>
#include <map>

namespace wf {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range zeroWidthList[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

constexpr Range wideList[] = {
    {0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0x303E},   {0x3041, 0x4DBF},
    {0x4E00, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
};

template<std::size_t N>
bool inRanges(const Range (&ranges)[N], char32_t scalar)
{
    for (const Range &r : ranges) {
        if (scalar >= r.first && scalar <= r.last)
            return true;
    }
    return false;
}

constexpr bool isControl(char32_t scalar)
{
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F);
}

} // namespace

bool TerminalCharacterWidths::listedZeroWidth(char32_t scalar)
{
    return inRanges(zeroWidthList, scalar);
}

bool TerminalCharacterWidths::listedWide(char32_t scalar)
{
    return inRanges(wideList, scalar);
}

int TerminalCharacterWidths::listedWidth(char32_t scalar)
{
    if (isControl(scalar) || listedZeroWidth(scalar))
        return 0;
    return listedWide(scalar) ? 2 : 1;
}

locale_t TerminalCharacterWidths::openUtf8Locale()
{
    return newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
}

TerminalCharacterWidths TerminalCharacterWidths::build(LocaleOpener open)
{
    TerminalCharacterWidths table;
    const locale_t utf8 = open ? open() : locale_t(nullptr);
    table.m_followsCLibrary = utf8 != locale_t(nullptr);
    const locale_t previous = table.m_followsCLibrary ? uselocale(utf8) : locale_t(nullptr);

    auto widthOf = [&](char32_t scalar) -> int {
        if (isControl(scalar))
            return 0;
        if (!table.m_followsCLibrary)
            return listedWidth(scalar);
        const int w = wcwidth(wchar_t(scalar));
        return w < 0 ? 1 : (w > 2 ? 2 : w);
    };

    // Identical blocks (most of the unassigned planes, long runs of CJK) are stored once.
    std::map<Block, quint16> known;
    for (char32_t blockStart = 0; blockStart < 0x110000; blockStart += 256) {
        Block block{};
        // Four widths share a byte, the lowest code point in the lowest bits: widths 1, 1, 2, 0
        // pack to 0x25. width() unpacks with the same shifts, so both must change together.
        for (char32_t i = 0; i < 256; ++i)
            block[i >> 2] |= quint8(widthOf(blockStart + i) << ((i & 3) * 2));
        // A block seen before keeps its first number, since try_emplace() leaves an existing entry
        // alone. There are at most 4352 blocks, so the number fits a quint16.
        auto [it, inserted] = known.try_emplace(block, quint16(table.m_blocks.size()));
        if (inserted)
            table.m_blocks.push_back(block);
        table.m_blockOf[blockStart >> 8] = it->second;
        if (blockStart < flatEnd)
            std::copy(block.begin(), block.end(), table.m_flat.begin() + (blockStart >> 2));
    }
    // width() reads the tables just filled, so this check has to follow the loop.
    table.m_latinMarksJoin = true;
    for (char32_t mark = 0x300; mark <= 0x36F; ++mark)
        table.m_latinMarksJoin = table.m_latinMarksJoin && table.width(mark) == 0;

    // The thread leaves the locale before it is freed: freeing one still in use is undefined.
    if (table.m_followsCLibrary) {
        uselocale(previous);
        freelocale(utf8);
    }
    return table;
}

const TerminalCharacterWidths &TerminalCharacterWidths::shared()
{
    // Threads that ask while the first call is still building wait for it, then share its table.
    static const TerminalCharacterWidths table = build();
    return table;
}

} // namespace wf
