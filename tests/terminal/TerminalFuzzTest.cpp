// Seeded random streams through the parser and random operations on a buffer, checking the
// promises both make. Built twice: in test_terminal, and alone under the address and
// undefined-behaviour sanitizers as test_terminal_sanitized. A failure names its seed; set
// WF_TERMINAL_FUZZ_SEED to run that seed alone.

#include "TerminalRecording.h"
#include "TerminalScreenText.h"

#include "terminal/TerminalBuffer.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/VTParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace wf {
namespace {

// Setting the variable swaps the three default seeds for the one it names, read as a decimal
// number; text that doesn't start with a number parses as 0. The stream tests divide their byte
// total by the size of this list, so a seed run alone gets three times as many bytes, starting
// with the same ones as in the full run.
std::vector<quint64> seeds()
{
    if (const char *fixed = std::getenv("WF_TERMINAL_FUZZ_SEED"))
        return {std::strtoull(fixed, nullptr, 10)};
    return {20261230, 7, 4242};
}

/// Appends grammar fragments and noise to a byte stream.
class StreamGenerator
{
public:
    explicit StreamGenerator(quint64 seed) : m_random(seed) {}

    // Works in whole fragments, so the result may overshoot `size` by most of one, an OSC string
    // of some 20 KiB at the largest. The bytes already in `out` count towards `size`, which is why
    // callers clear it first. A fragment may also add nothing, so the loop tests the length and
    // doesn't count rounds.
    void append(std::string &out, std::size_t size)
    {
        while (out.size() < size)
            fragment(out);
    }

private:
    // Gives 0 to n - 1 and needs n above zero. The remainder is taken from the raw engine, whose
    // output the C++ standard fixes, so a seed gives the same stream with every standard library;
    // the standard's distributions don't promise that.
    int below(int n) { return int(m_random() % quint64(n)); }
    char anyByte() { return char(m_random()); }
    bool chance(int percent) { return below(100) < percent; }

    // Two times in a hundred adds CAN or SUB, the controls that abort an escape sequence in
    // progress, so that the bytes meant to finish it arrive in a parser that has already dropped
    // it.
    void maybeCancel(std::string &out)
    {
        if (chance(2))
            out += chance(50) ? '\x18' : '\x1a';
    }

    void fragment(std::string &out)
    {
        // The case labels are the weights: of twelve draws, control sequences take two (2 and 3),
        // plain text takes the four that fall to the default, and the other kinds take one each.
        switch (below(12)) {
        case 0: { // random bytes
            const int n = 1 + below(64);
            for (int i = 0; i < n; ++i)
                out += anyByte();
            break;
        }
        case 1: // a lone escape and one byte
            out += '\x1b';
            out += anyByte();
            break;
        case 2:
        case 3:
            csi(out);
            break;
        case 4:
            oscString(out);
            break;
        case 5: { // an unterminated device-control, SOS, PM or APC string
            out += '\x1b';
            // Picks the letter that follows the escape: P opens a device-control string, X an SOS,
            // ^ a PM and _ an APC. Nothing closes the string on purpose, so unless the noise
            // happens to end it, the next fragment starts inside it.
            out += "PX^_"[below(4)];
            const int n = below(200);
            for (int i = 0; i < n; ++i)
                out += anyByte();
            break;
        }
        case 6:
            utf8(out);
            break;
        // Zero to seven intermediates from 0x20 to 0x2F, then a final byte from 0x30 to 0x7E. With
        // no intermediates the final can be '[', ']' or 'P', which opens a longer sequence for the
        // next fragment to fall into.
        case 7: { // escape sequences with intermediates
            out += '\x1b';
            const int n = below(8);
            for (int i = 0; i < n; ++i)
                out += char(0x20 + below(16));
            maybeCancel(out);
            out += char(0x30 + below(0x4F));
            break;
        }
        default: { // plain text and controls
            const int n = 1 + below(120);
            // Nine in ten are printable, 0x20 to 0x7E. The rest are any control below 0x20, the
            // escape among them, so even this plain text can start a sequence.
            for (int i = 0; i < n; ++i)
                out += chance(90) ? char(0x20 + below(95)) : char(below(0x20));
            break;
        }
        }
    }

