/*
 * Drives the link service against a scripted loopback server and a fixed clock, then reads back
 * the state, notices, clipboard and log lines it leaves. The reload tests work on the fixture's
 * own service instance, built over a client for the fake server. The tests of addresses, state
 * texts and failure notices call static functions, so the same hooks are also installed on the
 * shared instance. Those hooks write to counters in the fixture, and teardown has to remove them
 * while the fixture still exists.
 */
#include "share/ShareLinkService.h"

#include "account/AccountFixture.h"
#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/SettledFuture.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkClient.h"
#include "share/ShareLinkError.h"
#include "support/LogCapture.h"
#include "share/ShareSession.h"
#include "support/TaskSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

namespace wf {
namespace {

using Kind = ShareLinkError::Kind;
using test::FakeMakerService;

// Both the service's clock and the expiry times in the tests come from this one instant, so a case
// can sit exactly on the expiry boundary without depending on when it runs.
const QDateTime kNow(QDate(2026, 12, 31), QTime(10, 0), QTimeZone::utc());

// The server's form of a link, for answers that go through decoding. The status is the wire
// spelling, such as READY, and not the enum, and times are ISO strings, which for these UTC values
// end in Z.
QJsonObject linkJson(const QString &id, const char *status, const QDateTime &expiresAt, bool encrypted = false)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("url"), QStringLiteral("https://wrenfold.link/s/") + id},
            {QStringLiteral("status"), QString::fromLatin1(status)},
            {QStringLiteral("name"), id + QStringLiteral(".pdf")},
            {QStringLiteral("kind"), QStringLiteral("DOCUMENT")},
            {QStringLiteral("fileCount"), 1},
            {QStringLiteral("sizeBytes"), 10},
            {QStringLiteral("downloadCount"), 0},
            {QStringLiteral("hasPassword"), false},
            {QStringLiteral("encrypted"), encrypted},
            {QStringLiteral("expiresAt"), expiresAt.toString(Qt::ISODate)},
            {QStringLiteral("createdAt"), kNow.addDays(-1).toString(Qt::ISODate)}};
}

// The decoded form, for tests that skip the network and set the list directly. Fields not set here
// keep their defaults, so a test that needs an encrypted link sets that flag itself.
ShareSummary link(const QString &id, ShareStatus status, const QDateTime &expiresAt)
{
    ShareSummary summary;
    summary.id = id;
    summary.url = QUrl(QStringLiteral("https://wrenfold.link/s/") + id);
    summary.status = status;
    summary.name = id + QStringLiteral(".pdf");
    summary.expiresAt = expiresAt;
    return summary;
}

// The figures add up, 40 used and 60 remaining of 100, and the reload test recognises this answer
// by the 60.
const QJsonObject kUsage{{QStringLiteral("limitBytes"), 100},
                         {QStringLiteral("usedBytes"), 40},
                         {QStringLiteral("remainingBytes"), 60},
                         {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}};

class ShareLinkServiceTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        // Keys live in a process-wide store, so one left by an earlier test could give an address
        // to a link that should have none. It is emptied both before and after each test.
        ShareKeyStore::shared().resetForTesting();
        ShareLinkService::setClockForTesting([] { return kNow; });
        links.setHooks({[this] { return islandHosts; }, [this] { ++sidebarRebuilds; }, [this] { ++signIns; }, {}, {}, {}});
        // Static functions such as showFailure have no access to the fixture's instance. With the
        // same hooks on the shared one, islandHosts and signIns work for them too.
        ShareLinkService::shared().setHooks(links.hooks());
    }
    void TearDown() override
    {
        ShareLinkService::setClockForTesting({});
        // The hooks capture this fixture, so the shared service must let go of them before the
        // fixture is destroyed.
        ShareLinkService::shared().setHooks({});
        ShareKeyStore::shared().resetForTesting();
        AccountFixture::TearDown();
    }
    void signIn() { test::signInForShares(client); }
    // Matches by prefix, so it finds the list, the usage request and whatever else lies below that
    // path, while account requests are left out.
    QList<FakeMakerService::Request> shareRequests() const
    {
        QList<FakeMakerService::Request> found;
        for (const FakeMakerService::Request &request : service.requests)
            if (request.path.startsWith(QLatin1String("/shares")))
                found.append(request);
        return found;
    }

    ShareLinkClient shares{client, bridge};
    // Takes the client declared above it, so the order of these two members matters: the client is
    // built first and destroyed last. The callback waits for the account to load before it
    // answers, since asking earlier could mistake a signed-in user for a signed-out one.
    ShareLinkService links{shares, [this]() -> QCoro::Task<bool> {
                               co_await client.whenLoaded();
                               co_return client.isSignedIn();
                           }};
    // One host lets a failure appear as an island notice. A test that sets it to 0 gets an alert
    // instead.
    int islandHosts = 1;
    int sidebarRebuilds = 0;
    int signIns = 0;
};

