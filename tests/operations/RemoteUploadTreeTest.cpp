// Copying whole trees up, down and between two in-memory servers through the sessions the
// registry holds: empty folders, merges, listings that fail, a second attempt of one paste,
// the temporary copy between servers, cancels, names and folders without an end.

#include "operations/RemoteOperations.h"

#include "operations/TransferLedger.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteTransferSupport.h"
#include "support/FakeRemoteSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <sys/stat.h>

namespace wf::test {
namespace {

using Outcome = std::expected<void, RemoteError>;

const QString kToken = QStringLiteral("5eed0001");

// Every path below `root` on a fake server, relative, a folder with a trailing "/".
QStringList serverTree(const FakeServer &server, const QString &root)
{
    QStringList paths;
    for (auto it = server.nodes.cbegin(); it != server.nodes.cend(); ++it)
        if (it.key().startsWith(root + u'/'))
            paths << it.key().mid(root.size() + 1) + (it->folder ? QStringLiteral("/") : QString());
    return paths;
}

// Every path below `root` on this computer, relative and sorted, a folder with a trailing "/"
// (`find` as the oracle).
QStringList localTree(const QString &root)
{
    const ProcessResult listed =
        run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -mindepth 1 \\( -type d -printf '%P/\\n' -o -printf '%P\\n' \\) | sort"), root});
    return QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
}

void registerSession(const std::shared_ptr<FakeServer> &server)
{
    const RemoteConnection connection = RemoteConnection::fromURLString(server->url(QStringLiteral("/"))).value().connection;
    RemoteSessionRegistry::shared().adopt(server->signIn(), connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
}

class RemoteUploadTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        for (const auto &each : {server, other})
            registerSession(each);
        server->addFolder(QStringLiteral("/up"));
        other->addFolder(QStringLiteral("/copy"));
    }
    void TearDown() override { RemoteSessionRegistry::shared().closeSessionsForTesting(); }

