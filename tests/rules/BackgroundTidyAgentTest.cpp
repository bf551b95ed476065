// The background agent's logic in this process: its own rules service over a memory store, a
// manual clock, a watch whose kernel is the test (the disk is real, the events are fired by
// hand) and a recording notifier. Which folders are passed, when, once each, and what the
// person is told.

#include "rules/BackgroundTidyHelper.h"

#include "model/FileItemReader.h"
#include "operations/FileTransferService.h"
#include "network/MountWatcher.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/BackgroundTidy.h"
#include "rules/FolderRulesHistory.h"

#include "operations/IdleQueueServices.h"
#include "rules/RulesTestSupport.h"
#include "support/ChildTest.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

using namespace std::chrono_literals;

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using Condition = FolderRule::Condition;
using Event = platform::FolderEventSource::Event;
using Kind = FolderRulesService::BackgroundOutcome::Kind;

/// The disk as it is, with a kernel that reports only what the test fires.
class DiskProbe final : public DirectoryWatcher::Probe
{
public:
    // Counted before the path is looked at, so an attempt on a missing folder counts too. An
    // unchanged number therefore shows that the agent asked for no watch at all in between.
    int addWatchCalls = 0;

    // Follows symbolic links, as ::stat does. A path without a native form and a path that cannot
    // be read give the same empty answer.
    std::optional<Status> stat(const QString &path) override
    {
        const std::optional<QByteArray> native = platform::nativePath(path);
        struct stat status {};
        if (!native || ::stat(native->constData(), &status) != 0)
            return std::nullopt;
        // Device and inode identify the folder apart from its path. The nanoseconds are added to
        // the seconds, so that two changes within one second can still differ.
        return Status{{quint64(status.st_dev), quint64(status.st_ino)},
                      std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)};
    }
    // Keeps the listener under a fresh id until the returned watch gives it up. Nothing is asked
    // of the real kernel, so a change on the disk stays unheard until the test fires it.
    std::expected<platform::FolderWatch, platform::PosixError> addWatch(const QString &path,
                                                                        platform::FolderEventSource::Listener listener) override
    {
        ++addWatchCalls;
        // Whatever made the look fail, the caller gets ENOENT, as for a folder that is not there.
        if (!stat(path))
            return std::unexpected(platform::PosixError::fromErrno(ENOENT));
        // Listeners are kept by id and not by path: two watches of one folder can stand side by
        // side, and ending one leaves the other in place.
        const int id = m_next++;
        m_listeners.emplace(id, std::pair(path, std::move(listener)));
        // The ending of the watch comes back into this probe, which must therefore outlive the
        // watches it gives out.
        return platform::FolderWatch([this, id] { m_listeners.erase(id); });
    }
    // The same answer for every path, so the results do not hang on what kind of disk the
    // temporary folder lies on.
    std::optional<VolumeTraits> volumeTraits(const QString &) override { return VolumeTraits{true, true, QStringLiteral("ext4")}; }

    // The path must match exactly as text; neither a parent nor a subfolder hears of it. A test
    // that changes something deep down has to fire the folder that holds it.
    void fire(const QString &path, Event event = Event::changed)
    {
        // A copy, because a listener may end its own watch or add another while it runs, which
        // would change the map under the loop.
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners) {
            if (listener.first == path)
                listener.second(event);
        }
    }
    /// The kernel's queue overflowed: every watch hears it.
    void overflow()
    {
        const auto listeners = m_listeners;
        for (const auto &[id, listener] : listeners)
            listener.second(Event::overflowed);
    }
    // The map runs in the order the watches were added; sorting lets a test compare without caring
    // for that order. A folder watched twice is listed twice, so a doubled watch shows up as a
    // difference.
    QStringList watched() const
    {
        QStringList paths;
        for (const auto &[id, listener] : m_listeners)
            paths.append(listener.first);
        paths.sort();
        return paths;
    }

private:
    int m_next = 1;
    std::map<int, std::pair<QString, platform::FolderEventSource::Listener>> m_listeners;
};

/// One agent over its own store and folders, on the test's clock.
struct Rig {
    // One ended pass as the agent's signal told it. The time is the manual clock's at that moment,
    // which lets a test check the distance between tries to the nanosecond.
    struct Pass {
        QString folder;
        Kind kind;
        qsizetype count;
        std::chrono::nanoseconds at;
    };

