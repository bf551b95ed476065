#include "share/widgets/ShareSettings.h"

#include "account/AccountFixture.h"
#include "platform/AlertService.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DateFormats.h"
#include "settings/widgets/SettingsRow.h"
#include "settings/widgets/SettingsToggle.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkService.h"
#include "share/ShareSession.h"
#include "share/ShareTerms.h"
#include "share/widgets/ShareTermsSheet.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::FakeMakerService;
using test::waitUntil;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

bool hasSection(const QString &id)
{
    for (const SidebarSection &section : SidebarSectionsCache::shared().sections())
        if (section.id == id)
            return true;
    return false;
}

class ShareSettingsTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        platform::AlertService::shared().clearShown();
    }
    void TearDown() override
    {
        page.reset();
        // The page's reloads end before the service and its client go.
        EXPECT_TRUE(waitUntil([&] { return !links.isLoading(); }, 20000));
        platform::AlertService::shared().setTestAnswerer({});
        AccountFixture::TearDown();
    }
    void acceptTerms() { service.settings.setString(key(ShareTerms::kAcceptedVersionKey), key(ShareTerms::kCurrentVersion)); }
    ShareSettings &show()
    {
        // The session is read first, so a reload of a signed-out page ends as it starts.
        test::finish(client.whenLoaded());
        page = std::make_unique<ShareSettings>(ShareSettings::Services{
            links, terms, client, [this] { return links.revokeAll(); }, [this] { return document; }});
        page->resize(640, 900);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        return *page;
    }
    /// Signs in with three active links and an allowance, and loads them.
    void signInWithLinks()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        service.seedShares({test::readyLinkJson(QStringLiteral("a"), now.addDays(2)), test::readyLinkJson(QStringLiteral("b"), now.addDays(3)),
                            test::readyLinkJson(QStringLiteral("c"), now.addDays(4))},
                           {{QStringLiteral("limitBytes"), 1000000},
                            {QStringLiteral("usedBytes"), 250000},
                            {QStringLiteral("remainingBytes"), 750000},
                            {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T12:00:00Z")}});
        for (const char *id : {"a", "b", "c"})
            service.answer(QByteArray("DELETE /shares/") + id, {204});
        test::signInForShares(client);
        test::finish(links.refresh());
    }

    ShareLinkClient shares{client, bridge};
    ShareLinkService links{shares, [this]() -> QCoro::Task<bool> {
                               co_await client.whenLoaded();
                               co_return client.isSignedIn();
                           }};
    ShareTerms terms{client, bridge};
    std::optional<ShareTermsDocument> document = ShareTermsDocument::parse(QStringLiteral("version: 2026-09-29\n## Wrenfold Share\nText.\n"));
    std::unique_ptr<ShareSettings> page;
};

TEST_F(ShareSettingsTest, WithNothingStoredTheDefaultsShowAndNothingIsWritten)
{
    acceptTerms();
    ShareSettings &settings = show();
    ASSERT_TRUE(settings.settings());
    EXPECT_FALSE(settings.emptyState());
    EXPECT_EQ(settings.expirySegments()->displayed(), QVariant(168));
    EXPECT_EQ(settings.expirySegments()->segments().at(1)->text(), QStringLiteral("7 days"));
    EXPECT_FALSE(settings.toggle(key(ShareSettings::kAskPasswordKey))->isChecked());
    EXPECT_TRUE(settings.toggle(key(ShareSettings::kShowNameKey))->isChecked());
    EXPECT_TRUE(settings.toggle(key(ShareLinkService::kCopyAfterCreateKey))->isChecked());
    EXPECT_TRUE(settings.toggle(key(ShareLinkService::kShowInSidebarKey))->isChecked());
    for (const char *name : {ShareSettings::kExpiryHoursKey, ShareSettings::kAskPasswordKey, ShareSettings::kShowNameKey,
                             ShareLinkService::kCopyAfterCreateKey, ShareLinkService::kShowInSidebarKey})
        EXPECT_FALSE(service.settings.contains(key(name))) << name;
}

TEST_F(ShareSettingsTest, TheExpiryStoresOnly24Or168AndOnlyWhenPicked)
{
    acceptTerms();
    service.settings.setInt(key(ShareSettings::kExpiryHoursKey), 72);
    ShareSettings &settings = show();
    CapsuleSegments *expiry = settings.expirySegments();
    EXPECT_EQ(expiry->displayed(), QVariant(168));
    EXPECT_EQ(service.settings.intValue(key(ShareSettings::kExpiryHoursKey)), std::optional<qint64>(72));

    expiry->segments().at(0)->click();
    ASSERT_TRUE(waitUntil([&] { return service.settings.intValue(key(ShareSettings::kExpiryHoursKey)) == std::optional<qint64>(24); }));
    expiry->segments().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return service.settings.intValue(key(ShareSettings::kExpiryHoursKey)) == std::optional<qint64>(168); }));
}

