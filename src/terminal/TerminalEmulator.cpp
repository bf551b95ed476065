/*
 * Turns the parser's callbacks into changes of the two screens and of the modes around them.
 * feed() hands bytes to the parser, which calls the print, execute and dispatch methods; these
 * work on whichever buffer current() gives, while the pen, the modes and the tab stops are shared
 * by both screens. The setters at the end go through assign(), which emits a signal only on a real
 * change. feed() and resize() also raise the revision once per call that had something to do.
 * Answers, the bell and folder changes leave through callbacks that may be unset.
 */
#include "terminal/TerminalEmulator.h"

#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "terminal/TerminalCharacterWidths.h"

#include <QtCore/QStringDecoder>

#include <algorithm>
#include <array>
#include <mutex>

namespace wf {

namespace {

// The field holds its new value before the signal goes out, so a slot that reads it back sees the
// new state. An equal value emits nothing, which lets callers set fields without comparing first.
template<typename T, typename Emit>
void assign(T &field, const T &value, Emit emitChange)
{
    if (field == value)
        return;
    field = value;
    emitChange();
}

// Clamps before narrowing: a negative parameter becomes 0 and a huge one the parser's own maximum,
// instead of whatever the cast would leave.
int toInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, VTParser::maxParamValue));
}

// Colour parameters out of range saturate: 300 becomes 255, where a bare cast would give 44.
quint8 toByte(qint64 value)
{
    return quint8(std::clamp<qint64>(value, 0, 255));
}


// A cursor that meets a margin of the scroll region on its way stops there, as on a VT100: a
// program that moves "down 24" inside a two-line region stays in the region. Below the region
// (or above it, going up) the screen's edges count.
void moveVertically(TerminalBuffer &screen, int by)
{
    const int row = screen.cursorRow();
    // The sum is taken in 64 bits so that a large count cannot overflow before the clamp. With 24
    // rows, a region of rows 4 to 5 and the cursor on row 4, "down 24" is first cut to 23, then to
    // 5 by the margin. From row 10, below the region, it stays 23.
    int target = int(std::clamp<qint64>(qint64(row) + by, 0, screen.rows() - 1));
    if (by > 0 && row <= screen.scrollBottom())
        target = std::min(target, screen.scrollBottom());
    if (by < 0 && row >= screen.scrollTop())
        target = std::max(target, screen.scrollTop());
    screen.moveCursorBy(target - row, 0);
}

using CharacterSet = TerminalBuffer::CharacterSet;

// Each set's characters for the 128 ASCII bytes; only the printable ones are looked up.
struct SetTables {
    std::array<char32_t, 128> british{};
    std::array<char32_t, 128> graphics{};
};

// Both tables start as plain ASCII and only the differing entries are replaced, so any other byte
// maps to itself. Built once, on first use.
const SetTables &setTables()
{
    static const SetTables tables = [] {
        SetTables t;
        for (char32_t byte = 0; byte < 128; ++byte)
            t.british[byte] = t.graphics[byte] = byte;
        t.british['#'] = U'\u00A3';
        // The VT100's line-drawing set, backtick to tilde.
        constexpr char32_t drawing[31] = {
            U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0', U'\u00B1',
            U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA',
            U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C',
            U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};
        // The 31 entries cover 0x60 to 0x7E. A 'q' (0x71) is entry 17, the horizontal line U+2500.
        for (int i = 0; i < 31; ++i)
            t.graphics[std::size_t(0x60 + i)] = drawing[i];
        return t;
    }();
    return tables;
}

// Null stands for ASCII, where nothing needs mapping; callers test for it and then use the byte as
// it is. The tables have 128 entries, so an index must be below 0x80.
const char32_t *tableOf(CharacterSet set)
{
    switch (set) {
    case CharacterSet::british: return setTables().british.data();
    case CharacterSet::decSpecialGraphics: return setTables().graphics.data();
    case CharacterSet::ascii: break;
    }
    return nullptr;
}

} // namespace

// A byte of 128 or more, or any byte in the ASCII set, comes back unchanged.
char32_t TerminalEmulator::drawnIn(CharacterSet set, quint8 byte)
{
    const char32_t *table = tableOf(set);
    return table && byte < 128 ? table[byte] : char32_t(byte);
}

