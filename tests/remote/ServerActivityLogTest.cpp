// The server activity log: its lines per server and their cap, muting, the busy phase, when the
// island shows and hides (on a hand-driven clock), and lines posted from other threads.

#include "remote/ServerActivityLog.h"

#include "platform/TimeSource.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace wf::test {
namespace {

using namespace std::chrono_literals;
using Line = ServerActivityLog::Line;

// Two distinct server keys. The readable name ("A" or "B") is passed separately with every line,
// so a test can rename a server without changing its key.
const QString kA = QStringLiteral("sftp://me@a:22");
const QString kB = QStringLiteral("ftp://anonymous@b:21");

/// One spy on every signal of a log, read as counts by name.
struct Spies {
    // The spies attach here and count from this moment, so anything the log emits before this
    // constructor runs is not in the totals.
    explicit Spies(ServerActivityLog &log)
        : lines(&log, &ServerActivityLog::linesChanged)
        , key(&log, &ServerActivityLog::currentKeyChanged)
        , name(&log, &ServerActivityLog::currentNameChanged)
        , busy(&log, &ServerActivityLog::isBusyChanged)
        , visible(&log, &ServerActivityLog::isVisibleChanged)
        , expanded(&log, &ServerActivityLog::isExpandedChanged)
    {
    }
    // Returns all six counts in one map, so a single comparison also catches a signal that fired
    // when it should have stayed silent, and a failure prints each count beside its name.
    std::map<std::string, qsizetype> counts() const
    {
        return {{"lines", lines.count()}, {"key", key.count()},         {"name", name.count()},
                {"busy", busy.count()},   {"visible", visible.count()}, {"expanded", expanded.count()}};
    }
    // Forgets the emissions of a case's setup, so that later counts cover just the step under
    // test.
    void clear()
    {
        for (QSignalSpy *spy : {&lines, &key, &name, &busy, &visible, &expanded})
            spy->clear();
    }
    QSignalSpy lines, key, name, busy, visible, expanded;
};

// All six names have to be present, because map equality compares keys as well as values: a
// missing zero entry would make two equal results differ.
std::map<std::string, qsizetype> none()
{
    return {{"lines", 0}, {"key", 0}, {"name", 0}, {"busy", 0}, {"visible", 0}, {"expanded", 0}};
}

// Lays the expected changes over a map of zeros: counts({{"lines", 4}}) means four line changes
// and zero for the other five signals.
std::map<std::string, qsizetype> counts(std::map<std::string, qsizetype> changed)
{
    std::map<std::string, qsizetype> all = none();
    // A misspelled name would add a seventh key here, and the comparison with Spies::counts()
    // would then fail rather than pass unnoticed.
    for (const auto &[name, count] : changed)
        all[name] = count;
    return all;
}

// Reduces lines to their texts, since ids differ from line to line and would make a comparison
// against literal expectations impossible.
QStringList textsOf(const QList<Line> &lines)
{
    QStringList texts;
    for (const Line &line : lines)
        texts << line.text;
    return texts;
}

// Member order matters: the clock exists before the log that takes it, and the log before the
// spies that connect to it. Destruction runs the other way, so the spies go first.
struct Bench {
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    ServerActivityLog log{time};
    Spies spies{log};
};

TEST(ServerActivityLogTest, EdgeCases)
{
    struct Case {
        const char *name;
        std::function<void(Bench &)> run;
    };
    // Each case runs on its own Bench. An ASSERT inside a case's lambda returns from that lambda
    // alone, so the cases after it still run.
    const Case cases[] = {
        {"the 201st line of one server drops its oldest; the other server's lines stay",
         [](Bench &b) {
             for (int i = 0; i < 3; ++i)
                 b.log.note(kB, QStringLiteral("B"), QStringLiteral("b%1").arg(i));
             // A copy of B's lines taken before A overflows; comparing it again afterwards covers
             // ids and times too, not just texts.
             const QList<Line> others = b.log.lines().value(kB);
             // The bound is inclusive, so this posts 201 lines, "0" to "200". The cap of 200
             // pushes out "0", which leaves "1" as the first and "200" as the last.
             for (int i = 0; i <= 200; ++i)
                 b.log.note(kA, QStringLiteral("A"), QString::number(i));
             const QList<Line> kept = b.log.lines().value(kA);
             ASSERT_EQ(kept.size(), 200);
             EXPECT_EQ(kept.constFirst().text, QStringLiteral("1"));
             EXPECT_EQ(kept.constLast().text, QStringLiteral("200"));
             EXPECT_EQ(b.log.lines().value(kB), others);
             // 3 lines for B plus 201 for A make 204. Dropping the oldest line is part of the same
             // change as the append and adds no signal of its own.
             EXPECT_EQ(b.spies.lines.count(), 204) << "one change for each line, the trimmed one too";
         }},
        {"begin and note of a muted server change nothing at all",
         [](Bench &b) {
             b.log.mute(kA);
             b.log.begin(kA, QStringLiteral("A"), QStringLiteral("Listing /…"));
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("Reconnecting…"));
             EXPECT_TRUE(b.log.lines().isEmpty());
             EXPECT_FALSE(b.log.isBusy());
             EXPECT_FALSE(b.log.isVisible());
             EXPECT_EQ(b.log.currentKey(), std::nullopt);
             EXPECT_EQ(b.spies.counts(), none());
         }},
        {"the muted server's plain end changes nothing; its error appends, ends the phase and hides later",
         [](Bench &b) {
             // The busy phase has to open before the mute, because a muted begin would be ignored
             // and leave nothing for the later ends to act on.
             b.log.begin(kA, QStringLiteral("A"), QStringLiteral("Searching…"));
             b.log.mute(kA);
             b.spies.clear();
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("/: 4 items"), false);
             EXPECT_EQ(b.spies.counts(), none());
             EXPECT_TRUE(b.log.isBusy());
             // Ten seconds is well past the linger, so a hide armed by the muted plain end would
             // have run by now.
             b.time->advanceBy(10s);
             EXPECT_TRUE(b.log.isVisible()) << "no hide was armed";
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Couldn't list /x."), true);
             EXPECT_EQ(textsOf(b.log.currentLines()), (QStringList{QStringLiteral("Searching…"), QStringLiteral("Couldn't list /x.")}));
             EXPECT_TRUE(b.log.currentLines().constLast().isError);
             EXPECT_FALSE(b.log.isBusy());
             // Stops one millisecond short of the linger and then steps over it, which pins the
             // hide to the exact moment instead of to some time after it.
             b.time->advanceBy(ServerActivityLog::linger - 1ms);
             EXPECT_TRUE(b.log.isVisible());
             b.time->advanceBy(1ms);
             EXPECT_FALSE(b.log.isVisible());
         }},
        {"mutes nest, and unmuting a server that is not muted does nothing",
         [](Bench &b) {
             b.log.unmute(kB);
             EXPECT_FALSE(b.log.isMuted(kB));
             b.log.mute(kA);
             // Two mutes need two unmutes: the depth goes 1, 2, then 1 (still muted), then 0
             // (heard again).
             b.log.mute(kA);
             b.log.unmute(kA);
             EXPECT_TRUE(b.log.isMuted(kA));
             b.log.unmute(kA);
             EXPECT_FALSE(b.log.isMuted(kA));
             // An unmute at depth 0 must stay at 0. If it went to -1, the next mute would bring it
             // back to 0 and the server would still be heard.
             b.log.unmute(kA);
             b.log.mute(kA);
             EXPECT_TRUE(b.log.isMuted(kA)) << "a spare unmute leaves no debt";
             b.log.unmute(kA);
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("heard"));
             EXPECT_EQ(b.log.currentLines().size(), 1);
         }},
        {"an end hides the island the linger later",
         [](Bench &b) {
             // An end needs no begin before it: it appends its line, shows the island and arms the
             // hide by itself.
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false);
             EXPECT_TRUE(b.log.isVisible());
             b.time->advanceBy(ServerActivityLog::linger - 1ms);
             EXPECT_TRUE(b.log.isVisible());
             b.time->advanceBy(1ms);
             EXPECT_FALSE(b.log.isVisible());
             // One change for showing and one for hiding.
             EXPECT_EQ(b.spies.visible.count(), 2);
         }},
        {"a begin within the linger keeps the island",
         [](Bench &b) {
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false);
             b.time->advanceBy(2s);
             // The begin cancels the hide that the end armed two seconds earlier. Nothing arms
             // another until the next end, so the island outlasts the 20 seconds.
             b.log.begin(kA, QStringLiteral("A"), QStringLiteral("Listing /…"));
             b.time->advanceBy(20s);
             EXPECT_TRUE(b.log.isVisible());
             EXPECT_TRUE(b.log.isBusy());
         }},
        {"an end within the linger starts it again",
         [](Bench &b) {
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("one"), false);
             b.time->advanceBy(3s);
             // The wait is shared by all servers: B's end replaces the one A's end started.
             // Otherwise the island would go 3 seconds too early, inside the next advance.
             b.log.end(kB, QStringLiteral("B"), QStringLiteral("two"), false);
             b.time->advanceBy(ServerActivityLog::linger - 1ms);
             EXPECT_TRUE(b.log.isVisible()) << "the first wait was cancelled";
             b.time->advanceBy(1ms);
             EXPECT_FALSE(b.log.isVisible());
         }},
        {"a note neither starts nor cancels the hide",
         [](Bench &b) {
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("Reconnecting…"));
             b.time->advanceBy(1min);
             EXPECT_TRUE(b.log.isVisible()) << "nothing hides a note alone";
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false);
             b.time->advanceBy(2s);
             // This note arrives 2 seconds into the wait. At 4 seconds after the end the island is
             // gone, so the note did not restart the linger, which would have kept it up longer.
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("Retrying…"));
             b.time->advanceBy(2s);
             EXPECT_FALSE(b.log.isVisible()) << "the note goes with the pending hide";
             EXPECT_FALSE(b.log.isBusy());
         }},
        {"the expanded card stays past the linger; dismissing it hides at once",
         [](Bench &b) {
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false);
             b.log.setExpanded(true);
             // The hide falls due during this advance, but an expanded card is not taken away by
             // it.
             b.time->advanceBy(ServerActivityLog::linger + 1s);
             EXPECT_TRUE(b.log.isVisible());
             // Dismissing also collapses the card, so the next line does not bring the island back
             // expanded.
             b.log.dismiss();
             EXPECT_FALSE(b.log.isVisible());
             EXPECT_FALSE(b.log.isExpanded());
         }},
        {"a dismiss cancels the pending hide",
         [](Bench &b) {
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false);
             b.log.dismiss();
             // The note shows the island again after the dismiss. Were the end's hide still
             // pending, it would fire in the next advance and take this new line's island with it.
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("Reconnecting…"));
             b.time->advanceBy(ServerActivityLog::linger + 1s);
             EXPECT_TRUE(b.log.isVisible());
         }},
        {"busy runs from a begin to the next end of any server",
         [](Bench &b) {
             b.log.begin(kA, QStringLiteral("A"), QStringLiteral("Connecting…"));
             b.log.begin(kB, QStringLiteral("B"), QStringLiteral("Connecting…"));
             // Busy is one flag, not a count per server: A's end clears it although B's begin has
             // had no end. The two changes are on at the first begin and off here.
             b.log.end(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false);
             EXPECT_FALSE(b.log.isBusy());
             EXPECT_EQ(b.spies.busy.count(), 2);
         }},
        {"the current lines: empty before the first line, the last server's, empty after its Clear",
         [](Bench &b) {
             EXPECT_TRUE(b.log.currentLines().isEmpty());
             // With no current server yet, clearing has to do nothing, and emit nothing.
             b.log.clearCurrentLines();
             EXPECT_EQ(b.spies.lines.count(), 0) << "nothing to clear";
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("a"));
             b.log.note(kB, QStringLiteral("B"), QStringLiteral("b"));
             EXPECT_EQ(textsOf(b.log.currentLines()), QStringList{QStringLiteral("b")});
             b.log.clearCurrentLines();
             EXPECT_TRUE(b.log.currentLines().isEmpty());
             // Clearing empties the list but keeps the key, so lines() still tells a cleared
             // server from one that has had no line.
             EXPECT_TRUE(b.log.lines().contains(kB)) << "the server's entry stays";
             EXPECT_EQ(textsOf(b.log.lines().value(kA)), QStringList{QStringLiteral("a")});
             EXPECT_EQ(b.log.currentKey(), kB);
             // A line makes its server current again, and the lines it had before the switch to B
             // come back with it.
             b.log.note(kA, QStringLiteral("A"), QStringLiteral("a2"));
             EXPECT_EQ(b.log.currentName(), QStringLiteral("A"));
             EXPECT_EQ(textsOf(b.log.currentLines()), (QStringList{QStringLiteral("a"), QStringLiteral("a2")}));
         }},
        {"signals fire only on real changes",
         [](Bench &b) {
             b.log.begin(kA, QStringLiteral("A"), QStringLiteral("one"));
             b.log.begin(kA, QStringLiteral("A"), QStringLiteral("two"));
             b.log.note(kA, QStringLiteral("A renamed"), QStringLiteral("three"));
             b.log.setExpanded(false);
             b.log.setExpanded(true);
             b.log.setExpanded(true);
             b.log.dismiss();
             b.log.dismiss();
             b.log.clearCurrentLines();
             b.log.clearCurrentLines();
             // Lines: two begins, a note and the first clear make 4. Name: "A", then "A renamed",
             // under one key. Busy: the first begin turns it on and the dismiss does not turn it
             // off, so 1. Visible and expanded each go on and then off with the first dismiss; the
             // repeated calls add nothing.
             EXPECT_EQ(b.spies.counts(), counts({{"lines", 4}, {"key", 1}, {"name", 2}, {"busy", 1}, {"visible", 2}, {"expanded", 2}}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        c.run(bench);
    }
}

TEST(ServerActivityLogTest, LinesAreNewAndStampedWhenTheyArrive)
{
    auto time = std::make_shared<platform::ManualTimeSource>();
    // Captured by reference below, so this is the wall clock that stamps lines. It is separate
    // from the manual time source, which the log takes for its timers.
    QDateTime now(QDate(2026, 3, 1), QTime(9, 5, 7));
    ServerActivityLog log(time, [&] { return now; });
    log.note(kA, QStringLiteral("A"), QStringLiteral("same"));
    log.note(kA, QStringLiteral("A"), QStringLiteral("same"));
    const QList<Line> lines = log.currentLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_NE(lines[0].id, lines[1].id);
    EXPECT_FALSE(lines[0].id.isNull());
    // The ids take part in the comparison of two lines; texts and times are equal here, so without
    // them the lines would compare equal.
    EXPECT_NE(lines[0], lines[1]) << "equal texts at one time are still two lines";
    EXPECT_EQ(lines[0].time, now);
    // Each part is padded to two digits: 9:05:07 in the morning reads 09:05:07.
    EXPECT_EQ(serverLogTimeText(now), QStringLiteral("09:05:07"));
}

// These tests use the process-wide log, which outlives each of them, so it is cleared both before
// and after a test.
class SharedServerActivityLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log.clearForTesting();
        // The clock reads this fixture's member through the captured pointer. TearDown has to put
        // the real clock back before the fixture is destroyed, or the shared log would keep a
        // dangling pointer.
        log.setWallClockForTesting([this] { return wallNow; });
    }
    void TearDown() override
    {
        log.clearForTesting();
        log.setWallClockForTesting(&QDateTime::currentDateTime);
    }

    ServerActivityLog &log = ServerActivityLog::shared();
    QDateTime wallNow = QDateTime(QDate(2026, 5, 4), QTime(10, 0, 0));
};

