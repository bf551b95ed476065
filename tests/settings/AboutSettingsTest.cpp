// The About page against an updater of its own over a memory store, with the update feed served
// on 127.0.0.1 where a check runs; the product website opened through the test's opener; and
// Help › About Wrenfold opening the settings window there.

#include "settings/widgets/AboutSettings.h"

#include "app/UpdaterController.h"
#include "app/widgets/AppMenuBar.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/UrlOpener.h"
#include "settings/Acknowledgement.h"
#include "settings/SettingsRouter.h"
#include "settings/widgets/AcknowledgementsSheet.h"
#include "settings/widgets/BrandCard.h"
#include "settings/widgets/SettingsRoot.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolButton.h"

#include "support/ControlNames.h"
#include "support/TestSupport.h"

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QSignalSpy>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

const AboutBuild kBuild{QStringLiteral("2.3.0"), QStringLiteral("42"), QStringLiteral("x86_64"), QString()};

class AboutSettingsTest : public ::testing::Test
{
protected:
    platform::MemoryDefaultsStore store;
    void SetUp() override
    {
        // The settings window's About page uses the app's one updater: made over the process's
        // own store, never over this test's, which goes with the test.
        UpdaterController::shared();
        platform::DefaultsStore::setShared(&store);
    }
    void TearDown() override
    {
        platform::UrlOpener::setOpenerForTesting({});
        platform::AlertService::shared().setTestAnswerer({});
        platform::DefaultsStore::setShared(nullptr);
    }
};

TEST_F(AboutSettingsTest, TheHeaderAndFooterNameThisBuild)
{
    struct Case {
        const char *name;
        AboutBuild build;
        const char *versionLine;
        const char *footer;
        std::optional<QString> licence;
    };
    const Case cases[] = {
        {"a version, a build number, no licence", kBuild, "Version 2.3.0 (build 42) · x86_64", "Wrenfold 2.3.0", std::nullopt},
        {"no version, a build number", {QString(), QStringLiteral("7"), QStringLiteral("arm64"), QString()},
         "Version 0.1.0 (build 7) · arm64", "Wrenfold 0.1.0", std::nullopt},
        {"no build number, a licence", {QStringLiteral("1.0"), QString(), QStringLiteral("x86_64"), QStringLiteral("GPL-3.0-or-later")},
         "Version 1.0 (build 1) · x86_64", "Wrenfold 1.0", QStringLiteral("GPL-3.0-or-later")},
    };
    UpdaterController updater(store);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AboutSettings page(updater, c.build);
        EXPECT_EQ(page.versionLabel()->text(), QString::fromUtf8(c.versionLine));
        EXPECT_EQ(page.footerVersion()->text(), QString::fromUtf8(c.footer));
        EXPECT_EQ(page.row(QStringLiteral("Check for Updates"))->subtitle(),
                  QStringLiteral("Wrenfold %1 is currently installed.").arg(c.build.shortVersion()));
        SettingsRow *licence = page.row(QStringLiteral("License"));
        ASSERT_EQ(licence != nullptr, c.licence.has_value());
        if (licence) {
            EXPECT_EQ(qobject_cast<QLabel *>(licence->trailing())->text(), *c.licence);
        }
    }
    EXPECT_EQ(AboutBuild::current().version, QCoreApplication::applicationVersion());
}

TEST_F(AboutSettingsTest, TheFooterOpensTheProductSiteAndTheChevronTheAcknowledgements)
{
    QList<QUrl> opened;
    platform::UrlOpener::setOpenerForTesting([&](const QUrl &url) {
        opened << url;
        return true;
    });
    UpdaterController updater(store);
    QWidget window;
    auto *page = new AboutSettings(updater, kBuild, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(page->siteLink()->text(), UpdaterController::productSiteURL(QString()).host());
    QTest::mouseClick(page->siteLink(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>({UpdaterController::productSiteURL(QString())}));

    // The row around the chevron does nothing; the chevron opens the sheet on the first record.
    QTest::mouseClick(page->row(QStringLiteral("Acknowledgements")), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(page->acknowledgementsSheet(), nullptr);
    EXPECT_EQ(page->acknowledgementsButton()->accessibleName(), QStringLiteral("Acknowledgements"));
    QTest::mouseClick(page->acknowledgementsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->acknowledgementsSheet() && page->acknowledgementsSheet()->isVisible(); }));
    EXPECT_EQ(page->acknowledgementsSheet()->entries(), Acknowledgement::all());
    EXPECT_FALSE(page->acknowledgementsSheet()->rows().isEmpty());
    EXPECT_TRUE(page->acknowledgementsSheet()->rows().first()->isChecked());
    QTest::keyClick(page->acknowledgementsSheet(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !page->acknowledgementsSheet(); }));
    EXPECT_GE(expectEveryControlNamed(page), 4);
}

