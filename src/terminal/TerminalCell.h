#pragma once

#include <QtCore/QHashFunctions>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wf {

/// A colour of a terminal cell: the theme's own (`defaultColor`), a palette index 0-255 or a
/// 24-bit colour. Four bytes; equal when kind and payload are equal.
class TerminalColor
{
public:
    enum class Kind : quint8 { defaultColor, indexed, rgb };

    constexpr TerminalColor() = default;
    static constexpr TerminalColor defaultColor() { return {}; }
    static constexpr TerminalColor indexed(quint8 index)
    {
        return TerminalColor((quint32(Kind::indexed) << 24) | index);
    }
    static constexpr TerminalColor rgb(quint8 red, quint8 green, quint8 blue)
    {
        return TerminalColor((quint32(Kind::rgb) << 24) | (quint32(red) << 16)
                             | (quint32(green) << 8) | blue);
    }

    constexpr Kind kind() const { return Kind(m_raw >> 24); }
    constexpr bool isDefault() const { return m_raw == 0; }
    /// The palette index of an `indexed` colour.
    constexpr quint8 index() const { return quint8(m_raw); }
    constexpr quint8 red() const { return quint8(m_raw >> 16); }
    constexpr quint8 green() const { return quint8(m_raw >> 8); }
    constexpr quint8 blue() const { return quint8(m_raw); }
    constexpr quint32 rawValue() const { return m_raw; }

    constexpr bool operator==(const TerminalColor &) const = default;

private:
    constexpr explicit TerminalColor(quint32 raw) : m_raw(raw) {}
    quint32 m_raw = 0;
};

inline size_t qHash(TerminalColor color, size_t seed = 0) noexcept
{
    return ::qHash(color.rawValue(), seed);
}

enum class CellAttribute : quint16 {
    bold = 0x01,
    dim = 0x02,
    italic = 0x04,
    underline = 0x08,
    blink = 0x10,
    inverse = 0x20,
    hidden = 0x40,
    strikethrough = 0x80,
};

/// The attributes of a cell: a set of `CellAttribute` bits.
struct CellAttributes {
    quint16 rawValue = 0;

    constexpr CellAttributes() = default;
    constexpr CellAttributes(CellAttribute attribute) : rawValue(quint16(attribute)) {}
    static constexpr CellAttributes fromRawValue(quint16 raw)
    {
        CellAttributes a;
        a.rawValue = raw & 0xFF;
        return a;
    }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(CellAttribute attribute) const
    {
        return (rawValue & quint16(attribute)) != 0;
    }
    constexpr void insert(CellAttribute attribute) { rawValue |= quint16(attribute); }
    constexpr void remove(CellAttribute attribute) { rawValue &= quint16(~quint16(attribute)); }
    friend constexpr CellAttributes operator|(CellAttributes a, CellAttributes b)
    {
        return fromRawValue(a.rawValue | b.rawValue);
    }
    constexpr bool operator==(const CellAttributes &) const = default;
};

/// The drawing state applied to written characters. The default pen draws in the theme's
/// colours with no attributes.
struct TerminalPen {
    TerminalColor fg;
    TerminalColor bg;
    CellAttributes attrs;

    constexpr bool operator==(const TerminalPen &) const = default;
};

/// The scalars attached to cells after their first one (combining marks, joined emoji). A
/// cell names them by one number, its `attached`: 0 for none, the scalar itself when it is the
/// only one (most accents: no look-up, nothing stored), and for longer sequences an entry of
/// this table, numbered from `firstEntry` on, one entry per distinct sequence. Owned by one
/// buffer; an entry is never changed once made.
class TerminalScalarTable
{
public:
    /// The `attached` of the table's first entry; every number below it names no entry.
    static constexpr quint32 firstEntry = 0x110000;

    TerminalScalarTable();