// The list and the region flag are filled first so that the reload has something to change. The
// list is emptied and the service counts as not loaded, yet this is no failure, and the region
// flag stays because no answer came that could change it.
TEST_F(ShareLinkServiceTest, SignedOutAReloadEmptiesTheListAndSendsNothing)
{
    links.setLinksForTesting({link(QStringLiteral("a"), ShareStatus::ready, kNow.addDays(1))});
    links.setRegionBlocked(true);
    test::finish(links.refresh());
    EXPECT_TRUE(links.links().isEmpty());
    EXPECT_FALSE(links.usage());
    EXPECT_FALSE(links.loadFailed());
    EXPECT_FALSE(links.hasLoaded());
    EXPECT_TRUE(links.regionBlocked());
    EXPECT_TRUE(shareRequests().isEmpty());
}

// The two requests of a reload succeed or fail separately. Here the list gets a 500 and keeps its
// old entry, while the usage answer is still taken in.
TEST_F(ShareLinkServiceTest, AFailedListKeepsTheOldOneAndTheAllowanceStillLoads)
{
    signIn();
    const ShareSummary old = link(QStringLiteral("old"), ShareStatus::ready, kNow.addDays(1));
    links.setLinksForTesting({old});
    // Set beforehand to show that a successful usage answer lifts the block.
    links.setRegionBlocked(true);
    service.answer("GET /shares", {500});
    service.answer("GET /shares/usage", FakeMakerService::json(200, kUsage));
    test::LogCapture log("com.fenwickery.wrenfold.share");
    test::finish(links.refresh());
    EXPECT_EQ(links.links(), QList<ShareSummary>{old});
    EXPECT_TRUE(links.loadFailed());
    ASSERT_TRUE(links.usage());
    EXPECT_EQ(links.usage()->remainingBytes, 60);
    EXPECT_FALSE(links.regionBlocked());
    EXPECT_TRUE(links.hasLoaded());
    EXPECT_FALSE(links.isLoading());
    EXPECT_EQ(log.count("share list:"), 1);
    // The sidebar is rebuilt once for the whole reload, even though the list request failed.
    EXPECT_EQ(sidebarRebuilds, 1);
}

// A 451 with this error code is a state of the account's region and not a fault: sending is
// blocked, but the list is shown, loadFailed stays false and nothing is logged.
TEST_F(ShareLinkServiceTest, ARegionRefusalOfTheAllowanceBlocksSendingButIsNoFailure)
{
    signIn();
    const QJsonArray listed{linkJson(QStringLiteral("a"), "READY", kNow.addDays(1))};
    service.seedShares(listed, kUsage);
    // Set after seeding, so that it takes the place of the usage answer that seedShares put there.
    service.answer("GET /shares/usage", FakeMakerService::json(451, {{QStringLiteral("error"), QStringLiteral("SHARE_UNAVAILABLE_IN_REGION")}}));
    test::LogCapture log("com.fenwickery.wrenfold.share");
    test::finish(links.refresh());
    ASSERT_EQ(links.links().size(), 1);
    EXPECT_EQ(links.links().front().id, QStringLiteral("a"));
    EXPECT_FALSE(links.usage());
    EXPECT_TRUE(links.regionBlocked());
    EXPECT_FALSE(links.loadFailed());
    EXPECT_TRUE(log.lines().isEmpty());
}

// The status is 200 and the JSON is valid, but the top level is an object where an array is
// expected. That has to count as a failed load and not as an empty list.
TEST_F(ShareLinkServiceTest, AListThatIsAnObjectIsADecodeFailure)
{
    signIn();
    service.seedShares({}, kUsage);
    service.answer("GET /shares", FakeMakerService::json(200, linkJson(QStringLiteral("a"), "READY", kNow)));
    test::LogCapture log("com.fenwickery.wrenfold.share");
    test::finish(links.refresh());
    EXPECT_TRUE(links.links().isEmpty());
    EXPECT_TRUE(links.loadFailed());
    EXPECT_EQ(log.count("share list:"), 1);
}

// Both requests fail here, and each logs its own line. A reload reports failure through loadFailed
// and the log only, so no notice may come up.
TEST_F(ShareLinkServiceTest, WithTheServiceGoneAReloadFailsQuietly)
{
    signIn();
    service.stop();
    test::LogCapture log("com.fenwickery.wrenfold.share");
    test::finish(links.refresh());
    EXPECT_TRUE(links.loadFailed());
    EXPECT_EQ(log.count("share list:"), 1);
    EXPECT_EQ(log.count("share usage:"), 1);
    EXPECT_FALSE(IslandNoticeService::shared().notice());
}