    QUrl at(const std::shared_ptr<FakeServer> &on, const QString &path) const { return QUrl(on->url(path)); }
    QUrl local(const QString &relative) const { return QUrl::fromLocalFile(tree(relative)); }
    Outcome transfer(const QUrl &source, const QUrl &into, std::optional<QString> name = std::nullopt, TransferOptions options = {})
    {
        return finish(RemoteOperations::transferItem(source, into, !source.isLocalFile(), !into.isLocalFile(), ledger, std::move(options),
                                                     std::move(name), kToken, false));
    }
    QStringList temporaryCopies() const
    {
        return QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    std::shared_ptr<FakeServer> other = std::make_shared<FakeServer>(QStringLiteral("sftp"), QStringLiteral("other.lan"));
    std::shared_ptr<TransferLedger> ledger = std::make_shared<TransferLedger>();
    TempTree tree;
};

} // namespace

TEST_F(RemoteUploadTreeTest, NestedEmptyFoldersArriveInEveryDirection)
{
    tree.file(QStringLiteral("top/f.txt"), "eff");
    tree.dir(QStringLiteral("top/a/b/c"));
    tree.dir(QStringLiteral("top/d"));
    const QStringList expected{"a/", "a/b/", "a/b/c/", "d/", "f.txt"};

    ASSERT_EQ(codeOf(transfer(local(QStringLiteral("top")), at(server, QStringLiteral("/up")))), "ok");
    EXPECT_EQ(serverTree(*server, QStringLiteral("/up/top")), expected) << "up";

    tree.dir(QStringLiteral("down"));
    ledger = std::make_shared<TransferLedger>();
    ASSERT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/top")), local(QStringLiteral("down")))), "ok");
    EXPECT_EQ(localTree(tree(QStringLiteral("down/top"))), expected) << "down";

    ledger = std::make_shared<TransferLedger>(); // another paste
    ASSERT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/top")), at(other, QStringLiteral("/copy")))), "ok");
    EXPECT_EQ(serverTree(*other, QStringLiteral("/copy/top")), expected) << "between servers";
    EXPECT_EQ(other->nodes.value(QStringLiteral("/copy/top/f.txt")).bytes, "eff");
}

TEST_F(RemoteUploadTreeTest, AFolderOfTheSameNameIsMergedIntoOnEachSide)
{
    tree.file(QStringLiteral("top/new.txt"), "new");
    server->addFolder(QStringLiteral("/up/top"));
    server->addFile(QStringLiteral("/up/top/kept.txt"), "kept");
    ASSERT_EQ(codeOf(transfer(local(QStringLiteral("top")), at(server, QStringLiteral("/up")))), "ok");
    EXPECT_EQ(serverTree(*server, QStringLiteral("/up/top")), (QStringList{"kept.txt", "new.txt"}));

    tree.file(QStringLiteral("down/top/mine.txt"), "mine");
    ledger = std::make_shared<TransferLedger>();
    ASSERT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/top")), local(QStringLiteral("down")))), "ok");
    EXPECT_EQ(localTree(tree(QStringLiteral("down/top"))), (QStringList{"kept.txt", "mine.txt", "new.txt"}));

    other->addFolder(QStringLiteral("/copy/top"));
    other->addFile(QStringLiteral("/copy/top/theirs.txt"), "theirs");
    ledger = std::make_shared<TransferLedger>();
    ASSERT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/top")), at(other, QStringLiteral("/copy")))), "ok");
    EXPECT_EQ(serverTree(*other, QStringLiteral("/copy/top")), (QStringList{"kept.txt", "new.txt", "theirs.txt"}));
}

TEST_F(RemoteUploadTreeTest, AServerFolderThatCannotBeListedFailsItsItemAndLeavesTheEmptyTarget)
{
    const RemoteError refusal = RemoteError::sftpStatus(3, QStringLiteral("Permission denied"));
    server->addFolder(QStringLiteral("/up/locked"));
    server->addFile(QStringLiteral("/up/locked/a.txt"), "a");
    tree.dir(QStringLiteral("down"));

    server->failNext(QStringLiteral("list"), QStringLiteral("/up/locked"), refusal);
    const Outcome down = transfer(at(server, QStringLiteral("/up/locked")), local(QStringLiteral("down")));
    ASSERT_FALSE(down.has_value());
    EXPECT_EQ(down.error(), refusal);
    EXPECT_EQ(localTree(tree(QStringLiteral("down"))), QStringList{"locked/"});

    server->failNext(QStringLiteral("list"), QStringLiteral("/up/locked"), refusal);
    const Outcome across = transfer(at(server, QStringLiteral("/up/locked")), at(other, QStringLiteral("/copy")));
    ASSERT_FALSE(across.has_value());
    EXPECT_EQ(across.error(), refusal);
    EXPECT_EQ(serverTree(*other, QStringLiteral("/copy")), QStringList{"locked/"});
}

TEST_F(RemoteUploadTreeTest, ASecondAttemptSkipsFinishedFilesAndContinuesAHalfDoneOne)
{
    const QByteArray big = bytes(300'000, 'b');
    tree.file(QStringLiteral("top/a.txt"), "first");
    tree.file(QStringLiteral("top/b.bin"), big);
    tree.file(QStringLiteral("top/c.txt"), "sea");
    server->cutAfter = 100'000;
    const Outcome first = transfer(local(QStringLiteral("top")), at(server, QStringLiteral("/up")));
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), RemoteError::network(54));
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/top/a.txt")).bytes, "first");
    EXPECT_FALSE(server->nodes.contains(QStringLiteral("/up/top/b.bin"))) << "a cut upload never takes the name";
    // c.txt was on its way beside b.bin: whole at its name, or not there at all.
    const bool cCameFirstTime = server->nodes.contains(QStringLiteral("/up/top/c.txt"));
    if (cCameFirstTime) {
        EXPECT_EQ(server->nodes.value(QStringLiteral("/up/top/c.txt")).bytes, "sea");
    }

