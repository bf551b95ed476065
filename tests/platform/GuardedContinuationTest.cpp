// Continuations of pool work that must not outlive the object they report to.

#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace wf::platform;

TEST(GuardedContinuation, RunsOnTheGuiThreadWhileItsContextLivesAndNeverAfter)
{
    auto context = std::make_unique<QObject>();
    QThread *continuedOn = nullptr;
    int got = 0;
    ThreadPools::run(ThreadPools::utility(), [] { return 42; })
        .then(QCoreApplication::instance(), guardedBy(context.get(), [&](int value) {
                  continuedOn = QThread::currentThread();
                  got = value;
              }));
    ASSERT_TRUE(wf::test::waitUntil([&] { return got == 42; }));
    EXPECT_EQ(continuedOn, QThread::currentThread());

    // Gone before the work ends: the continuation never runs, and the chain still ends.
    QPromise<QString> promise;
    bool ran = false;
    QFuture<void> chained = promise.future().then(QCoreApplication::instance(), guardedBy(context.get(), [&](const QString &) { ran = true; }));
    context.reset();
    promise.start();
    promise.addResult(QStringLiteral("late"));
    promise.finish();
    ASSERT_TRUE(wf::test::waitUntil([&] { return chained.isFinished(); }));
    EXPECT_FALSE(ran);
}

TEST(GuardedContinuation, AContextDestroyedAsTheWorkEndsIsNeverPostedTo)
{
    // Work that ends on a pool thread at about the moment its context goes on this one: the
    // window in which Qt's own context continuation posts to a deleted object.
    std::atomic<int> ran = 0;
    int finished = 0;
    for (int round = 0; round < 400; ++round) {
        auto *context = new QObject;
        std::atomic<bool> go = false;
        QFuture<int> work = ThreadPools::run(ThreadPools::userInitiated(), [&go] {
            while (!go.load())
                QThread::yieldCurrentThread();
            return 1;
        });
        work.then(QCoreApplication::instance(), guardedBy(context, [&ran](int) { ++ran; }))
            .then(QCoreApplication::instance(), [&finished] { ++finished; });
        go = true;
        if (round % 2)
            QThread::usleep(round % 7);
        delete context;
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(wf::test::waitUntil([&] { return finished == 400; }, 20000));
    EXPECT_EQ(ran.load(), 0) << "a context deleted before its continuation came is never called";
}

TEST(GuardedContinuation, WhenFinishedRunsOnceOnTheGuiThreadWhileItsContextLives)
{
    auto context = std::make_unique<QObject>();
    QThread *continuedOn = nullptr;
    int got = 0;
    whenFinished(ThreadPools::run(ThreadPools::utility(), [] { return 42; }), context.get(), [&](int value) {
        continuedOn = QThread::currentThread();
        got = value;
    });
    ASSERT_TRUE(wf::test::waitUntil([&] { return got == 42; }));
    EXPECT_EQ(continuedOn, QThread::currentThread());

    // Gone before the work ends, or the work cancelled without a result: nothing runs.
    QPromise<QString> late, cancelled;
    bool ran = false;
    whenFinished(late.future(), context.get(), [&](const QString &) { ran = true; });
    auto other = std::make_unique<QObject>();
    whenFinished(cancelled.future(), other.get(), [&](const QString &) { ran = true; });
    context.reset();
    late.start();
    late.addResult(QStringLiteral("late"));
    late.finish();
    cancelled.start();
    cancelled.future().cancel();
    cancelled.finish();
    bool settled = false;
    whenFinished(ThreadPools::run(ThreadPools::utility(), [] {}), other.get(), [&] { settled = true; });
    ASSERT_TRUE(wf::test::waitUntil([&] { return settled; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(GuardedContinuation, WhenFinishedSurvivesWorkThatEndsAsItIsContinued)
{
    // Pool work so short that it ends while its continuation is being attached: Qt's then()
    // runs such a continuation twice here, and the second run crashes on its spent promise.
    constexpr int kRounds = 20000;
    QObject context;
    int ran = 0;
    for (int round = 0; round < kRounds; ++round) {
        whenFinished(ThreadPools::run(ThreadPools::userInitiated(), [] { return true; }), &context, [&ran](bool) { ++ran; });
        if (round % 64 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(wf::test::waitUntil([&] { return ran >= kRounds; }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, kRounds) << "each continuation runs once";
}
