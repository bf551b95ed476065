/*
 * Exercises a service that holds at most one notice and one prompt, on an event loop the tests
 * turn themselves. A notice is shown, replaced, dismissed by id or timed out, and free functions
 * decide which windows show it and when a change of folder removes it. A prompt is built by a
 * coroutine that calls ask and sleeps until a handler, a replacement or the service's end answers
 * it. Clearing the prompt happens at once while the asker resumes on a later turn, which is why
 * the tests wait for answers but check the prompt directly.
 */
#include "app/AppState.h"
#include "app/IslandNoticeVisibility.h"
#include "browser/BrowserState.h"
#include "browser/IslandNotices.h"
#include "platform/Paths.h"
#include "ui/IslandNoticeService.h"
#include "window/PaneSlot.h"

#include "support/TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wf::test {
namespace {

using Notice = IslandNoticeService::Notice;
using Prompt = IslandNoticeService::Prompt;

// Each notice gets its own id, so dismissing by id can tell two with equal titles apart. Without
// seconds it has no timer and stays until replaced or dismissed; 0 is a real delay, not the same
// as none.
Notice notice(const QString &title, std::optional<double> seconds = std::nullopt)
{
    Notice made;
    made.id = QUuid::createUuid();
    made.symbol = QStringLiteral("sdcard");
    made.title = title;
    made.autoDismiss = seconds;
    return made;
}

/// What the service showed, change by change: a title, or "-" when the notice went.
struct NoticeLog {
    // The lambda captures this, so a log must stay where it was built. The context object ends the
    // connection with the log, which is declared after its service in the test that uses it and so
    // goes first.
    explicit NoticeLog(IslandNoticeService &service)
    {
        QObject::connect(&service, &IslandNoticeService::noticeChanged, &context, [this, &service] {
            events << (service.notice() ? service.notice()->title : QStringLiteral("-"));
        });
    }
    QObject context;
    QStringList events;
};

/// Lets the event loop run for `ms`.
void spin(int ms)
{
    // processEvents returns early when nothing is pending, so the loop polls until the time has
    // passed. It waits at least ms milliseconds and can overrun when a handler is slow.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(IslandNoticeService, NoticesAndTheirTimers)
{
    struct Case {
        const char *name;
        std::function<void(IslandNoticeService &)> script;
        QStringList events;
        std::optional<QString> shownAtEnd;
    };
    const Case cases[] = {
        {"B replaces A and A's timer no longer fires",
         [](IslandNoticeService &s) {
             // The 200 ms spin is four times A's delay, so a timer left running from A would have
             // fired and its removal would stand in the log as "-".
             s.show(notice(QStringLiteral("A"), 0.05));
             s.show(notice(QStringLiteral("B")));
             spin(200);
         },
         {QStringLiteral("A"), QStringLiteral("B")},
         QStringLiteral("B")},
        {"B stays for its own time, not A's",
         [](IslandNoticeService &s) {
             s.show(notice(QStringLiteral("A"), 0.05));
             s.show(notice(QStringLiteral("B"), 0.3));
             spin(150);
             EXPECT_TRUE(s.notice()) << "A's 50 ms have passed, B's 300 have not";
             QSignalSpy gone(&s, &IslandNoticeService::noticeChanged);
             EXPECT_TRUE(gone.wait(2000));
         },
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("-")},
         std::nullopt},
        {"dismissing A's id while B shows leaves B and B's timer alone",
         [](IslandNoticeService &s) {
             const Notice a = notice(QStringLiteral("A"), 0.05);
             s.show(a);
             s.show(notice(QStringLiteral("B"), 0.1));
             s.dismissNotice(a.id);
             EXPECT_TRUE(s.notice());
             QSignalSpy gone(&s, &IslandNoticeService::noticeChanged);
             EXPECT_TRUE(gone.wait(2000)) << "B's own timer still runs";
         },
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("-")},
         std::nullopt},
        {"dismissing B's id removes it and stops its timer",
         [](IslandNoticeService &s) {
             const Notice b = notice(QStringLiteral("B"), 0.05);
             s.show(b);
             s.dismissNotice(b.id);
             spin(150);
         },
         {QStringLiteral("B"), QStringLiteral("-")},
         std::nullopt},
        {"dismissing without an id with nothing shown does nothing",
         [](IslandNoticeService &s) { s.dismissNotice(); },
         {},
         std::nullopt},
        {"a late timer never removes a newer notice shown under the same service",
         [](IslandNoticeService &s) {
             s.show(notice(QStringLiteral("A"), 0.05));
             // With no id, whatever is showing goes. A's timer would still be due at 50 ms, well
             // inside the spin, when C is up.
             s.dismissNotice();
             s.show(notice(QStringLiteral("C")));
             spin(150);
         },
         {QStringLiteral("A"), QStringLiteral("-"), QStringLiteral("C")},
         QStringLiteral("C")},
        {"autoDismiss 0 goes on the next turn of the event loop",
         [](IslandNoticeService &s) {
             // No event loop runs between show and the next line, so even a zero delay cannot have
             // removed the notice yet.
             s.show(notice(QStringLiteral("Z"), 0));
             EXPECT_TRUE(s.notice()) << "still shown until the loop turns";
             QSignalSpy gone(&s, &IslandNoticeService::noticeChanged);
             EXPECT_TRUE(gone.wait(1000));
         },
         {QStringLiteral("Z"), QStringLiteral("-")},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IslandNoticeService service;
        NoticeLog log(service);
        c.script(service);
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(service.notice() ? std::optional(service.notice()->title) : std::nullopt, c.shownAtEnd);
    }
}

TEST(IslandNoticeService, APaneNoticeArrivesThroughTheInterfaceOnceInstalled)
{
    // The shared service outlives this test, so the notice is dismissed at the end and not left
    // for later tests. Its 60 seconds are far more than the test needs, so the timer does not
    // remove it between the checks.
    IslandNoticeService &service = IslandNoticeService::shared();
    ASSERT_NE(IslandNotices::shared(), nullptr) << "the panes' notices go to the shared service";
    TempTree tree;
    BrowserState pane(platform::fileUrl(tree.dir(QStringLiteral("a"))));
    IslandNotices::Notice posted;
    posted.id = QUuid::createUuid();
    posted.tone = IslandNotices::Tone::warning;
    posted.symbol = QStringLiteral("chart.bar.fill");
    posted.title = QStringLiteral("No large files here");
    posted.subtitle = QStringLiteral("Nothing over 100 MB in a.");
    posted.autoDismiss = 60;
    posted.state = &pane;
    posted.folder = pane.currentURL();
    IslandNotices::shared()->show(posted);
    ASSERT_TRUE(service.notice());
    EXPECT_EQ(service.notice()->id, posted.id);
    EXPECT_EQ(service.notice()->tone, IslandNotices::Tone::warning);
    EXPECT_EQ(service.notice()->title, posted.title);
    EXPECT_EQ(service.notice()->subtitle, posted.subtitle);
    EXPECT_EQ(service.notice()->autoDismiss, 60);
    EXPECT_EQ(service.notice()->state.data(), &pane);
    EXPECT_EQ(service.notice()->folder, posted.folder);
    EXPECT_FALSE(service.notice()->primary || service.notice()->secondary || service.notice()->close);
    service.dismissNotice();
}

TEST(IslandNoticeService, AFolderNoticeGoesWhenItsPaneMovesElsewhere)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("photos"));
    const QString elsewhere = tree.dir(QStringLiteral("music"));
    // Held by pointer so that one case can destroy the pane while its notice is still showing.
    auto owner = std::make_unique<BrowserState>(platform::fileUrl(folder));
    BrowserState other(platform::fileUrl(folder));

    struct Case {
        const char *name;
        bool withFolder;
        bool otherPane;
        // The folder the passed pane is said to be in now; dismissFolderNotice takes it as an
        // argument, so the pane itself never has to navigate.
        QUrl passAt;
        bool releaseOwner;
        bool removed;
    };
    // Written with "/./" and a trailing "/": the same folder before it is made canonical.
    QUrl sameFolderWritten = QUrl::fromLocalFile(tree.path() + QStringLiteral("/./photos/"));
    const Case cases[] = {
        {"the owner moved elsewhere", true, false, platform::fileUrl(elsewhere), false, true},
        {"the owner still in the folder, written another way", true, false, sameFolderWritten, false, false},
        {"the owner in the folder", true, false, platform::fileUrl(folder), false, false},
        {"another pane moved elsewhere", true, true, platform::fileUrl(elsewhere), false, false},
        {"a notice without a folder", false, false, platform::fileUrl(elsewhere), false, false},
        {"the owner released while its notice shows", true, false, platform::fileUrl(elsewhere), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!owner)
            owner = std::make_unique<BrowserState>(platform::fileUrl(folder));
        IslandNoticeService service;
        Notice shown = notice(QStringLiteral("Rules ran"));
        shown.state = owner.get();
        // The slash added to the notice's folder differs from the passed URLs in writing only, so
        // a plain string comparison would take the same folder for another one.
        if (c.withFolder)
            shown.folder = QUrl::fromLocalFile(folder + QStringLiteral("/"));
        service.show(shown);
        const BrowserState *passOwner = c.otherPane ? &other : owner.get();
        if (c.releaseOwner) {
            // After the reset the old address must not be used, so the other pane is passed. The
            // notice's own pointer is cleared with its pane and matches no live pane, so the
            // notice stays.
            owner.reset();
            passOwner = &other;
        }
        dismissFolderNotice(service, passOwner, c.passAt);
        EXPECT_EQ(!service.notice().has_value(), c.removed);
    }
}

