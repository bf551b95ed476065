// What the address field does with a typed or remembered text, on real panes over a real
// folder tree in the sandbox's home: where the pane goes, whether editing ends, the beeps, the
// typed-path counts and what was started, opened, saved or asked.
#include "window/BreadcrumbModel.h"

#include "app/AppState.h"
#include "app/ServerStoreHooks.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "browser/TypedPathRecorder.h"
#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"
#include "model/locations/ServerStore.h"
#include "operations/FileOperations.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/ServerConnectRequest.h"
#include "window/TypedPathHistory.h"

#include "remote/ServerDefaults.h"
#include "ui/IslandNoticeService.h"

#include "support/MemorySecrets.h"
#include "support/RecordingApps.h"

#include <QtCore/QDir>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

// Doubles as the key under which the terminal's run is recorded, so the name installed and the
// name looked up in expectGitRanHere() have to be the same.
const char kTerminal[] = "kitty.desktop";
// The smallest zip there is: an end-of-directory record with no entries.
const QByteArray kEmptyZip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

using Connected = RemoteSessionRegistry::Connected;

/// One window with one pane at the tree's "here", and its address bar editing.
struct Window {
    // Return acts on the field's draft, so editing begins with the window. The cases that expect
    // editing to have ended, or to go on, start from this state.
    explicit Window(const QString &here)
        : app(platform::fileUrl(here))
        , pane(*app.activeBrowser())
        , bar(&pane, &app)
    {
        bar.beginEditing();
    }
    /// Return on `typed`; true once the lookup on the pool has answered.
    bool submit(const QString &typed)
    {
        bar.setDraftPath(typed);
        // The wait that follows covers the lookup alone. Saving a server, connecting, or handing a
        // file to its application may come later and needs a wait of its own in the test.
        bar.submitDraft();
        return waitUntil([&] { return !bar.lookingUp(); });
    }
    // The order of these three matters: members are built top to bottom, pane refers into app, and
    // bar takes the address of both. Destruction runs the other way, so bar goes before the app it
    // points to.
    AppState app;
    BrowserState &pane;
    BreadcrumbModel bar;
};

class AddressFieldSubmitTest : public RecordingApps
{
protected:
    QString here;
    // Filled by the opener that SetUp installs, in the order of the calls. No application is
    // started for these URLs, and an empty list means that nothing was handed over.
    QList<QUrl> opened;
    MemorySecrets secrets; // a saved password goes here, never to the session's keyring

    void SetUp() override
    {
        // Comes first because the lines below already use the folder tree, the defaults and the
        // environment set up by the base class.
        RecordingApps::SetUp();
        defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);
        ServerStore::shared().setHooks(serverStoreHooks());
        // Canonical, because the tests compare paths and URLs by equality. With a symbolic link
        // above the tree, one folder would have two spellings and the comparisons would fail.
        here = platform::canonicalPath(tree.dir(QStringLiteral("here")));
        install(QString::fromLatin1(kTerminal));
        env.set("SHELL", QStringLiteral("/bin/sh"));
        TypedPathRecorder::setShared(&TypedPathHistory::recorder());
        // The opener captures the fixture, so TearDown has to replace it before the fixture is
        // gone.
        FileOperations::setWorkspaceOpenerForTesting([this](const QUrl &url) { opened.append(url); });
    }
    void TearDown() override
    {
        // Work still on the pools may use the hooks and shared objects that the next lines take
        // away, so it is finished first.
        drainPools();
        // Objects given to deleteLater() are not deleted by a plain processEvents() call. Sending
        // the deferred deletions here ends them while the shared services still have their test
        // state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FileOperations::setWorkspaceOpenerForTesting({});
        TypedPathRecorder::setShared(nullptr);
        MobileDeviceService::shared().setDevices({});
        RemoteSessionRegistry::shared().setConnectScriptForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        ServerStore::shared().setHooks({});
        // A failing ASSERT in the network mount test returns before that test's own reset. Its
        // table is a local variable, so the shared pointer must not outlast the test.
        MountTable::setShared(nullptr);
        RecordingApps::TearDown();
    }

    /// Everything a case may have left behind, gone.
    void clean()
    {
        // Drained before anything is cleared: work left over from the previous row could otherwise
        // add a path, a beep or a server after the reset and be counted against the next row.
        drainPools();
        reset();
        // Follows reset(), so the terminal is there for the next row whatever reset() dropped. The
        // chip rows need it.
        install(QString::fromLatin1(kTerminal));
        opened.clear();
        TypedPathHistory::clear();
        MobileDeviceService::shared().setDevices({});
        RemoteSessionRegistry::shared().setConnectScriptForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        ServerStore::shared().setConnections({});
        // Reset last, so that a beep made while the steps above run is not counted for the next
        // row, which compares the count exactly.
        platform::resetBeepCount();
    }

    // Builds a prepare step for the table below. The answer is captured by value in both lambdas,
    // since they run after this function has returned. A default Connected() is a success; one
    // made from std::unexpected is a refusal. The future is already finished when handed out, but
    // what follows from it can still arrive later, so the checks wait.
    static std::function<void(Window &)> connectAnswering(Connected answer)
    {
        return [answer](Window &) {
            RemoteSessionRegistry::shared().setConnectScriptForTesting(
                [answer](const RemoteConnection &, const QString &) { return QtFuture::makeReadyFuture(answer); });
        };
    }
    // For texts known to be server addresses: value() throws when the text could not be parsed. It
    // returns the connection alone, so a password typed in the address is not part of what the
    // tests compare.
    static RemoteConnection parsed(const QString &address)
    {
        return RemoteConnection::fromURLString(address).value().connection;
    }
    /// The terminal ran git in the pane's folder.
    void expectGitRanHere()
    {
        // The record starts with the working directory and ends with the command line given to the
        // shell. The ASSERT leaves this helper, not the test, and keeps first() and last() from
        // being called on an empty list.
        const QStringList run = recorded(QString::fromLatin1(kTerminal));
        ASSERT_FALSE(run.isEmpty());
        EXPECT_EQ(run.first(), here) << "the working directory";
        EXPECT_EQ(run.last(), QStringLiteral("git status; exec \"$SHELL\""));
    }
};

