/*
 * Runs operations on TerminalBuffer, the grid of cells with its cursor, scroll region and
 * scrollback, and compares the result with expected text. A table gives each case a new buffer, a
 * closure to run on it and the state it must end in; separate tests cover limits, attached marks
 * and clamping. Two random tests with fixed seeds set the buffer against a simpler way to the same
 * result: single writes for runs, and lists of strings for scrolling. In the expected text "/"
 * ends a line that wrapped, "+" is the second half of a wide character, and blanks at the end are
 * left out.
 */
#include "TerminalScreenText.h"

#include "terminal/TerminalBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <optional>
#include <string>
#include <vector>

namespace wf {
namespace {

const TerminalPen defaultPen;

TerminalPen penOn(TerminalColor bg)
{
    TerminalPen pen;
    pen.bg = bg;
    return pen;
}

// Differs from the default pen in both colours and in its attributes, so that a check can tell a
// cell drawn with the whole pen from one that took just the background.
const TerminalPen redPen{TerminalColor::indexed(1), TerminalColor::indexed(4),
                         CellAttributes(CellAttribute::bold) | CellAttribute::underline};

// Asks TerminalCell for each character's width, so wide ones take two cells. writeAscii() passes 1
// for each and suits narrow text alone.
void writeText(TerminalBuffer &b, std::u32string_view text, const TerminalPen &pen = defaultPen,
               bool insert = false)
{
    for (const char32_t scalar : text)
        b.write(scalar, TerminalCell::width(scalar), pen, insert);
}

void writeAscii(TerminalBuffer &b, std::string_view text, const TerminalPen &pen = defaultPen)
{
    for (const char c : text)
        b.write(char32_t(c), 1, pen, false);
}

std::string rowText(const TerminalLine &line, const TerminalBuffer &b)
{
    return test::lineText(line, b);
}

using test::screenRow;

/// Numbers the screen's lines from `first` (line i reads its number).
void numberLines(TerminalBuffer &b, int first = 0)
{
    for (int row = 0; row < b.rows(); ++row) {
        b.moveCursor(row, 0);
        writeAscii(b, std::to_string(first + row));
    }
}

// One run and the state it must leave. Lines and scrollback entries that are not listed are not
// compared, so a case names those that would show a mistake; check is for what text cannot show,
// such as colours.
struct BufferCase {
    const char *name;
    int cols;
    int rows;
    bool allowScrollback;
    int maxScrollback;
    std::function<void(TerminalBuffer &)> run;
    /// Expected text of some screen lines, by row.
    std::vector<std::pair<int, std::string>> lines;
    int cursorRow;
    int cursorCol;
    bool pendingWrap;
    int scrollbackCount;
    /// Expected text of some scrollback lines, by index.
    std::vector<std::pair<int, std::string>> scrollback = {};
    std::function<void(const TerminalBuffer &)> check = {};
};

const std::string eighty(80, 'a');

const std::vector<BufferCase> &bufferCases()
{
    // Built on the first call, when the constants above that the closures use are already in
    // place.
    static const std::vector<BufferCase> cases = {
        {"80 narrow characters leave the wrap pending", 80, 24, true, 5000,
         [](TerminalBuffer &b) { writeAscii(b, eighty); },
         {{0, eighty}, {1, ""}}, 0, 79, true, 0},
        {"the 81st character wraps", 80, 24, true, 5000,
         [](TerminalBuffer &b) { writeAscii(b, eighty + "b"); },
         {{0, eighty + "/"}, {1, "b"}}, 1, 1, false, 0},
        {"the 81st character on the region's bottom scrolls", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.moveCursor(23, 0);
             writeAscii(b, eighty + "b");
         },
         {{0, "1"}, {22, eighty + "/"}, {23, "b"}}, 23, 1, false, 1, {{0, "0"}}},
        {"wide character in the last column moves on", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             b.moveCursor(0, 79);
             writeText(b, U"中", redPen);
         },
         {{0, "/"}, {1, "中+"}}, 1, 2, false, 0, {},
         [](const TerminalBuffer &b) {
             // The blank left behind takes the whole pen, colours and attributes, so a coloured
             // stretch of text has no gap at the line's end.
             const TerminalCell *left = b.cell(0, 79);
             EXPECT_EQ(left->scalar, U' ');
             EXPECT_FALSE(left->isWideTrailer);
             EXPECT_EQ(left->bg, redPen.bg);
             EXPECT_EQ(left->fg, redPen.fg);
             EXPECT_EQ(left->attrs(), redPen.attrs);
             EXPECT_TRUE(b.cell(1, 1)->isWideTrailer);
         }},
        {"wide character in column 78 fills the line", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             // Columns 78 and 79 are just enough. The cursor rests on 79 with the wrap pending, as
             // after a narrow character in the last column.
             b.moveCursor(0, 78);
             writeText(b, U"中");
         },
         {{0, std::string(78, ' ') + "中+"}}, 0, 79, true, 0},
        {"wide character after a pending wrap", 80, 24, true, 5000,
         [](TerminalBuffer &b) { writeText(b, std::u32string(80, U'x') + U"中"); },
         {{0, std::string(80, 'x') + "/"}, {1, "中+"}}, 1, 2, false, 0},
        {"wide character on a one-column screen", 1, 3, true, 5000,
         [](TerminalBuffer &b) { writeText(b, U"中"); },
         {{0, "/"}, {1, "中"}}, 1, 0, true, 0},
        {"overwriting half of a wide character leaves the other half", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             // The "x" lands on the second half. The first cell keeps its character but has no
             // trailer any more, which is why the text reads without "+".
             writeText(b, U"中");
             b.moveCursor(0, 1);
             writeAscii(b, "x");
         },
         {{0, "中x"}}, 0, 2, false, 0},
        {"insert mode shifts the line", 10, 2, true, 5000,
         [](TerminalBuffer &b) {
             // Each insertion pushes cells off the right edge: "X" gives abXcdefghi, and the wide
             // character shifts by two and drops "h" and "i". Moving the cursor first also ends
             // the pending wrap left by the tenth letter, without which "X" would go to the next
             // line.
             writeAscii(b, "abcdefghij");
             b.moveCursor(0, 2);
             writeText(b, U"X中", defaultPen, true);
         },
         {{0, "abX中+cdefg"}}, 0, 5, false, 0},
        {"scrolling from line 0 feeds the scrollback", 10, 5, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.scrollUp(2, defaultPen);
         },
         {{0, "2"}, {2, "4"}, {3, ""}, {4, ""}}, 4, 1, false, 2, {{0, "0"}, {1, "1"}}},
        {"a region from line 0 to 2 feeds the scrollback too", 10, 5, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.setScrollRegion(0, 2);
             b.scrollUp(1, defaultPen);
         },
         {{0, "1"}, {1, "2"}, {2, ""}, {3, "3"}}, 4, 1, false, 1, {{0, "0"}}},
        {"scrolling from line 5 discards", 10, 10, true, 5000,
         [](TerminalBuffer &b) {
             // A region that begins further down loses its top line for good: "5" is on neither
             // the screen nor the scrollback.
             numberLines(b);
             b.setScrollRegion(5, 9);
             b.scrollUp(1, defaultPen);
         },
         {{4, "4"}, {5, "6"}, {8, "9"}, {9, ""}}, 9, 1, false, 0},
        {"the alternate screen keeps no scrollback", 10, 5, false, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.scrollUp(3, defaultPen);
             b.resize(10, 2, defaultPen);
         },
         {{0, ""}, {1, ""}}, 1, 1, false, 0},
        {"scrolling more than the region blanks it", 10, 5, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.setScrollRegion(1, 3);
             b.scrollUp(99, defaultPen);
         },
         {{0, "0"}, {1, ""}, {3, ""}, {4, "4"}}, 4, 1, false, 0},
        {"scrolling down", 10, 5, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.setScrollRegion(1, 3);
             b.scrollDown(1, defaultPen);
         },
         {{0, "0"}, {1, ""}, {2, "1"}, {3, "2"}, {4, "4"}}, 4, 1, false, 0},
        {"zero and negative counts scroll nothing", 10, 3, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.scrollUp(0, defaultPen);
             b.scrollUp(-5, defaultPen);
             b.scrollDown(-1, defaultPen);
         },
         {{0, "0"}, {2, "2"}}, 2, 1, false, 0},
        {"5030 line feeds keep the newest 5000 lines", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             // A line feed keeps the column, so the cursor ends at 4, behind "5029". Counting
             // pushes from 0, push k holds the number k - 23: the first one kept, push 30, is "7",
             // and the last, push 5029, is "5006".
             b.moveCursor(23, 0);
             for (int i = 0; i < 5030; ++i) {
                 b.moveCursor(23, 0);
                 writeAscii(b, std::to_string(i));
                 b.lineFeed(defaultPen);
             }
         },
         {{22, "5029"}, {23, ""}}, 23, 4, false, 5000,
         // 23 blank lines left first, then the numbered ones; 30 dropped from the front.
         {{0, "7"}, {4999, "5006"}},
         [](const TerminalBuffer &b) { EXPECT_EQ(b.droppedLineCount(), 30u); }},
        {"80 to 40 to 80 columns", 80, 3, true, 5000,
         [](TerminalBuffer &b) {
             writeAscii(b, eighty);
             b.lineFeed(defaultPen);
             b.lineFeed(defaultPen);
             b.lineFeed(defaultPen); // the first line is now in the scrollback
             // Narrowing cuts the lines at 40 and does not reflow them, so the second half of the
             // a's is gone when the width comes back. It makes no new cells either, and so this
             // pen's colour shows nowhere; the next call's colour fills columns 40 to 79.
             b.resize(40, 3, penOn(TerminalColor::indexed(1)));
             b.resize(80, 3, penOn(TerminalColor::rgb(1, 2, 3)));
         },
         {{0, ""}, {2, ""}}, 2, 39, false, 1, {{0, std::string(40, 'a')}},
         [](const TerminalBuffer &b) {
             for (int row = 0; row < 3; ++row) {
                 EXPECT_EQ(b.cell(row, 39)->bg, TerminalColor::defaultColor());
                 for (int col = 40; col < 80; ++col)
                     ASSERT_EQ(b.cell(row, col)->bg, TerminalColor::rgb(1, 2, 3)) << row;
             }
             // Scrollback lines change width together with the screen and take the same background
             // in their new cells.
             EXPECT_EQ(b.scrollbackLine(0).cells[79].bg, TerminalColor::rgb(1, 2, 3));
         }},
        {"24 to 20 rows with the cursor on line 23", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             // The cursor's line has to fit into 20 rows, so 23 - 19 = 4 lines leave at the top
             // into the scrollback and the cursor goes up with its text.
             numberLines(b);
             b.moveCursor(23, 5);
             b.resize(80, 20, defaultPen);
         },
         {{0, "4"}, {19, "23"}}, 19, 5, false, 4, {{0, "0"}, {3, "3"}}},
        // The lines below the cursor give way; those above it stay.
        {"24 to 20 rows with the cursor on line 2", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.moveCursor(2, 5);
             b.resize(80, 20, defaultPen);
         },
         {{0, "0"}, {19, "19"}}, 2, 5, false, 0},
        {"24 to 8 rows with a greeting and the prompt on top", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             writeAscii(b, "hello");
             b.moveCursor(1, 0);
             writeAscii(b, "$ ");
             b.resize(80, 8, defaultPen);
         },
         {{0, "hello"}, {1, "$"}, {7, ""}}, 1, 2, false, 0},
        {"lines below the cursor go before the lines above it", 10, 6, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.moveCursor(5, 0);
             b.eraseInLine(2, defaultPen);
             b.moveCursor(4, 0);
             b.eraseInLine(2, defaultPen);
             b.moveCursor(3, 1);
             b.resize(10, 3, defaultPen);
         },
         {{0, "1"}, {2, "3"}}, 2, 1, false, 1, {{0, "0"}}},
        {"taller screen gains blank lines at the bottom", 10, 2, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.scrollUp(1, defaultPen);
             b.resize(10, 4, penOn(TerminalColor::indexed(2)));
         },
         {{0, "1"}, {1, ""}, {3, ""}}, 1, 1, false, 1, {},
         [](const TerminalBuffer &b) {
             EXPECT_EQ(b.cell(3, 0)->bg, TerminalColor::indexed(2));
             // The region covered the whole screen before and must cover it after, or the new
             // lines would not scroll.
             EXPECT_EQ(b.scrollBottom(), 3);
         }},
        {"resizing to 0 gives 1", 80, 24, true, 5000,
         [](TerminalBuffer &b) {
             // The cursor at column 3 is brought into the single cell that is left, and no wrap is
             // pending there.
             writeAscii(b, "abc");
             b.resize(0, 0, defaultPen);
         },
         {{0, "a"}}, 0, 0, false, 0},
        {"erase mode 2 keeps the cursor", 10, 3, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.scrollUp(1, defaultPen);
             b.moveCursor(1, 4);
             b.eraseInDisplay(2, penOn(TerminalColor::indexed(3)));
         },
         {{0, ""}, {1, ""}, {2, ""}}, 1, 4, false, 1, {},
         [](const TerminalBuffer &b) { EXPECT_EQ(b.cell(2, 9)->bg, TerminalColor::indexed(3)); }},
        {"erase mode 3 empties only the scrollback", 10, 3, true, 5000,
         [](TerminalBuffer &b) {
             // The two lines that are erased count as dropped, just like lines pushed out by the
             // limit. The screen is numbered again from 10 to show that it is not touched.
             numberLines(b);
             b.scrollUp(2, defaultPen);
             numberLines(b, 10);
             b.eraseInDisplay(3, defaultPen);
         },
         {{0, "10"}, {2, "12"}}, 2, 2, false, 0, {},
         [](const TerminalBuffer &b) { EXPECT_EQ(b.droppedLineCount(), 2u); }},
        {"erase below and above", 10, 3, true, 5000,
         [](TerminalBuffer &b) {
             for (int row = 0; row < 3; ++row) {
                 b.moveCursor(row, 0);
                 writeAscii(b, "abcdef");
             }
             b.moveCursor(1, 2);
             b.eraseInDisplay(0, defaultPen);
             b.moveCursor(1, 0);
             b.eraseInDisplay(1, defaultPen);
         },
         {{0, ""}, {1, " b"}, {2, ""}}, 1, 0, false, 0},
        {"erase in line modes", 10, 3, true, 5000,
         [](TerminalBuffer &b) {
             for (int row = 0; row < 3; ++row) {
                 b.moveCursor(row, 0);
                 writeAscii(b, "abcdef");
                 b.moveCursor(row, 2);
                 // The row doubles as the mode, with the cursor at column 2: mode 0 erases from
                 // there to the end, mode 1 from the start up to and including it, mode 2 the
                 // whole line.
                 b.eraseInLine(row, defaultPen);
             }
             writeAscii(b, "01234567"); // wrap pending on line 2
             // An unknown mode changes nothing, and the wrap left pending by the eight digits in
             // columns 2 to 9 stays pending.
             b.eraseInLine(7, defaultPen);
         },
         {{0, "ab"}, {1, "   def"}, {2, "  01234567"}}, 2, 9, false, 0},
        {"insertBlanks takes the whole pen, eraseChars only its background", 10, 2, true, 5000,
         [](TerminalBuffer &b) {
             // The two blanks push "i" and "j" out and give "a  bcdefgh". Column 6 then holds "e",
             // so erasing two cells takes "e" and "f" without moving "g" and "h".
             writeAscii(b, "abcdefghij");
             b.insertBlanks(0, 1, 2, redPen);
             b.moveCursor(0, 6);
             b.eraseChars(2, redPen);
         },
         {{0, "a  bcd  gh"}}, 0, 6, false, 0, {},
         [](const TerminalBuffer &b) {
             EXPECT_EQ(*b.cell(0, 1), TerminalCell::drawn(U' ', redPen));
             EXPECT_EQ(*b.cell(0, 6), TerminalCell::blank(redPen.bg));
             EXPECT_EQ(b.cell(0, 6)->fg, TerminalColor::defaultColor());
         }},
        {"insertBlanks past the end does nothing", 10, 2, true, 5000,
         [](TerminalBuffer &b) {
             // The first three calls name a cell outside the 10 by 2 grid and are ignored. The
             // last one starts inside, so its count is cut to the nine cells from column 1 on,
             // which leaves "a".
             writeAscii(b, "abc");
             b.insertBlanks(0, 10, 2, redPen);
             b.insertBlanks(0, -1, 2, redPen);
             b.insertBlanks(5, 0, 2, redPen);
             b.insertBlanks(0, 1, 999, redPen);
         },
         {{0, "a"}}, 0, 3, false, 0},
        {"deleteChars past the end refills with blanks", 10, 2, true, 5000,
         [](TerminalBuffer &b) {
             // The count is cut to the eight cells from the cursor on, and the blanks that come in
             // on the right carry the pen's background.
             writeAscii(b, "abcdef");
             b.moveCursor(0, 2);
             b.deleteChars(100, penOn(TerminalColor::indexed(5)));
         },
         {{0, "ab"}}, 0, 2, false, 0, {},
         [](const TerminalBuffer &b) { EXPECT_EQ(b.cell(0, 9)->bg, TerminalColor::indexed(5)); }},
        {"deleteChars inside the line", 10, 2, true, 5000,
         [](TerminalBuffer &b) {
             writeAscii(b, "abcdef");
             b.moveCursor(0, 1);
             b.deleteChars(2, defaultPen);
             b.deleteChars(0, defaultPen);
         },
         {{0, "adef"}}, 0, 1, false, 0},
        {"insertLines below the region does nothing", 10, 6, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.setScrollRegion(0, 3);
             b.moveCursor(5, 1);
             b.insertLines(1, defaultPen);
             b.deleteLines(1, defaultPen);
         },
         {{0, "0"}, {4, "4"}, {5, "5"}}, 5, 1, false, 0},
        {"insertLines and deleteLines inside the region", 10, 6, true, 5000,
         [](TerminalBuffer &b) {
             numberLines(b);
             b.setScrollRegion(1, 4);
             b.moveCursor(2, 1);
             b.insertLines(1, defaultPen);
             b.moveCursor(1, 1);
             b.deleteLines(2, defaultPen);
         },
         {{0, "0"}, {1, "2"}, {2, "3"}, {3, ""}, {4, ""}, {5, "5"}}, 1, 0, false, 0},
        {"moving the cursor is clamped to the screen", 10, 5, true, 5000,
         [](TerminalBuffer &b) {
             b.setScrollRegion(1, 2);
             // The largest steps must not overflow when added to the position. The cursor starts
             // above the region, and the move goes on to the screen's last line, not to the
             // region's bottom at 2.
             b.moveCursorBy(2147483647, -2147483647);
             writeAscii(b, "x");
             b.moveCursor(-4, 99);
         },
         {{4, "x"}}, 0, 9, false, 0},
        {"a line feed below the region stops at the last line", 10, 5, true, 5000,
         [](TerminalBuffer &b) {
             b.setScrollRegion(0, 2);
             b.moveCursor(4, 0);
             writeAscii(b, "z");
             b.lineFeed(defaultPen);
         },
         {{4, "z"}}, 4, 1, false, 0},
    };
    return cases;
}

