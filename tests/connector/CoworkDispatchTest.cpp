// One tool run end to end in the test process: the names the dispatcher knows, what it
// answers for failures, the assistant recorded as the actor of each run's work, and changes
// that wait for the person before anything is touched.

#include "support/TestSupport.h"

#include "activity/ActivityLog.h"
#include "app/CoworkToolFamilies.h"
#include "connector/CoworkTools.h"
#include "operations/FileOperations.h"
#include "platform/Paths.h"
#include "platform/PosixError.h"
#include "platform/SecretStore.h"
#include "platform/RecordedCalls.h"

#include <QtCore/QFile>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace wf;
using namespace wf::test;

namespace {

class CoworkDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoworkTools::uninstallAllForTesting();
        platform::RecordedCalls::takeForTesting();
    }
    void TearDown() override { CoworkTools::uninstallAllForTesting(); }

    static CoworkResponse runNow(const QString &tool, CoworkArguments arguments = {}, std::optional<QString> session = {})
    {
        CoworkCall call;
        call.session = std::move(session);
        QCoro::Task<CoworkResponse> running = CoworkTools::run(CoworkRequest{QStringLiteral("req"), tool, std::move(arguments)}, call);
        EXPECT_TRUE(waitUntil([&] { return running.isReady(); }, 20000));
        return QCoro::waitFor(running);
    }
};

TEST_F(CoworkDispatchTest, EveryNameOfTheCatalogueReachesItsFamilyAndNoOtherNameDoes)
{
    installCoworkTools();
    ASSERT_EQ(CoworkTools::table().size(), 46u);
    // The link tools read the session from a keyring of the test's own.
    platform::MemorySecretStore keyring;
    platform::SecretStore::setSharedForTesting(&keyring);
    const auto restore = qScopeGuard([] { platform::SecretStore::setSharedForTesting(nullptr); });
    // Every family is real: its tools answer in their own words, never through a stand-in.
    for (const CoworkToolSpec &tool : CoworkTools::table()) {
        // These families have tests of their own.
        if (tool.family == CoworkFamily::file || tool.family == CoworkFamily::workspace || tool.family == CoworkFamily::rule)
            continue;
        SCOPED_TRACE(tool.name);
        const CoworkResponse reply = runNow(QLatin1StringView(tool.name));
        EXPECT_EQ(reply.id, QStringLiteral("req"));
        EXPECT_NE(reply.error, QStringLiteral("Wrenfold cannot do that yet."));
        EXPECT_TRUE(platform::RecordedCalls::takeForTesting().isEmpty());
    }
    for (const QString &unknown : {QStringLiteral("Trash"), QString(), QStringLiteral("list_shelf "), QStringLiteral("LIST_SHELF")}) {
        const CoworkResponse reply = runNow(unknown);
        EXPECT_EQ(reply.error, QStringLiteral("Wrenfold has no tool called %1.").arg(unknown));
        EXPECT_TRUE(platform::RecordedCalls::takeForTesting().isEmpty()) << qPrintable(unknown);
    }
    // A name that hides characters is echoed with them written out.
    EXPECT_EQ(runNow(QStringLiteral("list\u202Elehs\u200B\\")).error, QStringLiteral("Wrenfold has no tool called list\\u202Elehs\\u200B\\\\."));
}