    // Builds a control sequence that stretches every part of the grammar: up to 100 parameters, 10
    // intermediates, and markers or controls where none belong. The parser has to hold to its
    // limits and still find the end.
    void csi(std::string &out)
    {
        out += "\x1b[";
        // One of '<', '=', '>' and '?', the private markers, in the place where the grammar allows
        // them.
        if (chance(30))
            out += char(0x3C + below(4));
        const int params = below(101);
        for (int p = 0; p < params; ++p) {
            // Zero digits leaves the parameter empty, and thirty make a number far beyond 64 bits,
            // so that adding up the digits has to cope with overflow.
            const int digits = below(31);
            for (int d = 0; d < digits; ++d)
                out += char('0' + below(10));
            // Separators stand only between parameters, so the last one runs straight into what
            // follows. One in five is a colon, which marks a subparameter.
            if (p + 1 < params)
                out += chance(80) ? ';' : ':';
            if (chance(3))
                out += char(0x3C + below(4)); // a stray marker
            maybeCancel(out);
            if (chance(2))
                out += char(below(0x20)); // a control in the middle
        }
        const int intermediates = below(11);
        for (int i = 0; i < intermediates; ++i)
            out += char(0x20 + below(16));
        // The usual final is 0x40 to 0x7E. One time in twenty it is any byte at all, which may
        // leave the sequence open into the next fragment.
        out += chance(95) ? char(0x40 + below(0x3F)) : anyByte();
    }

    void oscString(std::string &out)
    {
        out += "\x1b]";
        const int size = below(20 * 1024 + 1);
        for (int i = 0; i < size; ++i) {
            char byte = anyByte();
            // BEL, ESC, CAN and SUB would end the body early, so they become 'o' and the ending is
            // left to the switch below.
            if (byte == '\x07' || byte == '\x1b' || byte == '\x18' || byte == '\x1a')
                byte = 'o';
            out += byte;
        }
        switch (below(4)) {
        case 0:
            out += '\x07';
            break;
        case 1:
            out += "\x1b\\";
            break;
        case 2:
            // The cancel comes only two times in a hundred, so this case nearly always leaves the
            // string open, just as the default does.
            maybeCancel(out);
            break;
        default:
            break; // unterminated: the next fragment's bytes join the body
        }
    }

    void utf8(std::string &out)
    {
        switch (below(6)) {
        case 0: // a lead with too few continuations
            // Any byte from 0xC0 to 0xF7, including leads such as 0xC0 and 0xF5 that no valid
            // UTF-8 contains.
            out += char(0xC0 + below(0x38));
            break;
        case 1: // stray continuations
            // Counts from 0 to 3 down to 0 inclusive, so one to four continuation bytes are added.
            for (int i = below(4); i >= 0; --i)
                out += char(0x80 + below(0x40));
            break;
        case 2: // overlong forms
            // Both spell '/' (U+002F), in two and in three bytes, where one byte is the only valid
            // form.
            out += chance(50) ? std::string("\xc0\xaf") : std::string("\xe0\x80\xaf");
            break;
        case 3: // surrogates and values past the end of Unicode
            // The first is U+D800, the lowest surrogate; the second is U+110000, one past the last
            // code point.
            out += chance(50) ? std::string("\xed\xa0\x80") : std::string("\xf4\x90\x80\x80");
            break;
        default: { // a valid scalar
            // Spans 0x80 to 0x10FFFF, so the one-byte form is never needed. A draw among the
            // surrogates adds nothing.
            const char32_t s = char32_t(0x80 + below(0x10FF80));
            if (s >= 0xD800 && s <= 0xDFFF)
                break;
            if (s < 0x800) {
                out += char(0xC0 | (s >> 6));
            } else if (s < 0x10000) {
                out += char(0xE0 | (s >> 12));
                out += char(0x80 | ((s >> 6) & 0x3F));
            } else {
                out += char(0xF0 | (s >> 18));
                out += char(0x80 | ((s >> 12) & 0x3F));
                out += char(0x80 | ((s >> 6) & 0x3F));
            }
            // The last six bits go out the same way for every length. U+00E9, for example, has
            // given 0xC3 in the first branch and gets 0xA9 here.
            out += char(0x80 | (s & 0x3F));
            break;
        }
        }
    }

