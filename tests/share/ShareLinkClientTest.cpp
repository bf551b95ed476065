#include "share/ShareLinkClient.h"

#include "account/AccountFixture.h"
#include "account/DeviceIdentity.h"
#include "share/ShareSession.h"
#include "support/TaskSupport.h"

#include <QtCore/QFile>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace wf {
namespace {

using Kind = ShareLinkError::Kind;
using test::FakeMakerService;

const QByteArray kSummary = R"({"id":"s1","url":"https://wrenfold.link/s/s1","status":"READY","name":"a.pdf","kind":"DOCUMENT",)"
                            R"("fileCount":1,"sizeBytes":2048,"downloadCount":3,"hasPassword":false,)"
                            R"("expiresAt":"2027-01-07T10:00:00Z","createdAt":"2026-12-31T10:00:00Z"})";
const QByteArray kCreated = QByteArray(kSummary).chopped(1) + R"(,"upload":{"type":"single","url":"https://store.example/1"},)"
                                                              R"("uploadExpiresIn":3600})";

class ShareLinkClientTest : public test::AccountFixture
{
protected:
    void signIn() { test::signInForShares(client); }
    /// The refresh answers a second session.
    void scriptRefresh()
    {
        service.script("POST /auth/refresh", FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("access-2")},
                                                                          {QStringLiteral("refreshToken"), QStringLiteral("refresh-2")}}));
    }
    QList<FakeMakerService::Request> shareRequests() const
    {
        QList<FakeMakerService::Request> found;
        for (const FakeMakerService::Request &request : service.requests)
            if (request.path.startsWith(QLatin1String("/shares")))
                found.append(request);
        return found;
    }

    ShareLinkClient shares{client, bridge};
};

/// Our own headers among what the request carried, in the order they came.
QList<QByteArray> ownHeaders(const FakeMakerService::Request &request)
{
    QList<QByteArray> own;
    for (const QByteArray &name : request.headerOrder)
        if (name == "authorization" || name.startsWith("x-wrenfold") || name == "content-type" || name == "accept")
            own.append(name + ": " + request.headers.value(name));
    return own;
}

TEST_F(ShareLinkClientTest, EveryCallSendsItsMethodPathHeadersAndBody)
{
    signIn();
    const QByteArray device = test::finish(deviceIdentifier()).toUtf8();
    service.answer("GET /shares", {200, "[" + kSummary + "]"});
    service.answer("GET /shares/usage", {200, R"({"limitBytes":10,"usedBytes":4,"remainingBytes":6,"periodEndsAt":"2027-01-01T00:00:00Z"})"});
    service.answer("POST /shares", {201, kCreated});
    service.answer("POST /shares/s1/parts", {200, R"({"parts":[{"partNumber":2,"url":"https://store.example/2"},{"partNumber":1,"url":"https://store.example/1"}]})"});
    service.answer("POST /shares/s1/complete", {200, kSummary});
    service.answer("PATCH /shares/s1", {200, kSummary});
    service.answer("DELETE /shares/s1", {204});

    CreateShareRequest create;
    create.name = QStringLiteral("a.pdf");
    UpdateShareRequest update;
    update.removePassword = true;
    struct Case {
        const char *name;
        std::function<bool()> call;
        QByteArray method, target;
        std::optional<QByteArray> body;
    };
    const QList<Case> cases = {
        {"list", [&] { return test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).has_value(); }, "GET", "/shares", {}},
        {"usage", [&] { return test::finish(shares.get<ShareUsage>(QStringLiteral("/shares/usage"))).has_value(); }, "GET", "/shares/usage", {}},
        {"create", [&] { return test::finish(shares.create(create)).has_value(); }, "POST", "/shares", create.jsonText()},
        {"parts",
         [&] {
             const auto parts = test::finish(shares.partURLs(QStringLiteral("s1"), {2, 1}));
             return parts && parts->size() == 2 && parts->front().partNumber == 2;
         },
         "POST", "/shares/s1/parts", QByteArray(R"({"partNumbers":[2,1]})")},
        {"complete", [&] { return test::finish(shares.complete(QStringLiteral("s1"), std::nullopt)).has_value(); }, "POST", "/shares/s1/complete",
         QByteArray("{}")},
        {"complete with parts",
         [&] { return test::finish(shares.complete(QStringLiteral("s1"), QList<ShareUploadedPart>{{1, QStringLiteral("e1")}})).has_value(); },
         "POST", "/shares/s1/complete", QByteArray(R"({"parts":[{"partNumber":1,"etag":"e1"}]})")},
        {"update", [&] { return test::finish(shares.update(QStringLiteral("s1"), update)).has_value(); }, "PATCH", "/shares/s1",
         QByteArray(R"({"removePassword":true})")},
        {"revoke, answered 204 without a body", [&] { return test::finish(shares.remove(QStringLiteral("s1"))).has_value(); }, "DELETE",
         "/shares/s1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        EXPECT_TRUE(c.call());
        ASSERT_EQ(service.requests.size(), 1);
        const FakeMakerService::Request &sent = service.requests.front();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.target, c.target);
        QList<QByteArray> expected = {"authorization: Bearer access-1", "x-wrenfold-client: app", "x-wrenfold-device: " + device};
        if (c.body)
            expected.append("content-type: application/json");
        EXPECT_EQ(ownHeaders(sent), expected);
        EXPECT_EQ(sent.body, c.body.value_or(QByteArray()));
    }
}

TEST_F(ShareLinkClientTest, SignedOutEveryCallFailsWithoutARequest)
{
    EXPECT_EQ(test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).error(), ShareLinkError::of(Kind::notSignedIn));
    EXPECT_EQ(test::finish(shares.create({})).error(), ShareLinkError::of(Kind::notSignedIn));
    EXPECT_EQ(test::finish(shares.remove(QStringLiteral("s1"))).error(), ShareLinkError::of(Kind::notSignedIn));
    EXPECT_TRUE(service.requests.isEmpty());
}

