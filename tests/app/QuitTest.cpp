// The one quit path: the wait for edited server files, its notice and alerts, the last window,
// and what runs at exit.

#include "DelegateFixture.h"
#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"

#include "platform/AlertService.h"
#include "platform/Paths.h"
#include "remote/RemoteEditService.h"
#include "remote/FileSaveWatcher.h"
#include "remote/RemoteSessionRegistry.h"
#include "search/SearchIndex.h"
#include "support/ChildTest.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "ui/IslandNoticeService.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspacesService.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QMessageBox>

#include <condition_variable>
#include <mutex>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr int kStay = 0;
constexpr int kQuitAnyway = 1;
constexpr int kLeaveOpen = -1; ///< the person does not answer

/// An alert the test's presenter holds until the test answers it.
struct HeldAlert {
    platform::Alert alert;
    platform::AlertService::Reply reply;
    bool answered = false;
};

bool isQuitNotice(const IslandNoticeService::Notice &notice)
{
    return notice.title.startsWith(QStringLiteral("Saving "));
}

class QuitTest : public DelegateTest
{
protected:
    TempTree tree;
    QList<HeldAlert> alerts;
    QStringList notices;                ///< titles shown, in order
    std::optional<milliseconds> quitAt; ///< since the first request
    int quits = 0;
    std::chrono::nanoseconds start{};

    std::shared_ptr<FakeServer> server;

    /// A fresh server, signed in, whose uploads take `upload` on the test's clock.
    void newServer(milliseconds upload = {})
    {
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        server = std::make_shared<FakeServer>();
        server->clock = clock;
        if (upload > milliseconds::zero())
            server->delays.insert(QStringLiteral("upload"), upload);
        const RemoteConnection connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        RemoteSessionRegistry::shared().adopt(server->signIn(), connection.sessionKey(),
                                              RemoteSessionRegistry::Opened{connection, QStringLiteral("pw")});
    }
    /// A server file opened for editing and saved once, so that its change is not on the
    /// server yet; its uploads fail when `fails`.
    void editedFile(const QString &name, bool fails = false)
    {
        const QString path = u'/' + name;
        server->addFile(path, "as downloaded");
        FileItem item;
        item.url = QUrl(server->url(path));
        item.name = name;
        ASSERT_TRUE(finish(RemoteEditService::shared().open(item, {})).has_value());
        std::shared_ptr<RemoteEditService::Edit> edit;
        for (const std::shared_ptr<RemoteEditService::Edit> &known : RemoteEditService::shared().edits()) {
            if (known->name() == name)
                edit = known;
        }
        ASSERT_TRUE(edit);
        if (fails)
            server->failNext(QStringLiteral("upload"), QStringLiteral("/.") + name + QStringLiteral(".wrenfold-upload-") + edit->token,
                             RemoteError::sftpStatus(4, QStringLiteral("Failure")), 100);
        QFile copy(edit->local.toLocalFile());
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write("edited");
        copy.close();
        // Heard, and then no longer watched: the quit alone uploads, as if the quiet time after
        // the save had not ended yet.
        ASSERT_TRUE(waitUntil([&] { return edit->settle.has_value(); }, 30000));
        edit->watcher->stop();
        edit->settle->cancel();
        edit->settle.reset();
    }
    /// The files whose uploads started, in order.
    QStringList uploadsStarted() const
    {
        QStringList names;
        for (const QString &call : server->calls) {
            if (!call.startsWith(QStringLiteral("upload /.")))
                continue;
            const QString name = call.mid(QStringLiteral("upload /.").size());
            names << name.left(name.indexOf(QStringLiteral(".wrenfold-upload-")));
        }
        return names;
    }

