/*
 * Feeds escape sequences and text to a TerminalEmulator and checks the screens, cursor, pen,
 * modes, answers and signals that come out. Most sequences live in one table of cases, which is
 * run twice: a byte at a time against the expected values, then as whole chunks against the
 * byte-wise result. The Terminal fixture joins an emulator to lists that record its callbacks, so
 * a case can be judged after its bytes have gone in. Separate tests cover what the table cannot
 * express: signal counts, resizing between two feeds, directory reports, and two emulators
 * compared with each other.
 */
#include "TerminalScreenText.h"

#include "platform/Paths.h"
#include "terminal/TerminalEmulator.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace wf {
namespace {

using Responses = std::vector<std::string>;

/// An 80 × 24 terminal whose answers are recorded.
struct Terminal {
    // Columns, rows and the primary screen's scrollback limit, in that order.
    TerminalEmulator emulator{80, 24, 5000};
    // In the order they were sent, one entry for each call of onResponse.
    Responses responses;
    std::vector<QUrl> directories;
    int bells = 0;

    // The callbacks hold this object's address, so a Terminal has to stay where it was
    // constructed; a copy's emulator would report into the old object.
    Terminal()
    {
        emulator.onResponse = [this](const QByteArray &bytes) { responses.push_back(bytes.toStdString()); };
        emulator.onBell = [this] { ++bells; };
        emulator.onDirectoryChange = [this](const QUrl &url) { directories.push_back(url); };
    }
    /// Byte by byte, as the worst chunking a shell could give.
    void feed(const std::string &bytes)
    {
        // Splits escape sequences and multi-byte UTF-8 characters across calls, so the emulator
        // has to carry its half-read state from one feed to the next.
        for (const char byte : bytes)
            emulator.feed(QByteArrayView(&byte, 1));
    }
    // The text comes in the notation of screenRow: + follows a wide character and stands for its
    // right half, a closing / marks a row that wrapped into the next, and blanks at the end are
    // left out.
    std::string row(int r) const { return test::screenRow(emulator.screen(), r); }
    int cursorRow() const { return emulator.screen().cursorRow(); }
    int cursorCol() const { return emulator.screen().cursorCol(); }
};

// One stream for a fresh terminal and what it must leave behind. The last two fields have
// defaults, so a case that sends no answer and needs no closer look can stop after the cursor
// column.
struct EmulatorCase {
    const char *name;
    std::string bytes;
    // Pairs of a zero-based row and its expected text. Rows that are not listed are not compared,
    // so an empty list says nothing about the screen.
    std::vector<std::pair<int, std::string>> lines;
    // Zero-based, while the sequences count from 1: "\x1b[5;10H" gives row 4, column 9. In origin
    // mode rows count from the region's top, so with a region starting at row 4, "\x1b[3;7H" gives
    // 4 + 2 = 6, and "\x1b[20d" then gives 4 + 19 = 23, past the region's bottom at row 9.
    int cursorRow;
    // Stays at 79 after a full row of 80, since the wrap waits for the next character; a backspace
    // from there gives 78.
    int cursorCol;
    // Compared as a whole list, so an answer too many fails a case just as a missing one does.
    Responses responses = {};
    // Looks at state the other fields cannot hold, such as pen, modes or single cells; empty when
    // there is none to check.
    std::function<void(const Terminal &)> check = {};
};

// A pen with default colours and just these attributes, for comparing whole pens so that a stray
// colour fails too. With "\x1b[38;2;10;20m" the colour lacks its third value, so no colour is set
// and the 2 counts as an ordinary parameter: the expected pen is dim alone.
TerminalPen penWith(std::initializer_list<CellAttribute> attributes)
{
    TerminalPen pen;
    for (const CellAttribute a : attributes)
        pen.attrs.insert(a);
    return pen;
}

// Some literals are split, as in "\x1b" "8", because a hex escape takes in all the hex digits that
// follow it: "\x1b8" would be read as one number instead of ESC and the digit 8. Before letters
// such as M or H no split is needed.
const std::vector<EmulatorCase> &emulatorCases()
{
    // Built on first use and then shared by the two tests that walk the table. The checks capture
    // nothing and get their terminal as an argument, so one table serves any number of terminals.
    static const std::vector<EmulatorCase> cases = {
        {"cursor report", "\x1b[5;10H\x1b[6n", {}, 4, 9, {"\x1b[5;10R"}},
        {"in origin mode the cursor report counts from the region's top", "\x1b[3;20r\x1b[?6h\x1b[3;10H\x1b[6n", {}, 4, 9,
         {"\x1b[3;10R"}},
        {"device attributes, primary and secondary", "\x1b[c\x1b[0c\x1b[>c\x1b[>0c\x1b[?c\x1b[=c\x1b[>1c", {}, 0, 0,
         {"\x1b[?1;2c", "\x1b[?1;2c", "\x1b[>1;10;0c", "\x1b[>1;10;0c"}},
        {"status report", "\x1b[5n\x1b[7n", {}, 0, 0, {"\x1b[0n"}},
        {"a sequence with another private marker means nothing", "\x1b[>4;1mx\x1b[=5Jy", {{0, "xy"}}, 0, 2, {},
         [](const Terminal &t) {
             // Read as a plain SGR, the 4 and the 1 would have set underline and bold.
             EXPECT_EQ(t.emulator.pen(), TerminalPen());
             EXPECT_EQ(t.emulator.screen().cell(0, 0)->attrs(), CellAttributes());
         }},
        {"256-colour value clamped", "\x1b[38;5;300m", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen().fg, TerminalColor::indexed(255)); }},
        {"24-bit background", "\x1b[48;2;10;20;30m", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen().bg, TerminalColor::rgb(10, 20, 30)); }},
        {"colon forms", "\x1b[38:2:1:2:3m\x1b[48:5:9m", {}, 0, 0, {},
         [](const Terminal &t) {
             EXPECT_EQ(t.emulator.pen().fg, TerminalColor::rgb(1, 2, 3));
             EXPECT_EQ(t.emulator.pen().bg, TerminalColor::indexed(9));
         }},
        {"24-bit colour with too few values", "\x1b[38;2;10;20m", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen(), penWith({CellAttribute::dim})); }},
        {"colour-space field", "\x1b[38:2::10:20:1m", {}, 0, 0, {},
         [](const Terminal &t) {
             // The empty field counts as red 0 and is not skipped, so 10 and 20 become green and
             // blue, and the 1 left over is read as bold.
             EXPECT_EQ(t.emulator.pen().fg, TerminalColor::rgb(0, 10, 20));
             EXPECT_EQ(t.emulator.pen().attrs, CellAttributes(CellAttribute::bold));
         }},
        {"bold and dim removed together", "\x1b[1;2;22m", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen(), TerminalPen()); }},
        {"SGR without parameters resets", "\x1b[31;44;1;3;4;5;7;8;9m\x1b[m", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen(), TerminalPen()); }},
        {"16 colours", "\x1b[33;45m\x1b[91;102m", {}, 0, 0, {},
         [](const Terminal &t) {
             // The bright codes lead to the upper half of the 16 colours: 91 gives 8 + 1 = 9 and
             // 102 gives 8 + 2 = 10. They replace the 3 and 5 that 33 and 45 had set.
             EXPECT_EQ(t.emulator.pen().fg, TerminalColor::indexed(9));
             EXPECT_EQ(t.emulator.pen().bg, TerminalColor::indexed(10));
         }},
        {"default colours and attribute removals", "\x1b[31;41;1;3;4;5;7;8;9m\x1b[39;49;23;24;25;27;28;29m",
         {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen(), penWith({CellAttribute::bold})); }},
        {"alternate screen saves and restores", "\x1b[31mab\x1b[?1049hx\x1b[0m\x1b[?1049l",
         {{0, "ab"}}, 0, 2, {},
         [](const Terminal &t) {
             EXPECT_FALSE(t.emulator.usingAlternate());
             // The pen is saved with the cursor: the reset done on the alternate screen is undone
             // on leaving it, and red is back.
             EXPECT_EQ(t.emulator.pen().fg, TerminalColor::indexed(1));
             // Leaving does not clear the alternate screen; entering does, as the next case shows.
             // That x stands in column 0 although the primary cursor was in column 2 shows that
             // entering also homes the cursor.
             EXPECT_EQ(test::screenRow(t.emulator.alternate(), 0), "x");
             EXPECT_EQ(t.emulator.primary().scrollbackCount(), 0);
         }},
        {"entering the alternate screen clears it", "\x1b[?1049hold\x1b[?1049lp\x1b[?1049h",
         {{0, ""}}, 0, 0, {},
         [](const Terminal &t) {
             EXPECT_TRUE(t.emulator.usingAlternate());
             EXPECT_EQ(test::screenRow(t.emulator.primary(), 0), "p");
             // The first visit saved column 0 and returned to it, p moved the cursor to column 1,
             // and the second entry saved that.
             EXPECT_EQ(t.emulator.savedForAlt().col, 1);
         }},
        {"mode 47 twice clears twice and saves nothing", "\x1b[5;5H\x1b[?47hab\x1b[?47h",
         {{0, ""}}, 0, 0, {},
         [](const Terminal &t) {
             EXPECT_TRUE(t.emulator.usingAlternate());
             // Had mode 47 saved the cursor, row 4 and column 4 would be here instead of the
             // default.
             EXPECT_EQ(t.emulator.savedForAlt(), TerminalBuffer::SavedCursor());
         }},
        {"mode 47 off shows the primary screen without restoring", "a\x1b[?47h\x1b[3;3H\x1b[?47l",
         {{0, "a"}}, 0, 1, {}},
        {"mode 1048 returns the cursor", "\x1b[3;4H\x1b[?1048h\x1b[10;10H\x1b[?1048l", {}, 2, 3},
        {"ESC 7 and CSI s share one slot", "\x1b[2;2H\x1b[s\x1b[9;9H\x1b" "8", {}, 1, 1},
        {"CSI u restores what ESC 7 saved", "\x1b[4;2H\x1b" "7\x1b[9;9H\x1b[u", {}, 3, 1},
        {"origin mode", "\x1b[5;10r\x1b[?6h", {}, 4, 0, {},
         [](const Terminal &t) { EXPECT_TRUE(t.emulator.originMode()); }},
        {"origin mode: home is the region's top", "\x1b[5;10r\x1b[?6h\x1b[1;1H", {}, 4, 0},
        {"origin mode: rows stop at the region's bottom", "\x1b[5;10r\x1b[?6h\x1b[99;1H", {}, 9, 0},
        {"origin mode off goes home", "\x1b[5;10r\x1b[?6h\x1b[3;3H\x1b[?6l", {}, 0, 0},
        {"line position in origin mode", "\x1b[5;10r\x1b[?6h\x1b[3;7H\x1b[20d", {}, 23, 6},
        {"top not above bottom: whole screen, cursor stays", "\x1b[3;3H\x1b[5;5r", {}, 2, 2, {},
         [](const Terminal &t) {
             // A region needs at least two rows, so "5;5" falls back to the full screen, rows 0 to
             // 23. Unlike a valid region or a bare reset, it leaves the cursor where it was.
             EXPECT_EQ(t.emulator.screen().scrollTop(), 0);
             EXPECT_EQ(t.emulator.screen().scrollBottom(), 23);
         }},
        {"region reset homes the cursor", "\x1b[5;10r\x1b[3;3H\x1b[r", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.screen().scrollBottom(), 23); }},
        {"tab from column 0", "\t", {}, 0, 8},
        {"tab from the last column stays", "\x1b[1;80H\t", {}, 0, 79},
        {"no tab stops: tab goes to the last column", "\x1b[3g\t", {}, 0, 79},
        {"back tab from 20", "\x1b[1;21H\x1b[Z", {}, 0, 16},
        {"back tab from 5", "\x1b[1;6H\x1b[Z", {}, 0, 0},
        {"tab set and cleared", "\x1b[1;4H\x1bH\x1b[1;1H\tX\x1b[1;4H\x1b[g\x1b[1;1H\tY",
         {{0, "   X    Y"}}, 0, 9},
        {"forward tabs several times", "\x1b[3I", {}, 0, 24},
        {"backspace after the last column moves left", std::string(80, 'a') + "\b", {}, 0, 78, {},
         [](const Terminal &t) { EXPECT_FALSE(t.emulator.screen().pendingWrap()); }},
        {"backspace at column 0 stays", "\b", {}, 0, 0},
        {"cursor down stops at the region's bottom", "\x1b[5;6r\x1b[5;1H\x1b[24B", {}, 5, 0},
        {"cursor up stops at the region's top", "\x1b[5;6r\x1b[6;1H\x1b[24A", {}, 4, 0},
        {"cursor down from above the region stops at its bottom", "\x1b[5;6r\x1b[1;1H\x1b[24B", {}, 5, 0},
        {"cursor down from below the region goes to the screen's edge", "\x1b[5;6r\x1b[8;1H\x1b[24B", {}, 23, 0},
        {"line feed keeps the column", "ab\ncd", {{0, "ab"}, {1, "  cd"}}, 1, 4},
        {"CR LF", "ab\r\ncd", {{1, "cd"}}, 1, 2},
        {"combining accent joins its cell", "e\xcc\x81x", {{0, "e\xcc\x81x"}}, 0, 2},
        {"combining accent after a wide character joins its left half", "\xe4\xb8\xad\xcc\x81",
         {}, 0, 2, {},
         [](const Terminal &t) {
             // The cursor is in column 2 when the accent arrives, and the cell just before it is
             // only the right half; the mark has to go one further left, to the cell that holds
             // the character.
             EXPECT_EQ(t.emulator.screen().text(*t.emulator.screen().cell(0, 0)),
                       QString::fromUtf8("\xe4\xb8\xad\xcc\x81"));
             // The right half has no text of its own and reads as a blank.
             EXPECT_EQ(t.emulator.screen().text(*t.emulator.screen().cell(0, 1)), QStringLiteral(" "));
         }},
        {"combining accent in column 0 is dropped", "\xcc\x81", {{0, ""}}, 0, 0},
        {"combining accent on a pending wrap joins the last cell", std::string(80, 'a') + "\xcc\x81",
         {}, 0, 79, {},
         [](const Terminal &t) {
             // The mark takes no cell, so it must not set off the waiting wrap; otherwise it would
             // land on the next row, away from its letter.
             EXPECT_EQ(t.emulator.screen().text(*t.emulator.screen().cell(0, 79)),
                       QString::fromUtf8("a\xcc\x81"));
         }},
        {"joined emoji take one wide cell", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9",
         {}, 0, 2, {},
         [](const Terminal &t) {
             EXPECT_EQ(t.emulator.screen().text(*t.emulator.screen().cell(0, 0)),
                       QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"));
             // The joiner makes the next character join the same cell. The second emoji has used
             // that up, so text after it gets a cell of its own.
             EXPECT_FALSE(t.emulator.pendingZWJ());
         }},
        {"accents and a wide character in insert mode push the line on", "abc\x1b[1;2H\x1b[4h\xc3\xa9\xe4\xb8\xad\xcc\x81",
         {{0, "a\xc3\xa9\xe4\xb8\xad\xcc\x81+bc"}}, 0, 4},
        {"accents without autowrap write over the last column", "\x1b[?7l" + std::string(78, 'a') + "\xc3\xa9\xc3\xa8\xc3\xaa",
         {{0, std::string(78, 'a') + "\xc3\xa9\xc3\xaa"}, {1, ""}}, 0, 79},
        {"accents beside the line-drawing set", "\x1b(0q\xc3\xa9x\x1b(B", {{0, "\u2500\xc3\xa9\u2502"}}, 0, 3},
        {"marks on both sides of a wrap join their own cells", std::string(79, 'a') + "e\xcc\x81" "f\xcc\x81",
         {{0, std::string(79, 'a') + "e\xcc\x81/"}, {1, "f\xcc\x81"}}, 1, 1},
        {"a joined emoji and a flag after a wide character in the last column",
         std::string(79, 'a') + "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xf0\x9f\x87\xab\xf0\x9f\x87\xb7",
         {{0, std::string(79, 'a') + "/"}, {1, "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9+\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"}}, 1, 4},
        {"titles", "\x1b]2;title\x07", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.title(), QStringLiteral("title")); }},
        {"icon name sets the title", "\x1b]2;a\x07\x1b]1;x\x1b\\", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.title(), QStringLiteral("x")); }},
        {"title not UTF-8 is read as Latin-1", "\x1b]0;caf\xe9\x07", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.title(), QStringLiteral("caf\u00e9")); }},
        {"OSC 8 and bodies without a separator change nothing", "\x1b]8;;\x07\x1b]2\x07", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.title(), QString()); }},
        {"bell", "\x07\x07", {}, 0, 0, {}, [](const Terminal &t) { EXPECT_EQ(t.bells, 2); }},
        {"line-drawing set", "\x1b(0qx\x1b(Bqx", {{0, "\u2500\u2502qx"}}, 0, 4},
        {"screen alignment", "\x1b[1;31m\x1b[5;5H\x1b#8", {{0, std::string(80, 'E')}, {23, std::string(80, 'E')}},
         4, 4, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.screen().cell(3, 3)->fg, TerminalColor::indexed(1)); }},
        {"insert blanks", "abcdef\x1b[1;2H\x1b[2@", {{0, "a  bcdef"}}, 0, 1},
        {"insert mode", "abc\x1b[1;2H\x1b[4hXY\x1b[4lZ", {{0, "aXYZc"}}, 0, 4, {},
         [](const Terminal &t) { EXPECT_FALSE(t.emulator.insertMode()); }},
        {"delete and erase characters", "abcdefgh\x1b[1;2H\x1b[2P\x1b[2X", {{0, "a  fgh"}}, 0, 1},
        {"erase in line and display", "abc\r\nde\x1b[1;2H\x1b[K\x1b[J", {{0, "a"}, {1, ""}}, 0, 1},
        {"cursor movement", "\x1b[10;10H\x1b[2A\x1b[3D\x1b[C\x1b[B", {}, 8, 7},
        {"next and previous line", "\x1b[10;10H\x1b[2E\x1b[5G\x1b[F", {}, 10, 0},
        {"column absolute", "\x1b[30`", {}, 0, 29},
        {"insert and delete lines", "1\r\n2\r\n3\x1b[2;1H\x1b[L\x1b[3;1H\x1b[2M",
         {{0, "1"}, {1, ""}, {2, ""}}, 2, 0},
        {"scroll up and down", "1\r\n2\r\n3\x1b[S\x1b[2T", {{0, ""}, {1, ""}, {2, "2"}, {3, "3"}}, 2, 1},
        {"index, next line and reverse index", "a\x1b" "Db\x1b" "Ec\x1bM\x1bM\x1bMd",
         {{0, " d"}, {1, "a"}, {2, " b"}, {3, "c"}}, 0, 2},
        {"soft reset", "\x1b[5;10r\x1b[?6h\x1b[4h\x1b[?1h\x1b[?25l\x1b[?2004h\x1b[1m\x1b[!p", {}, 4, 0, {},
         [](const Terminal &t) {
             // The cursor is expected in row 4, the region's top, where switching origin mode on
             // had put it: a soft reset drops the region and the mode but does not move the
             // cursor.
             EXPECT_FALSE(t.emulator.originMode());
             EXPECT_FALSE(t.emulator.insertMode());
             EXPECT_FALSE(t.emulator.applicationCursorKeys());
             EXPECT_TRUE(t.emulator.cursorVisible());
             EXPECT_TRUE(t.emulator.bracketedPaste()) << "kept";
             EXPECT_EQ(t.emulator.pen(), TerminalPen());
             EXPECT_EQ(t.emulator.screen().scrollTop(), 0);
         }},
        {"DECSTR needs the exclamation mark", "\x1b[1m\x1b[p", {}, 0, 0, {},
         [](const Terminal &t) { EXPECT_EQ(t.emulator.pen(), penWith({CellAttribute::bold})); }},
        {"modes", "\x1b[?1h\x1b[?7l\x1b[?25l\x1b[?2004h\x1b=", {}, 0, 0, {},
         [](const Terminal &t) {
             EXPECT_TRUE(t.emulator.applicationCursorKeys());
             EXPECT_FALSE(t.emulator.autowrap());
             EXPECT_FALSE(t.emulator.cursorVisible());
             EXPECT_TRUE(t.emulator.bracketedPaste());
             // Switched by ESC =, not by a numbered mode like the four above.
             EXPECT_TRUE(t.emulator.applicationKeypad());
         }},
        {"without autowrap the last column is written over", "\x1b[?7l" + std::string(79, 'w') + "xyz", {{0, std::string(79, 'w') + "z"}, {1, ""}}, 0, 79},
        {"and autowrap on again wraps", "\x1b[?7l" + std::string(80, 'w') + "\x1b[?7hab", {{0, std::string(79, 'w') + "a/"}, {1, "b"}}, 1, 1},
        {"full reset", "\x1b]2;kept\x07\x1b[3g\x1b[?1h\x1b[?2004h\x1b[31mhi\x1b[24;1H\n\x1b[?1049hx\x1b" "c",
         {{0, ""}, {23, ""}}, 0, 0, {},
         [](const Terminal &t) {
             EXPECT_FALSE(t.emulator.usingAlternate());
             EXPECT_EQ(t.emulator.title(), QStringLiteral("kept"));
             // The line feed on the bottom row pushed "hi" into the scrollback before the reset.
             // The reset blanks both screens but leaves that line, as it leaves the title.
             EXPECT_EQ(t.emulator.primary().scrollbackCount(), 1);
             EXPECT_EQ(test::screenRow(t.emulator.alternate(), 0), "");
             EXPECT_FALSE(t.emulator.applicationCursorKeys());
             EXPECT_FALSE(t.emulator.bracketedPaste());
             EXPECT_EQ(t.emulator.pen(), TerminalPen());
             // "\x1b[3g" had removed all the stops, so they can only be back because the reset set
             // them again.
             EXPECT_EQ(t.emulator.tabStops(), TerminalEmulator::defaultTabStops(80));
         }},
    };
    return cases;
}

