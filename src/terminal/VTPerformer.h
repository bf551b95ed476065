#pragma once

#include <QtCore/QtGlobal>

#include <cstddef>
#include <optional>
#include <span>

namespace wf {

/// The receiver of what a `VTParser` recognises in a terminal's byte stream. Every call is
/// made synchronously from inside `VTParser::advance()` or `VTParser::feed()`; the spans it
/// receives point into the parser and are valid only during the call.
class VTPerformer
{
public:
    virtual ~VTPerformer() = default;

    /// One printable scalar: a printable ASCII byte, a decoded UTF-8 scalar, or U+FFFD for
    /// malformed UTF-8.
    virtual void print(char32_t scalar) = 0;

    /// A run of printable ASCII bytes (0x20-0x7E) met in plain text with no UTF-8 sequence
    /// pending, in order. The parser hands runs over only through `feed()`. The default prints
    /// them one by one, so a performer that overrides this must see the same scalars.
    virtual void printAscii(std::span<const quint8> run)
    {
        for (const quint8 byte : run)
            print(char32_t(byte));
    }

    /// A run of printable scalars met in plain text with no UTF-8 sequence pending, in order:
    /// printable ASCII and the scalars of well-formed UTF-8 sequences (U+0080-U+009F among
    /// them), never U+FFFD for malformed input. The parser hands runs over only through
    /// `feed()`. The default prints them one by one, so a performer that overrides this must
    /// see the same scalars.
    virtual void printText(std::span<const char32_t> run)
    {
        for (const char32_t scalar : run)
            print(scalar);
    }

    /// Text at the start of `bytes`, met in plain text with no UTF-8 sequence pending: the
    /// performer may take a leading part of it that holds only printable ASCII, well-formed
    /// UTF-8 sequences and the line ends CR and LF, decoding it itself, as if its scalars had
    /// come through `printText()` and the line ends through `execute()`, and answers how many
    /// bytes it took; the parser goes on from there. Only `feed()` offers text this way. The
    /// default takes none.
    virtual std::size_t printUtf8(std::span<const quint8> bytes)
    {
        (void)bytes;
        return 0;
    }

    /// A C0 control byte, CAN (0x18) and SUB (0x1A) included.
    virtual void execute(quint8 byte) = 0;

    /// A complete escape sequence: its final byte and its intermediate bytes in arrival order.
    virtual void escDispatch(quint8 final, std::span<const quint8> intermediates) = 0;

    /// A complete control sequence: at most 32 parameters of 0...65535 (":" and ";" both
    /// separate), at most 4 intermediate bytes, and the private marker ("<", "=", ">" or "?").
    virtual void csiDispatch(quint8 final, std::span<const qint64> params,
                             std::span<const quint8> intermediates,
                             std::optional<quint8> privateMarker) = 0;

    /// The raw body of a complete operating-system command (at most 8 KiB), ended by BEL or
    /// ESC. Decoding it is the performer's business.
    virtual void oscDispatch(std::span<const quint8> body) = 0;
};

} // namespace wf
