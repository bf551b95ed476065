// Asking to send items as a link: the checks before the composer opens, in their order, and
// what each shows, with the app's own services against the loopback service.

#include "app/ShareHooks.h"

#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "browser/BrowserState.h"
#include "platform/Beep.h"
#include "platform/Paths.h"
#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"
#include "settings/SettingsRouter.h"
#include "share/ShareComposer.h"
#include "share/ShareKeyStore.h"
#include "share/ShareSession.h"
#include "share/ShareTerms.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace wf {
namespace {

using Notice = IslandNoticeService::Notice;

// Runs offers through the shared services and records what comes out: notices in shown, addresses
// in opened and a count of settings requests. All of this hangs on process-wide objects, so
// whatever SetUp installs or a case changes is undone in TearDown.
class ShareOfferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setSharedForTesting(&keyring);
        // Keeps the sign-in page from opening in a real browser. Returning true reports the
        // address as opened.
        platform::UrlOpener::setOpenerForTesting([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        service.answer("PATCH /me/client-info", {204});
        ShareKeyStore::shared().resetForTesting();
        installShareHooks();
        // Starts from the hooks the app installed and replaces only two, so the others are tested
        // as they are. One island host makes failures appear as notices and not as alerts.
        ShareLinkService::Hooks hooks = ShareLinkService::shared().hooks();
        hooks.islandHosts = [] { return 1; };
        hooks.openSettings = [this] { ++settingsOpened; };
        ShareLinkService::shared().setHooks(hooks);
        // The signal also fires when a notice goes away, and then there is nothing to record.
        // Using context as the receiver ends the connection with the fixture, whose list the
        // lambda writes to.
        QObject::connect(&IslandNoticeService::shared(), &IslandNoticeService::noticeChanged, &context, [this] {
            if (const std::optional<Notice> &notice = IslandNoticeService::shared().notice())
                shown.append(*notice);
        });
    }
    void TearDown() override
    {
        // A draft holds a pointer to the test's pane, which is already gone by now, so it is
        // dropped first.
        ShareComposer::shared().setDraft(std::nullopt);
        IslandNoticeService::shared().dismissNotice();
        SettingsRouter::shared().setRequested(std::nullopt);
        ShareLinkService::shared().setSharingForTesting(false);
        test::finish(AuthClient::shared().clear());
        ShareLinkService::shared().setHooks({});
        ShareLinkService::shared().setTransfers(nullptr);
        ShareKeyStore::shared().resetForTesting();
        platform::UrlOpener::setOpenerForTesting({});
        // The in-memory store is a member of this fixture. The shared pointer is cleared last,
        // because signing out and resetting the keys come before it.
        platform::SecretStore::setSharedForTesting(nullptr);
    }
    // Creates the file as well as naming it, so the offer is made for an item that exists.
    QUrl file(const QString &name) const { return platform::fileUrl(tree.file(name, "x")); }

    test::FakeMakerService service;
    platform::MemorySecretStore keyring;
    test::TempTree tree;
    QObject context;
    QList<Notice> shown;
    QList<QUrl> opened;
    int settingsOpened = 0;
};

TEST_F(ShareOfferTest, EachCheckInItsOrderEndsTheOfferWithWhatItShows)
{
    BrowserState pane{platform::fileUrl(tree.path())};
    struct Case {
        const char *name;
        // A function and not a list, so that a case's files are created only when its turn comes.
        std::function<QList<QUrl>()> urls;
        bool sharing = false;
        bool signedIn = false;
        std::optional<QString> accepted;
        /// What ends the offer: a beep, a notice's title, "composer" or "settings".
        QString outcome;
    };
    // The order of the checks shows where a case would fail more than one. With nothing chosen and
    // nobody signed in, the selection notice wins, so that check comes before the one for the
    // account. The two-folder case compares parents, one and two, and not the items themselves.
    // Accepted terms pass if their version is the current one or a later one, while an older or
    // missing version leads to settings.
    const Case cases[] = {
        {"a share running", [&] { return QList<QUrl>{file(QStringLiteral("a.txt"))}; }, true, true, QStringLiteral("2026-09-29"), QStringLiteral("beep")},
        {"nothing chosen, signed out", [] { return QList<QUrl>{}; }, false, false, std::nullopt, QStringLiteral("Select something to send.")},
        {"a folder and a file of two folders",
         [&] { return QList<QUrl>{platform::fileUrl(tree.dir(QStringLiteral("one/sub"))), file(QStringLiteral("two/b.txt"))}; }, false, true,
         QStringLiteral("2026-09-29"), QStringLiteral("Select items from one folder at a time.")},
        {"signed out", [&] { return QList<QUrl>{file(QStringLiteral("a.txt"))}; }, false, false, QStringLiteral("2026-09-29"),
         QStringLiteral("Sign in to send links.")},
        {"the current terms", [&] { return QList<QUrl>{file(QStringLiteral("a.txt"))}; }, false, true, QStringLiteral("2026-09-29"), QStringLiteral("composer")},
        {"later terms", [&] { return QList<QUrl>{file(QStringLiteral("a.txt"))}; }, false, true, QStringLiteral("2027-01-01"), QStringLiteral("composer")},
        {"older terms", [&] { return QList<QUrl>{file(QStringLiteral("a.txt"))}; }, false, true, QStringLiteral("2025-12-01"), QStringLiteral("settings")},
        {"no terms", [&] { return QList<QUrl>{file(QStringLiteral("a.txt"))}; }, false, true, std::nullopt, QStringLiteral("settings")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one account client, so each sets its sign-in state outright and does not
        // rely on the case before.
        if (c.signedIn)
            test::signInForShares(AuthClient::shared());
        else
            test::finish(AuthClient::shared().clear());
        if (c.accepted)
            service.settings.setString(QLatin1String(ShareTerms::kAcceptedVersionKey), *c.accepted);
        else
            service.settings.remove(QLatin1String(ShareTerms::kAcceptedVersionKey));
        ShareLinkService::shared().setSharingForTesting(c.sharing);
        ShareComposer::shared().setDraft(std::nullopt);
        SettingsRouter::shared().setRequested(std::nullopt);
        // The running share's notice, which a refused second request leaves alone.
        Notice earlier;
        earlier.id = QUuid::createUuid();
        earlier.title = QStringLiteral("earlier");
        IslandNoticeService::shared().show(earlier);
        // Showing the earlier notice has itself been recorded, so the list is emptied afterwards.
        // From here on it holds only what the offer shows.
        shown.clear();
        settingsOpened = 0;
        const int beeps = platform::beepCount();
        const QList<QUrl> urls = c.urls();

        ShareLinkService::shared().offerShare(urls, &pane);
        // The refusal is checked without waiting, so the beep has to come before offerShare
        // returns.
        if (c.outcome == u"beep") {
            EXPECT_EQ(platform::beepCount(), beeps + 1);
            EXPECT_TRUE(shown.isEmpty());
            ASSERT_TRUE(IslandNoticeService::shared().notice());
            EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("earlier"));
            EXPECT_FALSE(ShareComposer::shared().draft());
            continue;
        }
        // The other outcomes may arrive later. Waiting for any of the three lets a wrong one end
        // the wait at once, and the checks below then name it.
        ASSERT_TRUE(test::waitUntil([&] { return !shown.isEmpty() || ShareComposer::shared().draft() || settingsOpened > 0; }, 20000));
        EXPECT_EQ(platform::beepCount(), beeps);
        if (c.outcome == u"composer") {
            ASSERT_TRUE(ShareComposer::shared().draft());
            EXPECT_EQ(ShareComposer::shared().draft()->urls, urls);
            // The draft keeps the very pane the offer came from, compared here by address.
            EXPECT_EQ(ShareComposer::shared().draft()->state, &pane);
            EXPECT_FALSE(IslandNoticeService::shared().notice()) << "the earlier notice goes as the composer opens";
            EXPECT_EQ(settingsOpened, 0);
        } else if (c.outcome == u"settings") {
            EXPECT_EQ(settingsOpened, 1);
            // Opening settings is not enough: the router must also have been asked for the share
            // section, where the terms can be accepted.
            EXPECT_EQ(SettingsRouter::shared().requested(), std::optional(SettingsSection::share));
            EXPECT_FALSE(ShareComposer::shared().draft());
            EXPECT_TRUE(shown.isEmpty());
        } else {
            // Exactly one notice shows that the offer stops at the first failed check and does not
            // go on to report the next.
            ASSERT_EQ(shown.size(), 1);
            const Notice &notice = shown.constFirst();
            EXPECT_EQ(notice.title, c.outcome);
            EXPECT_EQ(notice.tone, IslandNoticeService::Tone::warning);
            EXPECT_EQ(notice.state, &pane);
            EXPECT_FALSE(ShareComposer::shared().draft());
            EXPECT_EQ(settingsOpened, 0);
            if (c.outcome == u"Sign in to send links.") {
                EXPECT_EQ(notice.symbol, QStringLiteral("person.crop.circle"));
                EXPECT_EQ(notice.subtitle, QStringLiteral("Links are tied to your Wrenfold account."));
                EXPECT_EQ(notice.autoDismiss, std::optional(10.0));
                ASSERT_TRUE(notice.primary);
                EXPECT_EQ(notice.primary->title, QStringLiteral("Sign In"));
                opened.clear();
                // Pressing the button runs the real sign-in hook, which opens a page
                // asynchronously. Its address must begin with the loopback service's base.
                notice.primary->handler();
                ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
                EXPECT_TRUE(opened.constFirst().toString().startsWith(service.base())) << opened.constFirst().toString().toStdString();
            } else {
                EXPECT_EQ(notice.symbol, QStringLiteral("exclamationmark"));
                EXPECT_EQ(notice.subtitle, QStringLiteral("Nothing was sent."));
                // A plain refusal goes after 6 seconds and has no button, while the sign-in notice
                // stays for 10 so that its button can be reached.
                EXPECT_EQ(notice.autoDismiss, std::optional(6.0));
                EXPECT_FALSE(notice.primary);
            }
        }
    }
}

} // namespace
} // namespace wf
