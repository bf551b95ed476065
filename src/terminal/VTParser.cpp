/*
 * Drives a byte-level state machine that turns terminal output into calls on the performer. feed()
 * takes text in bulk while the state is ground and no UTF-8 sequence is pending; what is left goes
 * byte by byte through advance(), which deals with CAN, SUB and ESC itself and passes other bytes
 * to handle(). Small helpers collect parameters and intermediates in fixed buffers, which the
 * dispatch functions report at the final byte. Both paths share m_state and the pending UTF-8
 * fields, so a chunk may end anywhere and the next carries on from there.
 */
#include "terminal/VTParser.h"

#include "terminal/Utf8Sequence.h"

#include <algorithm>

namespace wf {

namespace {

constexpr quint8 CAN = 0x18;
constexpr quint8 SUB = 0x1A;
constexpr quint8 ESC = 0x1B;
constexpr quint8 BEL = 0x07;
constexpr quint8 DEL = 0x7F;
constexpr char32_t replacement = 0xFFFD;

/// Every byte below 0x20 except CAN, SUB and ESC, which every state handles first.
constexpr bool isC0(quint8 b)
{
    return b < 0x20 && b != CAN && b != SUB && b != ESC;
}
constexpr bool isIntermediate(quint8 b) { return b >= 0x20 && b <= 0x2F; }
constexpr bool isDigit(quint8 b) { return b >= 0x30 && b <= 0x39; }
constexpr bool isSeparator(quint8 b) { return b == 0x3A || b == 0x3B; }
constexpr bool isMarker(quint8 b) { return b >= 0x3C && b <= 0x3F; }
constexpr bool isFinal(quint8 b) { return b >= 0x40 && b <= 0x7E; }
constexpr bool isPrintableAscii(quint8 b) { return b >= 0x20 && b <= 0x7E; }

} // namespace

VTParser::VTParser() = default;

void VTParser::feed(std::span<const quint8> bytes)
{
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (m_state == State::ground && m_utf8Remaining == 0) {
            if (isPrintableAscii(bytes[i])) {
                std::size_t end = i + 1;
                while (end < n && isPrintableAscii(bytes[end]))
                    ++end;
                // The run goes out as it is when the chunk or a byte below 0x80 ends it: "abc"
                // before LF is one printAscii() call. With a high byte next, as in "caf" before C3
                // A9, i stays put so that the mixed text is offered from its first letter.
                if (end == n || bytes[end] < 0x80) {
                    if (m_performer)
                        m_performer->printAscii(bytes.subspan(i, end - i));
                    i = end;
                    continue;
                }
            }
            if (bytes[i] >= 0x20 && bytes[i] != DEL) {
                if (m_performer) {
                    if (const std::size_t taken = m_performer->printUtf8(bytes.subspan(i))) {
                        i += taken;
                        continue;
                    }
                }
                // An unchanged index means no complete sequence starts at i in this chunk. The
                // byte then falls to advance(), so the loop still moves on.
                const std::size_t next = printTextFrom(bytes, i);
                if (next != i) {
                    i = next;
                    continue;
                }
            }
        }
        advance(bytes[i++]);
    }
}

std::size_t VTParser::printTextFrom(std::span<const quint8> bytes, std::size_t from)
{
    // Whatever is malformed, cut off by the chunk's end or a control is left to advance(),
    // which decodes it as it always has.
    const quint8 *in = bytes.data() + from;
    const quint8 *const end = bytes.data() + bytes.size();
    char32_t *const text = m_text.data();
    char32_t *out = text;
    while (in < end) {
        // Emptied before anything is decoded, so both branches below have a free slot. For 300
        // letters followed by one é, the first call carries 256 scalars and the last one 45.
        if (out == text + m_text.size()) {
            if (m_performer)
                m_performer->printText(std::span<const char32_t>(text, out));
            out = text;
        }
        if (isPrintableAscii(*in)) {
            // Bounded by the bytes left and the free slots, so the inner loop needs one pointer
            // test for both. Room is at least 1 here, which lets it copy before testing.
            const std::size_t room = std::min<std::size_t>(std::size_t(end - in), std::size_t(text + m_text.size() - out));
            const quint8 *const stop = in + room;
            do {
                *out++ = *in++;
            } while (in != stop && isPrintableAscii(*in));
            continue;
        }
        if (*in < 0x80)
            break;
        const std::size_t length = wellFormedUtf8(in, end, *out);
        if (length == 0)
            break;
        in += length;
        ++out;
    }
    if (out != text && m_performer)
        m_performer->printText(std::span<const char32_t>(text, out));
    return std::size_t(in - bytes.data());
}

