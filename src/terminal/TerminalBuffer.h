#pragma once

#include "terminal/TerminalCell.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <span>
#include <vector>

namespace wf {

class TerminalCharacterWidths;

/// One screen of a terminal: a grid of `rows` lines of `cols` cells, the lines scrolled off its
/// top (the scrollback), the cursor with its pending wrap, the scroll region and one saved
/// cursor. Knows nothing of escape sequences or modes; the emulator drives it through the
/// operations below and the view reads it.
///
/// After every operation `rows` lines of `cols` cells are held, the cursor is on the screen,
/// the scroll region lies within it, the scrollback holds at most `maxScrollback` lines (none
/// when `allowScrollback` is false) and every scrollback line is `cols` wide. Counts are
/// clamped to what fits; an index outside the grid makes an operation do nothing.
///
/// Whole-line operations move lines instead of copying cells, and the screen and the
/// scrollback are rings: a line feed at the bottom of a full screen with a full scrollback
/// costs the same as anywhere else and reuses the storage of the line it drops. Not
/// thread-safe: the thread that feeds the terminal.
class TerminalBuffer
{
public:
    /// What a designated character set draws for the printable ASCII bytes.
    enum class CharacterSet : quint8 { ascii, british, decSpecialGraphics };

    struct SavedCursor {
        int row = 0;
        int col = 0;
        TerminalPen pen;
        bool pendingWrap = false;
        /// The sets designated as G0 and G1, and whether G1 is shifted in (SO).
        CharacterSet g0 = CharacterSet::ascii;
        CharacterSet g1 = CharacterSet::ascii;
        bool shiftedOut = false;

        bool operator==(const SavedCursor &) const = default;
    };

    /// The most scalars one cell shows (its first and those attached to it); further attached
    /// scalars are dropped, so that a stream of combining marks cannot grow memory for ever.
    static constexpr int maxScalarsPerCell = 32;

    /// A screen of blank lines on the default background, width and height raised to at least
    /// 1, the cursor at the top left, the region the whole screen, an empty scrollback.
    TerminalBuffer(int cols, int rows, bool allowScrollback, int maxScrollback);
    TerminalBuffer(const TerminalBuffer &) = delete;
    TerminalBuffer &operator=(const TerminalBuffer &) = delete;

    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    bool allowScrollback() const { return m_allowScrollback; }
    int maxScrollback() const { return m_maxScrollback; }

    // The screen.

    /// The line `row` of the screen; an empty line outside it.
    const TerminalLine &line(int row) const;
    /// The cell at `row`, `col`; none outside the grid.
    const TerminalCell *cell(int row, int col) const;
    /// Replaces a screen line whole; the line is padded with blanks on the default background
    /// or cut to `cols` cells. Nothing outside the screen.
    void setLine(int row, TerminalLine line);
    /// Appends `scalar` to the text of the cell at `row`, `col` (a combining mark, a joined
    /// emoji). Nothing else of the cell changes; nothing outside the grid.
    void attachScalar(int row, int col, char32_t scalar);
    /// The text of a cell of this buffer, its attached scalars included.
    QString text(const TerminalCell &cell) const { return cell.text(m_scalars); }
    const TerminalScalarTable &scalarTable() const { return m_scalars; }

    // The scrollback, oldest line first.

    int scrollbackCount() const { return int(m_scrollback.size()); }
    /// The scrollback line `index` (0 is the oldest); an empty line outside the scrollback.
    const TerminalLine &scrollbackLine(int index) const;
    /// How many lines have ever left the front of the scrollback (dropped by the limit or by
    /// erasing it): a line's index plus this count names it as long as it is kept.
    quint64 droppedLineCount() const { return m_droppedLines; }

    // The cursor and the region, which the emulator also sets directly (clamped to the screen).

    int cursorRow() const { return m_cursorRow; }
    int cursorCol() const { return m_cursorCol; }
    bool pendingWrap() const { return m_pendingWrap; }
    void setCursorPosition(int row, int col);
    void setPendingWrap(bool pending) { m_pendingWrap = pending; }
    int scrollTop() const { return m_scrollTop; }
    int scrollBottom() const { return m_scrollBottom; }
    /// Both ends are clamped to the screen, the bottom to no less than the top.
    void setScrollRegion(int top, int bottom);
    const SavedCursor &saved() const { return m_saved; }
    void setSaved(const SavedCursor &saved) { m_saved = saved; }

