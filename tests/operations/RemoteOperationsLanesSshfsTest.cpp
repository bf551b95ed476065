// Upload lanes over real loopback sshd connections (sshfs mounts): four lanes side by side, one
// of whose connections is cut in the middle of a file.

#include "operations/RemoteOperations.h"

#include "operations/FileTransferService.h"
#include "operations/TransferLedger.h"
#include "platform/TimeSource.h"
#include "remote/RemoteSessionRegistry.h"

#include "RemoteHeldSession.h"
#include "RemoteTransferSupport.h"
#include "support/SshfsSession.h"
#include "support/TaskSupport.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <array>

namespace wf::test {
namespace {

// Eight blocks of 1 MiB, held after four of them, so that the cut meets a file half sent.
constexpr qint64 kFileSize = 8 << 20;
constexpr qint64 kHeldAt = 4 << 20;

void writeFile(const QString &path, char seed)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 at = 0; at < kFileSize; at += block.size()) {
        // One byte in 512 is marked, and the marks start one higher in the next block: with seed
        // `a`, block 0 begins with `a` and block 1 with `b`. A block put in the wrong place
        // therefore changes the checksum.
        for (int i = 0; i < block.size(); i += 512)
            block[i] = char(seed + at / block.size() + i / 512);
        file.write(block);
    }
}

} // namespace

TEST(RemoteOperationsLanesSshfs, FourLanesUploadSideBySideAndACutLaneCarriesOn)
{
    std::array<SshfsMount, 4> mounts;
    // Comes before anything shared is set, so a skip has nothing to undo.
    for (const SshfsMount &mount : mounts)
        if (!mount.skipReason.isEmpty())
            GTEST_SKIP() << mount.skipReason.toStdString();
    std::vector<std::unique_ptr<SshfsServer>> servers;
    for (SshfsMount &mount : mounts)
        servers.push_back(std::make_unique<SshfsServer>(mount));

    FileTransferService service(platform::TimeSource::system());
    FileTransferService::setShared(&service);
    // A lane's replacement is a new connection to the mount that lost its own.
    RemoteSessionRegistry::shared().setOpenSessionForTesting([&](RemoteConnection, std::optional<QString>) -> QCoro::Task<SessionResult> {
        // The cut connection is recognised by its mount folder, which is no mount point any more;
        // the new session comes from that same server. With all mounts in place there is nothing
        // to replace and the call fails.
        for (std::size_t k = 0; k < mounts.size(); ++k)
            if (!isMountPoint(mounts[k].mountDir)) {
                QCoro::Task<SessionResult> opening = servers[k]->factory()(RemoteConnection(), std::nullopt);
                co_return co_await std::move(opening);
            }
        co_return std::unexpected(RemoteError::network(61));
    });

    TempTree tree;
    FileTransferOperation listed;
    listed.id = QUuid::createUuid();
    QList<RemoteOperations::LaneItem> items;
    for (int i = 0; i < 8; ++i) {
        const QString path = tree(QStringLiteral("f%1.bin").arg(i));
        writeFile(path, char('a' + i));
        FileTransferItem item;
        item.id = QUuid::createUuid();
        item.source = QUrl::fromLocalFile(path);
        listed.items.append(item);
        items.append({i, item.source});
    }
    const QUuid operation = service.startExternal(listed);

    // The first lane's thread is held in the middle of its first file.
    const auto mark = std::make_shared<HoldMark>(kHeldAt);
    // Of the four sessions this one alone is wrapped; the others can upload while it stands still.
    QList<std::shared_ptr<RemoteSession>> sessions{std::make_shared<HeldSession>(servers[0]->session(), mark)};
    for (std::size_t k = 1; k < servers.size(); ++k)
        sessions.append(servers[k]->session());
    // Lane k takes items k and k + 4, so the cut lane still has `f4.bin` to send over its
    // replacement.
    const QList<QList<RemoteOperations::LaneItem>> batches{{items[0], items[4]}, {items[1], items[5]}, {items[2], items[6]}, {items[3], items[7]}};
    RemoteOperations::LaneInputs inputs;
    inputs.operation = operation;
    // The lanes share one destination, but a lane's files land in the export of its own session's
    // mount, which later tells who sent what.
    inputs.destination = QUrl(servers[0]->base() + QStringLiteral("/"));
    inputs.ledger = std::make_shared<TransferLedger>();
    inputs.options.progress = RemoteOperations::progressFor(operation);
    inputs.token = QStringLiteral("0c0ffee0");
    inputs.connection = RemoteConnection::fromURLString(inputs.destination.toString()).value().connection;

    bool done = false;
    auto driving = [&done](QCoro::Task<> lanes) -> QCoro::Task<> {
        co_await std::move(lanes);
        done = true;
    };
    QCoro::Task<> running = driving(RemoteOperations::runUploadLanes(sessions, batches, inputs));
    // The order matters: the cut comes while the thread is held at 4 MiB and the release after it,
    // or the file might be through before the connection is gone.
    ASSERT_TRUE(waitUntil([&] { return mark->hold.arrived(); }, 120000));
    EXPECT_GT(servers[0]->cut(), 0);
    mark->hold.release();
    ASSERT_TRUE(waitUntil([&] { return done; }, 180000));

    EXPECT_EQ(servers[0]->mounts, 2) << "the cut lane opened a replacement";
    for (std::size_t k = 0; k < mounts.size(); ++k) {
        SCOPED_TRACE(k);
        // Hidden files are listed too, so a temporary upload file left behind would show.
        const QStringList names = QDir(mounts[k].exportDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(names, (QStringList{QStringLiteral("f%1.bin").arg(k), QStringLiteral("f%1.bin").arg(k + 4)})) << "the lane's own items";
        for (const QString &name : names)
            EXPECT_EQ(sha256(mounts[k].exportDir + u'/' + name), sha256(tree(name))) << name.toStdString();
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(service.operation(operation)->items.at(i).status, FileTransferItemStatus::completed) << i;

    // The factory refers to locals of this test, and the shared service is one of them, so both
    // are unset before the locals go.
    RemoteSessionRegistry::shared().setOpenSessionForTesting({});
    FileTransferService::setShared(nullptr);
}

} // namespace wf::test
