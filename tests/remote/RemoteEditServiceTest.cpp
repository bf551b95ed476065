// Server files edited in a local application: the copy, the quiet time after saves, the check
// that nobody changed the server's copy, the notices and their buttons, and the clean-up that
// never deletes work the server does not have.

#include "remote/RemoteEditService.h"

#include "browser/BrowserState.h"
#include "model/locations/RemoteUrl.h"
#include "model/locations/ServerStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

using namespace wf;
using namespace std::chrono_literals;
using test::FakeServer;

namespace {

// Runs the shared edit service against an in-memory server and a hand-driven clock. The services
// are process-wide and outlive each test, so SetUp replaces their hooks and TearDown takes the
// replacements out again. A typical test opens a file, writes its local copy with save(), moves
// the clock with settle(), then looks at the server's bytes, its call log and the notices.
class RemoteEditServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Edits left by an earlier test go first, before this test's clock and hooks are
        // installed; the reset would otherwise come after them.
        service.resetForTesting();
        // Quiet times and upload delays run on this clock, so they pass only when a test calls
        // advanceBy().
        service.setTimeSourceForTesting(clock);
        // Records the URL instead of starting an application, which also lets tests count how
        // often a copy was opened.
        service.openLocally = [this](const QUrl &url) { opened << url; };
        IslandNoticeService::shared().dismissNotice();
        // Titles are kept in order because a later notice replaces an earlier one, and notice()
        // shows just the current one. A dismissal also signals a change but has no notice, so it
        // adds nothing.
        QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &watch, [this] {
            if (const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice())
                notices << notice->title;
        });
        server->addFolder(QStringLiteral("/docs"));
        server->addFile(QStringLiteral("/docs/notes.txt"), "first");
        connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        registry.setOpenSessionForTesting(server->factory());
        // The signed-in session is stored under the connection's session key, so opening a file on
        // this server finds it there. The registry must know the factory before this, in case a
        // session has to be opened anew.
        registry.adopt(server->signIn(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, QStringLiteral("pw")});
    }
    void TearDown() override
    {
        // Disconnected before the dismissal below, so that clean-up does not reach the recorder.
        QObject::disconnect(&IslandNoticeService::shared(), nullptr, &watch, nullptr);
        IslandNoticeService::shared().dismissNotice();
        service.resetForTesting();
        // The service must not keep the clock of a fixture that is about to be destroyed.
        service.setTimeSourceForTesting(nullptr);
        registry.setOpenSessionForTesting({});
        registry.closeSessionsForTesting();
    }
    FileItem item(const QString &path) const
    {
        FileItem made;
        made.url = QUrl(server->url(path));
        made.name = made.url.fileName();
        return made;
    }
    // Uses non-fatal checks because a fatal one cannot be used in a function that returns a value.
    // If nothing was opened, value(0) gives a null pointer, so a caller should test the result
    // before using it.
    std::shared_ptr<RemoteEditService::Edit> openNotes()
    {
        EXPECT_TRUE(test::finish(service.open(item(QStringLiteral("/docs/notes.txt")), {})).has_value());
        const QList<std::shared_ptr<RemoteEditService::Edit>> edits = service.edits();
        EXPECT_EQ(edits.size(), 1);
        return edits.value(0);
    }
    // Counts by prefix, and the log holds the operation followed by its path. "upload" therefore
    // counts uploads to any path, while "upload /docs/.notes.txt." narrows the count to one kind
    // of name.
    int calls(const QString &start) const
    {
        return int(std::ranges::count_if(server->calls, [&](const QString &call) { return call.startsWith(start); }));
    }
    // Writes the copy as an application would and lets the quiet time pass.
    void save(const std::shared_ptr<RemoteEditService::Edit> &edit, const QByteArray &bytes)
    {
        // Taken before the write. An earlier save may have left a quiet time running, so a set
        // token alone would not prove that this save was noticed; it has to be a different one.
        const std::optional<platform::CancelToken> before = edit->settle;
        QFile file(edit->local.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        // A new quiet time began: the save was heard.
        ASSERT_TRUE(test::waitUntil([&] { return edit->settle.has_value() && edit->settle != before; }, 30000));
    }
    // Moves the clock by exactly one quiet time, then waits in real time for the work this sets
    // off. Both conditions are needed: a set settle means another upload is still due, and
    // uploading means one is under way. A test that holds an upload open on the clock cannot use
    // this, since the wait would not end.
    void settle(const std::shared_ptr<RemoteEditService::Edit> &edit)
    {
        clock->advanceBy(RemoteEditService::kSettleDelay);
        ASSERT_TRUE(test::waitUntil([&] { return !edit->uploading && !edit->settle; }, 30000));
    }
    // A missing node yields empty bytes, so a deleted file shows up as a failed comparison.
    QByteArray onServer() const { return server->nodes.value(QStringLiteral("/docs/notes.txt")).bytes; }
    // The mark is a file beside the copy, not a field of the edit, so it can still be found after
    // the program has restarted. Its name is the same for each copy, which works because copies
    // have folders of their own.
    bool marked(const std::shared_ptr<RemoteEditService::Edit> &edit) const
    {
        return QFile::exists(QFileInfo(edit->local.toLocalFile()).path() + QStringLiteral("/.wrenfold-unsent"));
    }

    RemoteEditService &service = RemoteEditService::shared();
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    RemoteConnection connection;
    QList<QUrl> opened;
    QStringList notices;
    // Context object of the notice connection. Declared last, it is destroyed first, which cuts
    // the connection before the list it appends to is gone.
    QObject watch;
};