/// Two windows with real window states: window 1 has two tabs, window 2 one tab and, after
/// a split, a pane slot.
struct TwoWindows {
    TempTree tree;
    // Members are built in this order, so the tree must come first. The four panes share one
    // folder: nothing but the pane's identity can then tell the windows apart.
    QUrl url = platform::fileUrl(tree.dir(QStringLiteral("f")));
    std::unique_ptr<BrowserState> firstTab = std::make_unique<BrowserState>(url);
    std::unique_ptr<BrowserState> secondTab = std::make_unique<BrowserState>(url);
    std::unique_ptr<BrowserState> otherTab = std::make_unique<BrowserState>(url);
    std::unique_ptr<BrowserState> splitPane = std::make_unique<BrowserState>(url);
    // Declared after the panes, so the windows go first.
    AppState first;
    AppState second;

    TwoWindows()
    {
        first.setTabs({firstTab.get(), secondTab.get()});
        second.setTabs({otherTab.get()});
        // The window owns its pane slots.
        second.setPanes(second.panes() + QList<PaneSlot *>{new PaneSlot(splitPane.get(), &second)});
    }
    // Runs before the members are destroyed, so both windows give up their tab pointers while the
    // panes still exist.
    ~TwoWindows()
    {
        first.setTabs({});
        second.setTabs({});
    }
};