TEST(TerminalEmulatorTest, SequencesGiveTheirScreenPenModesAndAnswers)
{
    for (const EmulatorCase &c : emulatorCases()) {
        SCOPED_TRACE(c.name);
        Terminal t;
        // A new terminal for each case, so no mode, pen or tab stop leaks into the next one.
        t.feed(c.bytes);
        for (const auto &[row, text] : c.lines)
            EXPECT_EQ(t.row(row), text) << "line " << row;
        EXPECT_EQ(t.cursorRow(), c.cursorRow);
        EXPECT_EQ(t.cursorCol(), c.cursorCol);
        EXPECT_EQ(t.responses, c.responses);
        // An empty string means that no broken invariant was found. Both screens are looked at,
        // since a sequence may have written to the one not shown now.
        EXPECT_EQ(t.emulator.primary().invariantViolation(), QString());
        EXPECT_EQ(t.emulator.alternate().invariantViolation(), QString());
        // Calling an empty std::function throws, so cases without a check have to be passed over.
        if (c.check)
            c.check(t);
    }
}

// A whole chunk lets the emulator write runs of text at once, while single bytes give it one
// character at a time. Both ways must end in the same state, so the byte-wise terminal serves as
// the expected value here.
TEST(TerminalEmulatorTest, SameStreamsFedWholeGiveTheSameScreens)
{
    for (const EmulatorCase &c : emulatorCases()) {
        SCOPED_TRACE(c.name);
        Terminal bytewise;
        bytewise.feed(c.bytes);
        Terminal whole;
        whole.emulator.feed(QByteArrayView(c.bytes.data(), qsizetype(c.bytes.size())));
        // ASSERT leaves the test function, so the first differing row also ends the run for the
        // cases after it.
        for (int row = 0; row < 24; ++row)
            ASSERT_EQ(whole.row(row), bytewise.row(row)) << "line " << row;
        EXPECT_EQ(whole.cursorRow(), bytewise.cursorRow());
        EXPECT_EQ(whole.cursorCol(), bytewise.cursorCol());
        EXPECT_EQ(whole.emulator.pen(), bytewise.emulator.pen());
        EXPECT_EQ(whole.responses, bytewise.responses);
        // The revision counts chunks, not characters or sequences, so one feed gives 1 however
        // much it holds.
        EXPECT_EQ(whole.emulator.revision(), 1);
    }
}

