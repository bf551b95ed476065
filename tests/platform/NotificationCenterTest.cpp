#include "platform/NotificationCenter.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <thread>

using namespace wf::platform;

TEST(NotificationCenter, DeliversOnTheGuiThreadAtOnceWhenPostedThere)
{
    QObject context;
    QStringList seen;
    NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.a"), &context,
        [&](const Notification &n) { seen << n.name + QLatin1Char(':') + n.userInfo.value(QStringLiteral("k")).toString(); });
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.a"), {}, {{QStringLiteral("k"), QStringLiteral("v")}});
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.b"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("Wrenfold.a:v")});
}

TEST(NotificationCenter, PostsFromWorkersArriveOnTheGuiThread)
{
    QObject context;
    std::atomic_int count{0};
    QThread *deliveredOn = nullptr;
    NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.worker"), &context, [&](const Notification &) {
        deliveredOn = QThread::currentThread();
        ++count;
    });
    std::thread worker([] {
        for (int i = 0; i < 10; ++i)
            NotificationCenter::shared().post(QStringLiteral("Wrenfold.worker"));
    });
    worker.join();
    EXPECT_EQ(count.load(), 0); // queued, not run on the worker
    ASSERT_TRUE(wf::test::waitUntil([&] { return count.load() == 10; }));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST(NotificationCenter, FiltersByObjectAndName)
{
    QObject context;
    const QUrl folder(QStringLiteral("file:///tmp/a"));
    QList<QVariant> objects;
    int everything = 0;
    NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.fileTagsDidChange"), &context,
        [&](const Notification &n) { objects << n.object; }, QVariant(folder));
    NotificationCenter::shared().addObserver(QString(), &context, [&](const Notification &) { ++everything; });
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.fileTagsDidChange"), QVariant(folder));
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.fileTagsDidChange"), QVariant(QUrl(QStringLiteral("file:///tmp/b"))));
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.fileTagsDidChange"), QVariant(QStringLiteral("/tmp/a")));
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.other"), QVariant(folder));
    EXPECT_EQ(objects, QList<QVariant>{QVariant(folder)});
    EXPECT_EQ(everything, 4);
}

TEST(NotificationCenter, ObserversLeaveWithTheirContext)
{
    const int before = NotificationCenter::shared().observerCount();
    int calls = 0;
    {
        QObject context;
        NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.gone"), &context, [&](const Notification &) { ++calls; });
        EXPECT_EQ(NotificationCenter::shared().observerCount(), before + 1);
    }
    EXPECT_EQ(NotificationCenter::shared().observerCount(), before);
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.gone"));
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, AContextDestroyedBeforeAQueuedDeliveryGetsNothing)
{
    int calls = 0;
    auto *context = new QObject;
    NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.late"), context, [&](const Notification &) { ++calls; });
    std::thread([] { NotificationCenter::shared().post(QStringLiteral("Wrenfold.late")); }).join();
    delete context;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(NotificationCenter, AnObserverRemovedDuringADeliveryIsNotCalled)
{
    QObject context;
    int second = 0;
    NotificationCenter::ObserverId secondId = 0;
    NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.remove"), &context,
        [&](const Notification &) { NotificationCenter::shared().removeObserver(secondId); });
    secondId = NotificationCenter::shared().addObserver(QStringLiteral("Wrenfold.remove"), &context,
        [&](const Notification &) { ++second; });
    NotificationCenter::shared().post(QStringLiteral("Wrenfold.remove"));
    EXPECT_EQ(second, 0);
}