TEST_F(AboutSettingsTest, TheSwitchShowsAndWritesTheUpdatersSetting)
{
    UpdaterController updater(store);
    AboutSettings page(updater, kBuild);
    EXPECT_EQ(page.automaticToggle()->objectName(), QStringLiteral("settings.automaticUpdates"));
    EXPECT_FALSE(page.automaticToggle()->isChecked());
    page.automaticToggle()->click();
    EXPECT_TRUE(updater.automaticUpdates());
    EXPECT_TRUE(updater.isSchedulerArmed());
    updater.setAutomaticUpdates(false);
    EXPECT_FALSE(page.automaticToggle()->isChecked()) << "a change made elsewhere moves the switch";
    EXPECT_FALSE(updater.automaticUpdates());
}

TEST_F(AboutSettingsTest, CheckNowIsDisabledWhileACheckRuns)
{
    if (!hasProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is not installed";
    TempTree tree;
    tree.file(QStringLiteral("feed.json"), R"({"version": "0.0.1", "url": "https://example.org/get"})");
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setWorkingDirectory(tree.path());
    server.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"),
                                             QStringLiteral("127.0.0.1"), QString::number(port)});
    ASSERT_TRUE(server.waitForStarted());
    const auto stop = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(5000);
    });
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(100);
    }, 10000));
    store.setString(UpdaterController::kFeedURLKey, QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port));
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });

    UpdaterController updater(store);
    QWidget window;
    auto *page = new AboutSettings(updater, kBuild, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(page->checkNowButton()->isEnabled());
    // Reached with Tab it shows where the keyboard is; clicked, it does not.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->checkNowButton()->clearFocus();
    page->checkNowButton()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(page->checkNowButton()->showsFocusRing());
    page->checkNowButton()->clearFocus();
    page->checkNowButton()->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(page->checkNowButton()->showsFocusRing());
    QSignalSpy finished(&updater, &UpdaterController::checkFinished);
    QTest::mouseClick(page->checkNowButton(), Qt::LeftButton);
    EXPECT_FALSE(page->checkNowButton()->isEnabled()) << "no second check while one runs";
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(waitUntil([&] { return page->checkNowButton()->isEnabled(); }));
}

TEST_F(AboutSettingsTest, TheBrandCardAndHelpAboutOpenTheAboutPage)
{
    SettingsRoot settings;
    settings.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
    ASSERT_EQ(settings.selection(), SettingsSection::general);
    QTest::mouseClick(settings.brandCard(), Qt::LeftButton);
    EXPECT_EQ(settings.selection(), SettingsSection::about);
    EXPECT_TRUE(settings.brandCard()->isSelected());
    ASSERT_NE(qobject_cast<AboutSettings *>(settings.page()), nullptr);
    expectEveryControlNamed(settings.page());
    // Tab on through the sidebar: the list takes the focus and About stays.
    QWidget *page = settings.page();
    settings.sectionList()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return settings.sectionList()->hasFocus(); }));
    EXPECT_EQ(settings.selection(), SettingsSection::about);
    EXPECT_EQ(settings.page(), page);
    // A row chosen with the keyboard still changes the page.
    QTest::keyClick(settings.sectionList(), Qt::Key_Down);
    EXPECT_NE(settings.selection(), SettingsSection::about);
    settings.close();

    QWidget window;
    AppMenuBar bar(nullptr, &window);
    bar.itemAction(QStringLiteral("app.about"))->trigger();
    SettingsRoot *opened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *root = qobject_cast<SettingsRoot *>(top); root && root != &settings && root->isVisible())
                opened = root;
        }
        return opened != nullptr;
    }));
    EXPECT_EQ(opened->selection(), SettingsSection::about);
    EXPECT_TRUE(QApplication::activeModalWidget() == nullptr) << "no message box";
    // Gone before the next test asks for the one settings window.
    QPointer<SettingsRoot> closing(opened);
    opened->close();
    EXPECT_TRUE(waitUntil([&] { return closing.isNull(); }));
}

} // namespace
} // namespace wf::test
