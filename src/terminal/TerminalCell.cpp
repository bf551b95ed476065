#include "terminal/TerminalCell.h"

#include "terminal/TerminalCharacterWidths.h"

namespace wf {

TerminalScalarTable::TerminalScalarTable()
{
    m_entries.emplace_back();
}

quint32 TerminalScalarTable::intern(std::u32string_view scalars)
{
    if (scalars.empty())
        return 0;
    std::u32string key(scalars);
    const auto found = m_ids.find(key);
    if (found != m_ids.end())
        return found->second;
    const auto id = quint32(m_entries.size());
    m_entries.push_back(key);
    m_ids.emplace(std::move(key), id);
    return id;
}

quint32 TerminalScalarTable::extend(quint32 id, char32_t scalar)
{
    std::u32string sequence(scalars(id));
    sequence.push_back(scalar);
    const quint32 made = intern(sequence);
    if (scalar <= 0x1FFFFF) { // beyond, outside the key (and no scalar a cell holds)
        const quint64 key = extensionKey(id, scalar);
        m_extensions[slotOf(key)] = {.key = key, .id = made};
    }
    return made;
}

void TerminalScalarTable::clear()
{
    m_entries.resize(1);
    m_ids.clear();
    m_extensions.fill({});
}

QString TerminalCell::text(const TerminalScalarTable &table) const
{
    const char32_t first = scalar;
    QString text = QString::fromUcs4(&first, 1);
    const std::u32string_view more = table.scalars(attached);
    if (!more.empty())
        text += QString::fromUcs4(more.data(), qsizetype(more.size()));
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
    return !isControlScalar(scalar) && width(scalar) == 0;
}

bool TerminalCell::isWide(char32_t scalar)
{
    return width(scalar) == 2;
}

} // namespace wf