// Both conditions must hold: the status is ready and the expiry is not before now. The link that
// expires exactly at kNow still counts, and the result keeps the order of the list.
TEST_F(ShareLinkServiceTest, ActiveLinksAreReadyAndNotYetExpired)
{
    links.setLinksForTesting({link(QStringLiteral("tomorrow"), ShareStatus::ready, kNow.addDays(1)),
                              link(QStringLiteral("yesterday"), ShareStatus::ready, kNow.addDays(-1)),
                              link(QStringLiteral("uploading"), ShareStatus::uploading, kNow.addDays(1)),
                              link(QStringLiteral("revoked"), ShareStatus::revoked, kNow.addDays(1)),
                              link(QStringLiteral("suspended"), ShareStatus::suspended, kNow.addDays(1)),
                              link(QStringLiteral("now"), ShareStatus::ready, kNow)});
    QStringList ids;
    for (const ShareSummary &active : links.activeLinks())
        ids.append(active.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("tomorrow"), QStringLiteral("now")}));
}

// Two reloads overlap and the older one is answered last. Its list still holds a link that the
// newer answer no longer has, so writing it would bring that link back.
TEST_F(ShareLinkServiceTest, AnOvertakenReloadWritesNothingAndLoadingEndsWithTheLast)
{
    signIn();
    const QJsonArray first{linkJson(QStringLiteral("revoked-meanwhile"), "READY", kNow.addDays(1))};
    const QJsonArray second{linkJson(QStringLiteral("b"), "READY", kNow.addDays(1))};
    service.answer("GET /shares/usage", FakeMakerService::json(200, kUsage));
    // Scripted answers are used up in order: the first list request is held open and the second is
    // answered at once.
    service.script("GET /shares", FakeMakerService::Answer::silence());
    service.script("GET /shares", {200, QJsonDocument(second).toJson(QJsonDocument::Compact)});
    QList<bool> loading;
    QObject::connect(&links, &ShareLinkService::isLoadingChanged, &links, [&](bool now) { loading.append(now); });

    bool firstDone = false, secondDone = false;
    // The service and the flag are parameters and not captures, because a coroutine lambda's
    // captures live in the lambda object and not in the coroutine's frame. The references stay
    // valid since both tasks finish before the test ends.
    auto run = [](ShareLinkService &service, bool &done) -> QCoro::Task<> {
        co_await service.refresh();
        done = true;
    };
    QCoro::Task<> one = run(links, firstDone);
    // The second reload may start only after the first request has arrived, or the silent answer
    // could go to the wrong one.
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("GET /shares").size() == 1; }, 20000));
    QCoro::Task<> two = run(links, secondDone);
    ASSERT_TRUE(test::waitUntil([&] { return secondDone; }, 20000));
    EXPECT_TRUE(links.isLoading()) << "the first reload still runs";
    // Releases the held answer after the newer list is in place. The first reload then ends
    // without writing, and b stays.
    service.answerHeld({200, QJsonDocument(first).toJson(QJsonDocument::Compact)});
    ASSERT_TRUE(test::waitUntil([&] { return firstDone; }, 20000));
    EXPECT_FALSE(links.isLoading());
    ASSERT_EQ(links.links().size(), 1);
    EXPECT_EQ(links.links().front().id, QStringLiteral("b"));
    // Two overlapping reloads give one change to true and one to false, so loading follows the
    // number still running and not each reload.
    EXPECT_EQ(loading, (QList<bool>{true, false}));
}

// Links, usage and the loaded flag belong to the account and go with it. The region flag outlives
// the sign-out.
TEST_F(ShareLinkServiceTest, SignOutForgetsTheLinksAndRebuildsTheSidebar)
{
    links.setLinksForTesting({link(QStringLiteral("a"), ShareStatus::ready, kNow.addDays(1))});
    links.setUsage(ShareUsage{});
    links.setRegionBlocked(true);
    links.clearForSignOut();
    EXPECT_TRUE(links.links().isEmpty());
    EXPECT_FALSE(links.usage());
    EXPECT_FALSE(links.hasLoaded());
    EXPECT_TRUE(links.regionBlocked());
    EXPECT_EQ(sidebarRebuilds, 1);
}

