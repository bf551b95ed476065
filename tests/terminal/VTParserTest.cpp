/*
 * Feeds byte streams to VTParser and compares what it reports to a performer, recorded as lines of
 * text. A table of streams and expected calls is run whole, byte by byte and cut in two at each
 * position, because the result must not depend on how input is split into chunks. The other tests
 * look at what the recorded lines can't show: the parser's state between bytes, the limit on OSC
 * bodies, and how text is grouped into runs or taken by the performer itself.
 */
#include "TerminalRecording.h"

#include "terminal/VTParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <cstring>

namespace wf {
namespace {

using test::RecordingPerformer;
using Calls = std::vector<std::string>;

// One stream and the calls it must produce. In the recorded lines, "exec:" is followed by the
// control byte in hex, "csi:" by the final byte and the parameters in brackets, "m=" by the
// private marker and "i=" by the intermediates. The bytes come from C string literals, so a NUL in
// a case would cut its stream short.
struct ParserCase {
    const char *name;
    std::string bytes;
    Calls calls;
};

// Joins forty copies with semicolons, 39 in all and none leading, so the result has exactly forty
// fields.
std::string forty(const std::string &one)
{
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += (i ? ";" : "") + one;
    return s;
}

// The call expected from forty parameters: the first 32 are kept, the surplus is dropped, and the
// sequence is still dispatched.
std::string thirtyTwoOnes()
{
    std::string s = "csi:m [";
    for (int i = 0; i < 32; ++i)
        s += i ? ";1" : "1";
    return s + "]";
}

const std::vector<ParserCase> &parserCases()
{
    // Some literals are split, as in "\x18" "A", because a hex escape takes every hex digit that
    // follows it: written together, the A would become part of the escape instead of a byte of its
    // own.
    static const std::vector<ParserCase> cases = {
        {"sgr 256-colour", "\x1b[38;5;196m", {"csi:m [38;5;196]"}},
        {"private mode with marker", "\x1b[?1049h", {"csi:h [1049] m=?"}},
        {"no parameters", "\x1b[m", {"csi:m []"}},
        {"two empty fields", "\x1b[;m", {"csi:m [0;0]"}},
        {"trailing empty field", "\x1b[5;H", {"csi:H [5;0]"}},
        {"value clamped", "\x1b[99999A", {"csi:A [65535]"}},
        {"thirty digits clamped", "\x1b[123456789012345678901234567890A", {"csi:A [65535]"}},
        {"forty parameters cut to 32", "\x1b[" + forty("1") + "m", {thirtyTwoOnes()}},
        {"colon flattened", "\x1b[38:2:10:20:30m", {"csi:m [38;2;10;20;30]"}},
        {"CR executed inside a sequence", "\x1b[1\r0H", {"exec:0D", "csi:H [10]"}},
        {"second marker ignores the sequence", "\x1b[>1?2cx", {"text:x"}},
        {"marker after a digit", "\x1b[1?hx", {"text:x"}},
        {"intermediate", "\x1b[1 q", {"csi:q [1] i= "}},
        {"digit after an intermediate", "\x1b[ 1qZ", {"text:Z"}},
        {"four intermediates", "\x1b[1!\"#$p", {"csi:p [1] i=!\"#$"}},
        {"five intermediates in a control sequence", "\x1b[1!\"#$%pZ", {"text:Z"}},
        {"escape with four intermediates", "\x1b!\"#$0", {"esc:!\"#$0"}},
        {"escape with five intermediates", "\x1b!\"#$%0Y", {"text:Y"}},
        {"OSC ended by BEL", "\x1b]0;title\x07", {"osc:0;title"}},
        {"OSC ended by ESC backslash", "\x1b]2;x\x1b\\", {"osc:2;x", "esc:\\"}},
        {"OSC keeps high bytes, drops controls", "\x1b]0;\xc3\xa9\x01z\x7f\x07",
         {"osc:0;\\xC3\\xA9z\\x7F"}},
        {"CAN inside a sequence", "\x1b[12\x18" "A", {"exec:18", "text:A"}},
        {"SUB inside an OSC", "\x1b]0;t\x1a" "B", {"exec:1A", "text:B"}},
        {"DCS swallowed", "\x1bP1$rabc\x1b\\", {"esc:\\"}},
        {"APC ended by BEL", "\x1b_abc\x07Z", {"text:Z"}},
        {"charset designation", "\x1b(B", {"esc:(B"}},
        {"control inside an escape", "\x1b\x07" "c", {"exec:07", "esc:c"}},
        {"escape restarted", "\x1b\x1b[m", {"csi:m []"}},
        {"high byte ends an escape", "\x1b\xc3\xa9", {"text:{U+FFFD}"}},
        {"UTF-8 two bytes", "\xc3\xa9", {"text:{U+00E9}"}},
        {"UTF-8 three bytes", "\xe2\x82\xac", {"text:{U+20AC}"}},
        {"UTF-8 four bytes", "\xf0\x9f\x98\x80", {"text:{U+1F600}"}},
        {"UTF-8 overlong", "\xc0\xaf", {"text:{U+FFFD}"}},
        {"UTF-8 surrogate", "\xed\xa0\x80", {"text:{U+FFFD}"}},
        {"UTF-8 above U+10FFFF", "\xf4\x90\x80\x80", {"text:{U+FFFD}"}},
        {"UTF-8 interrupted by ASCII", "\xe2\x28", {"text:{U+FFFD}("}},
        {"UTF-8 lone continuation", "\x80", {"text:{U+FFFD}"}},
        {"UTF-8 invalid lead F8", "\xf8", {"text:{U+FFFD}"}},
        {"UTF-8 interrupted by a control sequence", "\xe2\x82\x1b[mA",
         {"text:{U+FFFD}", "csi:m []", "text:A"}},
        {"UTF-8 interrupted by CAN", "\xe2\x18", {"text:{U+FFFD}", "exec:18"}},
        {"UTF-8 interrupted by LF", "\xe2\n", {"text:{U+FFFD}", "exec:0A"}},
        {"UTF-8 interrupted by a new lead", "\xe2\xc3\xa9", {"text:{U+FFFD}{U+00E9}"}},
        {"DEL right after ESC [", "\x1b[\x7f" "5mX", {"text:X"}},
        {"DEL after ESC [ 1", "\x1b[1\x7fm", {"csi:m [1]"}},
        {"DEL in text", "a\x7f" "b", {"text:ab"}},
        {"0x9B is no introducer", "\x9b" "2J", {"text:{U+FFFD}2J"}},
        {"UTF-8 smallest of each length", "\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80", {"text:{U+0080}{U+0800}{U+10000}"}},
        {"UTF-8 largest of each length", "\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf", {"text:{U+07FF}{U+FFFF}{U+10FFFF}"}},
        {"UTF-8 around the surrogates", "\xed\x9f\xbf\xee\x80\x80", {"text:{U+D7FF}{U+E000}"}},
        {"UTF-8 overlong inside text", "a\xc3\xa9\xe0\x9f\xbf" "b\xf0\x8f\xbf\xbf" "c",
         {"text:a{U+00E9}{U+FFFD}b{U+FFFD}c"}},
        {"UTF-8 surrogate inside text", "\xc3\xa9\xed\xa0\x80\xc3\xa9", {"text:{U+00E9}{U+FFFD}{U+00E9}"}},
        {"UTF-8 lead F5 inside text", "\xc3\xa9\xf5\x80\x80\x80" "b", {"text:{U+00E9}{U+FFFD}b"}},
        {"UTF-8 stray continuation inside text", "\xc3\xa9\xa9\xc3\xa9", {"text:{U+00E9}{U+FFFD}{U+00E9}"}},
        {"UTF-8 C1 control inside text", "a\xc2\x85" "b", {"text:a{U+0085}b"}},
        {"UTF-8 cut by a control inside text", "\xc3\xa9\xe2\x82\rb", {"text:{U+00E9}{U+FFFD}", "exec:0D", "text:b"}},
        {"DEL inside text of other scripts", "\xc3\xa9\x7f\xc3\xa9", {"text:{U+00E9}{U+00E9}"}},
        {"first byte printable", "A", {"text:A"}},
        {"SUB in text", "a\x1a", {"text:a", "exec:1A"}},
        {"clear screen after text", "ab\x1b[2Jc", {"text:ab", "csi:J [2]", "text:c"}},
    };
    return cases;
}

// Gives the stream to a new parser in a single feed(), the path on which text can be grouped into
// runs.
Calls feedWhole(const std::string &bytes)
{
    VTParser parser;
    RecordingPerformer performer;
    parser.setPerformer(&performer);
    parser.feed(bytes.data(), bytes.size());
    return performer.calls;
}

// Uses advance() alone, so no text is grouped. Its record still equals that of feedWhole() because
// the performer joins neighbouring text into one line, which makes it the reference for later
// tests.
Calls feedByteByByte(const std::string &bytes)
{
    VTParser parser;
    RecordingPerformer performer;
    parser.setPerformer(&performer);
    // The cast matters where char is signed: 0xC3 must arrive as 195, not as a negative number.
    for (const char byte : bytes)
        parser.advance(quint8(byte));
    return performer.calls;
}

// Splits the stream between two feeds of the same parser, so whatever is unfinished at the cut has
// to survive in its state. The position must not exceed the size, or the second length would wrap
// around.
Calls feedCut(const std::string &bytes, std::size_t at)
{
    VTParser parser;
    RecordingPerformer performer;
    parser.setPerformer(&performer);
    parser.feed(bytes.data(), at);
    parser.feed(bytes.data() + at, bytes.size() - at);
    return performer.calls;
}

TEST(VTParserTest, StreamsGiveTheirCallsWholeByteByByteAndCutAnywhere)
{
    for (const ParserCase &c : parserCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(feedWhole(c.bytes), c.calls);
        EXPECT_EQ(feedByteByByte(c.bytes), c.calls);
        // Both ends are included, so one of the two feeds is empty at the first and the last cut
        // and must change nothing.
        for (std::size_t at = 0; at <= c.bytes.size(); ++at) {
            SCOPED_TRACE("cut at " + std::to_string(at));
            ASSERT_EQ(feedCut(c.bytes, at), c.calls);
        }
    }
}

TEST(VTParserTest, AllStreamsInARowStillParseAlike)
{
    // Each stream ends in ground, so their concatenation is the concatenation of their calls
    // (two neighbouring text runs join into one line).
    std::string all;
    Calls expected;
    for (const ParserCase &c : parserCases()) {
        // The carriage return is executed between streams and keeps the text ending one case from
        // joining the text that starts the next, so the expected calls can simply be appended.
        all += c.bytes + "\r";
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        expected.push_back("exec:0D");
    }
    const Calls whole = feedWhole(all);
    EXPECT_EQ(whole, expected);
    EXPECT_EQ(feedByteByByte(all), whole);
    // Each cut parses the whole concatenation again, so only every seventh position is tried.
    for (std::size_t at = 0; at <= all.size(); at += 7)
        ASSERT_EQ(feedCut(all, at), whole) << "cut at " << at;
}

TEST(VTParserTest, NewParserStartsInGroundWithNothingCollected)
{
    const VTParser parser;
    EXPECT_EQ(parser.state(), VTParser::State::ground);
    EXPECT_TRUE(parser.params().empty());
    EXPECT_TRUE(parser.intermediates().empty());
    EXPECT_TRUE(parser.oscData().empty());
    EXPECT_EQ(parser.curr(), 0);
    EXPECT_FALSE(parser.haveCurr());
    EXPECT_FALSE(parser.privateMarker().has_value());
    EXPECT_EQ(parser.utf8Remaining(), 0);
    EXPECT_EQ(parser.utf8Scalar(), 0u);
    EXPECT_EQ(parser.utf8Min(), 0u);
    EXPECT_EQ(parser.performer(), nullptr);
}

// A new parser must not behave as if a UTF-8 sequence were pending, which would put a replacement
// character before the A. A continuation byte with no lead gives exactly one.
TEST(VTParserTest, FreshParserPrintsFirstByteWithoutReplacement)
{
    EXPECT_EQ(feedByteByByte("A"), Calls{"text:A"});
    EXPECT_EQ(feedByteByByte("\xbf"), Calls{"text:{U+FFFD}"});
}

TEST(VTParserTest, WithoutPerformerStateFollowsInputAndNothingIsReported)
{
    VTParser parser;
    parser.advance(0x1B);
    EXPECT_EQ(parser.state(), VTParser::State::escape);
    parser.advance('[');
    EXPECT_EQ(parser.state(), VTParser::State::csiEntry);
    parser.advance('3');
    EXPECT_EQ(parser.state(), VTParser::State::csiParam);
    // The digit is held as a running value until the field ends; the 1 fed below makes it 3 * 10 +
    // 1 = 31.
    EXPECT_EQ(parser.curr(), 3);

    // A performer set halfway receives the sequence it completes.
    RecordingPerformer performer;
    parser.setPerformer(&performer);
    parser.feed("1m", 2);
    EXPECT_EQ(performer.calls, Calls{"csi:m [31]"});
    EXPECT_EQ(parser.state(), VTParser::State::ground);

    // Once the performer is detached, parsing goes on but the earlier record must stay at its
    // single call.
    parser.setPerformer(nullptr);
    parser.feed("\x1b]0;t\x07text", 9);
    EXPECT_EQ(parser.state(), VTParser::State::ground);
    EXPECT_EQ(performer.calls.size(), 1u);
}

// The steps share one parser, so each starts in the state the previous one left and their order
// can't be changed. For example, the digit after the space only leads to csiIgnore because an
// intermediate has already been seen.
TEST(VTParserTest, StatesAlongTheWay)
{
    struct Step {
        const char *bytes;
        VTParser::State state;
    };
    const Step steps[] = {
        {"\x1b", VTParser::State::escape},
        {"(", VTParser::State::escapeIntermediate},
        {"B", VTParser::State::ground},
        {"\x1b[?", VTParser::State::csiParam},
        {" ", VTParser::State::csiIntermediate},
        {"1", VTParser::State::csiIgnore},
        {"q", VTParser::State::ground},
        {"\x1b]0;", VTParser::State::oscString},
        {"\x1b", VTParser::State::escape},
        {"P", VTParser::State::stringIgnore},
        {"\x18", VTParser::State::ground},
        {"\xe2", VTParser::State::ground},
    };
    VTParser parser;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.bytes);
        parser.feed(step.bytes, std::strlen(step.bytes));
        EXPECT_EQ(parser.state(), step.state);
    }
    // A pending UTF-8 sequence is tracked beside the state, which stays ground. 0xE2 leads a
    // three-byte sequence, so two bytes are still due, and a result below 0x800 would be overlong.
    EXPECT_EQ(parser.utf8Remaining(), 2);
    EXPECT_EQ(parser.utf8Min(), 0x800u);
}