TEST(TerminalBufferTest, OperationsGiveTheirGrid)
{
    for (const BufferCase &c : bufferCases()) {
        SCOPED_TRACE(c.name);
        TerminalBuffer b(c.cols, c.rows, c.allowScrollback, c.maxScrollback);
        c.run(b);
        // Asked before the text is compared: the buffer checks its own rules and gives a
        // description of the one that is broken, which explains more than a wrong line would.
        EXPECT_EQ(b.invariantViolation(), QString());
        for (const auto &[row, text] : c.lines)
            EXPECT_EQ(screenRow(b, row), text) << "line " << row;
        EXPECT_EQ(b.cursorRow(), c.cursorRow);
        EXPECT_EQ(b.cursorCol(), c.cursorCol);
        EXPECT_EQ(b.pendingWrap(), c.pendingWrap);
        EXPECT_EQ(b.scrollbackCount(), c.scrollbackCount);
        for (const auto &[index, text] : c.scrollback)
            EXPECT_EQ(rowText(b.scrollbackLine(index), b), text) << "scrollback " << index;
        if (c.check)
            c.check(b);
    }
}

TEST(TerminalBufferTest, NewBufferIsBlankWithTheWholeScreenAsRegion)
{
    // Sizes below 1 become 1, so there is a cell for the cursor in any buffer.
    TerminalBuffer b(0, -3, true, 5000);
    EXPECT_EQ(b.cols(), 1);
    EXPECT_EQ(b.rows(), 1);
    TerminalBuffer big(80, 24, false, 5000);
    EXPECT_EQ(big.invariantViolation(), QString());
    EXPECT_EQ(big.scrollTop(), 0);
    EXPECT_EQ(big.scrollBottom(), 23);
    EXPECT_EQ(big.saved(), TerminalBuffer::SavedCursor());
    EXPECT_EQ(*big.cell(23, 79), TerminalCell::blank(TerminalColor::defaultColor()));
    // Outside the grid cell() gives a null pointer and line() a line without cells, so a caller
    // has to check before it reads.
    EXPECT_EQ(big.cell(24, 0), nullptr);
    EXPECT_EQ(big.cell(0, -1), nullptr);
    EXPECT_TRUE(big.line(24).cells.empty());
}