TEST_F(ShareLinkServiceTest, AnEncryptedLinksAddressCarriesItsKeyInTheFragment)
{
    QByteArray key(32, '\0');
    // The bytes differ from one another and wrap past 255: they begin 250, 1, 8. A key cut short,
    // shifted or reordered would therefore not decode to the same hex.
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(i * 7 + 250);
    // The key is filed under the link's id, which is how linkURL and displayName find it later. A
    // save that fails and one that returns false both stop the test here.
    ASSERT_TRUE(test::finish(platform::settled(ShareKeyStore::shared().save({key, QStringLiteral("Holiday.zip"), std::nullopt}, QStringLiteral("e1")))).value_or(false));
    ShareSummary encrypted = link(QStringLiteral("e1"), ShareStatus::ready, kNow.addDays(1));
    encrypted.encrypted = true;
    const std::optional<QUrl> address = ShareLinkService::linkURL(encrypted);
    ASSERT_TRUE(address);
    const QString text = address->toString(QUrl::FullyEncoded);
    ASSERT_TRUE(text.startsWith(QStringLiteral("https://wrenfold.link/s/e1#")));
    // 32 bytes are 256 bits, and at 6 bits a character that takes 43 characters once the padding
    // is left off.
    EXPECT_EQ(address->fragment().size(), 43);
    // A separate decoder reads the key back, so the encoding is not merely checked against itself.
    // It adds the one padding character that brings 43 up to 44.
    const test::ProcessResult decoded = test::run(
        QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import base64,sys; f=sys.argv[1].split('#',1)[1]; print(base64.urlsafe_b64decode(f+'=').hex())"), text});
    EXPECT_EQ(decoded.out.trimmed(), key.toHex());
    EXPECT_EQ(ShareLinkService::displayName(encrypted), QStringLiteral("Holiday.zip"));

    // A fragment already in the server's address is replaced and not appended to, since a second #
    // would become part of the key text.
    ShareSummary withFragment = encrypted;
    withFragment.url = QUrl(QStringLiteral("https://wrenfold.link/s/e1#old"));
    EXPECT_EQ(ShareLinkService::linkURL(withFragment)->toString(QUrl::FullyEncoded).count(QLatin1Char('#')), 1);
    EXPECT_EQ(ShareLinkService::linkURL(withFragment)->fragment(), address->fragment());

    const ShareSummary plain = link(QStringLiteral("p"), ShareStatus::ready, kNow.addDays(1));
    EXPECT_EQ(ShareLinkService::linkURL(plain), plain.url);
    ShareLinkService::copyLink(encrypted);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

// Without the key the address would open a file nobody could decrypt, so there is none to hand
// out. Copying then beeps and leaves the clipboard as it was.
TEST_F(ShareLinkServiceTest, WithoutItsKeyALinkHasNoAddressAndCopyingBeeps)
{
    ShareSummary foreign = link(QStringLiteral("elsewhere"), ShareStatus::ready, kNow.addDays(1));
    foreign.encrypted = true;
    EXPECT_FALSE(ShareLinkService::linkURL(foreign));
    EXPECT_EQ(ShareLinkService::displayName(foreign), QStringLiteral("Encrypted file"));
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    // The counter runs on for the whole process, so only the difference is meaningful.
    const int beeps = platform::beepCount();
    ShareLinkService::copyLink(foreign);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// Only a ready link shows time, and the other states win over an expiry that is still ahead. Time
// left is cut to the largest whole unit: 6 days and 23 hours reads as 6 days. At the exact expiry
// the text is still a time, in line with activeLinks, and one second later it is Expired.
TEST_F(ShareLinkServiceTest, StateTextsSayTheTimeLeftOrTheState)
{
    const struct {
        ShareStatus status;
        QDateTime expiresAt;
        const char *text;
    } cases[] = {
        {ShareStatus::ready, kNow.addSecs(-1), "Expired"},
        {ShareStatus::ready, kNow, "in 0 seconds"},
        {ShareStatus::ready, kNow.addSecs(23 * 3600), "in 23 hours"},
        {ShareStatus::ready, kNow.addSecs((6 * 24 + 23) * 3600), "in 6 days"},
        {ShareStatus::suspended, kNow.addDays(1), "Paused"},
        {ShareStatus::revoked, kNow.addDays(1), "Revoked"},
        {ShareStatus::uploading, kNow.addDays(1), "Uploading…"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShareLinkService::stateText(link(QStringLiteral("a"), c.status, c.expiresAt)), QString::fromUtf8(c.text));
}

// The title is the error's own text, and the subtitle depends on the kind. A missing error is
// treated as a network failure. Quota errors give the bytes left in decimal megabytes, so 12345678
// reads as 12.3 MB, followed by the period's end if it is known.
TEST_F(ShareLinkServiceTest, FailureNoticesHaveTheirTextsAndTheSignInButton)
{
    const QDateTime end(QDate(2027, 2, 1), QTime(12, 0), QTimeZone::utc());
    const struct {
        std::optional<ShareLinkError> error;
        QString subtitle;
        bool signInButton = false;
    } cases[] = {
        {ShareLinkError::quotaExceeded(12345678, std::nullopt), QStringLiteral("12.3 MB left this month.")},
        {ShareLinkError::quotaExceeded(12345678, end),
         QStringLiteral("12.3 MB left until %1.").arg(QLocale().toString(end.toLocalTime().date(), QLocale().dateFormat(QLocale::LongFormat)))},
        {ShareLinkError::server(500, QStringLiteral("X")), QStringLiteral("Nothing was sent.")},
        {ShareLinkError::of(Kind::notSignedIn), QStringLiteral("Nothing was sent."), true},
        {ShareLinkError::of(Kind::tooLarge), QStringLiteral("Nothing was sent.")},
        {ShareLinkError::of(Kind::typeBlocked), QStringLiteral("Nothing was sent.")},
        {ShareLinkError::of(Kind::termsRequired), QStringLiteral("Nothing was sent.")},
        {ShareLinkError::of(Kind::emailUnverified), QStringLiteral("Nothing was sent.")},
        {ShareLinkError::of(Kind::suspended), QStringLiteral("Nothing was sent.")},
        {ShareLinkError::of(Kind::unavailableInRegion), QStringLiteral("Everything else in Wrenfold works as usual.")},
        {ShareLinkError::of(Kind::network), QStringLiteral("Nothing was sent.")},
        {std::nullopt, QStringLiteral("Nothing was sent.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subtitle.toStdString());
        // Clears the previous case's notice, which would otherwise satisfy the check below even if
        // this case showed nothing.
        IslandNoticeService::shared().dismissNotice();
        ShareLinkService::showFailure(c.error, {});
        const std::optional<IslandNoticeService::Notice> &shown = IslandNoticeService::shared().notice();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, c.error.value_or(ShareLinkError::of(Kind::network)).text());
        EXPECT_EQ(shown->symbol, QStringLiteral("exclamationmark"));
        EXPECT_EQ(shown->tone, IslandNoticeService::Tone::warning);
        EXPECT_EQ(shown->autoDismiss, 8);
        // With a known period end, only the text before the date is compared here.
        if (c.error && c.error->kind == Kind::quotaExceeded && c.error->periodEndsAt)
            EXPECT_TRUE(shown->subtitle.startsWith(QStringLiteral("12.3 MB left until "))) << shown->subtitle.toStdString();
        else
            EXPECT_EQ(shown->subtitle, c.subtitle);
        EXPECT_EQ(shown->primary.has_value(), c.signInButton);
        if (c.signInButton) {
            EXPECT_EQ(shown->primary->title, QStringLiteral("Sign In"));
            shown->primary->handler();
            // Just one case has the button, so the count over the whole loop is 1.
            EXPECT_EQ(signIns, 1);
        }
    }
    // The last case's notice is still up and has to go first. Cancelling is the user's own choice,
    // so it brings up no notice.
    IslandNoticeService::shared().dismissNotice();
    ShareLinkService::showFailure(ShareLinkError::of(Kind::cancelled), {});
    EXPECT_FALSE(IslandNoticeService::shared().notice());
}

// With no island to hold a notice, the same title and subtitle go into an alert, without the
// sign-in action.
TEST_F(ShareLinkServiceTest, WithoutAnIslandAFailureIsAnAlertWithOnlyOK)
{
    islandHosts = 0;
    QList<platform::Alert> alerts;
    platform::AlertService::shared().setTestAnswerer([&](const platform::Alert &alert) {
        alerts.append(alert);
        return 0;
    });
    IslandNoticeService::shared().dismissNotice();
    ShareLinkService::showFailure(ShareLinkError::of(Kind::notSignedIn), {});
    ASSERT_TRUE(test::waitUntil([&] { return alerts.size() == 1; }, 20000));
    // The answerer refers to the local list, so it is removed from the shared alert service once
    // the alert has been recorded.
    platform::AlertService::shared().setTestAnswerer({});
    EXPECT_EQ(alerts.front().title, ShareLinkError::of(Kind::notSignedIn).text());
    EXPECT_EQ(alerts.front().message, QStringLiteral("Nothing was sent."));
    EXPECT_TRUE(alerts.front().buttons.isEmpty()) << "one OK, without the notice's Sign In";
    EXPECT_FALSE(IslandNoticeService::shared().notice());
}

} // namespace
} // namespace wf