// The parameters can still be read after the dispatch; it is the opening of the next control
// sequence that empties them, not the final byte.
TEST(VTParserTest, ParametersKeptAfterDispatchAndClearedByTheNextSequence)
{
    VTParser parser;
    parser.feed("\x1b[1;2m", 6);
    EXPECT_EQ(std::vector<qint64>(parser.params().begin(), parser.params().end()),
              (std::vector<qint64>{1, 2}));
    parser.feed("\x1b[", 2);
    EXPECT_TRUE(parser.params().empty());
}

// Builds an OSC whose body has exactly the given number of bytes. The body runs through the
// alphabet and starts over at the 27th byte, so a lost or shifted byte would show in a comparison.
std::string osc(std::size_t bodySize, const char *terminator)
{
    std::string s = "\x1b]";
    for (std::size_t i = 0; i < bodySize; ++i)
        s += char('a' + i % 26);
    return s + terminator;
}

TEST(VTParserTest, OscBodyOfTheLimitArrivesWholeAndALongerOneIsDropped)
{
    for (const char *terminator : {"\x07", "\x1b\\"}) {
        SCOPED_TRACE(terminator[0] == 0x07 ? "BEL" : "ESC backslash");
        const std::string atLimit = osc(VTParser::maxOscBytes, terminator);
        const Calls calls = feedWhole(atLimit);
        // Guards the index below. Only the first call is compared, since ESC backslash adds an
        // escape call after the OSC.
        ASSERT_FALSE(calls.empty());
        // The offset 2 skips the ESC and the bracket that open the sequence.
        EXPECT_EQ(calls[0], "osc:" + atLimit.substr(2, VTParser::maxOscBytes));

        // One byte over the limit drops the whole OSC instead of shortening it. The sequence and
        // letter that follow show that the parser is back in step afterwards.
        const std::string over = osc(VTParser::maxOscBytes + 1, terminator) + "\x1b[mA";
        Calls expected;
        // The ESC ends the OSC and starts an escape of its own, so the backslash is reported even
        // when the body was dropped.
        if (terminator[0] == 0x1b)
            expected.push_back("esc:\\");
        expected.push_back("csi:m []");
        expected.push_back("text:A");
        EXPECT_EQ(feedWhole(over), expected);
        EXPECT_EQ(feedByteByByte(over), expected);
    }
}

