// Feeding 32 MiB of typical shell output (coloured listings, full-screen redraws, UTF-8 text)
// through the terminal's byte parser, and through the parser into a screen buffer, against
// libvterm 0.1.4 doing the same work in the same run: its parser layer alone (which, unlike
// ours, leaves UTF-8 undecoded) and its parser with its screen. A trivial loop that only finds
// the escape bytes is the floor. Also times building the character-width table, which runs at
// the first terminal's first character: the goal is under 10 ms, else it moves off the GUI
// thread. Prints MiB/s for each and the ratios.

#include "BenchTiming.h"

#include "terminal/TerminalBuffer.h"
#include "terminal/TerminalCharacterWidths.h"
#include "terminal/VTParser.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#ifdef WF_HAVE_LIBVTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kStreamBytes = 32u << 20;
constexpr int kRuns = 5;
/// The shell's output is read in chunks of up to 64 KiB; libvterm 0.1.4 also crashes when
/// handed several MiB in one call.
constexpr std::size_t kChunk = 64u << 10;

template<typename Feed>
void inChunks(const std::string &stream, Feed feed)
{
    for (std::size_t at = 0; at < stream.size(); at += kChunk)
        feed(stream.data() + at, std::min(kChunk, stream.size() - at));
}

/// Deterministic output of the kind a shell session writes. No control sequence has more than
/// 16 parameters: libvterm 0.1.4 crashes on more.
std::string shellOutput()
{
    const char *names[] = {"src", "README.md", "build", "Makefile", "notes.txt", "résumé.pdf",
                           "中文目录", "photo 😀.jpg", "a-rather-long-file-name.tar.gz"};
    std::string out;
    unsigned n = 1;
    while (out.size() < kStreamBytes) {
        n = n * 1103515245u + 12345u;
        switch ((n >> 16) % 4) {
        case 0: // a coloured listing line
            for (int i = 0; i < 6; ++i) {
                const unsigned pick = (n >> (i * 3)) % 9;
                out += (pick % 3 == 0) ? "\x1b[01;34m" : "\x1b[0m";
                out += names[pick];
                out += "\x1b[0m  ";
            }
            out += "\r\n";
            break;
        case 1: // a full-screen program redrawing a line
            out += "\x1b[" + std::to_string(1 + (n >> 8) % 24) + ";1H\x1b[K";
            out += "\x1b[38;5;" + std::to_string((n >> 4) % 256) + "m    int value = compute(";
            out += "\x1b[38;2;200;120;" + std::to_string((n >> 2) % 256) + "marg\x1b[0m);";
            break;
        case 2: // plain text
            out += "The quick brown fox jumps over the lazy dog; grep found 42 matches.\r\n";
            break;
        default: // a title and a prompt
            out += "\x1b]0;user@host: ~/project\x07\x1b[32muser@host\x1b[0m:\x1b[34m~/project\x1b[0m$ ";
            out += "ls -la\r\n";
            break;
        }
    }
    return out;
}

/// Counts what it is told, so that nothing is optimised away.
class CountingPerformer : public wf::VTPerformer
{
public:
    quint64 count = 0;
    void print(char32_t scalar) override { count += scalar; }
    void printAscii(std::span<const quint8> run) override { count += run.size(); }
    void execute(quint8 byte) override { count += byte; }
    void escDispatch(quint8 final, std::span<const quint8>) override { count += final; }
    void csiDispatch(quint8 final, std::span<const qint64> params, std::span<const quint8>,
                     std::optional<quint8>) override
    {
        count += final + params.size();
    }
    void oscDispatch(std::span<const quint8> body) override { count += body.size(); }
};

/// The least that puts the stream on a screen: characters, CR, LF, BS, cursor position, erase
/// and colours. Enough to exercise the buffer's hot path, not an emulator.
class ScreenPerformer : public wf::VTPerformer
{
public:
    wf::TerminalBuffer screen{80, 24, true, 5000};
    wf::TerminalPen pen;

    void print(char32_t scalar) override
    {
        const int width = wf::TerminalCell::width(scalar);
        if (width > 0)
            screen.write(scalar, width, pen, false);
    }
    void printAscii(std::span<const quint8> run) override
    {
        for (const quint8 byte : run)
            screen.write(char32_t(byte), 1, pen, false);
    }
    void execute(quint8 byte) override
    {
        if (byte == '\r')
            screen.moveCursor(screen.cursorRow(), 0);
        else if (byte == '\n')
            screen.lineFeed(pen);
        else if (byte == '\b')
            screen.moveCursorBy(0, -1);
    }
    void escDispatch(quint8, std::span<const quint8>) override {}
    void csiDispatch(quint8 final, std::span<const qint64> params, std::span<const quint8>,
                     std::optional<quint8> marker) override
    {
        if (marker)
            return;
        auto param = [&](std::size_t i, int fallback) {
            return i < params.size() && params[i] > 0 ? int(params[i]) : fallback;
        };
        switch (final) {
        case 'H':
            screen.moveCursor(param(0, 1) - 1, param(1, 1) - 1);
            break;
        case 'K':
            screen.eraseInLine(params.empty() ? 0 : int(params[0]), pen);
            break;
        case 'J':
            screen.eraseInDisplay(params.empty() ? 0 : int(params[0]), pen);
            break;
        case 'm':
            if (params.empty() || params[0] == 0)
                pen = {};
            else if (params[0] == 38 && params.size() >= 3 && params[1] == 5)
                pen.fg = wf::TerminalColor::indexed(quint8(params[2]));
            else if (params[0] == 38 && params.size() >= 5 && params[1] == 2)
                pen.fg = wf::TerminalColor::rgb(quint8(params[2]), quint8(params[3]), quint8(params[4]));
            else if (params[0] >= 30 && params[0] <= 37)
                pen.fg = wf::TerminalColor::indexed(quint8(params[0] - 30));
            break;
        default:
            break;
        }
    }
    void oscDispatch(std::span<const quint8>) override {}
};

