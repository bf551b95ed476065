/*
 * Drives ShareLinkService through changing and revoking links, with a fake service answering over
 * loopback and a real keyring holding the secrets. A test first stores key entries, loads the list
 * and scripts the answers by method and path, then runs one operation to its end. It then compares
 * the places that operation may touch: the list in memory, the key store and the keyring behind
 * it, the notice, the beep count and the activity log. Several of these are process-wide, so the
 * fixture resets what would leak between tests, and counters are compared with a value taken just
 * before the operation.
 */
#include "share/ShareLinkService.h"

#include "account/AuthBridge.h"
#include "account/AuthClient.h"
#include "account/FakeMakerService.h"
#include "activity/ActivityKind.h"
#include "activity/ActivityLog.h"
#include "platform/Beep.h"
#include "platform/SettledFuture.h"
#include "share/ShareKeyStore.h"
#include "share/ShareLinkClient.h"
#include "share/SentLinks.h"
#include "share/ShareSession.h"
#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/TaskSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace wf {
namespace {

using test::FakeMakerService;

const QString kService = QString::fromLatin1(ShareKeyStore::kService);

// Two calls with the same arguments are expected to give equal summaries, so a test can rebuild
// the expected list instead of keeping the originals.
ShareSummary listed(const QString &id, bool encrypted = false)
{
    ShareSummary link = test::sentLink(id);
    link.sizeBytes = 1200;
    link.encrypted = encrypted;
    return link;
}

using test::listText;
const QDateTime &kNow = test::sentLinksNow();

// 32 consecutive byte values from `first` on, so keyBytes(3) runs from 3 to 34. Different starting
// values tell the keys of different tests apart.
QByteArray keyBytes(char first)
{
    QByteArray bytes;
    for (int i = 0; i < 32; ++i)
        bytes.append(char(first + i));
    return bytes;
}

const QJsonObject kUsage{{QStringLiteral("limitBytes"), 100},
                         {QStringLiteral("usedBytes"), 40},
                         {QStringLiteral("remainingBytes"), 60},
                         {QStringLiteral("periodEndsAt"), QStringLiteral("2027-01-01T00:00:00Z")}};

/// A signed-in person's link service against the loopback share service, with the secrets in a
/// real keyring, so that what stays behind is read with secret-tool.
class ShareLinkManagement : public test::DesktopKeyring
{
protected:
    void SetUp() override
    {
        DesktopKeyring::SetUp();
        // A skip in the base class only ends the base's SetUp, so this one has to stop by itself
        // before it builds anything on a keyring that is not there.
        if (IsSkipped())
            return;
        service = std::make_unique<FakeMakerService>();
        // Each object takes references to the ones made before it, so this order matters, and
        // TearDown releases them the other way round.
        client = std::make_unique<AuthClient>();
        bridge = std::make_unique<AuthBridge>(*client);
        shares = std::make_unique<ShareLinkClient>(*client, *bridge);
        // The sign-in state is asked for only after the client has finished loading.
        links = std::make_unique<ShareLinkService>(*shares, [this]() -> QCoro::Task<bool> {
            co_await client->whenLoaded();
            co_return client->isSignedIn();
        });
        // The second hook counts sidebar rebuilds for the revocation test. The hooks are given by
        // position, so a new one in the middle would shift those after it.
        links->setHooks({[] { return 1; }, [this] { ++sidebarRebuilds; }, {}, {}, {}, {}});
        ShareLinkService::shared().setHooks(links->hooks());
        // The key store is shared by the whole process, so it is reset here and again in TearDown,
        // and no entry of one test is seen by the next.
        ShareKeyStore::shared().resetForTesting();
        test::signInForShares(*client);
        service->answer("GET /shares/usage", FakeMakerService::json(200, kUsage));
        // A notice left over from an earlier test could satisfy a check for a notice, or break the
        // check that there is none.
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so the shared service must let go of them before the
        // fixture is gone. gtest also runs TearDown after a skipped SetUp; the pointers are null
        // then, and resetting them does nothing.
        ShareLinkService::shared().setHooks({});
        links.reset();
        shares.reset();
        bridge.reset();
        client.reset();
        service.reset();
        ShareKeyStore::shared().resetForTesting();
        DesktopKeyring::TearDown();
    }

