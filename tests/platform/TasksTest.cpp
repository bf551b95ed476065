#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/CancelToken.h"
#include "platform/ThreadPools.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace wf::platform;

TEST(ThreadPools, RunOffTheGuiThreadAndComeBackOnAContext)
{
    QObject context;
    for (QThreadPool *pool : {ThreadPools::userInitiated(), ThreadPools::utility()}) {
        QThread *ranOn = nullptr;
        QThread *continuedOn = nullptr;
        bool done = false;
        ThreadPools::run(pool, [&] { ranOn = QThread::currentThread(); return 42; })
            .then(&context, [&](int value) {
                continuedOn = QThread::currentThread();
                done = value == 42;
            });
        ASSERT_TRUE(wf::test::waitUntil([&] { return done; })) << qPrintable(pool->objectName());
        EXPECT_NE(ranOn, QThread::currentThread());
        EXPECT_EQ(continuedOn, QThread::currentThread());
    }
    EXPECT_EQ(ThreadPools::utility()->threadPriority(), QThread::LowPriority);
}

TEST(CancelToken, CopiesShareOneStickyFlag)
{
    CancelToken token;
    CancelToken copy = token;
    CancelToken other;
    EXPECT_FALSE(copy.isCancelled());
    std::thread([token] { token.cancel(); }).join();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_FALSE(other.isCancelled());
    EXPECT_TRUE(token == copy);
    EXPECT_FALSE(token == other);
}

TEST(Beep, CountsFromAnyThreadAndRunsTheHandler)
{
    resetBeepCount();
    std::atomic_int sounded{0};
    setBeepHandler([&] { ++sounded; });
    beep();
    std::thread([] { beep(); }).join();
    EXPECT_EQ(beepCount(), 2);
    EXPECT_EQ(sounded.load(), 2);
    setBeepHandler({});
    resetBeepCount();
}

TEST(AlertService, TestAnswererRepliesLaterAndRecordsTheAlert)
{
    AlertService &alerts = AlertService::shared();
    alerts.clearShown();
    alerts.setTestAnswerer([](const Alert &a) { return int(a.buttons.indexOf(QStringLiteral("Replace"))); });
    QObject context;
    int reply = -2;
    alerts.show(Alert{.style = Alert::Style::Warning, .title = QStringLiteral("“a.txt” exists"), .message = QString(),
                      .buttons = {QStringLiteral("Keep Both"), QStringLiteral("Replace"), QStringLiteral("Stop")}, .cancelButton = 2, .window = nullptr},
                &context, [&](int button) { reply = button; });
    EXPECT_EQ(reply, -2); // never inside show()
    ASSERT_TRUE(wf::test::waitUntil([&] { return reply != -2; }));
    EXPECT_EQ(reply, 1);
    ASSERT_EQ(alerts.shownAlerts().size(), 1);
    EXPECT_EQ(alerts.shownAlerts().first().title, QStringLiteral("“a.txt” exists"));
    alerts.setTestAnswerer({});
}

TEST(AlertService, NoReplyReachesADeadContext)
{
    AlertService &alerts = AlertService::shared();
    alerts.setTestAnswerer([](const Alert &) { return 0; });
    int calls = 0;
    auto *context = new QObject;
    alerts.show(Alert{}, context, [&](int) { ++calls; });
    delete context;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
    alerts.setTestAnswerer({});
}

TEST(AlertService, AskGivesAFutureOfTheButton)
{
    AlertService &alerts = AlertService::shared();
    alerts.setTestAnswerer([](const Alert &) { return 1; });
    QFuture<int> answer = alerts.ask(Alert{.style = Alert::Style::Critical, .title = QStringLiteral("Delete?"), .message = QString(),
                                           .buttons = {QStringLiteral("Cancel"), QStringLiteral("Delete")}, .cancelButton = 0, .window = nullptr});
    ASSERT_TRUE(wf::test::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), 1);
    alerts.setTestAnswerer({});
}

TEST(AlertService, WithoutPresenterTheCancelButtonAnswers)
{
    AlertService &alerts = AlertService::shared();
    alerts.setTestAnswerer({});
    alerts.setPresenter({});
    QFuture<int> answer = alerts.ask(Alert{.style = Alert::Style::Warning, .title = QStringLiteral("?"), .message = QString(),
                                           .buttons = {QStringLiteral("Go"), QStringLiteral("Cancel")}, .cancelButton = 1, .window = nullptr});
    ASSERT_TRUE(wf::test::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), 1);
}