TEST(TerminalBufferTest, ScrollbackLimitDropsTheOldestAndCountsThem)
{
    TerminalBuffer b(4, 2, true, 3);
    // Seven lines, "aa" to "gg", against a limit of three: the first four are dropped and counted,
    // and index 0 is the oldest one kept, "ee".
    for (int i = 0; i < 7; ++i) {
        TerminalLine line;
        // Two cells on a screen of four columns, so the buffer has to pad the line when it takes
        // it in.
        line.cells.assign(2, TerminalCell::drawn(char32_t('a' + i), defaultPen));
        b.pushScrollback(line);
    }
    ASSERT_EQ(b.scrollbackCount(), 3);
    EXPECT_EQ(rowText(b.scrollbackLine(0), b), "ee");
    EXPECT_EQ(rowText(b.scrollbackLine(2), b), "gg");
    EXPECT_EQ(b.scrollbackLine(0).cells.size(), 4u) << "kept lines are as wide as the screen";
    EXPECT_EQ(b.droppedLineCount(), 4u);
    EXPECT_TRUE(b.scrollbackLine(3).cells.empty());

    // With a limit of 0 a scrolled line is dropped at once, yet it still counts as dropped.
    TerminalBuffer none(4, 2, true, 0);
    none.scrollUp(1, defaultPen);
    EXPECT_EQ(none.scrollbackCount(), 0);
    EXPECT_EQ(none.droppedLineCount(), 1u);
}

