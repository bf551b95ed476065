// File promises of a drop: receptions started into a real folder, fake sources that deliver
// from threads of their own when the test says so, waiters before and after, and the one-hour
// backstop run out on a manual clock.

#include "operations/PendingDrop.h"
#include "operations/StartedPromise.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/QtPrinters.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace wf {
namespace {

using namespace std::chrono_literals;

/// A source that writes its file only when the test releases it, from a thread of its own.
class HeldReceiver final : public FilePromiseReceiver
{
public:
    explicit HeldReceiver(QString name)
        : m_name(std::move(name))
    {
    }

    void receive(const QUrl &folder, std::function<void(Outcome)> done) override
    {
        ++asked;
        m_folder = folder;
        m_done = std::move(done);
    }

    /// Writes the file and reports it, or reports `error`, on another thread.
    void release(std::optional<QString> error = std::nullopt)
    {
        ASSERT_TRUE(m_done) << "never asked";
        std::thread source([this, error] {
            if (error) {
                m_done(std::unexpected(*error));
                return;
            }
            const QString path = platform::localPath(m_folder).value_or(QString()) + u'/' + m_name;
            QFile file(path);
            const bool written = file.open(QIODevice::WriteOnly) && file.write("promised") == 8;
            file.close();
            m_done(written ? FilePromiseReceiver::Outcome(platform::fileUrl(path))
                           : std::unexpected(QStringLiteral("not written")));
        });
        source.join();
    }

    int asked = 0;

private:
    QString m_name;
    QUrl m_folder;
    std::function<void(Outcome)> m_done;
};

void turn()
{
    QCoreApplication::processEvents();
    platform::ManualTimeSource::deliverQueuedCalls();
}

QStringList namesOf(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls)
        names << platform::lastPathComponent(platform::localPath(url).value_or(QString()));
    return names;
}

/// Awaits a promise's files from a coroutine and keeps what it got.
struct Waiter {
    std::optional<QList<QUrl>> got;
    QCoro::Task<> task;

    explicit Waiter(const std::shared_ptr<StartedPromise> &promise)
        : task(run(promise, &got))
    {
    }
    static QCoro::Task<> run(std::shared_ptr<StartedPromise> promise, std::optional<QList<QUrl>> *got)
    {
        QCoro::Task<QList<QUrl>> waiting = promise->urls();
        *got = co_await std::move(waiting);
    }
};

class StartedPromiseTest : public ::testing::Test
{
protected:
    void TearDown() override { turn(); }

    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    test::TempTree tree;
};