TEST(TerminalEmulatorTest, NewEmulatorHasItsInitialState)
{
    TerminalEmulator e(0, 0, 5000);
    // A size of 0 is raised to 1 in each direction, so there is always a cell for the cursor to
    // stand on.
    EXPECT_EQ(e.cols(), 1);
    EXPECT_EQ(e.rows(), 1);
    TerminalEmulator t(80, 24, 300);
    EXPECT_EQ(t.revision(), 0);
    EXPECT_EQ(t.title(), QString());
    EXPECT_FALSE(t.reportedDirectory().has_value());
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_TRUE(t.autowrap());
    EXPECT_FALSE(t.usingAlternate());
    EXPECT_EQ(t.primary().maxScrollback(), 300);
    EXPECT_TRUE(t.primary().allowScrollback());
    EXPECT_FALSE(t.alternate().allowScrollback());
    // The 300 went to the primary screen only. The alternate's own limit has no effect while its
    // scrollback is not allowed.
    EXPECT_EQ(t.alternate().maxScrollback(), 5000);
    EXPECT_NE(t.parser().performer(), nullptr) << "the parser reports to the emulator";
    const std::vector<bool> stops = t.tabStops();
    ASSERT_EQ(stops.size(), 80u);
    // The default stops stand at every eighth column except column 0: 8, 16 and so on up to 72 for
    // a width of 80.
    EXPECT_FALSE(stops[0]);
    EXPECT_TRUE(stops[8]);
    EXPECT_TRUE(stops[72]);
    EXPECT_FALSE(stops[79]);
}

