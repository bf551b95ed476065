#include "terminal/TerminalBuffer.h"

#include "terminal/TerminalCharacterWidths.h"
#include "terminal/Utf8Sequence.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

namespace wf {

namespace {

const TerminalLine emptyLine;
constexpr char32_t zeroWidthJoiner = 0x200D;

int atLeastOne(int value)
{
    return std::max(value, 1);
}

int clampInt(qint64 value, int low, int high)
{
    return int(std::clamp<qint64>(value, low, high));
}

static_assert(std::is_trivially_copyable_v<TerminalCell>);

// Cells are stored whole: assigning a cell member by member rewrites each bit-field of the
// target in memory, which made blanking the line a scroll brings in the costliest part of a
// line feed.
void storeCell(TerminalCell *to, const TerminalCell &cell)
{
    std::memcpy(static_cast<void *>(to), &cell, sizeof cell);
}

void fillCells(TerminalCell *to, std::size_t count, const TerminalCell &cell)
{
    for (std::size_t i = 0; i < count; ++i)
        storeCell(to + i, cell);
}

// Cells of one pen, each written whole from two words with only the scalar changing: a
// bit-field assigned in a local cell is read back and masked for every character.
class PenCell
{
public:
    explicit PenCell(const TerminalCell &cell) : m_cell(cell)
    {
        std::memcpy(&m_head, &cell, sizeof m_head);
        std::memcpy(&m_tail, reinterpret_cast<const char *>(&cell) + sizeof m_head, sizeof m_tail);
        m_head &= ~scalarBits;
    }
    void store(TerminalCell *to, char32_t scalar) const
    {
        if constexpr (std::endian::native == std::endian::little) {
            // The scalar is the first bit-field, the low bits of the cell's first word.
            const quint64 head = m_head | scalar;
            std::memcpy(static_cast<void *>(to), &head, sizeof head);
            std::memcpy(reinterpret_cast<char *>(to) + sizeof head, &m_tail, sizeof m_tail);
        } else {
            TerminalCell cell = m_cell;
            cell.scalar = scalar;
            storeCell(to, cell);
        }
    }

private:
    static constexpr quint64 scalarBits = (1u << 21) - 1;
    TerminalCell m_cell;
    quint64 m_head = 0;
    quint64 m_tail = 0;
};
static_assert(sizeof(TerminalCell) == 2 * sizeof(quint64));

// Cells before `end` of `line` may have been written: they are no longer known blank.
inline void touch(TerminalLine &line, int end)
{
    line.blankFrom = std::max(line.blankFrom, end);
}

} // namespace

TerminalBuffer::TerminalBuffer(int cols, int rows, bool allowScrollback, int maxScrollback)
    : m_cols(atLeastOne(cols))
    , m_rows(atLeastOne(rows))
    , m_allowScrollback(allowScrollback)
    , m_maxScrollback(std::max(maxScrollback, 0))
{
    m_lines.resize(std::size_t(m_rows));
    for (TerminalLine &line : m_lines)
        blankLine(line, TerminalColor::defaultColor());
    m_scrollBottom = m_rows - 1;
}

const TerminalLine &TerminalBuffer::line(int row) const
{
    if (row < 0 || row >= m_rows)
        return emptyLine;
    return lineAt(row);
}

const TerminalCell *TerminalBuffer::cell(int row, int col) const
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return nullptr;
    return &lineAt(row).cells[std::size_t(col)];
}

void TerminalBuffer::setLine(int row, TerminalLine line)
{
    if (row < 0 || row >= m_rows)
        return;
    fitWidth(line, m_cols, TerminalColor::defaultColor());
    line.blankFrom = std::numeric_limits<int>::max();
    lineAt(row) = std::move(line);
}

void TerminalBuffer::attachScalar(int row, int col, char32_t scalar)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols)
        return;
    TerminalLine &line = lineAt(row);
    touch(line, col + 1);
    attachTo(line.cells[std::size_t(col)], scalar);
}

inline void TerminalBuffer::attachTo(TerminalCell &target, char32_t scalar)
{
    // A first scalar is held by the cell itself.
    if (const quint32 known = m_scalars.remembered(target.attached, scalar)) {
        target.attached = known;
        return;
    }
    attachNew(target, scalar);
}