    server->cutAfter.reset();
    server->uploads.clear();
    tree.file(QStringLiteral("top/a.txt"), "changed since");
    ASSERT_EQ(codeOf(transfer(local(QStringLiteral("top")), at(server, QStringLiteral("/up")))), "ok");
    const QString temporary = QStringLiteral("/up/top/.b.bin.wrenfold-upload-") + kToken;
    QList<FakeServer::Download> expected{{temporary, 100'000, true}};
    if (!cCameFirstTime)
        expected.append({QStringLiteral("/up/top/.c.txt.wrenfold-upload-") + kToken, 0, true});
    EXPECT_EQ(server->uploads, expected);
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/top/a.txt")).bytes, "first") << "finished in this paste: not sent again";
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/top/b.bin")).bytes, big);
    EXPECT_EQ(server->nodes.value(QStringLiteral("/up/top/c.txt")).bytes, "sea");
}

TEST_F(RemoteUploadTreeTest, BetweenServersOnlyTheWayDownCountsAndNoCopyStays)
{
    const QByteArray content = bytes(200'000, 's');
    server->addFile(QStringLiteral("/up/f.bin"), content);
    const QUrl source = at(server, QStringLiteral("/up/f.bin"));
    for (const bool uploadFails : {true, false}) {
        SCOPED_TRACE(uploadFails ? "the upload fails" : "the upload works");
        std::atomic<qint64> moved = 0;
        TransferOptions options;
        options.progress = [&](qint64 count) { moved += count; };
        if (uploadFails)
            other->failNext(QStringLiteral("upload"), QStringLiteral("/copy/.f.bin.wrenfold-upload-") + kToken, RemoteError::network(54));
        const Outcome outcome = transfer(source, at(other, QStringLiteral("/copy")), std::nullopt, options);
        EXPECT_EQ(outcome.has_value(), !uploadFails);
        EXPECT_EQ(moved.load(), content.size()) << "counted once, as it came down";
        EXPECT_TRUE(temporaryCopies().isEmpty()) << temporaryCopies().join(u',').toStdString();
        EXPECT_EQ(other->nodes.contains(QStringLiteral("/copy/f.bin")), !uploadFails);
        EXPECT_EQ(ledger->isFinished(TransferLedger::downloadKey(source)), !uploadFails);
    }
    EXPECT_EQ(other->nodes.value(QStringLiteral("/copy/f.bin")).bytes, content);
    EXPECT_EQ(other->nodes.value(QStringLiteral("/copy/f.bin")).modified, server->nodes.value(QStringLiteral("/up/f.bin")).modified);
    const std::optional<TransferLedger::FinishedStamp> stamp = ledger->finishedStamp(TransferLedger::downloadKey(source));
    ASSERT_TRUE(stamp.has_value());
    EXPECT_EQ(stamp->size, content.size()) << "what the source showed as its copy began";
    EXPECT_EQ(stamp->date, server->nodes.value(QStringLiteral("/up/f.bin")).modified);

    // A retry of the paste knows it copied the file.
    server->calls.clear();
    ASSERT_EQ(codeOf(finish(RemoteOperations::transferFile(source, at(other, QStringLiteral("/copy")), true, true, ledger, {}, std::nullopt,
                                                           kToken, false))),
              "ok");
    EXPECT_TRUE(server->calls.isEmpty()) << server->calls.join(u',').toStdString();
}

TEST_F(RemoteUploadTreeTest, ACancelStartsNoMoreFilesAndThoseOnTheirWayAreWholeOrNotThere)
{
    // More files than go at once: the cancel comes with the first bytes sent.
    const int files = RemoteOperations::kFilesInFlight + 4;
    QStringList names;
    for (int i = 0; i < files; ++i) {
        names << QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        tree.file(QStringLiteral("top/") + names.last(), names.last().toUtf8());
    }
    TransferOptions options;
    options.progress = [cancel = options.cancel](qint64) { cancel.cancel(); };
    EXPECT_EQ(codeOf(transfer(local(QStringLiteral("top")), at(server, QStringLiteral("/up")), std::nullopt, options)), "WF-ERR-89");
    const QStringList landed = serverTree(*server, QStringLiteral("/up/top"));
    for (const QString &name : landed) {
        EXPECT_TRUE(names.contains(name)) << "no temporary file stays: " << name.toStdString();
        EXPECT_EQ(server->nodes.value(QStringLiteral("/up/top/") + name).bytes, name.toUtf8());
    }
    EXPECT_FALSE(landed.contains(names.last())) << "no file starts after the cancel";
}

TEST_F(RemoteUploadTreeTest, AGivenNameIsTheTopItemsAlone)
{
    server->addFolder(QStringLiteral("/up/top"));
    server->addFolder(QStringLiteral("/up/top/top"));
    server->addFile(QStringLiteral("/up/top/top/f.txt"), "f");
    ASSERT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/top")), at(other, QStringLiteral("/copy")), QStringLiteral("Renamed"))), "ok");
    EXPECT_EQ(serverTree(*other, QStringLiteral("/copy")), (QStringList{"Renamed/", "Renamed/top/", "Renamed/top/f.txt"}));

    tree.file(QStringLiteral("mine/mine/g.txt"), "g");
    ASSERT_EQ(codeOf(transfer(local(QStringLiteral("mine")), at(server, QStringLiteral("/up")), QStringLiteral("Yours"))), "ok");
    EXPECT_EQ(serverTree(*server, QStringLiteral("/up/Yours")), (QStringList{"mine/", "mine/g.txt"}));
}

TEST_F(RemoteUploadTreeTest, AServerFolderThatHoldsItselfStopsAtDepth64)
{
    server->addFolder(QStringLiteral("/up/loop"));
    server->selfContaining = QStringLiteral("/up/loop");
    EXPECT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/loop")), at(other, QStringLiteral("/copy")))), "WF-FS-003");
    EXPECT_EQ(serverTree(*other, QStringLiteral("/copy")).size(), RemoteOperations::kMaxFolderDepth) << "one folder per level";
}

TEST_F(RemoteUploadTreeTest, NamesFromOneServerNeverLeaveTheirFolderOnTheOther)
{
    server->addFolder(QStringLiteral("/up/bad"));
    FileItem parent;
    parent.name = QStringLiteral("..");
    parent.url = QUrl(server->url(QStringLiteral("/up/bad/../escape")));
    server->addRawEntry(QStringLiteral("/up/bad"), parent);
    server->addFile(QStringLiteral("/up/escape"), "out");
    EXPECT_EQ(codeOf(transfer(at(server, QStringLiteral("/up/bad")), at(other, QStringLiteral("/copy")))), "WF-FS-002");
    EXPECT_EQ(other->nodes.keys(), (QStringList{"/", "/copy", "/copy/bad"}));
}

TEST_F(RemoteUploadTreeTest, EverySideNeedsItsSession)
{
    tree.file(QStringLiteral("f.txt"), "f");
    const QUrl stranger(QStringLiteral("sftp://nobody.lan/x"));
    struct Case {
        const char *name;
        QUrl source;
        QUrl into;
    };
    const Case cases[] = {
        {"up to a server not connected", local(QStringLiteral("f.txt")), stranger},
        {"down from a server not connected", stranger, local(QString())},
        {"between servers, one not connected", at(server, QStringLiteral("/up")), stranger},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = transfer(c.source, c.into);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), RemoteError::notConnected());
    }
    EXPECT_EQ(finish(RemoteOperations::transferItem(local(QStringLiteral("f.txt")), local(QString()), false, false, ledger, {}, std::nullopt,
                                                    kToken, false))
                  .error(),
              RemoteError::invalidURL())
        << "a copy on this computer alone is not a server's";
}

// ---- A folder this computer's user cannot read ------------------------------------------------

// Run as another user by the test below: uploads WF_UPLOAD_DIR to an in-memory server and
// prints the outcome and what reached the server.
TEST(RemoteUploadTreeHelper, DISABLED_UploadAndPrint)
{
    auto server = std::make_shared<FakeServer>();
    server->addFolder(QStringLiteral("/up"));
    const Outcome outcome =
        finish(RemoteOperations::uploadItem(QUrl::fromLocalFile(qEnvironmentVariable("WF_UPLOAD_DIR")), QUrl(server->url(QStringLiteral("/up"))),
                                            server->signIn(), std::nullopt, std::make_shared<TransferLedger>(), {}, kToken, false));
    std::printf("WFRESULT %s|%s\n", qPrintable(outcome ? QStringLiteral("ok") : RemoteFailure::oneLine(outcome.error())),
                qPrintable(serverTree(*server, QStringLiteral("/up")).join(u',')));
}

TEST(RemoteUploadTreeUnreadable, AFolderThatCannotBeReadFailsTheItemWithTheSystemsError)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString top = nobody.folder() + QStringLiteral("/top");
    QDir().mkpath(top + QStringLiteral("/z-closed"));
    for (const QString &file : {top + QStringLiteral("/a.txt"), top + QStringLiteral("/z-closed/secret.txt")}) {
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write("x");
    }
    ::chmod(QFile::encodeName(top).constData(), 0755);
    ::chmod(QFile::encodeName(top + QStringLiteral("/a.txt")).constData(), 0644);
    ::chmod(QFile::encodeName(top + QStringLiteral("/z-closed")).constData(), 0700);

    const ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=RemoteUploadTreeHelper.DISABLED_UploadAndPrint")},
        {{QStringLiteral("WF_UPLOAD_DIR"), top}});
    QString result;
    for (const QByteArray &line : helper.out.split('\n'))
        if (line.startsWith("WFRESULT "))
            result = QString::fromUtf8(line.mid(9));
    // What was copied before the failure stays; the unread folder fails, and never counts as done.
    EXPECT_EQ(result, QStringLiteral("Permission denied. (WF-ERR-13)|top/,top/a.txt,top/z-closed/")) << helper.err.constData();
}

} // namespace wf::test
