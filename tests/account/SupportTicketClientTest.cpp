#include "account/SupportTicketClient.h"

#include "account/DeviceIdentity.h"
#include "platform/Paths.h"

#include "account/AccountFixture.h"
#include "support/TaskSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

namespace wf {
namespace {

using Kind = SupportTicketError::Kind;
using test::FakeMakerService;
using test::sessionJson;
using Outcome = std::expected<QString, SupportTicketError>;

class SupportTicketClientTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        service.startStorage();
        service.answer("POST /tickets", FakeMakerService::json(201, {{QStringLiteral("id"), QStringLiteral("T-1")}}));
        service.answer("PUT /store/up", {200});
        service.answer("POST /tickets/attachments/presign", presigned(service.storageBase() + QStringLiteral("/store/up"), QStringLiteral("k")));
    }

    static FakeMakerService::Answer presigned(const QString &url, const QString &key)
    {
        return FakeMakerService::json(200, {{QStringLiteral("uploadUrl"), url}, {QStringLiteral("key"), key}});
    }
    void signIn() { ASSERT_TRUE(test::finish(client.save(*AuthClient::Session::fromJson(sessionJson(QStringLiteral("1"))))).has_value()); }
    SupportAttachment attach(const QString &name, const QByteArray &contents, const QString &folder = {})
    {
        const QString path = folder.isEmpty() ? tree.file(name, contents) : QDir(folder).filePath(name);
        if (!folder.isEmpty()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        const auto attachment = SupportAttachment::make(platform::fileUrl(path));
        EXPECT_TRUE(attachment.has_value());
        return attachment.value_or(SupportAttachment{});
    }
    static SupportTicket ticket()
    {
        return SupportTicket{QStringLiteral("Crash on paste"), QStringLiteral("It *crashed*."), SupportTicket::Category::bug,
                             SupportTicket::Severity::high, SystemInfo{QStringLiteral("1.4.0"), QStringLiteral("812"), QStringLiteral("Debian GNU/Linux 12"), QStringLiteral("x86_64")},
                             QStringLiteral("en_GB")};
    }
    Outcome submit(SupportTicket sent, QList<SupportAttachment> attachments, platform::CancelToken token = {})
    {
        return test::finish(tickets.submit(std::move(sent), std::move(attachments), [this](int n) { progress.append(n); }, token));
    }

    test::TempTree tree;
    SupportTicketClient tickets{client, bridge};
    QList<int> progress;
};

TEST_F(SupportTicketClientTest, FilesGoFirstEachToItsAddressThenTheTicketNamesThem)
{
    signIn();
    service.script("POST /tickets/attachments/presign", presigned(service.storageBase() + QStringLiteral("/store/a"), QStringLiteral("key-a")));
    service.script("POST /tickets/attachments/presign", presigned(service.storageBase() + QStringLiteral("/store/b"), QStringLiteral("key-b")));
    service.script("POST /tickets/attachments/presign", presigned(service.storageBase() + QStringLiteral("/store/c"), QStringLiteral("key-c")));
    for (const char *route : {"PUT /store/a", "PUT /store/b", "PUT /store/c"})
        service.answer(route, {200});
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, '\x01');
    const QList<SupportAttachment> files{attach(QStringLiteral("shot.png"), png), attach(QStringLiteral("app.log"), "started\nstopped\n"),
                                         attach(QStringLiteral("data.json"), "{\"a\":1}")};

    EXPECT_EQ(submit(ticket(), files), Outcome(QStringLiteral("T-1")));
    EXPECT_EQ(progress, (QList<int>{1, 2, 3}));

    QStringList order;
    for (const FakeMakerService::Request &request : service.requests)
        order.append(QString::fromUtf8(request.method) + QLatin1Char(' ') + request.path);
    EXPECT_EQ(order, (QStringList{QStringLiteral("POST /tickets/attachments/presign"), QStringLiteral("PUT /store/a"),
                                  QStringLiteral("POST /tickets/attachments/presign"), QStringLiteral("PUT /store/b"),
                                  QStringLiteral("POST /tickets/attachments/presign"), QStringLiteral("PUT /store/c"), QStringLiteral("POST /tickets")}));