void TerminalBuffer::attachNew(TerminalCell &target, char32_t scalar)
{
    // An extension is remembered only once made, so it was within the limit then.
    if (m_scalars.length(target.attached) + 1 >= std::size_t(maxScalarsPerCell))
        return;
    if (m_scalars.size() >= m_compactScalarsAt) {
        // Renames the entries, the target's too.
        compactScalars();
        m_compactScalarsAt = std::max<std::size_t>(4096, m_scalars.size() * 2);
    }
    target.attached = m_scalars.extend(target.attached, scalar);
}

void TerminalBuffer::compactScalars()
{
    // Entries are made, never changed, so overwritten cells leave unused ones behind: keep
    // those that some cell still names.
    TerminalScalarTable kept;
    constexpr quint32 unseen = std::numeric_limits<quint32>::max();
    std::vector<quint32> renamed(m_scalars.size(), unseen);
    auto visit = [&](TerminalLine &line) {
        for (TerminalCell &c : line.cells) {
            if (c.attached < TerminalScalarTable::firstEntry)
                continue;
            const std::size_t entry = c.attached - TerminalScalarTable::firstEntry;
            if (entry == 0 || entry >= renamed.size()) {
                c.attached = 0;
                continue;
            }
            quint32 &to = renamed[entry];
            if (to == unseen)
                to = kept.intern(m_scalars.scalars(c.attached));
            c.attached = to;
        }
    };
    for (TerminalLine &line : m_lines)
        visit(line);
    for (TerminalLine &line : m_scrollback)
        visit(line);
    m_scalars = std::move(kept);
}

const TerminalLine &TerminalBuffer::scrollbackLine(int index) const
{
    if (index < 0 || std::size_t(index) >= m_scrollback.size())
        return emptyLine;
    return m_scrollback[(m_scrollbackStart + std::size_t(index)) % m_scrollback.size()];
}

void TerminalBuffer::setCursorPosition(int row, int col)
{
    m_cursorRow = std::clamp(row, 0, m_rows - 1);
    m_cursorCol = std::clamp(col, 0, m_cols - 1);
}

void TerminalBuffer::setScrollRegion(int top, int bottom)
{
    m_scrollTop = std::clamp(top, 0, m_rows - 1);
    m_scrollBottom = std::clamp(bottom, m_scrollTop, m_rows - 1);
}

void TerminalBuffer::blankLine(TerminalLine &line, TerminalColor bg) const
{
    // A line that comes back for reuse (from the scrollback's front, or the screen's top)
    // is blank after the cells written since it was last blanked: only those are rewritten.
    std::size_t dirty = std::size_t(m_cols);
    if (line.cells.size() == std::size_t(m_cols) && bg.isDefault())
        dirty = std::size_t(std::clamp(line.blankFrom, 0, m_cols));
    else
        line.cells.resize(std::size_t(m_cols));
    fillCells(line.cells.data(), dirty, TerminalCell::blank(bg));
    line.blankFrom = bg.isDefault() ? 0 : m_cols;
    line.wrapped = false;
}

void TerminalBuffer::blankCells(TerminalLine &line, qint64 from, qint64 to, TerminalColor bg) const
{
    from = std::clamp<qint64>(from, 0, qint64(line.cells.size()));
    to = std::clamp<qint64>(to, from, qint64(line.cells.size()));
    fillCells(line.cells.data() + from, std::size_t(to - from), TerminalCell::blank(bg));
    if (!bg.isDefault())
        touch(line, int(to));
}

void TerminalBuffer::fitWidth(TerminalLine &line, int cols, TerminalColor bg) const
{
    if (line.cells.size() == std::size_t(cols))
        return;
    if (line.cells.size() < std::size_t(cols) && !bg.isDefault())
        touch(line, cols);
    line.cells.resize(std::size_t(cols), TerminalCell::blank(bg));
}

void TerminalBuffer::clampCursor()
{
    setCursorPosition(m_cursorRow, m_cursorCol);
}

TerminalLine TerminalBuffer::takeIntoScrollback(TerminalLine &&line)
{
    if (!m_allowScrollback)
        return std::move(line);
    if (m_maxScrollback == 0) {
        ++m_droppedLines;
        return std::move(line);
    }
    fitWidth(line, m_cols, TerminalColor::defaultColor());
    if (m_scrollback.size() < std::size_t(m_maxScrollback)) {
        m_scrollback.push_back(std::move(line));
        return {};
    }
    // Full: the new line takes the oldest one's slot, which becomes the front's successor.
    std::swap(m_scrollback[m_scrollbackStart], line);
    if (++m_scrollbackStart == m_scrollback.size())
        m_scrollbackStart = 0;
    ++m_droppedLines;
    return std::move(line);
}

