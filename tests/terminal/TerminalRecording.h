#pragma once

// Performers for the terminal parser's tests: one that writes every call as a short line of
// text, one that only checks the parser's limits and folds every call into a checksum.

#include "terminal/VTParser.h"

#include <cstdio>
#include <string>
#include <vector>

namespace wf::test {

/// Every call as one line: consecutive printed scalars are joined into one "text:" line
/// (non-ASCII as {U+XXXX}), so a stream reads the same whether it arrived through print(),
/// printAscii() or printText(); the others are "exec:0D", "esc:(B", "csi:m [38;5;196] i=. m=?" and
/// "osc:0;title".
class RecordingPerformer : public VTPerformer
{
public:
    std::vector<std::string> calls;
    // Counted apart from `calls`, because the joined text lines no longer show which print method
    // delivered them.
    int printAsciiCalls = 0;
    /// The length of every printText() run, in order.
    std::vector<std::size_t> printTextRuns;

    void print(char32_t scalar) override { appendText(scalar); }
    void printAscii(std::span<const quint8> run) override
    {
        ++printAsciiCalls;
        for (const quint8 byte : run)
            appendText(char32_t(byte));
    }
    void printText(std::span<const char32_t> run) override
    {
        // The length is noted before the scalars are joined to the text; an empty run records 0
        // and adds no text line.
        printTextRuns.push_back(run.size());
        for (const char32_t scalar : run)
            appendText(scalar);
    }
    void execute(quint8 byte) override { push("exec:" + hex(byte)); }
    void escDispatch(quint8 final, std::span<const quint8> intermediates) override
    {
        push("esc:" + std::string(intermediates.begin(), intermediates.end())
             + char(final));
    }
    void csiDispatch(quint8 final, std::span<const qint64> params,
                     std::span<const quint8> intermediates,
                     std::optional<quint8> privateMarker) override
    {
        std::string line = "csi:";
        line += char(final);
        line += " [";
        // The brackets appear even without parameters, so a bare final m gives "csi:m []", while
        // 38, 5 and 196 give "csi:m [38;5;196]".
        for (std::size_t i = 0; i < params.size(); ++i)
            line += (i ? ";" : "") + std::to_string(params[i]);
        line += "]";
        if (!intermediates.empty())
            line += " i=" + std::string(intermediates.begin(), intermediates.end());
        if (privateMarker)
            line += std::string(" m=") + char(*privateMarker);
        push(line);
    }
    void oscDispatch(std::span<const quint8> body) override
    {
        std::string line = "osc:";
        // Bytes outside printable ASCII are written one by one, so a UTF-8 é in a title appears as
        // \xC3\xA9.
        for (const quint8 byte : body)
            line += (byte >= 0x20 && byte < 0x7F) ? std::string(1, char(byte)) : "\\x" + hex(byte);
        push(line);
    }

    static std::string hex(unsigned value)
    {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%02X", value);
        return buffer;
    }

private:
    void push(std::string line)
    {
        calls.push_back(std::move(line));
        // Ends the current text line: "A", a carriage return and "B" give "text:A", "exec:0D",
        // "text:B".
        m_inText = false;
    }
    void appendText(char32_t scalar)
    {
        // While m_inText is set the last entry of `calls` is a text line, which is what lets the
        // code below append to calls.back().
        if (!m_inText) {
            calls.emplace_back("text:");
            m_inText = true;
        }
        if (scalar >= 0x20 && scalar < 0x7F) {
            calls.back() += char(scalar);
        } else {
            char buffer[16];
            // At least four digits, more when needed: é becomes {U+00E9} and U+1F600 becomes
            // {U+1F600}. Even a full 32-bit value fits the buffer.
            std::snprintf(buffer, sizeof buffer, "{U+%04X}", unsigned(scalar));
            calls.back() += buffer;
        }
    }
    bool m_inText = false;
};

/// Checks every call against the parser's promises and folds it into `checksum`; a scalar
/// counts the same through print() and printAscii(). `failure` holds the first broken promise.
class CheckingPerformer : public VTPerformer
{
public:
    quint64 checksum = 1469598103934665603ull;
    // Counts values mixed in, not performer calls: printAscii() with three bytes adds 3, just as
    // three print() calls do.
    quint64 callCount = 0;
    std::string failure;

