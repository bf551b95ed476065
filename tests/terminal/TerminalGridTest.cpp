/*
 * Exercises the free functions that turn a terminal buffer into what is drawn, selected and
 * pasted. Tables of cases pin the geometry, colours, text runs, selection and paste text.
 * Buffer-level tests go through Fed, which builds an emulator, feeds it bytes as a program would
 * print them, and hands out the resulting screen. Selection points count lines from the oldest
 * scrollback line, so the last test follows a point while old lines are dropped.
 */
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalGrid.h"
#include "terminal/TerminalTheme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wf {
namespace {

using TerminalGrid::Run;

// The theme is built from the first entry of TerminalThemeSpec::all() on the first call, and later
// calls return the same object. Expected colours are read from this theme as well, so no colour
// value is written into the tests.
const TerminalTheme &oneDark()
{
    static const TerminalTheme theme(TerminalThemeSpec::all().front());
    return theme;
}

TEST(TerminalGrid, GeometryKeepsAtLeastOneCellAndTheTopLineAtZero)
{
    struct Case {
        double width, height, cellWidth, cellHeight;
        int cols, rows;
    };
    // The 24 and 16 are the padding, taken off before dividing: (624 - 24) / 7.5 gives 80 columns
    // and (424 - 16) / 17 gives 24 rows. With 0.01 less in each direction the last cell no longer
    // fits whole and is not counted.
    const Case cases[] = {
        {24 + 80 * 7.5, 16 + 24 * 17, 7.5, 17, 80, 24},
        {24 + 80 * 7.5 - 0.01, 16 + 24 * 17 - 0.01, 7.5, 17, 79, 23},
        // Narrower than the padding and one cell, or even than the padding alone.
        {24 + 7.4, 16 + 16, 7.5, 17, 1, 1},
        {10, 5, 7.5, 17, 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TerminalGrid::visibleColumns(c.width, c.cellWidth), c.cols) << c.width;
        EXPECT_EQ(TerminalGrid::visibleRows(c.height, c.cellHeight), c.rows) << c.height;
    }
    // The top line is the total less the rows less the lines scrolled back: 124 - 24 - 30 = 70.
    // Scrolling too far, or having fewer lines than rows, would make it negative, so it stops at
    // 0.
    EXPECT_EQ(TerminalGrid::topLine(124, 24, 0), 100);
    EXPECT_EQ(TerminalGrid::topLine(124, 24, 30), 70);
    EXPECT_EQ(TerminalGrid::topLine(124, 24, 500), 0);
    EXPECT_EQ(TerminalGrid::topLine(10, 24, 0), 0);
}

TEST(TerminalGrid, ColoursFollowBoldInverseAndDim)
{
    const TerminalTheme &theme = oneDark();
    const auto red = TerminalColor::indexed(1);
    // Bold moves a colour from the first eight to its bright partner, 1 + 8 = 9. Index 9 is bright
    // already and an RGB colour has no partner, so both stay as they are.
    EXPECT_EQ(TerminalGrid::textColor(red, true, theme), theme.palette[9]);
    EXPECT_EQ(TerminalGrid::textColor(red, false, theme), theme.palette[1]);
    EXPECT_EQ(TerminalGrid::textColor(TerminalColor::indexed(9), true, theme), theme.palette[9]);
    EXPECT_EQ(TerminalGrid::textColor(TerminalColor::rgb(10, 20, 30), true, theme), QColor(10, 20, 30));
    EXPECT_EQ(TerminalGrid::textColor({}, false, theme), theme.foreground);
    // A background is never brightened, bold or not, and the default one is not filled.
    TerminalCell cell;
    cell.bg = red;
    cell.setAttrs(CellAttribute::bold);
    EXPECT_EQ(TerminalGrid::cellFill(cell, false, theme), theme.palette[1]);
    EXPECT_EQ(TerminalGrid::cellFill(TerminalCell{}, false, theme), std::nullopt);
    // Inverse with default colours: filled with the foreground, written in the background.
    TerminalCell inverse;
    inverse.setAttrs(CellAttribute::inverse);
    EXPECT_EQ(TerminalGrid::cellFill(inverse, false, theme), theme.foreground);
    EXPECT_EQ(TerminalGrid::runTextColor({}, {}, inverse.attrs(), theme), theme.background);
    // A selected inverse cell shows the selection and keeps its inverse text.
    EXPECT_EQ(TerminalGrid::cellFill(inverse, true, theme), theme.selection);
    // Dim blends 35 % towards the background, except on inverse text.
    const QColor dim = TerminalGrid::runTextColor({}, {}, CellAttribute::dim, theme);
    const auto towards = [&](float from, float to) { return from + (to - from) * 0.35f; };
    // One step of an 8-bit channel is about 0.004, so the tolerance of 0.01 absorbs rounding and
    // still tells a 35 % blend from none.
    EXPECT_NEAR(dim.redF(), towards(theme.foreground.redF(), theme.background.redF()), 0.01);
    EXPECT_NEAR(dim.blueF(), towards(theme.foreground.blueF(), theme.background.blueF()), 0.01);
    EXPECT_EQ(TerminalGrid::runTextColor({}, {}, CellAttributes(CellAttribute::dim) | CellAttribute::inverse, theme),
              theme.background);
    // Separators take the foreground without bold-as-bright.
    EXPECT_EQ(TerminalGrid::shapeColor(red, theme), theme.palette[1]);
}

/// A terminal fed some bytes, for the buffer-level functions.
struct Fed {
    TerminalEmulator emulator;
    Fed(const QByteArray &bytes, int cols = 20, int rows = 4, int scrollback = 100) : emulator(cols, rows, scrollback)
    {
        emulator.feed(bytes);
    }
    const TerminalBuffer &screen() const { return emulator.screen(); }
    qint64 screenLine(int row) const { return screen().scrollbackCount() + row; }
};

// Reduces the runs of one screen row to start column and UTF-8 text, which can be compared and
// printed. The count is the number of visible columns.
std::vector<std::pair<int, std::string>> runsOf(const Fed &fed, int row, int count = 20)
{
    std::vector<std::pair<int, std::string>> result;
    for (const Run &run : TerminalGrid::runs(fed.screen(), fed.screen().line(row), count))
        result.emplace_back(run.col, run.text.toStdString());
    return result;
}

TEST(TerminalGrid, RunsBreakAtBlanksStylesAndShapes)
{
    using Runs = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char *name;
        QByteArray bytes;
        Runs runs;
    };
    // The literals are split where a letter such as b or c follows a hex escape, because the
    // escape would otherwise take it as another digit. The separator fills column 2 without being
    // part of a run, so "cd" starts at 3. A wide character fills two columns but appears once in
    // the text.
    const Case cases[] = {
        {"two blanks", "ab  cd", {{0, "ab"}, {4, "cd"}}},
        {"a command line", "ls -la", {{0, "ls"}, {3, "-la"}}},
        {"a colour change", "ab\x1b[31m" "cd\x1b[1m" "e", {{0, "ab"}, {2, "cd"}, {4, "e"}}},
        {"a wide character once", "a\xe4\xb8\xad" "b", {{0, "a\xe4\xb8\xad" "b"}}},
        {"a separator", "ab\xee\x82\xb0" "cd", {{0, "ab"}, {3, "cd"}}},
        {"U+E0B5 is text", "a\xee\x82\xb5", {{0, "a\xee\x82\xb5"}}},
        {"the clock symbol", "a\xef\xa3\xb0" "b", {{0, "a"}, {2, "b"}}},
    };
    for (const Case &c : cases) {
        const Fed fed(c.bytes);
        EXPECT_EQ(runsOf(fed, 0), c.runs) << c.name;
    }
    // Cells past the visible columns are not drawn.
    EXPECT_EQ(runsOf(Fed("abcdef"), 0, 3), (Runs{{0, "abc"}}));
    // Inverse runs also break where the background changes.
    EXPECT_EQ(runsOf(Fed("\x1b[7m" "ab\x1b[41m" "cd"), 0), (Runs{{0, "ab"}, {2, "cd"}}));
    // Without inverse the background does not affect the colour of the letters, so a change of it
    // leaves one run. With inverse the background is the letters' colour, which is why the case
    // above gives two.
    EXPECT_EQ(runsOf(Fed("ab\x1b[41m" "cd"), 0), (Runs{{0, "abcd"}}));
}