// Each row gets a new window, an optional prepare step, one Return and an optional check, followed
// by the same five questions: which place, still editing, draft kept, how many beeps, which
// counts. A row therefore also proves what did not happen, such as a beep or a counted path.
TEST_F(AddressFieldSubmitTest, ReturnTriesEachKindOfPlaceInTurn)
{
    const QString docs = platform::canonicalPath(tree.dir(QStringLiteral("Docs")));
    const QString typedDocs = abbreviatingWithTilde(docs);
    ASSERT_TRUE(typedDocs.startsWith(QLatin1Char('~'))) << "the tree lies in the sandbox's home";
    const QString notes = platform::canonicalPath(tree.file(QStringLiteral("notes.txt"), "notes"));
    const QString zip = platform::canonicalPath(tree.file(QStringLiteral("box.zip"), kEmptyZip));
    // Bait for the bare-name row. That row makes the tree's root the working directory, where
    // "docs" exists, while the pane's folder has none. Finding it would mean that the name was
    // resolved against the wrong folder.
    tree.dir(QStringLiteral("docs"));
    // An entry URL with an empty inner path stands for the archive's top level, which is where
    // typing the zip's own path should lead.
    const QUrl zipRoot = ArchiveBrowser::entryURL(platform::fileUrl(zip), QString());
    const QUrl server = QUrl(QStringLiteral("sftp://ann@h/x"));
    const QUrl plainServer = QUrl(QStringLiteral("sftp://h/x"));
    // The working directory belongs to the whole process, so the row that changes it puts this one
    // back.
    const QString cwd = QDir::currentPath();
    // Carries the token from the prepare step of the reload row to its check.
    int refreshes = 0;

    struct Case {
        const char *name;
        // A null draft leaves the field alone: the chip rows fill it through draftChanged() in
        // their prepare step, and setting a draft would bypass that.
        QString draft;
        std::function<void(Window &)> prepare; // scripts and state before Return
        QUrl wentTo;                           // empty: the pane stayed "here"
        bool endsEditing = true;
        int beeps = 0;
        QMap<QString, qint64> counts = {};        // the typed-path counts afterwards
        std::function<void(Window &)> check = {}; // what else happened; waits for late work
    };
    const auto phone = [](Window &) { MobileDeviceService::shared().setDevices({MobileDevice{QStringLiteral("A1B2"), QStringLiteral("Ann's phone")}}); };
    // The device's id becomes the host of the URL. Hosts are held in lower case, so the id A1B2
    // appears as a1b2.
    const QUrl photos(QStringLiteral("wrenfold-device://a1b2/photos"));
    const auto page = [](const char *key) { return platform::fileUrl(QLatin1String(kVirtualPagePrefix) + QLatin1String(key)); };
    // Typing the keyword turns it into a chip, and the second change is the text typed behind it.
    // The ASSERT makes sure that the chip really stands before more text comes.
    const auto chip = [](const QString &typedAfter) {
        return [typedAfter](Window &w) {
            w.bar.draftChanged(QStringLiteral("git"));
            ASSERT_TRUE(w.bar.chippedCommand());
            w.bar.draftChanged(typedAfter);
        };
    };

    // The maps of counts are compared whole, so a row that gives none expects that no path was
    // counted. One Return leaves 2 for the opened folder in the first row and 1 for the plain
    // file. The lambdas refer to locals of this test and are run by the loop below, while those
    // still exist.
    const Case cases[] = {
        {"a home path with blanks and a newline around it", QStringLiteral("  %1 \n").arg(typedDocs), {},
         platform::fileUrl(docs), true, 0, {{docs, 2}},
         [&](Window &w) { EXPECT_EQ(w.bar.typedPaths().value(0), docs) << "the absolute path, not the tilde form"; }},
        {"a page by its key", QStringLiteral("Activity"), {}, page("Activity")},
        {"a page by its title", QStringLiteral("All Favorites"), {}, page("Pinned")},
        {"a tag's page", QStringLiteral("Tags/Red"), {}, page("Tags/Red")},
        {"a page that does not exist", QStringLiteral("/__wrenfold__/Nope"), {}, {}, true, 1},
        {"an archive opens as a folder", zip, {}, zipRoot, true, 0, {},
         [&](Window &) { EXPECT_TRUE(opened.isEmpty()) << "never handed to another application"; }},
        {"a place inside an archive", zip + QStringLiteral("/inner/a.txt"), {},
         ArchiveBrowser::entryURL(platform::fileUrl(zip), QStringLiteral("inner/a.txt"))},
        {"inside an archive that is not there", tree(QStringLiteral("gone.zip/inner")), {}, {}, false, 1},
        {"a plain file opens with its application", notes, {}, {}, true, 0, {{notes, 1}},
         [&](Window &) {
             // The file may reach the opener after the lookup has ended. Once something is there,
             // the whole list is compared, so a wrong URL or a second one already handed over
             // fails the row.
             ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
             EXPECT_EQ(opened, QList<QUrl>{platform::fileUrl(notes)});
         }},
        {"a server with user and password connects and is saved", QStringLiteral("sftp://ann:pw@h/x"),
         connectAnswering(Connected()), server, true, 0, {},
         [&](Window &w) {
             // Saving follows the server's answer, so it is waited for. The saved entry equals the
             // address without its password; the password is looked for separately, in the
             // keyring, under the connection's id.
             ASSERT_TRUE(waitUntil([] { return !ServerStore::shared().connections().isEmpty(); }));
             EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{parsed(QStringLiteral("sftp://ann@h/x"))});
             EXPECT_TRUE(ServerStore::shared().onlyIn().isEmpty()) << "shown in every workspace";
             const QString id = parsed(QStringLiteral("sftp://ann@h/x")).id();
             EXPECT_TRUE(waitUntil([&] { return secrets.serverPassword(id) == QStringLiteral("pw"); })) << "kept in the keyring";
             EXPECT_FALSE(w.app.pendingServerConnect());
             ASSERT_TRUE(waitUntil([&] { return w.pane.currentURL() == server; })) << "shown once connected";
         }},
        {"a server saved with another folder is reused, never saved again", QStringLiteral("sftp://ann:pw@H/y"),
         [&](Window &w) {
             // The saved server has the folder /x and the typed one is H with /y. Both have the
             // same id, as neither the folder nor the case of the host counts: the typed password
             // is later found under the saved server's id, and the saved entry keeps /x.
             ServerStore::shared().setConnections({parsed(QStringLiteral("sftp://ann@h/x"))});
             // connectAnswering() returns a prepare step, which is run at once because this row
             // already has a step of its own.
             connectAnswering(Connected())(w);
         },
         QUrl(QStringLiteral("sftp://ann@H/y")), true, 0, {},
         [&](Window &w) {
             const QString id = parsed(QStringLiteral("sftp://ann@h/x")).id();
             EXPECT_TRUE(waitUntil([&] { return secrets.serverPassword(id) == QStringLiteral("pw"); })) << "the password goes with it";
             EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{parsed(QStringLiteral("sftp://ann@h/x"))});
             ASSERT_TRUE(waitUntil([&] { return !w.pane.currentURL().isEmpty() && w.pane.currentURL().path() == QStringLiteral("/y"); }));
         }},
        {"a server that refuses opens the sheet with the failure", QStringLiteral("sftp://ann:pw@h/x"),
         connectAnswering(std::unexpected(RemoteError::authenticationRejected())), {}, true, 0,
         {},
         [&](Window &w) {
             // The request appears once the refusal has come back, so reading it straight after
             // Return could find none.
             ASSERT_TRUE(waitUntil([&] { return w.app.pendingServerConnect().has_value(); }));
             const ServerConnectRequest request = *w.app.pendingServerConnect();
             EXPECT_FALSE(request.id.isNull());
             EXPECT_EQ(request.connection, parsed(QStringLiteral("sftp://ann@h/x")));
             EXPECT_EQ(request.password, QStringLiteral("pw"));
             ASSERT_TRUE(request.failure.has_value());
             // Compared with what make() builds for the same error, then with the title and
             // culprit spelled out. The first ties the request to this error and connection; the
             // others catch a change inside make() itself.
             EXPECT_EQ(request.failure, RemoteFailure::make(RemoteError::authenticationRejected(), request.connection));
             EXPECT_EQ(request.failure->title, QStringLiteral("The server rejected the credentials."));
             EXPECT_EQ(request.failure->culprit, RemoteFailure::Culprit::password);
             EXPECT_EQ(request.mode, ServerSheetMode::connect);
             EXPECT_FALSE(request.focusName);
             EXPECT_TRUE(ServerStore::shared().connections().isEmpty());
         }},
        {"a server of a key never seen opens the sheet on its question, with no failure first", QStringLiteral("sftp://ann:pw@h/x"),
         connectAnswering(std::unexpected(RemoteError::untrustedHostKey(QStringLiteral("h"), HostKey{QStringLiteral("ssh-ed25519"), QByteArray(32, 'k')}))),
         {}, true, 0, {},
         [&](Window &w) {
             // An unknown key is a question for the person and not a failure. The request
             // therefore carries the error in untrusted, leaves failure empty, and keeps the typed
             // password for the next attempt.
             ASSERT_TRUE(waitUntil([&] { return w.app.pendingServerConnect().has_value(); }));
             const ServerConnectRequest request = *w.app.pendingServerConnect();
             EXPECT_FALSE(request.failure.has_value());
             ASSERT_TRUE(request.untrusted.has_value());
             EXPECT_EQ(request.untrusted->kind(), RemoteError::Kind::untrustedHostKey);
             EXPECT_EQ(request.password, QStringLiteral("pw"));
             EXPECT_TRUE(ServerStore::shared().connections().isEmpty());
         }},
        {"a connection that ends without an answer opens the sheet", QStringLiteral("sftp://ann:pw@h/x"),
         [](Window &) {
             RemoteSessionRegistry::shared().setConnectScriptForTesting([](const RemoteConnection &, const QString &) {
                 // Started and finished without addResult(), the future counts as finished but
                 // holds no result. Whoever handles it has to notice that before reading one; the
                 // expected outcome is the sheet with a cancelled operation as its failure.
                 QPromise<Connected> dropped;
                 dropped.start();
                 dropped.finish();
                 return dropped.future();
             });
         },
         {}, true, 0, {},
         [&](Window &w) {
             ASSERT_TRUE(waitUntil([&] { return w.app.pendingServerConnect().has_value(); }));
             ASSERT_TRUE(w.app.pendingServerConnect()->failure);
             EXPECT_EQ(w.app.pendingServerConnect()->failure->code, QStringLiteral("WF-ERR-89"));
             EXPECT_EQ(w.app.pendingServerConnect()->failure->title, QStringLiteral("The operation was cancelled."));
             EXPECT_TRUE(ServerStore::shared().connections().isEmpty());
         }},
        {"a server with a user alone opens the sheet filled in", QStringLiteral("sftp://ann@h"), {}, {}, true, 0, {},
         [&](Window &w) {
             // No wait is needed: without a password nothing is tried first, and the request is
             // there as soon as the lookup is over. An address without a folder gets "/" as its
             // path.
             ASSERT_TRUE(w.app.pendingServerConnect());
             const ServerConnectRequest request = *w.app.pendingServerConnect();
             EXPECT_EQ(request.connection, parsed(QStringLiteral("sftp://ann@h")));
             EXPECT_EQ(request.connection.path, QStringLiteral("/"));
             EXPECT_EQ(request.password, QString());
             EXPECT_FALSE(request.failure);
             EXPECT_EQ(request.mode, ServerSheetMode::connect);
         }},
        {"http names a WebDAV server", QStringLiteral("HTTP://h/x"), {}, {}, true, 0, {},
         [&](Window &w) {
             // The scheme is matched without regard to case, and http is taken as a WebDAV address
             // instead of a web page. The folder is kept as typed.
             ASSERT_TRUE(w.app.pendingServerConnect());
             EXPECT_EQ(w.app.pendingServerConnect()->connection.scheme, RemoteScheme::webdav);
             EXPECT_EQ(w.app.pendingServerConnect()->connection.path, QStringLiteral("/x"));
         }},
        {"an open server already shown reloads", QStringLiteral("sftp://h/x"),
         [&](Window &w) {
             RemoteSessionRegistry::shared().openSessionForTesting(parsed(QStringLiteral("sftp://h/x")));
             w.pane.navigate(plainServer);
             // Read after navigate(), so that a change made by going to the server is not mistaken
             // for the reload that Return should cause.
             refreshes = w.pane.refreshToken();
         },
         plainServer, true, 0, {},
         [&](Window &w) {
             // The pane's URL is the same before and after, so the token is the one sign here that
             // the listing was asked for again.
             EXPECT_GT(w.pane.refreshToken(), refreshes);
             EXPECT_FALSE(w.app.pendingServerConnect());
         }},
        {"an open server shown elsewhere is navigated to", QStringLiteral("sftp://h/x"),
         [](Window &) { RemoteSessionRegistry::shared().openSessionForTesting(parsed(QStringLiteral("sftp://h/x"))); },
         plainServer, true, 0, {}, [](Window &w) { EXPECT_FALSE(w.app.pendingServerConnect()); }},
        {"the file scheme is no server", QStringLiteral("file:///srv"), {}, {}, false, 1,
         {}, [](Window &w) { EXPECT_FALSE(w.app.pendingServerConnect()); }},
        {"a chip runs its command, whatever was typed after it", QString(), chip(QStringLiteral(" /elsewhere")), {}, true, 0,
         {}, [&](Window &w) {
             // The chip's own command ran, in the pane's folder. " /elsewhere" changed neither the
             // command nor the working directory.
             expectGitRanHere();
             EXPECT_FALSE(w.bar.chippedCommand());
         }},
        {"a keyword left as text after its chip went runs",
         QString(),
         [](Window &w) {
             w.bar.draftChanged(QStringLiteral("git"));
             // Removing the chip puts its keyword back as plain text. Return then has to recognise
             // the command from the text alone, with the same result as in the row before.
             w.bar.removeChip();
         },
         {}, true, 0, {}, [&](Window &) { expectGitRanHere(); }},
        {"a bare name is looked up in the pane's folder, not the working directory", QStringLiteral("docs"),
         [&](Window &) { QDir::setCurrent(tree.path()); }, {}, false, 1, {},
         [&](Window &w) {
             // Put back before the ASSERT below, which would leave the lambda early and keep the
             // changed directory for the rows that follow.
             QDir::setCurrent(cwd);
             EXPECT_EQ(w.bar.draftPath(), QStringLiteral("docs")) << "the draft is kept";
             ASSERT_TRUE(w.bar.missingPlace());
             EXPECT_EQ(w.bar.missingPlace()->typed, QStringLiteral("docs"));
         }},
        {"an empty draft", QStringLiteral(""), {}, {}, false, 1},
        {"a draft of blanks", QStringLiteral("   "), {}, {}, false, 1},
        {"a phone by its name", QStringLiteral("Ann's phone"), phone, photos},
        {"a phone's photos in another case", QStringLiteral("ann's PHONE/Photos"), phone, photos},
        {"a phone's photos in lower case", QStringLiteral("Ann's phone/photos"), phone, photos},
        {"a phone's other section", QStringLiteral("Ann's phone/Other"), phone, {}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Before the window is made, so that the window does not start with devices, servers or
        // history from the previous row.
        clean();
        Window w(here);
        if (!c.draft.isNull())
            w.bar.setDraftPath(c.draft);
        if (c.prepare)
            c.prepare(w);
        // Read after prepare, which may have changed the field. This is the text that must still
        // be there if editing goes on.
        const QString draft = w.bar.draftPath();

        w.bar.submitDraft();
        // Paths are looked up on the pool.
        ASSERT_TRUE(waitUntil([&] { return !w.bar.lookingUp(); }));

        // Runs before the common expectations because the checks wait for late work. A server's
        // pane, for example, moves only after the connection is answered, and comparing its URL
        // earlier would see the old folder.
        if (c.check)
            c.check(w);
        EXPECT_EQ(w.pane.currentURL(), c.wentTo.isEmpty() ? platform::fileUrl(here) : c.wentTo);
        EXPECT_EQ(w.bar.editing(), !c.endsEditing);
        if (!c.endsEditing) {
            EXPECT_EQ(w.bar.draftPath(), draft) << "the draft is kept";
        }
        EXPECT_EQ(platform::beepCount(), c.beeps);
        EXPECT_EQ(TypedPathHistory::useCounts(), c.counts);
    }
}