// SO and SI only flip m_shiftedOut; which table that selects is decided here at each print, so a
// designation of G0 or G1 takes effect at once when that set is the active one.
const char32_t *TerminalEmulator::activeMap() const
{
    return tableOf(m_shiftedOut ? m_g1 : m_g0);
}

TerminalEmulator::TerminalEmulator(int cols, int rows, int scrollback, QObject *parent)
    : QObject(parent)
    , m_cols(std::max(cols, 1))
    , m_rows(std::max(rows, 1))
    , m_primary(m_cols, m_rows, true, scrollback)
    , m_alternate(m_cols, m_rows, false, 5000)
    , m_tabStops(defaultTabStops(m_cols))
{
    // The width table takes some milliseconds to read from the C library: build it on the
    // pool while the shell starts, rather than at the first character on the GUI thread.
    static std::once_flag widthsStarted;
    // However many emulators are made, one job is queued. Text that arrives before the job is done
    // makes shared() wait for the same build rather than start a second one.
    std::call_once(widthsStarted, [] {
        platform::ThreadPools::utility()->start([] { (void)TerminalCharacterWidths::shared(); });
    });
    // Last, so that no byte can reach an emulator that is not complete.
    m_parser.setPerformer(this);
}

TerminalEmulator::~TerminalEmulator()
{
    m_parser.setPerformer(nullptr);
}

// Stops stand at columns 8, 16, 24 and so on, counted from 0: 20 columns get 8 and 16. Column 0 is
// no stop, and previousTabStop() falls back to it without one.
std::vector<bool> TerminalEmulator::defaultTabStops(int cols)
{
    std::vector<bool> stops(std::size_t(std::max(cols, 1)), false);
    for (std::size_t col = 8; col < stops.size(); col += 8)
        stops[col] = true;
    return stops;
}

void TerminalEmulator::feed(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_parser.feed(reinterpret_cast<const char *>(bytes.data()), std::size_t(bytes.size()));
    // One revision per chunk, after the parser has taken it all, so watchers are told once however
    // many characters and sequences the chunk held. It rises even when nothing visible changed.
    ++m_revision;
    Q_EMIT revisionChanged();
}

void TerminalEmulator::resize(int cols, int rows)
{
    cols = std::max(cols, 1);
    rows = std::max(rows, 1);
    if (cols == m_cols && rows == m_rows)
        return;
    // Both buffers are resized, not just the one in use, so that a later switch finds a screen of
    // the right size. The tab stops go back to the defaults, and stops the program set are lost.
    m_primary.resize(cols, rows, m_pen);
    m_alternate.resize(cols, rows, m_pen);
    setTabStops(defaultTabStops(cols));
    // Compared before the fields are overwritten. The size signals go out only once both fields
    // are new, so a slot on colsChanged() already reads the new row count.
    const bool colsChange = cols != m_cols;
    const bool rowsChange = rows != m_rows;
    m_cols = cols;
    m_rows = rows;
    if (colsChange)
        Q_EMIT colsChanged();
    if (rowsChange)
        Q_EMIT rowsChanged();
    ++m_revision;
    Q_EMIT revisionChanged();
}

// Printing.

void TerminalEmulator::print(char32_t scalar)
{
    // The maps end at 0x7F; scalars above that belong to no designated set and go through as they
    // are.
    if (scalar < 0x80) {
        if (const char32_t *map = activeMap())
            scalar = map[scalar];
    }
    writeText(std::span<const char32_t>(&scalar, 1));
}

void TerminalEmulator::printAscii(std::span<const quint8> run)
{
    if (run.empty())
        return;
    // writeRun() and the insert loop take no joining state, so after a pending joiner the first
    // byte goes through print() alone, and the fast path starts at the second.
    std::size_t i = 0;
    if (m_pendingZWJ)
        print(char32_t(run[i++])); // joins the previous cell; an ASCII scalar ends the join
    TerminalBuffer &screen = current();
    // Inserting shifts the rest of the row for each character, so the cells are written one at a
    // time, each one column wide.
    if (m_insertMode) {
        const char32_t *map = activeMap();
        for (; i < run.size(); ++i)
            screen.write(map ? map[run[i]] : char32_t(run[i]), 1, m_pen, true, m_autowrap);
        return;
    }
    screen.writeRun(run.subspan(i), m_pen, activeMap(), m_autowrap);
}