TEST(TerminalBufferTest, AttachedScalarsBelongToTheirCell)
{
    TerminalBuffer b(10, 2, true, 5000);
    writeAscii(b, "ee");
    b.attachScalar(0, 0, U'\u0301');
    b.attachScalar(0, 1, U'\u0301');
    EXPECT_EQ(b.text(*b.cell(0, 0)), QString::fromUtf8("e\u0301"));
    // Cells are compared by what they hold, so equal sequences must end up with equal cells, even
    // when they were attached one after the other.
    EXPECT_EQ(*b.cell(0, 0), *b.cell(0, 1)) << "same text, same cell";
    b.attachScalar(0, 1, U'\u0302');
    EXPECT_EQ(b.text(*b.cell(0, 1)), QString::fromUtf8("e\u0301\u0302"));
    EXPECT_NE(*b.cell(0, 0), *b.cell(0, 1));
    // Column 10 and row -1 are outside the grid; such a mark is ignored and does not go to a
    // neighbour.
    b.attachScalar(0, 10, U'\u0301');
    b.attachScalar(-1, 0, U'\u0301');

    // A stream of marks on one cell stops growing it.
    for (int i = 0; i < 1000; ++i)
        b.attachScalar(1, 0, U'\u0301');
    // The mark takes one UTF-16 unit, so the size of the text is the number of scalars here. The
    // limit bounds what a stream of marks can make one cell cost.
    EXPECT_EQ(b.text(*b.cell(1, 0)).size(), TerminalBuffer::maxScalarsPerCell);

    // A single mark is held by its cell: however many distinct ones, the table stays as it is.
    const std::size_t entries = b.scalarTable().size();
    for (int i = 0; i < 20000; ++i) {
        b.moveCursor(0, 6);
        writeAscii(b, "y");
        // The marks run up to 0x10000 + 19999 = 0x14E1F, the one the last round leaves in the
        // cell. Being beyond U+FFFF they also show that a mark is kept whole.
        b.attachScalar(0, 6, char32_t(0x10000 + i));
    }
    EXPECT_EQ(b.scalarTable().size(), entries);
    EXPECT_EQ(b.text(*b.cell(0, 6)), QStringLiteral("y") + QString::fromUcs4(U"\U00014E1F", 1));

    // Many distinct sequences overwritten again: the table forgets the unused ones and the
    // cells still showing one keep their text.
    for (int i = 0; i < 20000; ++i) {
        // Here each cell gets two marks, which the cell cannot hold by itself, so each round makes
        // a new sequence for the table and leaves the former one unused.
        b.moveCursor(0, 5);
        writeAscii(b, "x");
        b.attachScalar(0, 5, U'\u0301');
        b.attachScalar(0, 5, char32_t(0x10000 + i));
    }
    // 20000 sequences went through the table, so it must have been cleared of unused ones on the
    // way. The checks below make sure that this did not change the text of cells that still refer
    // to it.
    EXPECT_LT(b.scalarTable().size(), 10000u);
    EXPECT_EQ(b.text(*b.cell(0, 0)), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(b.text(*b.cell(0, 1)), QString::fromUtf8("e\u0301\u0302"));
    EXPECT_EQ(b.text(*b.cell(0, 5)), QStringLiteral("x\u0301") + QString::fromUcs4(U"\U00014E1F", 1));
    EXPECT_EQ(b.text(*b.cell(1, 0)).size(), TerminalBuffer::maxScalarsPerCell);
}

TEST(TerminalBufferTest, DirectWritesAreClampedIntoTheGrid)
{
    TerminalBuffer b(10, 5, true, 5000);
    b.setCursorPosition(99, -3);
    EXPECT_EQ(b.cursorRow(), 4);
    EXPECT_EQ(b.cursorCol(), 0);
    // The bottom lies above the top, so it is raised to it: a region has at least one line.
    b.setScrollRegion(3, 1);
    EXPECT_EQ(b.scrollTop(), 3);
    EXPECT_EQ(b.scrollBottom(), 3);
    TerminalLine longLine;
    // A line of 30 cells is cut to the ten of the screen, the one for row 7 is ignored, and the
    // empty one is filled up with blanks, so rows keep the grid's width.
    longLine.cells.assign(30, TerminalCell::drawn(U'q', defaultPen));
    b.setLine(1, longLine);
    b.setLine(7, longLine);
    b.setLine(2, TerminalLine());
    EXPECT_EQ(screenRow(b, 1), "qqqqqqqqqq");
    EXPECT_EQ(screenRow(b, 2), "");
    EXPECT_EQ(b.invariantViolation(), QString());
}

} // namespace
} // namespace wf

