#include "account/AuthBridge.h"

#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"

#include "account/AccountFixture.h"
#include "account/CountingSecretStore.h"
#include "support/DesktopKeyring.h"
#include "support/LogCapture.h"
#include "support/TaskSupport.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QScopeGuard>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace wf {
namespace {

using Kind = AuthBridge::SignInState::Kind;
using test::FakeMakerService;
using test::sessionJson;

class AuthBridgeTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        bridge.setComputerNameForTesting(QStringLiteral("Lab's laptop"));
        bridge.setHooks({[this]() -> QCoro::Task<> {
                             ++termsSyncs;
                             co_return;
                         },
                         [this]() -> QCoro::Task<> {
                             ++linkRefreshes;
                             co_return;
                         },
                         [this] { ++linkResets; }, [this] { ++windowCollapses; }});
        QObject::connect(&bridge, &AuthBridge::stateChanged, &bridge, [this] { states.append(bridge.state()); });
        service.answer("POST /auth/exchange", FakeMakerService::json(200, sessionJson(QStringLiteral("1"))));
    }

    /// Signed in as the service's first session, without the browser.
    void signIn()
    {
        ASSERT_TRUE(test::finish(client.save(*AuthClient::Session::fromJson(sessionJson(QStringLiteral("1"))))).has_value());
    }
    std::optional<QByteArray> storedSession() const
    {
        return keyring.stored(QString::fromLatin1(AuthClient::kService), QString::fromLatin1(AuthClient::kAccount));
    }

    QList<AuthBridge::SignInState> states;
    int termsSyncs = 0, linkRefreshes = 0, linkResets = 0, windowCollapses = 0;
};

TEST_F(AuthBridgeTest, ASignInWhoseBrowserCannotOpenEndsSignedOutAndOffersTheAddress)
{
    QList<QUrl> tried;
    platform::UrlOpener::setOpenerForTesting([&](const QUrl &url) {
        tried.append(url);
        return false;
    });
    platform::AlertService::shared().clearShown();
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; }); // Copy Address
    const auto restore = qScopeGuard([] { platform::AlertService::shared().setTestAnswerer({}); });
    bridge.beginBrowserSignIn(false);
    ASSERT_TRUE(test::waitUntil([&] { return bridge.state().kind == Kind::signedOut; }));
    EXPECT_FALSE(bridge.pendingNonce());
    ASSERT_EQ(tried.size(), 1);
    const QList<platform::Alert> alerts = platform::AlertService::shared().shownAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Wrenfold couldn’t open your web browser."));
    EXPECT_TRUE(alerts[0].message.contains(tried[0].toString(QUrl::FullyEncoded)));
    EXPECT_EQ(alerts[0].buttons, (QStringList{QStringLiteral("Copy Address"), QStringLiteral("OK")}));
    ASSERT_TRUE(test::waitUntil([&] { return QGuiApplication::clipboard()->text() == tried[0].toString(QUrl::FullyEncoded); }));
}