void TerminalEmulator::printText(std::span<const char32_t> run)
{
    // A character set other than ASCII is rare beside text of other scripts: its ASCII is
    // mapped scalar by scalar.
    if (activeMap()) {
        for (const char32_t scalar : run)
            print(scalar);
        return;
    }
    writeText(run);
}

std::size_t TerminalEmulator::printUtf8(std::span<const quint8> bytes)
{
    // Text as most programs print it is decoded and written in one pass; insert mode, no
    // autowrap and the other character sets take the parser's decoded runs instead.
    if (m_insertMode || !m_autowrap || (m_shiftedOut ? m_g1 : m_g0) != CharacterSet::ascii)
        return 0;
    if (!m_widths)
        m_widths = &TerminalCharacterWidths::shared();
    // The join is carried across calls: the buffer starts from the state the last text left and
    // hands back the new one. An emoji sequence cut after its joiner by the end of a chunk can
    // thus go on in the next.
    bool joining = m_pendingZWJ;
    const std::size_t taken = current().writeUtf8(bytes, *m_widths, m_pen, joining);
    setPendingZWJ(joining);
    return taken;
}

void TerminalEmulator::writeText(std::span<const char32_t> run)
{
    // Fetched on the first text rather than in the constructor, which only starts the build and
    // must not wait for it.
    if (!m_widths)
        m_widths = &TerminalCharacterWidths::shared();
    bool joining = m_pendingZWJ;
    current().writeText(run, *m_widths, m_pen, m_insertMode, m_autowrap, joining);
    setPendingZWJ(joining);
}

// C0 controls.

void TerminalEmulator::execute(quint8 byte)
{
    TerminalBuffer &screen = current();
    switch (byte) {
    case 0x07:
        if (onBell)
            onBell();
        break;
    case 0x08:
        // After a character in the last column the cursor still stands on that column: BS
        // moves it one to the left like anywhere else (and forgets the wrap), as programs that
        // overwrite the last column expect.
        if (screen.cursorCol() > 0)
            screen.moveCursorBy(0, -1);
        else
            screen.setPendingWrap(false);
        break;
    case 0x09:
        nextTabStop();
        break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        screen.lineFeed(m_pen);
        break;
    case 0x0D:
        screen.moveCursor(screen.cursorRow(), 0);
        break;
    case 0x0E:
        m_shiftedOut = true;
        break;
    case 0x0F:
        m_shiftedOut = false;
        break;
    default:
        break;
    }
}

// Escape sequences.

void TerminalEmulator::escDispatch(quint8 final, std::span<const quint8> intermediates)
{
    // The '#' and designation branches return, so their final bytes never reach the plain switch
    // below: ESC # 8 would otherwise also restore the cursor as ESC 8 does.
    if (!intermediates.empty()) {
        const quint8 first = intermediates.front();
        if (first == '#') {
            if (final == '8')
                screenAlignment();
            return;
        }
        // Character-set designations of G0 and G1; a set this terminal does not know leaves
        // the designation as it was. G2 and G3 are never shifted in here.
        if (first == '(' || first == ')') {
            std::optional<CharacterSet> set;
            if (final == 'B')
                set = CharacterSet::ascii;
            else if (final == 'A')
                set = CharacterSet::british;
            else if (final == '0')
                set = CharacterSet::decSpecialGraphics;
            if (set)
                (first == '(' ? m_g0 : m_g1) = *set;
            return;
        }
        if (first == '*' || first == '+')
            return;
    }
    TerminalBuffer &screen = current();
    switch (final) {
    // The saved cursor belongs to the buffer, so each screen has its own. CSI s and CSI u use the
    // same slot, while modes 1048 and 1049 keep theirs in m_savedForAlt.
    case '7':
        screen.setSaved(snapshot());
        break;
    case '8':
        restore(screen.saved());
        break;
    case '=':
        setApplicationKeypad(true);
        break;
    case '>':
        setApplicationKeypad(false);
        break;
    case 'D':
        screen.lineFeed(m_pen);
        break;
    case 'E':
        screen.lineFeed(m_pen);
        screen.moveCursor(screen.cursorRow(), 0);
        break;
    case 'H':
        // The column is checked against m_cols before it indexes the stops, and a stop already
        // there emits nothing.
        if (screen.cursorCol() < m_cols && !m_tabStops[std::size_t(screen.cursorCol())]) {
            m_tabStops[std::size_t(screen.cursorCol())] = true;
            Q_EMIT tabStopsChanged();
        }
        break;
    // Reverse line feed: on the region's top row the text moves down instead of the cursor.
    // Elsewhere the cursor goes up one row, and on row 0 outside the region it stays.
    case 'M':
        if (screen.cursorRow() == screen.scrollTop())
            screen.scrollDown(1, m_pen);
        else if (screen.cursorRow() > 0)
            screen.moveCursorBy(-1, 0);
        screen.setPendingWrap(false);
        break;
    case 'c':
        fullReset();
        break;
    default:
        break;
    }
}