void VTParser::advance(quint8 byte)
{
    if (byte == CAN || byte == SUB) {
        // Interrupting first puts the replacement for a cut-off character ahead of the control, in
        // stream order.
        if (m_utf8Remaining > 0)
            utf8Interrupt();
        execute(byte);
        // Whatever was being collected, an OSC body included, is dropped undispatched.
        m_state = State::ground;
        return;
    }
    if (byte == ESC) {
        if (m_utf8Remaining > 0)
            utf8Interrupt();
        // ESC ends an OSC string; the backslash of ESC \ then arrives as its own sequence.
        if (m_state == State::oscString)
            dispatchOsc();
        enterEscape();
        return;
    }
    handle(byte);
}

void VTParser::handle(quint8 byte)
{
    switch (m_state) {
    case State::ground:
        ground(byte);
        return;

    case State::escape:
        // A control inside a sequence runs at once and leaves the state alone: with LF between ESC
        // and [, the LF is executed and the control sequence still follows.
        if (isC0(byte)) {
            execute(byte);
        } else if (isIntermediate(byte)) {
            collectIntermediate(byte);
            m_state = State::escapeIntermediate;
        } else if (byte == 'P' || byte == 'X' || byte == '^' || byte == '_') {
            // These introducers lie inside the final-byte range tested further down, so they have
            // to be picked out first, as do [ and ].
            m_state = State::stringIgnore;
        } else if (byte == '[') {
            enterCsi();
        } else if (byte == ']') {
            m_oscData.clear();
            if (m_oscData.capacity() < maxOscBytes)
                m_oscData.reserve(maxOscBytes);
            m_oscOverflowed = false;
            m_state = State::oscString;
        } else if (byte >= 0x30 && byte <= 0x7E) {
            if (m_performer)
                m_performer->escDispatch(byte, intermediates());
            m_state = State::ground;
        } else if (byte != DEL) {
            m_state = State::ground; // a high byte ends the sequence unreported
        }
        return;

    case State::escapeIntermediate:
        if (isC0(byte)) {
            execute(byte);
        } else if (isIntermediate(byte)) {
            collectIntermediate(byte);
        } else if (byte >= 0x30 && byte <= 0x7E) {
            if (m_performer && !m_intermediatesOverflowed)
                m_performer->escDispatch(byte, intermediates());
            m_state = State::ground;
        }
        return;

    case State::csiEntry:
        if (isC0(byte)) {
            execute(byte);
        } else if (isMarker(byte)) {
            // A marker is accepted as the first byte only: ESC [ ? 25 h gives marker ? and
            // parameter 25, while a ? after a digit sends the sequence to csiIgnore.
            m_privateMarker = byte;
            m_state = State::csiParam;
        } else if (isDigit(byte)) {
            accumulateDigit(byte);
            m_state = State::csiParam;
        } else if (isSeparator(byte)) {
            // A leading separator closes an empty field, so ESC [ ; 5 H yields the parameters 0
            // and 5.
            pushParam();
            m_state = State::csiParam;
        } else if (isIntermediate(byte)) {
            collectIntermediate(byte);
            m_state = State::csiIntermediate;
        } else if (isFinal(byte)) {
            dispatchCsi(byte);
        } else {
            m_state = State::csiIgnore; // DEL and high bytes
        }
        return;

    case State::csiParam:
        if (isC0(byte)) {
            execute(byte);
        } else if (isDigit(byte)) {
            accumulateDigit(byte);
        } else if (isSeparator(byte)) {
            pushParam();
        } else if (isIntermediate(byte)) {
            collectIntermediate(byte);
            m_state = State::csiIntermediate;
        } else if (isMarker(byte)) {
            m_state = State::csiIgnore;
        } else if (isFinal(byte)) {
            dispatchCsi(byte);
        }
        return;

    case State::csiIntermediate:
        if (isC0(byte)) {
            execute(byte);
        } else if (isIntermediate(byte)) {
            collectIntermediate(byte);
            if (m_intermediatesOverflowed)
                m_state = State::csiIgnore;
        } else if (byte >= 0x30 && byte <= 0x3F) {
            m_state = State::csiIgnore;
        } else if (isFinal(byte)) {
            dispatchCsi(byte);
        }
        return;

    // Swallows the rest of a malformed sequence up to its final byte, so the remainder is not
    // printed as text; controls still run.
    case State::csiIgnore:
        if (isC0(byte))
            execute(byte);
        else if (isFinal(byte))
            m_state = State::ground;
        return;

    case State::oscString:
        if (byte == BEL) {
            dispatchOsc();
            m_state = State::ground;
        } else if (byte >= 0x20) {
            if (m_oscOverflowed)
                return;
            // A body of exactly 8192 bytes still fits; one more byte sets the flag, and the rest
            // is skipped until the string ends.
            if (m_oscData.size() == maxOscBytes) {
                m_oscOverflowed = true;
                m_oscData.clear();
                return;
            }
            m_oscData.push_back(byte);
        }
        return;

    case State::stringIgnore:
        if (byte == BEL)
            m_state = State::ground;
        return;
    }
}