    const QList<FakeMakerService::Request> presigns = service.requestsTo("POST /tickets/attachments/presign");
    const QByteArray device = presigns.value(0).headers.value("x-wrenfold-device");
    EXPECT_EQ(device.size(), 64);
    EXPECT_EQ(presigns[0].body, QByteArray(R"({"contentType":"image/png","fileName":"shot.png","size":48})"));
    for (const FakeMakerService::Request &request : presigns + service.requestsTo("POST /tickets")) {
        EXPECT_EQ(request.headers.value("authorization"), "Bearer access-1");
        EXPECT_EQ(request.headers.value("x-wrenfold-client"), "app");
        EXPECT_EQ(request.headers.value("x-wrenfold-device"), device);
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
    }
    const FakeMakerService::Request put = service.requestsTo("PUT /store/a").value(0);
    EXPECT_EQ(put.body, png);
    EXPECT_EQ(put.headers.value("content-type"), "image/png");
    for (const char *own : {"authorization", "x-wrenfold-client", "x-wrenfold-device", "x-wrenfold-device-name"})
        EXPECT_FALSE(put.headers.contains(own)) << own;

    const QJsonObject body = service.requestsTo("POST /tickets").value(0).json();
    const QJsonObject expected{
        {QStringLiteral("title"), QStringLiteral("Crash on paste")},
        {QStringLiteral("body"), QStringLiteral("It *crashed*.")},
        {QStringLiteral("category"), QStringLiteral("BUG")},
        {QStringLiteral("severity"), QStringLiteral("HIGH")},
        {QStringLiteral("appVersion"), QStringLiteral("1.4.0")},
        {QStringLiteral("appBuild"), QStringLiteral("812")},
        {QStringLiteral("osVersion"), QStringLiteral("Debian GNU/Linux 12")},
        {QStringLiteral("arch"), QStringLiteral("x86_64")},
        {QStringLiteral("locale"), QStringLiteral("en_GB")},
        {QStringLiteral("attachments"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("key-a")}, {QStringLiteral("fileName"), QStringLiteral("shot.png")},
                                {QStringLiteral("contentType"), QStringLiteral("image/png")}, {QStringLiteral("size"), 48}},
                    QJsonObject{{QStringLiteral("key"), QStringLiteral("key-b")}, {QStringLiteral("fileName"), QStringLiteral("app.log")},
                                {QStringLiteral("contentType"), QStringLiteral("text/plain")}, {QStringLiteral("size"), 16}},
                    QJsonObject{{QStringLiteral("key"), QStringLiteral("key-c")}, {QStringLiteral("fileName"), QStringLiteral("data.json")},
                                {QStringLiteral("contentType"), QStringLiteral("application/json")}, {QStringLiteral("size"), 7}}}},
    };
    EXPECT_EQ(body, expected);
}

TEST_F(SupportTicketClientTest, AbsentValuesAreLeftOut)
{
    signIn();
    SupportTicket bare = ticket();
    bare.system.reset();
    bare.locale.reset();
    EXPECT_TRUE(submit(bare, {}).has_value());
    const QJsonObject body = service.requestsTo("POST /tickets").value(0).json();
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("body"), QStringLiteral("category"), QStringLiteral("severity"), QStringLiteral("title")}));
    EXPECT_TRUE(service.requestsTo("POST /tickets/attachments/presign").isEmpty());
}

