// Uploads and whole trees over a real loopback sshd (through an sshfs mount): a cancelled
// Replace that must not cost the old file, and one tree carried up, down and across.

#include "operations/RemoteOperations.h"

#include "operations/TransferLedger.h"
#include "remote/RemoteEditService.h"
#include "remote/RemoteFailure.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteTransferSupport.h"
#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <atomic>

namespace wf::test {
namespace {

using Outcome = std::expected<void, RemoteError>;

// Passed to both uploadItem and transferItem, in the place where the paste's token goes.
const QString kToken = QStringLiteral("ab12cd34");

// Writes blocks of 1 MiB and cuts the last one to size: 1.5 MiB becomes one full block and one of
// 512 KiB, and a size of 0 leaves an empty file. Only one byte in every 4096 is set, starting one
// higher in each block. The tests compare copies with the file itself, so the other bytes need no
// known value.
void writeFile(const QString &path, qint64 size, char seed)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0; at < size; at += block.size()) {
        for (int i = 0; i < block.size(); i += 4096)
            block[i] = char(seed + at / block.size() + i / 4096);
        file.write(block.constData(), std::min<qint64>(block.size(), size - at));
    }
}

// Each file below `root` with its date in seconds, sorted: what `stat -c %Y` tells of each.
QString filesWithDates(const QString &root)
{
    // The argument after the script arrives as $0, so the root needs no quoting inside it.
    // Changing into the root first makes the names relative, and lists of two different roots can
    // be compared as text.
    return QString::fromUtf8(
        run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && find . -type f -exec stat -c '%n %Y' {} + | sort"), root}).out);
}

class RemoteUploadSshfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once and the test body does not run, but TearDown still does.
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        // Emptied beforehand, so that the check at the end of the tree test sees only what its own
        // transfers left.
        QDir(RemoteEditService::temporaryRoot()).removeRecursively();
        const RemoteConnection connection = RemoteConnection::fromURLString(server.base() + QStringLiteral("/")).value().connection;
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server.factory());
        RemoteSessionRegistry::shared().adopt(session, connection.sessionKey(), RemoteSessionRegistry::Opened{connection, std::nullopt});
    }
    void TearDown() override
    {
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }

    QUrl remote(const QString &path) const { return QUrl(server.base() + path); }
    // The same path as remote() gives, but read straight from the disk, so results are checked
    // without going through the code under test.
    QString exported(const QString &path) const { return mount.exportDir + path; }
    // Which ends are remote follows from the URLs. Every call gets a new ledger, so no leg of a
    // journey is skipped as already done.
    Outcome transfer(const QUrl &source, const QUrl &into)
    {
        return finish(RemoteOperations::transferItem(source, into, !source.isLocalFile(), !into.isLocalFile(),
                                                     std::make_shared<TransferLedger>(), {}, std::nullopt, kToken, false));
    }

    // The order of these members counts: the server is built from the mount and the session from
    // the server, and members are initialised in the order they are declared.
    SshfsMount mount;
    SshfsServer server{mount};
    std::shared_ptr<SshfsSession> session = server.session();
    TempTree tree;
};

} // namespace

TEST_F(RemoteUploadSshfsTest, ACancelledReplaceKeepsTheServersFile)
{
    writeFile(exported(QStringLiteral("/report.bin")), 1 << 20, 'o');
    const QByteArray before = sha256(exported(QStringLiteral("/report.bin")));
    writeFile(tree(QStringLiteral("report.bin")), 50 << 20, 'n');

    std::atomic<qint64> moved = 0;
    TransferOptions options;
    options.progress = [&moved, cancel = options.cancel](qint64 count) {
        // fetch_add returns the total before this count, so the count is added again to get the
        // new one. The cancel comes once 20 of the 50 MiB have moved.
        if (moved.fetch_add(count) + count >= (20 << 20))
            cancel.cancel();
    };
    const Outcome outcome = finish(RemoteOperations::uploadItem(QUrl::fromLocalFile(tree(QStringLiteral("report.bin"))), remote(QStringLiteral("/")),
                                                                session, std::nullopt, std::make_shared<TransferLedger>(), options, kToken, true));
    EXPECT_EQ(codeOf(outcome), "WF-ERR-89");
    EXPECT_LT(moved.load(), 50 << 20) << "stopped part way";
    EXPECT_EQ(sha256(exported(QStringLiteral("/report.bin"))), before);
    // With -A, hidden names are listed too, so a leftover temporary file would show beside
    // report.bin. The wait allows for a removal that ends after the outcome.
    auto listed = [&] { return QString::fromUtf8(run(QStringLiteral("ls"), {QStringLiteral("-A"), mount.exportDir}).out).split(u'\n', Qt::SkipEmptyParts); };
    EXPECT_TRUE(waitUntil([&] { return listed() == QStringList{"report.bin"}; }, 60000)) << listed().join(u',').toStdString();
}

TEST_F(RemoteUploadSshfsTest, ATreeGoesUpDownAndAcrossWhole)
{
    // 50 files of mixed sizes on three levels, a hidden file and an empty folder.
    const QString original = tree(QStringLiteral("top"));
    const QStringList levels{QString(), QStringLiteral("/one"), QStringLiteral("/one/two")};
    for (int i = 0; i < 50; ++i) {
        const QString path = original + levels[i % 3] + QStringLiteral("/f%1.bin").arg(i);
        // The sizes wrap at 600 KiB: i = 0 gives an empty file, i = 1 gives 102947 bytes and i = 6
        // wraps to 3282. The date is set afterwards, since writing would change it.
        writeFile(path, qint64(i) * 7919 * 13 % (600 << 10), char('a' + i));
        run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(1600000000 + i * 977), path});
    }
    tree.file(QStringLiteral("top/one/.hidden"), "hidden");
    run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@1500000000"), tree(QStringLiteral("top/one/.hidden"))});
    tree.dir(QStringLiteral("top/one/two/empty"));
    const QString dates = filesWithDates(original);
    // Fifty files and .hidden, one line each. This makes sure the list compared below is not short
    // or empty.
    ASSERT_EQ(dates.count(u'\n'), 51);

    // diff -r compares names and contents, the empty folder included, but not dates, so these are
    // checked on their own.
    auto same = [&](const QString &copy) {
        const ProcessResult compared = run(QStringLiteral("diff"), {QStringLiteral("-r"), original, copy});
        EXPECT_EQ(compared.exitCode, 0) << compared.out.constData();
        EXPECT_EQ(filesWithDates(copy), dates);
    };

    ASSERT_EQ(codeOf(transfer(QUrl::fromLocalFile(original), remote(QStringLiteral("/")))), "ok");
    same(exported(QStringLiteral("/top")));

    tree.dir(QStringLiteral("down"));
    ASSERT_EQ(codeOf(transfer(remote(QStringLiteral("/top")), QUrl::fromLocalFile(tree(QStringLiteral("down"))))), "ok");
    same(tree(QStringLiteral("down/top")));

    // Made directly on the server's disk, so the copy across has a target beside /top and not
    // inside it.
    QDir().mkpath(exported(QStringLiteral("/second")));
    ASSERT_EQ(codeOf(transfer(remote(QStringLiteral("/top")), remote(QStringLiteral("/second")))), "ok");
    same(exported(QStringLiteral("/second/top")));
    // After a copy between two remote folders, nothing may remain in the local temporary folder,
    // hidden files included.
    EXPECT_TRUE(QDir(RemoteEditService::temporaryRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace wf::test