void TerminalBuffer::pushScrollback(TerminalLine line)
{
    line.blankFrom = std::numeric_limits<int>::max();
    takeIntoScrollback(std::move(line));
}

void TerminalBuffer::resize(int cols, int rows, const TerminalPen &pen)
{
    unrollLines();
    const int newCols = atLeastOne(cols);
    const int newRows = atLeastOne(rows);
    if (newCols != m_cols) {
        for (TerminalLine &line : m_lines)
            fitWidth(line, newCols, pen.bg);
        for (TerminalLine &line : m_scrollback)
            fitWidth(line, newCols, pen.bg);
        m_cols = newCols;
    }
    if (newRows < m_rows) {
        // The lines below the cursor give way first (at a prompt they are the blank rest of
        // the screen); the top lines go to the scrollback only as far as the cursor's line
        // needs to stay on the screen, so that what a shell printed above its prompt stays in
        // sight.
        const int top = std::max(0, m_cursorRow - (newRows - 1));
        for (int i = 0; i < top; ++i)
            takeIntoScrollback(std::move(lineAt(i)));
        m_lines.erase(m_lines.begin(), m_lines.begin() + top);
        m_cursorRow -= top;
        m_lines.resize(std::size_t(newRows));
    } else if (newRows > m_rows) {
        m_lines.resize(std::size_t(newRows));
        for (std::size_t i = std::size_t(m_rows); i < m_lines.size(); ++i)
            blankLine(m_lines[i], pen.bg);
    }
    m_rows = newRows;
    m_scrollTop = 0;
    m_scrollBottom = m_rows - 1;
    clampCursor();
    m_pendingWrap = false;
}

void TerminalBuffer::lineFeed(const TerminalPen &pen)
{
    if (m_cursorRow == m_scrollBottom)
        scrollUp(1, pen);
    else if (m_cursorRow < m_rows - 1)
        ++m_cursorRow;
    m_pendingWrap = false;
}

void TerminalBuffer::write(char32_t scalar, int width, const TerminalPen &pen, bool insert, bool autowrap)
{
    put(scalar, width, pen, insert, autowrap);
}

TerminalCell *TerminalBuffer::put(char32_t scalar, int width, const TerminalPen &pen, bool insert, bool autowrap)
{
    const int w = std::clamp(width, 1, 2);
    clampCursor();
    if (!autowrap) {
        m_pendingWrap = false;
        if (m_cursorCol + w > m_cols)
            m_cursorCol = std::max(0, m_cols - w);
    }
    if (m_pendingWrap)
        wrapToNextLine(pen);
    if (w == 2 && m_cursorCol == m_cols - 1) {
        // No room for both halves: a space holds the last column and the character moves on.
        TerminalLine &full = lineAt(m_cursorRow);
        storeCell(&full.cells[std::size_t(m_cursorCol)], TerminalCell::drawn(U' ', pen));
        touch(full, m_cols);
        wrapToNextLine(pen);
    }
    if (insert)
        insertBlanks(m_cursorRow, m_cursorCol, w, pen);
    TerminalLine &line = lineAt(m_cursorRow);
    touch(line, std::min(m_cursorCol + w, m_cols));
    TerminalCell *const written = &line.cells[std::size_t(m_cursorCol)];
    storeCell(written, TerminalCell::drawn(scalar, pen));
    if (w == 2 && m_cursorCol + 1 < m_cols)
        storeCell(written + 1, TerminalCell::drawn(U' ', pen, true));
    if (m_cursorCol + w < m_cols) {
        m_cursorCol += w;
    } else {
        m_cursorCol = m_cols - 1;
        m_pendingWrap = autowrap;
    }
    return written;
}

void TerminalBuffer::writeRun(std::span<const quint8> run, const TerminalPen &pen, const char32_t *map, bool autowrap)
{
    writeNarrow(run, pen, map, autowrap);
}

void TerminalBuffer::writeRun(std::span<const char32_t> run, const TerminalPen &pen, bool autowrap)
{
    writeNarrow(run, pen, nullptr, autowrap);
}