// Holds the server's answer back to look at the time between Return and the connection, which the
// ready-made answers in the table above pass over too quickly to see.
TEST_F(AddressFieldSubmitTest, ATypedConnectionIsNotWaitedFor)
{
    QPromise<Connected> answer;
    answer.start();
    RemoteSessionRegistry::shared().setConnectScriptForTesting(
        [&](const RemoteConnection &, const QString &) { return answer.future(); });
    Window w(here);
    w.bar.setDraftPath(QStringLiteral("sftp://ann:pw@h/x"));

    // Called directly instead of through submit(), whose wait could let other work run. The
    // expectations below are about the moment Return has been handled.
    w.bar.submitDraft();
    EXPECT_FALSE(w.bar.editing()) << "editing ends at once";
    EXPECT_EQ(w.pane.currentURL(), platform::fileUrl(here)) << "the pane stays until the server answers";
    // Gives anything already queued a chance to run, so that a server saved before the answer
    // would show up in the next line.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ServerStore::shared().connections().isEmpty());

    // The result has to go in before finish(); a finished promise takes no more results and the
    // connection would look like one without an answer.
    answer.addResult(Connected());
    answer.finish();
    ASSERT_TRUE(waitUntil([&] { return w.pane.currentURL() == QUrl(QStringLiteral("sftp://ann@h/x")); }));
    ASSERT_TRUE(waitUntil([] { return ServerStore::shared().connections().size() == 1; }));
    // The user is part of the session's key: the address without a user finds nothing, the one
    // with ann finds the open session.
    EXPECT_TRUE(RemoteSessionRegistry::shared().sessionForKey(parsed(QStringLiteral("sftp://h/x")).sessionKey()) == nullptr)
        << "the session is the user's";
    EXPECT_TRUE(RemoteSessionRegistry::shared().sessionForKey(parsed(QStringLiteral("sftp://ann@h/x")).sessionKey()));
    EXPECT_EQ(ServerStore::shared().connections(), QList<RemoteConnection>{parsed(QStringLiteral("sftp://ann@h/x"))})
        << "it joins the saved servers";
}