// Presses a notice's button as the island does: the notice may go while its handler runs.
void press(const std::optional<IslandNoticeService::Action> &button)
{
    ASSERT_TRUE(button);
    // The button may be a reference into the current notice. Copying the handler keeps the
    // callable alive when it dismisses or replaces that notice while running.
    const std::function<void()> handler = button->handler;
    handler();
}

} // namespace

// The copy is reused only while both sides are unchanged. The first two opens share one download;
// changing the server's date then forces a second.
TEST_F(RemoteEditServiceTest, ASecondOpenOfAnUnchangedFileReusesTheCopy)
{
    const std::shared_ptr<RemoteEditService::Edit> edit = openNotes();
    ASSERT_TRUE(edit);
    EXPECT_EQ(opened, QList<QUrl>{edit->local});
    EXPECT_TRUE(edit->local.toLocalFile().startsWith(RemoteEditService::temporaryRoot()));
    EXPECT_TRUE(test::finish(service.open(item(QStringLiteral("/docs/notes.txt")), {})).has_value());
    EXPECT_EQ(calls(QStringLiteral("download")), 1);
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), edit->local);

    // Changed on the server, unchanged here: a fresh copy in a new folder; the old one stays.
    server->nodes[QStringLiteral("/docs/notes.txt")].modified = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    EXPECT_TRUE(test::finish(service.open(item(QStringLiteral("/docs/notes.txt")), {})).has_value());
    EXPECT_EQ(calls(QStringLiteral("download")), 2);
    ASSERT_EQ(service.edits().size(), 1);
    // The held pointer still describes the replaced edit, so the old and new paths can be
    // compared. The old file must survive, because an application may still have it open.
    EXPECT_NE(service.edits().first()->local, edit->local);
    EXPECT_TRUE(QFile::exists(edit->local.toLocalFile()));
}