    explicit Rig(std::shared_ptr<platform::ManualTimeSource> clock) : time(std::move(clock))
    {
        // An empty mount table: the agent reads this file in place of the system's, so the mounts
        // of the machine running the test play no part.
        mountInfo = tree.file(QStringLiteral("mountinfo"), {});
        // As in the agent's process, whose own passes hold the folders' locks.
        FileTransferService::setHoldsRulesLocks(false);
        // The notifier is shared by the whole process and holds a pointer to this rig, so two rigs
        // must not live at once and the destructor has to take it away.
        BackgroundTidy::setNotifierForTesting([this](const BackgroundTidy::Notice &notice) { told.append(notice); });
    }
    ~Rig()
    {
        // The agent goes first and by hand: passes and told are declared after it and would
        // otherwise be destroyed before it, while its signal handler and the notifier write to
        // them.
        agent.reset();
        drainPools();
        BackgroundTidy::setNotifierForTesting({});
        BackgroundTidy::resetForTesting();
        // Back to the value other tests of this process expect; the setting is not the rig's own.
        FileTransferService::setHoldsRulesLocks(true);
    }

    // Makes the folder and gives its canonical path. The tests and the probe compare paths as
    // plain text, so a temporary folder reached through a link would otherwise match nothing.
    QString folder(const QString &name) const { return platform::canonicalPath(tree.dir(name)); }

    /// A rule written by "the app" into the store the agent shares: files whose names hold
    /// `text` move into a subfolder, without asking.
    FolderRule addRule(const QString &folder, const QString &text, std::function<void(FolderRule &)> adjust = {})
    {
        FolderRule rule(platform::fileUrl(folder), {Condition::ofText(Condition::Type::nameContains, text)},
                        Action::moveToSubfolder(QStringLiteral("Sorted")));
        // These two settings together let the agent move files by itself. Tests that need a
        // waiting pass set askBeforeRunning back to true through the adjust function.
        rule.askBeforeRunning = false;
        rule.hasRunWithPreview = true;
        // Adjusted before it is added, so that the store holds just the final rule and the
        // returned copy equals what was added.
        if (adjust)
            adjust(rule);
        app.add(rule);
        return rule;
    }

    // Everything the agent would take from the system comes from the rig here. A test may change a
    // field of the result before it hands it to start().
    BackgroundTidyHelper::Environment environment()
    {
        BackgroundTidyHelper::Environment made;
        made.defaults = &store;
        made.time = time;
        // The watcher's jobs run on the spot and not on another thread, so their results are there
        // as soon as the clock or an event has set them off.
        made.watcher = DirectoryWatcher::Environment{time, probe, [](std::function<void()> job) { job(); }};
        made.mountInfoPath = mountInfo;
        // Reads the flag at the moment of the question, so a test can let the app come and go
        // while the agent runs.
        made.appRunning = [this] { return appRunning; };
        return made;
    }
    void start() { start(environment()); }
    void start(const BackgroundTidyHelper::Environment &made)
    {
        // The rules the first passes need have to be in the store by now; one added later is
        // picked up after a rules notice.
        agent = std::make_unique<BackgroundTidyHelper>(made);
        // The rules service has a clock of its own, apart from the one in the environment; both
        // must be the test's, or times would mix.
        agent->service().setTimeSourceForTesting(time);
        // Connected before begin(), so that the passes at start are recorded as well. With the
        // agent as context, the connection ends with it.
        QObject::connect(agent.get(), &BackgroundTidyHelper::passed, agent.get(),
                         [this](const QUrl &folder, const FolderRulesService::BackgroundOutcome &outcome) {
                             passes.append({platform::localPathOrEmpty(folder), outcome.kind, outcome.count, time->now()});

                         });
        agent->begin();
    }