    std::mt19937_64 m_random;
};

TEST(TerminalFuzzTest, RandomStreamsKeepTheParsersPromises)
{
    constexpr std::size_t total = 64u << 20;
    constexpr std::size_t chunk = 1u << 20;
    for (const quint64 seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StreamGenerator generator(seed);
        // The cuts come from an engine of their own, so changing how the stream is cut leaves the
        // bytes of a seed as they were.
        std::mt19937_64 cuts(seed ^ 0x5eed);
        VTParser whole;
        VTParser pieces;
        // The performers live as long as the parsers' whole run, so their counts and checksums add
        // up over all chunks, and a difference in one chunk still shows in the later ones.
        test::CheckingPerformer wholeChecks;
        test::CheckingPerformer pieceChecks;
        whole.setPerformer(&wholeChecks);
        pieces.setPerformer(&pieceChecks);
        std::string stream;
        for (std::size_t fed = 0; fed < total / seeds().size(); fed += chunk) {
            stream.clear();
            generator.append(stream, chunk);
            whole.feed(stream.data(), stream.size());
            // The same bytes cut at random points, some pieces byte by byte.
            std::size_t at = 0;
            while (at < stream.size()) {
                const std::size_t n = std::min<std::size_t>(1 + cuts() % 4096, stream.size() - at);
                // About one piece in eight goes through advance(), so the single-byte entry and
                // feed() take turns in the middle of sequences and must leave the parser in the
                // same state.
                if (cuts() % 8 == 0) {
                    for (std::size_t i = 0; i < n; ++i)
                        pieces.advance(quint8(stream[at + i]));
                } else {
                    pieces.feed(stream.data() + at, n);
                }
                at += n;
            }
            ASSERT_EQ(wholeChecks.failure, "");
            ASSERT_EQ(pieceChecks.failure, "");
            // Checked between chunks, when a string or sequence may well be open, so the limits
            // must hold while data is still being gathered and not only once it is handed over.
            ASSERT_LE(whole.oscData().size(), VTParser::maxOscBytes);
            ASSERT_LE(whole.params().size(), VTParser::maxParams);
            ASSERT_LE(whole.intermediates().size(), VTParser::maxIntermediates);
            // The count alone would miss calls with different contents, and neither it nor the
            // checksum shows what is still pending; the state comparison covers a sequence left
            // open at the chunk's end.
            ASSERT_EQ(pieceChecks.callCount, wholeChecks.callCount);
            ASSERT_EQ(pieceChecks.checksum, wholeChecks.checksum);
            ASSERT_EQ(pieces.state(), whole.state());
        }
        // Guards against an empty success: two parsers that reported nothing would agree on
        // everything above.
        EXPECT_GT(wholeChecks.callCount, 1000u);
    }
}

TEST(TerminalFuzzTest, RandomStreamsThroughTheEmulatorKeepItsScreensWhole)
{
    constexpr std::size_t total = 16u << 20;
    constexpr std::size_t chunk = 64u << 10;
    for (const quint64 seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StreamGenerator generator(seed);
        std::mt19937_64 random(seed ^ 0xe4e4);
        TerminalEmulator emulator(80, 24, 5000);
        quint64 answered = 0;
        emulator.onResponse = [&](const QByteArray &bytes) { answered += quint64(bytes.size()); };
        emulator.onBell = [] {};
        emulator.onDirectoryChange = [](const QUrl &) {};
        std::string stream;
        std::size_t fed = 0;
        for (int step = 0; fed < total / seeds().size(); ++step) {
            stream.clear();
            // Chunks start at one byte, so a resize often lands while a sequence or a character is
            // only half read.
            generator.append(stream, std::size_t(1 + random() % chunk));
            emulator.feed(QByteArrayView(stream.data(), qsizetype(stream.size())));
            fed += stream.size();
            // Four draws in sixteen resize and the rest leave the size alone, so several chunks
            // usually run at one size before the next change.
            switch (random() % 16) {
            case 0:
                emulator.resize(1, 1);
                break;
            case 1:
                emulator.resize(500, 200);
                break;
            case 2:
                emulator.resize(80, 24);
                break;
            case 3:
                // Either number can be zero here. The checks below ask the emulator for its own
                // size and don't rely on the one requested.
                emulator.resize(int(random() % 300), int(random() % 100));
                break;
            default:
                break;
            }
            // Both screens are checked after every chunk, whichever one the stream has left in
            // use, because a resize or a switch may damage the one that isn't showing.
            for (const TerminalBuffer *screen : {&emulator.primary(), &emulator.alternate()}) {
                const QString broken = screen->invariantViolation();
                ASSERT_TRUE(broken.isEmpty()) << "chunk " << step << ": " << broken.toStdString();
            }
            // One tab stop entry per column: a resize that changed the width without the stops
            // would show here.
            ASSERT_EQ(emulator.tabStops().size(), std::size_t(emulator.cols()));
            ASSERT_EQ(emulator.alternate().scrollbackCount(), 0);
        }
        EXPECT_GT(emulator.revision(), 0);
    }
}

/// Feeds `stream` to a terminal in chunks of random sizes and to another byte by byte, where
/// no text run ever forms, and expects the same screens: every cell, its text and colours, the
/// scrollback's text, the cursor and the join; both screens whole.
void expectSameScreens(const std::string &stream, int cols, int rows, std::mt19937_64 &random)
{
    TerminalEmulator inRuns(cols, rows, 50);
    TerminalEmulator oneByOne(cols, rows, 50);
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min<std::size_t>(1 + random() % 8192, stream.size() - at);
        inRuns.feed(QByteArrayView(stream.data() + at, qsizetype(n)));
        at += n;
    }
    for (const char byte : stream)
        oneByOne.feed(QByteArrayView(&byte, 1));
    const TerminalBuffer &a = inRuns.primary();
    const TerminalBuffer &b = oneByOne.primary();
    // The ASSERT macros return from this function only, so after a failure the caller goes on to
    // its next size or seed. The primary screens are enough here, since neither caller's stream
    // switches to the alternate one.
    ASSERT_EQ(a.invariantViolation(), QString());
    ASSERT_EQ(b.invariantViolation(), QString());
    // Compared before the lines, because the loop below uses the first buffer's count to index
    // both.
    ASSERT_EQ(a.scrollbackCount(), b.scrollbackCount());
    for (int i = 0; i < a.scrollbackCount(); ++i)
        ASSERT_EQ(test::lineText(a.scrollbackLine(i), a), test::lineText(b.scrollbackLine(i), b)) << "scrollback " << i;
    for (int row = 0; row < a.rows(); ++row) {
        ASSERT_EQ(test::screenRow(a, row), test::screenRow(b, row)) << "line " << row;
        for (int col = 0; col < a.cols(); ++col) {
            const TerminalCell &x = *a.cell(row, col);
            const TerminalCell &y = *b.cell(row, col);
            // Each cell's text is asked of the buffer that holds the cell, so the strings are
            // compared and not the way either buffer stores them.
            ASSERT_EQ(a.text(x), b.text(y)) << row << ", " << col;
            ASSERT_EQ(x.fg, y.fg);
            ASSERT_EQ(x.bg, y.bg);
            ASSERT_EQ(x.isWideTrailer, y.isWideTrailer);
        }
    }
    EXPECT_EQ(a.cursorRow(), b.cursorRow());
    EXPECT_EQ(a.cursorCol(), b.cursorCol());
    // The wrap and the join are states that no cell shows: two equal screens could still put the
    // next character in different places.
    EXPECT_EQ(a.pendingWrap(), b.pendingWrap());
    EXPECT_EQ(inRuns.pendingZWJ(), oneByOne.pendingZWJ());
}

