// Settling the name collisions of a server transfer: keep-both and free names, the setting, the
// island's question, a cancel, and a destination that cannot be listed.

#include "operations/RemoteOperations.h"

#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"

#include "support/FakeRemoteSession.h"
#include "support/QtPrinters.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Choice = FileOperations::CollisionChoice;
using Plan = RemoteOperations::CollisionPlan;

// Puts collision plans to an in-memory server and to a folder of this computer holding the same
// names, so one case can be tried on both kinds of destination. `plan` plays the user: it waits
// for a question from the transfer service, notes the name, and answers with the next scripted
// choice until the plan is made.
class RemoteOperationsCollisionsTest : public ::testing::Test
{
protected:
    // The shared store and service point at members of the fixture, so they are set before a plan
    // is made and unset in `TearDown`. The registry starts with a signed-in session, which counts
    // as the server's first sign-in; the factory is there for connections opened later.
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&store);
        FileTransferService::setShared(&service);
        service.setIslandHosts(1);
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return -1; });
        server->addFolder(QStringLiteral("/dest"));
        const RemoteConnection connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server->factory());
        RemoteSessionRegistry::shared().adopt(server->signIn(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    }
    // The registry and the alert service outlive the test, so the hooks and sessions that belong
    // to this server go before the members are destroyed.
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
        platform::AlertService::shared().setTestAnswerer({});
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }

    /// Names in the destination: on the server, and in a folder of this computer.
    void existing(const QStringList &names)
    {
        for (const QString &name : names) {
            server->addFile(QStringLiteral("/dest/") + name, "there");
            tree.file(QStringLiteral("dest/") + name, "there");
        }
    }
    QUrl destination(bool remote) const
    {
        return remote ? QUrl(server->url(QStringLiteral("/dest"))) : QUrl::fromLocalFile(tree(QStringLiteral("dest")));
    }
    static QList<QUrl> sources(const QStringList &names)
    {
        QList<QUrl> urls;
        for (const QString &name : names)
            urls << QUrl::fromLocalFile(QStringLiteral("/somewhere/") + name);
        return urls;
    }
    /// Plans, answering the island's questions with `answers` in order; `asked` gets the names.
    Plan plan(const QStringList &names, bool remote, QList<Choice> answers = {})
    {
        std::optional<Plan> result;
        // The lambda captures `result` by reference and must outlive the coroutine it starts; as a
        // named local declared before `running`, it does. The task is handed over as a parameter
        // and so lives in the coroutine's frame.
        auto driving = [&](QCoro::Task<Plan> task) -> QCoro::Task<> { result = co_await std::move(task); };
        QCoro::Task<> running = driving(RemoteOperations::planCollisions(sources(names), destination(remote), remote));
        // The last question answered. If the service still shows it for a moment, this id keeps
        // the loop from answering it again and using up a choice meant for the next name.
        QUuid answered;
        while (!result) {
            if (!waitUntil([&] { return result || (service.pendingConflict() && service.pendingConflict()->id != answered); }, 20000)) {
                ADD_FAILURE() << "the planning hung";
                break;
            }
            if (result)
                break;
            answered = service.pendingConflict()->id;
            asked << service.pendingConflict()->name;
            // A question too many fails the test, and the cancel lets the planning come to an end,
            // so the loop does not run into its time limit.
            if (answers.isEmpty()) {
                ADD_FAILURE() << "asked with nothing scripted";
                service.answerConflict(Choice::cancel, true);
                continue;
            }
            service.answerConflict(answers.takeFirst(), false);
        }
        return result.value_or(Plan{});
    }

    platform::MemoryDefaultsStore store;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    TempTree tree;
    QStringList asked;
};

} // namespace

TEST(RemoteOperationsNames, KeepBothNamesCountUpFromCopy)
{
    QSet<QString> taken{"report.pdf", "notes", "site.tar.gz", ".env", "draft.txt", "draft copy.txt"};
    // The call changes the set: the name handed out is added to it. That is why the same question
    // gives `report copy.pdf`, then `report copy 2.pdf`, then `report copy 3.pdf`.
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("report.pdf"), taken), QStringLiteral("report copy.pdf"));
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("report.pdf"), taken), QStringLiteral("report copy 2.pdf"));
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("report.pdf"), taken), QStringLiteral("report copy 3.pdf"));
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("notes"), taken), QStringLiteral("notes copy"));
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("notes"), taken), QStringLiteral("notes copy 2"));
    // Just the last suffix counts as the extension, so `copy` goes between `.tar` and `.gz`.
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("site.tar.gz"), taken), QStringLiteral("site.tar copy.gz"));
    // A name whose single dot comes first has no extension, and `copy` goes at the end.
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral(".env"), taken), QStringLiteral(".env copy"));
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("draft.txt"), taken), QStringLiteral("draft copy 2.txt")) << "one already there";
    EXPECT_EQ(RemoteOperations::copyName(QStringLiteral("free.txt"), taken), QStringLiteral("free.txt"));
    EXPECT_TRUE(taken.contains(QStringLiteral("free.txt"))) << "every name handed out is taken";

    QSet<QString> shared{"a.txt", "b"};
    // The result maps a source's name to its new name. The slash at the end of a folder's URL is
    // no part of the name, so the second source is looked up as `b`.
    const QHash<QString, QString> names = RemoteOperations::copyNames(
        {QUrl::fromLocalFile(QStringLiteral("/x/a.txt")), QUrl(QStringLiteral("sftp://h/y/b/"))}, shared);
    EXPECT_EQ(names, (QHash<QString, QString>{{"a.txt", "a copy.txt"}, {"b", "b copy"}}));
}