    /// The service lists `now` from the next reload on; the app's list is loaded once.
    void list(const QList<ShareSummary> &now) { service->answer("GET /shares", {200, listText(now)}); }
    void listAndLoad(const QList<ShareSummary> &now)
    {
        list(now);
        test::finish(links->refresh());
        ASSERT_EQ(links->links(), now);
    }
    // Waits until the save has settled, and treats a save that failed like one that answered
    // false, so a test does not go on as if the entry were there.
    void keep(const QString &id, const ShareKeyStore::Entry &entry)
    {
        ASSERT_TRUE(test::finish(platform::settled(ShareKeyStore::shared().save(entry, id))).value_or(false));
    }
    /// The entry as the keyring holds it, read with secret-tool; an empty object when none.
    static QJsonObject stored(const QString &id)
    {
        return QJsonDocument::fromJson(
                   secretTool({QStringLiteral("lookup"), QStringLiteral("service"), kService, QStringLiteral("account"), id}).out)
            .object();
    }
    // Counts the requests since the fake service was created. Loading the list already makes some,
    // so tests compare against an earlier count, not against zero.
    int requests(const QByteArray &route) const { return int(service->requestsTo(route).size()); }
    // The log keeps its newest entry first. The entry is returned as a copy, so it stays valid
    // when the log changes later.
    std::optional<ActivityEntry> newestEntry() const
    {
        const QList<ActivityEntry> &recent = ActivityLog::shared().recent();
        return recent.isEmpty() ? std::nullopt : std::optional<ActivityEntry>(recent.first());
    }

    void expectNothingChanged(bool stopped, const QString &subtitle);

    std::unique_ptr<FakeMakerService> service;
    std::unique_ptr<AuthClient> client;
    std::unique_ptr<AuthBridge> bridge;
    std::unique_ptr<ShareLinkClient> shares;
    std::unique_ptr<ShareLinkService> links;
    int sidebarRebuilds = 0;
};

// ---- changing a link --------------------------------------------------------------------

TEST_F(ShareLinkManagement, ChangingOnlyTheDownloadPermissionLeavesTheKeyStoreAlone)
{
    const ShareSummary link = listed(QStringLiteral("a"));
    listAndLoad({link, listed(QStringLiteral("b"))});
    // What the service sends back differs from the listed link in one field, which shows that the
    // list takes over the answer.
    ShareSummary answered = link;
    answered.downloadable = false;
    service->answer("PATCH /shares/a", {200, QJsonDocument(answered.toJson()).toJson()});
    UpdateShareRequest request;
    request.allowDownload = false;

    EXPECT_TRUE(test::finish(links->update(link, request, {})));
    // The body must hold this single field: settings left unset in the request are not sent, so
    // the service cannot mistake them for changes. If no request arrived, value(0) gives an empty
    // one and the comparison fails without a crash.
    EXPECT_EQ(service->requestsTo("PATCH /shares/a").value(0).json(), (QJsonObject{{QStringLiteral("allowDownload"), false}}));
    EXPECT_EQ(links->links(), (QList<ShareSummary>{answered, listed(QStringLiteral("b"))}));
    // This link never had an entry, and a change without a password must not create one, neither
    // in the store nor in the keyring.
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("a")), 0);
    const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, QStringLiteral("Link updated"));
    // Without a key store entry the notice shows the name the service lists. With one it shows the
    // name kept there, as the next test expects.
    EXPECT_EQ(notice->subtitle, QStringLiteral("a.pdf"));
    EXPECT_EQ(notice->symbol, QStringLiteral("checkmark"));
    EXPECT_EQ(notice->tone, IslandNoticeService::Tone::positive);
    EXPECT_EQ(notice->autoDismiss, 5);
}