TEST(IslandNoticeService, WhichWindowsShowANotice)
{
    TwoWindows windows;
    struct Case {
        const char *name;
        BrowserState *owner;
        bool withFolder;
        bool firstShows;
        bool secondShows;
        bool secondShowsSplit; ///< window 2 with its layout at more than one pane
    };
    // The last two cases show the rule for folders: with several panes a window hides a folder
    // notice even when it owns the pane, so window 2's slot gives true with one pane and false
    // with more. Without a folder the number of panes makes no difference.
    const Case cases[] = {
        {"owned by window 1's second tab", windows.secondTab.get(), false, true, false, false},
        {"owned by window 2's pane slot", windows.splitPane.get(), false, false, true, true},
        {"without owner", nullptr, false, true, true, true},
        {"a folder notice without owner, against one pane and several", nullptr, true, true, true, false},
        {"a folder notice owned by window 2's slot", windows.splitPane.get(), true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Notice shown = notice(QStringLiteral("N"));
        shown.state = c.owner;
        if (c.withFolder)
            shown.folder = windows.firstTab->currentURL();
        EXPECT_EQ(isNoticeVisible(shown, &windows.first, false), c.firstShows);
        EXPECT_EQ(isNoticeVisible(shown, &windows.second, false), c.secondShows);
        EXPECT_EQ(isNoticeVisible(shown, &windows.second, true), c.secondShowsSplit);
    }

    // Released with its tab: then every window shows it.
    Notice orphaned = notice(QStringLiteral("N"));
    orphaned.state = windows.secondTab.get();
    ASSERT_FALSE(isNoticeVisible(orphaned, &windows.second, false));
    // The window lets go of the tab first, or it would keep a pointer to a destroyed pane.
    windows.first.setTabs({windows.firstTab.get()});
    windows.secondTab.reset();
    EXPECT_TRUE(isNoticeVisible(orphaned, &windows.first, false));
    EXPECT_TRUE(isNoticeVisible(orphaned, &windows.second, false));
}

/// A prompt whose primary and secondary handlers answer through the FinishPrompt given.
Prompt promptAnswering(const IslandNoticeService::FinishPrompt &finish, const QString &title)
{
    // Each handler holds its own copy of finish, so it still works after the call that built the
    // prompt has returned, even from a copied prompt.
    Prompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.symbol = QStringLiteral("trash");
    prompt.title = title;
    prompt.primary = {QStringLiteral("Delete"), [finish] { finish(true); }};
    prompt.secondary = {QStringLiteral("Cancel"), [finish] { finish(false); }};
    return prompt;
}

/// An asker whose answers (and how often it resumed) the test reads.
struct Asker {
    QList<bool> answers;
    IslandNoticeService::FinishPrompt finish;
    QUuid promptID;
    // Keeps the coroutine's task for as long as the asker lives. The coroutine writes to this
    // object when it resumes, so an Asker must not be moved or go away while waiting.
    std::optional<QCoro::Task<>> task;

    void ask(IslandNoticeService &service, const QString &title)
    {
        // The coroutine lambda captures nothing and takes all it needs as parameters: parameters
        // are copied into the coroutine frame, while captures would vanish with the temporary
        // lambda at the end of this statement. It runs at once up to co_await, so the prompt is up
        // when ask returns.
        task = [](Asker *self, IslandNoticeService *service, QString title) -> QCoro::Task<> {
            const bool answer = co_await service->ask([self, title](IslandNoticeService::FinishPrompt finish) {
                self->finish = finish;
                Prompt prompt = promptAnswering(finish, title);
                self->promptID = prompt.id;
                return prompt;
            });
            // One entry is added per resume, so the list's size shows a double resume. The service
            // is not touched after the co_await, as it may be gone by then.
            self->answers << answer;
        }(this, &service, title);
    }
};

TEST(IslandNoticeService, AReplacedAskerHearsNoOnceAndTheNewPromptStays)
{
    IslandNoticeService service;
    Asker first;
    Asker second;
    first.ask(service, QStringLiteral("First?"));
    ASSERT_TRUE(service.prompt());
    EXPECT_EQ(service.prompt()->title, QStringLiteral("First?"));
    second.ask(service, QStringLiteral("Second?"));
    EXPECT_EQ(service.prompt()->title, QStringLiteral("Second?"));
    ASSERT_TRUE(waitUntil([&] { return first.answers.size() == 1; }));
    EXPECT_EQ(first.answers, QList<bool>{false});

    // The replaced asker's late answer changes nothing: the newer prompt keeps its caller.
    first.finish(true);
    spin(30);
    ASSERT_TRUE(service.prompt());
    EXPECT_EQ(service.prompt()->id, second.promptID);
    EXPECT_EQ(first.answers, QList<bool>{false});
    EXPECT_TRUE(second.answers.isEmpty());

    service.prompt()->primary.handler();
    EXPECT_FALSE(service.prompt()) << "answered, the prompt goes at once";
    EXPECT_TRUE(second.answers.isEmpty()) << "the asker resumes on a later turn";
    ASSERT_TRUE(waitUntil([&] { return !second.answers.isEmpty(); }));
    spin(30);
    EXPECT_EQ(second.answers, QList<bool>{true});
}

TEST(IslandNoticeService, ANewerPromptReusingTheIdIsNotClearedByTheReplacedAsker)
{
    IslandNoticeService service;
    const QUuid reused = QUuid::createUuid();
    QList<bool> answers;
    auto ask = [](IslandNoticeService *service, QUuid id, QList<bool> *answers) -> QCoro::Task<> {
        *answers << co_await service->ask([id](IslandNoticeService::FinishPrompt finish) {
            Prompt prompt = promptAnswering(finish, QStringLiteral("Again?"));
            prompt.id = id;
            return prompt;
        });
    };
    // Both prompts carry the same id, so the service cannot rely on the id alone to tell whose end
    // it is handling. The second call replaces the first, whose false must not clear what is now
    // showing.
    QCoro::Task<> first = ask(&service, reused, &answers);
    QCoro::Task<> second = ask(&service, reused, &answers);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    EXPECT_TRUE(service.prompt()) << "the replaced asker's no left the newer prompt in place";
    service.prompt()->secondary.handler();
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (QList<bool>{false, false}));
    EXPECT_FALSE(service.prompt());
}