template<typename Scalar>
void TerminalBuffer::writeNarrow(std::span<const Scalar> run, const TerminalPen &pen, const char32_t *map, bool autowrap)
{
    clampCursor();
    if (!autowrap && !run.empty()) {
        // What does not fit is written over the last column, one after the other: the run's
        // last byte is what stays there.
        m_pendingWrap = false;
        const std::size_t room = std::size_t(m_cols - m_cursorCol);
        if (run.size() > room) {
            writeNarrow(run.first(room - 1), pen, map, true);
            m_pendingWrap = false;
            writeNarrow(run.last(1), pen, map, true);
            m_pendingWrap = false;
            return;
        }
        writeNarrow(run, pen, map, true);
        m_pendingWrap = false;
        return;
    }
    const TerminalCell drawnSpace = TerminalCell::drawn(U' ', pen);
    std::size_t i = 0;
    while (i < run.size()) {
        if (m_pendingWrap)
            wrapToNextLine(pen);
        const std::size_t room = std::size_t(m_cols - m_cursorCol);
        const std::size_t n = std::min(room, run.size() - i);
        TerminalLine &line = lineAt(m_cursorRow);
        touch(line, m_cursorCol + int(n));
        TerminalCell *cell = line.cells.data() + m_cursorCol;
        TerminalCell drawn = drawnSpace;
        if (map) {
            for (std::size_t k = 0; k < n; ++k) {
                drawn.scalar = map[run[i + k]];
                storeCell(cell + k, drawn);
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                drawn.scalar = char32_t(run[i + k]);
                storeCell(cell + k, drawn);
            }
        }
        i += n;
        if (n < room) {
            m_cursorCol += int(n);
        } else {
            m_cursorCol = m_cols - 1;
            m_pendingWrap = true;
        }
    }
}

void TerminalBuffer::writeText(std::span<const char32_t> run, const TerminalCharacterWidths &widths,
                               const TerminalPen &pen, bool insert, bool autowrap, bool &joining)
{
    const TerminalCell drawnSpace = TerminalCell::drawn(U' ', pen);
    // The cell of the character this call wrote last, once there is one: what the cursor
    // would find, without looking for it. Not kept without autowrap, where the cursor stays
    // on the last column whatever was written there.
    TerminalCell *last = nullptr;
    bool join = joining;
    const auto attach = [&](char32_t scalar) {
        if (last)
            attachTo(*last, scalar);
        else
            attachToLastWritten(scalar);
    };
    const char32_t *in = run.data();
    const char32_t *const end = in + run.size();
    while (in < end) {
        const char32_t scalar = *in;
        if (join || scalar == zeroWidthJoiner) {
            attach(scalar);
            join = scalar == zeroWidthJoiner;
            ++in;
            continue;
        }
        const int width = widths.cellWidth(scalar);
        if (width == 0) {
            attach(scalar);
            ++in;
            continue;
        }
        if (width == 2 || insert || !autowrap) {
            TerminalCell *const written = put(scalar, width, pen, insert, autowrap);
            last = autowrap ? written : nullptr;
            ++in;
            continue;
        }
        // A stretch of narrow characters, as write() would put them one by one, up to the end
        // of the line.
        if (m_pendingWrap)
            wrapToNextLine(pen);
        TerminalLine &line = lineAt(m_cursorRow);
        TerminalCell *const lineStart = line.cells.data();
        TerminalCell *const lineEnd = lineStart + m_cols;
        TerminalCell *cell = lineStart + m_cursorCol;
        TerminalCell drawn = drawnSpace;
        for (;;) {
            drawn.scalar = *in++;
            storeCell(cell, drawn);
            if (++cell == lineEnd) {
                --cell;
                m_pendingWrap = true;
                break;
            }
            if (in == end || *in == zeroWidthJoiner || widths.cellWidth(*in) != 1)
                break;
        }
        m_cursorCol = int(cell - lineStart);
        touch(line, m_pendingWrap ? m_cols : m_cursorCol);
        last = m_pendingWrap ? cell : cell - 1;
    }
    joining = join;
}

