// Copies through the transfer queue over a real loopback sshd (through an sshfs mount): a tree
// carried up and back down at one lane and at four, and a move that leaves nothing behind.

#include "operations/RemoteOperations.h"

#include "browser/BrowserState.h"
#include "operations/FileTransferService.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class RemoteTransferSshfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        platform::DefaultsStore::setShared(&store);
        FileTransferService::setShared(&service);
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        const RemoteConnection connection = RemoteConnection::fromURLString(server.base() + QStringLiteral("/")).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server.factory());
        RemoteSessionRegistry::shared().adopt(server.session(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    }
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    QUrl remote(const QString &path) const { return QUrl(server.base() + path); }
    QString exported(const QString &path) const { return mount.exportDir + path; }
    QList<QUrl> transfer(const QList<QUrl> &sources, const QUrl &destination)
    {
        return finish(RemoteOperations::transferWithNewPlan(sources, destination, nullptr));
    }
    FileTransferStatus lastStatus() const { return service.operations().last().status; }
    void expectSame(const QString &a, const QString &b)
    {
        const ProcessResult compared = run(QStringLiteral("diff"), {QStringLiteral("-r"), a, b});
        EXPECT_EQ(compared.exitCode, 0) << compared.out.constData();
    }

    platform::MemoryDefaultsStore store;
    FileTransferService service{std::make_shared<platform::ManualTimeSource>()};
    SshfsMount mount;
    SshfsServer server{mount};
    TempTree tree;
};

} // namespace

TEST_F(RemoteTransferSshfsTest, ATreeGoesUpAndComesBackWholeAtOneLaneAndAtFour)
{
    const QString original = tree(QStringLiteral("top"));
    for (int i = 0; i < 40; ++i)
        tree.file(QStringLiteral("top/%1/f%2.bin").arg(i % 3 ? QStringLiteral("one") : QStringLiteral("two")).arg(i),
                  QByteArray(i * 3001 % 70000, char('a' + i % 26)));
    tree.file(QStringLiteral("loose.txt"), "loose");
    const QList<QUrl> sources{QUrl::fromLocalFile(original), QUrl::fromLocalFile(tree(QStringLiteral("loose.txt")))};
    for (const int lanes : {1, 4}) {
        SCOPED_TRACE(lanes);
        store.set(QStringLiteral("Wrenfold.settings.parallelTransfers"), lanes);
        const QString up = QStringLiteral("/up%1").arg(lanes);
        QDir().mkpath(exported(up));
        EXPECT_EQ(transfer(sources, remote(up)), sources);
        EXPECT_EQ(lastStatus(), FileTransferStatus::completed);
        expectSame(original, exported(up + QStringLiteral("/top")));

        const QString down = tree.dir(QStringLiteral("down%1").arg(lanes));
        const QList<QUrl> back{remote(up + QStringLiteral("/top")), remote(up + QStringLiteral("/loose.txt"))};
        EXPECT_EQ(transfer(back, QUrl::fromLocalFile(down)), back);
        EXPECT_EQ(lastStatus(), FileTransferStatus::completed);
        expectSame(original, down + QStringLiteral("/top"));
        expectSame(tree(QStringLiteral("loose.txt")), down + QStringLiteral("/loose.txt"));
    }
}

TEST_F(RemoteTransferSshfsTest, AMoveFromTheServerLeavesTheCopiesHereAndNothingThere)
{
    for (int i = 0; i < 20; ++i)
        tree.file(QStringLiteral("reference/f%1.bin").arg(i), QByteArray(1000 + i * 977, char('k' + i % 9)));
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-r"), tree(QStringLiteral("reference")), exported(QStringLiteral("/moved"))}).exitCode, 0);
    const QString down = tree.dir(QStringLiteral("down"));
    const QList<QUrl> moved = finish(RemoteOperations::move({remote(QStringLiteral("/moved"))}, QUrl::fromLocalFile(down), nullptr, nullptr));
    EXPECT_EQ(moved, QList<QUrl>{remote(QStringLiteral("/moved"))});
    expectSame(tree(QStringLiteral("reference")), down + QStringLiteral("/moved"));
    EXPECT_FALSE(QFileInfo::exists(exported(QStringLiteral("/moved"))));
}

} // namespace wf::test