TEST(TerminalGrid, SelectedTextTakesCellsFromStartUpToEnd)
{
    const Fed fed("first line   \r\nsecond\xe4\xb8\xad" "x\r\nthird");
    const qint64 l0 = fed.screenLine(0);
    struct Case {
        const char *name;
        GridPoint from, to;
        std::optional<QString> text;
    };
    // Columns on the second line are 0 to 5 for "second", 6 and 7 for the wide character and 8 for
    // x. A selection from 7 to 9 therefore starts in the wide character's second half and yields
    // just x. The end column is exclusive, blanks at a line's end are dropped, and a selection
    // without any text gives nullopt, not an empty string.
    const Case cases[] = {
        // A drag from column 5 back to column 2 selects columns 2, 3 and 4.
        {"a drag backwards", {l0, 5}, {l0, 2}, QStringLiteral("rst")},
        {"trailing blanks", {l0, 6}, {l0 + 1, 3}, QStringLiteral("line\nsec")},
        {"a wide character once", {l0 + 1, 0}, {l0 + 1, 20}, QStringLiteral("second中x")},
        {"half of a wide character", {l0 + 1, 7}, {l0 + 1, 9}, QStringLiteral("x")},
        // The blank last row still exists; the lines after it add nothing.
        {"past the content", {l0 + 2, 2}, {l0 + 50, 99}, QStringLiteral("ird\n")},
        {"past the last cell", {l0 + 2, 30}, {l0 + 2, 40}, std::nullopt},
        {"equal ends", {l0, 3}, {l0, 3}, std::nullopt},
        {"only blanks", {l0, 10}, {l0, 13}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalGrid::selectedText(fed.screen(), c.from, c.to), c.text) << c.name;
}

TEST(TerminalGrid, SelectAllEndsAtTheLastLineWithText)
{
    EXPECT_EQ(TerminalGrid::selectAllEnd(Fed("").screen()), std::nullopt);
    // The text has scrolled into the scrollback; the screen below is blank.
    const Fed scrolled("old text\r\n\n\n\n\n\n", 20, 4);
    // Six line feeds are more than four rows can take, so the text line must have left the screen.
    // Without this check the test could pass without looking at the scrollback.
    ASSERT_GT(scrolled.screen().scrollbackCount(), 0);
    const std::optional<GridPoint> end = TerminalGrid::selectAllEnd(scrolled.screen());
    ASSERT_TRUE(end);
    // The end column is the full width, one past the last cell, and not the end of the text.
    EXPECT_EQ(end->col, 20);
    EXPECT_EQ(TerminalGrid::selectedText(scrolled.screen(), {0, 0}, *end), QStringLiteral("old text"));
    const Fed onScreen("a\r\nb\r\n", 20, 4);
    EXPECT_EQ(TerminalGrid::selectAllEnd(onScreen.screen()), (GridPoint{1, 20}));
}

TEST(TerminalGrid, PasteTextIsTheTextElseTheFilesAsShellWords)
{
    const auto file = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    struct Case {
        const char *name;
        QString text;
        QList<QUrl> urls;
        std::optional<QString> pasted;
    };
    // Quotes appear as soon as a path holds a character outside the permitted ones. Inside single
    // quotes the shell knows no escape, so an apostrophe closes the quotes, follows as \' and
    // opens them again. Several files are joined by one blank.
    const Case cases[] = {
        {"text wins", QStringLiteral("echo hi"), {file("/tmp/a")}, QStringLiteral("echo hi")},
        {"a plain path", {}, {file("/home/ann/notes.txt")}, QStringLiteral("/home/ann/notes.txt")},
        {"a blank", {}, {file("/tmp/a b")}, QStringLiteral("'/tmp/a b'")},
        {"an apostrophe", {}, {file("/tmp/it's")}, QStringLiteral("'/tmp/it'\\''s'")},
        {"two files", {}, {file("/tmp/a"), file("/tmp/b c")}, QStringLiteral("/tmp/a '/tmp/b c'")},
        {"the allowed marks", {}, {file("/a/x_y-z+1,2:3@4%5.txt")}, QStringLiteral("/a/x_y-z+1,2:3@4%5.txt")},
        {"letters beyond ASCII", {}, {file("/tmp/Grüße")}, QStringLiteral("/tmp/Grüße")},
        {"only another computer's files", {}, {QUrl(QStringLiteral("sftp://host/x"))}, std::nullopt},
        {"nothing", {}, {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TerminalGrid::pasteText(c.text, c.urls), c.pasted) << c.name;
}

TEST(TerminalGrid, AKeptSelectionStaysOnItsTextWhenTheScrollbackDropsLines)
{
    // A scrollback of 50 lines, already full.
    TerminalEmulator emulator(20, 4, 50);
    for (int i = 0; i < 80; ++i)
        emulator.feed("line " + QByteArray::number(i) + "\r\n");
    const TerminalBuffer &screen = emulator.screen();
    // Eighty lines and the cursor's empty line make 81. Four are on the screen and 50 are kept, so
    // 27 have already been dropped and each further line drops one more.
    ASSERT_EQ(screen.scrollbackCount(), 50);
    const GridPoint shownStart{40, 0};
    const GridPoint shownEnd{40, 20};
    const std::optional<QString> before = TerminalGrid::selectedText(screen, shownStart, shownEnd);
    ASSERT_TRUE(before);
    const GridPoint start = TerminalGrid::anchoredPoint(shownStart, screen.droppedLineCount());
    const GridPoint end = TerminalGrid::anchoredPoint(shownEnd, screen.droppedLineCount());
    for (int i = 0; i < 30; ++i)
        emulator.feed("more " + QByteArray::number(i) + "\r\n");
    const GridPoint nowStart = TerminalGrid::shownPoint(start, screen.droppedLineCount());
    const GridPoint nowEnd = TerminalGrid::shownPoint(end, screen.droppedLineCount());
    EXPECT_EQ(nowStart, (GridPoint{10, 0}));
    EXPECT_EQ(TerminalGrid::selectedText(screen, nowStart, nowEnd), before);
    // Another 20 push it out of the scrollback: the point clamps to the first line.
    for (int i = 0; i < 20; ++i)
        emulator.feed("again " + QByteArray::number(i) + "\r\n");
    // Fifty lines have been dropped since the point was anchored, and 40 - 50 would be negative.
    EXPECT_EQ(TerminalGrid::shownPoint(start, screen.droppedLineCount()), (GridPoint{0, 0}));
}

} // namespace
} // namespace wf
