#include "operations/CardOffloadRun.h"

#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/IslandNoticeCapsule.h"
#include "platform/Paths.h"
#include "ui/IslandNoticeService.h"
#include "ui/ThemeService.h"
#include "ui/widgets/IslandPromptCard.h"

#include "support/AccessibleTree.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

using namespace wf;

namespace {

class CardOffloadNotices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ThemeService::shared().apply(std::nullopt);
        QDir().mkpath(folder);
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        IslandNoticeService::shared().dismissNotice();
        QLocale::setDefault(QLocale::c());
    }
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/offload");
    const CameraCard card{QUrl::fromLocalFile(QStringLiteral("/media/u/EOS_DIGITAL")), QStringLiteral("EOS_DIGITAL"), QStringLiteral("id")};
    BrowserState pane{platform::fileUrl(QDir::homePath())};
};

} // namespace

TEST_F(CardOffloadNotices, TheVerifiedNoticeReadsAndItsButtonsAreReachable)
{
    CardOffload::showVerified(card, 120,
                              {QUrl::fromLocalFile(QStringLiteral("/media/u/Backup A")), QUrl::fromLocalFile(QStringLiteral("/media/u/Backup B"))},
                              QStringLiteral("EOS_DIGITAL 2024-05-01"), &pane);
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    IslandNoticeCapsule capsule(*IslandNoticeService::shared().notice(), IslandNoticeCapsule::Detail::wrapped);
    capsule.resize(capsule.sizeHint());
    capsule.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(capsule.grab().toImage().save(folder + QStringLiteral("/verified.png")));

    const QStringList read = test::describeAll(QAccessible::queryAccessibleInterface(&capsule), {QAccessible::StaticText, QAccessible::Button});
    EXPECT_EQ(test::missingInOrder(read, {QStringLiteral("StaticText EOS_DIGITAL is verified"),
                                          QStringLiteral("StaticText 120 files on Backup A and Backup B. You can format the card.")}),
              QString())
        << qPrintable(read.join(u'|'));
    for (const char *name : {"primary", "secondary", "close"}) {
        auto *button = capsule.findChild<QAbstractButton *>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << name;
    }
    // Show has the focus first; every button, the close one too, reads its word.
    EXPECT_EQ(test::missingInOrder(read, {QStringLiteral("Button Show focused"), QStringLiteral("Button Eject"),
                                          QStringLiteral("Button Close")}),
              QString())
        << qPrintable(read.join(u'|'));
}

TEST_F(CardOffloadNotices, TheQuestionWithADriveMissing)
{
    FileTransferService::shared().setIslandHosts(1);
    bool answered = false, offload = false;
    [](bool &answered, bool &offload) -> QCoro::Task<> {
        QCoro::Task<bool> asking = CardOffload::confirm(
            312, 48'500'000'000, {QUrl::fromLocalFile(QStringLiteral("/media/u/Backup A"))},
            {QUrl::fromLocalFile(QStringLiteral("/media/u/Archive"))});
        offload = co_await std::move(asking);
        answered = true;
    }(answered, offload);
    ASSERT_TRUE(IslandNoticeService::shared().prompt());
    IslandPromptCard promptCard(*IslandNoticeService::shared().prompt());
    promptCard.resize(promptCard.sizeHint());
    promptCard.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(promptCard.grab().toImage().save(folder + QStringLiteral("/question.png")));
    const QStringList read = test::describeAll(QAccessible::queryAccessibleInterface(&promptCard), {QAccessible::StaticText, QAccessible::Button});
    EXPECT_EQ(test::missingInOrder(read, {QStringLiteral("StaticText Offload 312 files (48.5 GB)"), QStringLiteral("StaticText To Backup A."),
                                          QStringLiteral("StaticText Archive is not connected and gets no copy this time.")}),
              QString())
        << qPrintable(read.join(u'|'));
    EXPECT_EQ(test::missingInOrder(read, {QStringLiteral("Button Cancel focused"), QStringLiteral("Button Offload")}), QString())
        << qPrintable(read.join(u'|'));
    IslandNoticeService::shared().prompt()->primary.handler();
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_TRUE(offload);
    FileTransferService::shared().setIslandHosts(0);
}