    // Operations. A blank made by any of them takes only the pen's background, except those
    // of insertBlanks(), which take the whole pen.

    /// Width raised to at least 1 (and at most 2). No reflow: lines, the scrollback's too, are
    /// padded with blanks or cut; a shorter screen drops lines below the cursor, and hands
    /// its top lines to the scrollback only as far as the cursor's line must rise to stay on
    /// it; a taller one gains blank lines at the bottom. The region becomes the whole screen, the
    /// cursor is clamped, the pending wrap cleared; the saved cursor is kept as it is.
    void resize(int cols, int rows, const TerminalPen &pen);
    /// Writes one character of width 1 or 2 at the cursor, wrapping first when a wrap is
    /// pending, and moving a double-width character that would not fit in the last column to
    /// the next line. A character in the last column leaves the wrap pending. Without
    /// `autowrap` nothing wraps: the last column is written over (a double-width character
    /// takes the last two) and the cursor stays there.
    void write(char32_t scalar, int width, const TerminalPen &pen, bool insert, bool autowrap = true);
    /// Writes a run of narrow characters (printable ASCII), exactly as write() would one by
    /// one, without insert mode; whole stretches of a line at a time. With `map`, each byte
    /// is drawn as map[byte] (a character set's own narrow characters). Without `autowrap`,
    /// as write() without it.
    void writeRun(std::span<const quint8> run, const TerminalPen &pen, const char32_t *map = nullptr,
                  bool autowrap = true);
    /// Writes a run of characters of width 1, exactly as write() would one by one, without
    /// insert mode.
    void writeRun(std::span<const char32_t> run, const TerminalPen &pen, bool autowrap = true);
    /// Writes printable text scalar by scalar, with the cells `widths` gives: a character of
    /// width 1 or 2 as write() would, one of width 0 (a combining mark, a variation selector)
    /// attached to the character written last. A zero-width joiner is attached too and sets
    /// `joining`, so that the scalar after it, whatever it is, is attached as well (a joined
    /// emoji) and ends the join unless it is another joiner. `joining` carries the join from one
    /// call to the next.
    void writeText(std::span<const char32_t> run, const TerminalCharacterWidths &widths, const TerminalPen &pen,
                   bool insert, bool autowrap, bool &joining);
    /// Decodes and writes the text at the start of `bytes` as writeText() would with autowrap
    /// and without insert mode, as far as it is printable ASCII, well-formed UTF-8, carriage
    /// returns and line feeds (the cursor to the line's start, lineFeed()); the bytes taken.
    /// Nothing on a screen one column wide or with a wrap pending before the last column (a
    /// cursor restored onto a wider screen), which writeText() serves.
    std::size_t writeUtf8(std::span<const quint8> bytes, const TerminalCharacterWidths &widths, const TerminalPen &pen,
                          bool &joining);
    /// Attaches `scalar` to the cell of the character written last: the cursor's while a wrap
    /// is pending, else the one left of it; for a double-width character its left half, which
    /// holds its text. Nothing at the start of a line.
    void attachToLastWritten(char32_t scalar);
    /// Shifts the line right from `col` by `count` cells, cutting it back to `cols`; the new
    /// cells are spaces drawn with the whole pen.
    void insertBlanks(int row, int col, int count, const TerminalPen &pen);
    /// Scrolls the region up; lines leaving a region that starts at the top line join the
    /// scrollback (when kept at all). The cursor does not move.
    void scrollUp(int count, const TerminalPen &pen);
    /// Scrolls the region down; nothing reaches the scrollback.
    void scrollDown(int count, const TerminalPen &pen);
    /// A line feed: scrolls at the bottom of the region, else moves down unless on the last
    /// line; clears the pending wrap.
    void lineFeed(const TerminalPen &pen);
    /// Clamped to the screen (not to the region); both clear the pending wrap.
    void moveCursor(int row, int col);
    void moveCursorBy(int rows, int cols);
    /// With the cursor inside the region: inserts (deletes) lines at the cursor line, pushing
    /// lines out of (into) the region's bottom; the cursor goes to column 0.
    void insertLines(int count, const TerminalPen &pen);
    void deleteLines(int count, const TerminalPen &pen);
    /// Removes cells at the cursor, the rest of the line moving left, blanks at its end.
    void deleteChars(int count, const TerminalPen &pen);
    /// Blanks cells from the cursor on; the cursor does not move.
    void eraseChars(int count, const TerminalPen &pen);
    /// 0 from the cursor to the end, 1 from the start to the cursor, 2 the whole screen, 3 the
    /// scrollback only; other modes change nothing but the pending wrap.
    void eraseInDisplay(int mode, const TerminalPen &pen);
    /// 0 from the cursor to the line's end, 1 from its start to the cursor, 2 all of it.
    void eraseInLine(int mode, const TerminalPen &pen);
    /// Appends a line to the scrollback (made `cols` wide), dropping the oldest lines beyond
    /// `maxScrollback`; nothing is kept when `allowScrollback` is false.
    void pushScrollback(TerminalLine line);