TEST(IslandNoticeService, ASecondAnswerIsIgnoredAndTheCallerResumesOnce)
{
    IslandNoticeService service;
    QSignalSpy changes(&service, &IslandNoticeService::promptChanged);
    Asker asker;
    asker.ask(service, QStringLiteral("Empty the Trash?"));
    // Copied first, because the primary handler clears the prompt and the service has nothing to
    // read it from afterwards.
    const IslandNoticeService::Action secondary = service.prompt()->secondary;
    service.prompt()->primary.handler();
    // Two stale routes are tried, a kept handler and the FinishPrompt itself; both end in the same
    // answered request and change nothing.
    secondary.handler();
    asker.finish(false);
    ASSERT_TRUE(waitUntil([&] { return !asker.answers.isEmpty(); }));
    spin(30);
    EXPECT_EQ(asker.answers, QList<bool>{true});
    EXPECT_EQ(changes.count(), 2) << "shown, then cleared once";
}

TEST(IslandNoticeService, AnAskerUpdatesItsOwnPromptOnly)
{
    IslandNoticeService service;
    QSignalSpy changes(&service, &IslandNoticeService::promptChanged);
    Asker first;
    first.ask(service, QStringLiteral("Copy 3 items?"));
    EXPECT_TRUE(service.updatePrompt(first.promptID, [](Prompt &prompt) {
        prompt.subtitle = QStringLiteral("1.2 GB");
        prompt.id = QUuid::createUuid(); // an asker cannot move its prompt's identity
    }));
    ASSERT_TRUE(service.prompt());
    EXPECT_EQ(service.prompt()->subtitle, QStringLiteral("1.2 GB"));
    EXPECT_EQ(service.prompt()->id, first.promptID);
    EXPECT_EQ(changes.count(), 2);

    Asker second;
    second.ask(service, QStringLiteral("Replace?"));
    // The id belongs to a replaced prompt, so the call returns false and the newer prompt's
    // subtitle stays unset.
    EXPECT_FALSE(service.updatePrompt(first.promptID, [](Prompt &prompt) { prompt.subtitle = QStringLiteral("stale"); }));
    EXPECT_EQ(service.prompt()->subtitle, std::nullopt);
    EXPECT_EQ(service.prompt()->id, second.promptID);
    // The first asker was already answered by the replacement; waiting for both lets the
    // coroutines finish before the locals they write to are destroyed.
    second.finish(false);
    ASSERT_TRUE(waitUntil([&] { return !second.answers.isEmpty() && !first.answers.isEmpty(); }));
}