std::size_t TerminalBuffer::writeUtf8(std::span<const quint8> bytes, const TerminalCharacterWidths &widths,
                                      const TerminalPen &pen, bool &joining)
{
    if (m_cols < 2)
        return 0;
    clampCursor();
    // The cursor is kept as the cell written next, one past the line's end while a wrap is
    // pending, and goes back to the members at the end: few locals, so that they stay in
    // registers. A wrap pending before any other column (a cursor restored onto a wider
    // screen) is left to writeText().
    if (m_pendingWrap && m_cursorCol != m_cols - 1)
        return 0;
    // The line written, told at each change of line which of its cells were reached.
    TerminalLine *line = &lineAt(m_cursorRow);
    TerminalCell *cells = line->cells.data();
    TerminalCell *lineStop = cells + m_cols;
    TerminalCell *at = m_pendingWrap ? lineStop : cells + m_cursorCol;
    // The cell a mark joins, found once and then kept as characters are written.
    TerminalCell *last = lastWritten();
    bool join = joining;
    const PenCell drawn(TerminalCell::drawn(U' ', pen));
    const TerminalCell trailer = TerminalCell::drawn(U' ', pen, true);
    // The first byte of U+0300-U+036F's two, when text may join those marks without looking
    // each one up; a value no byte has otherwise.
    const unsigned latinMarkLead = widths.latinMarksJoin() ? 0xCC : 0x200;
    const auto isAscii = [](quint8 b) { return b >= 0x20 && b < 0x7F; };
    // A line that a line feed brought back from the scrollback to be written from its start
    // is blanked only where the text did not reach when the pass leaves it: its cells before
    // `stale` may hold old text from `reach` (or the cursor, when further) on. The text
    // would write most of them again at once, on memory that the blanking would have
    // had to fetch first.
    TerminalCell *stale = nullptr;
    TerminalCell *reach = nullptr;
    const auto settle = [&] {
        if (!stale)
            return;
        TerminalCell *const from = std::max(reach, at);
        if (from < stale)
            fillCells(from, std::size_t(stale - from), TerminalCell::blank(TerminalColor::defaultColor()));
        stale = nullptr;
    };
    const quint8 *const begin = bytes.data();
    const quint8 *const end = begin + bytes.size();
    const quint8 *in = begin;
    while (in < end) {
        const quint8 byte = *in;
        if (byte < 0x80) {
            if (!isAscii(byte)) {
                // The line ends, taken as execute() takes them, so that text goes on in the
                // same pass instead of coming back through the parser for every line.
                if (byte == '\r') {
                    ++in;
                    touch(*line, int(at - cells));
                    if (stale)
                        reach = std::max(reach, at);
                    at = cells;
                    last = nullptr;
                    continue;
                }
                if (byte != '\n')
                    break;
                ++in;
                touch(*line, int(at - cells));
                settle();
                m_pendingWrap = false;
                if (at == cells && m_cursorRow == m_scrollBottom && pen.bg.isDefault()) {
                    if (TerminalLine *const back = turnFullScrollback()) {
                        // As blankLine() would leave it, but for the cells themselves.
                        line = back;
                        cells = line->cells.data();
                        lineStop = cells + m_cols;
                        at = reach = cells;
                        m_cursorCol = 0;
                        if (line->cells.size() == std::size_t(m_cols))
                            stale = cells + std::clamp(line->blankFrom, 0, m_cols);
                        else
                            blankLine(*line, pen.bg);
                        line->blankFrom = 0;
                        line->wrapped = false;
                        last = nullptr; // nothing left of the cursor in the first column
                        continue;
                    }
                }
                m_cursorCol = at == lineStop ? m_cols - 1 : int(at - cells);
                lineFeed(pen);
                line = &lineAt(m_cursorRow);
                cells = line->cells.data();
                lineStop = cells + m_cols;
                at = cells + m_cursorCol;
                last = lastWritten();
                continue;
            }
            ++in;
            if (join) {
                if (last)
                    attachTo(*last, byte);
                join = false;
                continue;
            }
            // A stretch of ASCII, up to the line's end at most, with the combining marks of
            // its letters.
            if (at == lineStop) {
                touch(*line, m_cols);
                settle();
                at = cells = wrapToNextLine(pen);
                line = &lineAt(m_cursorRow);
                lineStop = cells + m_cols;
            }
            drawn.store(at++, byte);
            while (in != end) {
                const quint8 next = *in;
                if (isAscii(next)) {
                    if (at == lineStop)
                        break;
                    ++in;
                    drawn.store(at++, next);
                    continue;
                }
                // U+0300-U+036F, the marks of Latin, Greek and Cyrillic letters (an "e" and
                // U+0301 for "é" in decomposed text): joined to the character just written
                // without leaving the stretch, or looking each one up.
                if (unsigned(next) - latinMarkLead < 2 && end - in >= 2 && (in[1] & 0xC0) == 0x80) {
                    const char32_t mark = (char32_t(next & 0x1F) << 6) | (in[1] & 0x3F);
                    if (mark <= 0x36F) {
                        attachTo(at[-1], mark);
                        in += 2;
                        continue;
                    }
                }
                break;
            }
            last = at - 1;
            continue;
        }
        char32_t scalar;
        const std::size_t length = wellFormedUtf8(in, end, scalar);
        if (length == 0)
            break;
        in += length;
        // What a joiner joins, and the joiner, need no width.
        if (join || scalar == zeroWidthJoiner) {
            join = scalar == zeroWidthJoiner;
            if (last)
                attachTo(*last, scalar);
            continue;
        }
        // Of two bytes or more: no scalar below U+0080, so only the C1 controls before the table.
        const int width = scalar <= 0x9F ? 0 : widths.width(scalar);
        if (width == 0) {
            if (last)
                attachTo(*last, scalar);
            continue;
        }
        if (at == lineStop || (width == 2 && at + 1 == lineStop)) {
            // With no room for both halves a space holds the last column and the character
            // moves on.
            settle();
            if (at != lineStop)
                storeCell(at, TerminalCell::drawn(U' ', pen));
            touch(*line, m_cols);
            at = cells = wrapToNextLine(pen);
            line = &lineAt(m_cursorRow);
            lineStop = cells + m_cols;
        }
        drawn.store(at, scalar);
        last = at++;
        if (width == 2)
            storeCell(at++, trailer);
    }
    settle();
    const bool pending = at == lineStop;
    touch(*line, int(at - cells));
    m_cursorCol = pending ? m_cols - 1 : int(at - cells);
    m_pendingWrap = pending;
    joining = join;
    return std::size_t(in - begin);
}