    void SetUp() override
    {
        DelegateTest::SetUp();
        RemoteEditService::shared().resetForTesting();
        RemoteEditService::shared().setTimeSourceForTesting(clock);
        newServer();
        IslandNoticeService::shared().dismissNotice();
        platform::AlertService::shared().setTestAnswerer({});
        platform::AlertService::shared().setPresenter([this](const platform::Alert &alert, platform::AlertService::Reply reply) {
            alerts << HeldAlert{alert, std::move(reply)};
        });
        platform::AlertService::shared().clearShown();
        QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &noticeWatch, [this] {
            // The app shell's own notices; the edits post theirs too.
            if (const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
                notice && isQuitNotice(*notice))
                notices << notice->title;
        });
        prepareDelegate();
    }
    void TearDown() override
    {
        QObject::disconnect(&IslandNoticeService::shared(), nullptr, &noticeWatch, nullptr);
        IslandNoticeService::shared().dismissNotice();
        platform::AlertService::shared().setPresenter({});
        RemoteEditService::shared().resetForTesting();
        RemoteEditService::shared().setTimeSourceForTesting(nullptr);
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        DelegateTest::TearDown();
    }

    /// A 0.2 s wait in 20 steps, and a terminate that records when it came.
    void prepareDelegate()
    {
        AppDelegate::QuitTiming timing;
        timing.step = 10ms;
        timing.steps = 20;
        delegate().setQuitTimingForTesting(timing);
        delegate().setTerminateActionForTesting([this] {
            ++quits;
            quitAt = std::chrono::duration_cast<milliseconds>(clock->now() - start);
        });
    }

    void resetCase()
    {
        delegate().resetForTesting();
        delegate().setTimeSourceForTesting(clock);
        prepareDelegate();
        RemoteEditService::shared().resetForTesting();
        IslandNoticeService::shared().dismissNotice();
        alerts.clear();
        notices.clear();
        quitAt.reset();
        quits = 0;
        platform::RecordedCalls::takeForTesting();
    }

    /// Closes `window` and waits until the app has looked at the windows left, which it does
    /// a turn or two after the close.
    void closeAndSettle(QWidget *window)
    {
        const int checks = delegate().lastWindowChecksForTesting();
        window->close();
        EXPECT_TRUE(waitUntil([&] { return delegate().lastWindowChecksForTesting() > checks; }));
    }

    QObject noticeWatch;
};

