#include "app/UpdaterController.h"

#include "account/MakerServices.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"

#include "support/TestSupport.h"

#include <QtCore/QProcess>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// A feed served by python3's http.server on 127.0.0.1 from a temp folder; the running app
/// claims version 2.0.0.
struct FeedFixture : ::testing::Test {
    void SetUp() override
    {
        if (!hasProgram(QStringLiteral("python3")))
            GTEST_SKIP() << "python3 is not installed";
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();
        server.setWorkingDirectory(tree.path());
        server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"),
                                                 QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                 QString::number(port)});
        ASSERT_TRUE(server.waitForStarted());
        ASSERT_TRUE(waitUntil([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(100);
        }, 10000));
        savedVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("2.0.0"));
        store.setString(UpdaterController::kFeedURLKey, QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port));
        platform::AlertService::shared().clearShown();
    }
    void TearDown() override
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
        QCoreApplication::setApplicationVersion(savedVersion);
        platform::AlertService::shared().setTestAnswerer({});
    }

    void serve(const QByteArray &body) { tree.file(QStringLiteral("feed.json"), body); }

    /// Runs one scheduled check with the switch on and waits for its end.
    void scheduledCheck(UpdaterController &updater)
    {
        updater.setAutomaticUpdates(true);
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        updater.runScheduledCheck();
        ASSERT_TRUE(finished.wait(15000));
    }

    TempTree tree;
    QProcess server;
    quint16 port = 0;
    QString savedVersion;
    platform::MemoryDefaultsStore store;
};

