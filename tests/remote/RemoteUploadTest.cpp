// Uploads that end on a server go under a temporary name and take the final name only once
// whole, so the server holds the old file or the new one and never part of one.

#include "remote/RemoteUpload.h"

#include "remote/ServerActivityLog.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;
using test::FakeServer;

namespace {

const QString kFinal = QStringLiteral("/docs/report.txt");
// Both side names lie in the final file's own folder, so putting an upload in place is a rename
// within /docs. They end in the token the test sets on the placement, and the arranged faults
// match on these exact paths.
const QString kTemporary = QStringLiteral("/docs/.report.txt.wrenfold-upload-T0K3N");
const QString kAside = QStringLiteral("/docs/.report.txt.wrenfold-old-T0K3N");

// Rows fill these fields by position, so a new field belongs at the end with a default, or the
// existing rows shift. A row may stop early: one that ends after temporaryBytes expects mode 0644,
// no in-place save and no kept upload.
struct Case {
    const char *what;
    bool existing = true;     // an old file is at the final name
    // When false, an old file at the final name makes the call fail with alreadyExists and keep
    // its bytes.
    bool mayReplace = true;
    bool atomic = true;
    // Sets up a fault or a changed node on the fake server. Left empty, the upload runs
    // undisturbed.
    std::function<void(FakeServer &)> arrange;
    platform::CancelToken cancel;
    std::optional<RemoteError> error; // the call's failure
    QByteArray finalBytes;            // what the final name holds afterwards
    std::optional<QByteArray> temporaryBytes; // what the temporary name holds, if anything
    int finalMode = 0644;
    bool loggedInPlace = false;
    // A cancel outranks this: the row that has both expects the temporary file to be gone.
    bool keepsCut = false; // a later try continues a cut upload
};

} // namespace

TEST(RemoteUpload, TheTemporaryNameIsBesideTheFile)
{
    EXPECT_EQ(uploadTemporaryPath(kFinal, QStringLiteral("T0K3N")), kTemporary);
    // For a file at the root, the folder part must not add a second slash: "/.top.txt…", not
    // "//.top.txt…".
    EXPECT_EQ(uploadTemporaryPath(QStringLiteral("/top.txt"), QStringLiteral("ab")), QStringLiteral("/.top.txt.wrenfold-upload-ab"));
}