// Control sequences.

void TerminalEmulator::csiDispatch(quint8 final, std::span<const qint64> params,
                                   std::span<const quint8> intermediates,
                                   std::optional<quint8> privateMarker)
{
    // Both marker branches return, so a private sequence never reaches the public switch below:
    // CSI ? 4 h would otherwise turn insert mode on.
    if (privateMarker == quint8('?')) {
        if (final == 'h' || final == 'l')
            setDecModes(params, final == 'h');
        return;
    }
    if (privateMarker) {
        // Secondary device attributes: a VT220-class terminal of this version, no ROM
        // cartridge. Any other sequence with a private marker means nothing here (CSI > 4 m
        // sets a key mode in xterm, never a rendition).
        if (*privateMarker == '>' && final == 'c' && (params.empty() || params[0] == 0))
            respond(QByteArrayLiteral("\x1b[>1;10;0c"));
        return;
    }
    // The first parameter is read in two ways. As a count (n), a missing value and 0 both mean 1,
    // so CSI A and CSI 0 A go up one row. As a selector (m), a missing value means 0, so CSI J is
    // CSI 0 J.
    const bool hasP1 = !params.empty();
    const int p1 = hasP1 ? toInt(params[0]) : 0;
    const int n = std::max(p1, 1);
    const int m = p1;
    TerminalBuffer &screen = current();
    switch (final) {
    case '@':
        // No more blanks are asked for than there are columns from the cursor to the row's end.
        screen.insertBlanks(screen.cursorRow(), screen.cursorCol(),
                            std::min(n, m_cols - screen.cursorCol()), m_pen);
        screen.setPendingWrap(false);
        break;
    case 'A':
        moveVertically(screen, -n);
        break;
    case 'B':
        moveVertically(screen, n);
        break;
    case 'C':
        screen.moveCursorBy(0, n);
        break;
    case 'D':
        screen.moveCursorBy(0, -n);
        break;
    case 'E':
        moveVertically(screen, n);
        screen.moveCursor(screen.cursorRow(), 0);
        break;
    case 'F':
        moveVertically(screen, -n);
        screen.moveCursor(screen.cursorRow(), 0);
        break;
    case 'G':
    case '`':
        screen.moveCursor(screen.cursorRow(), n - 1);
        break;
    case 'H':
    case 'f': {
        const int col = params.size() >= 2 ? std::max(toInt(params[1]), 1) : 1;
        cursorPosition(n, col);
        break;
    }
    case 'I':
        // A row has no more stops than columns, so m_cols steps reach its end; the cap keeps a
        // huge count from looping on without effect.
        for (int i = 0; i < std::min(n, m_cols); ++i)
            nextTabStop();
        break;
    case 'J':
        screen.eraseInDisplay(m, m_pen);
        break;
    case 'K':
        screen.eraseInLine(m, m_pen);
        break;
    case 'L':
        screen.insertLines(n, m_pen);
        break;
    case 'M':
        screen.deleteLines(n, m_pen);
        break;
    case 'P':
        screen.deleteChars(n, m_pen);
        break;
    case 'S':
        screen.scrollUp(n, m_pen);
        break;
    case 'T':
        screen.scrollDown(n, m_pen);
        break;
    case 'X':
        screen.eraseChars(n, m_pen);
        break;
    case 'Z':
        for (int i = 0; i < std::min(n, m_cols); ++i)
            previousTabStop();
        break;
    case 'c':
        if (m == 0)
            respond(QByteArrayLiteral("\x1b[?1;2c"));
        break;
    // Rows count from 1, and in origin mode from the region's top: CSI 3 d with the top at row 4
    // goes to row 6, counted from 0.
    case 'd': {
        const int row = n - 1 + (m_originMode ? screen.scrollTop() : 0);
        screen.moveCursor(row, screen.cursorCol());
        break;
    }
    case 'g':
        if (m == 0) {
            if (screen.cursorCol() < m_cols && m_tabStops[std::size_t(screen.cursorCol())]) {
                m_tabStops[std::size_t(screen.cursorCol())] = false;
                Q_EMIT tabStopsChanged();
            }
        } else if (m == 3) {
            // With no stops left, a tab goes to the last column and a back tab to column 0.
            setTabStops(std::vector<bool>(std::size_t(m_cols), false));
        }
        break;
    case 'h':
    case 'l':
        // Several modes may come in one sequence; only 4, insert mode, is known here and the
        // others are passed over.
        for (const qint64 p : params) {
            if (p == 4)
                setInsertMode(final == 'h');
        }
        break;
    case 'm':
        selectGraphicRendition(params);
        break;
    case 'n':
        if (m == 5) {
            respond(QByteArrayLiteral("\x1b[0n"));
        } else if (m == 6) {
            // In origin mode rows count from the region's top, as cursor positions do.
            const int row = screen.cursorRow() - (m_originMode ? screen.scrollTop() : 0);
            // The buffer counts from 0 and the answer from 1: row 6, column 9 answers 7;10, or
            // 3;10 in origin mode with the region's top at 4.
            respond("\x1b[" + QByteArray::number(row + 1) + ';' + QByteArray::number(screen.cursorCol() + 1) + 'R');
        }
        break;
    case 'p':
        if (!intermediates.empty() && intermediates.front() == '!')
            softReset();
        break;
    case 'r':
        setScrollRegion(params);
        break;
    case 's':
        screen.setSaved(snapshot());
        break;
    case 'u':
        restore(screen.saved());
        break;
    default:
        break;
    }
}