TerminalCell *TerminalBuffer::wrapToNextLine(const TerminalPen &pen)
{
    lineAt(m_cursorRow).wrapped = true;
    m_cursorCol = 0;
    m_pendingWrap = false;
    lineFeed(pen);
    return lineAt(m_cursorRow).cells.data();
}

TerminalCell *TerminalBuffer::lastWritten()
{
    int col = m_pendingWrap ? m_cursorCol : m_cursorCol - 1;
    if (col < 0 || col >= m_cols || m_cursorRow < 0 || m_cursorRow >= m_rows)
        return nullptr;
    TerminalLine &line = lineAt(m_cursorRow);
    TerminalCell *cells = line.cells.data();
    if (cells[col].isWideTrailer && --col < 0)
        return nullptr;
    // What is attached to it makes the cell more than blank.
    touch(line, col + 1);
    return cells + col;
}

void TerminalBuffer::attachToLastWritten(char32_t scalar)
{
    if (TerminalCell *const cell = lastWritten())
        attachTo(*cell, scalar);
}

void TerminalBuffer::insertBlanks(int row, int col, int count, const TerminalPen &pen)
{
    if (row < 0 || row >= m_rows || col < 0 || col >= m_cols || count < 1)
        return;
    const int n = std::min(count, m_cols - col);
    TerminalLine &line = lineAt(row);
    touch(line, m_cols);
    auto &cells = line.cells;
    std::move_backward(cells.begin() + col, cells.end() - n, cells.end());
    fillCells(cells.data() + col, std::size_t(n), TerminalCell::drawn(U' ', pen));
}

void TerminalBuffer::scrollUp(int count, const TerminalPen &pen)
{
    const int n = std::min(count, m_scrollBottom - m_scrollTop + 1);
    if (n < 1)
        return;
    if (n == 1) {
        if (TerminalLine *const back = turnFullScrollback()) {
            blankLine(*back, pen.bg);
            return;
        }
    }
    if (m_scrollTop == 0 && m_allowScrollback) {
        // The lines leaving take the ring's slots; what the ring drops comes back as storage.
        for (int i = 0; i < n; ++i)
            lineAt(i) = takeIntoScrollback(std::move(lineAt(i)));
    }
    shiftLines(m_scrollTop, m_scrollBottom, -n, pen.bg);
}