TEST_F(StartedPromiseTest, LandingWaitingAndGivingUp)
{
    struct Step {
        enum Kind { land, fail, finishAgain, advance } kind;
        int promise = 0;
        std::chrono::seconds by{0};
    };
    struct Case {
        const char *name;
        int receivers;
        std::vector<Step> steps;
        std::optional<QStringList> joined; ///< none: still waiting
        int backstopsLeft;
    };
    const Case cases[] = {
        {"lands with its file", 1, {{Step::land}}, QStringList{"0.txt"}, 0},
        {"an error lands empty and stops the backstop", 1, {{Step::fail}}, QStringList{}, 0},
        {"a second finish changes nothing", 1, {{Step::land}, {Step::finishAgain}}, QStringList{"0.txt"}, 0},
        {"the backstop after a delivery changes nothing", 1, {{Step::land}, {Step::advance, 0, 2h}}, QStringList{"0.txt"}, 0},
        {"third, first, second: joined as they landed", 3,
         {{Step::land, 2}, {Step::land, 0}, {Step::land, 1}}, QStringList{"2.txt", "0.txt", "1.txt"}, 0},
        {"a failure among three adds nothing", 3,
         {{Step::land, 1}, {Step::fail, 0}, {Step::land, 2}}, QStringList{"1.txt", "2.txt"}, 0},
        {"silent for just under an hour", 2, {{Step::land, 1}, {Step::advance, 0, 3599s}}, std::nullopt, 1},
        {"silent for an hour: given up empty", 2, {{Step::land, 1}, {Step::advance, 0, 3600s}}, QStringList{"1.txt"}, 0},
        {"no receivers", 0, {}, QStringList{}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl folder = platform::fileUrl(tree.dir(QString::fromUtf8(c.name)));
        QList<std::shared_ptr<FilePromiseReceiver>> receivers;
        std::vector<HeldReceiver *> held;
        for (int i = 0; i < c.receivers; ++i) {
            auto receiver = std::make_shared<HeldReceiver>(QStringLiteral("%1.txt").arg(i));
            held.push_back(receiver.get());
            receivers << receiver;
        }
        const std::chrono::nanoseconds started = time->now();
        const StartedPromises promises = PendingDrop::receivePromises(receivers, folder, time);
        ASSERT_EQ(promises.size(), c.receivers);
        for (HeldReceiver *receiver : held)
            EXPECT_EQ(receiver->asked, 1) << "every reception starts at once";
        EXPECT_EQ(time->activeTimerCount(), c.receivers) << "one backstop per promise";
        // Waiters from before anything landed: the join and one per promise.
        QFuture<QList<QUrl>> joining = joinLandedPromises(promises);
        std::vector<std::unique_ptr<Waiter>> early;
        for (const auto &promise : promises)
            early.push_back(std::make_unique<Waiter>(promise));

        for (const Step &step : c.steps) {
            switch (step.kind) {
            case Step::land: held[size_t(step.promise)]->release(); break;
            case Step::fail: held[size_t(step.promise)]->release(QStringLiteral("the source went away")); break;
            case Step::finishAgain: promises[step.promise]->finish({platform::fileUrl(QStringLiteral("/elsewhere"))}); break;
            case Step::advance: time->advanceTo(started + step.by); break;
            }
            turn();
        }

        EXPECT_EQ(joining.isFinished(), c.joined.has_value());
        if (c.joined && joining.isFinished()) {
            EXPECT_EQ(namesOf(joining.result()), *c.joined);
        }
        EXPECT_EQ(time->activeTimerCount(), c.backstopsLeft);
        for (qsizetype i = 0; i < promises.size(); ++i) {
            const std::optional<QList<QUrl>> landed = promises[i]->landed();
            EXPECT_EQ(early[size_t(i)]->got, landed) << "the waiter from before resumed with what landed, promise " << i;
            if (!landed)
                continue;
            // Two waiters after the landing answer at once, with no turn of the event loop.
            Waiter first(promises[i]);
            Waiter second(promises[i]);
            EXPECT_EQ(first.got, landed);
            EXPECT_EQ(second.got, landed);
        }
        // Whatever is still outstanding is given up by its backstop.
        time->advanceBy(StartedPromise::kGiveUpAfter);
        turn();
        EXPECT_TRUE(joining.isFinished());
        EXPECT_EQ(time->activeTimerCount(), 0);
    }
}

TEST_F(StartedPromiseTest, CollectingWaitsForEveryPromise)
{
    EXPECT_TRUE(PendingDrop::receivePromises({}, platform::fileUrl(tree.path()), time).isEmpty());
    // No receivers: empty at once, with no turn of the event loop.
    std::optional<QList<QUrl>> none;
    auto collect = [](std::optional<QList<QUrl>> *into, QCoro::Task<QList<QUrl>> task) -> QCoro::Task<> {
        *into = co_await std::move(task);
    };
    QCoro::Task<> noReceivers = collect(&none, PendingDrop::collectPromises({}, platform::fileUrl(tree.path()), time));
    EXPECT_EQ(none, QList<QUrl>());

    auto late = std::make_shared<HeldReceiver>(QStringLiteral("late.txt"));
    auto early = std::make_shared<HeldReceiver>(QStringLiteral("early.txt"));
    std::optional<QList<QUrl>> collected;
    QCoro::Task<> collecting = collect(&collected, PendingDrop::collectPromises({late, early}, platform::fileUrl(tree.path()), time));
    turn();
    early->release();
    turn();
    EXPECT_FALSE(collected) << "one promise is still outstanding";
    late->release();
    turn();
    EXPECT_EQ(collected, (QList<QUrl>{platform::fileUrl(tree(QStringLiteral("early.txt"))), platform::fileUrl(tree(QStringLiteral("late.txt")))}));
    EXPECT_EQ(time->activeTimerCount(), 0);

    // Without a folder to write into, nothing is asked and every promise lands empty.
    auto unasked = std::make_shared<HeldReceiver>(QStringLiteral("x.txt"));
    const StartedPromises homeless = PendingDrop::receivePromises({unasked}, std::nullopt, time);
    ASSERT_EQ(homeless.size(), 1);
    EXPECT_EQ(unasked->asked, 0);
    EXPECT_EQ(homeless[0]->landed(), QList<QUrl>());
    turn();
    EXPECT_EQ(time->activeTimerCount(), 0);
}

// Many promises landed at once from several threads, each with waiters added from other
// threads meanwhile: every waiter is called exactly once, and the join holds every file once.
TEST_F(StartedPromiseTest, LandsOnceUnderContention)
{
    constexpr int kThreads = 6;
    constexpr int kEach = 40;
    StartedPromises promises;
    for (int i = 0; i < kThreads * kEach; ++i)
        promises << StartedPromise::start(time);
    QFuture<QList<QUrl>> joining = joinLandedPromises(promises);
    std::atomic<int> calls = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t * kEach; i < (t + 1) * kEach; ++i) {
                const std::shared_ptr<StartedPromise> &promise = promises[i];
                const QUrl mine = platform::fileUrl(QStringLiteral("/landed/%1").arg(i));
                // A waiter, a racing second landing from the next thread's side, the landing.
                promise->whenLanded([&calls](const QList<QUrl> &) { ++calls; });
                promises[(i + kEach) % promises.size()]->whenLanded([&calls](const QList<QUrl> &) { ++calls; });
                promise->finish({mine});
                promise->finish({platform::fileUrl(QStringLiteral("/never"))});
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    turn();
    EXPECT_EQ(calls.load(), 2 * kThreads * kEach);
    ASSERT_TRUE(joining.isFinished());
    QStringList joined = namesOf(joining.result());
    EXPECT_EQ(joined.size(), kThreads * kEach);
    joined.removeDuplicates();
    EXPECT_EQ(joined.size(), kThreads * kEach);
    EXPECT_FALSE(joined.contains(QStringLiteral("never")));
    EXPECT_EQ(time->activeTimerCount(), 0) << "every backstop was stopped on its own thread";
}

} // namespace
} // namespace wf
