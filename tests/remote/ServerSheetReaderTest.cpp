// The server sheet as a screen reader reads it over the accessibility bus: the entries by their
// labels, the scheme tiles as one checked radio button among four, a password entry whose text is
// never the password, and the trust prompt's texts, its fingerprint and its default button.

#include "app/ServerSheetModel.h"
#include "platform/DefaultsStore.h"
#include "remote/widgets/ServerSheet.h"

#include "support/MemorySecrets.h"
#include "support/ScreenReaderChild.h"
#include "support/TestSupport.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Tells the two tests apart: set, the process is the child and the parent test skips; unset, it is
// the other way round.
constexpr char kReaderChild[] = "WF_SERVER_SHEET_READER_CHILD";

// Prints every named entry, radio button, check box, push button and label of this process's
// server sheet as "role|name|text|checked|default"; the text is the description when it has none.
constexpr char kReader[] = R"PY(
import sys, pyatspi
def walk(node, depth, out):
    if node is None or depth > 40:
        return
    try:
        role = node.getRoleName()
        if role in ("text", "password text", "radio button", "check box", "push button", "label", "panel", "filler", "grouping"):
            text = ""
            try:
                t = node.queryText()
                text = t.getText(0, t.characterCount)
            except Exception:
                pass
            if not text:
                text = node.description or ""
            state = node.getState()
            attrs = ""
            try:
                attrs = ",".join(node.getAttributes())
            except Exception:
                pass
            out.append("%s|%s|%s|%d|%d" % (role, node.name, text, state.contains(pyatspi.STATE_CHECKED),
                                           state.contains(pyatspi.STATE_IS_DEFAULT)))
        for index in range(node.childCount):
            walk(node.getChildAtIndex(index), depth + 1, out)
    except Exception:
        return
while True:
    desktop = pyatspi.Registry.getDesktop(0)
    lines = []
    for app in desktop:
        if app is not None and app.get_process_id() == int(sys.argv[1]):
            walk(app, 0, lines)
    for line in lines:
        print(line.replace("\n", " "))
    print("ready"); sys.stdout.flush()
    if sys.stdin.readline().strip() != "again":
        break
print("done"); sys.stdout.flush()
)PY";

// Compares whole lines, so all five fields must match: "text|Server|files.example|0|0" is not
// found in a line ending in "|0|1". Checks that leave a field open use contains instead.
bool has(const QByteArray &out, const char *line)
{
    return out.split('\n').contains(QByteArray(line));
}

} // namespace

// Runs the test named Child in a second process, with a screen and an accessibility bus of its
// own, and takes over its outcome. A missing tool or bus skips the test.
TEST(ServerSheetReader, TheFormAndTheTrustPromptOverTheAccessibilityBus)
{
    // Checked first, so a child process can't start a further child.
    if (qEnvironmentVariableIsSet(kReaderChild))
        GTEST_SKIP() << "runs only as the parent";
    if (const std::optional<QString> missing = missingForScreenReader())
        GTEST_SKIP() << qPrintable(*missing) << " is missing";
    if (!expectPassesWithScreenReader(kReaderChild, QStringLiteral("ServerSheetReader.Child"), QStringLiteral("1024x900x24")))
        GTEST_SKIP() << "no private bus";
}