TEST_F(AuthBridgeTest, SignInGoesThroughTheBrowserAndEndsInTheKeyring)
{
    bridge.beginBrowserSignIn(false);
    EXPECT_EQ(bridge.state().kind, Kind::signingIn);
    ASSERT_EQ(opened.size(), 1);
    const QUrl page = opened.front();
    EXPECT_EQ(page.toString(QUrl::RemoveQuery), service.base() + QStringLiteral("/auth/login"));
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItems().size(), 1);
    const QUrl back(query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded));
    EXPECT_EQ(back.scheme(), QStringLiteral("wrenfold"));
    EXPECT_EQ(back.host(), QStringLiteral("auth"));
    EXPECT_EQ(back.path(), QStringLiteral("/callback"));
    const QString nonce = QUrlQuery(back).queryItemValue(QStringLiteral("state"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F-]{36}$")).match(nonce).hasMatch()) << nonce.toStdString();
    EXPECT_EQ(std::optional(nonce), bridge.pendingNonce());

    // The page sends the browser back with a code and the person's name.
    QUrl returned = back;
    QUrlQuery returnedQuery(back);
    returnedQuery.addQueryItem(QStringLiteral("code"), QStringLiteral("code-5e1"));
    returnedQuery.addQueryItem(QStringLiteral("name"), QStringLiteral("Ann"));
    returned.setQuery(returnedQuery);
    EXPECT_TRUE(test::finish(bridge.handleCallback(returned)));

    const QList<FakeMakerService::Request> exchanges = service.requestsTo("POST /auth/exchange");
    ASSERT_EQ(exchanges.size(), 1);
    const FakeMakerService::Request &exchange = exchanges.front();
    EXPECT_EQ(exchange.json(), (QJsonObject{{QStringLiteral("code"), QStringLiteral("code-5e1")}}));
    EXPECT_EQ(exchange.headers.value("content-type"), "application/json");
    EXPECT_EQ(exchange.headers.value("x-wrenfold-client"), "app");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(QString::fromLatin1(exchange.headers.value("x-wrenfold-device"))).hasMatch());
    EXPECT_EQ(exchange.headers.value("x-wrenfold-device-name"), "Lab%27s%20laptop");
    EXPECT_FALSE(exchange.headers.contains("authorization"));

    ASSERT_TRUE(storedSession());
    EXPECT_EQ(QJsonDocument::fromJson(*storedSession()).object(), sessionJson(QStringLiteral("1")));
    EXPECT_EQ(bridge.state(), AuthBridge::SignInState::signedIn(client.currentSession()->user));
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states[states.size() - 2], AuthBridge::SignInState::exchanging(QStringLiteral("Ann")));
    EXPECT_EQ(service.requestsTo("PATCH /me/client-info").size(), 1) << "the client information goes with every sign-in";
    EXPECT_EQ(termsSyncs, 1);
    EXPECT_EQ(linkRefreshes, 1);
    EXPECT_FALSE(bridge.pendingNonce());
}

