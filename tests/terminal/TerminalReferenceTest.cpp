// Streams of real programs, recorded at test time under script(1), fed to the emulator and to
// libvterm (an independent implementation, used here only as an oracle) and compared cell by
// cell at the end and at cut points along the way.

#include "TerminalScreenText.h"

#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "terminal/PTYProcess.h"
#include "terminal/TerminalEmulator.h"
#include "terminal/TerminalGrid.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <random>
#include <string>

#ifdef WF_HAVE_LIBVTERM
#include <vterm.h>
#endif

namespace wf {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 24;

/// The bytes `command` writes to a terminal of 80 × 24, recorded by script(1) in `folder`.
QByteArray recorded(const QString &folder, const QString &command, const QByteArray &input = {})
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        return {};
    const QString log = folder + QStringLiteral("/.typescript");
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(env);
    process.start(script, {QStringLiteral("-q"), QStringLiteral("-O"), log, QStringLiteral("-c"),
                           QStringLiteral("stty rows 24 cols 80; ") + command});
    if (!process.waitForStarted(30000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        test::signalChild(process, SIGKILL);
        process.waitForFinished(5000);
        return {};
    }
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // script(1) frames the recording with a line of its own at each end.
    bytes = bytes.mid(bytes.indexOf('\n') + 1);
    const qsizetype footer = bytes.lastIndexOf("\nScript done on");
    if (footer >= 0)
        bytes.truncate(footer);
    return bytes;
}

/// An oracle's copy of a stream, with what this terminal does differently on purpose taken out:
/// - a control sequence with more than 16 parameters (libvterm 0.1.4 crashes on one);
/// - entering the alternate screen: each screen here keeps a cursor of its own and the
///   alternate one starts at the top left, where libvterm keeps the cursor where it was (a
///   full-screen program places it first thing anyway), so the oracle's copy homes it;
/// - 132-column mode, reverse video of the whole screen and double-size lines, which this
///   terminal ignores (the view keeps one size and one cell width; libvterm keeps a global
///   reverse flag and half-width lines).
QByteArray forOracle(QByteArray bytes)
{
    for (const char *enter : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"})
        bytes.replace(enter, QByteArray(enter) + "\x1b[H");
    static const QRegularExpression ignoredModes(QStringLiteral("\x1b\\[\\?[35][hl]|\x1b#[3-6]"));
    static const QRegularExpression manyParams(QStringLiteral("\x1b\\[[0-9:;<=>?]*(?:[;:][0-9]*){16,}[ -/]*[@-~]"));
    // libvterm 0.1.4 keeps the character sets in use at a restore of the cursor, where the
    // VT100 and xterm (and this terminal) bring back those saved with it: the oracle's copy
    // designates them again after the restore.
    QByteArray restored;
    QByteArray g0 = "B", g1 = "B", savedG0 = "B", savedG1 = "B";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        restored += bytes[i];
        if (bytes[i] != '\x1b' || i + 1 >= bytes.size())
            continue;
        const char next = bytes[i + 1];
        if ((next == '(' || next == ')') && i + 2 < bytes.size()) {
            (next == '(' ? g0 : g1) = QByteArray(1, bytes[i + 2]);
        } else if (next == '7') {
            savedG0 = g0;
            savedG1 = g1;
        } else if (next == '8') {
            restored += "8\x1b(" + savedG0 + "\x1b)" + savedG1;
            g0 = savedG0;
            g1 = savedG1;
            ++i;
        }
    }
    bytes = restored;
    QString text = QString::fromLatin1(bytes);
    text.remove(ignoredModes);
    text.remove(manyParams);
    return text.toLatin1();
}

#ifdef WF_HAVE_LIBVTERM

struct Oracle {
    VTerm *vt;
    VTermScreen *screen;
    /// What libvterm answered, in order.
    QByteArray answers;
    Oracle()
        : vt(vterm_new(kRows, kCols))
    {
        vterm_set_utf8(vt, 1);
        vterm_output_set_callback(
            vt, [](const char *bytes, size_t len, void *user) { static_cast<Oracle *>(user)->answers.append(bytes, qsizetype(len)); },
            this);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
    }
    ~Oracle() { vterm_free(vt); }
    void feed(const QByteArray &bytes)
    {
        for (qsizetype at = 0; at < bytes.size(); at += 4096)
            vterm_input_write(vt, bytes.constData() + at, size_t(std::min<qsizetype>(4096, bytes.size() - at)));
    }
};

std::string colourText(const TerminalColor &c)
{
    switch (c.kind()) {
    case TerminalColor::Kind::defaultColor:
        return "default";
    case TerminalColor::Kind::indexed:
        return "index " + std::to_string(c.index());
    case TerminalColor::Kind::rgb:
        return "rgb " + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
    }
    return {};
}

std::string colourText(const VTermColor &c, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return "default";
    if (VTERM_COLOR_IS_INDEXED(&c))
        return "index " + std::to_string(c.indexed.idx);
    return "rgb " + std::to_string(c.rgb.red) + "," + std::to_string(c.rgb.green) + "," + std::to_string(c.rgb.blue);
}

/// A libvterm cell's text. libvterm 0.1.4 draws the line-drawing set's "y" and "z" as the
/// slanted U+2A7D and U+2A7E where xterm and the VT100 draw the plain ≤ and ≥: read as those.
QString oracleText(const VTermScreenCell &cell)
{
    QString text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
        char32_t scalar = cell.chars[i];
        if (scalar == 0x2A7D || scalar == 0x2A7E)
            scalar = scalar == 0x2A7D ? 0x2264 : 0x2265;
        text += QString::fromUcs4(&scalar, 1);
    }
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

/// The first cell where the two screens differ, described; empty when they agree.
std::string firstDifference(const TerminalEmulator &ours, const Oracle &oracle)
{
    const TerminalBuffer &screen = ours.screen();
    for (int row = 0; row < screen.rows(); ++row) {
        for (int col = 0; col < screen.cols(); ++col) {
            const TerminalCell &cell = *screen.cell(row, col);
            if (cell.isWideTrailer)
                continue;
            VTermScreenCell theirs{};
            vterm_screen_get_cell(oracle.screen, VTermPos{row, col}, &theirs);
            const QString theirText = oracleText(theirs);
            const std::string where = "line " + std::to_string(row) + " column " + std::to_string(col) + ": ";
            const QString ourText = screen.text(cell);
            if (ourText != theirText) {
                QString theirLine;
                for (int c = 0; c < screen.cols(); ++c) {
                    VTermScreenCell other{};
                    vterm_screen_get_cell(oracle.screen, VTermPos{row, c}, &other);
                    theirLine += oracleText(other);
                }
                return where + "text \"" + ourText.toStdString() + "\", libvterm \"" + theirText.toStdString()
                       + "\"; the line here \"" + test::screenRow(screen, row) + "\", libvterm's \""
                       + theirLine.trimmed().toStdString() + "\"";
            }
            const bool wide = col + 1 < screen.cols() && screen.cell(row, col + 1)->isWideTrailer;
            if (wide != (theirs.width == 2))
                return where + "wide " + std::to_string(wide) + ", libvterm " + std::to_string(int(theirs.width));
            const CellAttributes a = cell.attrs();
            const auto attr = [&](CellAttribute x, bool theirsOn, const char *name) -> std::string {
                return a.contains(x) != theirsOn ? where + name : std::string();
            };
            for (const std::string &d : {attr(CellAttribute::bold, theirs.attrs.bold, "bold"),
                                         attr(CellAttribute::italic, theirs.attrs.italic, "italic"),
                                         attr(CellAttribute::underline, theirs.attrs.underline != 0, "underline"),
                                         attr(CellAttribute::inverse, theirs.attrs.reverse, "inverse")}) {
                if (!d.empty())
                    return d;
            }
            if (colourText(cell.fg) != colourText(theirs.fg, true))
                return where + "foreground " + colourText(cell.fg) + ", libvterm " + colourText(theirs.fg, true);
            if (colourText(cell.bg) != colourText(theirs.bg, false))
                return where + "background " + colourText(cell.bg) + ", libvterm " + colourText(theirs.bg, false);
        }
    }
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(oracle.vt), &cursor);
    if (cursor.row != screen.cursorRow() || cursor.col != screen.cursorCol())
        return "cursor " + std::to_string(screen.cursorRow()) + "," + std::to_string(screen.cursorCol())
               + ", libvterm " + std::to_string(cursor.row) + "," + std::to_string(cursor.col);
    return {};
}