TEST_F(ShareSettingsTest, TheUsageCardShowsTheAllowanceOrWhatIsMissing)
{
    acceptTerms();
    ShareSettings &settings = show();
    EXPECT_FALSE(settings.usageBar()->isVisible());
    EXPECT_FALSE(settings.usageLine()->isVisible());
    QLabel *signedOut = settings.findChild<QLabel *>(QStringLiteral("share.usage.signedOut"));
    ASSERT_TRUE(signedOut);
    EXPECT_TRUE(signedOut->isVisible());
    EXPECT_EQ(signedOut->text(), QStringLiteral("Sign in to send links."));

    signInWithLinks();
    ASSERT_TRUE(waitUntil([&] { return settings.usageBar()->isVisible(); }));
    EXPECT_FALSE(signedOut->isVisible());
    EXPECT_EQ(settings.usageBar()->value(), 250);
    const QLocale locale;
    EXPECT_EQ(settings.usageLine()->text(),
              QStringLiteral("%1 of %2 sent · 3 active links · resets %3")
                  .arg(platform::formattedByteCount(250000), platform::formattedByteCount(1000000),
                       locale.toString(QDateTime(QDate(2027, 1, 1), QTime(12, 0), QTimeZone::utc()).toLocalTime().date(),
                                       platform::dayFormat(locale))));

    // No allowance: signed in, only the top row.
    links.setUsage(ShareUsage{0, 0, 0, QDateTime::currentDateTimeUtc()});
    EXPECT_FALSE(settings.usageBar()->isVisible());
    EXPECT_FALSE(settings.usageLine()->isVisible());
    EXPECT_FALSE(signedOut->isVisible());
    links.setUsage(std::nullopt);
    EXPECT_FALSE(settings.usageBar()->isVisible());
    EXPECT_FALSE(signedOut->isVisible());
}

TEST_F(ShareSettingsTest, WithoutActiveLinksTheButtonIsOffAndDimmed)
{
    acceptTerms();
    ShareSettings &settings = show();
    EXPECT_FALSE(settings.turnOffButton()->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect *>(settings.turnOffButton()->graphicsEffect())->opacity(), 0.5);
    EXPECT_EQ(settings.turnOffRow()->subtitle(), std::optional<QString>(QStringLiteral("0 links stop working immediately.")));

    signInWithLinks();
    EXPECT_TRUE(settings.turnOffButton()->isEnabled());
    EXPECT_DOUBLE_EQ(static_cast<QGraphicsOpacityEffect *>(settings.turnOffButton()->graphicsEffect())->opacity(), 1.0);
    EXPECT_EQ(settings.turnOffRow()->subtitle(), std::optional<QString>(QStringLiteral("3 links stop working immediately.")));
}