template<typename Fn>
double medianMs(Fn run)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(wf::bench::msSince(timer));
    }
    return wf::bench::median(times);
}

double mibPerSecond(std::size_t bytes, double ms)
{
    return double(bytes) / (1024.0 * 1024.0) / (ms / 1000.0);
}

#ifdef WF_HAVE_LIBVTERM
struct VtermCounts {
    quint64 count = 0;
};
// libvterm hands the text callback the rest of the chunk; it takes the bytes up to the next
// control, as libvterm's own state layer does.
int vtText(const char *bytes, size_t len, void *user)
{
    size_t taken = 0;
    while (taken < len && quint8(bytes[taken]) >= 0x20 && bytes[taken] != 0x7F)
        ++taken;
    static_cast<VtermCounts *>(user)->count += taken;
    return int(taken);
}
int vtControl(unsigned char control, void *user)
{
    static_cast<VtermCounts *>(user)->count += control;
    return 1;
}
int vtEscape(const char *bytes, size_t len, void *user)
{
    static_cast<VtermCounts *>(user)->count += len ? quint8(bytes[len - 1]) : 0;
    return 1;
}
int vtCsi(const char *, const long[], int argcount, const char *, char command, void *user)
{
    static_cast<VtermCounts *>(user)->count += quint8(command) + quint64(argcount);
    return 1;
}
int vtOsc(const char *, size_t cmdlen, void *user)
{
    static_cast<VtermCounts *>(user)->count += cmdlen;
    return 1;
}
int vtDcs(const char *, size_t, void *)
{
    return 1;
}
#endif

} // namespace

int main()
{
    QElapsedTimer tableTimer;
    tableTimer.start();
    const wf::TerminalCharacterWidths table = wf::TerminalCharacterWidths::build();
    const double tableMs = wf::bench::msSince(tableTimer);
    const double tableMedianMs = medianMs([] { (void)wf::TerminalCharacterWidths::build(); });
    (void)wf::TerminalCharacterWidths::shared();

    const std::string stream = shellOutput();
    const std::size_t bytes = stream.size();
    quint64 sink = table.width(0x4E2D);

    const double floorMs = medianMs([&] {
        quint64 escapes = 0;
        for (const char c : stream)
            escapes += c == '\x1b';
        sink += escapes;
    });
    const double parseMs = medianMs([&] {
        wf::VTParser parser;
        CountingPerformer performer;
        parser.setPerformer(&performer);
        inChunks(stream, [&](const char *bytes, std::size_t n) { parser.feed(bytes, n); });
        sink += performer.count;
    });
    const double screenMs = medianMs([&] {
        wf::VTParser parser;
        ScreenPerformer performer;
        parser.setPerformer(&performer);
        inChunks(stream, [&](const char *bytes, std::size_t n) { parser.feed(bytes, n); });
        sink += performer.screen.cursorRow();
    });

    std::printf("stream:                        %.1f MiB of shell output\n", bytes / 1048576.0);
    std::printf("width table build:             %.2f ms first, %.2f ms median of %d\n", tableMs,
                tableMedianMs, kRuns);
    std::printf("floor (find ESC bytes):        %.1f ms, %.0f MiB/s\n", floorMs, mibPerSecond(bytes, floorMs));
    std::printf("our parser:                    %.1f ms, %.0f MiB/s\n", parseMs, mibPerSecond(bytes, parseMs));
    std::printf("our parser + screen buffer:    %.1f ms, %.0f MiB/s\n", screenMs, mibPerSecond(bytes, screenMs));

#ifdef WF_HAVE_LIBVTERM
    const double vtParseMs = medianMs([&] {
        VTerm *vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 1);
        VtermCounts counts;
        const VTermParserCallbacks callbacks{vtText, vtControl, vtEscape, vtCsi, vtOsc, vtDcs, nullptr};
        vterm_parser_set_callbacks(vt, &callbacks, &counts);
        inChunks(stream, [&](const char *bytes, std::size_t n) { vterm_input_write(vt, bytes, n); });
        sink += counts.count;
        vterm_free(vt);
    });
    const double vtScreenMs = medianMs([&] {
        VTerm *vt = vterm_new(24, 80);
        vterm_set_utf8(vt, 1);
        VTermScreen *screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        inChunks(stream, [&](const char *bytes, std::size_t n) { vterm_input_write(vt, bytes, n); });
        vterm_free(vt);
    });
    std::printf("libvterm parser layer:         %.1f ms, %.0f MiB/s\n", vtParseMs, mibPerSecond(bytes, vtParseMs));
    std::printf("libvterm parser + screen:      %.1f ms, %.0f MiB/s\n", vtScreenMs, mibPerSecond(bytes, vtScreenMs));
    std::printf("ratio parser (ours/libvterm):  %.2f\n", parseMs / vtParseMs);
    std::printf("ratio screen (ours/libvterm):  %.2f\n", screenMs / vtScreenMs);
#else
    std::printf("libvterm:                      not installed (libvterm-dev), no peer timings\n");
#endif
    wf::bench::verdict("width table built in under 10 ms", tableMs < 10.0);
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(sink));
    return 0;
}