TEST_F(SupportTicketClientTest, RefusalsBecomeTheirErrors)
{
    struct Case {
        const char *name;
        FakeMakerService::Answer answer;
        SupportTicketError error;
        QString text;
        bool readUpToTheLimitOnly = false; ///< what came is checked: the reading stopped at the limit
    };
    const Case cases[] = {
        {"unverified e-mail", {403, R"({"error":"TICKET_EMAIL_UNVERIFIED"})"}, SupportTicketError::of(Kind::emailUnverified),
         QStringLiteral("Verify your email address to contact support. The link is in the email we sent when you created your account.")},
        {"upload quota", {413, R"({"error":"TICKET_UPLOAD_QUOTA"})"}, SupportTicketError::of(Kind::uploadQuota),
         QStringLiteral("You have sent a lot of files today. Try again tomorrow, or send the message without them.")},
        {"too large otherwise", {413, R"({"error":"TOO_BIG"})"}, SupportTicketError::of(Kind::rejected),
         QStringLiteral("The server did not accept this message or one of its files.")},
        {"bad request whatever it says", {400, R"({"error":"ANYTHING","message":"no"})"}, SupportTicketError::of(Kind::rejected),
         QStringLiteral("The server did not accept this message or one of its files.")},
        {"unsupported type", {415, {}}, SupportTicketError::of(Kind::rejected), {}},
        {"unprocessable", {422, "not json"}, SupportTicketError::of(Kind::rejected), {}},
        {"rate limited", {429, {}}, SupportTicketError::of(Kind::rateLimited), QStringLiteral("Too many messages at once. Try again in a minute.")},
        {"server error", {500, {}}, SupportTicketError::server(500), QStringLiteral("The server could not take the message. Try again in a moment.")},
        {"not found", {404, {}}, SupportTicketError::server(404), {}},
        {"undecodable success", {201, "{\"id\":"}, SupportTicketError::server(200), {}},
        {"success without an id", {201, "{}"}, SupportTicketError::server(200), {}},
        {"a success of 400 MB, stopped at its limit", FakeMakerService::Answer::endless(qint64(400) << 20, false),
         SupportTicketError::server(200), {}, true},
        {"a success whose length says 400 MB", FakeMakerService::Answer::endless(qint64(400) << 20, true), SupportTicketError::server(200), {}},
    };
    signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.script("POST /tickets", c.answer);
        service.streamedOut = 0;
        const Outcome outcome = submit(ticket(), {});
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), c.error);
        if (c.readUpToTheLimitOnly) {
            EXPECT_LT(service.streamedOut, qint64(32) << 20) << "read past the limit";
        }
        if (!c.text.isEmpty()) {
            EXPECT_EQ(outcome.error().text(), c.text);
        }
    }
}

TEST_F(SupportTicketClientTest, ARefusedTokenIsRenewedOnce)
{
    signIn();
    service.answer("POST /auth/refresh", FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("access-2")},
                                                                     {QStringLiteral("refreshToken"), QStringLiteral("refresh-2")}}));
    service.script("POST /tickets", {401, {}});
    EXPECT_EQ(submit(ticket(), {}), Outcome(QStringLiteral("T-1")));
    const QList<FakeMakerService::Request> sent = service.requestsTo("POST /tickets");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].headers.value("authorization"), "Bearer access-2");

    service.requests.clear();
    service.script("POST /tickets", {401, {}});
    service.script("POST /tickets", {401, {}});
    EXPECT_EQ(submit(ticket(), {}), std::unexpected(SupportTicketError::of(Kind::notSignedIn)));
    EXPECT_EQ(service.requestsTo("POST /tickets").size(), 2);
    EXPECT_EQ(service.requestsTo("POST /auth/refresh").size(), 1);
}

TEST_F(SupportTicketClientTest, SignedOutSendsNothingButReadsTheFirstFile)
{
    const SupportAttachment file = attach(QStringLiteral("a.log"), "one\n");
    const Outcome outcome = submit(ticket(), {file});
    EXPECT_EQ(outcome, std::unexpected(SupportTicketError::of(Kind::notSignedIn)));
    EXPECT_EQ(outcome.error().text(), QStringLiteral("Sign in to contact support."));
    EXPECT_TRUE(service.requests.isEmpty());

    // The file is read before anything is asked: a changed one is what the person hears of.
    tree.file(QStringLiteral("a.log"), "one and two\n");
    EXPECT_EQ(submit(ticket(), {file}), std::unexpected(SupportTicketError::ofAttachment({SupportAttachmentError::Kind::changed, QStringLiteral("a.log")})));
    EXPECT_TRUE(service.requests.isEmpty());
}

TEST_F(SupportTicketClientTest, AFileChangedSinceItWasAddedStopsBeforeItsPresign)
{
    signIn();
    const SupportAttachment first = attach(QStringLiteral("a.log"), "one\n");
    const SupportAttachment second = attach(QStringLiteral("b.log"), "two\n");
    tree.file(QStringLiteral("b.log"), "two, longer\n");
    const Outcome outcome = submit(ticket(), {first, second});
    EXPECT_EQ(outcome, std::unexpected(SupportTicketError::ofAttachment({SupportAttachmentError::Kind::changed, QStringLiteral("b.log")})));
    EXPECT_EQ(outcome.error().text(), QStringLiteral("“b.log” changed after you added it. Remove it and add it again."));
    EXPECT_EQ(service.requestsTo("POST /tickets/attachments/presign").size(), 1);
    EXPECT_TRUE(service.requestsTo("POST /tickets").isEmpty());
    EXPECT_EQ(progress, (QList<int>{1}));
}