// Row and column count from 1. In origin mode the row is held inside the region: with rows 4 to 9
// as the region, row 20 becomes 23 and is cut to 9.
void TerminalEmulator::cursorPosition(int row, int col)
{
    TerminalBuffer &screen = current();
    if (m_originMode) {
        const int r = std::clamp(row - 1 + screen.scrollTop(), screen.scrollTop(), screen.scrollBottom());
        screen.moveCursor(r, col - 1);
    } else {
        screen.moveCursor(row - 1, col - 1);
    }
}

// A missing or zero bottom means the last row, and a bottom past the screen is cut to it. CSI 5;10
// r sets rows 4 to 9, counted from 0, and sends the cursor to column 0 of row 4 in origin mode, of
// row 0 otherwise. When the bottom is not below the top, the region becomes the whole screen and
// the cursor stays.
void TerminalEmulator::setScrollRegion(std::span<const qint64> params)
{
    TerminalBuffer &screen = current();
    const int top = params.empty() ? 1 : std::max(toInt(params[0]), 1);
    int bottom = params.size() >= 2 ? toInt(params[1]) : m_rows;
    if (bottom == 0)
        bottom = m_rows;
    bottom = std::min(bottom, m_rows);
    if (bottom > top) {
        screen.setScrollRegion(top - 1, bottom - 1);
        screen.moveCursor(m_originMode ? top - 1 : 0, 0);
    } else {
        screen.setScrollRegion(0, m_rows - 1);
    }
}