TEST_F(ShareLinkManagement, ANewPasswordIsKeptWithTheLinksKeyAndName)
{
    const ShareSummary link = listed(QStringLiteral("e"), true);
    // The entry starts without a password, so the one found at the end can only come from the
    // update.
    keep(QStringLiteral("e"), {keyBytes(3), QStringLiteral("Holiday.zip"), std::nullopt});
    listAndLoad({link});
    ShareSummary answered = link;
    answered.hasPassword = true;
    service->answer("PATCH /shares/e", {200, QJsonDocument(answered.toJson()).toJson()});
    UpdateShareRequest request;
    request.password = QStringLiteral("correct horse");

    EXPECT_TRUE(test::finish(links->update(link, request, {})));
    // The whole entry is compared, because saving the password rewrites it: the key and the name
    // have to be carried over, or the link could no longer be opened.
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("e")),
              (ShareKeyStore::Entry{keyBytes(3), QStringLiteral("Holiday.zip"), QStringLiteral("correct horse")}));
    const QJsonObject inKeyring = stored(QStringLiteral("e"));
    EXPECT_EQ(inKeyring.value(QStringLiteral("password")).toString(), QStringLiteral("correct horse"));
    EXPECT_EQ(inKeyring.value(QStringLiteral("name")).toString(), QStringLiteral("Holiday.zip"));
    // The keyring holds the key as standard base64 with padding, not in the URL form that appears
    // in a link.
    EXPECT_EQ(inKeyring.value(QStringLiteral("key")).toString(), QString::fromLatin1(keyBytes(3).toBase64()));
    EXPECT_EQ(IslandNoticeService::shared().notice()->subtitle, QStringLiteral("Holiday.zip"));
}

TEST_F(ShareLinkManagement, ARemovedPasswordLeavesTheKeyringButTheKeyAndNameStay)
{
    ShareSummary link = listed(QStringLiteral("e"), true);
    link.hasPassword = true;
    // This link has a password on the service but no entry in the key store here.
    ShareSummary foreign = listed(QStringLiteral("f"));
    foreign.hasPassword = true;
    keep(QStringLiteral("e"), {keyBytes(5), QStringLiteral("Plans.pdf"), QStringLiteral("old secret")});
    listAndLoad({link, foreign});
    // Both answers are in place before the first update. The loop works on copies, so `link` and
    // `foreign` keep hasPassword set, as a caller would pass them.
    for (ShareSummary answered : {link, foreign}) {
        answered.hasPassword = false;
        service->answer("PATCH /shares/" + answered.id.toUtf8(), {200, QJsonDocument(answered.toJson()).toJson()});
    }
    UpdateShareRequest request;
    request.removePassword = true;

    EXPECT_TRUE(test::finish(links->update(link, request, {})));
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("e")), (ShareKeyStore::Entry{keyBytes(5), QStringLiteral("Plans.pdf"), std::nullopt}));
    const QJsonObject inKeyring = stored(QStringLiteral("e"));
    // The field itself has to be missing; an empty or null password would still fail this check.
    EXPECT_FALSE(inKeyring.contains(QStringLiteral("password"))) << "the old password is gone from the keyring";
    EXPECT_EQ(inKeyring.value(QStringLiteral("name")).toString(), QStringLiteral("Plans.pdf"));
    EXPECT_EQ(inKeyring.value(QStringLiteral("key")).toString(), QString::fromLatin1(keyBytes(5).toBase64()));

    EXPECT_TRUE(test::finish(links->update(foreign, request, {})));
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("f")), std::nullopt) << "a link without an entry gains none";
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("f")), 0);
}

TEST_F(ShareLinkManagement, AnAnswerForALinkNoLongerListedIsNotInserted)
{
    // The changed link is left out of the loaded list, as happens when it disappears while its
    // sheet is still open.
    listAndLoad({listed(QStringLiteral("b"))});
    const ShareSummary gone = listed(QStringLiteral("gone"));
    service->answer("PATCH /shares/gone", {200, QJsonDocument(gone.toJson()).toJson()});
    UpdateShareRequest request;
    request.expiresInHours = 168;

    // The service accepted the change, so the update still reports success and shows its notice;
    // just the list stays as it was.
    EXPECT_TRUE(test::finish(links->update(gone, request, {})));
    EXPECT_EQ(links->links(), QList<ShareSummary>{listed(QStringLiteral("b"))});
    ASSERT_TRUE(IslandNoticeService::shared().notice());
    EXPECT_EQ(IslandNoticeService::shared().notice()->title, QStringLiteral("Link updated"));
}