TEST_F(QuitTest, TheWaitForUploadsQuitsRefusesOrAsksAsTheUploadsGo)
{
    WrenfoldWindow *window = openWindow(platform::fileUrl(tree.path()));
    struct EditSpec {
        QString name;
        milliseconds duration;
        bool fails = false;
    };
    struct Case {
        const char *name;
        QList<EditSpec> edits;
        QList<int> answers;                ///< per alert, in order
        std::optional<int> againAtMs;      ///< a second quit request
        std::optional<int> quitAtMs;       ///< none: the app stays
        QStringList alertTitles;
        QStringList noticeTitles;
        bool noticeLeft;                   ///< the notice is still shown at the end
        QStringList uploads;               ///< uploads started, in order
    };
    const QString still = QStringLiteral("“report.txt” is still being saved to the server");
    const QString failed = QStringLiteral("“report.txt” was not saved to the server");
    const QString saving = QStringLiteral("Saving “report.txt” to the server before quitting…");
    const QString up = QStringLiteral("report.txt");
    const Case cases[] = {
        {"nothing pending", {}, {}, {}, 0, {}, {}, false, {}},
        {"uploads done at 30 % of the wait", {{"report.txt", 60ms}}, {}, {}, 60, {}, {saving}, false, {up}},
        {"still running at the end, Quit Anyway", {{"a.txt", 1000ms}, {"b.txt", 1000ms}}, {kQuitAnyway}, {}, 200,
         {QStringLiteral("2 files are still being saved to the server")},
         {QStringLiteral("Saving 2 files to the server before quitting…")}, true, {"a.txt"}},
        {"Keep Waiting, still running, the alert again", {{"report.txt", 1000ms}}, {kStay, kQuitAnyway}, {}, 400,
         {still, still}, {saving}, true, {up}},
        {"finished while the alert is shown", {{"report.txt", 250ms}}, {kLeaveOpen}, {}, 250, {still}, {saving}, false, {up}},
        // A state whose upload failed is set aside: the later quit does not send it again on
        // its own (Try Again does), and says at once that it was not saved.
        {"failed, Don’t Quit, then a later quit asks again", {{"report.txt", 50ms, true}}, {kStay, kStay}, 300, {},
         {failed, failed}, {saving, saving}, false, {up}},
        {"a second request during the wait", {{"report.txt", 100ms}}, {}, 50, 100, {}, {saving}, false, {up}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCase();
        newServer(c.edits.isEmpty() ? milliseconds::zero() : c.edits.first().duration);
        for (const EditSpec &edit : c.edits)
            editedFile(edit.name, edit.fails);
        start = clock->now();
        delegate().requestQuit();
        platform::ManualTimeSource::deliverQueuedCalls();
        qsizetype answered = 0;
        for (int ms = 1; ms <= 1500 && !quitAt; ++ms) {
            clock->advanceTo(start + milliseconds(ms));
            // The server answers on later turns of the event loop: each chain of answers
            // lands within the millisecond.
            for (int turn = 0; turn < 30; ++turn)
                platform::ManualTimeSource::deliverQueuedCalls();
            if (c.againAtMs == ms)
                delegate().requestQuit();
            for (HeldAlert &held : alerts) {
                if (held.answered || answered >= c.answers.size())
                    continue;
                held.answered = true;
                if (const int answer = c.answers.at(answered++); answer != kLeaveOpen)
                    held.reply(answer);
            }
        }
        clock->advanceBy(2s); // nothing more happens after the end
        // The wait looks every 10 ms: an upload that ends just after a look is seen at the next.
        if (c.quitAtMs) {
            ASSERT_TRUE(quitAt);
            EXPECT_GE(*quitAt, milliseconds(*c.quitAtMs));
            EXPECT_LE(*quitAt, milliseconds(*c.quitAtMs) + 10ms);
        } else {
            EXPECT_FALSE(quitAt);
        }
        EXPECT_LE(quits, 1);
        QStringList titles;
        for (const HeldAlert &held : std::as_const(alerts)) {
            titles << held.alert.title;
            EXPECT_EQ(held.alert.style, platform::Alert::Style::Warning);
            EXPECT_EQ(held.alert.buttons.value(1), QStringLiteral("Quit Anyway"));
            EXPECT_EQ(held.alert.window.data(), window->windowHandle()) << "on the browser window";
            EXPECT_FALSE(platform::AlertService::shared().isOpen(held.alert.id)) << "no alert is left up";
        }
        EXPECT_EQ(titles, c.alertTitles);
        EXPECT_EQ(notices, c.noticeTitles);
        const std::optional<IslandNoticeService::Notice> &left = IslandNoticeService::shared().notice();
        // The quit's notice, or an edit's own progress notice in its place.
        EXPECT_EQ(left && (isQuitNotice(*left) || left->title.startsWith(QStringLiteral("Uploading "))), c.noticeLeft);
        EXPECT_EQ(uploadsStarted(), c.uploads) << "a cancelled upload task starts no other upload";
        EXPECT_EQ(delegate().uploadsBeforeQuit.has_value(), false) << "the wait is over";
        EXPECT_EQ(delegate().quitApproved, c.quitAtMs && !c.edits.isEmpty());
    }
}

TEST_F(QuitTest, TheAlertThatClosesItselfAnswersTheAbortResponse)
{
    openWindow(platform::fileUrl(tree.path()));
    newServer(250ms);
    editedFile(QStringLiteral("report.txt"));
    std::optional<int> answer;
    // Seen from the service: the alert is answered by the abort, not by a button.
    QObject::connect(&platform::AlertService::shared(), &platform::AlertService::aborted, &noticeWatch, [&](quint64 id) {
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(id, alerts.first().alert.id);
        answer = platform::AlertService::kAbortResponse;
    });
    start = clock->now();
    delegate().requestQuit();
    clock->advanceTo(start + 240ms);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(platform::AlertService::shared().isOpen(alerts.first().alert.id));
    clock->advanceTo(start + 250ms);
    for (int turn = 0; turn < 30; ++turn)
        platform::ManualTimeSource::deliverQueuedCalls(); // the server's last answers
    EXPECT_EQ(answer, platform::AlertService::kAbortResponse);
    alerts.first().reply(kQuitAnyway); // a click that comes after the abort counts for nothing
    platform::ManualTimeSource::deliverQueuedCalls();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(quitAt, milliseconds(250));
    QObject::disconnect(&platform::AlertService::shared(), nullptr, &noticeWatch, nullptr);
}

TEST(QuitTexts, OneNameInQuotesSeveralAsACount)
{
    const QStringList one{QStringLiteral("report.txt")};
    const QStringList three{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    EXPECT_EQ(AppDelegate::quitNoticeTitle(one), QStringLiteral("Saving “report.txt” to the server before quitting…"));
    EXPECT_EQ(AppDelegate::quitNoticeTitle(three), QStringLiteral("Saving 3 files to the server before quitting…"));
    EXPECT_EQ(AppDelegate::stillUploadingMessage(one), QStringLiteral("“report.txt” is still being saved to the server"));
    EXPECT_EQ(AppDelegate::stillUploadingMessage(three), QStringLiteral("3 files are still being saved to the server"));
    EXPECT_EQ(AppDelegate::unsentFilesMessage(one), QStringLiteral("“report.txt” was not saved to the server"));
    EXPECT_EQ(AppDelegate::unsentFilesMessage(three), QStringLiteral("3 files were not saved to the server"));
}

TEST_F(QuitTest, TheLastWindowThatCountsQuitsUnlessTheAppStaysWithoutWindows)
{
    struct Case {
        const char *name;
        bool keepsRunning;
        bool second;   ///< another browser window stays open
        bool switcher; ///< the switcher panel is shown
        int quits;
    };
    const Case cases[] = {
        {"the only window", false, false, false, 1},
        {"the only window, the status-area item shown", true, false, false, 0},
        {"one of two windows", false, true, false, 0},
        {"the only window, the switcher shown", false, false, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCase();
        delegate().setQuitsAfterLastWindow(true);
        delegate().statusItemShown = c.keepsRunning;
        WrenfoldWindow *window = openWindow(platform::fileUrl(tree.path()));
        if (c.second)
            openWindow(platform::fileUrl(tree.path()));
        QPointer<QWidget> switcher = c.switcher ? WindowOpener::openSwitcher() : nullptr;
        closeAndSettle(window);
        EXPECT_EQ(quits, c.quits);
        delete switcher.data();
        closeWindows();
    }
}

TEST_F(QuitTest, TheSettingsWindowCountsAsAWindow)
{
    delegate().setQuitsAfterLastWindow(true);
    WrenfoldWindow *window = openWindow(platform::fileUrl(tree.path()));
    QPointer<QWidget> settings = WindowOpener::openSettings();
    closeAndSettle(window);
    EXPECT_EQ(quits, 0) << "the settings window is still shown";
    settings->close();
    EXPECT_TRUE(waitUntil([&] { return quits == 1; }));
}

/// An index store whose stop() waits until the test lets it go.
class HeldIndexStore : public IndexStore
{
public:
    explicit HeldIndexStore(bool holds) : m_holds(holds) { }
    void stop() override
    {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return !m_holds; });
        m_stopped = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holds = false;
        }
        m_released.notify_all();
    }
    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_holds;
    bool m_stopped = false;
};