// 600 ms pass in all, but only 300 ms since the second save, so nothing has been sent when the
// first count is taken.
TEST_F(RemoteEditServiceTest, ABurstOfSavesIsOneUploadUnderATemporaryName)
{
    const std::shared_ptr<RemoteEditService::Edit> edit = openNotes();
    save(edit, "second");
    EXPECT_TRUE(marked(edit)) << "unsent changes are marked";
    EXPECT_EQ(service.pendingUploadNames(), QStringList{"notes.txt"});
    clock->advanceBy(300ms);
    save(edit, "third, longer");
    clock->advanceBy(300ms);
    EXPECT_EQ(calls(QStringLiteral("upload")), 0) << "the quiet time starts again with each save";
    settle(edit);
    EXPECT_EQ(calls(QStringLiteral("upload")), 1);
    // Together with the count above, this shows that the only upload went to the hidden temporary
    // name. The bytes then appear under the real name, so a broken transfer would not leave a
    // half-written notes.txt.
    EXPECT_EQ(calls(QStringLiteral("upload /docs/.notes.txt.wrenfold-upload-")), 1);
    EXPECT_EQ(onServer(), "third, longer");
    EXPECT_FALSE(marked(edit)) << "the mark goes with a successful upload";
    EXPECT_TRUE(service.pendingUploadNames().isEmpty());
    // value() returns an empty string for an index out of range, so an empty list fails the
    // comparison instead of crashing.
    EXPECT_EQ(notices.value(notices.size() - 1), QStringLiteral("Saved “notes.txt” to the server"));
    EXPECT_FALSE(notices.contains(QStringLiteral("Uploading “notes.txt”…"))) << "a short upload shows no progress";

    // A save that changes nothing uploads nothing.
    service.scheduleUpload(edit);
    // The schedule call stands in for a change event without new content. The quiet time runs out
    // as usual, but the copy matches what was last sent, so the count stays at 1.
    settle(edit);
    EXPECT_EQ(calls(QStringLiteral("upload")), 1);
}

// Uses a separate process and a large file so that change events arrive while the file is still
// incomplete. An upload started by any of them would send a mixture of old and new bytes.
TEST_F(RemoteEditServiceTest, ALongWriteInPlaceIsOneUploadOfTheWholeFile)
{
    const std::shared_ptr<RemoteEditService::Edit> edit = openNotes();
    const std::optional<platform::CancelToken> before = edit->settle;
    const QString copy = edit->local.toLocalFile();

    // 200 MiB written over the copy in place: thousands of change events while the quiet time
    // has not yet passed on the clock.
    QProcess dd;
    // conv=notrunc stops dd from emptying the copy first, and 200 blocks of 1 MiB make 209,715,200
    // bytes, the length checked again below.
    dd.start(QStringLiteral("dd"), {QStringLiteral("if=/dev/urandom"), QStringLiteral("of=") + copy, QStringLiteral("bs=1M"),
                                    QStringLiteral("count=200"), QStringLiteral("conv=notrunc"), QStringLiteral("status=none")});
    ASSERT_TRUE(test::waitUntil([&] { return dd.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(dd.exitCode(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return edit->settle.has_value() && edit->settle != before; }, 30000));
    // The clock has not moved since the first event, so however long dd took in real time, no
    // quiet time can have ended.
    EXPECT_EQ(calls(QStringLiteral("upload")), 0);

    // The watcher may still deliver the write's last events after dd has gone, each starting the
    // quiet time again: let the clock pass it until the upload begins.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            // The condition moves the clock itself, one quiet time per try, but only until an
            // upload is seen. After that it just waits for the upload to finish.
            if (calls(QStringLiteral("upload")) == 0 && !edit->uploading)
                clock->advanceBy(RemoteEditService::kSettleDelay);
            return calls(QStringLiteral("upload")) == 1 && !edit->uploading;
        },
        120000));
    // A late event after that finds the file as uploaded and sends nothing.
    clock->advanceBy(RemoteEditService::kSettleDelay);
    ASSERT_TRUE(test::waitUntil([&] { return !edit->uploading; }, 120000));
    EXPECT_EQ(calls(QStringLiteral("upload")), 1);

    const QString sent = QFileInfo(copy).path() + QStringLiteral("/../as-sent");
    {
        // The inner scope closes the file and so flushes it before cmp reads it from another
        // process.
        QFile file(sent);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The returned length checks two things at once: the server holds the full 200 MiB, and
        // all of it reached the disk.
        ASSERT_EQ(file.write(onServer()), 200 * 1024 * 1024);
    }
    QProcess cmp;
    cmp.start(QStringLiteral("cmp"), {copy, sent});
    ASSERT_TRUE(test::waitUntil([&] { return cmp.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(cmp.exitCode(), 0) << cmp.readAllStandardOutput().toStdString();
    QFile::remove(sent);
}

// Follows one conflict through both answers. Declining keeps the local changes and their mark but
// stops counting them as pending, and the next save has to raise the question again.
TEST_F(RemoteEditServiceTest, AConflictThenReplaceDontUploadAndAFurtherSave)
{
    const std::shared_ptr<RemoteEditService::Edit> edit = openNotes();
    // Written straight into the node: the length goes from 5 to 6 bytes while the modified date
    // stays, so the change has to be noticed without the date.
    server->nodes[QStringLiteral("/docs/notes.txt")].bytes = "theirs";
    save(edit, "mine");
    settle(edit);
    EXPECT_EQ(onServer(), "theirs");
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("“notes.txt” changed on the server"));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("Your changes are not uploaded yet."));
    EXPECT_EQ(IslandNoticeService::shared().notice()->secondary->title, QStringLiteral("Don’t Upload"));
    // An unanswered conflict still counts as pending, because the changes exist only in the local
    // copy.
    EXPECT_EQ(service.pendingUploadNames(), QStringList{"notes.txt"});

    // Don't Upload: nothing goes, and the state no longer holds up quitting.
    press(IslandNoticeService::shared().notice()->secondary);
    EXPECT_FALSE(IslandNoticeService::shared().notice());
    EXPECT_TRUE(service.pendingUploadNames().isEmpty());
    EXPECT_TRUE(marked(edit)) << "the copy keeps the person's changes";

    // A further save meets the conflict again; Replace uploads.
    save(edit, "mine, again");
    settle(edit);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->primary->title, QStringLiteral("Replace"));
    press(IslandNoticeService::shared().notice()->primary);
    // The button starts the upload directly, without a quiet time, so the clock is not moved; the
    // result is only waited for.
    ASSERT_TRUE(test::waitUntil([&] { return onServer() == "mine, again"; }, 30000));
}