namespace wf {
namespace {

TEST(TerminalBufferTest, RunsOfNarrowCharactersWriteAsOneByOne)
{
    // A fixed seed and plain remainders, without the standard distributions, whose results differ
    // between libraries: a failing round can be repeated anywhere.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        const int cols = 1 + int(random() % 12);
        const int rows = 1 + int(random() % 5);
        // Up to 59 characters meet grids as small as one cell, so the text wraps and scrolls
        // often, and a limit of seven lines makes the scrollback drop some as well.
        TerminalBuffer one(cols, rows, true, 7);
        TerminalBuffer run(cols, rows, true, 7);
        // The bottom is drawn from the top downwards, so the region is valid; the cursor may still
        // be above, inside or below it, as each wraps differently at the region's edge.
        const int top = int(random() % rows);
        const int bottom = top + int(random() % (rows - top));
        const int row = int(random() % rows);
        const int col = int(random() % cols);
        const bool pending = random() % 2;
        for (TerminalBuffer *b : {&one, &run}) {
            b->setScrollRegion(top, bottom);
            b->setCursorPosition(row, col);
            b->setPendingWrap(pending);
        }
        std::string text;
        for (unsigned i = random() % 60; i > 0; --i)
            text += char('a' + random() % 26);
        const TerminalPen pen{TerminalColor::indexed(quint8(random())), TerminalColor(), {}};
        for (const char c : text)
            one.write(char32_t(c), 1, pen, false);
        run.writeRun(std::span<const quint8>(reinterpret_cast<const quint8 *>(text.data()), text.size()), pen);
        SCOPED_TRACE("round " + std::to_string(round));
        // Lines are compared as lines and not as text, so that more than the letters has to agree.
        for (int r = 0; r < rows; ++r)
            ASSERT_EQ(run.line(r), one.line(r)) << "line " << r;
        ASSERT_EQ(run.cursorRow(), one.cursorRow());
        ASSERT_EQ(run.cursorCol(), one.cursorCol());
        ASSERT_EQ(run.pendingWrap(), one.pendingWrap());
        // Equal counts first, since the loop below uses one buffer's count to index both.
        ASSERT_EQ(run.scrollbackCount(), one.scrollbackCount());
        for (int i = 0; i < one.scrollbackCount(); ++i)
            ASSERT_EQ(run.scrollbackLine(i), one.scrollbackLine(i));
    }
}

} // namespace
} // namespace wf