inline TerminalLine *TerminalBuffer::turnFullScrollback()
{
    if (m_scrollTop != 0 || m_scrollBottom != m_rows - 1 || !m_allowScrollback || m_maxScrollback <= 0
        || m_scrollback.size() != std::size_t(m_maxScrollback) || lineAt(0).cells.size() != std::size_t(m_cols))
        return nullptr;
    // A line feed at the bottom once the scrollback is full, as every line of a long output
    // makes it: the top line and the ring's oldest trade places, and the ring of the screen
    // turns onto the line that comes back, as scrollUp()'s steps would do.
    std::swap(lineAt(0), m_scrollback[m_scrollbackStart]);
    if (++m_scrollbackStart == m_scrollback.size())
        m_scrollbackStart = 0;
    ++m_droppedLines;
    if (++m_top == m_lines.size())
        m_top = 0;
    return &lineAt(m_rows - 1);
}

void TerminalBuffer::scrollDown(int count, const TerminalPen &pen)
{
    const int n = std::min(count, m_scrollBottom - m_scrollTop + 1);
    if (n < 1)
        return;
    shiftLines(m_scrollTop, m_scrollBottom, n, pen.bg);
}

void TerminalBuffer::moveCursor(int row, int col)
{
    setCursorPosition(row, col);
    m_pendingWrap = false;
}

void TerminalBuffer::moveCursorBy(int rows, int cols)
{
    m_cursorRow = clampInt(qint64(m_cursorRow) + rows, 0, m_rows - 1);
    m_cursorCol = clampInt(qint64(m_cursorCol) + cols, 0, m_cols - 1);
    m_pendingWrap = false;
}

void TerminalBuffer::unrollLines()
{
    if (m_top == 0)
        return;
    std::rotate(m_lines.begin(), m_lines.begin() + qsizetype(m_top), m_lines.end());
    m_top = 0;
}

void TerminalBuffer::shiftLines(int first, int last, int by, TerminalColor bg)
{
    if (first == 0 && last == m_rows - 1) {
        // The whole screen: the ring turns, and the lines it frees are blanked where they are.
        const std::size_t rows = m_lines.size();
        // Both below `rows`: no division, which a line feed would pay for every line.
        m_top += by < 0 ? std::size_t(-by) : rows - std::size_t(by);
        if (m_top >= rows)
            m_top -= rows;
        const int from = by < 0 ? m_rows + by : 0;
        const int to = by < 0 ? m_rows : by;
        for (int row = from; row < to; ++row)
            blankLine(lineAt(row), bg);
        return;
    }
    unrollLines();
    const auto begin = m_lines.begin() + first;
    const auto end = m_lines.begin() + last + 1;
    if (by < 0) {
        std::rotate(begin, begin - by, end);
        for (auto it = end + by; it != end; ++it)
            blankLine(*it, bg);
    } else {
        std::rotate(begin, end - by, end);
        for (auto it = begin; it != begin + by; ++it)
            blankLine(*it, bg);
    }
}

int TerminalBuffer::linesFromCursor(int count) const
{
    if (m_cursorRow > m_scrollBottom || m_cursorRow < m_scrollTop)
        return 0;
    return std::max(0, std::min(count, m_scrollBottom - m_cursorRow + 1));
}

void TerminalBuffer::insertLines(int count, const TerminalPen &pen)
{
    const int n = linesFromCursor(count);
    if (n < 1)
        return;
    shiftLines(m_cursorRow, m_scrollBottom, n, pen.bg);
    m_cursorCol = 0;
    m_pendingWrap = false;
}

void TerminalBuffer::deleteLines(int count, const TerminalPen &pen)
{
    const int n = linesFromCursor(count);
    if (n < 1)
        return;
    shiftLines(m_cursorRow, m_scrollBottom, -n, pen.bg);
    m_cursorCol = 0;
    m_pendingWrap = false;
}

void TerminalBuffer::deleteChars(int count, const TerminalPen &pen)
{
    clampCursor();
    const int n = std::min(count, m_cols - m_cursorCol);
    if (n < 1)
        return;
    TerminalLine &line = lineAt(m_cursorRow);
    if (!pen.bg.isDefault())
        touch(line, m_cols);
    auto &cells = line.cells;
    std::move(cells.begin() + m_cursorCol + n, cells.end(), cells.begin() + m_cursorCol);
    fillCells(cells.data() + (cells.size() - std::size_t(n)), std::size_t(n), TerminalCell::blank(pen.bg));
    m_pendingWrap = false;
}