    /// Folders of these names with a rule each, the agent started over them and their first
    /// passes ended; their paths.
    QStringList startOn(const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names) {
            paths.append(folder(name));
            addRule(paths.last(), QStringLiteral(".pdf"));
        }
        start();
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. Callers
        // check HasFailure() before they rely on the paths.
        EXPECT_TRUE(passed(names.size()));
        return paths;
    }
    /// Waits until `count` passes have ended, and until the drain rests.
    bool passed(qsizetype count)
    {
        // The wait ends at `count` or more, the comparison then demands exactly `count`. With
        // passed(4) and five passes the wait succeeds and the answer is still false, so one pass
        // too many fails a test just as one too few does.
        return waitUntil([&] { return passes.size() >= count && !agent->isDraining(); }, 30000) && passes.size() == count;
    }
    // Last path components in the order the passes ended, so a repeated folder appears repeatedly.
    QStringList passedFolders() const
    {
        QStringList folders;
        for (const Pass &pass : passes)
            folders.append(platform::lastPathComponent(pass.folder));
        return folders;
    }
    /// The watch hears `path` change; the report comes after the watcher's own short wait.
    void change(const QString &path, Event event = Event::changed)
    {
        // Queued calls are delivered before the clock moves, so that the watcher's wait counts
        // from the event. Afterwards the report is out but the agent is still gathering: a test
        // that wants the pass must also advance by kGatherDelay.
        probe->fire(path, event);
        platform::ManualTimeSource::deliverQueuedCalls();
        time->advanceBy(DirectoryWatcher::kDebounceDelay);
    }
    /// The rules notice of the other process (or of this one).
    void rulesNotice(bool fromThisProcess = false) { BackgroundTidy::postForTesting(BackgroundTidy::rulesChangedNotice(), fromThisProcess); }

    std::shared_ptr<platform::ManualTimeSource> time;
    TempTree tree;
    QString mountInfo;
    // One store for both sides, as the settings file is for two processes. The agent's service
    // still keeps its own list of rules until a notice makes it reload.
    platform::MemoryDefaultsStore store;
    // The history refers to the store and the service to both, so the three must stay declared in
    // this order.
    FolderRulesHistory appHistory{store};
    FolderRulesService app{store, appHistory};
    std::shared_ptr<DiskProbe> probe = std::make_shared<DiskProbe>();
    std::unique_ptr<BackgroundTidyHelper> agent;
    QList<Pass> passes;
    QList<BackgroundTidy::Notice> told;
    bool appRunning = false;
};

// The clock and the recorded notices that the tests use come from the base class.
class BackgroundTidyAgent : public IdleQueueTest
{
};