namespace wf {
namespace {

// The screen's lines against a list of their labels, through whole-screen scrolls (which turn
// the buffer's ring), scrolls of regions, line insertions and deletions and height changes in
// any order, so that every operation meets the ring turned to any line.
TEST(TerminalBufferTest, ScreenLinesKeepTheirOrderThroughScrollsRegionsAndResizes)
{
    std::mt19937 random(316);
    // A number from 0 to n - 1. n must be above 0, which holds for the calls here, as top is below
    // rows.
    auto below = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 60; ++round) {
        int rows = 1 + below(8);
        constexpr int keep = 6;
        TerminalBuffer b(6, rows, true, keep);
        // The model: one string for each line, empty for a blank one. Each step changes it by
        // plain list operations next to the buffer.
        std::vector<std::string> screen(static_cast<std::size_t>(rows));
        std::vector<std::string> scrollback;
        int label = 0;
        auto toScrollback = [&](const std::string &line) {
            // The same limit as the buffer's: the newest six lines are kept and the oldest goes
            // first.
            scrollback.push_back(line);
            if (scrollback.size() > std::size_t(keep))
                scrollback.erase(scrollback.begin());
        };
        auto blanks = [](int n) { return std::vector<std::string>(std::size_t(n)); };
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE("round " + std::to_string(round) + " step " + std::to_string(step));
            // Label some blank lines, so that every line can be told apart.
            for (int row = 0; row < rows; ++row) {
                if (screen[std::size_t(row)].empty() && below(2)) {
                    // At most five digits on a screen six columns wide, so a label cannot fill its
                    // line or leave a wrap pending.
                    const std::string text = std::to_string(label++ % 100000);
                    b.moveCursor(row, 0);
                    writeAscii(b, text);
                    screen[std::size_t(row)] = text;
                }
            }
            // Half the steps take the whole screen, which turns the ring; the others then work on
            // a part of it while it is turned.
            const bool whole = below(2) == 0;
            const int top = whole ? 0 : below(rows);
            const int bottom = whole ? rows - 1 : top + below(rows - top);
            b.setScrollRegion(top, bottom);
            // The count may exceed the region. The buffer gets it as it is, while the model uses
            // n, cut to the region's height.
            const int count = 1 + below(rows + 1);
            const int n = std::min(count, bottom - top + 1);
            const auto first = screen.begin() + top;
            const auto last = screen.begin() + bottom + 1;
            switch (below(5)) {
            case 0:
                b.scrollUp(count, defaultPen);
                if (top == 0) {
                    for (int i = 0; i < n; ++i)
                        toScrollback(screen[std::size_t(i)]);
                }
                screen.erase(first, first + n);
                // The position is worked out again from begin(), since erasing made the older
                // iterators invalid, and n less because the list is shorter now. With region 1 to
                // 3 and n = 1 the blank goes in at index 3, the region's last line.
                screen.insert(screen.begin() + bottom + 1 - n, std::size_t(n), std::string());
                break;
            case 1:
                b.scrollDown(count, defaultPen);
                // The other way round: the region's last n lines go and blanks come in at its top.
                // Lines below the region are back in their places once both steps are done.
                screen.erase(last - n, last);
                screen.insert(screen.begin() + top, std::size_t(n), std::string());
                break;
            case 2:
            case 3: {
                const int row = below(rows);
                b.moveCursor(row, 3);
                const bool inserting = below(2) == 0;
                if (inserting)
                    b.insertLines(count, defaultPen);
                else
                    b.deleteLines(count, defaultPen);
                // With the cursor outside the region neither call has an effect, so the model
                // stays as it is.
                if (row < top || row > bottom)
                    break;
                const int moved = std::min(count, bottom - row + 1);
                const auto at = screen.begin() + row;
                if (inserting) {
                    screen.erase(screen.begin() + bottom + 1 - moved, screen.begin() + bottom + 1);
                    screen.insert(screen.begin() + row, std::size_t(moved), std::string());
                } else {
                    screen.erase(at, at + moved);
                    screen.insert(screen.begin() + bottom + 1 - moved, std::size_t(moved), std::string());
                }
                break;
            }
            case 4: {
                const int newRows = 1 + below(8);
                const int cursor = below(rows);
                b.moveCursor(cursor, 0);
                b.resize(6, newRows, defaultPen);
                if (newRows < rows) {
                    const int off = std::max(0, cursor - (newRows - 1));
                    for (int i = 0; i < off; ++i)
                        toScrollback(screen[std::size_t(i)]);
                    screen.erase(screen.begin(), screen.begin() + off);
                    // This can only shorten the list: off is at most rows - newRows, so newRows
                    // lines or more are left.
                    screen.resize(std::size_t(newRows));
                } else {
                    // An unchanged height comes here too and adds no lines.
                    const std::vector<std::string> more = blanks(newRows - rows);
                    screen.insert(screen.end(), more.begin(), more.end());
                }
                rows = newRows;
                break;
            }
            }
            // Compared after each step, so that a failure names the operation that caused it and
            // not a later one.
            ASSERT_EQ(b.invariantViolation(), QString());
            for (int row = 0; row < rows; ++row)
                ASSERT_EQ(screenRow(b, row), screen[std::size_t(row)]) << "line " << row;
            ASSERT_EQ(b.scrollbackCount(), int(scrollback.size()));
            for (int i = 0; i < b.scrollbackCount(); ++i)
                ASSERT_EQ(rowText(b.scrollbackLine(i), b), scrollback[std::size_t(i)]) << "scrollback " << i;
        }
    }
}

} // namespace
} // namespace wf