TEST_F(AuthBridgeTest, CallbacksAreCheckedBeforeAnythingIsExchanged)
{
    struct Case {
        const char *name;
        int signIns;       // sign-ins started before the callback; the callback carries the first one's state
        QString url;       // "%1" stands for that state
        bool isCallback;
        Kind after;
        std::optional<std::optional<QString>> shownName; // the exchanging state's name, when there was one
    };
    const QString letters80 = QString(80, QLatin1Char('w'));
    const Case cases[] = {
        {"capitals", 1, QStringLiteral("WRENFOLD://AUTH/callback?state=%1&code=c"), true, Kind::signedIn, std::optional<QString>()},
        {"another path", 1, QStringLiteral("wrenfold://auth/other?state=%1&code=c"), false, Kind::signingIn, std::nullopt},
        {"another host", 1, QStringLiteral("wrenfold://files/callback?state=%1&code=c"), false, Kind::signingIn, std::nullopt},
        {"another scheme", 1, QStringLiteral("https://auth/callback?state=%1&code=c"), false, Kind::signingIn, std::nullopt},
        {"nothing pending", 0, QStringLiteral("wrenfold://auth/callback?state=%1&code=c"), true, Kind::signedOut, std::nullopt},
        {"no code", 1, QStringLiteral("wrenfold://auth/callback?state=%1"), true, Kind::failed, std::nullopt},
        {"an empty code", 1, QStringLiteral("wrenfold://auth/callback?state=%1&code="), true, Kind::failed, std::nullopt},
        {"no state", 1, QStringLiteral("wrenfold://auth/callback?code=c"), true, Kind::signedOut, std::nullopt},
        {"another state", 1, QStringLiteral("wrenfold://auth/callback?state=%1x&code=c"), true, Kind::signedOut, std::nullopt},
        {"a second sign-in started first", 2, QStringLiteral("wrenfold://auth/callback?state=%1&code=c"), true, Kind::signedOut, std::nullopt},
        {"the first state counts", 1, QStringLiteral("wrenfold://auth/callback?state=%1&state=x&code=c&error=denied"), true, Kind::signedIn,
         std::optional<QString>()},
        {"80 letters", 1, QStringLiteral("wrenfold://auth/callback?state=%1&code=c&name=") + letters80, true, Kind::signedIn,
         std::optional<QString>(letters80.left(60))},
        {"controls and spaces", 1, QStringLiteral("wrenfold://auth/callback?state=%1&code=c&name=%20%20Oak%E2%80%AEElm%20%20"), true, Kind::signedIn,
         std::optional<QString>(QStringLiteral("OakElm"))},
        {"only spaces", 1, QStringLiteral("wrenfold://auth/callback?state=%1&code=c&name=%20%09%20"), true, Kind::signedIn,
         std::optional<QString>(QString())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AuthClient client;
        AuthBridge bridge(client);
        bridge.setComputerNameForTesting(QString());
        QList<AuthBridge::SignInState> seen;
        QObject::connect(&bridge, &AuthBridge::stateChanged, &bridge, [&] { seen.append(bridge.state()); });
        QString state = QStringLiteral("5E0F2A4C-0000-4000-8000-000000000000");
        for (int i = 0; i < c.signIns; ++i) {
            bridge.beginBrowserSignIn(false);
            if (i == 0)
                state = *bridge.pendingNonce();
        }
        const QUrl sent(c.url.contains(QLatin1String("%1")) ? c.url.arg(state) : c.url);
        const qsizetype exchangesBefore = service.requestsTo("POST /auth/exchange").size();
        const qsizetype statesBefore = seen.size();
        EXPECT_EQ(test::finish(bridge.handleCallback(sent)), c.isCallback);
        EXPECT_EQ(bridge.state().kind, c.after);
        const bool exchanged = c.after == Kind::signedIn;
        EXPECT_EQ(service.requestsTo("POST /auth/exchange").size() - exchangesBefore, exchanged ? 1 : 0);
        if (c.after == Kind::failed) {
            EXPECT_EQ(bridge.state().error, AuthError::of(AuthError::Kind::missingCode));
        }
        if (c.isCallback && c.signIns > 0) {
            EXPECT_FALSE(bridge.pendingNonce()) << "the nonce is used up";
        }
        if (!c.isCallback) {
            EXPECT_EQ(seen.size(), statesBefore) << "nothing changes";
        }
        if (c.shownName) {
            ASSERT_GE(seen.size(), 2);
            EXPECT_EQ(seen[seen.size() - 2].displayName, *c.shownName ? std::optional(**c.shownName) : std::nullopt);
        }
        if (c.after == Kind::failed) {
            // The same callback again finds no sign-in waiting for it.
            EXPECT_TRUE(test::finish(bridge.handleCallback(sent)));
            EXPECT_EQ(bridge.state().kind, Kind::failed);
        }
        test::finish(client.clear());
    }
}

TEST_F(AuthBridgeTest, EveryWayAnExchangeFailsIsShown)
{
    QTcpServer garbage;
    ASSERT_TRUE(garbage.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&garbage, &QTcpServer::newConnection, &garbage, [&garbage] {
        QTcpSocket *socket = garbage.nextPendingConnection();
        socket->write("SSH-2.0-not-http\r\n\r\n");
        socket->disconnectFromHost();
    });
    struct Case {
        const char *name;
        std::optional<FakeMakerService::Answer> answer; // none: see `setUp`
        std::function<void()> setUp;
        std::optional<AuthError> error; // none: only the kind below is checked
        AuthError::Kind kind;
    };
    const QString stopped = QStringLiteral("http://127.0.0.1:1");
    const Case cases[] = {
        {"no service", std::nullopt, [&] { service.settings.setString(MakerServices::kAPIURLKey, stopped); }, std::nullopt, AuthError::Kind::networkError},
        {"something that is not HTTP", std::nullopt,
         [&] { service.settings.setString(MakerServices::kAPIURLKey, QStringLiteral("http://127.0.0.1:%1").arg(garbage.serverPort())); },
         std::nullopt, AuthError::Kind::networkError},
        {"401 with the service's error", FakeMakerService::json(401, {{QStringLiteral("error"), QStringLiteral("INVALID_TOKEN")}}), {},
         AuthError::of(AuthError::Kind::invalidCode), AuthError::Kind::invalidCode},
        {"401 without a body", FakeMakerService::Answer(401), {}, AuthError::of(AuthError::Kind::invalidCode), AuthError::Kind::invalidCode},
        {"500", FakeMakerService::Answer(500, "{}"), {}, AuthError::unexpectedResponse(500), AuthError::Kind::unexpectedResponse},
        {"malformed JSON", FakeMakerService::Answer(200, "{\"accessToken\":"), {}, std::nullopt, AuthError::Kind::decodingFailed},
        {"no user", FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("a")}, {QStringLiteral("refreshToken"), QStringLiteral("r")}}),
         {}, std::nullopt, AuthError::Kind::decodingFailed},
        {"slower than the time-out", FakeMakerService::Answer(200, "{}", 20'000), [&] { bridge.setRequestTimeoutForTesting(300); },
         std::nullopt, AuthError::Kind::networkError},
        {"the keyring refuses", std::nullopt, [&] { keyring.setRefusesWrites(true); }, AuthError::keychainFailed(), AuthError::Kind::keychainFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            service.script("POST /auth/exchange", *c.answer);
        if (c.setUp)
            c.setUp();
        bridge.beginBrowserSignIn(false);
        EXPECT_TRUE(test::finish(bridge.handleCallback(callback(QStringLiteral("&code=c")))));
        ASSERT_EQ(bridge.state().kind, Kind::failed);
        EXPECT_EQ(bridge.state().error.kind, c.kind) << bridge.state().error.errorDescription().toStdString();
        if (c.error) {
            EXPECT_EQ(bridge.state().error, *c.error);
        }
        EXPECT_FALSE(client.isSignedIn());
        EXPECT_FALSE(bridge.state().error.errorDescription().isEmpty());
        service.settings.setString(MakerServices::kAPIURLKey, service.base());
        bridge.setRequestTimeoutForTesting(AuthBridge::kRequestTimeoutMs);
        keyring.setRefusesWrites(false);
    }
    EXPECT_EQ(linkRefreshes, 0) << "no follow-ups after a failed sign-in";
}