TEST(RemoteUpload, EveryWayIntoPlaceKeepsAWholeFile)
{
    const QByteArray oldBytes = "old contents";
    const QByteArray newBytes(300'000, 'n'); // several chunks, so an upload can be cut half way
    // Cancelled before the rows copy it, so an upload given this token starts out cancelled.
    platform::CancelToken cancelled;
    cancelled.cancel();
    // Faults are keyed by operation and path. A rename is known by the path it moves from, so
    // failing "rename" on kTemporary without a one-step replace lets the old file move aside first
    // and then breaks the second step. That row still expects the old bytes at the final name and
    // nothing at kAside, so the first move has to be undone.
    const QList<Case> cases{
        {"a new name", false, true, true, {}, {}, {}, newBytes, {}},
        {"an existing file, replaced in one step", true, true, true, {}, {}, {}, newBytes, {}},
        {"an existing file without a one-step replace", true, true, false, {}, {}, {}, newBytes, {}},
        {"an existing file that may not be replaced", true, false, true, {}, {}, RemoteError::alreadyExists(kFinal), oldBytes, {}},
        {"an upload cut half way, for a later try to continue", true, true, true, [](FakeServer &server) { server.cutAfter = 100'000; }, {},
         RemoteError::network(54), oldBytes, newBytes.left(100'000), 0644, false, true},
        {"an upload cut half way that no later try continues", true, true, true, [](FakeServer &server) { server.cutAfter = 100'000; }, {},
         RemoteError::network(54), oldBytes, {}},
        {"a cancel during a cut upload that a later try would continue", true, true, true,
         [](FakeServer &server) { server.cutAfter = 100'000; }, cancelled, RemoteError::cancelled(), oldBytes, {}, 0644, false, true},
        {"a rename that fails", false, true, true,
         [](FakeServer &server) { server.failNext(QStringLiteral("rename"), kTemporary, RemoteError::network(54)); }, {},
         RemoteError::network(54), {}, {}},
        {"a one-step replace that fails", true, true, true,
         [](FakeServer &server) { server.failNext(QStringLiteral("replace"), kFinal, RemoteError::network(54)); }, {},
         RemoteError::network(54), oldBytes, {}},
        {"a cancelled upload", true, true, true, {}, cancelled, RemoteError::cancelled(), oldBytes, {}},
        {"a second rename that fails", true, true, false,
         [](FakeServer &server) { server.failNext(QStringLiteral("rename"), kTemporary, RemoteError::network(54)); }, {},
         RemoteError::network(54), oldBytes, {}},
        {"a folder that refuses new files", true, true, true,
         [](FakeServer &server) {
             // Only the upload to the temporary name is refused. The call then writes straight to
             // the final name and succeeds, which is why this row expects no error but does expect
             // the log line.
             server.failNext(QStringLiteral("upload"), kTemporary, RemoteError::sftpStatus(3, QStringLiteral("Permission denied")));
         },
         {}, {}, newBytes, {}, 0644, true},
        {"the permission bits are copied", true, true, true, [](FakeServer &server) { server.nodes[kFinal].mode = 0600; }, {},
         {}, newBytes, {}, 0600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the whole process. Without this, the in-place line from one row
        // would still be found in the next, which expects none.
        ServerActivityLog::shared().clearForTesting();
        auto server = std::make_shared<FakeServer>();
        server->addFolder(QStringLiteral("/docs"));
        if (c.existing)
            server->addFile(kFinal, oldBytes);
        server->atomicReplace = c.atomic;
        // Runs after the old file is added, because the permission row changes the mode of that
        // existing node to 0600.
        if (c.arrange)
            c.arrange(*server);
        const std::shared_ptr<test::FakeRemoteSession> session = server->signIn();
        test::TempTree tree;
        const QUrl local = QUrl::fromLocalFile(tree.file(QStringLiteral("copy.txt"), newBytes));

        UploadPlacement placement;
        placement.mayReplace = c.mayReplace;
        // A fixed token makes the temporary name predictable, so it equals kTemporary.
        placement.token = QStringLiteral("T0K3N");
        placement.options.cancel = c.cancel;
        placement.keepsCutUpload = c.keepsCut;
        placement.logKey = QStringLiteral("sftp:fake.lan:22");
        placement.logName = QStringLiteral("fake.lan");
        const std::expected<void, RemoteError> answer =
            test::finish(uploadViaTemporaryName(session, local, kFinal, placement));
        if (c.error) {
            // Has to be an ASSERT: reading error() from an answer that holds a value is undefined.
            // A failure here ends the whole test, so later rows do not run.
            ASSERT_FALSE(answer.has_value());
            EXPECT_EQ(answer.error(), *c.error);
        } else {
            EXPECT_TRUE(answer.has_value()) << (answer ? QString() : answer.error().debugDescription()).toStdString();
        }
        // A removal in the background has had its turn once the log shows it.
        ASSERT_TRUE(test::waitUntil([&] { return !c.temporaryBytes.has_value() ? !server->nodes.contains(kTemporary) : true; }));
        // When there is no file at the final name, value() gives a default node. The failed rename
        // of a new file is therefore checked against empty bytes and that node's default mode.
        EXPECT_EQ(server->nodes.value(kFinal).bytes, c.finalBytes);
        EXPECT_EQ(server->nodes.contains(kTemporary), c.temporaryBytes.has_value());
        if (c.temporaryBytes) {
            EXPECT_EQ(server->nodes.value(kTemporary).bytes, *c.temporaryBytes);
        }
        EXPECT_FALSE(server->nodes.contains(kAside)) << "nothing left aside";
        EXPECT_EQ(server->nodes.value(kFinal).mode, c.finalMode);
        // No write goes to the final name, except where the folder allows nothing else.
        EXPECT_EQ(server->calls.contains(QStringLiteral("upload ") + kFinal), c.loggedInPlace);
        const bool logged = std::ranges::any_of(ServerActivityLog::shared().currentLines(), [](const ServerActivityLog::Line &line) {
            return line.text == QStringLiteral("Saved “report.txt” in place: the folder doesn’t allow new files.");
        });
        EXPECT_EQ(logged, c.loggedInPlace);
        // Picks out the one row where an undisturbed upload must replace a file without a one-step
        // replace. The row with the failing second rename is left out by its arrange function,
        // since its steps differ.
        if (!c.atomic && c.existing && c.mayReplace && !c.arrange) {
            const QStringList steps{QStringLiteral("rename ") + kFinal, QStringLiteral("rename ") + kTemporary,
                                    QStringLiteral("remove ") + kAside};
            QStringList seen;
            for (const QString &call : server->calls) {
                if (call.startsWith(QStringLiteral("rename ")) || call.startsWith(QStringLiteral("remove ")))
                    seen << call;
            }
            EXPECT_EQ(seen, steps) << "aside, in, the old one removed";
        }
        // Looks for the removal call itself, because an absent temporary file would also be seen
        // if nothing had been uploaded.
        if (c.error && c.error->kind() == RemoteError::Kind::cancelled) {
            EXPECT_TRUE(server->calls.contains(QStringLiteral("remove ") + kTemporary)) << "the cancelled upload's leftover goes";
        }
        // Intact old bytes are not enough here: the replace must not even be tried.
        if (!c.mayReplace) {
            EXPECT_FALSE(server->calls.contains(QStringLiteral("replace ") + kFinal));
        }
    }
}