TEST_F(AddressFieldSubmitTest, WithoutAKeyringATypedServerConnectsWithItsPasswordAndThePersonIsToldOnce)
{
    // The keyring refuses from here on while saving passwords is switched on, so each typed
    // password leads to a save that fails.
    secrets.store.setAvailable(false);
    ServerDefaults::shared().setStorePasswords(true);
    QStringList passwords;
    RemoteSessionRegistry::shared().setConnectScriptForTesting([&](const RemoteConnection &, const QString &password) {
        passwords << password;
        return QtFuture::makeReadyFuture(Connected());
    });
    int told = 0;
    // The context object of the connection below. It is declared after told and so destroyed
    // first, which ends the connection before the counter it refers to goes away.
    QObject receiver;
    QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &receiver, [&] {
        const auto &notice = IslandNoticeService::shared().notice();
        // The signal also reports other notices and the absence of one. The condition adds 1 for
        // the expected title and 0 otherwise.
        told += notice && notice->title == QStringLiteral("Server passwords aren’t saved");
    });

    for (const QString &typed : {QStringLiteral("sftp://ann:pw@h/x"), QStringLiteral("sftp://bob:other@k/y")}) {
        SCOPED_TRACE(typed.toStdString());
        Window w(here);
        ASSERT_TRUE(w.submit(typed));
        const QUrl shown = parsed(typed).url();
        ASSERT_TRUE(waitUntil([&] { return w.pane.currentURL() == shown; })) << "connected with the typed password";
        EXPECT_FALSE(w.app.pendingServerConnect());
        // A real wait in the first round only. In the second round the count is already 1 and this
        // passes at once, before a second notice could have come, which is why the count is
        // checked again after the loop.
        ASSERT_TRUE(waitUntil([&] { return told == 1; }));
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }
    // The script saw both typed passwords, in the order of typing, although neither could be
    // stored.
    EXPECT_EQ(passwords, (QStringList{QStringLiteral("pw"), QStringLiteral("other")}));
    ASSERT_TRUE(waitUntil([] { return ServerStore::shared().connections().size() == 2; }));
    // The keyring's calls and their answers keep their order: once a later save has been
    // answered, the typed servers' saves have been too.
    QFuture<bool> later = ServerPasswordStore::shared().save(QStringLiteral("x"), QStringLiteral("sftp://later@h:22"));
    ASSERT_TRUE(waitUntil([&] { return later.isFinished(); }));
    // The keyring is still unavailable, so this save fails too. It serves only as a marker for the
    // end of the earlier ones.
    EXPECT_FALSE(later.result());
    EXPECT_EQ(told, 1) << "once a run";
    EXPECT_EQ(secrets.store.count(), 0);
}