void VTParser::ground(quint8 byte)
{
    if (m_utf8Remaining > 0) {
        if (byte >= 0x80 && byte <= 0xBF) {
            utf8Continue(byte);
            return;
        }
        // The sequence is cut short: one replacement for it, then the byte counts afresh.
        utf8Interrupt();
    }
    if (isC0(byte))
        execute(byte);
    else if (isPrintableAscii(byte))
        print(char32_t(byte));
    else if (byte >= 0x80)
        utf8Lead(byte);
    // DEL is ignored.
}

void VTParser::utf8Lead(quint8 byte)
{
    // Leads that can never be valid, such as C0 or F5, are accepted here and rejected by value in
    // utf8Continue(), so their continuation bytes are consumed with them under one replacement.
    if (byte >= 0xC0 && byte <= 0xDF) {
        m_utf8Remaining = 1;
        m_utf8Scalar = byte & 0x1F;
        m_utf8Min = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        m_utf8Remaining = 2;
        m_utf8Scalar = byte & 0x0F;
        m_utf8Min = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF7) {
        m_utf8Remaining = 3;
        m_utf8Scalar = byte & 0x07;
        m_utf8Min = 0x10000;
    } else {
        print(replacement); // a stray continuation byte, or 0xF8-0xFF
    }
}

void VTParser::utf8Continue(quint8 byte)
{
    // E2 82 AC goes 0x2, 0x82, 0x20AC, which is at least 0x800 and prints as the euro sign. C0 80
    // ends as 0, below its minimum of 0x80, and prints the replacement, as a surrogate does.
    m_utf8Scalar = (m_utf8Scalar << 6) | (byte & 0x3F);
    if (--m_utf8Remaining > 0)
        return;
    const quint32 s = m_utf8Scalar;
    const bool valid = s >= m_utf8Min && s <= 0x10FFFF && !(s >= 0xD800 && s <= 0xDFFF);
    print(valid ? char32_t(s) : replacement);
}

void VTParser::utf8Interrupt()
{
    print(replacement);
    m_utf8Remaining = 0;
}

void VTParser::enterEscape()
{
    m_intermediateCount = 0;
    m_intermediatesOverflowed = false;
    m_state = State::escape;
}

void VTParser::enterCsi()
{
    m_paramCount = 0;
    m_intermediateCount = 0;
    m_intermediatesOverflowed = false;
    m_privateMarker.reset();
    m_curr = 0;
    m_haveCurr = false;
    m_state = State::csiEntry;
}

void VTParser::collectIntermediate(quint8 byte)
{
    if (m_intermediateCount < maxIntermediates)
        m_intermediates[m_intermediateCount++] = byte;
    else
        m_intermediatesOverflowed = true;
}

void VTParser::accumulateDigit(quint8 byte)
{
    if (m_paramCount >= maxParams)
        return;
    // Clamping at each digit keeps the product far from overflow: 99999 becomes 65535 at the fifth
    // digit, and further digits leave it there.
    m_curr = std::min<qint64>(m_curr * 10 + (byte - '0'), maxParamValue);
    m_haveCurr = true;
}

void VTParser::pushParam()
{
    if (m_paramCount < maxParams)
        m_params[m_paramCount++] = m_curr;
    m_curr = 0;
    m_haveCurr = false;
}

// Closes the last field, which no separator follows: ESC [ 1 ; m reports 1 and 0, while ESC [ m
// reports an empty list. The parameters stay in place until enterCsi() resets them.
void VTParser::dispatchCsi(quint8 final)
{
    // An empty field arrives as 0; a sequence with neither digits nor separators has none.
    if ((m_haveCurr || m_paramCount > 0) && m_paramCount < maxParams)
        m_params[m_paramCount++] = m_curr;
    if (m_performer)
        m_performer->csiDispatch(final, params(), intermediates(), m_privateMarker);
    m_state = State::ground;
}

// Reached from BEL and from ESC alike. The body stays in m_oscData until the next OSC begins.
void VTParser::dispatchOsc()
{
    if (m_performer && !m_oscOverflowed)
        m_performer->oscDispatch(m_oscData);
}

} // namespace wf