TEST(TerminalEmulatorTest, RevisionRisesOncePerChunkAndEffectiveResize)
{
    TerminalEmulator t(80, 24, 5000);
    QSignalSpy revisions(&t, &TerminalEmulator::revisionChanged);
    // An empty chunk is not counted.
    t.feed(QByteArrayView());
    EXPECT_EQ(t.revision(), 0);
    t.feed("x");
    EXPECT_EQ(t.revision(), 1);
    t.feed("\x1b[1;31mhello\r\n\x1b[2J");
    EXPECT_EQ(t.revision(), 2);
    // Nor is a resize to the size the terminal already has.
    t.resize(80, 24);
    EXPECT_EQ(t.revision(), 2);
    // Removes the default stops and sets one in column 4, so that the check after the resize can
    // tell new default stops from kept ones. This chunk and the resize bring the revision from 2
    // to 4.
    t.feed("\x1b[3g\x1b[1;5H\x1bH");
    t.resize(100, 30);
    EXPECT_EQ(t.revision(), 4);
    EXPECT_EQ(t.tabStops(), TerminalEmulator::defaultTabStops(100));
    EXPECT_EQ(t.cols(), 100);
    EXPECT_EQ(t.primary().rows(), 30);
    EXPECT_EQ(t.alternate().cols(), 100);
    EXPECT_EQ(revisions.count(), 4);
}