void TerminalBuffer::eraseChars(int count, const TerminalPen &pen)
{
    clampCursor();
    blankCells(lineAt(m_cursorRow), m_cursorCol, qint64(m_cursorCol) + count,
               pen.bg);
    m_pendingWrap = false;
}

void TerminalBuffer::eraseInLine(int mode, const TerminalPen &pen)
{
    clampCursor();
    TerminalLine &line = lineAt(m_cursorRow);
    switch (mode) {
    case 0:
        blankCells(line, m_cursorCol, m_cols, pen.bg);
        break;
    case 1:
        blankCells(line, 0, qint64(m_cursorCol) + 1, pen.bg);
        break;
    case 2:
        blankCells(line, 0, m_cols, pen.bg);
        break;
    default:
        break;
    }
    m_pendingWrap = false;
}

void TerminalBuffer::eraseInDisplay(int mode, const TerminalPen &pen)
{
    clampCursor();
    switch (mode) {
    case 0:
        eraseInLine(0, pen);
        for (int row = m_cursorRow + 1; row < m_rows; ++row)
            blankLine(lineAt(row), pen.bg);
        break;
    case 1:
        eraseInLine(1, pen);
        for (int row = 0; row < m_cursorRow; ++row)
            blankLine(lineAt(row), pen.bg);
        break;
    case 2:
        for (TerminalLine &line : m_lines)
            blankLine(line, pen.bg);
        break;
    case 3:
        m_droppedLines += m_scrollback.size();
        m_scrollback.clear();
        m_scrollbackStart = 0;
        break;
    default:
        break;
    }
    m_pendingWrap = false;
}

QString TerminalBuffer::invariantViolation() const
{
    if (m_cols < 1 || m_rows < 1)
        return QStringLiteral("size %1 x %2").arg(m_cols).arg(m_rows);
    if (m_lines.size() != std::size_t(m_rows))
        return QStringLiteral("%1 lines on a screen of %2 rows").arg(m_lines.size()).arg(m_rows);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].cells.size() != std::size_t(m_cols))
            return QStringLiteral("line %1 has %2 cells, not %3")
                .arg(i).arg(m_lines[i].cells.size()).arg(m_cols);
    }
    if (m_cursorRow < 0 || m_cursorRow >= m_rows || m_cursorCol < 0 || m_cursorCol >= m_cols)
        return QStringLiteral("cursor at %1, %2").arg(m_cursorRow).arg(m_cursorCol);
    if (m_scrollTop < 0 || m_scrollTop > m_scrollBottom || m_scrollBottom >= m_rows)
        return QStringLiteral("region %1 ... %2").arg(m_scrollTop).arg(m_scrollBottom);
    if (m_scrollback.size() > std::size_t(m_maxScrollback))
        return QStringLiteral("%1 scrollback lines, limit %2")
            .arg(m_scrollback.size()).arg(m_maxScrollback);
    if (!m_allowScrollback && !m_scrollback.empty())
        return QStringLiteral("scrollback on a screen without one");
    for (const TerminalLine &line : m_scrollback) {
        if (line.cells.size() != std::size_t(m_cols))
            return QStringLiteral("a scrollback line has %1 cells, not %2")
                .arg(line.cells.size()).arg(m_cols);
    }
    const auto blankTail = [](const TerminalLine &line) {
        const TerminalCell blank = TerminalCell::blank(TerminalColor::defaultColor());
        for (std::size_t col = std::size_t(std::max(line.blankFrom, 0)); col < line.cells.size(); ++col) {
            if (line.cells[col] != blank)
                return false;
        }
        return true;
    };
    for (const TerminalLine &line : m_lines) {
        if (!blankTail(line))
            return QStringLiteral("a line written after column %1, where it counts as blank").arg(line.blankFrom);
    }
    for (const TerminalLine &line : m_scrollback) {
        if (!blankTail(line))
            return QStringLiteral("a scrollback line written after column %1, where it counts as blank").arg(line.blankFrom);
    }
    if (m_scrollbackStart != 0 && m_scrollbackStart >= m_scrollback.size())
        return QStringLiteral("ring start %1 of %2").arg(m_scrollbackStart).arg(m_scrollback.size());
    return {};
}

} // namespace wf