// Each case gets a new rig, but the clock runs on from case to case. A case that measures time
// must start from now() and not from zero.
TEST_F(BackgroundTidyAgent, QueueAndDrain)
{
    struct Case {
        const char *name;
        // An ASSERT inside a body leaves that body alone: the rig is still taken down and the next
        // case still runs.
        std::function<void(Rig &)> body;
    };
    const Case cases[] = {
        {"no roots: no watch", [](Rig &rig) {
             rig.start();
             EXPECT_TRUE(rig.agent->roots().isEmpty());
             EXPECT_TRUE(rig.probe->watched().isEmpty());
             EXPECT_FALSE(rig.agent->isDraining());
             // Ten minutes span two of the 5-minute looks, so these start no pass either when
             // there is nothing to tidy.
             rig.time->advanceBy(10min);
             EXPECT_TRUE(rig.passed(0));
         }},
        {"every root passed at start, in the order of the list", [](Rig &rig) {
             // Made and given rules in the order C, A, B. The expected A, B, C can thus come
             // neither from the age of the folders nor from the order of the rules.
             const QString c = rig.folder(QStringLiteral("C"));
             const QString a = rig.folder(QStringLiteral("A"));
             const QString b = rig.folder(QStringLiteral("B"));
             for (const QString &folder : {c, a, b})
                 rig.addRule(folder, QStringLiteral(".pdf"));
             rig.start();
             ASSERT_TRUE(rig.passed(3));
             EXPECT_EQ(rig.passedFolders(), (QStringList{"A", "B", "C"}));
             EXPECT_EQ(rig.probe->watched(), (QStringList{a, b, c}));
         }},
        {"an unchanged notice: nothing", [](Rig &rig) {
             const QString a = rig.folder(QStringLiteral("A"));
             rig.addRule(a, QStringLiteral(".pdf"));
             rig.start();
             ASSERT_TRUE(rig.passed(1));
             const int watches = rig.probe->addWatchCalls;
             // Another rule of the same folder: the same background folders.
             rig.addRule(a, QStringLiteral(".zip"));
             rig.rulesNotice();
             // Shows that the notice arrived and was read; without this, a lost notice would pass
             // the checks below just as well.
             EXPECT_EQ(rig.agent->service().rules().size(), 2) << "reloaded";
             // Longer than the gathering of 5 s and shorter than the look every 5 minutes, so a
             // wrongly queued pass would end here and a regular look does not interfere.
             rig.time->advanceBy(1min);
             EXPECT_TRUE(rig.passed(1)) << "nothing passed";
             EXPECT_EQ(rig.probe->addWatchCalls, watches) << "the watch stays as it is";
         }},
        {"a notice adding one folder: only it is passed", [](Rig &rig) {
             const QString a = rig.folder(QStringLiteral("A"));
             const QString b = rig.folder(QStringLiteral("B"));
             rig.addRule(a, QStringLiteral(".pdf"));
             rig.start();
             ASSERT_TRUE(rig.passed(1));
             rig.addRule(b, QStringLiteral(".pdf"));
             rig.rulesNotice();
             ASSERT_TRUE(rig.passed(2));
             EXPECT_EQ(rig.passedFolders(), (QStringList{"A", "B"}));
             EXPECT_EQ(rig.probe->watched(), (QStringList{a, b}));
         }},
        {"the agent's own notice: ignored", [](Rig &rig) {
             const QString a = rig.folder(QStringLiteral("A"));
             rig.addRule(a, QStringLiteral(".pdf"));
             rig.start();
             ASSERT_TRUE(rig.passed(1));
             rig.addRule(rig.folder(QStringLiteral("B")), QStringLiteral(".pdf"));
             rig.rulesNotice(true);
             rig.time->advanceBy(1min);
             EXPECT_TRUE(rig.passed(1));
             EXPECT_EQ(rig.agent->roots().size(), 1) << "not reloaded";
             // The same notice, now as from another process, does bring B in. So it was the
             // sender, and not the rule, that made the first one count for nothing.
             rig.rulesNotice(false);
             ASSERT_TRUE(rig.passed(2));
             EXPECT_EQ(rig.passedFolders().last(), QStringLiteral("B"));
         }},
        {"a burst: one pass; a change during the pass: one more", [](Rig &rig) {
             const QString a = rig.folder(QStringLiteral("A"));
             rig.addRule(a, QStringLiteral(".pdf"));
             rig.start();
             ASSERT_TRUE(rig.passed(1));
             // Ten separate reports, with 300 ms and the watcher's own wait between them, all
             // falling into the gathering that the first one began.
             for (int i = 0; i < 10; ++i) {
                 rig.tree.file(QStringLiteral("A/burst %1.pdf").arg(i), "x");
                 rig.change(a);
                 rig.time->advanceBy(300ms);
             }
             rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
             ASSERT_TRUE(rig.passed(2));
             // The pass moves files within A, yet no further pass follows: the probe reports
             // nothing by itself, unlike a real kernel.
             EXPECT_EQ(rig.passes.last().kind, Kind::ran);
             EXPECT_EQ(QDir(a + QStringLiteral("/Sorted")).entryList(QDir::Files).size(), 10);

             // The next pass is held in its listing while the folder changes again.
             QSemaphore entered, gate;
             // The hook stops the listing of A without making it fail: an empty answer means no
             // fault. It runs off the test's thread, which has to stay free to open the gate.
             FileItemReader::setListingFaultForTesting([&, a](const QString &path) -> std::optional<platform::PosixError> {
                 if (path == a) {
                     entered.release();
                     gate.acquire();
                 }
                 return std::nullopt;
             });
             rig.tree.file(QStringLiteral("A/first.pdf"), "x");
             rig.change(a);
             rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
             // Without this wait the second change could come before the pass has begun, and one
             // pass would take both files.
             ASSERT_TRUE(waitUntil([&] { return entered.available() > 0; }, 30000)) << "the pass is listing";
             rig.tree.file(QStringLiteral("A/second.pdf"), "x");
             rig.change(a);
             rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
             // A folder being passed may be queued once more: its listing may already have missed
             // the new file, so the change must not be swallowed.
             EXPECT_EQ(rig.agent->queued(), QList<QUrl>{platform::fileUrl(a)}) << "queued behind its own pass";
             // Removed before the gate opens, so that the pass queued behind this one is not held
             // as well. The second permit is a spare for a listing already inside the hook.
             FileItemReader::setListingFaultForTesting({});
             gate.release(2);
             // One pass at start, one for the burst, the held one and the one queued behind it
             // make four.
             ASSERT_TRUE(rig.passed(4)) << "once more, and no more";
             rig.time->advanceBy(1min);
             EXPECT_TRUE(rig.passed(4));
             EXPECT_EQ(QDir(a + QStringLiteral("/Sorted")).entryList(QDir::Files).size(), 12);
         }},
        {"busy three times, then free: tries 10 s apart", [](Rig &rig) {
             // A plain return, since GTEST_SKIP would mark the whole test as skipped, with all its
             // other cases.
             if (!hasProgram(QStringLiteral("flock")))
                 return;
             const QString a = rig.folder(QStringLiteral("A"));
             rig.tree.file(QStringLiteral("A/report.pdf"), "x");
             rig.addRule(a, QStringLiteral(".pdf"));
             ASSERT_TRUE(BackgroundTidy::lock(platform::fileUrl(a), false).has_value()) << "the lock file is there";
             // The lock is held by another process, as the app's would be. The optional lets it go
             // in the middle of the loop below.
             std::optional<FlockPeer> appPass(std::in_place, BackgroundTidy::lockFilePath(platform::fileUrl(a)), false);
             ASSERT_TRUE(appPass->held());
             const std::chrono::nanoseconds start = rig.time->now();
             rig.start();
             // Tries fall at 0, 10 and 20 s and find the lock held. It is let go at 29.999 s, so
             // the try at 30 s is the first to run.
             for (int tries = 1; tries <= 3; ++tries) {
                 ASSERT_TRUE(rig.passed(tries));
                 EXPECT_EQ(rig.passes.last().kind, Kind::busy);
                 rig.time->advanceBy(BackgroundTidyHelper::kBusyRetryDelay - 1ms);
                 EXPECT_TRUE(rig.passed(tries)) << "not before 10 s";
                 // Let go only after the check just before the third delay ends: the freed lock by
                 // itself must not bring the next try forward.
                 if (tries == 3)
                     appPass.reset();
                 rig.time->advanceBy(1ms);
             }
             ASSERT_TRUE(rig.passed(4));
             EXPECT_EQ(rig.passes.last().kind, Kind::ran);
             // Try i belongs at i times 10 s after the start: 0, 10, 20 and 30 s. The delay stays
             // the same and does not grow with the number of tries.
             for (qsizetype i = 0; i < rig.passes.size(); ++i)
                 EXPECT_EQ(rig.passes.at(i).at - start, i * BackgroundTidyHelper::kBusyRetryDelay) << "try " << i;
         }},
        {"waiting: told only while the app does not run", [](Rig &rig) {
             const QString a = rig.folder(QStringLiteral("A"));
             rig.tree.file(QStringLiteral("A/one.pdf"), "x");
             rig.addRule(a, QStringLiteral(".pdf"), [](FolderRule &rule) { rule.askBeforeRunning = true; });
             rig.appRunning = true;
             rig.start();
             ASSERT_TRUE(rig.passed(1));
             EXPECT_EQ(rig.passes.last().kind, Kind::waiting);
             EXPECT_TRUE(rig.told.isEmpty()) << "the app asks the person itself";
             rig.appRunning = false;
             rig.tree.file(QStringLiteral("A/two.pdf"), "x");
             rig.change(a);
             rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
             ASSERT_TRUE(rig.passed(2));
             // Both files count: one.pdf was not moved by the first pass and still waits beside
             // two.pdf.
             EXPECT_EQ(rig.passes.last().count, 2);
             ASSERT_EQ(rig.told.size(), 1);
             EXPECT_EQ(rig.told.first(), BackgroundTidy::readyNotice(platform::fileUrl(a), 2));
             EXPECT_EQ(rig.told.first().title, QStringLiteral("2 files in A are ready to tidy"));
             EXPECT_EQ(rig.told.first().body, QStringLiteral("Open Wrenfold to see them before your rules move anything."));
             EXPECT_TRUE(rig.told.first().waiting);
             EXPECT_TRUE(QFileInfo::exists(a + QStringLiteral("/one.pdf"))) << "nothing was done";
         }},
        {"lost events: every root", [](Rig &rig) {
             rig.addRule(rig.folder(QStringLiteral("A")), QStringLiteral(".pdf"));
             rig.addRule(rig.folder(QStringLiteral("B")), QStringLiteral(".pdf"));
             rig.start();
             ASSERT_TRUE(rig.passed(2));
             // Both watches hear the overflow and each root is passed once for it, which takes the
             // two passes at start to four.
             rig.probe->overflow();
             platform::ManualTimeSource::deliverQueuedCalls();
             rig.time->advanceBy(DirectoryWatcher::kDebounceDelay + BackgroundTidyHelper::kGatherDelay);
             ASSERT_TRUE(rig.passed(4));
             EXPECT_EQ(rig.passedFolders(), (QStringList{"A", "B", "A", "B"}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(time);
        c.body(rig);
    }
}

TEST_F(BackgroundTidyAgent, ReportsAreGatheredFor5SecondsAfterTheFirst)
{
    Rig rig(time);
    const QStringList folders = rig.startOn({QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_FALSE(HasFailure());
    const QString a = folders.at(0);
    const QString b = folders.at(1);
    const std::chrono::nanoseconds first = rig.time->now();
    rig.change(b);
    rig.time->advanceBy(3s);
    rig.change(a);
    // The end is reckoned from b's report: its event, the watcher's wait, then 5 s, less 1 ms. Had
    // a's report 3 s later started the wait anew, the passes would not come with the next
    // millisecond.
    rig.time->advanceTo(first + DirectoryWatcher::kDebounceDelay + BackgroundTidyHelper::kGatherDelay - 1ms);
    EXPECT_TRUE(rig.passed(2)) << "still gathering";
    rig.time->advanceBy(1ms);
    ASSERT_TRUE(rig.passed(4));
    // B changed first and is still passed second: the reports decide which folders are passed, not
    // their order.
    EXPECT_EQ(rig.passedFolders().mid(2), (QStringList{"A", "B"})) << "the watched folders' order";
}

TEST_F(BackgroundTidyAgent, SubfoldersAreWatchedWhereARuleReachesIntoThem)
{
    Rig rig(time);
    const QString shallow = rig.folder(QStringLiteral("Shallow"));
    const QString deep = rig.folder(QStringLiteral("Deep"));
    const QString huge = rig.folder(QStringLiteral("Huge"));
    rig.tree.dir(QStringLiteral("Shallow/Sub"));
    rig.tree.dir(QStringLiteral("Deep/.hidden/inner"));
    rig.tree.symlink(QStringLiteral("Deep/link"), rig.tree.dir(QStringLiteral("Elsewhere")));
    QString level = QStringLiteral("Deep");
    // Seven levels, one more than the rules reach, so that the deepest folder must be missing from
    // the watches.
    for (int depth = 1; depth <= 7; ++depth) {
        level += QStringLiteral("/L%1").arg(depth);
        rig.tree.dir(level);
    }
    // The loop includes its upper bound and so makes one subfolder more than the agent watches.
    for (int i = 0; i <= BackgroundTidyHelper::kMostWatchedSubfolders; ++i)
        rig.tree.dir(QStringLiteral("Huge/%1").arg(i));
    const auto reaching = [](FolderRule &rule) { rule.scope = FolderRule::Scope::of(FolderRule::Scope::Type::includingSubfolders); };
    rig.addRule(shallow, QStringLiteral(".pdf"));
    rig.addRule(deep, QStringLiteral(".pdf"), reaching);
    rig.addRule(huge, QStringLiteral(".pdf"), reaching);
    rig.start();
    ASSERT_TRUE(rig.passed(3));

    // The huge root itself is still watched; it is its subfolders that get no watch.
    QStringList expected{deep, huge, shallow};
    level = deep;
    for (int depth = 1; depth <= FolderRulesService::kSubfolderLevels; ++depth) {
        level += QStringLiteral("/L%1").arg(depth);
        expected.append(level);
    }
    expected.sort();
    EXPECT_EQ(rig.probe->watched(), expected) << "six levels, no hidden folder, no link; none below a folder-only rule";
    EXPECT_EQ(rig.agent->polledRoots(), QList<QUrl>{platform::fileUrl(huge)}) << "too many subfolders to watch";

    // A change five levels down passes its root.
    rig.tree.file(QStringLiteral("Deep/L1/L2/L3/L4/L5/x.pdf"), "x");
    rig.change(deep + QStringLiteral("/L1/L2/L3/L4/L5"));
    rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
    ASSERT_TRUE(rig.passed(4));
    EXPECT_EQ(rig.passedFolders().last(), QStringLiteral("Deep"));

    // The root too big to watch is passed every 5 minutes.
    rig.time->advanceBy(BackgroundTidyHelper::kRecheckInterval);
    // One pass more, not three: Deep and Shallow, which are fully watched, are left out of the
    // regular look.
    ASSERT_TRUE(rig.passed(5));
    EXPECT_EQ(rig.passedFolders().last(), QStringLiteral("Huge"));
    // A second interval shows that the look repeats and was no single late pass.
    rig.time->advanceBy(BackgroundTidyHelper::kRecheckInterval);
    ASSERT_TRUE(rig.passed(6));
}

TEST_F(BackgroundTidyAgent, AFolderThatGoesIsDroppedAndOneThatComesBackIsPassed)
{
    Rig rig(time);
    const QStringList folders = rig.startOn({QStringLiteral("A"), QStringLiteral("B")});
    ASSERT_FALSE(HasFailure());
    const QString a = folders.at(0);
    const QString b = folders.at(1);

    ASSERT_TRUE(QDir(a).removeRecursively());
    rig.change(a, Event::watchEnded);
    // Checked before the clock moves on to the gathering's end: dropping a root does not wait for
    // a pass.
    EXPECT_EQ(rig.agent->roots(), QList<QUrl>{platform::fileUrl(b)}) << "dropped at once";
    EXPECT_EQ(rig.probe->watched(), QStringList{b});
    rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
    // Waits for rest and not for a number of passes, as whether the lost folder still counts as
    // one is not what is tested here.
    EXPECT_TRUE(waitUntil([&] { return !rig.agent->isDraining(); }, 30000));
    EXPECT_TRUE(rig.told.isEmpty()) << "no word of it";
    EXPECT_TRUE(notices.shown.isEmpty());

    // Made again: found by the look every 5 minutes, watched and passed.
    const qsizetype before = rig.passes.size();
    // No event is fired for the new folder, which leaves the regular look as the way to find it.
    rig.tree.dir(QStringLiteral("A"));
    rig.tree.file(QStringLiteral("A/back.pdf"), "x");
    rig.time->advanceBy(BackgroundTidyHelper::kRecheckInterval);
    ASSERT_TRUE(waitUntil([&] { return rig.passes.size() > before && !rig.agent->isDraining(); }, 30000));
    EXPECT_EQ(rig.passes.last().folder, a);
    EXPECT_EQ(rig.passes.last().kind, Kind::ran);
    EXPECT_TRUE(QFileInfo::exists(a + QStringLiteral("/Sorted/back.pdf")));
    EXPECT_EQ(rig.probe->watched(), (QStringList{a, b}));
}

TEST_F(BackgroundTidyAgent, TheAppRunsWhileItsBusNameHasAnOwner)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "needs dbus-daemon";
    ScopedEnvironment environment;
    // Set before anything asks the bus, so that an app really running in the person's session
    // cannot change the answer.
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    Rig rig(time);
    const QString a = rig.folder(QStringLiteral("A"));
    rig.tree.file(QStringLiteral("A/one.pdf"), "x");
    rig.addRule(a, QStringLiteral(".pdf"), [](FolderRule &rule) { rule.askBeforeRunning = true; });
    BackgroundTidyHelper::Environment made = rig.environment();
    made.appRunning = {}; // the real question
    // The app, as far as the bus can tell.
    QDBusConnection app = bus.connect(QStringLiteral("the-app"));
    // A connection of this same process owns the name. The question is whether the name has an
    // owner, not who that is.
    ASSERT_TRUE(app.registerService(QStringLiteral("com.fenwickery.wrenfold")));
    EXPECT_TRUE(BackgroundTidy::isAppRunning());
    rig.start(made);
    ASSERT_TRUE(rig.passed(1));
    EXPECT_EQ(rig.passes.last().kind, Kind::waiting);
    EXPECT_TRUE(rig.told.isEmpty());

    ASSERT_TRUE(app.unregisterService(QStringLiteral("com.fenwickery.wrenfold")));
    QDBusConnection::disconnectFromBus(QStringLiteral("the-app"));
    // Asked until the answer changes: it must be settled before the next pass decides whether to
    // tell the person.
    EXPECT_TRUE(waitUntil([] { return !BackgroundTidy::isAppRunning(); }, 10000));
    rig.tree.file(QStringLiteral("A/two.pdf"), "x");
    rig.change(a);
    rig.time->advanceBy(BackgroundTidyHelper::kGatherDelay);
    ASSERT_TRUE(rig.passed(2));
    ASSERT_EQ(rig.told.size(), 1);
    EXPECT_TRUE(rig.told.first().waiting);
}

// A volume unmounted from under a watched folder and mounted again, on a real tmpfs with the
// real kernel watch, in a mount namespace of its own.
TEST(BackgroundTidyAgentVolumes, AFolderOnAVolumeThatGoesIsDroppedAndComesBackWithIt)
{
    // Runs the disabled test in a mount namespace of its own. An empty answer means it could run;
    // any other text is the reason to skip.
    const QString refused = runWithPrivateMounts(QStringLiteral("BackgroundTidyAgentVolumes.DISABLED_UnmountedAndMountedAgain"));
    if (!refused.isEmpty())
        GTEST_SKIP() << refused.toStdString();
}

// The DISABLED_ prefix keeps an ordinary run from starting this by itself, where its mounts would
// not be private. It has no fixture or rig, so it sets and resets the shared state itself.
TEST(BackgroundTidyAgentVolumes, DISABLED_UnmountedAndMountedAgain)
{
    TempTree tree;
    const QString volume = platform::canonicalPath(tree.dir(QStringLiteral("Volume")));
    ASSERT_TRUE(mountTmpfs(volume, QStringLiteral("size=4m,mode=0700"))) << "mount refused";
    const QString inbox = volume + QStringLiteral("/Inbox");
    // Used again after the second mount, because a new tmpfs starts empty.
    const auto fill = [&] {
        ASSERT_TRUE(QDir().mkpath(inbox));
        QFile file(inbox + QStringLiteral("/report.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    fill();
    // The kernel's table names the tmpfs, which is no volume: the agent's own table calls it a
    // disk, as a USB stick's would be.
    const QString table = tree(QStringLiteral("mountinfo"));
    // The line of the root disk stays and the volume's line comes and goes. The file lies beside
    // the volume and not on it, so it survives the unmounting.
    const auto writeTable = [&](bool mounted) {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("1 0 254:0 / / rw - ext4 /dev/vda rw\n");
        if (mounted)
            file.write("90 1 8:33 / " + platform::nativePath(volume).value() + " rw,relatime - ext4 /dev/sdc1 rw\n");
    };
    writeTable(true);

    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    // The shared store is a local of this test; the pointer to it must be gone before the store
    // is, also when an ASSERT ends the test early.
    const auto unshare = qScopeGuard([] { platform::DefaultsStore::setShared(nullptr); });
    FolderRulesHistory history(store);
    FolderRulesService app(store, history);
    FolderRule rule(platform::fileUrl(inbox), {Condition::ofText(Condition::Type::nameContains, QStringLiteral(".pdf"))},
                    Action::moveToSubfolder(QStringLiteral("Sorted")));
    rule.askBeforeRunning = false;
    rule.hasRunWithPreview = true;
    app.add(rule);
    QList<BackgroundTidy::Notice> told;
    BackgroundTidy::setNotifierForTesting([&](const BackgroundTidy::Notice &notice) { told.append(notice); });

    // The real clock and kernel watch stay in place, so the waits below take real time. Just the
    // store, the mount table and the question about the app are replaced.
    BackgroundTidyHelper::Environment environment = BackgroundTidyHelper::Environment::system();
    environment.defaults = &store;
    environment.mountInfoPath = table;
    environment.appRunning = [] { return false; };
    BackgroundTidyHelper agent(environment);
    QList<std::pair<QString, Kind>> passes;
    QObject::connect(&agent, &BackgroundTidyHelper::passed, &agent, [&](const QUrl &folder, const FolderRulesService::BackgroundOutcome &outcome) {
        passes.append({platform::localPathOrEmpty(folder), outcome.kind});
    });
    agent.begin();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(inbox + QStringLiteral("/Sorted/report.pdf")); }, 30000)) << "passed at start";
    // A pass still at work could keep files on the volume open, and then umount would be refused
    // as busy.
    ASSERT_TRUE(waitUntil([&] { return agent.watchedFolders() == QList<QUrl>{platform::fileUrl(inbox)} && !agent.isDraining(); }, 30000));

    // Unmounted: the kernel ends the watch, and the volume's notice follows.
    ASSERT_EQ(run(QStringLiteral("umount"), {volume}).exitCode, 0);
    writeTable(false);
    // The rewritten table has to be read again on request, after the real unmount, so that both
    // tell the same story.
    agent.mountWatcher().rescan();
    EXPECT_TRUE(waitUntil([&] { return agent.roots().isEmpty() && agent.watchedFolders().isEmpty(); }, 30000)) << "dropped";
    // The one notice is that of the pass at start.
    EXPECT_TRUE(told.size() == 1 && told.first().title == QStringLiteral("Rules tidied Inbox")) << "no word of the drop";

    // Mounted again, with the folder on it: the volume's notice brings it back.
    ASSERT_TRUE(mountTmpfs(volume, QStringLiteral("size=4m,mode=0700")));
    fill();
    writeTable(true);
    agent.mountWatcher().rescan();
    // The first Sorted folder went with the old tmpfs, so the file found here can come only from a
    // new pass.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(inbox + QStringLiteral("/Sorted/report.pdf")); }, 30000)) << "passed again";
    EXPECT_EQ(agent.roots(), QList<QUrl>{platform::fileUrl(inbox)});
    EXPECT_TRUE(waitUntil([&] { return agent.watchedFolders() == QList<QUrl>{platform::fileUrl(inbox)}; }, 30000));

    // And watched again: a new file there is tidied by itself.
    QFile later(inbox + QStringLiteral("/later.pdf"));
    ASSERT_TRUE(later.open(QIODevice::WriteOnly));
    later.close();
    // No rescan is asked for here and the regular look is 5 minutes away, far beyond this wait, so
    // the pass must come from the renewed watch.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(inbox + QStringLiteral("/Sorted/later.pdf")); }, 30000)) << "the watch is live";
    // The agent stops and its work drains before the notifier goes: that one writes to a local
    // list of this test.
    agent.quit([] {});
    drainPools();
    BackgroundTidy::setNotifierForTesting({});
    BackgroundTidy::resetForTesting();
    // Unmounted before the temporary tree is removed, as a folder that is still a mount point
    // cannot be deleted.
    run(QStringLiteral("umount"), {volume});
}

} // namespace
} // namespace wf::test