/// Feeds the stream to both, in the given pieces, comparing after each.
void compareInPieces(const std::string &name, const QByteArray &stream, const std::vector<qsizetype> &cuts)
{
    TerminalEmulator ours(kCols, kRows, 5000);
    Oracle oracle;
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        const QByteArray piece = stream.mid(at, cut - at);
        ours.feed(piece);
        oracle.feed(forOracle(piece));
        at = cut;
        const std::string difference = firstDifference(ours, oracle);
        ASSERT_EQ(difference, "") << name << ", after byte " << cut;
    }
}

#endif

/// Cut points: every 4 KiB, before every switch of screens, and the end. Cuts are never inside
/// an escape sequence, so that libvterm's copy can be filtered piece by piece.
std::vector<qsizetype> cutPoints(const QByteArray &stream)
{
    std::vector<qsizetype> cuts;
    qsizetype last = 0;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const bool switchAhead = stream.mid(i, 6) == "\x1b[?104" || stream.mid(i, 5) == "\x1b[?47";
        if ((i - last >= 4096 && stream[i] == '\n') || (switchAhead && i > last)) {
            cuts.push_back(i);
            last = i;
        }
    }
    cuts.push_back(stream.size());
    return cuts;
}

/// xterm's printout of its screen, read on its own (not through the emulator under test): each
/// line its cells' characters with the SGR in force for them, the right half of a wide
/// character printed as U+FFFF.
class XtermPrintout : public VTPerformer
{
public:
    struct Cell {
        QString text = QStringLiteral(" ");
        bool wideTrailer = false;
        CellAttributes attrs;
        TerminalColor fg;
        TerminalColor bg;
    };
    std::vector<std::vector<Cell>> rows = std::vector<std::vector<Cell>>(1);

