// Edited server files over a real SSH server (loopback sshd, mounted with sshfs): the server's
// file is only ever the old one or the new one, and a save reaches it byte for byte.

#include "remote/RemoteEditService.h"

#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"
#include "remote/RemoteUpload.h"
#include "support/SshfsMount.h"
#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace wf;

namespace {

class RemoteEditSshfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
        QDir().mkpath(mount.exportDir + QStringLiteral("/a"));
        root = QUrl(server.base() + QStringLiteral("/"));
        const RemoteConnection connection = RemoteConnection::fromURLString(root.toString()).value().connection;
        RemoteSessionRegistry::shared().adopt(server.session(), connection.sessionKey(),
                                              RemoteSessionRegistry::Opened{connection, std::nullopt});
        RemoteSessionRegistry::shared().setOpenSessionForTesting(server.factory());
        service.resetForTesting();
        service.setTimeSourceForTesting(clock);
        IslandNoticeService::shared().dismissNotice();
    }
    void TearDown() override
    {
        service.resetForTesting();
        service.setTimeSourceForTesting(nullptr);
        IslandNoticeService::shared().dismissNotice();
        RemoteSessionRegistry::shared().setOpenSessionForTesting({});
        RemoteSessionRegistry::shared().closeSessionsForTesting();
    }
    QString exported(const QString &path) const { return mount.exportDir + path; }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(size);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    }
    static bool same(const QString &a, const QString &b) { return test::run(QStringLiteral("cmp"), {a, b}).exitCode == 0; }

    test::SshfsMount mount;
    test::SshfsServer server{mount};
    QUrl root;
    RemoteEditService &service = RemoteEditService::shared();
    std::shared_ptr<platform::ManualTimeSource> clock = std::make_shared<platform::ManualTimeSource>();
};

} // namespace

TEST_F(RemoteEditSshfsTest, AReaderSeesTheOldFileOrTheNewOneNeverHalfOfOne)
{
    const QByteArray oldBytes = randomBytes(1 << 20);
    const QByteArray newBytes = randomBytes(50 << 20);
    write(exported(QStringLiteral("/a/big.bin")), oldBytes);
    test::TempTree tree;
    const QString local = tree.file(QStringLiteral("big.bin"), newBytes);
    const QByteArray oldDigest = QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha256).toHex();
    const QByteArray newDigest = QCryptographicHash::hash(newBytes, QCryptographicHash::Sha256).toHex();

    // What the export holds, read whole again and again while the upload runs.
    std::atomic<bool> done = false;
    std::mutex lock;
    QSet<QByteArray> seen;
    std::thread reader([&] {
        const QString path = exported(QStringLiteral("/a/big.bin"));
        while (!done) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            std::lock_guard guard(lock);
            seen.insert(hash.result().toHex());
        }
    });
    UploadPlacement placement;
    placement.mayReplace = true;
    const std::expected<void, RemoteError> sent =
        test::finish(uploadViaTemporaryName(server.session(), QUrl::fromLocalFile(local), QStringLiteral("/a/big.bin"), placement));
    // One read after the swap, so that the new file is among what was seen.
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard guard(lock);
        return seen.contains(newDigest);
    }, 60000));
    done = true;
    reader.join();
    ASSERT_TRUE(sent.has_value()) << RemoteError(sent.error()).debugDescription().toStdString();
    EXPECT_TRUE(seen.contains(oldDigest) || seen.size() == 1);
    seen.remove(oldDigest);
    seen.remove(newDigest);
    EXPECT_TRUE(seen.isEmpty()) << "a digest of neither file was seen";
    EXPECT_TRUE(same(exported(QStringLiteral("/a/big.bin")), local));
}

TEST_F(RemoteEditSshfsTest, ASaveReachesTheServerAndAChangeThereIsAConflict)
{
    write(exported(QStringLiteral("/a/doc.txt")), "on the server\n");
    FileItem item;
    item.url = QUrl(server.base() + QStringLiteral("/a/doc.txt"));
    item.name = QStringLiteral("doc.txt");
    ASSERT_TRUE(test::finish(service.open(item, {})).has_value());
    ASSERT_EQ(service.edits().size(), 1);
    const std::shared_ptr<RemoteEditService::Edit> edit = service.edits().first();
    const QString copy = edit->local.toLocalFile();

    // Written in place, as an editor that keeps the inode does.
    ASSERT_EQ(test::run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                               QStringLiteral("printf 'EDITED' | dd of='%1' conv=notrunc status=none").arg(copy)})
                  .exitCode,
              0);
    ASSERT_TRUE(test::waitUntil([&] { return edit->settle.has_value(); }, 30000));
    // A busy machine may hand the write's events over in more than one batch, each starting the
    // settle time again: the clock moves on whenever one is waiting.
    ASSERT_TRUE(test::waitUntil([&] {
        if (edit->settle)
            clock->advanceBy(RemoteEditService::kSettleDelay);
        return !edit->uploading && !edit->settle && same(exported(QStringLiteral("/a/doc.txt")), copy);
    }, 60000));

    // Someone changes the server's copy; the next save is held back. (Through the mount, which
    // would otherwise answer from its attribute cache for a while.)
    ASSERT_EQ(test::run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2020-01-01"), mount.mountDir + QStringLiteral("/a/doc.txt")})
                  .exitCode,
              0);
    QFile before(exported(QStringLiteral("/a/doc.txt")));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray serverBytes = before.readAll();
    const std::optional<platform::CancelToken> previous = edit->settle;
    write(copy, "edited again\n");
    ASSERT_TRUE(test::waitUntil([&] { return edit->settle.has_value() && edit->settle != previous; }, 30000));
    ASSERT_TRUE(test::waitUntil([&] {
        if (edit->settle)
            clock->advanceBy(RemoteEditService::kSettleDelay);
        const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
        return notice && notice->title == QStringLiteral("“doc.txt” changed on the server");
    }, 60000));
    QFile after(exported(QStringLiteral("/a/doc.txt")));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), serverBytes);
}
