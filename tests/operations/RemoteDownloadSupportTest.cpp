#include "operations/RemoteOperations.h"

#include "activity/ActivityLog.h"
#include "operations/TransferLedger.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/CountingDefaultsStore.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

ActivityItem item(const QString &name, std::optional<QString> failed = std::nullopt)
{
    ActivityItem line;
    line.name = name;
    line.failed = std::move(failed);
    return line;
}

RemoteConnection connectionOf(const QString &url)
{
    return RemoteConnection::fromURLString(url).value().connection;
}

} // namespace

TEST(RemotePastePlanTest, CopiesShareTheirAnswersAndPlansNeverShareALedger)
{
    const RemoteOperations::PastePlan plan;
    const RemoteOperations::PastePlan copy = plan; // what a retry closure keeps
    EXPECT_FALSE(copy->decided);
    EXPECT_TRUE(copy->skip.isEmpty() && copy->rename.isEmpty() && copy->replace.isEmpty());
    plan->decided = true;
    plan->skip.insert(QStringLiteral("a.txt"));
    plan->rename.insert(QStringLiteral("b.txt"), QStringLiteral("b 2.txt"));
    plan->replace.insert(QStringLiteral("c.txt"));
    EXPECT_TRUE(copy->decided);
    EXPECT_EQ(copy->skip, QSet<QString>{QStringLiteral("a.txt")});
    EXPECT_EQ(copy->rename.value(QStringLiteral("b.txt")), QStringLiteral("b 2.txt"));
    EXPECT_TRUE(copy.mayReplace(QStringLiteral("c.txt")));
    EXPECT_FALSE(copy.mayReplace(QStringLiteral("a.txt")));
    EXPECT_EQ(copy->ledger, plan->ledger);
    EXPECT_EQ(copy->id, plan->id);

    const RemoteOperations::PastePlan other;
    ASSERT_TRUE(other->ledger);
    EXPECT_NE(other->ledger, plan->ledger);
    EXPECT_NE(other->id, plan->id);
    EXPECT_FALSE(other->id.isNull());
    EXPECT_FALSE(other->decided);

    // Every retry of one action continues the same temporary upload files; another action
    // never meets them.
    EXPECT_EQ(copy.uploadToken(), plan.uploadToken());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(plan.uploadToken()).hasMatch()) << plan.uploadToken().toStdString();
    EXPECT_NE(other.uploadToken(), plan.uploadToken());
}

TEST(RemoteTransferLanesTest, TheLaneCountIsOneToEight)
{
    CountingDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    const QString key = QStringLiteral("Wrenfold.settings.parallelTransfers");
    struct Case {
        QVariant stored;
        int lanes;
    };
    const Case cases[] = {
        {QVariant(), 1},
        {QVariant::fromValue<qlonglong>(0), 1},
        {QVariant::fromValue<qlonglong>(-3), 1},
        {QVariant::fromValue<qlonglong>(1), 1},
        {QVariant::fromValue<qlonglong>(5), 5},
        {QVariant::fromValue<qlonglong>(12), 8},
        {QVariant(QStringLiteral("4")), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            defaults.set(key, c.stored);
        else
            defaults.remove(key);
        EXPECT_EQ(RemoteOperations::parallelTransfers(), c.lanes);
    }
    platform::DefaultsStore::setShared(nullptr);
}

TEST(RemoteTransferLanesTest, ExtraSessionsOpenOneAfterTheOtherAndFailuresAreDropped)
{
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    auto server = std::make_shared<FakeServer>();
    int attempts = 0;
    QList<std::shared_ptr<RemoteSession>> made;
    // The server takes two more sign-ins, then refuses every one.
    registry.setOpenSessionForTesting([&](RemoteConnection, std::optional<QString> password) -> QCoro::Task<SessionResult> {
        ++attempts;
        EXPECT_EQ(password.value_or(QString()), QStringLiteral("pw"));
        if (attempts > 2)
            co_return std::unexpected(RemoteError::ftp(421, QStringLiteral("Too many connections")));
        made.append(server->signIn());
        co_return SessionBox{made.last()};
    });
    const RemoteConnection ftp = connectionOf(QStringLiteral("ftp://ann@files.example/"));

    const QList<std::shared_ptr<RemoteSession>> three = finish(RemoteOperations::openExtraSessions(ftp, QStringLiteral("pw"), 3));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(three, made) << "the two that opened, in order";
    EXPECT_FALSE(registry.session(QUrl(QStringLiteral("ftp://ann@files.example/"))));

    attempts = 0;
    EXPECT_TRUE(finish(RemoteOperations::openExtraSessions(ftp, QStringLiteral("pw"), 0)).isEmpty());
    EXPECT_EQ(attempts, 0) << "a count of 0 makes no attempt";
    for (const char *mounted : {"smb://nas.local/share", "webdav://nas.local/dav", "davs://nas.local/dav"}) {
        SCOPED_TRACE(mounted);
        EXPECT_TRUE(finish(RemoteOperations::openExtraSessions(connectionOf(QLatin1String(mounted)), QStringLiteral("pw"), 2)).isEmpty());
        EXPECT_EQ(attempts, 0);
    }
    registry.setOpenSessionForTesting({});
}

TEST(RemoteTransferLanesTest, ItemSizesAreZeroWhenTheyCannotBeKnown)
{
    RemoteSessionRegistry &registry = RemoteSessionRegistry::shared();
    auto server = std::make_shared<FakeServer>();
    server->addFile(QStringLiteral("/a.bin"), QByteArray(1234, 'a'));
    server->addFolder(QStringLiteral("/f"));
    const QUrl file(server->url(QStringLiteral("/a.bin")));
    const QString key = connectionOf(server->url(QStringLiteral("/"))).sessionKey();

    EXPECT_EQ(finish(RemoteOperations::itemSize(file, true)), 0) << "no session";
    std::shared_ptr<FakeRemoteSession> session = server->signIn();
    registry.adopt(session, key);
    EXPECT_EQ(finish(RemoteOperations::itemSize(file, true)), 1234);
    EXPECT_EQ(finish(RemoteOperations::itemSize(QUrl(server->url(QStringLiteral("/f"))), true)), 0) << "a folder's size is unknown";
    EXPECT_EQ(finish(RemoteOperations::itemSize(QUrl(server->url(QStringLiteral("/gone"))), true)), 0) << "a failure";
    session->drop();
    EXPECT_EQ(finish(RemoteOperations::itemSize(file, true)), 0) << "a session that dropped";
    registry.closeSessionsForTesting();

    const TempTree tree;
    tree.file(QStringLiteral("f/one"), QByteArray(100, '1'));
    tree.file(QStringLiteral("f/deep/two"), QByteArray(50, '2'));
    EXPECT_EQ(finish(RemoteOperations::itemSize(QUrl::fromLocalFile(tree(QStringLiteral("f"))), false)), 150);
}

TEST(RemoteTransferLanesTest, OnlyFtpRepliesOf500AndAboveBut530AreFinal)
{
    struct Case {
        RemoteError error;
        bool final;
    };
    const Case cases[] = {
        {RemoteError::ftp(550, QStringLiteral("No such file")), true},
        {RemoteError::ftp(553, QStringLiteral("Not allowed")), true},
        {RemoteError::ftp(500, QStringLiteral("Unknown command")), true},
        {RemoteError::ftp(530, QStringLiteral("Not logged in")), false},
        {RemoteError::ftp(421, QStringLiteral("Service closing")), false},
        {RemoteError::ftp(452, QStringLiteral("Disk full")), false},
        {RemoteError::ftp(-1, QString()), false},
        {RemoteError::sftpStatus(3, QStringLiteral("Permission denied")), false},
        {RemoteError::network(61), false},
        {RemoteError::other(550, QStringLiteral("other")), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.debugDescription().toStdString());
        EXPECT_EQ(RemoteOperations::isPermanentRefusal(c.error), c.final);
    }
}

class RemoteServerRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override { ActivityLog::clearEntries(); }
    void TearDown() override { ActivityLog::clearEntries(); }
};