TEST_F(AuthBridgeTest, CallersThatMeetARefusedTokenTogetherShareOneRefresh)
{
    signIn();
    service.script("POST /auth/refresh", {200, QJsonDocument(QJsonObject{{QStringLiteral("accessToken"), QStringLiteral("access-2")},
                                                                        {QStringLiteral("refreshToken"), QStringLiteral("refresh-2")}})
                                                   .toJson(),
                                          200});
    QCoro::Task<std::expected<void, AuthError>> first = bridge.refreshSession();
    QCoro::Task<std::expected<void, AuthError>> second = bridge.refreshSession();
    QCoro::Task<std::expected<void, AuthError>> third = bridge.refreshSession();
    EXPECT_TRUE(bridge.isRefreshing());
    EXPECT_TRUE(test::finish(std::move(first)).has_value());
    EXPECT_TRUE(test::finish(std::move(second)).has_value());
    EXPECT_TRUE(test::finish(std::move(third)).has_value());
    EXPECT_FALSE(bridge.isRefreshing());
    const QList<FakeMakerService::Request> refreshes = service.requestsTo("POST /auth/refresh");
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes.front().json(), (QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("refresh-1")}}));
    EXPECT_FALSE(refreshes.front().headers.contains("authorization"));
    EXPECT_EQ(client.currentSession()->accessToken, QStringLiteral("access-2"));
    EXPECT_EQ(client.currentSession()->user.id, QStringLiteral("acct-7"));
}

TEST_F(AuthBridgeTest, ARefusedRefreshTokenEndsTheSessionOtherFailuresKeepIt)
{
    struct Case {
        const char *name;
        FakeMakerService::Answer answer;
        AuthError error;
        bool endsSession;
    };
    const Case cases[] = {
        {"403", {403, "{}"}, AuthError::of(AuthError::Kind::refreshFailed), true},
        {"401", {401, "{}"}, AuthError::of(AuthError::Kind::refreshFailed), true},
        {"500", {500, "{}"}, AuthError::unexpectedResponse(500), false},
        {"no new refresh token", FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("access-2")}}),
         AuthError::decodingFailed(QStringLiteral("a required member is missing or of the wrong type")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signIn();
        linkResets = windowCollapses = 0;
        service.script("POST /auth/refresh", c.answer);
        const std::expected<void, AuthError> refreshed = test::finish(bridge.refreshSession());
        ASSERT_FALSE(refreshed.has_value());
        EXPECT_EQ(refreshed.error(), c.error);
        EXPECT_EQ(client.isSignedIn(), !c.endsSession);
        EXPECT_EQ(storedSession().has_value(), !c.endsSession);
        EXPECT_EQ(linkResets, c.endsSession ? 1 : 0);
        EXPECT_EQ(windowCollapses, c.endsSession ? 1 : 0);
        if (c.endsSession) {
            EXPECT_EQ(bridge.state().kind, Kind::signedOut);
        } else {
            EXPECT_EQ(client.currentSession()->accessToken, QStringLiteral("access-1")) << "the old tokens stay";
        }
    }
    test::finish(client.clear());
    const qsizetype sent = service.requestsTo("POST /auth/refresh").size();
    const std::expected<void, AuthError> signedOut = test::finish(bridge.refreshSession());
    EXPECT_EQ(signedOut, (std::expected<void, AuthError>(std::unexpected(AuthError::of(AuthError::Kind::noSession)))));
    EXPECT_EQ(service.requestsTo("POST /auth/refresh").size(), sent) << "no request while signed out";
}