    /// Whether `attached` is a scalar held by the cell itself.
    static constexpr bool isSingle(quint32 attached) { return attached != 0 && attached < firstEntry; }
    /// The scalars `attached` names; empty for 0 or an entry the table does not hold.
    std::u32string scalars(quint32 attached) const;
    /// How many scalars `attached` names, as scalars() would give them.
    std::size_t length(quint32 attached) const
    {
        if (attached < firstEntry)
            return attached != 0 ? 1 : 0;
        const std::size_t entry = attached - firstEntry;
        return entry < m_entries.size() ? m_entries[entry].size() : 0;
    }
    /// The `attached` naming exactly `scalars`, an entry made when it is new; 0 for an empty
    /// sequence.
    quint32 intern(std::u32string_view scalars);
    /// The `attached` naming the scalars of `attached` followed by `scalar`, as intern() would
    /// give it. The few extensions made last are remembered, so that a stream of joined emoji
    /// finds its entries without building a sequence for each.
    quint32 extend(quint32 attached, char32_t scalar);
    /// What extend() gives for `attached` and `scalar` without making anything: at once for
    /// a first scalar, else while that extension is remembered; 0 otherwise.
    quint32 remembered(quint32 attached, char32_t scalar) const
    {
        if (attached == 0)
            return isSingle(scalar) ? scalar : 0;
        if (scalar > 0x1FFFFF)
            return 0;
        const quint64 key = extensionKey(attached, scalar);
        const Extension &slot = m_extensions[slotOf(key)];
        return slot.key == key ? slot.attached : 0;
    }
    /// Entries made, the empty one included.
    std::size_t size() const { return m_entries.size(); }
    void clear();

private:
    /// Unique for the scalars of up to 21 bits (all a cell can hold), never 0; others are
    /// not remembered.
    static constexpr quint64 extensionKey(quint32 attached, char32_t scalar)
    {
        return ((quint64(attached) << 21) | quint64(scalar)) + 1;
    }
    static constexpr std::size_t slotOf(quint64 key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 58); }

    struct Extension {
        /// What was extended and the scalar appended, as (attached << 21 | scalar) + 1; 0 when
        /// the slot is empty.
        quint64 key = 0;
        quint32 attached = 0;
    };

    /// Entry 0 is the empty sequence, which no cell names.
    std::vector<std::u32string> m_entries;
    std::unordered_map<std::u32string, quint32> m_ids;
    std::array<Extension, 64> m_extensions{};
};

/// One grid position. The first scalar is kept inline, with the attributes and the trailer
/// flag in its spare bits, and so is a second one; a cell that got more scalars attached names
/// an entry of its buffer's `TerminalScalarTable`. Sixteen bytes, no allocation.
struct TerminalCell {
    /// The character shown, a Unicode scalar; a space for an empty cell.
    char32_t scalar : 21 = U' ';
    /// The bits of `attrs()`.
    quint32 attributeBits : 8 = 0;
    /// The right half of a double-width character, which sits in the cell to its left.
    quint32 isWideTrailer : 1 = 0;
    /// The scalars attached after `scalar`, as the buffer's `TerminalScalarTable` names them:
    /// 0 when none, the scalar itself when one.
    quint32 attached = 0;
    TerminalColor fg;
    TerminalColor bg;

    constexpr CellAttributes attrs() const { return CellAttributes::fromRawValue(quint16(attributeBits)); }
    constexpr void setAttrs(CellAttributes attributes) { attributeBits = attributes.rawValue & 0xFF; }

    /// A single space on background `bg`, in the default foreground with no attributes.
    static constexpr TerminalCell blank(TerminalColor bg)
    {
        TerminalCell cell;
        cell.bg = bg;
        return cell;
    }
    /// `scalar` drawn with the whole pen.
    static constexpr TerminalCell drawn(char32_t scalar, const TerminalPen &pen,
                                        bool isWideTrailer = false)
    {
        TerminalCell cell;
        cell.scalar = scalar;
        cell.fg = pen.fg;
        cell.bg = pen.bg;
        cell.setAttrs(pen.attrs);
        cell.isWideTrailer = isWideTrailer ? 1 : 0;
        return cell;
    }

    /// The character shown, as a string: the first scalar and the scalars attached later,
    /// read from the table of the buffer that holds the cell.
    QString text(const TerminalScalarTable &table) const;

    /// Fields compared one by one. Since a buffer's table names each sequence one way only,
    /// two cells of the same buffer are equal exactly when their texts, colours, attributes
    /// and trailer flags are.
    constexpr bool operator==(const TerminalCell &) const = default;

    /// The cells a scalar takes: 0 below U+0020, in U+007F-U+009F and for the characters the
    /// C library gives no width (combining marks, joiners, variation selectors); 2 for the
    /// double-width ones; otherwise 1. See `TerminalCharacterWidths`. Any thread.
    static int width(char32_t scalar);
    /// A printable scalar that takes no cell of its own (it joins the cell before it).
    static bool isZeroWidth(char32_t scalar);
    static bool isWide(char32_t scalar);
};

static_assert(sizeof(TerminalCell) == 16, "a million cells per terminal: keep them small");

/// One line of cells; `cols` of them while on the screen.
struct TerminalLine {
    std::vector<TerminalCell> cells;
    /// The text continues on the next line because the cursor wrapped at this line's end.
    bool wrapped = false;
    /// The cells from this one on are blank in the default colours, as the buffer holding the
    /// line keeps it, so that blanking the line for reuse rewrites only the cells before it:
    /// a scroll past short lines costs what their text does. A line made elsewhere says
    /// nothing of its cells.
    int blankFrom = std::numeric_limits<int>::max();

    /// The cells and the wrap, whatever is known of them.
    bool operator==(const TerminalLine &other) const { return cells == other.cells && wrapped == other.wrapped; }
};

} // namespace wf