TEST_F(RemoteServerRecordsTest, AnEntryTakesItsStatusFromItsItems)
{
    const QUrl folder(QStringLiteral("sftp://ann@files.example:2222/srv/in"));
    RemoteOperations::logServerOperation(ActivityKind::serverDelete, {}, folder);
    EXPECT_TRUE(ActivityLog::entries().isEmpty()) << "no items record nothing";

    RemoteOperations::logServerOperation(ActivityKind::serverDelete,
                                         {item("a"), item("b", QStringLiteral("The server refused.")), item("c")}, folder);
    RemoteOperations::logServerOperation(ActivityKind::serverDelete,
                                         {item("d", QStringLiteral("No.")), item("e", QStringLiteral("No."))}, folder);
    RemoteOperations::logServerOperation(ActivityKind::newFile, {item("f")}, QUrl::fromLocalFile(QStringLiteral("/tmp/x/../y")));
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].status, ActivityStatus::partial);
    EXPECT_EQ(entries[0].place, folder.toString());
    EXPECT_EQ(entries[1].status, ActivityStatus::failed);
    EXPECT_EQ(entries[2].status, ActivityStatus::done);
    EXPECT_EQ(entries[2].place, QStringLiteral("/tmp/y"));
}

TEST_F(RemoteServerRecordsTest, InsideAGroupingTheEntryJoinsTheGroup)
{
    const QUrl folder(QStringLiteral("sftp://files.example/srv"));
    bool loggedInside = false;
    finish(ActivityLog::grouping([&]() -> QCoro::Task<> {
        RemoteOperations::logServerOperation(ActivityKind::serverDelete, {item("a")}, folder);
        RemoteOperations::logServerOperation(ActivityKind::serverDelete, {item("b")}, folder);
        loggedInside = ActivityLog::entries().isEmpty();
        co_return;
    }));
    EXPECT_TRUE(loggedInside) << "nothing recorded while the group is open";
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].items.size(), 2);
}

TEST(RemoteErrorAlertTest, ShowsOneWarningWithTheFailureInOneLine)
{
    platform::AlertService &alerts = platform::AlertService::shared();
    alerts.clearShown();
    alerts.setTestAnswerer([](const platform::Alert &) { return 0; });
    finish(RemoteOperations::showError(RemoteError::network(61), QStringLiteral("Couldn’t delete “a.txt”")));
    alerts.setTestAnswerer({});
    const QList<platform::Alert> shown = alerts.shownAlerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].style, platform::Alert::Style::Warning);
    EXPECT_EQ(shown[0].title, QStringLiteral("Couldn’t delete “a.txt”"));
    EXPECT_EQ(shown[0].message, QStringLiteral("The server refused the connection. (WF-NET-61)"));
    EXPECT_EQ(shown[0].buttons, QStringList{QStringLiteral("OK")});
    alerts.clearShown();
}

} // namespace wf::test
