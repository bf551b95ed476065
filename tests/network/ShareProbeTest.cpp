// The server sheet's Test of an SMB share, through the entry the sheet calls, against a real
// smbd on loopback: it counts the share's top folder, refuses a wrong password as a mount
// would, and leaves nothing mounted.

#include "network/ShareProbe.h"
#include "platform/GvfsMounts.h"

#include "support/SambaChild.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

RemoteConnection smbShare(const QString &path, std::optional<QString> user = std::nullopt)
{
    RemoteConnection connection;
    connection.scheme = RemoteScheme::smb;
    connection.host = QStringLiteral("127.0.0.1");
    connection.port = qEnvironmentVariableIntValue(test::kSambaPortVariable);
    connection.path = path;
    connection.user = std::move(user);
    return connection;
}

ShareProbeResult answerOf(QFuture<ShareProbeResult> future)
{
    EXPECT_TRUE(test::waitUntil([&] { return future.isFinished(); }, 120000)) << "no answer";
    return future.resultCount() > 0 ? future.result() : ShareProbeResult(std::unexpected(RemoteError::cancelled()));
}

TEST(ShareProbe, TestingAShareSignsInCountsAndLeavesNothingMounted)
{
    test::runChildBesideSamba(QStringLiteral("ShareProbe.DISABLED_Child"));
}

TEST(ShareProbe, DISABLED_Child)
{
    qunsetenv("GIO_USE_VFS"); // before anything asks GIO for its VFS
    test::GvfsSession session;
    if (!session.skipReason.isEmpty())
        GTEST_SKIP() << session.skipReason.toStdString();
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_TRUE(gvfs && test::waitUntil([&] { return gvfs->hasDaemon(); }, 20000)) << "GVfs is not seen on the bus";
    const QString user = qEnvironmentVariable(test::kSambaUserVariable);

    const ShareProbeResult counted = answerOf(probeShare(smbShare(QStringLiteral("/public")), std::nullopt, std::nullopt));
    ASSERT_TRUE(counted) << counted.error().debugDescription().toStdString();
    EXPECT_EQ(*counted, 3) << "a.txt, b.txt and folder";
    EXPECT_TRUE(test::waitUntil([&] { return gvfs->mounts().isEmpty(); }, 30000)) << "the test's mount was left behind";

    struct Case {
        const char *name;
        std::optional<QString> password;
        std::optional<RemoteError> error; // none: signed in, the share's folder counted
    };
    const Case cases[] = {
        {"the right password", test::SambaServer::password(), std::nullopt},
        {"a wrong password", QStringLiteral("wrong"), RemoteError::mountFailed(80)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ShareProbeResult answer = answerOf(probeShare(smbShare(QStringLiteral("/team"), user), user, c.password));
        if (c.error) {
            ASSERT_FALSE(answer);
            EXPECT_EQ(answer.error(), *c.error);
        } else {
            EXPECT_TRUE(answer) << answer.error().debugDescription().toStdString();
        }
        EXPECT_TRUE(test::waitUntil([&] { return gvfs->mounts().isEmpty(); }, 30000)) << "nothing stays mounted";
    }
}

} // namespace