// When the server's state cannot be read, the service cannot tell whether someone else changed the
// file, so it reports the error and leaves the server alone.
TEST_F(RemoteEditServiceTest, AFailedServerCheckUploadsNothingAndTryAgainDoes)
{
    const std::shared_ptr<RemoteEditService::Edit> edit = openNotes();
    server->failNext(QStringLiteral("size"), QStringLiteral("/docs/notes.txt"), RemoteError::network(54), 2);
    save(edit, "mine");
    settle(edit);
    EXPECT_EQ(onServer(), "first") << "not replaced on a guess";
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Couldn’t save “notes.txt” to the server"));
    // The error's number appears in the code shown to the person: network(54) ends the subtitle
    // with "(WF-NET-54)".
    EXPECT_TRUE(IslandNoticeService::shared().notice()->subtitle.endsWith(QStringLiteral("(WF-NET-54)")))
        << IslandNoticeService::shared().notice()->subtitle.toStdString();
    EXPECT_EQ(IslandNoticeService::shared().notice()->primary->title, QStringLiteral("Try Again"));

    // The same state heard again is not retried on its own.
    service.scheduleUpload(edit);
    settle(edit);
    // Zero covers both rounds: the first stopped at the check before sending anything, and the
    // second did not retry content that had already failed.
    EXPECT_EQ(calls(QStringLiteral("upload")), 0);

    // Show Copy reveals the copy; Try Again uploads without the check.
    QList<QUrl> revealed;
    service.revealCopy = [&](const QUrl &url) { revealed << url; };
    press(IslandNoticeService::shared().notice()->secondary);
    EXPECT_EQ(revealed, QList<QUrl>{edit->local});
    // Called directly with true, which skips the check, rather than through the primary button.
    // The bytes are the same as in the failed attempt, so an explicit request has to get past the
    // rule that holds back automatic retries.
    service.upload(edit, true);
    ASSERT_TRUE(test::waitUntil([&] { return onServer() == "mine"; }, 30000));
}