TEST(TerminalEmulatorTest, ChangeSignalsOnlyOnRealChanges)
{
    TerminalEmulator t(80, 24, 5000);
    QSignalSpy pen(&t, &TerminalEmulator::penChanged);
    QSignalSpy keys(&t, &TerminalEmulator::applicationCursorKeysChanged);
    QSignalSpy title(&t, &TerminalEmulator::titleChanged);
    QSignalSpy screens(&t, &TerminalEmulator::usingAlternateChanged);
    // Each sequence asks for what already holds: the default pen, normal cursor keys, an empty
    // title, the primary screen.
    t.feed("\x1b[0m\x1b[m\x1b[?1l\x1b]0;\x07\x1b[?1049l");
    EXPECT_EQ(pen.count(), 0);
    EXPECT_EQ(keys.count(), 0);
    EXPECT_EQ(title.count(), 0);
    EXPECT_EQ(screens.count(), 0);
    // Each change is sent twice, and only the first may signal.
    t.feed("\x1b[1m\x1b[1m\x1b[?1h\x1b[?1h\x1b]0;t\x07\x1b]0;t\x07\x1b[?1049h\x1b[?1049h");
    EXPECT_EQ(pen.count(), 1);
    EXPECT_EQ(keys.count(), 1);
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(screens.count(), 1);
}