TEST_F(ShareLinkClientTest, ARefusedTokenIsRefreshedOnceAndTheRequestSentAgain)
{
    signIn();
    CreateShareRequest create;
    create.name = QStringLiteral("b.png");
    service.script("POST /shares", {401});
    service.answer("POST /shares", {201, kCreated});
    scriptRefresh();
    const auto created = test::finish(shares.create(create));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->summary.id, QStringLiteral("s1"));
    const QList<FakeMakerService::Request> sent = service.requestsTo("POST /shares");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].headers.value("authorization"), "Bearer access-1");
    EXPECT_EQ(sent[1].headers.value("authorization"), "Bearer access-2");
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_EQ(service.requestsTo("POST /auth/refresh").size(), 1);
}

TEST_F(ShareLinkClientTest, ASecondRefusalOrAFailedRefreshMeansSignedOut)
{
    signIn();
    service.answer("GET /shares", {401});
    scriptRefresh();
    EXPECT_EQ(test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).error(), ShareLinkError::of(Kind::notSignedIn));
    EXPECT_EQ(service.requestsTo("GET /shares").size(), 2);
    EXPECT_EQ(service.requestsTo("POST /auth/refresh").size(), 1) << "one refresh only";

    service.requests.clear();
    service.script("POST /auth/refresh", {500});
    EXPECT_EQ(test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).error(), ShareLinkError::of(Kind::notSignedIn));
    EXPECT_EQ(service.requestsTo("GET /shares").size(), 1) << "no second request after a failed refresh";
}

TEST_F(ShareLinkClientTest, RefusalsGiveTheirCaseWhateverTheStatus)
{
    signIn();
    const QDateTime end = QDateTime(QDate(2027, 2, 1), QTime(0, 0), QTimeZone::utc());
    const struct {
        int status;
        QByteArray body;
        ShareLinkError expected;
    } cases[] = {
        {403, R"({"error":"TERMS_NOT_ACCEPTED"})", ShareLinkError::of(Kind::termsRequired)},
        {500, R"({"error":"TERMS_NOT_ACCEPTED"})", ShareLinkError::of(Kind::termsRequired)},
        {429, R"({"error":"SHARE_QUOTA_EXCEEDED","details":{"remainingBytes":12,"periodEndsAt":"2027-02-01T00:00:00Z"}})",
         ShareLinkError::quotaExceeded(12, end)},
        {429, R"({"error":"SHARE_QUOTA_EXCEEDED"})", ShareLinkError::quotaExceeded(0, std::nullopt)},
        {413, R"({"error":"SHARE_TOO_LARGE"})", ShareLinkError::of(Kind::tooLarge)},
        {451, R"({"error":"SHARE_UNAVAILABLE_IN_REGION"})", ShareLinkError::of(Kind::unavailableInRegion)},
        {502, "<html>bad gateway</html>", ShareLinkError::server(502)},
        {400, R"({"error":"SOMETHING_NEW"})", ShareLinkError::server(400, QStringLiteral("SOMETHING_NEW"))},
        {400, R"({"message":"no code"})", ShareLinkError::server(400)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        service.script("GET /shares/usage", {c.status, c.body});
        const auto answer = test::finish(shares.get<ShareUsage>(QStringLiteral("/shares/usage")));
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), c.expected);
    }
}

TEST_F(ShareLinkClientTest, ASuccessThatDoesNotDecodeIsADecodeFailure)
{
    signIn();
    service.answer("POST /shares", {201, kSummary}); // no "upload"
    EXPECT_EQ(test::finish(shares.create({})).error(), ShareLinkError::server(200, QStringLiteral("DECODE")));
    service.answer("GET /shares", {200, kSummary}); // an object, not a list
    EXPECT_EQ(test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).error(), ShareLinkError::server(200, QStringLiteral("DECODE")));
}