// Three copies differ only in their mark: none, a fresh one, and one 31 days old. Only the folder
// with the fresh mark may remain.
TEST_F(RemoteEditServiceTest, TheLaunchCleanUpKeepsOnlyRecentUnsentWork)
{
    const QString root = RemoteEditService::temporaryRoot();
    // Empties the root so that copies left by other tests cannot affect the outcome.
    QDir(root).removeRecursively();
    QStringList folders;
    for (const char *kind : {"clean", "unsent", "stale"}) {
        // The folder must exist on return, since the file is opened below without creating it
        // first. Each call also has to give a folder of its own, or the three cases would share a
        // mark.
        const std::expected<QUrl, platform::PosixError> copy = RemoteEditService::temporaryURL(QStringLiteral("/x/") + kind + ".txt");
        ASSERT_TRUE(copy.has_value());
        QFile file(copy->toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        folders << QFileInfo(file).path();
    }
    for (const QString &marked : {folders[1], folders[2]}) {
        QFile mark(marked + QStringLiteral("/.wrenfold-unsent"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }
    // Only the mark is made older; the copy beside it was just written. The folder must still go,
    // so its age is counted from the mark and not from the copy.
    ASSERT_EQ(test::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("31 days ago"), folders[2] + QStringLiteral("/.wrenfold-unsent")}).exitCode, 0);
    RemoteEditService::removeOldCopies();
    EXPECT_FALSE(QFile::exists(folders[0]));
    EXPECT_TRUE(QFile::exists(folders[1] + QStringLiteral("/unsent.txt")));
    EXPECT_FALSE(QFile::exists(folders[2]));
    EXPECT_TRUE(QFile::exists(root));
}

// An empty path has no last part to name the copy after, so a fixed name is used and the URL still
// points to a file.
TEST_F(RemoteEditServiceTest, AnUnnamedServerPathIsDownloadedAsDownload)
{
    const std::expected<QUrl, platform::PosixError> copy = RemoteEditService::temporaryURL(QString());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->fileName(), QStringLiteral("download"));
}

// Checks that a save made during an upload is neither lost nor sent in parallel: it waits for the
// running upload, gets its own quiet time and then goes as a second upload.
TEST_F(RemoteEditServiceTest, ASaveDuringASlowUploadGoesOnceMoreAfterIt)
{
    BrowserState pane(QUrl(server->url(QStringLiteral("/docs"))));
    ASSERT_TRUE(test::finish(service.open(item(QStringLiteral("/docs/notes.txt")), &pane)).has_value());
    const std::shared_ptr<RemoteEditService::Edit> edit = service.edits().value(0);
    QList<QUrl> reloaded;
    // Replaces the real reload, and captures local variables by reference, so it may be called
    // only while this test runs.
    service.reloadPane = [&](const QPointer<BrowserState> &shown, const QUrl &folder) {
        EXPECT_EQ(shown.data(), &pane);
        reloaded << folder;
    };
    // The server's 2 s delay runs on the same manual clock, so the upload stays open until the
    // test moves time. That makes the state in between steady enough to examine.
    server->clock = clock;
    server->delays.insert(QStringLiteral("upload"), 2s);
    save(edit, "second");
    // settle() would hang here: it waits for the upload to end, and that needs a further move of
    // the clock.
    clock->advanceBy(RemoteEditService::kSettleDelay);
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("upload")) == 1; }, 30000));
    EXPECT_TRUE(edit->uploading);
    EXPECT_EQ(service.pendingUploadNames(), QStringList{"notes.txt"}) << "an upload that runs is pending";
    clock->advanceBy(RemoteEditService::kSlowUploadDelay);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Uploading “notes.txt”…"));

    // Saved again while it runs: once it ends, that state goes too.
    QFile file(edit->local.toLocalFile());
    // Written without save(), which would wait for a new quiet time at once; here one is awaited
    // only after the running upload has ended.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("third");
    file.close();
    // A full 2 s is at least as long as the upload has left, whatever part of its delay has
    // already passed.
    clock->advanceBy(2s);
    ASSERT_TRUE(test::waitUntil([&] { return !edit->uploading && edit->settle.has_value(); }, 30000));
    clock->advanceBy(RemoteEditService::kSettleDelay);
    ASSERT_TRUE(test::waitUntil([&] { return calls(QStringLiteral("upload")) == 2; }, 30000));
    clock->advanceBy(2s);
    ASSERT_TRUE(test::waitUntil([&] { return onServer() == "third" && !edit->uploading; }, 30000));
    EXPECT_EQ(calls(QStringLiteral("upload")), 2);
    const QUrl folder(server->url(QStringLiteral("/docs")));
    // One reload for each finished upload, both of the folder that holds the file and not of the
    // file itself.
    EXPECT_EQ(reloaded, (QList<QUrl>{folder, folder}));
}

