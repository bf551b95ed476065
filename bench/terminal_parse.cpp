// The terminal's screen model against libvterm 0.1.4's screen, in the same run, on six
// 100 MiB streams fed in 64 KiB chunks (the size the shell's output is read in) to a terminal
// of 120 × 40 with 5000 lines of scrollback:
//   plain text with CR LF; SGR-heavy coloured listings with 256-colour and 24-bit runs;
//   UTF-8 CJK and emoji; the plain text drawn in the line-drawing set; curses boxes (the
//   line-drawing set switched in and out); combining sequences (accents, marks on
//   double-width characters, joined emoji, selectors).
// Goals: at least 4× libvterm's MB/s on both plain texts and 2× on the others. The
// line-drawing set costs at most 10 % per byte: the plain text in it against the plain text,
// the boxes against the same bytes designating ASCII; combining sequences are held to plain
// text's time per byte too. Those pairs run in rounds, the two streams back to back in
// alternating order, and each round gives one ratio: load from elsewhere on the machine falls
// on both halves of a round alike, so the median ratio of the rounds is judged. Then memory:
// with the scrollback full at 200 columns (5000 × 200 cells), the emulator's heap growth
// (mallinfo2) is at most half that of a libvterm screen of 5000 rows × 200 columns.
// Also: the byte parser alone against libvterm's parser layer (which leaves UTF-8 undecoded),
// and the character-width table's build, which the app runs on the utility pool when the
// first terminal is made, since it can take more than 10 ms.
//
// Arguments name cases to run (a part of the name is enough), all when none; --no-peer leaves
// libvterm out, and --profile feeds only each case's own stream to our side, for a profiler.

#include "BenchTiming.h"

#include "terminal/TerminalCharacterWidths.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/VTParser.h"

#include <QtCore/QElapsedTimer>

#include <malloc.h>

#include <cstring>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#ifdef WF_HAVE_LIBVTERM
#include <vterm.h>
#endif

namespace {

constexpr std::size_t kStreamBytes = 100u << 20;
constexpr int kRuns = 3;
/// Rounds of a pair of our streams held to each other.
constexpr int kRounds = 9;
/// libvterm 0.1.4 also crashes when handed several MiB in one call.
constexpr std::size_t kChunk = 64u << 10;
constexpr int kCols = 120;
constexpr int kRows = 40;

template<typename Feed>
void inChunks(const std::string &stream, Feed feed)
{
    for (std::size_t at = 0; at < stream.size(); at += kChunk)
        feed(stream.data() + at, std::min(kChunk, stream.size() - at));
}

std::string repeatedTo(const std::string &piece, std::size_t size)
{
    std::string out;
    out.reserve(size + piece.size());
    while (out.size() < size)
        out += piece;
    return out;
}

std::string plainText()
{
    std::string piece;
    for (int i = 0; i < 64; ++i)
        piece += "The quick brown fox jumps over the lazy dog; grep found " + std::to_string(i)
                 + " matches in src/terminal/TerminalBuffer.cpp\r\n";
    return repeatedTo(piece, kStreamBytes);
}

/// No control sequence has more than 16 parameters: libvterm 0.1.4 crashes on more.
std::string sgrHeavy()
{
    const char *names[] = {"src", "README.md", "build", "Makefile", "notes.txt", "archive.tar.gz",
                           "script.sh", "photo.jpg", "a-rather-long-file-name.txt"};
    const char *colours[] = {"01;34", "0", "01;32", "01;31", "00;36", "01;35"};
    std::string piece;
    for (int line = 0; line < 64; ++line) {
        for (int i = 0; i < 6; ++i) {
            piece += "\x1b[";
            piece += colours[(line + i) % 6];
            piece += 'm';
            piece += names[(line * 7 + i) % 9];
            piece += "\x1b[0m  ";
        }
        piece += "\r\n\x1b[38;5;" + std::to_string(line * 3 % 256) + "m256-colour\x1b[48;2;10;"
                 + std::to_string(line) + ";200m truecolour\x1b[0m\r\n";
    }
    return repeatedTo(piece, kStreamBytes);
}

std::string cjkAndEmoji()
{
    std::string piece;
    for (int i = 0; i < 64; ++i)
        piece += "中文字符和日本語のテキスト 한국어 텍스트 😀🚀✅ café naïve\r\n";
    return repeatedTo(piece, kStreamBytes);
}

/// What curses draws for boxes and menus: the line-drawing set switched in and out around
/// each frame piece, with plain labels between.
std::string lineDrawing()
{
    std::string piece;
    for (int i = 0; i < 64; ++i) {
        piece += "\x1b(0lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqwqqqqqqqqqqqqqqqqqk\x1b(B\r\n";
        piece += "\x1b(0x\x1b(B File " + std::to_string(i) + " of the listing       \x1b(0x\x1b(B  opened   \x1b(0x\x1b(B\r\n";
        piece += "\x1b)0\x0emqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqvqqqqqqqqqqqqqqqqqj\x0f\r\n";
    }
    return repeatedTo(piece, kStreamBytes);
}

/// Combining sequences: accents typed as base and mark, marks on double-width characters,
/// joined emoji families and emoji selectors.
std::string combining()
{
    std::string piece;
    for (int i = 0; i < 64; ++i)
        piece += "cafe\xcc\x81 nai\xcc\x88ve \xe4\xb8\xad\xcc\x81 \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d"
                 "\xf0\x9f\x91\xa7 \xe2\x9d\xa4\xef\xb8\x8f \xf0\x9f\x87\xab\xf0\x9f\x87\xb7 a\xcc\x81" "e\xcc\x81" "i\xcc\x81" "o\xcc\x81" "u\xcc\x81\r\n";
    return repeatedTo(piece, kStreamBytes);
}

/// The same box stream with every designation naming plain ASCII: the same bytes to parse,
/// none drawn from the line-drawing set.
std::string lineDrawingAsAscii()
{
    std::string stream = lineDrawing();
    for (std::size_t at = stream.find("\x1b(0"); at != std::string::npos; at = stream.find("\x1b(0", at))
        stream[at + 2] = 'B';
    for (std::size_t at = stream.find("\x1b)0"); at != std::string::npos; at = stream.find("\x1b)0", at))
        stream[at + 2] = 'B';
    return stream;
}

/// The plain text stream drawn in the line-drawing set from its first byte on.
std::string plainTextInTheLineDrawingSet()
{
    return "\x1b(0" + plainText();
}

/// The fastest and slowest of a case's runs, beside the median it is judged by.
struct Spread {
    double min = 0;
    double max = 0;
};

template<typename Fn>
double medianMs(Fn run, Spread *spread = nullptr)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(wf::bench::msSince(timer));
    }
    if (spread)
        *spread = {*std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end())};
    return wf::bench::median(times);
}