TEST_F(AuthBridgeTest, SignOutEndsTheSessionAtOnceWhateverTheService)
{
    signIn();
    service.answer("POST /auth/signout", FakeMakerService::Answer::silence());
    bridge.signOut();
    EXPECT_EQ(bridge.state().kind, Kind::signedOut);
    EXPECT_FALSE(client.isSignedIn());
    EXPECT_EQ(linkResets, 1);
    EXPECT_EQ(windowCollapses, 1);
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("POST /auth/signout").isEmpty(); }, 30000));
    const FakeMakerService::Request signout = service.requestsTo("POST /auth/signout").front();
    EXPECT_EQ(signout.headers.value("authorization"), "Bearer access-1");
    EXPECT_EQ(signout.headers.value("x-wrenfold-client"), "app");
    EXPECT_EQ(signout.json(), (QJsonObject{{QStringLiteral("refreshToken"), QStringLiteral("refresh-1")}}));
    EXPECT_TRUE(test::waitUntil([&] { return !storedSession(); }, 30000));

    bridge.signOut(); // signed out already: no request, the rest all the same
    EXPECT_EQ(linkResets, 2);
    EXPECT_EQ(service.requestsTo("POST /auth/signout").size(), 1);
}

TEST_F(AuthBridgeTest, TheClientInformationIsSentWhenItChanged)
{
    signIn();
    test::finish(bridge.reportClientInfo(false));
    const QList<FakeMakerService::Request> reports = service.requestsTo("PATCH /me/client-info");
    ASSERT_EQ(reports.size(), 1);
    const QJsonObject body = reports.front().json();
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("appArch"), QStringLiteral("appOsVersion"), QStringLiteral("appVersion"),
                                        QStringLiteral("preferredLanguage")}));
    EXPECT_EQ(reports.front().headers.value("authorization"), "Bearer access-1");
    const std::optional<QString> signature = service.settings.stringValue(AuthBridge::kLastReportedClientInfoKey);
    ASSERT_TRUE(signature);
    EXPECT_EQ(*signature, QStringList({body.value(QLatin1String("appVersion")).toString(), body.value(QLatin1String("appOsVersion")).toString(),
                                       body.value(QLatin1String("appArch")).toString(), body.value(QLatin1String("preferredLanguage")).toString()})
                              .join(QLatin1Char('|')));

    test::finish(bridge.reportClientInfo(false));
    EXPECT_EQ(service.requestsTo("PATCH /me/client-info").size(), 1) << "unchanged: nothing sent";
    test::finish(bridge.reportClientInfo(true));
    EXPECT_EQ(service.requestsTo("PATCH /me/client-info").size(), 2) << "forced: sent anyway";

    service.settings.remove(AuthBridge::kLastReportedClientInfoKey);
    service.script("PATCH /me/client-info", {401, "{}"});
    test::finish(bridge.reportClientInfo(false));
    EXPECT_FALSE(service.settings.contains(AuthBridge::kLastReportedClientInfoKey)) << "a refused report stores nothing";
    EXPECT_TRUE(service.requestsTo("POST /auth/refresh").isEmpty()) << "and refreshes nothing";
}