// Sets two unsent files side by side: a failed upload remains pending, while a conflict the person
// declined does not.
TEST_F(RemoteEditServiceTest, PendingNamesLeaveOutADeclinedConflict)
{
    server->addFile(QStringLiteral("/docs/plan.txt"), "plan");
    const std::shared_ptr<RemoteEditService::Edit> notes = openNotes();
    ASSERT_TRUE(test::finish(service.open(item(QStringLiteral("/docs/plan.txt")), {})).has_value());
    std::shared_ptr<RemoteEditService::Edit> plan;
    // Looked up by name, so the test does not depend on the order in which edits are listed.
    for (const std::shared_ptr<RemoteEditService::Edit> &edit : service.edits()) {
        if (edit->name() == QStringLiteral("plan.txt"))
            plan = edit;
    }
    ASSERT_TRUE(plan);
    // notes.txt fails to upload; plan.txt meets a conflict that the person declines.
    server->failNext(QStringLiteral("upload"), QStringLiteral("/docs/.notes.txt.wrenfold-upload-") + notes->token,
                     RemoteError::sftpStatus(4, QStringLiteral("Failure")));
    // Run to its end before plan.txt is touched, so the notice pressed below belongs to the
    // conflict and not to this failure.
    save(notes, "mine");
    settle(notes);
    server->nodes[QStringLiteral("/docs/plan.txt")].bytes = "theirs";
    save(plan, "mine too");
    settle(plan);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    press(IslandNoticeService::shared().notice()->secondary);
    EXPECT_EQ(service.pendingUploadNames(), QStringList{"notes.txt"});
}

// Files on a device are opened as plain copies. No edit is created, so later changes to the copy
// are not followed, marked or sent back.
TEST_F(RemoteEditServiceTest, APhoneFileOpensAndMakesNoEdit)
{
    auto phone = std::make_shared<FakeServer>(QStringLiteral("wrenfold-device"), QStringLiteral("pixel"));
    phone->addFolder(QStringLiteral("/DCIM"));
    phone->addFile(QStringLiteral("/DCIM/photo.jpg"), "jpeg");
    FileItem photo;
    photo.url = QUrl(phone->url(QStringLiteral("/DCIM/photo.jpg")));
    photo.name = QStringLiteral("photo.jpg");
    // The key is derived from the file's own URL, as there is no saved connection for a device.
    registry.adopt(phone->signIn(), remoteServerKey(photo.url).value());
    ASSERT_TRUE(test::finish(service.open(photo, {})).has_value());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFile::exists(opened.first().toLocalFile()));
    EXPECT_TRUE(service.edits().isEmpty());
    QFile copy(opened.first().toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("changed");
    copy.close();
    EXPECT_TRUE(service.pendingUploadNames().isEmpty());
    // The whole log is joined and searched, so an upload would be found wherever it stood.
    EXPECT_FALSE(phone->calls.join(u' ').contains(QStringLiteral("upload")));
}

// With no saved server the label is the URL's host; once a saved connection matches, its display
// name is used, here "Office files".
TEST_F(RemoteEditServiceTest, TheServerIsNamedAsSavedElseByItsHost)
{
    const QUrl file(server->url(QStringLiteral("/docs/notes.txt")));
    EXPECT_EQ(RemoteEditService::serverLabel(file), QStringLiteral("fake.lan"));
    RemoteConnection saved = connection;
    saved.name = QStringLiteral("Office files");
    ServerStore::shared().setConnections({saved});
    EXPECT_EQ(RemoteEditService::serverLabel(file), saved.displayName());
    // The store is shared by the whole process, so it is emptied again for later tests. The check
    // above is non-fatal, so this line runs even if it fails.
    ServerStore::shared().setConnections({});
}