/// expectSameScreens() for every seed and every screen size (columns, rows), on a stream of
/// at least `bytes` made by `appendPiece(stream, random, cols)`.
template<typename AppendPiece>
void expectSameScreensForEachSeed(std::initializer_list<std::pair<int, int>> sizes, std::size_t bytes, AppendPiece appendPiece)
{
    for (const quint64 seed : seeds())
    for (const auto &[cols, rows] : sizes) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(cols) + " columns");
        // Every size starts again from the seed, so one combination can be repeated without the
        // others. The same engine then goes on to choose the chunk sizes, which keeps those tied
        // to the seed as well.
        std::mt19937_64 random(seed);
        std::string stream;
        while (stream.size() < bytes)
            appendPiece(stream, random, cols);
        expectSameScreens(stream, cols, rows, random);
    }
}

// Text of every kind (accents, marks, joined emoji, selectors, wide characters, malformed
// UTF-8) with the modes that change how it is written, fed in chunks of any size and then
// byte by byte, where no text run ever forms: the same screens, every cell and its text; on
// an ordinary screen and on narrow ones, where every run meets the line's end.
TEST(TerminalFuzzTest, TextFedInRunsAndByteByByteGivesTheSameScreens)
{
    // The order matters: the lambda below favours the first sixteen entries, up to "\xc2\x85".
    // Some entries are cut off on purpose and the next piece may complete them: "\xe2\x82"
    // followed by "\x80" becomes the single character U+2080.
    const char *const pieces[] = {
        "a", "b", " ", "plain words ", "\xc3\xa9", "e\xcc\x81", "\xcc\x88", "o\xcc\x80\xcd\xaf", "\xcd\xb0",
        "\xe4\xb8\xad", "\xe4\xb8\xad\xcc\x81",
        "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", "\xe2\x80\x8d", "\xe2\x9d\xa4\xef\xb8\x8f",
        "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", "\xc2\x85", "\xc0\xaf", "\x80", "\xe2\x82", "\xf0\x9f\x98", "\x7f",
        "\r\n", "\r", "\n", "\t", "\b", "\x1b(0", "\x1b(B", "\x0e", "\x0f", "\x1b[4h", "\x1b[4l", "\x1b[?7l",
        "\x1b[?7h", "\x1b[1;75H", "\x1b[24;80H", "\x1b[3;5r", "\x1b[r", "\x1b[2L", "\x1b[M", "\x1b[31m",
        "\x1b[41m", "\x1b[49m",
    };
    expectSameScreensForEachSeed({{80, 24}, {3, 4}, {1, 3}}, 128u << 10,
                                 [&](std::string &stream, std::mt19937_64 &random, int) {
                                     // Mostly text: the pieces before the controls come up most often.
                                     const std::size_t n = std::size(pieces);
                                     // Three draws in four pick among the first sixteen pieces and
                                     // the fourth among all of them, so a new control belongs
                                     // after that group, and text put at the front pushes others
                                     // out of it.
                                     const std::size_t pick = random() % 4 ? random() % 16 : random() % n;
                                     stream += pieces[pick];
                                 });
}