double mbPerSecond(std::size_t bytes, double ms)
{
    return double(bytes) / 1e6 / (ms / 1000.0);
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // large blocks are mapped, not taken from the arena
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

void feedOurs(const std::string &stream)
{
    wf::TerminalEmulator emulator(kCols, kRows, 5000);
    inChunks(stream, [&](const char *bytes, std::size_t n) { emulator.feed(QByteArrayView(bytes, qsizetype(n))); });
}

double oursMs(const std::string &stream, Spread *spread = nullptr)
{
    return medianMs([&] { feedOurs(stream); }, spread);
}

double oneRunMs(const std::string &stream)
{
    QElapsedTimer timer;
    timer.start();
    feedOurs(stream);
    return wf::bench::msSince(timer);
}

/// The fastest, median and slowest of `values`.
wf::bench::RunTimes spreadOf(const std::vector<double> &values)
{
    return {*std::min_element(values.begin(), values.end()), wf::bench::median(values),
            *std::max_element(values.begin(), values.end())};
}

/// Two streams of ours in rounds, back to back, the first one first in every other round:
/// each round's ratio of time per byte, and the times of each.
struct HeldRounds {
    std::vector<double> ratios;
    std::vector<double> streamMs;
    std::vector<double> baselineMs;
};

HeldRounds heldRounds(const std::string &stream, const std::string &baseline)
{
    HeldRounds rounds;
    for (int round = 0; round < kRounds; ++round) {
        double ms = 0;
        double baseMs = 0;
        if (round % 2 == 0) {
            ms = oneRunMs(stream);
            baseMs = oneRunMs(baseline);
        } else {
            baseMs = oneRunMs(baseline);
            ms = oneRunMs(stream);
        }
        rounds.streamMs.push_back(ms);
        rounds.baselineMs.push_back(baseMs);
        rounds.ratios.push_back((ms / double(stream.size())) / (baseMs / double(baseline.size())));
    }
    return rounds;
}

#ifdef WF_HAVE_LIBVTERM
VTerm *vtermScreen(int rows, int cols)
{
    VTerm *vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    return vt;
}

double vtermMs(const std::string &stream, Spread *spread = nullptr)
{
    return medianMs([&] {
        VTerm *vt = vtermScreen(kRows, kCols);
        inChunks(stream, [&](const char *bytes, std::size_t n) { vterm_input_write(vt, bytes, n); });
        vterm_free(vt);
    }, spread);
}

// libvterm hands the text callback the rest of the chunk; it takes the bytes up to the next
// control, as libvterm's own state layer does.
int vtText(const char *bytes, size_t len, void *user)
{
    size_t taken = 0;
    while (taken < len && quint8(bytes[taken]) >= 0x20 && bytes[taken] != 0x7F)
        ++taken;
    *static_cast<quint64 *>(user) += taken;
    return int(taken);
}
int vtControl(unsigned char control, void *user)
{
    *static_cast<quint64 *>(user) += control;
    return 1;
}
int vtEscape(const char *, size_t len, void *user)
{
    *static_cast<quint64 *>(user) += len;
    return 1;
}
int vtCsi(const char *, const long[], int argcount, const char *, char command, void *user)
{
    *static_cast<quint64 *>(user) += quint8(command) + quint64(argcount);
    return 1;
}
int vtString(const char *, size_t len, void *user)
{
    *static_cast<quint64 *>(user) += len;
    return 1;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    bool peer = true;
    bool profile = false;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-peer") == 0)
            peer = false;
        else if (std::strcmp(argv[i], "--profile") == 0)
            profile = true;
        else
            only.emplace_back(argv[i]);
    }
    const auto chosen = [&](const char *name) {
        return only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string &part) {
                   return std::string(name).find(part) != std::string::npos;
               });
    };
    QElapsedTimer tableTimer;
    tableTimer.start();
    (void)wf::TerminalCharacterWidths::shared();
    const double tableMs = wf::bench::msSince(tableTimer);
    // Whatever it takes, the app builds it on the utility pool when the first terminal is
    // made (it reached 14 ms here under load); this is the time that moved off the GUI thread.
    std::printf("width table build:          %.2f ms (on the utility pool in the app)\n", tableMs);

    struct Stream {
        const char *name;
        std::function<std::string()> make;
        double goal;
        /// A stream this one is also held to, per byte at most 10 % slower, with its name.
        std::function<std::string()> baseline = {};
        const char *baselineName = nullptr;
    };
    const Stream streams[] = {
        {"plain text", plainText, 4.0},
        {"SGR-heavy", sgrHeavy, 2.0},
        {"CJK and emoji", cjkAndEmoji, 2.0},
        {"plain text in the line-drawing set", plainTextInTheLineDrawingSet, 4.0, plainText, "plain text"},
        {"line drawing", lineDrawing, 2.0, lineDrawingAsAscii, "its bytes in ASCII"},
        {"combining", combining, 2.0, plainText, "plain text"},
    };
    std::vector<std::pair<std::string, bool>> verdicts;
    for (const Stream &s : streams) {
        if (!chosen(s.name))
            continue;
        const std::string stream = s.make();
        if (profile) {
            std::vector<double> times;
            for (int round = 0; round < kRounds; ++round)
                times.push_back(oneRunMs(stream));
            const wf::bench::RunTimes mine = spreadOf(times);
            std::printf("%-14s ours alone: min/median/max %.0f/%.0f/%.0f ms\n", s.name, mine.minMs, mine.medianMs,
                        mine.maxMs);
            continue;
        }
        double ours = 0;
        if (s.baseline) {
            // Two streams of ours held to each other, in rounds.
            const std::string baseline = s.baseline();
            const HeldRounds rounds = heldRounds(stream, baseline);
            const wf::bench::RunTimes ratio = spreadOf(rounds.ratios);
            const wf::bench::RunTimes mine = spreadOf(rounds.streamMs);
            const wf::bench::RunTimes base = spreadOf(rounds.baselineMs);
            ours = mine.medianMs;
            std::printf("%-14s ours:       %7.1f MB/s (min/median/max %.0f/%.0f/%.0f ms of %d)\n", s.name,
                        mbPerSecond(stream.size(), ours), mine.minMs, mine.medianMs, mine.maxMs, kRounds);
            std::printf("%-14s per byte:   min/median/max %.2f/%.2f/%.2f × %s over %d rounds (goal: median at most "
                        "1.10; %s %.0f/%.0f/%.0f ms, fastest runs' ratio %.2f)\n",
                        s.name, ratio.minMs, ratio.medianMs, ratio.maxMs, s.baselineName, kRounds, s.baselineName,
                        base.minMs, base.medianMs, base.maxMs,
                        (mine.minMs / double(stream.size())) / (base.minMs / double(baseline.size())));
            verdicts.emplace_back(std::string(s.name) + " at most 10 % slower per byte than " + s.baselineName,
                                  ratio.medianMs <= 1.10);
        } else {
            Spread spread;
            ours = oursMs(stream, &spread);
            std::printf("%-14s ours:       %7.1f MB/s (min/median/max %.0f/%.0f/%.0f ms of %d)\n", s.name,
                        mbPerSecond(stream.size(), ours), spread.min, ours, spread.max, kRuns);
        }
#ifdef WF_HAVE_LIBVTERM
        if (!peer)
            continue;
        Spread theirSpread;
        const double theirs = vtermMs(stream, &theirSpread);
        std::printf("%-14s libvterm:   %7.1f MB/s (min/median/max %.0f/%.0f/%.0f ms)\n", s.name,
                    mbPerSecond(stream.size(), theirs), theirSpread.min, theirs, theirSpread.max);
        std::printf("%-14s ratio:      %7.2f (goal %.0f)\n", s.name, theirs / ours, s.goal);
        verdicts.emplace_back(std::string(s.name) + " at least " + std::to_string(int(s.goal)) + "x libvterm",
                              theirs / ours >= s.goal);
#endif
        if (std::string(s.name) == "SGR-heavy") {
            const double parse = medianMs([&] {
                wf::VTParser parser;
                CountingPerformer performer;
                parser.setPerformer(&performer);
                inChunks(stream, [&](const char *bytes, std::size_t n) { parser.feed(bytes, n); });
            });
            std::printf("%-14s our parser alone:      %7.1f MB/s\n", s.name, mbPerSecond(stream.size(), parse));
#ifdef WF_HAVE_LIBVTERM
            const double vtParse = medianMs([&] {
                VTerm *vt = vterm_new(kRows, kCols);
                vterm_set_utf8(vt, 1);
                quint64 count = 0;
                const VTermParserCallbacks callbacks{vtText, vtControl, vtEscape, vtCsi, vtString, vtString, nullptr};
                vterm_parser_set_callbacks(vt, &callbacks, &count);
                inChunks(stream, [&](const char *bytes, std::size_t n) { vterm_input_write(vt, bytes, n); });
                vterm_free(vt);
            });
            std::printf("%-14s libvterm parser layer: %7.1f MB/s\n", s.name, mbPerSecond(stream.size(), vtParse));
#endif
        }
    }

    if (chosen("memory") && !profile) {
        // Memory with a full scrollback at 200 columns.
        std::string lines;
        for (int i = 0; i < 5100; ++i)
            lines += std::string(190, char('a' + i % 26)) + "\r\n";
        const std::size_t before = heapInUse();
        auto *emulator = new wf::TerminalEmulator(200, kRows, 5000);
        inChunks(lines, [&](const char *bytes, std::size_t n) { emulator->feed(QByteArrayView(bytes, qsizetype(n))); });
        const std::size_t ours = heapInUse() - before;
        std::printf("memory, 5000 × 200 scrollback: ours %.1f MB", ours / 1e6);
        const bool full = emulator->primary().scrollbackCount() == 5000;
        delete emulator;
#ifdef WF_HAVE_LIBVTERM
        if (peer) {
            const std::size_t vtBefore = heapInUse();
            VTerm *vt = vtermScreen(5000, 200);
            inChunks(lines, [&](const char *bytes, std::size_t n) { vterm_input_write(vt, bytes, n); });
            const std::size_t theirs = heapInUse() - vtBefore;
            vterm_free(vt);
            std::printf(", libvterm screen of 5000 rows %.1f MB, ratio %.2f (goal 0.5)", theirs / 1e6,
                        double(ours) / double(theirs));
            verdicts.emplace_back("memory at most half of libvterm's", full && double(ours) <= 0.5 * double(theirs));
        }
        std::printf("\n");
#else
        (void)full;
        std::printf("\nlibvterm: not installed (libvterm-dev), no peer timings\n");
#endif
    }
#ifndef WF_HAVE_LIBVTERM
    (void)peer;
#endif
    for (const auto &[what, met] : verdicts)
        wf::bench::verdict(what.c_str(), met);
    return 0;
}