/// A password change the service refuses, or that never reaches it: false, the warning
/// notice with `subtitle`, and the list and the keyring as they were.
void ShareLinkManagement::expectNothingChanged(bool stopped, const QString &subtitle)
{
    const ShareSummary link = listed(QStringLiteral("e"), true);
    keep(QStringLiteral("e"), {keyBytes(7), QStringLiteral("Notes.txt"), QStringLiteral("kept one")});
    listAndLoad({link});
    service->answer("PATCH /shares/e", FakeMakerService::json(403, {{QStringLiteral("error"), QStringLiteral("SHARE_SUSPENDED")}}));
    // The service is stopped only now, because loading the list above still needs it. The 403
    // answer is then never sent, and the failure comes from the connection itself.
    if (stopped)
        service->stop();
    UpdateShareRequest request;
    request.password = QStringLiteral("another one");
    // Starts capturing before the update, so that the single line logged for the failure is
    // counted.
    test::LogCapture log("com.fenwickery.wrenfold.share");

    EXPECT_FALSE(test::finish(links->update(link, request, {})));
    EXPECT_EQ(links->links(), QList<ShareSummary>{link});
    // The password is checked in the store and again in the keyring, because a change written too
    // early might reach one and not the other.
    EXPECT_EQ(ShareKeyStore::shared().entry(QStringLiteral("e"))->password, QStringLiteral("kept one"));
    EXPECT_EQ(stored(QStringLiteral("e")).value(QStringLiteral("password")).toString(), QStringLiteral("kept one"));
    EXPECT_EQ(log.count("update:"), 1);
    const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, QStringLiteral("Could not update the link"));
    EXPECT_EQ(notice->subtitle, subtitle);
    EXPECT_EQ(notice->symbol, QStringLiteral("exclamationmark"));
    EXPECT_EQ(notice->tone, IslandNoticeService::Tone::warning);
    EXPECT_EQ(notice->autoDismiss, 8);
}

TEST_F(ShareLinkManagement, ARefusedChangeShowsTheServicesReasonAndChangesNothing)
{
    // The service sends just an error code; the sentence shown to the person is chosen on the
    // app's side.
    expectNothingChanged(false, QStringLiteral("Sending links is suspended for this account. Check your email for the reason."));
}

TEST_F(ShareLinkManagement, AChangeThatCannotReachTheServiceChangesNothing)
{
    expectNothingChanged(true, QStringLiteral("Wrenfold could not reach the server."));
}

// ---- revoking ---------------------------------------------------------------------------

TEST_F(ShareLinkManagement, RevokingAnEncryptedLinkForgetsItsKeyAndRecordsIt)
{
    const ShareSummary link = listed(QStringLiteral("e"), true);
    keep(QStringLiteral("e"), {keyBytes(1), QStringLiteral("Holiday.zip"), QStringLiteral("pw123456")});
    listAndLoad({link, listed(QStringLiteral("b"))});
    // The address of an encrypted link needs its key, so it exists now and must be gone after the
    // revocation.
    ASSERT_TRUE(ShareLinkService::linkURL(link));
    service->answer("DELETE /shares/e", {204});
    // The shorter list has to be scripted before the revocation, because revoking reloads the list
    // by itself. With the old answer still in place the link would come back.
    list({listed(QStringLiteral("b"))});
    const int reloads = requests("GET /shares");
    // Loading the list may already have rebuilt the sidebar, so the count starts again here. The
    // check below asks for at least one rebuild and leaves the exact number open.
    sidebarRebuilds = 0;

    test::finish(links->revoke(link));
    EXPECT_FALSE(ShareLinkService::linkURL(link)) << "no key, no address";
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("e")), 0);
    EXPECT_EQ(links->links(), QList<ShareSummary>{listed(QStringLiteral("b"))});
    EXPECT_EQ(requests("GET /shares"), reloads + 1);
    EXPECT_GE(sidebarRebuilds, 1);
    const std::optional<ActivityEntry> entry = newestEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, ActivityKind::revokeLink);
    ASSERT_EQ(entry->items.size(), 1);
    // The key store calls this file Holiday.zip, but the log takes the listed name, and the
    // address it records carries no key. The log thus gives away neither of the secrets held in
    // the keyring.
    EXPECT_EQ(entry->items.front().name, QStringLiteral("e.pdf")) << "the name the service lists";
    EXPECT_EQ(entry->items.front().from, QStringLiteral("https://wrenfold.link/s/e"));
}

