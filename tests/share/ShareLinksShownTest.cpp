/*
 * Checks that one reload reaches both places that show the number of active links, the sidebar
 * badge and the status bar. The account client, link service and sidebar cache are the shared
 * ones, joined by the app's hooks, so their state must be reset before the test returns.
 */
#include "app/ShareHooks.h"

#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "browser/BrowserState.h"
#include "platform/SecretStore.h"
#include "share/ShareKeyStore.h"
#include "sidebar/SidebarSectionsCache.h"
#include "share/ShareSession.h"
#include "support/TaskSupport.h"
#include "window/StatusBarText.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

namespace wf {
namespace {

// The result points into the given list, so it is good only as long as that list is. The test
// looks the row up again after sign-out for this reason.
const SidebarItem *findRow(const QList<SidebarSection> &sections, const QString &id)
{
    for (const SidebarSection &section : sections)
        for (const SidebarItem &item : section.items)
            if (item.id == id)
                return &item;
    return nullptr;
}

// The app's own services end to end: the shared session, client and link service with the
// hooks the app installs, against the loopback service.
TEST(ShareLinksShown, TheSidebarBadgeAndTheStatusBarCountTheActiveLinks)
{
    test::FakeMakerService service;
    platform::MemorySecretStore keyring;
    // Comes before signing in, so that the shared services work with this in-memory store.
    platform::SecretStore::setSharedForTesting(&keyring);
    ShareKeyStore::shared().resetForTesting();
    installShareHooks();
    // The clock is not replaced here, so expiries are set relative to the real time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    service.seedShares({test::readyLinkJson(QStringLiteral("a"), now.addDays(2)), test::readyLinkJson(QStringLiteral("b"), now.addDays(3)),
                        test::readyLinkJson(QStringLiteral("c"), now.addDays(4)), test::readyLinkJson(QStringLiteral("gone"), now.addDays(-1))},
                       {{QStringLiteral("limitBytes"), 10},
                        {QStringLiteral("usedBytes"), 1},
                        {QStringLiteral("remainingBytes"), 9},
                        {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}});
    test::signInForShares(AuthClient::shared());

    ShareLinkService &links = ShareLinkService::shared();
    test::finish(links.refresh());
    EXPECT_FALSE(links.loadFailed());
    const SidebarItem *row = findRow(SidebarSectionsCache::shared().sections(), QStringLiteral("shared-links"));
    ASSERT_TRUE(row);
    // Four links are seeded and one expired a day ago, which leaves 3.
    EXPECT_EQ(row->badge, std::optional<QString>(QStringLiteral("3")));
    BrowserState page{ShareLinkService::pageURL()};
    EXPECT_EQ(StatusBarText::statusText(StatusBarInputs::of(page)), QStringLiteral("3 active links"));

    links.clearForSignOut();
    row = findRow(SidebarSectionsCache::shared().sections(), QStringLiteral("shared-links"));
    ASSERT_TRUE(row);
    // After sign-out the row stays and only its badge goes, so there is no 0.
    EXPECT_FALSE(row->badge);

    test::finish(AuthClient::shared().clear());
    links.setHooks({});
    ShareKeyStore::shared().resetForTesting();
    // The store is a local object, so the shared pointer to it is cleared last, after the steps
    // that may still use it.
    platform::SecretStore::setSharedForTesting(nullptr);
}

} // namespace
} // namespace wf