/// The process's peak resident memory in bytes since the last resetPeakMemory().
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

/// Starts the peak over from what the process holds now; false where the kernel refuses.
bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

TEST_F(ShareLinkClientTest, AnAnswerPastItsLimitFailsThereAndIsNeverHeldWhole)
{
    signIn();
    constexpr qint64 kMiB = 1 << 20;
    struct Case {
        const char *name;
        QByteArray route;
        FakeMakerService::Answer answer;
        std::function<ShareLinkError()> call;
    };
    const auto list = [this] { return test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).error(); };
    const auto usage = [this] { return test::finish(shares.get<ShareUsage>(QStringLiteral("/shares/usage"))).error(); };
    const Case cases[] = {
        {"a list of 400 MB with its length", "GET /shares", FakeMakerService::Answer::endless(400 * kMiB, true), list},
        {"a list of 400 MB without a length", "GET /shares", FakeMakerService::Answer::endless(400 * kMiB, false), list},
        {"a record of 2 MiB without a length", "GET /shares/usage", FakeMakerService::Answer::endless(2 * kMiB, false), usage},
        {"a revoke answered with 2 MiB", "DELETE /shares/s1", FakeMakerService::Answer::endless(2 * kMiB, true),
         [this] { return test::finish(shares.remove(QStringLiteral("s1"))).error(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.streamedOut = 0;
        service.script(c.route, c.answer);
        const bool measured = resetPeakMemory();
        const qint64 before = peakMemory();
        EXPECT_EQ(c.call(), ShareLinkError::server(200, QStringLiteral("TOO_LARGE")));
        // Stopped at the limit: what went out is the limit and the buffers between, far from
        // the whole body, and the process never held much more than that.
        EXPECT_LT(service.streamedOut, 48 * kMiB);
        if (measured) {
            EXPECT_LT(peakMemory() - before, 96 * kMiB);
        }
    }
}

TEST_F(ShareLinkClientTest, ALongListWithinItsLimitIsReadWhole)
{
    signIn();
    QByteArray links = "[";
    for (int i = 0; i < 3000; ++i)
        links += (i ? "," : "") + QByteArray(kSummary).replace("\"s1\"", "\"s" + QByteArray::number(i) + '"');
    links += ']';
    ASSERT_GT(links.size(), 512 * 1024);
    service.answer("GET /shares", {200, links});
    const ShareLinkClient::Result<QList<ShareSummary>> listed = test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares")));
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 3000);
    EXPECT_EQ(listed->last().id, QStringLiteral("s2999"));
}

TEST_F(ShareLinkClientTest, AHungReplyTimesOutAndACancelledOneIsCancelled)
{
    signIn();
    service.answer("GET /shares", FakeMakerService::Answer::silence());
    shares.setTimeoutForTesting(300);
    EXPECT_EQ(test::finish(shares.get<QList<ShareSummary>>(QStringLiteral("/shares"))).error(), ShareLinkError::of(Kind::network));

    shares.setTimeoutForTesting(30000);
    platform::CancelToken token;
    QCoro::Task<ShareLinkClient::Result<QList<ShareSummary>>> running = shares.get<QList<ShareSummary>>(QStringLiteral("/shares"), token);
    ASSERT_TRUE(test::waitUntil([&] { return service.requestsTo("GET /shares").size() == 2; }, 20000));
    token.cancel();
    EXPECT_EQ(test::finish(std::move(running)).error(), ShareLinkError::of(Kind::cancelled));
}

TEST_F(ShareLinkClientTest, AnIdIsOnePathSegmentAndADotSegmentIsRefused)
{
    signIn();
    for (const auto &[id, target] : {std::pair{"a/b", "/shares/a%2Fb"}, {"../me", "/shares/..%2Fme"}, {"x?y", "/shares/x%3Fy"}}) {
        SCOPED_TRACE(id);
        service.requests.clear();
        test::finish(shares.remove(QString::fromLatin1(id)));
        ASSERT_EQ(service.requests.size(), 1);
        EXPECT_EQ(service.requests.front().target, target);
    }
    service.requests.clear();
    for (const char *id : {"", ".", ".."}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(test::finish(shares.remove(QString::fromLatin1(id))).error(), ShareLinkError::server(0, QStringLiteral("BAD_ID")));
        EXPECT_EQ(test::finish(shares.update(QString::fromLatin1(id), {})).error(), ShareLinkError::server(0, QStringLiteral("BAD_ID")));
    }
    EXPECT_TRUE(service.requests.isEmpty());
}

} // namespace
} // namespace wf
