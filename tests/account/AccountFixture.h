#pragma once

// A test of the account against the loopback service: secrets in memory, web pages recorded
// instead of opened, and a session store and bridge of the test's own.

#include "account/AuthBridge.h"
#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"

#include "account/FakeMakerService.h"

#include <gtest/gtest.h>

namespace wf::test {

/// A session as the service hands it out, its tokens ending in `tag`.
inline QJsonObject sessionJson(const QString &tag)
{
    return {{QStringLiteral("accessToken"), QStringLiteral("access-") + tag},
            {QStringLiteral("refreshToken"), QStringLiteral("refresh-") + tag},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("acct-7")},
                                                 {QStringLiteral("email"), QStringLiteral("ann@example.org")},
                                                 {QStringLiteral("name"), QStringLiteral("Ann Example")}}}};
}

class AccountFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::SecretStore::setSharedForTesting(&keyring);
        platform::UrlOpener::setOpenerForTesting([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        service.answer("PATCH /me/client-info", {204});
    }
    void TearDown() override
    {
        platform::UrlOpener::setOpenerForTesting({});
        platform::SecretStore::setSharedForTesting(nullptr);
    }
    /// The callback the account page sends the browser back to, for the pending sign-in.
    QUrl callback(const QString &extra) const
    {
        return QUrl(QStringLiteral("wrenfold://auth/callback?state=") + bridge.pendingNonce().value_or(QString()) + extra);
    }

    /// Ann's session, kept in the keyring as an earlier run of the app left it.
    AuthClient::Session keepStoredSession()
    {
        const AuthClient::Session stored{QStringLiteral("a"), QStringLiteral("r"),
                                         {QStringLiteral("1"), QStringLiteral("ann@example.org"), QStringLiteral("Ann Example")}};
        keyring.write(QString::fromLatin1(AuthClient::kService), QString::fromLatin1(AuthClient::kAccount), AuthClient::label(),
                      QJsonDocument(stored.toJson()).toJson(QJsonDocument::Compact))
            .waitForFinished();
        return stored;
    }

    FakeMakerService service;
    platform::MemorySecretStore keyring;
    AuthClient client;
    AuthBridge bridge{client};
    QList<QUrl> opened;
};

} // namespace wf::test