    void print(char32_t scalar) override
    {
        std::vector<Cell> &row = rows.back();
        if (scalar == 0xFFFF || scalar == 0xFFFD) {
            row.push_back(Cell{QStringLiteral(" "), true, m_attrs, m_fg, m_bg});
            return;
        }
        if (TerminalCell::width(scalar) == 0 && !row.empty()) {
            row.back().text += QString::fromUcs4(&scalar, 1);
            return;
        }
        row.push_back(Cell{QString::fromUcs4(&scalar, 1), false, m_attrs, m_fg, m_bg});
    }
    void execute(quint8 byte) override
    {
        if (byte == '\n')
            rows.emplace_back();
    }
    void escDispatch(quint8, std::span<const quint8>) override {}
    void csiDispatch(quint8 final, std::span<const qint64> p, std::span<const quint8>,
                     std::optional<quint8>) override
    {
        if (final != 'm')
            return;
        // xterm writes 24-bit colours with an empty colour-space field: 38:2::r:g:b.
        for (std::size_t i = 0; i < p.size(); ++i) {
            const qint64 v = p[i];
            if (v == 0) {
                m_attrs = {};
                m_fg = m_bg = TerminalColor();
            } else if (v == 1) {
                m_attrs.insert(CellAttribute::bold);
            } else if (v == 3) {
                m_attrs.insert(CellAttribute::italic);
            } else if (v == 4) {
                m_attrs.insert(CellAttribute::underline);
            } else if (v == 7) {
                m_attrs.insert(CellAttribute::inverse);
            } else if (v >= 30 && v <= 37) {
                m_fg = TerminalColor::indexed(quint8(v - 30));
            } else if (v >= 40 && v <= 47) {
                m_bg = TerminalColor::indexed(quint8(v - 40));
            } else if (v >= 90 && v <= 97) {
                m_fg = TerminalColor::indexed(quint8(v - 82));
            } else if (v >= 100 && v <= 107) {
                m_bg = TerminalColor::indexed(quint8(v - 92));
            } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                (v == 38 ? m_fg : m_bg) = TerminalColor::indexed(quint8(p[i + 2]));
                i += 2;
            } else if ((v == 38 || v == 48) && i + 5 < p.size() && p[i + 1] == 2) {
                (v == 38 ? m_fg : m_bg) = TerminalColor::rgb(quint8(p[i + 3]), quint8(p[i + 4]), quint8(p[i + 5]));
                i += 5;
            }
        }
    }
    void oscDispatch(std::span<const quint8>) override {}

    const Cell &cell(int row, int col) const
    {
        static const Cell blank;
        if (row < 0 || std::size_t(row) >= rows.size() || col < 0 || std::size_t(col) >= rows[std::size_t(row)].size())
            return blank;
        return rows[std::size_t(row)][std::size_t(col)];
    }

private:
    CellAttributes m_attrs;
    TerminalColor m_fg;
    TerminalColor m_bg;
};

/// What xterm shows for a stream: xterm (under a private X server) runs a replayer that writes
/// the stream, asks for the cursor position, and has xterm print its screen to a file.
struct XtermScreen {
    XtermPrintout printout;
    int cursorRow = -1;
    int cursorCol = -1;
};

std::optional<XtermScreen> xtermScreen(const test::TempTree &tree, const QByteArray &stream)
{
    const QString streamFile = tree.file(QStringLiteral(".xterm-stream"), forOracle(stream));
    const QString cursorFile = tree(QStringLiteral(".xterm-cursor"));
    const QString printFile = tree(QStringLiteral(".xterm-print"));
    QFile::remove(cursorFile);
    QFile::remove(printFile);
    // Raw, so that bare line feeds stay line feeds. xterm's answers to queries in the stream
    // (a full-screen program asks for the cursor itself) are read up to a status report first;
    // the status report after the print is the sign that xterm has handed the whole screen
    // to its printer.
    const QString replayer = tree.file(QStringLiteral(".xterm-replay"),
                                       "stty raw -echo\n"
                                       "cat \"$1\"\n"
                                       "printf '\\033[5n'\n"
                                       "IFS= read -r -d n earlier\n"
                                       "printf '\\033[6n'\n"
                                       "IFS= read -r -d R answer\n"
                                       "printf '%s' \"$answer\" > \"$2\"\n"
                                       "printf '\\033[i\\033[5n'\n"
                                       "IFS= read -r -d n done\n");
    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {QStringLiteral("-u8"), QStringLiteral("-geometry"), QStringLiteral("80x24"),
                 QStringLiteral("-xrm"), QStringLiteral("XTerm*printerCommand: cat > ") + printFile,
                 QStringLiteral("-xrm"), QStringLiteral("XTerm*printAttributes: 2"),
                 QStringLiteral("-e"), QStringLiteral("/bin/bash"), replayer, streamFile, cursorFile});
    if (!xterm.waitForStarted(30000))
        return std::nullopt;
    auto printed = [&] {
        QFile file(printFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const bool done = test::waitUntil([&] {
        xterm.waitForFinished(50);
        return xterm.state() == QProcess::NotRunning && printed().count("\r\n") >= kRows;
    }, 60000);
    if (!done) {
        test::XDisplay::stop(xterm);
        return std::nullopt;
    }
    XtermScreen screen;
    QFile cursor(cursorFile);
    if (cursor.open(QIODevice::ReadOnly)) {
        // Answers to queries in the stream may come first: the report is the last one.
        const QByteArray answer = cursor.readAll();
        const QList<QByteArray> rowCol = answer.mid(answer.lastIndexOf("\x1b[") + 2).split(';');
        if (rowCol.size() == 2) {
            screen.cursorRow = rowCol[0].toInt() - 1;
            screen.cursorCol = rowCol[1].toInt() - 1;
        }
    }
    VTParser parser;
    parser.setPerformer(&screen.printout);
    const QByteArray print = printed();
    parser.feed(print.constData(), std::size_t(print.size()));
    return screen;
}

/// The first cell where our screen and xterm's printout differ; empty when they agree.
std::string differenceFromXterm(const TerminalEmulator &ours, const XtermScreen &xterm)
{
    const TerminalBuffer &screen = ours.screen();
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            const TerminalCell &cell = *screen.cell(row, col);
            const XtermPrintout::Cell &their = xterm.printout.cell(row, col);
            const std::string where = "line " + std::to_string(row) + " column " + std::to_string(col) + ": ";
            if (bool(cell.isWideTrailer) != their.wideTrailer)
                return where + "wide halves differ";
            if (cell.isWideTrailer)
                continue;
            const QString text = screen.text(cell);
            // xterm joins a letter and its combining mark into the precomposed character.
            if (text.normalized(QString::NormalizationForm_C) != their.text.normalized(QString::NormalizationForm_C))
                return where + "text \"" + text.toStdString() + "\", xterm \"" + their.text.toStdString() + "\"";
            if (text == u" ")
                continue; // xterm prints nothing for the blanks at a line's end
            const quint16 mask = (CellAttributes(CellAttribute::bold) | CellAttribute::italic
                                  | CellAttribute::underline | CellAttribute::inverse).rawValue;
            if ((cell.attrs().rawValue & mask) != (their.attrs.rawValue & mask))
                return where + "attributes " + std::to_string(cell.attrs().rawValue) + ", xterm "
                       + std::to_string(their.attrs.rawValue);
            if (cell.fg != their.fg || cell.bg != their.bg)
                return where + "colours differ";
        }
    }
    if (xterm.cursorRow != screen.cursorRow() || xterm.cursorCol != screen.cursorCol())
        return "cursor " + std::to_string(screen.cursorRow()) + "," + std::to_string(screen.cursorCol())
               + ", xterm " + std::to_string(xterm.cursorRow) + "," + std::to_string(xterm.cursorCol);
    return {};
}

class TerminalReferenceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifndef WF_HAVE_LIBVTERM
        GTEST_SKIP() << "libvterm (libvterm-dev) is not installed";
#endif
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            GTEST_SKIP() << "script (util-linux) is not installed";
    }

    void compare(const std::string &name, const QString &command, const QByteArray &input = {})
    {
#ifdef WF_HAVE_LIBVTERM
        const QByteArray stream = recorded(tree.path(), command, input);
        ASSERT_FALSE(stream.isEmpty()) << name << ": nothing recorded";
        compareInPieces(name, stream, cutPoints(stream));
        // The same stream in random chunks gives the same screens at the end.
        std::mt19937 random(17);
        std::vector<qsizetype> cuts;
        for (qsizetype at = 0; at < stream.size();) {
            at = std::min<qsizetype>(stream.size(), at + 1 + qsizetype(random() % 700));
            cuts.push_back(at);
        }
        TerminalEmulator whole(kCols, kRows, 5000);
        whole.feed(stream);
        TerminalEmulator chunked(kCols, kRows, 5000);
        qsizetype at = 0;
        for (const qsizetype cut : cuts) {
            chunked.feed(stream.mid(at, cut - at));
            at = cut;
        }
        for (int row = 0; row < kRows; ++row)
            ASSERT_EQ(test::screenRow(chunked.screen(), row), test::screenRow(whole.screen(), row)) << name;
#else
        (void)name, (void)command, (void)input;
#endif
    }

    /// The recorded stream against xterm, compared at its end, or for a full-screen program
    /// just before it leaves the alternate screen.
    void compareWithXterm(const std::string &name, const QString &command, const QByteArray &input = {},
                          bool beforeLeaving = false)
    {
        if (const std::optional<QString> missing = test::XDisplay::missingProgram({QStringLiteral("xterm")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        test::ScopedEnvironment env;
        test::XDisplay display;
        display.start(env);
        QByteArray stream = recorded(tree.path(), command, input);
        ASSERT_FALSE(stream.isEmpty()) << name << ": nothing recorded";
        if (beforeLeaving) {
            const qsizetype leaving = stream.lastIndexOf("\x1b[?1049l");
            ASSERT_GT(leaving, 0) << name << " never left the alternate screen";
            stream.truncate(leaving);
        }
        // Each cut is a run of xterm on the stream up to it.
        TerminalEmulator ours(kCols, kRows, 5000);
        qsizetype at = 0;
        for (const qsizetype cut : cutPoints(stream)) {
            ours.feed(stream.mid(at, cut - at));
            at = cut;
            const std::optional<XtermScreen> xterm = xtermScreen(tree, stream.left(cut));
            ASSERT_TRUE(xterm.has_value()) << name << ": xterm printed no screen";
            ASSERT_EQ(differenceFromXterm(ours, *xterm), "") << name << ", after byte " << cut;
        }
    }

    test::TempTree tree;
};

TEST_F(TerminalReferenceTest, ColouredListing)
{
    for (const char *name : {"plain.txt", "with space.txt", "中文名字.txt", "e\xcc\x81t\xcc\x81\xc3\xa9.md",
                             "emoji \xf0\x9f\x98\x80 photo.jpg", "archive.tar.gz", "a much longer file name for wrapping purposes.txt"})
        tree.file(QString::fromUtf8(name), "x");
    tree.dir(QStringLiteral("folder"));
    tree.file(QStringLiteral("run.sh"), "#!/bin/sh\n");
    QFile::setPermissions(tree(QStringLiteral("run.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tree.symlink(QStringLiteral("link"), QStringLiteral("folder"));
    compare("ls", QStringLiteral("ls --color=always -la; ls --color=always -C; ls --color=always -la; ls --color=always -la"));
}

TEST_F(TerminalReferenceTest, TerminalCapabilities)
{
    compare("tput", QStringLiteral(
        "tput clear; for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo \"line $i of the screen\"; done;"
        "tput cup 3 10; printf X; tput csr 2 10; tput cup 10 0; printf 'a\\nb\\nc\\nd\\n';"
        "tput cup 4 0; tput il 2; tput dl 1; tput cup 5 2; tput ich 3; printf ins; tput dch 2;"
        "tput ech 4; tput csr 0 23; tput bold; printf bold; tput sgr0; tput smul; printf under;"
        "tput rmul; tput rev; printf rev; tput sgr0; tput setaf 3; tput setab 4; printf colour;"
        "tput sgr0; tput smcup; printf 'on the alternate screen'; tput cup 20 5; printf there;"
        "tput rmcup; printf back; tput cup 23 0; echo; echo; echo scrolled"));
}

TEST_F(TerminalReferenceTest, TextAndSequenceSamples)
{
    compare("printf", QStringLiteral(
        "printf '\\342\\202\\254 euro, \\303\\251 e-acute, \\344\\270\\255\\346\\226\\207 wide, "
        "e\\314\\201 combining\\r\\n';"
        "printf '\\033[31mred\\033[0m \\033[1;3;4;7mall\\033[0m \\033[38;5;196mx\\033[48;2;1;2;3my\\033[0m\\r\\n';"
        "printf '\\033[92mbright\\033[49;39m \\033[22;23;24;27mnone\\r\\n';"
        "printf 'tab\\tstop\\tstops\\r\\n';"
        "printf '%.0s-' $(seq 1 100); printf '\\r\\n';"
        "printf '\\033[10;10Habs\\033[2A\\033[3Cup\\033[5;1H\\033[Kcleared\\033[1K\\r\\n';"
        "printf '\\033[12;5r\\033[12;1H\\n\\n\\n\\033[r';"
        "printf '\\033[20;1Hwrap:'; printf '%.0sw' $(seq 1 90); printf '\\r\\n';"
        "printf '\\033[?1049hALT\\033[?1049lmain\\r\\n'"));
}

TEST_F(TerminalReferenceTest, CursesLineDrawing)
{
    compare("box", QStringLiteral("tput smacs; printf 'lqqwqqk\\nx  x  x\\ntqqnqqu\\nmqqvqqj ~ ` a'; tput rmacs;"
                                  " printf ' plain q x\\n'"));
}

TEST_F(TerminalReferenceTest, Pager)
{
    if (QStandardPaths::findExecutable(QStringLiteral("less")).isEmpty())
        GTEST_SKIP() << "less is not installed";
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + " of a long file, " + QByteArray(i % 90, '=') + "\n";
    tree.file(QStringLiteral("long.txt"), text);
    compare("less", QStringLiteral("less -S long.txt"), "  q");
}

} // namespace
} // namespace wf

namespace wf {
namespace {

TEST_F(TerminalReferenceTest, FullScreenEditor)
{
    if (QStandardPaths::findExecutable(QStringLiteral("vim")).isEmpty())
        GTEST_SKIP() << "vim is not installed";
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += QByteArray::number(i) + " 中文字符 emoji \xf0\x9f\x98\x80 and plain words "
                + QByteArray(i % 50, '.') + "\n";
    tree.file(QStringLiteral("wide.txt"), text);
    compare("vim", QStringLiteral("vim -u NONE -N -i NONE wide.txt"), "jjjjxxddGkk10|D:q!\r");
}

} // namespace
} // namespace wf

namespace wf {
namespace {

TEST_F(TerminalReferenceTest, ScreensMatchXterm)
{
    for (const char *name : {"with space.txt", "中文名字.txt", "e\xcc\x81t.md", "archive.tar.gz"})
        tree.file(QString::fromUtf8(name), "x");
    tree.dir(QStringLiteral("folder"));
    compareWithXterm("ls", QStringLiteral("ls --color=always -la"));
    compareWithXterm("tput", QStringLiteral(
        "tput clear; for i in 1 2 3 4 5 6 7 8; do echo \"line $i\"; done; tput cup 3 10; printf X;"
        "tput csr 2 10; tput cup 10 0; printf 'a\\nb\\nc\\n'; tput cup 4 0; tput il 2; tput dl 1;"
        "tput cup 5 2; tput ich 3; printf ins; tput dch 2; tput ech 4; tput csr 0 23; tput bold;"
        "printf bold; tput sgr0; tput setaf 3; tput setab 4; printf colour; tput sgr0"));
    compareWithXterm("printf", QStringLiteral(
        "printf '\\033[31mred\\033[0m \\033[1;3;4;7mall\\033[0m \\033[38;5;196mx\\033[48;2;1;2;3my\\033[0m\\r\\n';"
        "printf 'tab\\tstop \\344\\270\\255\\346\\226\\207 wide\\r\\n'; printf '%.0s-' $(seq 1 100); printf '\\r\\n'"));
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += QByteArray::number(i) + " 中文字符 and plain words " + QByteArray(i % 50, '.') + "\n";
    tree.file(QStringLiteral("wide.txt"), text);
    if (!QStandardPaths::findExecutable(QStringLiteral("less")).isEmpty())
        compareWithXterm("less", QStringLiteral("less -S wide.txt"), "  q", true);
    if (!QStandardPaths::findExecutable(QStringLiteral("vim")).isEmpty())
        compareWithXterm("vim", QStringLiteral("vim -u NONE -N -i NONE wide.txt"), "jjjjxxddGkk10|D:q!\r", true);
}

} // namespace
} // namespace wf

namespace wf {
namespace {

/// vttest asks the terminal about itself and waits for the answers, so it is recorded through
/// our own pseudo-terminal with an emulator answering its queries. `menu` is a main-menu
/// choice; every "Push <RETURN>" is answered until the main menu is back, then vttest quits.
/// A recording that stalls answers an empty stream.
QByteArray recordedVttest(const test::TempTree &tree, const QByteArray &menu)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("vttest"));
    if (program.isEmpty())
        return {};
    const QString launcher = tree.file(QStringLiteral("vttest-") + QString::fromLatin1(menu),
                                       "#!/bin/sh\nstty rows 24 cols 80\nexec " + QFile::encodeName(program) + "\n");
    QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PTYProcess::setLoginShellLookup([launcher] { return launcher; });
    TerminalEmulator answering(kCols, kRows, 5000);
    PTYProcess pty;
    QByteArray stream;
    bool ended = false;
    answering.onResponse = [&](const QByteArray &bytes) { pty.write(bytes); };
    pty.onData = [&](const QByteArray &bytes) {
        stream += bytes;
        answering.feed(bytes);
    };
    pty.onExit = [&] { ended = true; };
    const bool started = pty.spawn(kCols, kRows, tree.path(),
                                   {{QStringLiteral("LANG"), QStringLiteral("C")}, {QStringLiteral("LC_ALL"), QStringLiteral("C")}});
    PTYProcess::setLoginShellLookup({});
    if (!started)
        return {};
    const QByteArray menuPrompt = "Enter choice number";
    const auto count = [&](const QByteArray &text) { return stream.count(text); };
    if (!test::waitUntil([&] { return count(menuPrompt) >= 1; }, 30000))
        return {};
    pty.write(menu + "\r");
    qsizetype answered = 0;
    for (;;) {
        if (!test::waitUntil([&] { return count("Push <RETURN>") > answered || count(menuPrompt) >= 2; }, 30000))
            return {};
        if (count(menuPrompt) >= 2)
            break;
        answered = count("Push <RETURN>");
        pty.write("\r");
    }
    pty.write("0\r");
    if (!test::waitUntil([&] { return ended; }, 30000))
        return {};
    return stream;
}

TEST_F(TerminalReferenceTest, VttestMenus)
{
    if (QStandardPaths::findExecutable(QStringLiteral("vttest")).isEmpty())
        GTEST_SKIP() << "vttest is not installed";
#ifdef WF_HAVE_LIBVTERM
    for (const char *menu : {"1", "2", "3", "8"}) {
        const QByteArray stream = recordedVttest(tree, menu);
        ASSERT_FALSE(stream.isEmpty()) << "vttest menu " << menu << ": the recording stalled";
        // Each of vttest's screens is compared: a cut before every clear of the screen.
        std::vector<qsizetype> cuts = cutPoints(stream);
        for (qsizetype at = stream.indexOf("\x1b[2J"); at > 0; at = stream.indexOf("\x1b[2J", at + 1))
            cuts.push_back(at);
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        compareInPieces(std::string("vttest menu ") + menu, stream, cuts);
    }
#endif
}

TEST_F(TerminalReferenceTest, TheCursorReportInOriginModeMatchesXterm)
{
    if (const std::optional<QString> missing = test::XDisplay::missingProgram({QStringLiteral("xterm")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    test::ScopedEnvironment env;
    test::XDisplay display;
    display.start(env);
    // xterm is asked for the cursor after the stream, with origin mode still on.
    for (const QByteArray &stream : {QByteArray("\x1b[5;20r\x1b[?6h\x1b[3;7H"), QByteArray("\x1b[5;20r\x1b[?6h\x1b[99;1H"),
                                     QByteArray("\x1b[5;20r\x1b[9;7H")}) {
        // Printing the screen prints only the scroll region unless the print extent is the
        // whole screen.
        const std::optional<XtermScreen> xterm = xtermScreen(tree, stream + "\x1b[?19h");
        ASSERT_TRUE(xterm.has_value()) << "xterm printed no screen";
        TerminalEmulator ours(kCols, kRows, 5000);
        QByteArray answer;
        ours.onResponse = [&](const QByteArray &bytes) { answer += bytes; };
        ours.feed(stream + "\x1b[6n");
        EXPECT_EQ(answer, "\x1b[" + QByteArray::number(xterm->cursorRow + 1) + ';' + QByteArray::number(xterm->cursorCol + 1) + 'R')
            << stream.toStdString();
    }
}

TEST_F(TerminalReferenceTest, VttestCursorMenuMatchesXterm)
{
    if (QStandardPaths::findExecutable(QStringLiteral("vttest")).isEmpty())
        GTEST_SKIP() << "vttest is not installed";
    if (const std::optional<QString> missing = test::XDisplay::missingProgram({QStringLiteral("xterm")}))
        GTEST_SKIP() << missing->toStdString() << " is not installed";
    const QByteArray stream = recordedVttest(tree, "1");
    ASSERT_FALSE(stream.isEmpty()) << "vttest menu 1: the recording stalled";
    test::ScopedEnvironment env;
    test::XDisplay display;
    display.start(env);
    // Each screen as vttest asks the person to look at it.
    TerminalEmulator ours(kCols, kRows, 5000);
    qsizetype fed = 0;
    for (qsizetype at = stream.indexOf("Push <RETURN>"); at > 0; at = stream.indexOf("Push <RETURN>", at + 1)) {
        const qsizetype cut = at + 13;
        ours.feed(stream.mid(fed, cut - fed));
        fed = cut;
        const std::optional<XtermScreen> xterm = xtermScreen(tree, stream.left(cut));
        ASSERT_TRUE(xterm.has_value()) << "xterm printed no screen";
        ASSERT_EQ(differenceFromXterm(ours, *xterm), "") << "vttest menu 1, after byte " << cut;
    }
}

} // namespace
} // namespace wf

namespace wf {
namespace {

/// A stream fed to the emulator, and to libvterm where installed: each listed line as
/// test::screenRow() shows it, the text Select All copies, and (unless `ours` says the two
/// differ on purpose) every cell equal to libvterm's.
struct CellCase {
    const char *name;
    QByteArray bytes;
    std::vector<std::pair<int, std::string>> lines;
    QString copied;
    bool comparedWithOracle = true;
};

void checkCells(const CellCase &c)
{
    TerminalEmulator ours(kCols, kRows, 5000);
    // Byte by byte, as the worst chunking a shell could give, and whole: the same cells.
    for (const char byte : c.bytes)
        ours.feed(QByteArrayView(&byte, 1));
    TerminalEmulator whole(kCols, kRows, 5000);
    whole.feed(c.bytes);
    for (const auto &[row, text] : c.lines) {
        EXPECT_EQ(test::screenRow(ours.screen(), row), text) << c.name << ", line " << row;
        EXPECT_EQ(test::screenRow(whole.screen(), row), text) << c.name << ", line " << row << ", fed whole";
    }
    const std::optional<GridPoint> end = TerminalGrid::selectAllEnd(ours.screen());
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(TerminalGrid::selectedText(ours.screen(), {0, 0}, *end).value_or(QString()), c.copied) << c.name;
#ifdef WF_HAVE_LIBVTERM
    if (c.comparedWithOracle) {
        Oracle oracle;
        oracle.feed(c.bytes);
        EXPECT_EQ(firstDifference(ours, oracle), "") << c.name;
    }
#endif
}

/// The bytes from `first` to `last`, both included.
QByteArray byteRange(char first, char last)
{
    QByteArray bytes;
    for (int byte = first; byte <= last; ++byte)
        bytes += char(byte);
    return bytes;
}

TEST(TerminalCells, TheLineDrawingSetIsSwitchedInAndOut)
{
    const std::vector<CellCase> cases = {
        {"every character of the set, as G0", "\x1b(0" + byteRange(0x20, 0x5f) + "\r\n" + byteRange(0x60, 0x7e) + "\x1b(B\r\n"
                                                      + byteRange(0x60, 0x7e),
         {{0, byteRange(0x20, 0x5f).toStdString()},
          {1, "\u25c6\u2592\u2409\u240c\u240d\u240a\u00b0\u00b1\u2424\u240b\u2518\u2510\u250c\u2514\u253c"
              "\u23ba\u23bb\u2500\u23bc\u23bd\u251c\u2524\u2534\u252c\u2502\u2264\u2265\u03c0\u2260\u00a3\u00b7"},
          {2, byteRange(0x60, 0x7e).toStdString()}},
         QString()},
        {"G1 with shift out and in", "\x1b)0a\x0eqx\x0fqx", {{0, "a\u2500\u2502qx"}}, QString()},
        {"shifted out, G1 still plain", "\x1b(0\x0eq\x0fq", {{0, "q\u2500"}}, QString()},
        // libvterm 0.1.4 keeps the set in use at a restore; xterm brings back the saved one.
        {"the set in use goes with the saved cursor", "\x1b(0\x1b" "7\x1b(B\x1b[1;5Hq\x1b" "8q", {{0, "\u2500   q"}},
         QString(), false},
        {"and with the cursor saved for the alternate screen", "\x1b(0\x1b[?1049h\x1b(B\x1b[?1049lq",
         {{0, "\u2500"}}, QString(), false},
        {"a full reset goes back to plain", "\x1b(0\x1b)0\x0e\x1b" "cq", {{0, "q"}}, QString()},
        {"the British set", "\x1b(A#3\x1b(B#", {{0, "\u00a33#"}}, QString()},
        {"an unknown set keeps the designation", "\x1b(0\x1b(%5q", {{0, "\u2500"}}, QString()},
        {"insert mode draws the set too", "xy\x1b[1G\x1b[4h\x1b(0lq\x1b[4l", {{0, "\u250c\u2500xy"}}, QString()},
    };
    for (CellCase c : cases) {
        // The copy is what the lines show.
        QStringList lines;
        for (const auto &[row, text] : c.lines)
            lines.append(QString::fromStdString(text));
        c.copied = lines.join(u'\n');
        checkCells(c);
    }
}

TEST(TerminalCells, AShorterScreenKeepsTheLinesAboveTheCursor)
{
    struct ResizeCase {
        const char *name;
        QByteArray bytes;
        int rows;
        std::vector<std::pair<int, std::string>> lines;
        int scrollback;
        bool comparedWithOracle = true;
    };
    QByteArray full;
    for (int i = 0; i < kRows; ++i)
        full += "line " + QByteArray::number(i) + (i + 1 < kRows ? "\r\n" : "");
    const std::vector<ResizeCase> cases = {
        {"a greeting and the prompt on top", "hello\r\nsecond\r\n$ ", 8, {{0, "hello"}, {1, "second"}, {2, "$"}}, 0},
        {"the cursor on the last line", full, 8, {{0, "line 16"}, {7, "line 23"}}, 16},
        {"a full screen, the cursor halfway", full + "\x1b[12;1H", 8, {{0, "line 4"}, {7, "line 11"}}, 4, false},
        {"blank lines below the cursor go first", "a\r\nb\r\nc\x1b[3;2H", 5, {{0, "a"}, {2, "c"}, {4, ""}}, 0},
        {"and lines with text below it too", "a\r\nb\r\nc\x1b[10;1Hd\x1b[3;2H", 5, {{0, "a"}, {2, "c"}, {4, ""}}, 0,
         false},
        {"then the top lines", "a\r\nb\r\nc\r\nd\x1b[24;1Hz\x1b[4;2H", 3, {{0, "b"}, {2, "d"}}, 1, false},
    };
    for (const ResizeCase &c : cases) {
        TerminalEmulator ours(kCols, kRows, 5000);
        ours.feed(c.bytes);
        ours.resize(kCols, c.rows);
        for (const auto &[row, text] : c.lines)
            EXPECT_EQ(test::screenRow(ours.screen(), row), text) << c.name << ", line " << row;
        EXPECT_EQ(ours.primary().scrollbackCount(), c.scrollback) << c.name;
#ifdef WF_HAVE_LIBVTERM
        // libvterm 0.1.4 keeps lines with text below the cursor and pushes the cursor's own
        // line off the top instead (its cursor row goes negative): it judges the other cases.
        if (c.comparedWithOracle) {
            Oracle oracle;
            oracle.feed(c.bytes);
            vterm_set_size(oracle.vt, c.rows, kCols);
            EXPECT_EQ(firstDifference(ours, oracle), "") << c.name;
        }
#endif
    }
}

TEST(TerminalCells, AutowrapAndTheCursorReportAgreeWithLibvterm)
{
    struct ModeCase {
        const char *name;
        QByteArray bytes;
        std::vector<std::pair<int, std::string>> lines;
        QByteArray answers;
        bool comparedWithOracle = true;
    };
    const QByteArray wide = "\xe4\xb8\xad";
    const std::vector<ModeCase> cases = {
        {"without autowrap the last column is written over", "\x1b[?7l" + QByteArray(78, 'a') + "bcdef",
         {{0, std::string(78, 'a') + "bf"}, {1, ""}}, {}},
        // (The carriage return only because libvterm keeps the cursor on the left half.)
        {"a double-width character takes the last two columns", "\x1b[?7l\x1b[2;79H" + wide + wide + "\r",
         {{1, std::string(78, ' ') + "\xe4\xb8\xad+"}, {2, ""}}, {}},
        // libvterm 0.1.4 still wraps here, in these two cases; xterm writes over the last
        // column (the last two for a double-width character).
        {"even from the last column", "\x1b[?7l\x1b[1;80H" + wide, {{0, std::string(78, ' ') + "\xe4\xb8\xad+"}, {1, ""}}, {},
         false},
        {"a pending wrap is forgotten", QByteArray(80, 'a') + "\x1b[?7lbc", {{0, std::string(79, 'a') + "c"}, {1, ""}}, {},
         false},
        {"autowrap back on", "\x1b[?7l" + QByteArray(82, 'a') + "\x1b[?7hbc", {{0, std::string(79, 'a') + "b/"}, {1, "c"}}, {}},
        {"the cursor report", "\x1b[5;20r\x1b[9;7H\x1b[6n", {}, "\x1b[9;7R"},
        // libvterm 0.1.4 counts from the screen's top in origin mode too; xterm and the VT100
        // from the region's (TerminalReferenceTest.TheCursorReportInOriginModeMatchesXterm).
        {"and in origin mode", "\x1b[5;20r\x1b[?6h\x1b[3;7H\x1b[6n\x1b[99;1H\x1b[6n", {}, "\x1b[3;7R\x1b[16;1R", false},
        {"the status report", "\x1b[5n", {}, "\x1b[0n"},
    };
    for (const ModeCase &c : cases) {
        TerminalEmulator ours(kCols, kRows, 5000);
        QByteArray answers;
        ours.onResponse = [&](const QByteArray &bytes) { answers += bytes; };
        ours.feed(c.bytes);
        for (const auto &[row, text] : c.lines)
            EXPECT_EQ(test::screenRow(ours.screen(), row), text) << c.name << ", line " << row;
        EXPECT_EQ(answers, c.answers) << c.name;
#ifdef WF_HAVE_LIBVTERM
        if (c.comparedWithOracle) {
            Oracle oracle;
            oracle.feed(c.bytes);
            EXPECT_EQ(firstDifference(ours, oracle), "") << c.name;
            EXPECT_EQ(oracle.answers, c.answers) << c.name;
        }
#endif
    }
}

TEST(TerminalCells, MarksJoinersAndSelectorsJoinTheCellOfTheCharacterTheyFollow)
{
    const QString lastColumn(78, u' ');
    const std::vector<CellCase> cases = {
        // libvterm 0.1.4 draws a joined sequence's later emoji in cells of its own; a joined
        // family is one character.
        {"joined family", "A\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9" "B|",
         {{0, "A\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9+B|"}},
         QStringLiteral("A\U0001F468\u200D\U0001F469B|"), false},
        {"flag pair", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7|", {}, QStringLiteral("\U0001F1EB\U0001F1F7|")},
        {"mark after a wide character", "\xe4\xb8\xad\xcc\x81|", {{0, "\xe4\xb8\xad\xcc\x81+|"}},
         QStringLiteral("\u4E2D\u0301|")},
        {"mark after a letter", "e\xcc\x81|", {{0, "e\xcc\x81|"}}, QStringLiteral("e\u0301|")},
        {"the issue's line", "A\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9" "B|\xe4\xb8\xad\xcc\x81|e\xcc\x81|\r\n",
         {{0, "A\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9+B|\xe4\xb8\xad\xcc\x81+|e\xcc\x81|"}},
         QStringLiteral("A\U0001F468\u200D\U0001F469B|\u4E2D\u0301|e\u0301|"), false},
        // (The carriage return only because libvterm keeps the cursor on the left half.)
        {"wide character in the last column, then a mark", "\x1b[1;79H\xe4\xb8\xad\xcc\x81\r",
         {{0, lastColumn.toStdString() + "\xe4\xb8\xad\xcc\x81+"}}, lastColumn + QStringLiteral("\u4E2D\u0301")},
        {"and a character after it wraps", "\x1b[1;79H\xe4\xb8\xad\xcc\x81x",
         {{0, lastColumn.toStdString() + "\xe4\xb8\xad\xcc\x81+/"}, {1, "x"}},
         lastColumn + QStringLiteral("\u4E2D\u0301\nx")},
        {"letter in the last column, then a mark", "\x1b[1;80He\xcc\x81", {},
         QString(79, u' ') + QStringLiteral("e\u0301")},
        {"emoji selector after a narrow symbol", "\xe2\x9d\xa4\xef\xb8\x8f|", {{0, "\xe2\x9d\xa4\xef\xb8\x8f|"}},
         QStringLiteral("\u2764\uFE0F|")},
        {"a mark at the start of a line joins nothing", "a\r\n\xcc\x81" "b", {{0, "a"}, {1, "b"}}, QStringLiteral("a\nb")},
    };
    for (const CellCase &c : cases)
        checkCells(c);
}

} // namespace
} // namespace wf