TEST_F(ShareSettingsTest, TheSidebarSwitchShowsAndHidesTheSharingSection)
{
    acceptTerms();
    SidebarSectionsCache::shared().setSections(buildSidebarSections());
    ASSERT_TRUE(hasSection(QStringLiteral("shared")));
    ShareSettings &settings = show();
    SettingsToggle *sidebar = settings.toggle(key(ShareLinkService::kShowInSidebarKey));
    sidebar->click();
    EXPECT_EQ(service.settings.boolValue(key(ShareLinkService::kShowInSidebarKey)), std::optional<bool>(false));
    EXPECT_FALSE(hasSection(QStringLiteral("shared")));
    sidebar->click();
    EXPECT_TRUE(hasSection(QStringLiteral("shared")));
}

TEST_F(ShareSettingsTest, TurnOffAllAsksFirstAndRevokesEveryActiveLink)
{
    acceptTerms();
    signInWithLinks();
    ShareSettings &settings = show();
    ASSERT_TRUE(settings.turnOffButton()->isEnabled());

    // Cancel first: then Turn Off All. Replies come in order, so the first has been dealt with
    // by the time the second's deletions are seen.
    QList<int> answers{0, 1};
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &) { return answers.takeFirst(); });
    settings.turnOffButton()->click();
    settings.turnOffButton()->click();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("DELETE /shares/c").size() == 1; }, 20000));
    // Then the list and the allowance are loaded again.
    const auto reloadedAfterRevoking = [&] {
        qsizetype lastDeletion = -1;
        for (qsizetype i = 0; i < service.requests.size(); ++i)
            if (service.requests.at(i).method == "DELETE")
                lastDeletion = i;
        for (qsizetype i = lastDeletion + 1; i < service.requests.size(); ++i)
            if (service.requests.at(i).path == QLatin1String("/shares/usage"))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return reloadedAfterRevoking() && !links.isLoading(); }, 20000));
    const QList<platform::Alert> shown = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.first().title, QStringLiteral("Turn off every link?"));
    EXPECT_EQ(shown.first().message, QStringLiteral("They stop working immediately for everyone who has them."));
    // Cancel is the default (the first button) and Escape's: Return never turns them off.
    EXPECT_EQ(shown.first().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Turn Off All")}));
    EXPECT_EQ(shown.first().cancelButton, 0);
    int deletions = 0;
    for (const FakeMakerService::Request &request : service.requests)
        deletions += request.method == "DELETE";
    EXPECT_EQ(deletions, 3);
}

TEST_F(ShareSettingsTest, EachShowingOfTheSettingsReloads)
{
    acceptTerms();
    signInWithLinks();
    const qsizetype before = service.requestsTo("GET /shares").size();
    ShareSettings &settings = show();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("GET /shares").size() == before + 1; }));
    settings.hide();
    settings.show();
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("GET /shares").size() == before + 2; }));
}

TEST_F(ShareSettingsTest, UntilTheTermsAreAcceptedTheEmptyStateShowsThenTheSettingsInPlace)
{
    ShareSettings &settings = show();
    ASSERT_TRUE(settings.emptyState());
    EXPECT_FALSE(settings.settings());
    EXPECT_EQ(service.requestsTo("GET /shares").size(), 0) << "the empty state loads nothing";

    // Closed without accepting: the page stays, and the button opens the sheet again.
    settings.emptyState()->reviewButton()->click();
    QPointer<ShareTermsSheet> sheet = settings.emptyState()->sheet();
    ASSERT_TRUE(sheet);
    sheet->notNowButton()->click();
    // The closed sheet goes at the event loop's next turn (here: when deletions are sent).
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !sheet;
    }));
    ASSERT_TRUE(settings.emptyState());

    settings.emptyState()->reviewButton()->click();
    sheet = settings.emptyState()->sheet();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->agreeBox()->isChecked());
    sheet->agreeBox()->click();
    sheet->acceptButton()->click();
    EXPECT_TRUE(settings.settings());
    EXPECT_FALSE(settings.emptyState());
    EXPECT_TRUE(settings.settings()->isVisible());
    EXPECT_TRUE(terms.isAccepted());
}

} // namespace
} // namespace wf