TEST_F(SupportTicketClientTest, AnUploadAddressMustBeSecureAndTheAnswersWellFormed)
{
    signIn();
    const SupportAttachment file = attach(QStringLiteral("a.log"), "one\n");
    struct Case {
        const char *name;
        FakeMakerService::Answer presign;
        std::optional<FakeMakerService::Answer> put; // none: nothing may be put
        SupportTicketError error;
    };
    const Case cases[] = {
        {"plain http", presigned(service.base() + QStringLiteral("/store/up"), QStringLiteral("k")), std::nullopt, SupportTicketError::server(200)},
        {"no host", presigned(QStringLiteral("https:///store/up"), QStringLiteral("k")), std::nullopt, SupportTicketError::server(200)},
        {"malformed", {200, "{\"uploadUrl\":"}, std::nullopt, SupportTicketError::server(200)},
        {"no key", FakeMakerService::json(200, {{QStringLiteral("uploadUrl"), service.storageBase() + QStringLiteral("/store/up")}}), std::nullopt,
         SupportTicketError::server(200)},
        {"storage refuses", presigned(service.storageBase() + QStringLiteral("/store/up"), QStringLiteral("k")), FakeMakerService::Answer{403, "<Error/>"},
         SupportTicketError::server(403)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service.requests.clear();
        service.script("POST /tickets/attachments/presign", c.presign);
        if (c.put)
            service.script("PUT /store/up", *c.put);
        EXPECT_EQ(submit(ticket(), {file}), std::unexpected(c.error));
        EXPECT_EQ(service.requestsTo("PUT /store/up").size(), c.put ? 1 : 0);
        EXPECT_TRUE(service.requestsTo("POST /tickets").isEmpty());
    }
}

TEST_F(SupportTicketClientTest, CancellingDuringAnUploadIsACancellationNotANetworkFailure)
{
    signIn();
    service.answer("PUT /store/up", FakeMakerService::Answer::silence());
    const SupportAttachment file = attach(QStringLiteral("a.log"), "one\n");
    platform::CancelToken token;
    std::optional<Outcome> outcome;
    QCoro::Task<Outcome> submitting = tickets.submit(ticket(), {file}, {}, token);
    auto run = [&outcome](QCoro::Task<Outcome> task) -> QCoro::Task<> { outcome = co_await std::move(task); };
    QCoro::Task<> running = run(std::move(submitting));
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("PUT /store/up").isEmpty(); }, 20000));
    token.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, std::unexpected(SupportTicketError::of(Kind::cancelled)));
    EXPECT_TRUE(service.requestsTo("POST /tickets").isEmpty());
}

TEST_F(SupportTicketClientTest, AServiceThatIsGoneIsUnreachable)
{
    signIn();
    service.stop();
    const Outcome outcome = submit(ticket(), {});
    EXPECT_EQ(outcome, std::unexpected(SupportTicketError::of(Kind::network)));
    EXPECT_EQ(outcome.error().text(), QStringLiteral("Wrenfold could not reach the server."));
}

TEST_F(SupportTicketClientTest, NothingSecretLeavesWithATicket)
{
    signIn();
    const QString home = QDir::homePath();
    const QString folder = QDir(home).filePath(QStringLiteral("Reports/ann"));
    QDir().mkpath(folder);
    const SupportAttachment file = attach(QStringLiteral("trace.log"), "ok\n", folder);
    ASSERT_TRUE(submit(ticket(), {file}).has_value());
    const QByteArray body = service.requestsTo("POST /tickets").value(0).body;
    for (const QString &secret : {home, QStringLiteral("Reports"), QStringLiteral("access-1"), QStringLiteral("refresh-1")})
        EXPECT_FALSE(body.contains(secret.toUtf8())) << secret.toStdString();
    // Nor anything the keyring holds.
    const std::optional<QByteArray> session = keyring.stored(QString::fromLatin1(AuthClient::kService), QString::fromLatin1(AuthClient::kAccount));
    ASSERT_TRUE(session.has_value());
    EXPECT_FALSE(body.contains(*session));
    for (const FakeMakerService::Request &request : service.requests)
        if (request.method == "PUT") {
            EXPECT_FALSE(request.headers.contains("authorization"));
        }
}

} // namespace
} // namespace wf