// Sends 1000 chunks of 4096 bytes, about four million in all, without a terminator. The size is
// checked after each chunk, so growth in between is caught as well as the final size.
TEST(VTParserTest, EndlessOscKeepsItsMemoryBounded)
{
    VTParser parser;
    RecordingPerformer performer;
    parser.setPerformer(&performer);
    parser.feed("\x1b]", 2);
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 1000; ++i) {
        parser.feed(chunk.data(), chunk.size());
        ASSERT_LE(parser.oscData().size(), VTParser::maxOscBytes);
    }
    // Past the limit the parser must stay inside the string; leaving it early would print the rest
    // of the body as text.
    EXPECT_EQ(parser.state(), VTParser::State::oscString);
    parser.feed("\x07", 1);
    EXPECT_TRUE(performer.calls.empty());
    EXPECT_EQ(parser.state(), VTParser::State::ground);
}

TEST(VTParserTest, AsciiRunsReachThePerformerInOneCall)
{
    VTParser parser;
    RecordingPerformer performer;
    parser.setPerformer(&performer);
    const std::string bytes = "hello world\r\nsecond line";
    parser.feed(bytes.data(), bytes.size());
    // The number of calls is checked separately because the recorder joins adjacent text, so the
    // lines alone would look the same if each letter came by itself.
    EXPECT_EQ(performer.printAsciiCalls, 2);
    EXPECT_EQ(performer.calls, (Calls{"text:hello world", "exec:0D", "exec:0A", "text:second line"}));

    // No run starts while a UTF-8 sequence is pending: its interruption comes first.
    RecordingPerformer second;
    parser.setPerformer(&second);
    parser.feed("\xe2" "abc", 4);
    EXPECT_EQ(second.calls, Calls{"text:{U+FFFD}abc"});
}