TEST_F(QuitTest, AtExitFollowingWorkspacesAreWrittenBackAndTheIndexGetsItsTime)
{
    WorkspacesService::shared().removeAllForTesting();
    const auto workspace = [](const char *id, bool autoSync) {
        WorkspacesService::Workspace made;
        made.id = QString::fromLatin1(id);
        made.color = WorkspaceColor::none;
        made.autoSync = autoSync;
        return made;
    };
    WorkspacesService::shared().addForTesting(workspace("follows", true));
    WorkspacesService::shared().addForTesting(workspace("fixed", false));
    WrenfoldWindow *following = openWindow(platform::fileUrl(tree.path()));
    WrenfoldWindow *fixed = openWindow(platform::fileUrl(tree.path()));
    openWindow(platform::fileUrl(tree.path())); // no workspace
    following->appState()->setActiveWorkspaceID(QStringLiteral("follows"));
    fixed->appState()->setActiveWorkspaceID(QStringLiteral("fixed"));
    auto *pendingSync = new QTimer(following->appState());
    following->appState()->workspaceSyncTask = pendingSync;
    pendingSync->start(60000);

    struct Case {
        const char *name;
        bool holds;
        bool stoppedOnReturn;
    };
    const Case cases[] = {
        {"an index that stops in time is waited for", false, true},
        {"an index that does not is abandoned", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *id : {"follows", "fixed"}) {
            WorkspacesService::Workspace unsynced = *WorkspacesService::shared().workspace(QLatin1String(id));
            unsynced.urls.clear();
            unsynced.savedAt.reset();
            WorkspacesService::shared().replace(unsynced);
        }
        AppDelegate::QuitTiming timing;
        timing.indexStopCap = 100ms;
        delegate().setQuitTimingForTesting(timing);
        auto store = std::make_shared<HeldIndexStore>(c.holds);
        const std::weak_ptr<HeldIndexStore> watched = store;
        SearchIndex::shared().setStoreForTesting(store);
        store.reset();

        delegate().willTerminate();

        const WorkspacesService::Workspace follows = *WorkspacesService::shared().workspace(QStringLiteral("follows"));
        EXPECT_EQ(follows.urls, QStringList{savedLocationString(platform::fileUrl(tree.path()))}) << "written back";
        EXPECT_TRUE(follows.savedAt);
        const WorkspacesService::Workspace kept = *WorkspacesService::shared().workspace(QStringLiteral("fixed"));
        EXPECT_TRUE(kept.urls.isEmpty() && !kept.savedAt) << "a workspace that does not sync by itself stays";
        EXPECT_FALSE(pendingSync->isActive()) << "the pending sync is cancelled";
        SearchIndex::shared().setStoreForTesting(nullptr);
        std::shared_ptr<HeldIndexStore> still = watched.lock();
        ASSERT_TRUE(still || c.stoppedOnReturn) << "an abandoned stop keeps what it works on";
        if (still) {
            EXPECT_EQ(still->stopped(), c.stoppedOnReturn);
            still->release();
            EXPECT_TRUE(waitUntil([&] { return still->stopped(); }));
            still.reset();
        }
        EXPECT_TRUE(waitUntil([&] { return watched.expired(); })) << "the worker lets go once done";
    }
    WorkspacesService::shared().removeAllForTesting();
}