void TerminalEmulator::selectGraphicRendition(std::span<const qint64> params)
{
    // The codes are applied from left to right to a copy, which is stored once at the end: 1;0;31
    // leaves red without bold, and the whole sequence emits penChanged() at most once.
    TerminalPen pen = m_pen;
    if (params.empty())
        pen = {};
    // An extended colour at index i: true when it was read, with i then on its last value.
    auto extended = [&](std::size_t &i, TerminalColor &color) {
        if (i + 1 >= params.size())
            return;
        // The index jumps over the values it used. For 38;5;196;1 it goes from 0 to 2 and the loop
        // then reads 1 as bold; without the jump, the 5 would turn blinking on.
        if (params[i + 1] == 5 && i + 2 < params.size()) {
            color = TerminalColor::indexed(toByte(params[i + 2]));
            i += 2;
        } else if (params[i + 1] == 2 && i + 4 < params.size()) {
            color = TerminalColor::rgb(toByte(params[i + 2]), toByte(params[i + 3]),
                                       toByte(params[i + 4]));
            i += 4;
        }
        // Otherwise the value after 38 or 48 is read as a code of its own.
    };
    for (std::size_t i = 0; i < params.size(); ++i) {
        const qint64 p = params[i];
        switch (p) {
        case 0: pen = {}; break;
        case 1: pen.attrs.insert(CellAttribute::bold); break;
        case 2: pen.attrs.insert(CellAttribute::dim); break;
        case 3: pen.attrs.insert(CellAttribute::italic); break;
        case 4: pen.attrs.insert(CellAttribute::underline); break;
        case 5:
        case 6: pen.attrs.insert(CellAttribute::blink); break;
        case 7: pen.attrs.insert(CellAttribute::inverse); break;
        case 8: pen.attrs.insert(CellAttribute::hidden); break;
        case 9: pen.attrs.insert(CellAttribute::strikethrough); break;
        // Bold and dim share one "off" code, so both go.
        case 22:
            pen.attrs.remove(CellAttribute::bold);
            pen.attrs.remove(CellAttribute::dim);
            break;
        case 23: pen.attrs.remove(CellAttribute::italic); break;
        case 24: pen.attrs.remove(CellAttribute::underline); break;
        case 25: pen.attrs.remove(CellAttribute::blink); break;
        case 27: pen.attrs.remove(CellAttribute::inverse); break;
        case 28: pen.attrs.remove(CellAttribute::hidden); break;
        case 29: pen.attrs.remove(CellAttribute::strikethrough); break;
        case 38: extended(i, pen.fg); break;
        case 39: pen.fg = TerminalColor::defaultColor(); break;
        case 48: extended(i, pen.bg); break;
        case 49: pen.bg = TerminalColor::defaultColor(); break;
        default:
            // The plain colours are palette entries 0 to 7 and the bright ones 8 to 15: 31 gives
            // entry 1, 91 gives entry 9.
            if (p >= 30 && p <= 37)
                pen.fg = TerminalColor::indexed(quint8(p - 30));
            else if (p >= 40 && p <= 47)
                pen.bg = TerminalColor::indexed(quint8(p - 40));
            else if (p >= 90 && p <= 97)
                pen.fg = TerminalColor::indexed(quint8(p - 90 + 8));
            else if (p >= 100 && p <= 107)
                pen.bg = TerminalColor::indexed(quint8(p - 100 + 8));
            break;
        }
    }
    setPen(pen);
}

void TerminalEmulator::setDecModes(std::span<const qint64> params, bool on)
{
    for (const qint64 mode : params) {
        switch (mode) {
        case 1:
            setApplicationCursorKeys(on);
            break;
        // Changing the origin also homes the cursor, to the region's top row when switched on and
        // to the screen's when switched off.
        case 6:
            setOriginMode(on);
            current().moveCursor(on ? current().scrollTop() : 0, 0);
            break;
        case 7:
            setAutowrap(on);
            break;
        case 25:
            setCursorVisible(on);
            break;
        // These two switch screens without touching the saved cursor; 1049 below does both, and
        // 1048 only saves or restores. All three switches clear the alternate screen on the way
        // in, none on the way out.
        case 47:
        case 1047:
            switchScreen(on, on, false);
            break;
        case 1048:
            if (on)
                setSavedForAlt(snapshot());
            else
                restore(m_savedForAlt);
            break;
        case 1049:
            switchScreen(on, on, true);
            break;
        case 2004:
            setBracketedPaste(on);
            break;
        default:
            break;
        }
    }
}

void TerminalEmulator::switchScreen(bool alternate, bool clear, bool saveCursor)
{
    // Asking again for the alternate screen clears it but saves nothing, so the primary screen's
    // cursor saved on the first entry is not overwritten.
    if (alternate == m_usingAlternate) {
        if (alternate && clear)
            clearAlternate();
        return;
    }
    if (alternate) {
        // Must come before the switch: snapshot() reads the screen in use, and afterwards that is
        // the alternate one. On the way back the order is reversed for the same reason, so that
        // restore() moves the primary screen's cursor.
        if (saveCursor)
            setSavedForAlt(snapshot());
        setUsingAlternate(true);
        // Margins left by the last program that used this screen must not confine the next one.
        m_alternate.setScrollRegion(0, m_rows - 1);
        if (clear)
            clearAlternate();
    } else {
        setUsingAlternate(false);
        if (saveCursor)
            restore(m_savedForAlt);
    }
}

