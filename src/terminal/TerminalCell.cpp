/*
 * Gives each distinct sequence of attached scalars one number and turns cells back into text.
 * extend() tries the remembered extensions first, then rebuilds the sequence for intern(), whose
 * map finds the existing entry or appends one. The cell functions read attached text through that
 * table and sort scalars by width.
 */
#include "terminal/TerminalCell.h"

#include "terminal/TerminalCharacterWidths.h"

namespace wf {

TerminalScalarTable::TerminalScalarTable()
{
    m_entries.emplace_back();
}

std::u32string TerminalScalarTable::scalars(quint32 attached) const
{
    if (attached < firstEntry)
        return attached != 0 ? std::u32string(1, char32_t(attached)) : std::u32string();
    const std::size_t entry = attached - firstEntry;
    return entry < m_entries.size() ? m_entries[entry] : std::u32string();
}

quint32 TerminalScalarTable::intern(std::u32string_view scalars)
{
    if (scalars.empty())
        return 0;
    if (scalars.size() == 1 && isSingle(scalars.front()))
        return scalars.front();
    std::u32string key(scalars);
    const auto found = m_ids.find(key);
    if (found != m_ids.end())
        return found->second;
    // Taken before the push, so it matches the new entry's index: with only the empty entry
    // present, the first sequence gets 0x110001.
    const auto attached = firstEntry + quint32(m_entries.size());
    m_entries.push_back(key);
    m_ids.emplace(std::move(key), attached);
    return attached;
}

quint32 TerminalScalarTable::extend(quint32 attached, char32_t scalar)
{
    if (const quint32 known = remembered(attached, scalar))
        return known;
    std::u32string sequence = scalars(attached);
    sequence.push_back(scalar);
    const quint32 made = intern(sequence);
    if (scalar <= 0x1FFFFF) { // beyond, outside the key (and no scalar a cell holds)
        const quint64 key = extensionKey(attached, scalar);
        // Replaces whatever extension held the slot; that one is still found through intern(),
        // under the same number.
        m_extensions[slotOf(key)] = {.key = key, .attached = made};
    }
    return made;
}

void TerminalScalarTable::clear()
{
    // Entry 0 stays, so numbering restarts at 0x110001 and numbers handed out earlier must no
    // longer be used.
    m_entries.resize(1);
    m_ids.clear();
    m_extensions.fill({});
}

QString TerminalCell::text(const TerminalScalarTable &table) const
{
    // A bit-field has no address, so fromUcs4() needs a copy.
    const char32_t first = scalar;
    QString text = QString::fromUcs4(&first, 1);
    if (attached != 0) {
        const std::u32string more = table.scalars(attached);
        text += QString::fromUcs4(more.data(), qsizetype(more.size()));
    }
    return text;
}

static constexpr bool isControlScalar(char32_t scalar)
{
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F);
}

int TerminalCell::width(char32_t scalar)
{
    if (isControlScalar(scalar))
        return 0;
    if (scalar < 0x7F)
        return 1;
    return TerminalCharacterWidths::shared().width(scalar);
}

bool TerminalCell::isZeroWidth(char32_t scalar)
{
    // Controls have width 0 too, but are not printable.
    return !isControlScalar(scalar) && width(scalar) == 0;
}

bool TerminalCell::isWide(char32_t scalar)
{
    return width(scalar) == 2;
}

} // namespace wf