TEST_F(QuitTest, AtExitTheHistorysWritesGetTheirTimeAndWhatIsLeftWaitsInTheJournal)
{
    ActivityLog::clearEntries();
    ActivityStore &store = ActivityLog::shared().store();
    AppDelegate::QuitTiming timing;
    timing.activityWriteCap = 100ms;
    delegate().setQuitTimingForTesting(timing);

    // A writer that never gets to the save: quit does not wait for it.
    store.setWriterHeldForTesting(true);
    ActivityItem item;
    item.name = QStringLiteral("kept.txt");
    ActivityEntry entry;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = ActivityKind::newFile;
    entry.items = {item};
    const ActivityEntry recorded = ActivityLog::record(entry);
    delegate().willTerminate();
    ASSERT_FALSE(store.pendingJournalPath().isEmpty());
    QFile journal(store.pendingJournalPath());
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().contains(QByteArray::number(recorded.id))) << "the unwritten save waits for the next start";

    store.setWriterHeldForTesting(false);
    EXPECT_EQ(ActivityLog::entries().size(), 1);
}

// Run by the test below, in a process of its own: the index never stops.
TEST(QuitChild, DISABLED_AnAbandonedIndexStopLetsTheProcessEnd)
{
    auto store = std::make_shared<HeldIndexStore>(true);
    SearchIndex::shared().setStoreForTesting(store);
    AppDelegate::QuitTiming timing;
    timing.indexStopCap = 100ms;
    AppDelegate::shared().setQuitTimingForTesting(timing);
    AppDelegate::shared().willTerminate();
    EXPECT_FALSE(store->stopped());
    // The process ends here with the stop still blocked on its worker.
}