// Shows a sheet and has the Python script list it twice, once as a form and once as the trust
// prompt. The script prints "ready" after each listing, and then waits for a word on its input:
// "again" brings another listing, anything else ends it with "done".
TEST(ServerSheetReader, Child)
{
    if (!qEnvironmentVariableIsSet(kReaderChild))
        GTEST_SKIP() << "runs as the child of TheFormAndTheTrustPromptOverTheAccessibilityBus";
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    MemorySecrets secrets;
    ServerConnectRequest request = ServerConnectRequest::forNewServer(RemoteScheme::sftp);
    request.connection.host = QStringLiteral("files.example");
    request.connection.user = QStringLiteral("ann");
    request.mode = ServerSheetMode::connect;
    {
        ServerSheet sheet(request, nullptr);
        sheet.show();
        // The window has to be up before the script walks the tree, or the first and only listing
        // of the form could come too early.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Typed before the reader starts, so the first listing already covers a filled password
        // entry.
        sheet.model().setPassword(QStringLiteral("s3cret-pass"));
        AccessibilityReader reader(kReader);
        ASSERT_TRUE(reader.started());
        ASSERT_TRUE(reader.waitFor("ready\n")) << reader.out().constData() << reader.errors().constData();
        // A reference, not a copy: it grows as the script prints, which the count and the offset
        // further down rely on.
        const QByteArray &out = reader.out();
        EXPECT_TRUE(has(out, "text|Server|files.example|0|0")) << out.constData();
        EXPECT_TRUE(has(out, "text|Username|ann|0|0")) << out.constData();
        // The port's text is left open. The leading newline ties the match to the start of a line,
        // so an entry with the role "password text" doesn't count.
        EXPECT_TRUE(out.contains("\ntext|Port|")) << out.constData();
        // The third field may be the tile's description or empty; both forms must say checked.
        EXPECT_TRUE(has(out, "radio button|SFTP, port 22|SFTP|1|0") || has(out, "radio button|SFTP, port 22||1|0")) << out.constData();
        for (const char *tile : {"SMB, port 445", "FTP, port 21", "WebDAV, port 80 · 443"})
            EXPECT_TRUE(out.contains(QByteArray("radio button|") + tile)) << tile << out.constData();
        // Adds one for each tile line ending in "|1|0": "radio button|SFTP, port 22|SFTP|1|0"
        // counts, the same line with "|0|0" doesn't. The text ", port " keeps other radio buttons
        // out of the sum.
        int checkedTiles = 0;
        for (const QByteArray &line : out.split('\n'))
            checkedTiles += line.startsWith("radio button|") && line.contains(", port ") && line.endsWith("|1|0");
        EXPECT_EQ(checkedTiles, 1) << "one tile is checked" << out.constData();
        // Looks for the first part only, so a password read out in part is caught too.
        EXPECT_FALSE(out.contains("s3cret")) << "the password is never read out";
        // Shows that the password entry was listed at all; without it the check above would also
        // pass on a listing that left the entry out.
        EXPECT_TRUE(out.contains("|Password|")) << out.constData();
        EXPECT_TRUE(has(out, "push button|Connect||0|1")) << "the primary is the default" << out.constData();
        EXPECT_TRUE(out.contains("\npush button|Options|")) << "the disclosure is a button that expands" << out.constData();
        EXPECT_FALSE(out.contains("check box|Show technical detail")) << out.constData();

        // Puts the prompt up directly, with no server asked.
        sheet.model().setPhase(ServerSheetModel::Phase::trust({ServerSheetModel::TrustKind::hostKey, QStringLiteral("files.example"),
                                                               QStringLiteral("SHA256:abcdefghijklmnop"), false, std::nullopt}));
        // Taken before the second listing is asked for, so mid(first) below holds only what was
        // printed after the phase changed.
        const qsizetype first = out.size();
        reader.write("again\n");
        // The first "ready" is still in the output, so waitFor alone could be content with it.
        // Counting two makes sure the second listing is complete.
        ASSERT_TRUE(waitUntil([&] {
            reader.waitFor("ready\n");
            return out.count("ready\n") == 2;
        }, 60000)) << out.constData();
        reader.write("stop\n");
        ASSERT_TRUE(reader.waitFor("done\n")) << out.constData();
        const QByteArray trust = out.mid(first);
        EXPECT_TRUE(trust.contains("This is the first time you connect to this server.")) << trust.constData();
        // The prompt shows the fingerprint in groups of four: "abcdefghijklmnop" becomes "abcd
        // efgh ijkl mnop", with the "SHA256:" prefix left joined to the first group.
        EXPECT_TRUE(trust.contains("label|Fingerprint|SHA256:abcd efgh ijkl mnop|")) << trust.constData();
        EXPECT_TRUE(trust.contains("check box|Remember this fingerprint for files.example|")) << trust.constData();
        // The default has moved from Connect to this button, so the last field is 1 here.
        EXPECT_TRUE(has(trust, "push button|Trust and connect||0|1")) << trust.constData();
    }
}

} // namespace wf::test