TEST_F(AuthBridgeTest, TheAccountRecordIsKeptCurrent)
{
    signIn();
    const QJsonObject same = sessionJson(QStringLiteral("1")).value(QLatin1String("user")).toObject();
    service.script("GET /me", FakeMakerService::json(200, same));
    states.clear();
    test::finish(bridge.refreshAccount());
    EXPECT_TRUE(states.isEmpty()) << "unchanged: nothing saved or shown";

    QJsonObject renamed = same;
    renamed.insert(QStringLiteral("name"), QStringLiteral("Ann Renamed"));
    service.script("GET /me", FakeMakerService::json(200, renamed));
    test::finish(bridge.refreshAccount());
    EXPECT_EQ(client.currentSession()->user.name, QStringLiteral("Ann Renamed"));
    EXPECT_EQ(bridge.state().kind, Kind::signedIn);
    EXPECT_EQ(bridge.state().user.name, QStringLiteral("Ann Renamed"));
    EXPECT_TRUE(storedSession()->contains("Ann Renamed"));
    EXPECT_EQ(service.requestsTo("GET /me").back().headers.value("authorization"), "Bearer access-1");

    service.script("GET /me", {401, "{}"});
    service.script("POST /auth/refresh", {500, "{}"});
    test::finish(bridge.refreshAccount());
    EXPECT_EQ(service.requestsTo("POST /auth/refresh").size(), 1);
    EXPECT_EQ(service.requestsTo("GET /me").size(), 3) << "the record is not asked for again";
}

TEST_F(AuthBridgeTest, AnActivationRunsTheUpkeepOnceAndNeverStartsTheKeyringsRead)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_FALSE(client.isLoaded()) << "an activation never reads the keyring";

    signIn();
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive); // a second window, the same turn
    ASSERT_TRUE(test::waitUntil([&] { return termsSyncs == 1 && !service.requestsTo("GET /me").isEmpty(); }, 30000));
    EXPECT_TRUE(test::waitUntil([&] { return service.requestsTo("PATCH /me/client-info").size() == 1; }, 30000));
    EXPECT_EQ(service.requestsTo("GET /me").size(), 1);
    EXPECT_EQ(termsSyncs, 1);
}

TEST_F(AuthBridgeTest, SignedInPagesOpenThroughAHandoffAndPlainOtherwise)
{
    const QString site = service.base();
    // Signed out while a sign-in waits: the plain page, and the sign-in is dropped.
    bridge.beginBrowserSignIn(false);
    opened.clear();
    test::finish(bridge.openSignedIn(QStringLiteral("/account/billing")));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(site + QStringLiteral("/account/billing"))}));
    EXPECT_EQ(bridge.state().kind, Kind::signedOut);

    signIn();
    service.answer("POST /auth/handoff", FakeMakerService::json(200, {{QStringLiteral("code"), QStringLiteral("hand&off+1")}}));
    for (const QString &path : {QStringLiteral("/account/billing"), QStringLiteral("account/billing")}) {
        SCOPED_TRACE(path.toStdString());
        opened.clear();
        test::finish(bridge.openSignedIn(path));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.front().toString(QUrl::RemoveQuery), site + QStringLiteral("/api/auth/exchange-code"));
        const QUrlQuery query(opened.front());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), QStringLiteral("hand&off+1"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded), path) << "next is the path as given";
        EXPECT_EQ(service.requestsTo("POST /auth/handoff").back().headers.value("authorization"), "Bearer access-1");
    }

    service.script("POST /auth/handoff", {401, "{}"});
    opened.clear();
    test::finish(bridge.openSignedIn(QStringLiteral("account/billing")));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(site + QStringLiteral("/account/billing"))}));
    EXPECT_TRUE(service.requestsTo("POST /auth/refresh").isEmpty()) << "no refresh for a handoff";

    // The session gone behind the bridge's back: a stale signed-in state stays as it is.
    bridge.beginBrowserSignIn(false);
    test::finish(bridge.handleCallback(callback(QStringLiteral("&code=c"))));
    ASSERT_EQ(bridge.state().kind, Kind::signedIn);
    test::finish(client.clear());
    opened.clear();
    test::finish(bridge.openSignedIn(QStringLiteral("/x")));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(site + QStringLiteral("/x"))}));
    EXPECT_EQ(bridge.state().kind, Kind::signedIn);
}