TEST(QuitExit, AnAbandonedIndexStopStillEndsWithStatusZero)
{
    expectChildTestPasses(QStringLiteral("QuitChild.*"));
}

TEST(AlertAbort, TheDialogOfAnAlertEndedFromCodeClosesAndAnswersTheAbortResponse)
{
    AppMain::configure(*qApp);
    QWidget window;
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isVisible(); }));
    std::optional<int> reply;
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.title = QStringLiteral("“report.txt” is still being saved to the server");
    alert.buttons = {QStringLiteral("Keep Waiting"), QStringLiteral("Quit Anyway")};
    alert.window = window.windowHandle(); // a window names its widget
    platform::AlertService &alerts = platform::AlertService::shared();
    const quint64 id = alerts.show(alert, &window, [&](int button) { reply = button; });
    QMessageBox *box = nullptr;
    ASSERT_TRUE(waitUntil([&] { box = window.findChild<QMessageBox *>(); return box && box->isVisible(); }));
    const QPointer<QMessageBox> shown = box;
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(alerts.isOpen(id));
    alerts.abort(id);
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply, platform::AlertService::kAbortResponse);
    EXPECT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); })) << "the dialog is gone";
    EXPECT_FALSE(alerts.isOpen(id));
    alerts.abort(id); // an alert already answered: nothing
    QCoreApplication::processEvents();
    EXPECT_EQ(reply, platform::AlertService::kAbortResponse);
}

TEST_F(DelegateTest, ReopenBringsShownWindowsForwardElseOpensOneAndNewWindowAlwaysOpensOne)
{
    TempTree tree;
    int made = 0;
    delegate().setWindowFactory([&] { ++made; });
    QList<std::optional<QUrl>> opened;
    const auto recordOpened = [&] {
        WindowOpenerBridge::shared().setOpenWindow([&](std::optional<QUrl> folder) { opened << folder; });
    };

    // Before any browser window: the reopen is left to the platform, which has none here.
    EXPECT_FALSE(delegate().hasVisibleWindows());
    EXPECT_TRUE(delegate().shouldHandleReopen(false));
    delegate().reopen();
    EXPECT_EQ(made, 1) << "the window factory stands in for the platform";
    delegate().newWindowFromDock();
    EXPECT_EQ(made, 1) << "New Window before any window only activates";

    WrenfoldWindow *window = openWindow(platform::fileUrl(tree.path()));
    recordOpened();
    struct Case {
        const char *name;
        bool shown;
        std::function<void()> act;
        qsizetype opens;
    };
    const Case cases[] = {
        {"reopen with a window shown", true, [] { delegate().reopen(); }, 0},
        {"reopen with the window hidden", false, [] { delegate().reopen(); }, 1},
        {"New Window with a window shown", true, [] { delegate().newWindowFromDock(); }, 1},
        {"a start with --new-window", true, [] {
             OpenRequest request;
             request.arguments = {QStringLiteral("--new-window")};
             delegate().deliver(request);
         }, 1},
        {"a start with nothing to show", true, [] { delegate().deliver(OpenRequest()); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        window->setVisible(c.shown);
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate().hasVisibleWindows(), c.shown);
        c.act();
        EXPECT_EQ(opened.size(), c.opens);
        for (const std::optional<QUrl> &folder : std::as_const(opened))
            EXPECT_EQ(folder, std::nullopt) << "at the start folder";
        EXPECT_EQ(window->isVisible(), c.shown) << "a reopen shows no hidden window";
    }
    EXPECT_EQ(made, 1) << "with the bridge, windows open through it";
}

} // namespace
} // namespace wf::test
