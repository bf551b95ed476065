// Streams of real programs, recorded at test time under script(1), fed to the emulator and to
// libvterm (an independent implementation, used here only as an oracle) and compared cell by
// cell at the end and at cut points along the way.

#include "TerminalScreenText.h"

#include "support/TestSupport.h"
#include "terminal/TerminalEmulator.h"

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

#ifdef WF_HAVE_LIBVTERM

/// libvterm's copy of a stream, with what it does differently on purpose taken out:
/// - a control sequence with more than 16 parameters (libvterm 0.1.4 crashes on one);
/// - character-set designations and auto-wrap changes, which this terminal ignores or only
///   records (it always wraps and draws the default set);
/// - entering the alternate screen: each screen here keeps a cursor of its own and the
///   alternate one starts at the top left, where libvterm keeps the cursor where it was (a
///   full-screen program places it first thing anyway), so libvterm's copy homes it.
QByteArray forLibvterm(QByteArray bytes)
{
    for (const char *enter : {"\x1b[?1049h", "\x1b[?1047h", "\x1b[?47h"})
        bytes.replace(enter, QByteArray(enter) + "\x1b[H");
    static const QRegularExpression designations(QStringLiteral("\x1b[()*+][0-9A-Za-z]"));
    static const QRegularExpression autowrap(QStringLiteral("\x1b\\[\\?7[hl]"));
    static const QRegularExpression manyParams(QStringLiteral("\x1b\\[[0-9:;<=>?]*(?:[;:][0-9]*){16,}[ -/]*[@-~]"));
    QString text = QString::fromLatin1(bytes);
    text.remove(designations);
    text.remove(autowrap);
    text.remove(manyParams);
    return text.toLatin1();
}

struct Oracle {
    VTerm *vt;
    VTermScreen *screen;
    Oracle()
        : vt(vterm_new(kRows, kCols))
    {
        vterm_set_utf8(vt, 1);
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

/// The first cell where the two screens differ, described; empty when they agree.
std::string firstDifference(const TerminalEmulator &ours, const Oracle &oracle)
{
    const TerminalBuffer &screen = ours.screen();
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            const TerminalCell &cell = *screen.cell(row, col);
            if (cell.isWideTrailer)
                continue;
            VTermScreenCell theirs{};
            vterm_screen_get_cell(oracle.screen, VTermPos{row, col}, &theirs);
            QString theirText;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && theirs.chars[i]; ++i)
                theirText += QString::fromUcs4(reinterpret_cast<const char32_t *>(&theirs.chars[i]), 1);
            if (theirText.isEmpty())
                theirText = QStringLiteral(" ");
            const std::string where = "line " + std::to_string(row) + " column " + std::to_string(col) + ": ";
            const QString ourText = screen.text(cell);
            if (ourText != theirText)
                return where + "text \"" + ourText.toStdString() + "\", libvterm \"" + theirText.toStdString() + "\"";
            const bool wide = col + 1 < kCols && screen.cell(row, col + 1)->isWideTrailer;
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
        oracle.feed(forLibvterm(piece));
        at = cut;
        const std::string difference = firstDifference(ours, oracle);
        ASSERT_EQ(difference, "") << name << ", after byte " << cut;
    }
}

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

#endif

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