void TerminalEmulator::clearAlternate()
{
    m_alternate.eraseInDisplay(2, m_pen);
    m_alternate.moveCursor(0, 0);
}

TerminalBuffer::SavedCursor TerminalEmulator::snapshot() const
{
    const TerminalBuffer &s = screen();
    // Besides the position, the pen, the pending wrap and the character sets are saved; origin
    // mode, autowrap and insert mode are not, so restoring a cursor leaves them as they are.
    return {s.cursorRow(), s.cursorCol(), m_pen, s.pendingWrap(), m_g0, m_g1, m_shiftedOut};
}

void TerminalEmulator::restore(const TerminalBuffer::SavedCursor &saved)
{
    setPen(saved.pen);
    m_g0 = saved.g0;
    m_g1 = saved.g1;
    m_shiftedOut = saved.shiftedOut;
    TerminalBuffer &screen = current();
    screen.moveCursor(saved.row, saved.col);
    // Set after the move so that the saved wrap state is the one that stands: a cursor saved just
    // after a character in the last column wraps at the next character, as it would have done.
    screen.setPendingWrap(saved.pendingWrap);
}

// Goes to the next stop right of the cursor, or to the last column when there is none: with 80
// columns and the default stops, 10 goes to 16 and 75 to 79. The final max() keeps a tab from ever
// moving the cursor left.
void TerminalEmulator::nextTabStop()
{
    TerminalBuffer &screen = current();
    int target = m_cols - 1;
    for (int col = screen.cursorCol() + 1; col < m_cols; ++col) {
        if (m_tabStops[std::size_t(col)]) {
            target = col;
            break;
        }
    }
    screen.moveCursor(screen.cursorRow(), std::max(target, screen.cursorCol()));
}

// Looks only left of the cursor, so standing on a stop goes to the one before: 16 goes to 8, and 5
// to column 0, the fallback when no stop is found.
void TerminalEmulator::previousTabStop()
{
    TerminalBuffer &screen = current();
    int target = 0;
    for (int col = screen.cursorCol() - 1; col >= 1; --col) {
        if (m_tabStops[std::size_t(col)]) {
            target = col;
            break;
        }
    }
    screen.moveCursor(screen.cursorRow(), target);
}

void TerminalEmulator::resetCharacterSets()
{
    m_g0 = m_g1 = CharacterSet::ascii;
    m_shiftedOut = false;
}

void TerminalEmulator::fullReset()
{
    // The pen is reset first because the erasing below fills with m_pen; otherwise the cleared
    // screens would take the old pen's colours.
    setPen({});
    resetCharacterSets();
    setUsingAlternate(false);
    setCursorVisible(true);
    setApplicationCursorKeys(false);
    setApplicationKeypad(false);
    setBracketedPaste(false);
    setOriginMode(false);
    setInsertMode(false);
    setAutowrap(true);
    setTabStops(defaultTabStops(m_cols));
    // Both buffers are cleared, so that nothing of the old alternate screen shows when a program
    // next switches to it.
    for (TerminalBuffer *screen : {&m_primary, &m_alternate}) {
        screen->eraseInDisplay(2, m_pen);
        screen->moveCursor(0, 0);
        screen->setScrollRegion(0, m_rows - 1);
    }
}

// Unlike fullReset(), this leaves the text, the cursor position, the tab stops, bracketed paste
// and the choice of screen alone, and resets the scroll region of the screen in use only.
void TerminalEmulator::softReset()
{
    setPen({});
    resetCharacterSets();
    setCursorVisible(true);
    setOriginMode(false);
    setAutowrap(true);
    setInsertMode(false);
    setApplicationCursorKeys(false);
    setApplicationKeypad(false);
    current().setScrollRegion(0, m_rows - 1);
}