TEST_F(CoworkDispatchTest, RepliesCarryTheHandlersResultOrItsFailureInItsOwnWords)
{
    EXPECT_EQ(runNow(QStringLiteral("get_info")).error, QStringLiteral("Wrenfold cannot do that yet.")) << "nothing installed";

    CoworkArguments seen;
    CoworkTools::install(QStringLiteral("list_shelf"), [&seen](CoworkArguments arguments, CoworkCall) -> QCoro::Task<CoworkResult> {
        seen = arguments;
        co_return CoworkValue(CoworkValue::Array{});
    });
    const CoworkResponse shelf = runNow(QStringLiteral("list_shelf"), {{QStringLiteral("paths"), CoworkValue(QStringLiteral("/x"))}});
    EXPECT_TRUE(shelf.ok);
    EXPECT_EQ(shelf.result, CoworkValue(CoworkValue::Array{})) << "arguments it does not take change nothing";
    EXPECT_FALSE(shelf.error);

    CoworkTools::install(QStringLiteral("get_info"), [](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> {
        co_return std::unexpected(CoworkError::from(platform::PosixError::fromErrno(EACCES)));
    });
    const CoworkResponse denied = runNow(QStringLiteral("get_info"));
    EXPECT_FALSE(denied.ok);
    EXPECT_EQ(denied.error, QStringLiteral("Permission denied"));
    EXPECT_FALSE(denied.result);

    EXPECT_FALSE(CoworkTools::install(QStringLiteral("move"), [](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> { co_return CoworkValue(); }))
        << "a changing tool cannot be installed as one step";
    EXPECT_FALSE(CoworkTools::install(QStringLiteral("no_such_tool"), [](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkResult> { co_return CoworkValue(); }));
}

TEST_F(CoworkDispatchTest, TwoRunsWaitingInTurnsEachRecordTheirOwnSession)
{
    ActivityLog::clearEntries();
    TempTree tree;
    const QUrl folder = platform::fileUrl(tree.dir(QStringLiteral("made")));
    // Each run waits for its gate between its two new folders.
    auto gateA = std::make_shared<QPromise<void>>();
    auto gateB = std::make_shared<QPromise<void>>();
    gateA->start();
    gateB->start();
    CoworkTools::install(QStringLiteral("list_folder"), [=](CoworkArguments arguments, CoworkCall call) -> QCoro::Task<CoworkResult> {
        const QString label = arguments.value(QStringLiteral("label")).string();
        FileOperations::newFolder(folder, label + QStringLiteral(" one"));
        QFuture<void> gate = (label == u"a" ? gateA : gateB)->future();
        co_await gate;
        const ActivityContext::Scope scope(call.activity);
        FileOperations::newFolder(folder, label + QStringLiteral(" two"));
        co_return CoworkValue(label);
    });
    const auto start = [](const char *label) {
        CoworkCall call;
        call.session = QString::fromUtf8(label);
        return CoworkTools::run(CoworkRequest{QString::fromUtf8(label), QStringLiteral("list_folder"),
                                              {{QStringLiteral("label"), CoworkValue(label)}}},
                                call);
    };
    QCoro::Task<CoworkResponse> a = start("a");
    QCoro::Task<CoworkResponse> b = start("b");
    ASSERT_FALSE(a.isReady());
    ASSERT_FALSE(b.isReady());
    gateB->finish();
    ASSERT_TRUE(waitUntil([&] { return b.isReady(); }, 20000));
    gateA->finish();
    ASSERT_TRUE(waitUntil([&] { return a.isReady(); }, 20000));
    EXPECT_EQ(QCoro::waitFor(a).result, CoworkValue("a"));
    EXPECT_EQ(QCoro::waitFor(b).result, CoworkValue("b"));

    ASSERT_TRUE(waitUntil([] { return ActivityLog::entries().size() == 2; }, 20000));
    QHash<QString, QStringList> made;
    for (const ActivityEntry &entry : ActivityLog::entries()) {
        EXPECT_EQ(entry.kind, ActivityKind::newFolder);
        ASSERT_EQ(entry.actor.which(), ActivityActor::Case::claude);
        for (const ActivityItem &item : entry.items)
            made[entry.actor.session().value_or(QString())].append(item.name);
    }
    EXPECT_EQ(made.value(QStringLiteral("a")), (QStringList{"a one", "a two"})) << "one merged entry per run";
    EXPECT_EQ(made.value(QStringLiteral("b")), (QStringList{"b one", "b two"}));
    EXPECT_EQ(ActivityContext::current().actor, ActivityActor::user()) << "nothing of a run stays behind";
}

TEST_F(CoworkDispatchTest, NoChangingToolTouchesAnythingWithoutThePersonsYes)
{
    TempTree tree;
    const QString file = tree.file(QStringLiteral("notes.txt"), "as it was");
    int prepared = 0;
    int performed = 0;
    QStringList changing;
    for (const CoworkToolSpec &tool : CoworkTools::table()) {
        if (!tool.changes)
            continue;
        changing.append(QLatin1StringView(tool.name));
        const bool installed = CoworkTools::install(
            QLatin1StringView(tool.name),
            [&](CoworkArguments, CoworkCall) -> QCoro::Task<CoworkExpected<CoworkChange>> {
                ++prepared;
                CoworkChange change;
                change.sentence = QStringLiteral("Change “notes.txt”?");
                change.items = {file};
                change.writes = {file};
                co_return change;
            },
            [&](CoworkChange change, CoworkCall) -> QCoro::Task<CoworkResult> {
                ++performed;
                QFile out(change.writes.first());
                if (out.open(QIODevice::WriteOnly))
                    out.write("changed");
                co_return CoworkValue(true);
            });
        EXPECT_TRUE(installed) << tool.name;
    }
    EXPECT_EQ(changing, (QStringList{"move", "copy", "rename", "create_folder", "duplicate", "set_tags", "compress", "extract",
                                     "undo", "create_file", "create_shared_link", "upload", "download",
                                     "create_server_folder", "rename_on_server", "trash"}));
    for (const QString &tool : std::as_const(changing)) {
        SCOPED_TRACE(qPrintable(tool));
        const CoworkResponse reply = runNow(tool);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, QStringLiteral("The person at the computer did not allow that, so nothing was changed."));
    }
    EXPECT_EQ(prepared, 16);
    EXPECT_EQ(performed, 0);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("as it was"));
}

} // namespace