TEST_F(AuthBridgeTest, NoTokenCodeOrNonceReachesTheLog)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    test::LogCapture logs;
    bridge.beginBrowserSignIn(false);
    const QString nonce = *bridge.pendingNonce();
    test::finish(bridge.handleCallback(callback(QStringLiteral("&code=code-5e1"))));
    service.script("POST /auth/refresh", FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("access-2")},
                                                                      {QStringLiteral("refreshToken"), QStringLiteral("refresh-2")}}));
    test::finish(bridge.refreshSession());
    bridge.signOut();
    ASSERT_TRUE(test::waitUntil([&] { return !service.requestsTo("POST /auth/signout").isEmpty(); }, 30000));
    QLoggingCategory::setFilterRules(QString());
    for (const QString &line : logs.lines())
        for (const QString &secret : {QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("access-2"), QStringLiteral("refresh-2"),
                                      QStringLiteral("code-5e1"), nonce})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

TEST(AuthBridgeLaunch, MakingTheBridgeAndAnActivationAskNoKeyring)
{
    test::CountingSecretStore keyring;
    AuthClient client;
    AuthBridge bridge(client);
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_TRUE(app);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(test::waitUntil([&] { return keyring.calls > 0; }, 300));
    EXPECT_EQ(bridge.state().kind, Kind::signedOut);
}

class SignInKeyring : public test::DesktopKeyring
{
};

TEST_F(SignInKeyring, ASignInIsKeptInTheDesktopsKeyringAndNowhereElse)
{
    FakeMakerService service;
    service.answer("POST /auth/exchange", FakeMakerService::json(200, sessionJson(QStringLiteral("kept-3c9"))));
    service.answer("PATCH /me/client-info", {204});
    service.answer("POST /auth/refresh", FakeMakerService::json(200, {{QStringLiteral("accessToken"), QStringLiteral("access-renewed-3c9")},
                                                                      {QStringLiteral("refreshToken"), QStringLiteral("refresh-renewed-3c9")}}));
    service.answer("POST /auth/signout", {204});
    platform::UrlOpener::setOpenerForTesting([](const QUrl &) { return true; });
    const auto restore = qScopeGuard([] { platform::UrlOpener::setOpenerForTesting({}); });
    AuthClient client;
    AuthBridge bridge(client);
    bridge.setComputerNameForTesting(QString());

    bridge.beginBrowserSignIn(false);
    const QString nonce = *bridge.pendingNonce();
    ASSERT_TRUE(test::finish(bridge.handleCallback(QUrl(QStringLiteral("wrenfold://auth/callback?state=") + nonce + QStringLiteral("&code=code-3c9")))));
    ASSERT_EQ(bridge.state().kind, Kind::signedIn);
    const auto looked = secretTool({QStringLiteral("lookup"), QStringLiteral("service"), QString::fromLatin1(AuthClient::kService),
                                    QStringLiteral("account"), QString::fromLatin1(AuthClient::kAccount)});
    EXPECT_EQ(QJsonDocument::fromJson(looked.out).object(), sessionJson(QStringLiteral("kept-3c9"))) << looked.err.constData();

    ASSERT_TRUE(test::finish(bridge.refreshSession()).has_value());
    bridge.signOut();
    ASSERT_TRUE(test::waitUntil([&] { return itemCount(QString::fromLatin1(AuthClient::kService), QString::fromLatin1(AuthClient::kAccount)) == 0; }, 30000));
    platform::DefaultsStore::shared().flush();
    for (const QString &secret : {QStringLiteral("access-kept-3c9"), QStringLiteral("refresh-kept-3c9"), QStringLiteral("access-renewed-3c9"),
                                  QStringLiteral("refresh-renewed-3c9"), QStringLiteral("code-3c9"), nonce}) {
        const auto found = test::run(QStringLiteral("grep"), {QStringLiteral("-r"), QStringLiteral("-l"), QStringLiteral("-F"), QStringLiteral("--"), secret,
                                                              QDir::homePath()});
        EXPECT_EQ(found.exitCode, 1) << secret.toStdString() << " under the home: " << found.out.constData();
    }
}

TEST(AuthBridgeNames, TheComputersNameIsSentPercentEncoded)
{
    EXPECT_EQ(AuthBridge::encodedDeviceName(QStringLiteral("Lab's laptop")), "Lab%27s%20laptop");
    EXPECT_EQ(AuthBridge::encodedDeviceName(QStringLiteral("Café-2")), "Caf%C3%A9%2D2");
    EXPECT_EQ(AuthBridge::encodedDeviceName(QString()), "");
}

} // namespace
} // namespace wf