TEST_F(AddressFieldSubmitTest, RememberedRowsOpenFoldersAndServersOnly)
{
    const QString older = platform::canonicalPath(tree.dir(QStringLiteral("older")));
    const QString newer = platform::canonicalPath(tree.dir(QStringLiteral("newer")));
    const QString nowAFile = platform::canonicalPath(tree.dir(QStringLiteral("now-a-file")));
    const QString deleted = platform::canonicalPath(tree.dir(QStringLiteral("deleted")));

    // prepare takes no window here, unlike in the test above, because it changes the disk before
    // the window exists. An empty recent list stands for the order recorded before the click.
    struct Case {
        const char *name;
        QString text;
        std::function<void()> prepare;
        QUrl wentTo = {};        // empty: the pane stayed
        int beeps = 0;
        std::optional<QString> smbAddress = {}; // the server the connect sheet was asked for
        QStringList recent = {};                // the recent paths afterwards; empty: as before
    };
    // The order of the rows counts. The row for the older folder expects all four paths in the
    // history, so it has to come before the two rows that destroy a folder for good. Both
    // spellings of the share become the same smb address and end in the connect sheet.
    const Case cases[] = {
        {"a share written the Windows way", QStringLiteral("\\\\srv\\share"), {}, {}, 0, QStringLiteral("smb://srv/share")},
        {"a share written with slashes", QStringLiteral("//srv/share"), {}, {}, 0, QStringLiteral("smb://srv/share")},
        {"a folder still there moves to the front", older, {}, platform::fileUrl(older), 0, {}, {older, deleted, nowAFile, newer}},
        {"a folder since replaced by a file", nowAFile,
         [&] {
             // The same path now names a file. The history remembers text and not a kind, so what
             // the path is has to be found out when the row is opened.
             ASSERT_TRUE(QDir(nowAFile).removeRecursively());
             tree.file(QStringLiteral("now-a-file"), "x");
         },
         {}, 1},
        {"a deleted folder", deleted, [&] { ASSERT_TRUE(QDir(deleted).removeRecursively()); }, {}, 1},
        {"a scheme no server has is a path", QStringLiteral("gopher://h/x"), {}, {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        for (const QString &path : {older, newer, nowAFile, deleted}) {
            // Earlier rows have removed folders that are not made again, so the history is shorter
            // in the later ones: after the file row, now-a-file is no longer recorded.
            if (QFileInfo(path).isDir())
                TypedPathHistory::record(path);
        }
        // Newest first: deleted, now-a-file, newer, older.
        const QStringList before = TypedPathHistory::recentPaths();
        if (c.prepare)
            c.prepare();
        Window w(here);
        w.bar.setShowingHistory(true);

        // Nothing is waited for afterwards: the pane, the beep and the sheet's request are
        // expected to be settled when this call returns.
        w.bar.openHistoryPath(c.text);

        EXPECT_EQ(w.pane.currentURL(), c.wentTo.isEmpty() ? platform::fileUrl(here) : c.wentTo);
        EXPECT_EQ(platform::beepCount(), c.beeps);
        EXPECT_EQ(TypedPathHistory::recentPaths(), c.recent.isEmpty() ? before : c.recent);
        // The bar's own list must follow the shared history, including the move to the front.
        EXPECT_EQ(w.bar.typedPaths(), TypedPathHistory::recentPaths());
        if (c.smbAddress) {
            ASSERT_TRUE(w.app.pendingServerConnect());
            EXPECT_EQ(w.app.pendingServerConnect()->connection, parsed(*c.smbAddress));
        } else {
            EXPECT_FALSE(w.app.pendingServerConnect());
        }
        if (c.wentTo.isEmpty() && !c.smbAddress) {
            EXPECT_TRUE(w.bar.editing()) << "editing is the caller's";
            EXPECT_TRUE(w.bar.showingHistory()) << "so is the panel";
        }
    }
}

TEST_F(AddressFieldSubmitTest, PlacesOnANetworkMountAreJudgedWithoutReadingThem)
{
    const QString share = platform::canonicalPath(tree.dir(QStringLiteral("share")));
    // The folder lies on the local disk; it is this one mount line, naming it as an nfs4 mount
    // point, that makes it count as a network place. Neither path tried below is created, so an
    // outcome that depended on reading the disk would differ from the expected one.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "40 1 0:40 / " + share.toUtf8() + " rw - nfs4 nas:/export rw\n"));
    MountTable::setShared(&table);
    struct Case {
        const char *name;
        QString typed;
        QUrl wentTo;
    };
    const QString missing = share + QStringLiteral("/not/on/disk");
    const QString archive = share + QStringLiteral("/backup.zip");
    const Case cases[] = {
        // Nothing is there: a status read would have found nothing and beeped.
        {"a folder that only the share could tell", missing, platform::fileUrl(missing)},
        // Read, its missing file would have let the walk up reach the share's folder: no archive.
        {"an archive by its name alone", archive, ArchiveBrowser::entryURL(platform::fileUrl(archive), QString())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        {
            // The window has a scope of its own, so it is gone before the pools are drained and
            // before the next row cleans up.
            Window w(here);
            ASSERT_TRUE(w.submit(c.typed));
            EXPECT_EQ(w.pane.currentURL(), c.wentTo);
            EXPECT_FALSE(w.bar.editing());
            EXPECT_EQ(platform::beepCount(), 0);
        }
        // Drained while the table still exists. Lookups on the pool may ask it, and after the loop
        // the shared pointer is cleared before the local table is destroyed.
        drainPools();
    }
    MountTable::setShared(nullptr);
}

/// A folder made under `parent` whose name is `name`'s bytes, taken as they are (not UTF-8).
QString rawFolder(const QString &parent, const QByteArray &name)
{
    // Made with mkdir() on raw bytes, because Qt's folder functions take a QString and could not
    // be given these bytes directly. The path returned is the program's own form of the name, and
    // it has to convert back to the same bytes: "inner" is made by passing such a path in again as
    // the parent.
    const QByteArray bytes = platform::nativePath(parent).value() + '/' + name;
    EXPECT_EQ(::mkdir(bytes.constData(), 0700), 0) << name.toHex().toStdString();
    return platform::pathFromNative(bytes);
}

TEST_F(AddressFieldSubmitTest, TypedPathsOpenTheirFolderOrSayWhatIsMissing)
{
    tree.dir(QStringLiteral("here/Projects/Alpha"));
    const QString projects = platform::canonicalPath(tree(QStringLiteral("here/Projects")));
    const QString notes = platform::canonicalPath(tree.file(QStringLiteral("here/notes.txt"), "n"));
    const QString cafe = rawFolder(here, "caf\xe9");
    const QString cafeInner = rawFolder(cafe, "inner");
    // Two names that differ in their last byte. Neither byte is valid UTF-8 there, so both are
    // shown as "dup" with the same replacement character, and the shown text cannot tell which one
    // is meant.
    rawFolder(here, "dup\xe8");
    rawFolder(here, "dup\xe9");
    const QString shownCafe = platform::displayText(platform::lastPathComponent(cafe));
    // The rows below type the shown form. If it were something else they would test another case,
    // so this is made certain first.
    ASSERT_EQ(shownCafe, QStringLiteral("caf\uFFFD"));

    struct Case {
        const char *name;
        QString typed;
        QString wentTo = {};                              // empty: the pane stayed
        // Without a value, no notice is expected. An empty string expects a notice that offers no
        // folder, as for "Projekts", whose nearest folder is the one already shown.
        // "Projects/Beta/Gamma" offers Projects: Gamma and Beta are missing, and Projects is the
        // first folder found on the way up.
        std::optional<QString> missing = std::nullopt;    // the notice's nearest folder
        std::optional<QString> opened = std::nullopt;     // a file handed to its application
    };
    const Case cases[] = {
        {"a name in the shown folder", QStringLiteral("Projects"), projects},
        {"a relative path with a trailing slash", QStringLiteral("Projects/Alpha/"), projects + QStringLiteral("/Alpha")},
        {"dot-dot inside a relative path", QStringLiteral("Projects/Alpha/.."), projects},
        {"the home folder", QStringLiteral("~"), platform::canonicalPath(platform::homeFolderPath())},
        {"the folder above", QStringLiteral(".."), platform::canonicalPath(tree.path())},
        {"a name that is not there", QStringLiteral("Projekts"), {}, QString()},
        {"a path whose end is not there", QStringLiteral("Projects/Beta/Gamma"), {}, projects},
        {"an absolute path nowhere", QStringLiteral("/nowhere-at-all/x"), {}, QStringLiteral("/")},
        {"a file opens in its application", QStringLiteral("notes.txt"), {}, std::nullopt, notes},
        {"a name with a byte that is not UTF-8, typed as shown", shownCafe, cafe},
        {"below such a name", shownCafe + QStringLiteral("/inner"), cafeInner},
        {"two names shown alike are no match", QStringLiteral("dup\uFFFD"), {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clean();
        Window w(here);
        ASSERT_TRUE(w.submit(c.typed));

        EXPECT_EQ(w.pane.currentURL(), platform::fileUrl(c.wentTo.isEmpty() ? here : c.wentTo));
        // Editing goes on only if neither a folder was shown nor a file handed to its application.
        EXPECT_EQ(w.bar.editing(), c.wentTo.isEmpty() && !c.opened);
        if (c.missing) {
            ASSERT_TRUE(w.bar.missingPlace());
            EXPECT_EQ(w.bar.missingPlace()->typed, c.typed);
            EXPECT_EQ(w.bar.missingPlace()->nearestFolder, *c.missing) << "the shown folder is no offer";
            EXPECT_EQ(w.bar.draftPath(), c.typed) << "the draft is kept";
            EXPECT_EQ(platform::beepCount(), 1);
        } else {
            EXPECT_FALSE(w.bar.missingPlace());
            EXPECT_EQ(platform::beepCount(), 0);
        }
        if (c.opened) {
            ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
            EXPECT_EQ(opened, QList<QUrl>{platform::fileUrl(*c.opened)});
        }
        if (!c.wentTo.isEmpty()) {
            // What is remembered is the resolved path and not the typed text: "Projects/Alpha/.."
            // is stored as the absolute path of Projects. value(0) gives an empty string for an
            // empty history, so the comparison fails without a crash.
            EXPECT_EQ(TypedPathHistory::recentPaths().value(0), c.wentTo) << "the path found is remembered";
        }
    }
}

TEST_F(AddressFieldSubmitTest, AnEditWhileLookingUpDropsTheLookup)
{
    tree.dir(QStringLiteral("here/Projects"));
    Window w(here);
    w.bar.setDraftPath(QStringLiteral("Projects"));
    // Not waited for, so that the next edit falls between the question and its answer.
    w.bar.submitDraft();
    // Typed on before the answer came: the answer is for a draft that is gone.
    w.bar.draftChanged(QStringLiteral("Projectsx"));
    EXPECT_FALSE(w.bar.lookingUp());
    // The lookup is allowed to end and its answer to be delivered. Without these two steps the
    // expectations below would hold simply because nothing had arrived yet. The folder exists, so
    // an answer that was still accepted would move the pane.
    drainPools();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.pane.currentURL(), platform::fileUrl(here));
    EXPECT_TRUE(w.bar.editing());
    EXPECT_FALSE(w.bar.missingPlace());
}

} // namespace
} // namespace wf::test