TEST_F(SharedServerActivityLogTest, APostedLineTakesTheTimeItArrives)
{
    std::thread writer([] { ServerActivityLog::postEnd(kA, QStringLiteral("A"), QStringLiteral("Signed in."), false); });
    // After the join the post has surely been made, so an empty log on the next line means the
    // line is still waiting for this thread, not that the writer was slow.
    writer.join();
    EXPECT_TRUE(log.lines().isEmpty()) << "nothing arrives before the GUI thread takes it";
    // Moves the clock from 10:00:00 to 10:01:30 between posting and arrival. A line stamped when
    // posted would carry the earlier time and fail below.
    wallNow = wallNow.addSecs(90);
    ASSERT_TRUE(waitUntil([&] { return !log.currentLines().isEmpty(); }));
    EXPECT_EQ(log.currentLines().constFirst().time, wallNow);
    EXPECT_EQ(log.currentName(), QStringLiteral("A"));
    EXPECT_FALSE(log.isBusy());
}

TEST_F(SharedServerActivityLogTest, LinesFromManyThreadsKeepTheirArrivalOrder)
{
    QStringList arrived;
    // Context object for the connection: it is destroyed when the test body ends, which
    // disconnects the lambda before the captured list goes and before TearDown touches the shared
    // log.
    QObject watcher;
    // Records the newest line at each change. The log itself keeps just the last kMaxLines, so
    // this list is the full record of arrivals.
    QObject::connect(&log, &ServerActivityLog::linesChanged, &watcher,
                     [&] { arrived.append(log.currentLines().constLast().text); });
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The writer number is captured by value, because the loop variable changes while the
        // thread runs.
        writers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                const QString text = QStringLiteral("%1-%2").arg(t).arg(i);
                // Mixes the three kinds of post, so the order has to hold across begin, note and
                // end and not just within one of them. The last index, 299, gives 2 and so
                // finishes each writer on an end.
                if (i % 3 == 0)
                    ServerActivityLog::postBegin(kA, QStringLiteral("A"), text);
                else if (i % 3 == 1)
                    ServerActivityLog::postNote(kA, QStringLiteral("A"), text);
                else
                    ServerActivityLog::postEnd(kA, QStringLiteral("A"), text, false);
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    ASSERT_TRUE(waitUntil([&] { return arrived.size() == kThreads * kEach; }, 30000)) << arrived.size();
    // Of the 1200 arrivals the log must hold exactly the newest kMaxLines. With the cap of 200
    // that is everything from index 1000 on.
    EXPECT_EQ(textsOf(log.currentLines()), arrived.mid(arrived.size() - ServerActivityLog::kMaxLines));
    // Each writer's lines arrive in the order it posted them.
    for (int t = 0; t < kThreads; ++t) {
        // The number expected next from this writer. Lines of other writers may come in between,
        // so they are skipped rather than compared.
        int next = 0;
        for (const QString &text : std::as_const(arrived)) {
            if (text.startsWith(QString::number(t) + QLatin1Char('-'))) {
                EXPECT_EQ(text, QStringLiteral("%1-%2").arg(t).arg(next));
                ++next;
            }
        }
        // The loop above cannot notice missing lines at the end of a writer's run; this count
        // does.
        EXPECT_EQ(next, kEach);
    }
}

} // namespace
} // namespace wf::test