    /// What breaks the invariants above, or an empty string. For tests.
    QString invariantViolation() const;

private:
    /// Appends `line` to the ring and hands back a line whose storage may be reused: the one
    /// dropped from the front, or `line` itself when it was not kept.
    TerminalLine takeIntoScrollback(TerminalLine &&line);
    void blankLine(TerminalLine &line, TerminalColor bg) const;
    void blankCells(TerminalLine &line, qint64 from, qint64 to, TerminalColor bg) const;
    void fitWidth(TerminalLine &line, int cols, TerminalColor bg) const;
    void clampCursor();
    /// Moves the lines `first` ... `last` down by `by` lines (up when negative), blanking the
    /// lines freed at the other end; those pushed past the end are gone.
    void shiftLines(int first, int last, int by, TerminalColor bg);
    /// How many lines an insertion or deletion at the cursor moves: none outside the region.
    int linesFromCursor(int count) const;
    void compactScalars();
    void attachTo(TerminalCell &target, char32_t scalar);
    /// attachTo() for a sequence the table does not remember.
    void attachNew(TerminalCell &target, char32_t scalar);
    /// The cell attachToLastWritten() attaches to; none at the start of a line.
    TerminalCell *lastWritten();
    /// scrollUp() by one line when the region is the whole screen and the scrollback is full,
    /// but for blanking the line that comes back to the bottom, which it hands back; none, with
    /// nothing done, in every other case.
    TerminalLine *turnFullScrollback();
    /// Moves the cursor to the start of the next line, scrolling at the region's bottom, and
    /// marks the line it leaves as wrapped; the cells of the cursor's new line.
    TerminalCell *wrapToNextLine(const TerminalPen &pen);
    /// write(), handing back the cell the character went to (its left half).
    TerminalCell *put(char32_t scalar, int width, const TerminalPen &pen, bool insert, bool autowrap);
    template<typename Scalar>
    void writeNarrow(std::span<const Scalar> run, const TerminalPen &pen, const char32_t *map, bool autowrap);
    /// The screen line `row` (on the screen): the ring starts at `m_top`.
    TerminalLine &lineAt(int row)
    {
        std::size_t at = m_top + std::size_t(row);
        if (at >= m_lines.size())
            at -= m_lines.size();
        return m_lines[at];
    }
    const TerminalLine &lineAt(int row) const { return const_cast<TerminalBuffer *>(this)->lineAt(row); }
    /// Puts the top line back at the front of `m_lines`, for the operations that work on the
    /// lines in their order.
    void unrollLines();

    int m_cols = 1;
    int m_rows = 1;
    bool m_allowScrollback = false;
    int m_maxScrollback = 0;
    /// The screen's lines, a ring like the scrollback: scrolling the whole screen by a line
    /// moves `m_top` instead of every line.
    std::vector<TerminalLine> m_lines;
    std::size_t m_top = 0;
    /// The ring: m_scrollback[(m_scrollbackStart + i) % size] is the i-th oldest line.
    std::vector<TerminalLine> m_scrollback;
    std::size_t m_scrollbackStart = 0;
    quint64 m_droppedLines = 0;
    int m_cursorRow = 0;
    int m_cursorCol = 0;
    bool m_pendingWrap = false;
    int m_scrollTop = 0;
    int m_scrollBottom = 0;
    SavedCursor m_saved;
    TerminalScalarTable m_scalars;
    /// Table size at which entries no cell names any more are thrown away.
    std::size_t m_compactScalarsAt = 4096;
};

} // namespace wf