// Lines of text of every kind, each ended as a shell's output ends them (mostly CR LF, now
// and then a lone LF or CR), of random lengths, so that a line often replaces a longer one
// that comes back from a full scrollback; some on a coloured background, some cut short by
// a control that ends a run. Fed in chunks and byte by byte: the same screens.
TEST(TerminalFuzzTest, LinesOfTextFedInRunsAndByteByByteGiveTheSameScreens)
{
    const char *const words[] = {"a", "plain ", "\xc3\xa9", "e\xcc\x81", "\xe4\xb8\xad\xcc\x81",
                                 "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", "\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x80\x8d"};
    // Repeating an entry raises its odds: CR LF comes four times in ten. The last four entries,
    // from the tab on, don't end the line, so the next words carry on along the same one.
    const char *const ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r", "\t", "\x1b[41m", "\x1b[49m", "\x1b[K"};
    expectSameScreensForEachSeed({{80, 24}, {12, 4}, {2, 3}}, 64u << 10,
                                 [&](std::string &stream, std::mt19937_64 &random, int cols) {
                                     // Counts words, not columns: 0 to 119 at 80 columns and 0 to
                                     // 2 at two. Words can be wider than one column, so many lines
                                     // wrap.
                                     for (std::size_t n = random() % std::size_t(cols + cols / 2); n > 0; --n)
                                         stream += words[random() % std::size(words)];
                                     stream += ends[random() % std::size(ends)];
                                 });
}

TEST(TerminalFuzzTest, RandomOperationsKeepTheBuffersInvariants)
{
    for (const quint64 seed : seeds()) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 random(seed);
        auto below = [&](int n) { return int(random() % quint64(n)); };
        // Negative, zero, small and huge arguments.
        auto anyCount = [&]() -> int {
            switch (below(6)) {
            // From -1000 to -1. The int limits in case 3 catch arithmetic done before clamping:
            // negating the smallest int or adding to the largest overflows, which the
            // undefined-behaviour sanitizer reports.
            case 0:
                return -below(1000) - 1;
            case 1:
                return 0;
            case 2:
                return below(1 << 30);
            case 3:
                return below(2) ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
            default:
                return below(100);
            }
        };
        // Half the pens keep a default colour for text or background, and the attributes take any
        // of the low eight bits.
        auto anyPen = [&]() {
            TerminalPen pen;
            pen.fg = below(2) ? TerminalColor::indexed(quint8(below(256))) : TerminalColor();
            pen.bg = below(2) ? TerminalColor::rgb(1, 2, quint8(below(256))) : TerminalColor();
            pen.attrs = CellAttributes::fromRawValue(quint16(below(256)));
            return pen;
        };
        // The same operations run on a primary and on an alternate buffer. The engine isn't reset
        // between them, so the second sees a different sequence.
        for (const bool primary : {true, false}) {
            TerminalBuffer b(80, 24, primary, 200);
            for (int step = 0; step < 20000; ++step) {
                const TerminalPen pen = anyPen();
                const int op = below(22);
                switch (op) {
                case 0:
                    // A million cells is costly, so this size comes up in only one of 200 resizes,
                    // a handful of times in 20000 steps.
                    if (below(200) == 0) {
                        b.resize(1000, 1000, pen);
                        break;
                    }
                    // A C++ remainder keeps the sign of the dividend, so one time in three the
                    // width lies between -299 and 299. The height runs from 0 to 59.
                    b.resize(below(3) ? below(150) : anyCount() % 300, below(60), pen);
                    break;
                case 1:
                case 2:
                case 3:
                    // The width, -1 to 2, is drawn apart from the character, so the buffer gets
                    // pairs that no width table would produce and must stay whole all the same.
                    b.write(char32_t(0x20 + below(0x3000)), below(4) - 1, pen, below(4) == 0);
                    break;
                case 4:
                    b.insertBlanks(anyCount(), anyCount(), anyCount(), pen);
                    break;
                case 5:
                    b.scrollUp(anyCount(), pen);
                    break;
                case 6:
                    b.scrollDown(anyCount(), pen);
                    break;
                case 7:
                    b.moveCursor(anyCount(), anyCount());
                    break;
                case 8:
                    b.moveCursorBy(anyCount(), anyCount());
                    break;
                case 9:
                    b.insertLines(anyCount(), pen);
                    break;
                case 10:
                    b.deleteLines(anyCount(), pen);
                    break;
                case 11:
                    b.deleteChars(anyCount(), pen);
                    break;
                case 12:
                    b.eraseChars(anyCount(), pen);
                    break;
                case 13:
                    // Modes -1 to 4, which overstep the sequence's own 0 to 3 at both ends; the
                    // line version below does the same around 0 to 2.
                    b.eraseInDisplay(below(6) - 1, pen);
                    break;
                case 14:
                    b.eraseInLine(below(5) - 1, pen);
                    break;
                case 15:
                    b.lineFeed(pen);
                    break;
                case 16:
                    // Either edge may be negative, past the last row or above the other one.
                    b.setScrollRegion(anyCount() % 80, anyCount() % 80);
                    break;
                case 17:
                    b.setCursorPosition(anyCount(), anyCount());
                    // Sets the pending wrap wherever the cursor happens to be, not only after a
                    // character written in the last column.
                    b.setPendingWrap(below(2));
                    break;
                case 18:
                    // A combining mark, U+0300 to U+036F, aimed at positions that are often off
                    // the screen or on a cell with nothing to join.
                    b.attachScalar(anyCount() % 100, anyCount() % 200, char32_t(0x300 + below(0x70)));
                    break;
                case 19: {
                    TerminalLine line;
                    // The line has 0 to 299 cells whatever the buffer's width, so both calls below
                    // must take lines that are too short or too long.
                    line.cells.assign(std::size_t(below(300)), TerminalCell::drawn(U'L', pen));
                    line.wrapped = below(2);
                    if (below(2))
                        b.setLine(anyCount() % 100, std::move(line));
                    else
                        b.pushScrollback(std::move(line));
                    break;
                }
                default:
                    for (int i = 0; i < 1 + below(200); ++i)
                        b.write(char32_t('a' + below(26)), 1, pen, false);
                    break;
                }
                // Checked after every operation, so the step and operation in the message are the
                // ones that broke the buffer, not a later one that tripped over the damage.
                const QString broken = b.invariantViolation();
                ASSERT_TRUE(broken.isEmpty())
                    << "step " << step << " operation " << op << ": " << broken.toStdString();
                if (!primary) {
                    ASSERT_EQ(b.scrollbackCount(), 0);
                }
            }
        }
    }
}

} // namespace
} // namespace wf
