#include "terminal/TerminalCell.h"
#include "terminal/TerminalCharacterWidths.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <wchar.h>

#include <string>

namespace wf {
namespace {

/// The C library's own answer under C.UTF-8, read on this thread.
class Utf8Oracle
{
public:
    Utf8Oracle()
        : m_locale(newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr)))
        , m_previous(m_locale ? uselocale(m_locale) : locale_t(nullptr))
    {
    }
    ~Utf8Oracle()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    bool available() const { return m_locale != locale_t(nullptr); }
    int wcwidthOf(char32_t scalar) const { return wcwidth(wchar_t(scalar)); }

private:
    locale_t m_locale;
    locale_t m_previous;
};

struct WidthCase {
    char32_t scalar;
    int width;       // ours, which is the C library's
    int listedWidth; // the fixed lists used when C.UTF-8 cannot be opened
};

// Chosen where the fixed lists and the C library disagree and where they agree.
constexpr WidthCase widthCases[] = {
    {0x1F680, 2, 1}, // rocket: an emoji outside the lists' two emoji blocks
    {0x2705, 2, 1},  // check mark button
    {0x4DC0, 2, 1},  // a hexagram symbol
    {0x4DFF, 2, 1},
    {0x303F, 1, 1},
    {0x3040, 1, 1},  // unassigned: the C library gives -1
    {0x0301, 0, 0},
    {0x200D, 0, 0},
    {0x0085, 0, 0},
    {0xFE0F, 0, 0},
    {0x1F1E6, 1, 1}, // a regional indicator
    {0x4E2D, 2, 2},
    {0x1F600, 2, 2},
    {0x00AD, 1, 1},  // soft hyphen
    {0x1160, 0, 1},  // a Hangul medial vowel
    {0xE000, 1, 1},  // private use
    {0xD800, 1, 1},  // a surrogate value: the C library gives -1
    {0x10FFFF, 1, 1},
    {0x0041, 1, 1},
    {0x0000, 0, 0},
    {0x001F, 0, 0},
    {0x007F, 0, 0},
    {0x009F, 0, 0},
    {0x00A0, 1, 1},
};

std::string hex(char32_t scalar)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(scalar));
    return buffer;
}

TEST(TerminalCharacterWidthsTest, WidthsFollowTheCLibrary)
{
    const Utf8Oracle oracle;
    ASSERT_TRUE(oracle.available()) << "C.UTF-8 is always present on Debian";
    EXPECT_TRUE(TerminalCharacterWidths::shared().followsCLibrary());
    for (const WidthCase &c : widthCases) {
        SCOPED_TRACE(hex(c.scalar));
        EXPECT_EQ(TerminalCell::width(c.scalar), c.width);
        EXPECT_EQ(TerminalCell::isWide(c.scalar), c.width == 2);
        const bool control = c.scalar < 0x20 || (c.scalar >= 0x7F && c.scalar <= 0x9F);
        EXPECT_EQ(TerminalCell::isZeroWidth(c.scalar), c.width == 0 && !control);
        const int w = oracle.wcwidthOf(c.scalar);
        EXPECT_EQ(c.width, w < 0 ? (control ? 0 : 1) : w) << "the table above is the C library's";
    }
}

TEST(TerminalCharacterWidthsTest, EveryCodePointAgreesWithTheCLibrary)
{
    // The only readings of our own: -1 is 0 for the controls and 1 everywhere else.
    const Utf8Oracle oracle;
    ASSERT_TRUE(oracle.available());
    int unassigned = 0;
    for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        const int w = oracle.wcwidthOf(scalar);
        const bool control = scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F);
        int expected = w;
        if (w < 0) {
            expected = control ? 0 : 1;
            unassigned += control ? 0 : 1;
        }
        ASSERT_EQ(TerminalCell::width(scalar), expected) << hex(scalar) << " wcwidth " << w;
    }
    EXPECT_GT(unassigned, 0);
    EXPECT_EQ(TerminalCell::width(0x110000), 1);
    EXPECT_EQ(TerminalCell::width(0xFFFFFFFF), 1);
}

TEST(TerminalCharacterWidthsTest, ProcessLocaleDoesNotMatter)
{
    const std::string before = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "C"), nullptr);
    ASSERT_EQ(wcwidth(wchar_t(0x4E2D)), -1) << "the plain C locale knows no wide characters";
    const TerminalCharacterWidths table = TerminalCharacterWidths::build();
    setlocale(LC_ALL, before.c_str());
    EXPECT_TRUE(table.followsCLibrary());
    for (const WidthCase &c : widthCases)
        EXPECT_EQ(table.width(c.scalar), c.width) << hex(c.scalar);
}

TEST(TerminalCharacterWidthsTest, FixedListsWhenTheLocaleCannotBeOpened)
{
    const TerminalCharacterWidths table =
        TerminalCharacterWidths::build([]() { return locale_t(nullptr); });
    EXPECT_FALSE(table.followsCLibrary());
    for (const WidthCase &c : widthCases)
        EXPECT_EQ(table.width(c.scalar), c.listedWidth) << hex(c.scalar);
    // Each list's ends, and just outside them.
    struct Edge {
        char32_t scalar;
        int width;
    };
    const Edge edges[] = {
        {0x02FF, 1}, {0x0300, 0}, {0x036F, 0}, {0x0370, 1}, {0x0670, 0}, {0x0671, 1},
        {0x200A, 1}, {0x200B, 0}, {0x200F, 0}, {0x2010, 1}, {0xFE2F, 0}, {0xFE30, 2},
        {0x10FF, 1}, {0x1100, 2}, {0x115F, 2}, {0x1160, 1}, {0x2E7F, 1}, {0x2E80, 2},
        {0x303E, 2}, {0x3041, 2}, {0x4DBF, 2}, {0xA4CF, 2}, {0xA4D0, 1}, {0xD7A3, 2},
        {0xD7A4, 1}, {0xFF60, 2}, {0xFF61, 1}, {0x1F2FF, 1}, {0x1F300, 2}, {0x1F64F, 2},
        {0x1F650, 1}, {0x1F8FF, 1}, {0x1F900, 2}, {0x1F9FF, 2}, {0x1FA00, 1}, {0x20000, 2},
        {0x3FFFD, 2}, {0x3FFFE, 1},
    };
    for (const Edge &e : edges) {
        EXPECT_EQ(table.width(e.scalar), e.width) << hex(e.scalar);
        EXPECT_EQ(TerminalCharacterWidths::listedWidth(e.scalar), e.width) << hex(e.scalar);
    }
}

} // namespace
} // namespace wf