TEST_F(ShareLinkManagement, ARefusedRevocationBeepsOnceAndKeepsEverything)
{
    const ShareSummary link = listed(QStringLiteral("e"), true);
    keep(QStringLiteral("e"), {keyBytes(1), QStringLiteral("Holiday.zip"), std::nullopt});
    listAndLoad({link});
    // The list answer stays as it was, and no reload is expected: after a refusal there is nothing
    // new to fetch.
    service->answer("DELETE /shares/e", FakeMakerService::json(500, {{QStringLiteral("error"), QStringLiteral("INTERNAL")}}));
    const int beeps = platform::beepCount();
    const int reloads = requests("GET /shares");
    const std::optional<ActivityEntry> before = newestEntry();
    test::LogCapture log("com.fenwickery.wrenfold.share");

    test::finish(links->revoke(link));
    // A refused single revocation is reported by one beep and one log line, without a notice; a
    // refused change shows a notice instead.
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(log.count("revoke:"), 1);
    EXPECT_EQ(links->links(), QList<ShareSummary>{link});
    // The link is still alive on the service, so its key must stay, or its address could no longer
    // be built.
    EXPECT_TRUE(ShareKeyStore::shared().entry(QStringLiteral("e")));
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("e")), 1);
    EXPECT_EQ(requests("GET /shares"), reloads);
    EXPECT_EQ(newestEntry().has_value(), before.has_value());
    EXPECT_FALSE(IslandNoticeService::shared().notice());
}

TEST_F(ShareLinkManagement, RevokingAllSkipsAFailureAndForgetsTheKeysOfThoseRevoked)
{
    const QList<ShareSummary> three{listed(QStringLiteral("one"), true), listed(QStringLiteral("two"), true), listed(QStringLiteral("three"), true)};
    ShareSummary expired = listed(QStringLiteral("old"));
    expired.expiresAt = kNow.addDays(-1);
    for (const ShareSummary &link : three)
        keep(link.id, {keyBytes(2), link.id + QStringLiteral(".zip"), std::nullopt});
    // The expired link sits between active ones, so skipping it must not end the run or upset the
    // order of the rest.
    listAndLoad({three[0], expired, three[1], three[2]});
    service->answer("DELETE /shares/one", {204});
    service->answer("DELETE /shares/two", FakeMakerService::json(500, {{QStringLiteral("error"), QStringLiteral("INTERNAL")}}));
    service->answer("DELETE /shares/three", {204});
    // What the service lists afterwards: the expired link, which was never sent for deletion, and
    // the one whose deletion failed.
    list({expired, three[1]});
    const int reloads = requests("GET /shares");
    const int beeps = platform::beepCount();

    test::finish(links->revokeAll());
    QStringList deleted;
    for (const FakeMakerService::Request &request : service->requests)
        if (request.method == "DELETE")
            deleted.append(request.path);
    // The deletions follow the order of the list, and the failure of the second does not keep the
    // third from being tried.
    EXPECT_EQ(deleted, (QStringList{QStringLiteral("/shares/one"), QStringLiteral("/shares/two"), QStringLiteral("/shares/three")}));
    EXPECT_EQ(platform::beepCount(), beeps) << "failures are skipped silently";
    const std::optional<ActivityEntry> entry = newestEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, ActivityKind::revokeLink);
    // The whole run makes a single log entry, with one item for each link that was really revoked;
    // the failed one is not among them.
    ASSERT_EQ(entry->items.size(), 2);
    EXPECT_EQ(entry->items[0].name, QStringLiteral("one.pdf"));
    EXPECT_EQ(entry->items[1].name, QStringLiteral("three.pdf"));
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("one")), 0);
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("two")), 1) << "a link still alive keeps its key";
    EXPECT_EQ(test::DesktopKeyring::itemCount(kService, QStringLiteral("three")), 0);
    // One reload serves the whole run, not one for each deleted link.
    EXPECT_EQ(requests("GET /shares"), reloads + 1);
    EXPECT_EQ(links->links(), (QList<ShareSummary>{expired, three[1]}));
}

TEST_F(ShareLinkManagement, RevokingAllWithNoActiveLinksOnlyReloads)
{
    ShareSummary expired = listed(QStringLiteral("old"));
    // An expiry one day before kNow is enough for the link to count as inactive, although the
    // service still lists it.
    expired.expiresAt = kNow.addDays(-1);
    listAndLoad({expired});
    const int reloads = requests("GET /shares");
    const std::optional<ActivityEntry> before = newestEntry();

    test::finish(links->revokeAll());
    for (const FakeMakerService::Request &request : service->requests)
        EXPECT_NE(request.method, "DELETE");
    // The list is fetched again even though there was nothing to revoke, so a list that is out of
    // date on this side still gets corrected.
    EXPECT_EQ(requests("GET /shares"), reloads + 1);
    EXPECT_EQ(newestEntry().has_value(), before.has_value());
}

} // namespace
} // namespace wf