    void print(char32_t scalar) override
    {
        // Rejects what is not a Unicode scalar value (surrogates and anything above 10FFFF) as
        // well as control characters below 0x20 and DEL, which should not arrive as text.
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF) || scalar < 0x20
            || scalar == 0x7F)
            fail("printed scalar " + std::to_string(scalar));
        mix(1, scalar);
    }
    void printAscii(std::span<const quint8> run) override
    {
        for (const quint8 byte : run) {
            if (byte < 0x20 || byte > 0x7E)
                fail("printAscii byte " + std::to_string(byte));
            mix(1, byte);
        }
    }
    void execute(quint8 byte) override
    {
        // ESC is refused although it lies below 0x20, since it begins a sequence and is not a
        // control to execute.
        if (byte >= 0x20 || byte == 0x1B)
            fail("executed " + std::to_string(byte));
        mix(2, byte);
    }
    void escDispatch(quint8 final, std::span<const quint8> intermediates) override
    {
        if (final < 0x30 || final > 0x7E)
            fail("escape final " + std::to_string(final));
        checkIntermediates(intermediates);
        mix(3, final);
        for (const quint8 b : intermediates)
            mix(4, b);
    }
    void csiDispatch(quint8 final, std::span<const qint64> params,
                     std::span<const quint8> intermediates,
                     std::optional<quint8> privateMarker) override
    {
        if (final < 0x40 || final > 0x7E)
            fail("control final " + std::to_string(final));
        if (params.size() > VTParser::maxParams)
            fail(std::to_string(params.size()) + " parameters");
        for (const qint64 p : params) {
            if (p < 0 || p > VTParser::maxParamValue)
                fail("parameter " + std::to_string(p));
            // Parameters go in before the final byte. The order matters to the checksum, so
            // changing it changes every sum that covers a control sequence.
            mix(6, quint64(p));
        }
        checkIntermediates(intermediates);
        if (privateMarker && (*privateMarker < 0x3C || *privateMarker > 0x3F))
            fail("marker " + std::to_string(*privateMarker));
        mix(5, final);
        for (const quint8 b : intermediates)
            mix(4, b);
        // Mixed in even without a marker; 0 cannot be confused with a real one, as those lie
        // between 0x3C and 0x3F.
        mix(7, privateMarker ? *privateMarker : 0);
    }
    void oscDispatch(std::span<const quint8> body) override
    {
        if (body.size() > VTParser::maxOscBytes)
            fail("OSC of " + std::to_string(body.size()) + " bytes");
        // The length goes in first, so an empty body still leaves a trace in the checksum.
        mix(8, body.size());
        for (const quint8 b : body)
            mix(9, b);
    }

private:
    void checkIntermediates(std::span<const quint8> intermediates)
    {
        if (intermediates.size() > VTParser::maxIntermediates)
            fail(std::to_string(intermediates.size()) + " intermediates");
        for (const quint8 b : intermediates) {
            if (b < 0x20 || b > 0x2F)
                fail("intermediate " + std::to_string(b));
        }
    }
    void mix(quint64 kind, quint64 value)
    {
        ++callCount;
        // The kind sits in the top byte, so equal values from different calls differ: a printed
        // 0x41 enters as 0x0100000000000041, the same byte as an escape final with 03 on top.
        // Multiplying after each step makes the result depend on order, and unsigned overflow
        // simply wraps.
        checksum = (checksum ^ (kind << 56 ^ value)) * 1099511628211ull;
    }
    void fail(const std::string &what)
    {
        // Later failures are often consequences of the first, so only that one is kept. Nothing is
        // thrown, and the checksum goes on.
        if (failure.empty())
            failure = what;
    }
};

} // namespace wf::test