TEST(IslandNoticeService, AnAskerAnsweredWhileBuildingNeverShowsItsPrompt)
{
    IslandNoticeService service;
    std::optional<bool> answer;
    auto task = [](IslandNoticeService *service, std::optional<bool> *answer) -> QCoro::Task<> {
        *answer = co_await service->ask([](IslandNoticeService::FinishPrompt finish) {
            Prompt prompt = promptAnswering(finish, QStringLiteral("Now?"));
            // The answer comes before the builder has returned a prompt, so the service must
            // notice it and drop the prompt it is then handed.
            finish(true);
            return prompt;
        });
    }(&service, &answer);
    EXPECT_FALSE(service.prompt());
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, true);
}

TEST(IslandNoticeService, AFinishPromptOutlivingTheServiceStillResumesItsCaller)
{
    auto service = std::make_unique<IslandNoticeService>();
    Asker asker;
    asker.ask(*service, QStringLiteral("Quit?"));
    // The end of the service resumes the asker with false. The FinishPrompt kept by the asker can
    // still be called afterwards, and that late answer is ignored.
    service.reset();
    ASSERT_TRUE(waitUntil([&] { return !asker.answers.isEmpty(); }));
    asker.finish(true);
    spin(30);
    EXPECT_EQ(asker.answers, QList<bool>{false}) << "the service's end answers a waiting asker once";
}

} // namespace
} // namespace wf::test