TEST(VTParserTest, TextOfOtherScriptsReachesThePerformerInRuns)
{
    struct RunCase {
        const char *name;
        std::string bytes;
        // The length of each expected run in code points, not bytes: "café naïve" takes 12 bytes
        // but counts as 10.
        std::vector<std::size_t> textRuns;
        int asciiRuns;
    };
    std::string long300;
    for (int i = 0; i < 300; ++i)
        long300 += "\xc3\xa9";
    // A replacement character for malformed input is not part of a run, hence two runs of one in
    // the third case. ASCII beside other text belongs to the text run, while the "plain" after the
    // line break goes out as an ASCII run.
    const RunCase cases[] = {
        {"a line of accents and its ASCII neighbour", "caf\xc3\xa9 na\xc3\xafve\r\nplain", {10}, 1},
        {"a mark and a joined emoji in one run", "e\xcc\x81 \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", {6}, 0},
        {"a malformed sequence splits the run", "\xc3\xa9\xc0\xaf\xc3\xa9", {1, 1}, 0},
        {"a sequence cut by the chunk's end waits for its next byte", "ab\xc3", {2}, 0},
        {"runs no longer than the parser's buffer", long300, {VTParser::textRunScalars, 300 - VTParser::textRunScalars}, 0},
    };
    for (const RunCase &c : cases) {
        SCOPED_TRACE(c.name);
        VTParser parser;
        RecordingPerformer performer;
        parser.setPerformer(&performer);
        parser.feed(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(performer.printTextRuns, c.textRuns);
        EXPECT_EQ(performer.printAsciiCalls, c.asciiRuns);
        // However the runs are grouped, the text must be the same as when it is parsed one byte at
        // a time.
        EXPECT_EQ(performer.calls, feedByteByByte(c.bytes));
    }
}

// A performer that takes the first character of the text it is offered itself when it is
// ASCII or a two-byte sequence, and leaves the rest to the parser.
class TakingPerformer : public RecordingPerformer
{
public:
    // Counts the characters taken here, so that a test can tell whether the parser offered any
    // text.
    int taken = 0;
    // Returns how many bytes were consumed; 0 leaves the text to the parser. What it takes goes
    // through print(), so it lands in the same record as the parser's own output. The first byte
    // is read unchecked, so the span must not be empty.
    std::size_t printUtf8(std::span<const quint8> bytes) override
    {
        if (bytes[0] >= 0x20 && bytes[0] < 0x7F) {
            print(bytes[0]);
            ++taken;
            return 1;
        }
        // The size check covers a chunk that ends right after the lead byte. Leads start at 0xC2
        // because 0xC0 and 0xC1 could only begin overlong forms.
        if (bytes.size() >= 2 && bytes[0] >= 0xC2 && bytes[0] <= 0xDF && (bytes[1] & 0xC0) == 0x80) {
            // The lead gives five bits and the continuation six: C3 A9 becomes 0xC0 | 0x29 = 0xE9.
            print((char32_t(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F));
            ++taken;
            return 2;
        }
        return 0;
    }
};

TEST(VTParserTest, TextAPerformerTakesItselfIsFollowedByTheRestInOrder)
{
    // Mixes characters the performer takes with ones it declines: three- and four-byte sequences,
    // a combining mark, an overlong form, controls and a colour sequence. The lone lead byte at
    // the end stays pending, so it adds no call.
    const std::string stream = "caf\xc3\xa9 \xe4\xb8\xad\xcc\x81|\xc0\xaf\xc3\xa9\x1b[31m\xc3\xa9x\r\n\xf0\x9f\x91\xa8\xe2\x80\x8d"
                               "\xf0\x9f\x91\xa9\xc3";
    // From two bytes on: a chunk of one byte holds no text to offer.
    for (std::size_t chunk = 2; chunk <= stream.size(); ++chunk) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        VTParser parser;
        TakingPerformer performer;
        parser.setPerformer(&performer);
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            parser.feed(stream.data() + at, std::min(chunk, stream.size() - at));
        // Without this, the comparison below would also pass if the parser never offered any text.
        EXPECT_GT(performer.taken, 0);
        EXPECT_EQ(performer.calls, feedByteByByte(stream));
    }
}

} // namespace
} // namespace wf