TEST(TerminalEmulatorTest, AnswersAreDroppedWithoutAReceiver)
{
    TerminalEmulator t(80, 24, 5000);
    // No callback is set: two requests for an answer, a bell and a directory report have to pass
    // without a receiver, and the directory is still stored.
    t.feed("\x1b[6n\x1b[c\x07\x1b]7;file:///tmp\x07");
    EXPECT_EQ(t.revision(), 1);
    EXPECT_EQ(t.reportedDirectory(), QUrl::fromLocalFile(QStringLiteral("/tmp")));
}

// Empty on failure, which the caller turns into a failed assertion.
std::string hostName()
{
    char name[256] = {};
    // The last byte is held back and stays 0, because a name cut short need not be terminated by
    // gethostname.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

TEST(TerminalEmulatorTest, DirectoryReportsNameOnlyThisComputer)
{
    const std::string host = hostName();
    // With an empty name the third report would be the same text as the first and would prove
    // nothing about the host.
    ASSERT_FALSE(host.empty());
    struct Report {
        std::string url;
        std::optional<QString> path; // reported, or none
    };
    const Report reports[] = {
        {"file:///tmp/x", QStringLiteral("/tmp/x")},
        {"file://localhost/tmp/x", QStringLiteral("/tmp/x")},
        {"file://" + host + "/tmp/x", QStringLiteral("/tmp/x")},
        {"file:///tmp/a%20b", QStringLiteral("/tmp/a b")},
        {"file:///tmp/caf%C3%A9", QString::fromUtf8("/tmp/caf\xc3\xa9")},
        {"file://elsewhere/tmp/x", std::nullopt},
        {"http://x/", std::nullopt},
        {"not a url at all", std::nullopt},
        {"file:relative", std::nullopt},
    };
    for (const Report &r : reports) {
        SCOPED_TRACE(r.url);
        Terminal t;
        t.feed("\x1b]7;" + r.url + "\x07");
        // A refused report must neither reach the callback nor change the stored directory.
        if (!r.path) {
            EXPECT_TRUE(t.directories.empty());
            EXPECT_FALSE(t.emulator.reportedDirectory().has_value());
            continue;
        }
        // Has to be an ASSERT, as the lines after it index the first entry.
        ASSERT_EQ(t.directories.size(), 1u);
        EXPECT_EQ(platform::localPath(t.directories[0]), r.path);
        EXPECT_EQ(t.emulator.reportedDirectory(), t.directories[0]);
    }

    // A path that is not UTF-8 keeps its bytes.
    Terminal bytes;
    // The byte FF is not valid UTF-8 on its own, so the path must come through the URL, the local
    // path and back to native bytes without being replaced on the way.
    bytes.feed("\x1b]7;file:///tmp/%FF\x07");
    ASSERT_EQ(bytes.directories.size(), 1u);
    EXPECT_EQ(platform::nativePath(*platform::localPath(bytes.directories[0])), std::optional<QByteArray>("/tmp/\xff"));

    // A repeat reports again, though the field does not change.
    Terminal repeat;
    QSignalSpy changes(&repeat.emulator, &TerminalEmulator::reportedDirectoryChanged);
    // The two reports also end differently, one with BEL and one with ESC and a backslash; both
    // endings are accepted.
    repeat.feed("\x1b]7;file:///tmp/x\x07\x1b]7;file:///tmp/x\x1b\\");
    EXPECT_EQ(repeat.directories.size(), 2u);
    EXPECT_EQ(changes.count(), 1);
}

TEST(TerminalEmulatorTest, ResizeKeepsTheScreensInvariants)
{
    TerminalEmulator t(80, 24, 5000);
    for (int i = 0; i < 30; ++i)
        t.feed("line " + QByteArray::number(i) + "\r\n");
    t.resize(40, 10);
    // Thirty lines, each with a line feed, plus the empty one the cursor is on make 31; 31 - 24 =
    // 7 had scrolled off before. Shrinking from 24 rows to 10 pushes out 14 more. The lines are
    // shorter than 40 columns, so none is split.
    EXPECT_EQ(t.primary().scrollbackCount(), 7 + 14);
    EXPECT_EQ(t.primary().invariantViolation(), QString());
    EXPECT_EQ(t.alternate().invariantViolation(), QString());
    EXPECT_EQ(t.alternate().scrollbackCount(), 0);
    t.resize(0, 0);
    EXPECT_EQ(t.cols(), 1);
    EXPECT_EQ(t.rows(), 1);
    EXPECT_EQ(t.tabStops().size(), 1u);
    // With a single column there is nowhere to go: tabs forward and back and a stop set and
    // removed in column 0 must all stay within the one cell.
    t.feed("\t\x1b[5I\x1b[5Z\x1bH\x1b[3g");
    EXPECT_EQ(t.primary().invariantViolation(), QString());
}

// A wrap pending when the cursor was saved is pending again where the cursor is restored,
// also on a screen widened meanwhile, where that is no longer the last column: text after it
// starts the next line, whole or a byte at a time.
TEST(TerminalEmulatorTest, WrapRestoredOntoAWiderScreenStartsTheNextLine)
{
    const std::string saved = std::string(80, 'x') + "\x1b" "7";
    // A letter with a mark, a wide character and a plain one, so that the first text after the
    // restore is not just a simple run.
    const std::string restored = "\x1b" "8e\xcc\x81\xe4\xb8\xad!";
    Terminal whole;
    Terminal bytewise;
    for (Terminal *t : {&whole, &bytewise}) {
        t->feed(saved);
        // Must come between saving and restoring: the saved column 79 is the last of 80 columns
        // but not of 100.
        t->emulator.resize(100, 24);
    }
    whole.emulator.feed(QByteArrayView(restored.data(), qsizetype(restored.size())));
    bytewise.feed(restored);
    for (const Terminal *t : {&whole, &bytewise}) {
        // The row ends after 80 characters and still counts as wrapped, though 20 columns are
        // free.
        EXPECT_EQ(t->row(0), std::string(80, 'x') + "/");
        EXPECT_EQ(t->row(1), "e\u0301\u4e2d+!");
        EXPECT_EQ(t->cursorRow(), 1);
        // One column for the letter with its mark, two for the wide character, one for the
        // exclamation mark.
        EXPECT_EQ(t->cursorCol(), 4);
    }
}

// A line that scrolls back onto the screen from the scrollback's front, or from the top of a
// screen without one, is reused blank: nothing written on it before shows through, however it
// was written (runs, a mark on a cell the cursor skipped to, a coloured erase, inserted or
// deleted characters, a wide character at the end). Against a terminal that scrolled only
// blank lines.
TEST(TerminalEmulatorTest, LinesReusedAfterScrollingShowNothingOfTheirPast)
{
    // Leaves traces of each kind on two lines: a background over all 20 columns, and text with a
    // mark on its last letter, in column 18.
    const std::string past = "\x1b[44mXXXXXXXXXXXXXXXXXXXX\x1b[0m\r\nYYYYYYYYYYYYYYYYYYY\xcc\x81\r\n";
    // The cases leave gaps where old content could show. In the second, the cursor goes from
    // column 11 to the edge at 19, and the mark then joins column 18, which nothing has been
    // written to on this line; an old letter there would come back with it.
    const std::vector<std::string> cases = {
        "ab\r\n",
        "\x1b[10Ce\xcc\x81\x1b[15C\xcc\x88\r\n",
        "a\x1b[41m\x1b[K\x1b[0m\r\n",
        "abc\x1b[1G\x1b[2@\x1b[42m\x1b[5P\x1b[0m\r\n",
        "\x1b[3X\x1b[45m\x1b[2X\x1b[0m\r\n",
        "\x1b[19G\xe4\xb8\xad\xcc\x81z\r\n",
        "\x1b[4h" "ab\x1b[4l\r\n",
        "\x1b[?7l" "0123456789012345678901234\x1b[?7h\r\n",
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9 \xe2\x9d\xa4\xef\xb8\x8f\r\n",
    };
    for (const bool alternate : {false, true})
    for (const bool byteByByte : {false, true}) {
        // Three rows and two lines of scrollback, so at most five lines are kept and a few line
        // feeds are enough to bring old ones round again.
        TerminalEmulator used(20, 3, 2);
        TerminalEmulator fresh(20, 3, 2);
        // Whole, as text runs are written, or byte by byte, as single characters are.
        const auto feed = [&](TerminalEmulator &emulator, const std::string &bytes) {
            if (!byteByByte) {
                emulator.feed(QByteArray::fromStdString(bytes));
                return;
            }
            for (const char byte : bytes)
                emulator.feed(QByteArrayView(&byte, 1));
        };
        // The alternate screen keeps no scrollback, so there the lines are reused straight from
        // the top of the screen.
        const std::string screen = alternate ? "\x1b[?1049h" : "";
        feed(used, screen);
        feed(fresh, screen);
        // From the second round on, each case runs after all the others have been written.
        for (int round = 0; round < 3; ++round) {
            for (const std::string &bytes : cases) {
                SCOPED_TRACE(std::string(alternate ? "alternate, " : "primary, ") + (byteByByte ? "byte by byte, " : "") + bytes);
                // Four times two line feeds is more than the five lines there are, so the past
                // reaches all of them.
                for (int i = 0; i < 4; ++i) {
                    feed(used, past);
                    // As many line feeds as the past has, which keeps the two terminals scrolling
                    // in step.
                    feed(fresh, "\r\n\r\n");
                }
                // The past leaves the screen: all three lines are reused ones.
                feed(used, "\r\n\r\n\r\n");
                feed(fresh, "\r\n\r\n\r\n");
                feed(used, bytes);
                feed(fresh, bytes);
                for (int row = 0; row < 3; ++row) {
                    ASSERT_EQ(test::screenRow(used.screen(), row), test::screenRow(fresh.screen(), row)) << row;
                    // Compared cell by cell because the row's text does not show colour: a blank
                    // with an old background would pass the check above.
                    for (int col = 0; col < 20; ++col)
                        ASSERT_EQ(used.screen().cell(row, col)->bg, fresh.screen().cell(row, col)->bg) << row << ", " << col;
                }
                ASSERT_EQ(used.screen().invariantViolation(), QString());
            }
        }
    }
}

} // namespace
} // namespace wf
