#pragma once

// The session the share tests sign in with: access token "access-1", account "acct-7".

#include "account/AuthClient.h"
#include "support/TaskSupport.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace wf::test {

/// A ready link of one file as the service lists it, expiring at `expiresAt`.
inline QJsonObject readyLinkJson(const QString &id, const QDateTime &expiresAt)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("url"), QStringLiteral("https://wrenfold.link/s/") + id},
            {QStringLiteral("status"), QStringLiteral("READY")},
            {QStringLiteral("name"), id},
            {QStringLiteral("kind"), QStringLiteral("OTHER")},
            {QStringLiteral("fileCount"), 1},
            {QStringLiteral("sizeBytes"), 1},
            {QStringLiteral("downloadCount"), 0},
            {QStringLiteral("hasPassword"), false},
            {QStringLiteral("expiresAt"), expiresAt.toUTC().toString(Qt::ISODate)},
            {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T00:00:00Z")}};
}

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