void TerminalEmulator::screenAlignment()
{
    TerminalBuffer &screen = current();
    // One line of E in the current pen is built once and set on each row. The cursor and the
    // scroll region are not touched.
    TerminalLine line;
    line.cells.assign(std::size_t(m_cols), TerminalCell::drawn(U'E', m_pen));
    for (int row = 0; row < m_rows; ++row)
        screen.setLine(row, line);
}

// Operating-system commands.

void TerminalEmulator::oscDispatch(std::span<const quint8> body)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(body.data()), qsizetype(body.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // Latin-1 gives every byte a character, so a title that is not valid UTF-8 still shows
    // something instead of being dropped.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // Only the first semicolon separates, so "2;a;b" sets the title "a;b". A body without one is
    // ignored.
    const qsizetype separator = text.indexOf(u';');
    if (separator < 0)
        return;
    const QStringView command = QStringView(text).left(separator);
    const QString argument = text.mid(separator + 1);
    // Icon name and window title are not told apart: all three commands set the one title.
    if (command == u"0" || command == u"1" || command == u"2")
        setTitle(argument);
    else if (command == u"7")
        reportDirectory(argument);
}

void TerminalEmulator::reportDirectory(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return;
    // A shell on another computer (over ssh) reports its own folders: only a URL naming this
    // computer is a folder here, its path taken byte for byte.
    const std::optional<QString> path = platform::localPath(url);
    if (!path)
        return;
    const QUrl folder = platform::fileUrl(*path);
    // The signal marks a change, but the callback below runs at each valid report, so its owner
    // also hears of a prompt that returns in the same folder.
    if (m_reportedDirectory != folder) {
        m_reportedDirectory = folder;
        Q_EMIT reportedDirectoryChanged();
    }
    if (onDirectoryChange)
        onDirectoryChange(folder);
}

void TerminalEmulator::respond(const QByteArray &answer)
{
    // With no callback set, the answer is dropped.
    if (onResponse)
        onResponse(answer);
}

// Tracked fields.

void TerminalEmulator::setPen(const TerminalPen &pen)
{
    assign(m_pen, pen, [this] { Q_EMIT penChanged(); });
}

void TerminalEmulator::setTabStops(std::vector<bool> stops)
{
    assign(m_tabStops, stops, [this] { Q_EMIT tabStopsChanged(); });
}

void TerminalEmulator::setSavedForAlt(const TerminalBuffer::SavedCursor &saved)
{
    assign(m_savedForAlt, saved, [this] { Q_EMIT savedForAltChanged(); });
}

void TerminalEmulator::setUsingAlternate(bool on)
{
    assign(m_usingAlternate, on, [this] { Q_EMIT usingAlternateChanged(); });
}

void TerminalEmulator::setCursorVisible(bool on)
{
    assign(m_cursorVisible, on, [this] { Q_EMIT cursorVisibleChanged(); });
}

void TerminalEmulator::setApplicationCursorKeys(bool on)
{
    assign(m_applicationCursorKeys, on, [this] { Q_EMIT applicationCursorKeysChanged(); });
}

void TerminalEmulator::setApplicationKeypad(bool on)
{
    assign(m_applicationKeypad, on, [this] { Q_EMIT applicationKeypadChanged(); });
}

void TerminalEmulator::setBracketedPaste(bool on)
{
    assign(m_bracketedPaste, on, [this] { Q_EMIT bracketedPasteChanged(); });
}

void TerminalEmulator::setAutowrap(bool on)
{
    assign(m_autowrap, on, [this] { Q_EMIT autowrapChanged(); });
}

void TerminalEmulator::setOriginMode(bool on)
{
    assign(m_originMode, on, [this] { Q_EMIT originModeChanged(); });
}

void TerminalEmulator::setInsertMode(bool on)
{
    assign(m_insertMode, on, [this] { Q_EMIT insertModeChanged(); });
}

void TerminalEmulator::setPendingZWJ(bool on)
{
    // Runs after each piece of text written, where the state is mostly unchanged; the comparison
    // in assign() keeps that from emitting a signal every time.
    assign(m_pendingZWJ, on, [this] { Q_EMIT pendingZWJChanged(); });
}

void TerminalEmulator::setTitle(const QString &title)
{
    assign(m_title, title, [this] { Q_EMIT titleChanged(); });
}

} // namespace wf
