#pragma once

#include "terminal/VTPerformer.h"

#include <QtCore/QtGlobal>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace wf {

/// Turns the bytes a shell writes to its pseudo-terminal into calls on a `VTPerformer`:
/// printable scalars (UTF-8 decoded here), C0 controls, escape sequences, control sequences
/// and operating-system commands. A reduced DEC VT500 state machine: device-control, SOS, PM
/// and APC strings are swallowed, colon sub-parameters are flattened into the parameter list,
/// and the eight-bit introducers (0x9B and the like) are not recognised.
///
/// Bytes count as handled one at a time with no look-ahead past the chunk (text runs are read
/// ahead only within it), so a sequence split across chunks at any byte is dispatched once,
/// when its final byte arrives. Nothing is allocated once the OSC
/// buffer has its storage: parameters and intermediates live in fixed arrays, and a stream can
/// never grow the parser's memory beyond 8 KiB of OSC body.
///
/// Not thread-safe: used by the thread that feeds its terminal.
class VTParser
{
public:
    enum class State {
        ground,
        escape,
        escapeIntermediate,
        csiEntry,
        csiParam,
        csiIntermediate,
        csiIgnore,
        oscString,
        stringIgnore,
    };

    static constexpr std::size_t maxParams = 32;
    static constexpr qint64 maxParamValue = 65535;
    static constexpr std::size_t maxIntermediates = 4;
    /// The longest run handed to `printText()`.
    static constexpr std::size_t textRunScalars = 256;
    /// An OSC body longer than this is dropped whole.
    static constexpr std::size_t maxOscBytes = 8192;

    /// A parser in `ground`, with nothing collected, no UTF-8 pending and no performer. Reads
    /// nothing and reports nothing.
    VTParser();

    /// The receiver of every report; none at creation. Not owned: whoever sets it clears it
    /// (or destroys the parser) before the performer goes away. Without one the state still
    /// follows the input and nothing is reported.
    VTPerformer *performer() const { return m_performer; }
    void setPerformer(VTPerformer *performer) { m_performer = performer; }

    /// Takes one byte; every report it completes is made before it returns.
    void advance(quint8 byte);

    /// Takes a chunk, byte by byte, as `advance()` would; a run of printable ASCII in plain
    /// text goes to the performer in one `printAscii()` call, and text that holds other
    /// characters is first offered to its `printUtf8()`, then, as far as the performer left it
    /// and it is well-formed UTF-8 complete in the chunk, handed over in `printText()` calls of
    /// at most `textRunScalars` scalars.
    void feed(std::span<const quint8> bytes);
    void feed(const char *bytes, std::size_t size)
    {
        feed(std::span<const quint8>(reinterpret_cast<const quint8 *>(bytes), size));
    }

    State state() const { return m_state; }
    /// The parameters of the control sequence being collected, or of the last one dispatched.
    std::span<const qint64> params() const { return {m_params.data(), m_paramCount}; }
    qint64 curr() const { return m_curr; }
    bool haveCurr() const { return m_haveCurr; }
    std::span<const quint8> intermediates() const
    {
        return {m_intermediates.data(), m_intermediateCount};
    }
    std::optional<quint8> privateMarker() const { return m_privateMarker; }
    std::span<const quint8> oscData() const { return m_oscData; }
    qint64 utf8Remaining() const { return m_utf8Remaining; }
    quint32 utf8Scalar() const { return m_utf8Scalar; }
    quint32 utf8Min() const { return m_utf8Min; }

private:
    void handle(quint8 byte);
    /// Decodes the text that starts at `from` (printable ASCII and well-formed UTF-8) and hands
    /// it to the performer; the index of the first byte left, `from` when none was taken.
    std::size_t printTextFrom(std::span<const quint8> bytes, std::size_t from);
    void ground(quint8 byte);
    void utf8Lead(quint8 byte);
    void utf8Continue(quint8 byte);
    void utf8Interrupt();
    void enterEscape();
    void enterCsi();
    void collectIntermediate(quint8 byte);
    void accumulateDigit(quint8 byte);
    void pushParam();
    void dispatchCsi(quint8 final);
    void dispatchOsc();

    void print(char32_t scalar)
    {
        if (m_performer)
            m_performer->print(scalar);
    }
    void execute(quint8 byte)
    {
        if (m_performer)
            m_performer->execute(byte);
    }

    VTPerformer *m_performer = nullptr;
    State m_state = State::ground;
    std::array<qint64, maxParams> m_params{};
    std::size_t m_paramCount = 0;
    qint64 m_curr = 0;
    bool m_haveCurr = false;
    std::array<quint8, maxIntermediates> m_intermediates{};
    std::size_t m_intermediateCount = 0;
    /// A fifth intermediate arrived: the escape sequence is dropped at its final byte.
    bool m_intermediatesOverflowed = false;
    std::optional<quint8> m_privateMarker;
    std::vector<quint8> m_oscData;
    std::array<char32_t, textRunScalars> m_text{};
    /// The OSC body passed `maxOscBytes`: nothing is kept or dispatched for it.
    bool m_oscOverflowed = false;
    qint64 m_utf8Remaining = 0;
    quint32 m_utf8Scalar = 0;
    quint32 m_utf8Min = 0;
};

} // namespace wf
