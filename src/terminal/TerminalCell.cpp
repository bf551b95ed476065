#include "terminal/TerminalCell.h"

#include "terminal/TerminalCharacterWidths.h"

namespace wf {

TerminalScalarTable::TerminalScalarTable()
{
    m_entries.emplace_back();
}

std::u32string_view TerminalScalarTable::scalars(quint32 id) const
{
    if (id >= m_entries.size())
        return {};
    return m_entries[id];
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

void TerminalScalarTable::clear()
{
    m_entries.resize(1);
    m_ids.clear();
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
