#pragma once

// The session the share tests sign in with: access token "access-1", account "acct-7".

#include "account/AuthClient.h"
#include "support/TaskSupport.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace wf::test {

inline void signInForShares(AuthClient &client)
{
    const QJsonObject session{{QStringLiteral("accessToken"), QStringLiteral("access-1")},
                              {QStringLiteral("refreshToken"), QStringLiteral("refresh-1")},
                              {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), QStringLiteral("acct-7")},
                                                                   {QStringLiteral("email"), QStringLiteral("ann@example.org")},
                                                                   {QStringLiteral("name"), QStringLiteral("Ann")}}}};
    ASSERT_TRUE(finish(client.save(*AuthClient::Session::fromJson(session))).has_value());
}

} // namespace wf::test