TEST(RemoteOperationsNames, FreeNamesCountFromTwo)
{
    const QSet<QString> among{"untitled folder", "photo.jpg", "x 2"};
    EXPECT_EQ(RemoteOperations::freeName(QStringLiteral("untitled folder"), among), QStringLiteral("untitled folder 2"));
    // `freeName` leaves the set as it is, so the test has to add `untitled folder 2` itself to get
    // to 3.
    EXPECT_EQ(RemoteOperations::freeName(QStringLiteral("untitled folder"), among + QSet<QString>{"untitled folder 2"}),
              QStringLiteral("untitled folder 3"));
    EXPECT_EQ(RemoteOperations::freeName(QStringLiteral("photo.jpg"), among), QStringLiteral("photo 2.jpg"));
    EXPECT_EQ(RemoteOperations::freeName(QStringLiteral("free"), among), QStringLiteral("free"));
}

TEST_F(RemoteOperationsCollisionsTest, EachAnswerGoesWhereTheCopyLooks)
{
    existing({"a.txt", "b.txt", "c.txt", "b copy.txt"});
    for (const bool remote : {true, false}) {
        SCOPED_TRACE(remote ? "a server folder" : "a folder of this computer");
        asked.clear();
        // Four names but three answers: `new.txt` collides with nothing, so it takes no answer and
        // lands in none of the sets. `b copy.txt` is there already, which sends `b.txt` on to `b
        // copy 2.txt`.
        const Plan decided = plan({"a.txt", "new.txt", "b.txt", "c.txt"}, remote, {Choice::skip, Choice::keepBoth, Choice::replace});
        EXPECT_EQ(asked, (QStringList{"a.txt", "b.txt", "c.txt"})) << "the colliding names, in source order";
        EXPECT_EQ(decided.skip, QSet<QString>{"a.txt"});
        EXPECT_EQ(decided.rename, (QHash<QString, QString>{{"b.txt", "b copy 2.txt"}}));
        EXPECT_EQ(decided.replace, QSet<QString>{"c.txt"});
        EXPECT_FALSE(decided.cancelled);
        EXPECT_FALSE(decided.failure.has_value());
    }
}

TEST_F(RemoteOperationsCollisionsTest, ACancelForAnyNameCancelsTheWholePlan)
{
    existing({"a.txt", "b.txt"});
    // `a.txt` is settled as keep-both before `b.txt` is cancelled; the empty rename map shows that
    // the earlier answer is thrown away too.
    const Plan decided = plan({"a.txt", "b.txt"}, true, {Choice::keepBoth, Choice::cancel});
    EXPECT_TRUE(decided.cancelled);
    EXPECT_TRUE(decided.skip.isEmpty());
    EXPECT_TRUE(decided.rename.isEmpty());
    EXPECT_TRUE(decided.replace.isEmpty());
}

TEST_F(RemoteOperationsCollisionsTest, KeepBothInTheSettingsAsksNobody)
{
    store.set(CopyCollisionBehavior::settingKey, QStringLiteral("keepBoth"));
    existing({"a.txt", "a copy.txt", "notes"});
    // No answers are scripted, so a question would fail the test inside `plan`. `a copy.txt` is
    // taken, which sends `a.txt` on to `a copy 2.txt`.
    const Plan decided = plan({"a.txt", "notes", "new.txt"}, true);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
    EXPECT_EQ(decided.rename, (QHash<QString, QString>{{"a.txt", "a copy 2.txt"}, {"notes", "notes copy"}}));
    EXPECT_TRUE(decided.skip.isEmpty());
}

TEST_F(RemoteOperationsCollisionsTest, NothingCollidingAsksNothing)
{
    existing({"other.txt"});
    const Plan decided = plan({"a.txt"}, true);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(decided.rename.isEmpty() && decided.skip.isEmpty() && !decided.cancelled && !decided.failure);
}

TEST_F(RemoteOperationsCollisionsTest, ADestinationThatCannotBeReadDecidesNothing)
{
    existing({"a.txt"});
    // Dropped once: the listing is tried again on a new connection and the plan is made.
    server->failNext(QStringLiteral("list"), QStringLiteral("/dest"), RemoteError::network(54), 1);
    // The first listing uses up the one failure, and the second finds `a.txt`, so the question is
    // still asked and answered.
    const Plan retried = plan({"a.txt"}, true, {Choice::skip});
    EXPECT_FALSE(retried.failure.has_value());
    EXPECT_EQ(retried.skip, QSet<QString>{"a.txt"});
    // One sign-in from `SetUp` and one for the second try.
    EXPECT_EQ(server->signIns, 2);

    // Dropped twice: the plan carries the failure and nobody is asked.
    asked.clear();
    // Two failures use up the first listing and its one repeat.
    server->failNext(QStringLiteral("list"), QStringLiteral("/dest"), RemoteError::network(54), 2);
    const Plan failed = plan({"a.txt"}, true);
    EXPECT_EQ(failed.failure, RemoteError::network(54));
    EXPECT_TRUE(failed.skip.isEmpty() && failed.rename.isEmpty() && failed.replace.isEmpty() && !failed.cancelled);
    EXPECT_TRUE(asked.isEmpty());

    // A folder of this computer that is not there.
    tree.dir(QStringLiteral("gone"));
    // Removes the folder that `existing` made, so its listing fails with ENOENT. The error carries
    // the path of the destination, not of the source.
    QDir(tree(QStringLiteral("dest"))).removeRecursively();
    const Plan missing = plan({"a.txt"}, false);
    ASSERT_TRUE(missing.failure.has_value());
    EXPECT_EQ(*missing.failure, RemoteError::localFile(ENOENT, tree(QStringLiteral("dest"))));
}

} // namespace wf::test