TEST_F(FeedFixture, OnlyAWellFormedNewerVersionBecomesTheReminder)
{
    struct Case {
        const char *name;
        QByteArray body;
        std::optional<QString> banner;
    };
    const Case cases[] = {
        {"newer", R"({"version": "2.1.0", "url": "https://example.org/get"})", QStringLiteral("2.1.0")},
        {"newer, short form", R"({"version": "3", "url": "https://example.org/get"})", QStringLiteral("3")},
        {"the same", R"({"version": "2.0.0", "url": "https://example.org/get"})", std::nullopt},
        {"the same, fewer parts", R"({"version": "2.0", "url": "https://example.org/get"})", std::nullopt},
        {"the same, more parts", R"({"version": "2.0.0.0", "url": "https://example.org/get"})", std::nullopt},
        {"older", R"({"version": "1.9.9", "url": "https://example.org/get"})", std::nullopt},
        {"malformed JSON", R"({"version": "2.1.0", )", std::nullopt},
        {"a wrong type", R"({"version": 2.1, "url": "https://example.org/get"})", std::nullopt},
        {"an array", R"(["2.1.0"])", std::nullopt},
        {"markup in the version", R"({"version": "2.0<b>", "url": "https://example.org/get"})", std::nullopt},
        {"five parts", R"({"version": "2.1.0.0.1", "url": "https://example.org/get"})", std::nullopt},
        {"an http url", R"({"version": "2.1.0", "url": "http://example.org/get"})", std::nullopt},
        {"a javascript url", R"j({"version": "2.1.0", "url": "javascript:alert(1)"})j", std::nullopt},
        {"a 1 MiB body", R"({"version": "2.1.0", "url": "https://example.org/get", "pad": ")"
                             + QByteArray(1 << 20, 'x') + "\"}", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.body);
        UpdaterController updater(store);
        scheduledCheck(updater);
        EXPECT_EQ(updater.bannerVersion(), c.banner);
        EXPECT_EQ(updater.pendingUpdateVersion(), c.banner);
        EXPECT_TRUE(updater.canCheckForUpdates());
    }
}

TEST_F(FeedFixture, AServerThatIsNotRunningLeavesNoBanner)
{
    server.terminate();
    server.waitForFinished(5000);
    UpdaterController updater(store);
    scheduledCheck(updater);
    EXPECT_EQ(updater.bannerVersion(), std::nullopt);
}

TEST_F(FeedFixture, ADismissedVersionStaysHiddenUntilADifferentOneArrives)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    serve(R"({"version": "2.0", "url": "https://example.org/get"})");
    UpdaterController window(store);
    scheduledCheck(window);
    ASSERT_EQ(window.bannerVersion(), QStringLiteral("2.0"));
    QSignalSpy changed(&window, &UpdaterController::bannerVersionChanged);
    window.dismissBannerVersion();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(window.bannerVersion(), std::nullopt);
    EXPECT_EQ(window.pendingUpdateVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(store.stringValue(UpdaterController::kDismissedVersionKey), QStringLiteral("2.0"));

    // The dismissal outlives the launch.
    UpdaterController nextLaunch(store);
    scheduledCheck(nextLaunch);
    EXPECT_EQ(nextLaunch.bannerVersion(), std::nullopt);

    serve(R"({"version": "2.1", "url": "https://example.org/get"})");
    scheduledCheck(nextLaunch);
    EXPECT_EQ(nextLaunch.bannerVersion(), QStringLiteral("2.1"));
}

TEST_F(FeedFixture, AManualCheckAnswersWithAnAlertAndItsEndClearsTheReminder)
{
    serve(R"({"version": "2.1.0", "url": "https://example.org/get"})");
    UpdaterController updater(store);
    scheduledCheck(updater);
    ASSERT_EQ(updater.pendingUpdateVersion(), QStringLiteral("2.1.0"));

    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 1; });
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates()) << "the menu item is disabled while a check runs";
    updater.checkForUpdates(); // a second request while one runs starts nothing
    ASSERT_TRUE(waitUntil([&] { return !updater.pendingUpdateVersion(); }, 15000));
    EXPECT_TRUE(updater.canCheckForUpdates());
    const QList<platform::Alert> shown = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("Wrenfold 2.1.0 is available"));
    EXPECT_EQ(shown[0].buttons.value(0), QStringLiteral("Open Download Page"));

    struct Case {
        QByteArray body;
        QString title;
    };
    const Case answers[] = {
        {R"({"version": "1.0", "url": "https://example.org/get"})", QStringLiteral("Wrenfold is up to date")},
        {R"({"version": "2.0<b>"})", QStringLiteral("Couldn’t check for updates")},
    };
    for (const Case &c : answers) {
        SCOPED_TRACE(c.title.toStdString());
        serve(c.body);
        platform::AlertService::shared().clearShown();
        QSignalSpy finished(&updater, &UpdaterController::checkFinished);
        updater.checkForUpdates();
        ASSERT_TRUE(finished.wait(15000));
        ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
        EXPECT_EQ(platform::AlertService::shared().shownAlerts()[0].title, c.title);
    }
}

TEST(UpdaterControllerTest, TheSwitchArmsTheSchedule)
{
    platform::MemoryDefaultsStore store;
    {
        UpdaterController updater(store);
        EXPECT_FALSE(updater.automaticUpdates()) << "off when never set";
        EXPECT_FALSE(updater.isSchedulerArmed());
    }
    const bool settings[] = {true, false, true};
    UpdaterController updater(store);
    for (const bool on : settings) {
        SCOPED_TRACE(on);
        updater.setAutomaticUpdates(on);
        EXPECT_EQ(updater.automaticUpdates(), on);
        EXPECT_EQ(store.boolValue(UpdaterController::kAutomaticCheckKey), on);
        EXPECT_EQ(updater.isSchedulerArmed(), on);
        EXPECT_EQ(UpdaterController(store).isSchedulerArmed(), on) << "a launch with the switch stored";
    }
    // A scheduled check with the switch off asks nothing.
    updater.setAutomaticUpdates(false);
    QSignalSpy finished(&updater, &UpdaterController::checkFinished);
    updater.runScheduledCheck();
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(finished.count(), 0);
}

TEST(UpdaterControllerTest, OnlySecureFeedAddressesAreUsed)
{
    const std::pair<const char *, bool> cases[] = {
        {"https://example.org/feed.json", true},
        {"http://127.0.0.1:8000/feed.json", true},
        {"http://example.org/feed.json", false},
        {"http://localhost/feed.json", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    platform::MemoryDefaultsStore store;
    UpdaterController updater(store);
    EXPECT_EQ(updater.feedURL().scheme(), QStringLiteral("https")) << "the website's feed";
    for (const auto &[url, allowed] : cases) {
        SCOPED_TRACE(url);
        store.setString(UpdaterController::kFeedURLKey, QString::fromLatin1(url));
        EXPECT_EQ(!updater.feedURL().isEmpty(), allowed);
    }
}

} // namespace
} // namespace wf::test

namespace wf::test {
namespace {

// The app's one controller reads and writes the store in force at each use: a store a test
// installed and then destroyed is never reached through it, and the next store is the one
// read and written.
TEST(UpdaterControllerSharedTest, FollowsTheStoreInForceAndNeverTouchesADestroyedOne)
{
    auto first = std::make_unique<platform::MemoryDefaultsStore>();
    platform::DefaultsStore::setShared(first.get());
    UpdaterController &controller = UpdaterController::shared();
    controller.setAutomaticUpdates(true);
    EXPECT_EQ(first->boolValue(UpdaterController::kAutomaticCheckKey), true);
    controller.setAutomaticUpdates(false);
    platform::DefaultsStore::setShared(nullptr);
    first.reset();

    platform::MemoryDefaultsStore second;
    second.setBool(UpdaterController::kAutomaticCheckKey, true);
    platform::DefaultsStore::setShared(&second);
    EXPECT_TRUE(controller.automaticUpdates()) << "read from the store now in force";
    controller.setPendingUpdateVersionForTesting(QStringLiteral("9.0"));
    controller.dismissBannerVersion();
    EXPECT_EQ(second.stringValue(UpdaterController::kDismissedVersionKey), QStringLiteral("9.0"));
    EXPECT_FALSE(controller.bannerVersion());
    controller.setAutomaticUpdates(false);
    EXPECT_EQ(second.boolValue(UpdaterController::kAutomaticCheckKey), false);
    EXPECT_FALSE(controller.isSchedulerArmed());
    controller.setPendingUpdateVersionForTesting(std::nullopt);
    platform::DefaultsStore::setShared(nullptr);
}

TEST(UpdaterControllerTest, TheProductSiteIsTheServicesWebsiteAddress)
{
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    EXPECT_EQ(UpdaterController::productSiteURL(QStringLiteral("/privacy")), QUrl(QStringLiteral("https://fenwickery.com/privacy")));
    store.setString(MakerServices::kWebsiteURLKey, QStringLiteral("http://127.0.0.1:8765"));
    EXPECT_EQ(UpdaterController::productSiteURL(QStringLiteral("/privacy")), QUrl(QStringLiteral("http://127.0.0.1:8765/privacy")));
    UpdaterController updater(store);
    EXPECT_EQ(updater.feedURL(), QUrl(QStringLiteral("http://127.0.0.1:8765/wrenfold/update.json"))) << "the feed lives on the same site";
    store.setString(MakerServices::kWebsiteURLKey, QStringLiteral("http://example.org"));
    EXPECT_TRUE(UpdaterController::productSiteURL(QStringLiteral("/privacy")).isEmpty()) << "a refused website address is none";
    EXPECT_TRUE(updater.feedURL().isEmpty());
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
