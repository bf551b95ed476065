// Queued copies and moves carried out by the transfer service on real temp trees: statuses,
// bytes and destinations, the verification policy, pause, resume and cancel mid-copy, moves that
// keep what they did not copy, and faults injected mid-copy. cmp, diff, sha256sum and ls are the
// oracles.

#include "browser/IslandNotices.h"
#include "model/MountTable.h"
#include "operations/ChunkedCopier.h"
#include "operations/CopyVerification.h"
#include "operations/FaultyCopierCalls.h"
#include "operations/FileTransferService.h"
#include "platform/Beep.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "support/ChildTest.h"
#include "support/ThreadHold.h"
#include "support/FatVolume.h"
#include "support/RecordingIslandNotices.h"
#include "FileTreeOracles.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using namespace wf::test;
using ItemStatus = FileTransferItemStatus;
using Status = FileTransferStatus;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = ChunkedCopier::kChunkSize;

QByteArray randomBytes(qint64 size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed + quint32(size));
    const qint64 words = size / 4;
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    for (qint64 i = words * 4; i < size; ++i)
        bytes[i] = char(generator.bounded(256));
    return bytes;
}

QUrl local(const QString &path)
{
    return platform::fileUrl(path);
}

QStringList listed(const QString &folder)
{
    const ProcessResult ls = run(QStringLiteral("ls"), {QStringLiteral("-A"), folder});
    return QString::fromUtf8(ls.out).split(u'\n', Qt::SkipEmptyParts);
}

bool sameTree(const QString &a, const QString &b)
{
    const ProcessResult diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("--no-dereference"), a, b});
    EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString() << diff.err.toStdString();
    return diff.exitCode == 0;
}

QByteArray sha256(const QStringList &paths)
{
    return run(QStringLiteral("sha256sum"), paths).out;
}

/// A scratch folder on tmpfs, whose device differs from the build disk's: moves between the two
/// are moves across devices.
class ShmTree
{
public:
    ShmTree() : m_dir(QStringLiteral("/dev/shm/wf-runner-XXXXXX")) { }
    bool isValid() const { return m_dir.isValid(); }
    QString operator()(const QString &relative) const { return m_dir.path() + u'/' + relative; }
    QString file(const QString &relative, const QByteArray &contents = {}) const
    {
        const QString path = (*this)(relative);
        QDir().mkpath(platform::deletingLastPathComponent(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }
    QString dir(const QString &relative) const
    {
        QDir().mkpath((*this)(relative));
        return (*this)(relative);
    }

private:
    QTemporaryDir m_dir;
};

class TransferRunner : public ::testing::Test
{
public:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        setVerification(CopyVerification::Choice::never);
        FileTransferService::setShared(&service);
    }
    void TearDown() override
    {
        FileTransferService::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
        drainPools();
    }

    void setVerification(CopyVerification::Choice choice)
    {
        defaults.setString(QLatin1String(CopyVerification::kDefaultsKey), CopyVerification::rawValue(choice));
    }
    QUuid start(FileTransferKind kind, const QStringList &sources, const QString &destination)
    {
        QList<QUrl> urls;
        for (const QString &source : sources)
            urls.append(local(source));
        return service.start(kind, urls, local(destination));
    }
    /// Runs the event loop (and the sampler's clock) until the operation has finished.
    bool finish(const QUuid &id, int timeoutMs = 60000)
    {
        const bool done = waitUntil(
            [&] {
                time->advanceBy(250ms);
                const FileTransferOperation *operation = service.operation(id);
                return operation && isFinished(operation->status);
            },
            timeoutMs);
        // The runner's last turn (advance, the next operation) comes right after the status.
        waitUntil([&] { return !service.runnerTask(); }, 5000);
        return done;
    }
    QList<ItemStatus> statuses(const QUuid &id) const
    {
        QList<ItemStatus> out;
        for (const FileTransferItem &item : service.operation(id)->items)
            out.append(item.status);
        return out;
    }
    const FileTransferItem &item(const QUuid &id, int index) const { return service.operation(id)->items.at(index); }

    platform::MemoryDefaultsStore defaults;
    std::shared_ptr<platform::ManualTimeSource> time = std::make_shared<platform::ManualTimeSource>();
    FileTransferService service{time};
};

} // namespace

// ---- runs ------------------------------------------------------------------------------------

TEST_F(TransferRunner, copiesAndMovesTreesItemByItem)
{
    ShmTree shm;
    TempTree disk;
    if (!shm.isValid() || deviceOf(shm(QString())) == deviceOf(disk.path()))
        GTEST_SKIP() << "needs /dev/shm on another device than the build disk";

    // Three files and a folder with hidden files, links and an empty folder, made twice: the
    // copy is taken on the build disk, the move from tmpfs, with a reference copy to compare.
    auto makeSources = [](auto &tree, const QString &at) {
        QStringList sources;
        sources << tree.file(at + QStringLiteral("/one.txt"), "one\n");
        sources << tree.file(at + QStringLiteral("/empty"), QByteArray());
        sources << tree.file(at + QStringLiteral("/big.bin"), randomBytes(3 * kMiB + 17));
        tree.file(at + QStringLiteral("/folder/.hidden"), "h");
        tree.file(at + QStringLiteral("/folder/sub/.deep.bin"), randomBytes(kMiB + 3, 2));
        tree.dir(at + QStringLiteral("/folder/nothing"));
        ::symlink("sub/.deep.bin", QFile::encodeName(tree(at + QStringLiteral("/folder/link"))).constData());
        ::symlink("/nonexistent/target", QFile::encodeName(tree(at + QStringLiteral("/folder/dangling"))).constData());
        sources << tree(at + QStringLiteral("/folder"));
        return sources;
    };

    struct Case {
        const char *name;
        FileTransferKind kind;
        bool crossDevice;
    };
    for (const Case &c : {Case{"copy", FileTransferKind::copy, false}, Case{"move across devices", FileTransferKind::move, true}}) {
        SCOPED_TRACE(c.name);
        const QString at = QString::fromLatin1(c.name).replace(u' ', u'-');
        const QStringList sources = c.crossDevice ? makeSources(shm, at) : makeSources(disk, at);
        const QString reference = disk.dir(at + QStringLiteral("-reference"));
        for (const QString &source : sources)
            ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), source, reference}).exitCode, 0);
        const QString destination = disk.dir(at + QStringLiteral("-out"));

        const QUuid id = start(c.kind, sources, destination);
        ASSERT_TRUE(finish(id));
        EXPECT_EQ(service.operation(id)->status, Status::completed);
        for (int i = 0; i < sources.size(); ++i) {
            const FileTransferItem &done = item(id, i);
            EXPECT_EQ(done.status, ItemStatus::completed);
            EXPECT_EQ(done.bytesTransferred, done.totalBytes);
            EXPECT_FALSE(done.error.has_value());
            EXPECT_EQ(done.destination, local(destination + u'/' + platform::lastPathComponent(sources.at(i))));
            EXPECT_EQ(platform::existsWithoutFollowingLinks(sources.at(i)), c.kind == FileTransferKind::copy);
        }
        EXPECT_TRUE(sameTree(reference, destination));
        EXPECT_EQ(QFileInfo(destination + QStringLiteral("/folder/link")).symLinkTarget(),
                  destination + QStringLiteral("/folder/sub/.deep.bin"));
        EXPECT_EQ(listed(destination).size(), 4) << "no staging or hidden copy left";
    }
}

TEST_F(TransferRunner, anOperationWithoutItemsFinishesAtOnceAndAnUnknownIdDoesNothing)
{
    TempTree tree;
    const QUuid id = start(FileTransferKind::copy, {}, tree.dir(QStringLiteral("out")));
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(service.operation(id)->status, Status::cancelled) << "no items finish as cancelled";
    EXPECT_TRUE(service.operation(id)->finishedAt.has_value());

    int changes = 0;
    QObject::connect(&service, &FileTransferService::operationsChanged, [&] { ++changes; });
    const QCoro::Task<> task = service.run(QUuid::createUuid());
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(changes, 0);
}

TEST_F(TransferRunner, aVanishedSourceFailsItsItemAndTheNextOneIsStillCopied)
{
    TempTree tree;
    const QString first = tree.file(QStringLiteral("src/a.txt"), "a");
    const QString second = tree.file(QStringLiteral("src/b.txt"), "b");
    const QString third = tree.file(QStringLiteral("src/c.txt"), "c");
    const QString destination = tree.dir(QStringLiteral("out"));
    // Held at the first item's copy, so that the second one vanishes after it was queued.
    Hold hold;
    service.setCopierForTesting([&](const QString &source, const QString &to, bool folder, bool verify,
                                    const ChunkedCopier::Hooks &hooks) {
        if (source == first)
            hold.arrive();
        return folder ? ChunkedCopier::copyFolder(source, to, verify, hooks) : ChunkedCopier::copy(source, to, verify, hooks);
    });
    const QUuid id = start(FileTransferKind::move, {first, second, third}, destination);
    ASSERT_TRUE(waitUntil([&] { return hold.arrived(); }));
    QFile::remove(second);
    hold.release();
    ASSERT_TRUE(finish(id));

    EXPECT_EQ(statuses(id), (QList<ItemStatus>{ItemStatus::completed, ItemStatus::failed, ItemStatus::completed}));
    EXPECT_EQ(item(id, 1).error, QStringLiteral("Couldn’t read ") + second);
    EXPECT_EQ(service.operation(id)->status, Status::failed);
    EXPECT_EQ(listed(destination), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(listed(tree(QStringLiteral("src"))), QStringList()) << "the moved sources are gone";
}

TEST_F(TransferRunner, aNameTakenAfterQueueingLandsTheCopyUnderTheNextFreeName)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("src/a.txt"), "mine");
    const QString destination = tree.dir(QStringLiteral("out"));
    Hold hold;
    service.setCopierForTesting([&](const QString &from, const QString &to, bool folder, bool verify,
                                    const ChunkedCopier::Hooks &hooks) {
        hold.arrive();
        return folder ? ChunkedCopier::copyFolder(from, to, verify, hooks) : ChunkedCopier::copy(from, to, verify, hooks);
    });
    const QUuid id = start(FileTransferKind::copy, {source}, destination);
    ASSERT_TRUE(waitUntil([&] { return hold.arrived(); }));
    const QString other = tree.file(QStringLiteral("out/a.txt"), "another program's");
    hold.release();
    ASSERT_TRUE(finish(id));

    EXPECT_EQ(item(id, 0).status, ItemStatus::completed);
    EXPECT_EQ(item(id, 0).destination, local(destination + QStringLiteral("/a copy.txt")));
    QFile copy(destination + QStringLiteral("/a copy.txt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "mine");
    QFile untouched(other);
    ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
    EXPECT_EQ(untouched.readAll(), "another program's");
}

TEST_F(TransferRunner, aLinkToAFolderIsRecreatedAsALink)
{
    TempTree tree;
    tree.file(QStringLiteral("target/inside.txt"), "x");
    const QString link = tree.symlink(QStringLiteral("src/link"), tree(QStringLiteral("target")));
    const QString destination = tree.dir(QStringLiteral("out"));
    for (const FileTransferKind kind : {FileTransferKind::copy, FileTransferKind::move}) {
        const QUuid id = start(kind, {link}, destination);
        ASSERT_TRUE(finish(id));
        ASSERT_EQ(item(id, 0).status, ItemStatus::completed);
        const QString landed = platform::localPathOrEmpty(item(id, 0).destination);
        EXPECT_TRUE(QFileInfo(landed).isSymLink());
        EXPECT_EQ(QFileInfo(landed).symLinkTarget(), tree(QStringLiteral("target")));
    }
    EXPECT_EQ(listed(destination), (QStringList{QStringLiteral("link"), QStringLiteral("link copy")}));
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(link)) << "the moved link is gone";
    EXPECT_EQ(listed(tree(QStringLiteral("target"))), QStringList{QStringLiteral("inside.txt")}) << "its folder is not";
}

// ---- verification policy --------------------------------------------------------------------

TEST_F(TransferRunner, theVerificationPolicyDecidesPerItem)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("src/a.txt"), "a");
    const QString destination = tree.dir(QStringLiteral("out"));
    QList<bool> verified;
    service.setCopierForTesting([&](const QString &from, const QString &to, bool, bool verify, const ChunkedCopier::Hooks &hooks) {
        verified.append(verify); // read on the GUI thread only after the item finished
        return ChunkedCopier::copy(from, to, verify, hooks);
    });
    auto table = [&](const QString &networkPath) {
        QByteArray text = "28 1 254:0 / / rw - ext4 /dev/wf-root rw\n";
        if (!networkPath.isEmpty())
            text += "40 28 0:50 / " + networkPath.toUtf8() + " rw - nfs4 nas:/export rw\n";
        return tree.file(QStringLiteral("mountinfo-%1").arg(qHash(networkPath)), text);
    };
    struct Case {
        const char *name;
        CopyVerification::Choice choice;
        QString networkPath;
        bool verify;
    };
    const Case cases[] = {
        {"never", CopyVerification::Choice::never, destination, false},
        {"always", CopyVerification::Choice::always, QString(), true},
        {"external and network, both internal", CopyVerification::Choice::externalAndNetwork, QString(), false},
        {"external and network, destination on nfs", CopyVerification::Choice::externalAndNetwork, destination, true},
        {"external and network, source on nfs", CopyVerification::Choice::externalAndNetwork, tree(QStringLiteral("src")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MountTable mounts(table(c.networkPath));
        MountTable::setShared(&mounts);
        setVerification(c.choice);
        verified.clear();
        const QUuid id = start(FileTransferKind::copy, {source}, destination);
        ASSERT_TRUE(finish(id));
        MountTable::setShared(nullptr);
        EXPECT_EQ(item(id, 0).status, ItemStatus::completed);
        EXPECT_EQ(verified, QList<bool>{c.verify});
    }
}

// ---- pause, resume, cancel ------------------------------------------------------------------

TEST_F(TransferRunner, aPausedCopyParksAndResumesTheSameFileFromWhereItStood)
{
    TempTree tree;
    const qint64 size = 64 * kMiB;
    const QString source = tree.file(QStringLiteral("src/big.bin"), randomBytes(size));
    const QString destination = tree.dir(QStringLiteral("out"));
    Hold third;
    std::atomic_int chunks{0};
    std::atomic_int copies{0};
    service.setCopierForTesting([&](const QString &from, const QString &to, bool, bool verify, const ChunkedCopier::Hooks &hooks) {
        ++copies;
        ChunkedCopier::Hooks held = hooks;
        held.copyProgress = [&, report = hooks.copyProgress](qint64 bytes) {
            if (++chunks == 3)
                third.arrive();
            report(bytes);
        };
        return ChunkedCopier::copy(from, to, verify, held);
    });
    QList<qint64> credited; // the item's bytes each time they change while it is copied
    QObject::connect(&service, &FileTransferService::operationsChanged, [&] {
        for (const FileTransferOperation &operation : service.operations()) {
            const FileTransferItem &copying = operation.items.constFirst();
            if (copying.status == ItemStatus::copying && (credited.isEmpty() || credited.constLast() != copying.bytesTransferred))
                credited.append(copying.bytesTransferred);
        }
    });

    const QUuid id = start(FileTransferKind::copy, {source}, destination);
    ASSERT_TRUE(waitUntil([&] { return third.arrived(); }));
    service.pause(id);
    third.release();
    // Parked at the pause point after the third chunk: nothing more is written, and no tick
    // moves the item.
    ASSERT_TRUE(waitUntil([&] { return service.pendingBytes(id) == 3 * kMiB; }));
    const qint64 before = item(id, 0).bytesTransferred;
    for (int tick = 0; tick < 6; ++tick) {
        time->advanceBy(250ms);
        QThread::msleep(20);
        platform::ManualTimeSource::deliverQueuedCalls();
    }
    EXPECT_EQ(chunks.load(), 3);
    EXPECT_EQ(service.pendingBytes(id), 3 * kMiB);
    EXPECT_EQ(item(id, 0).bytesTransferred, before);
    EXPECT_EQ(item(id, 0).status, ItemStatus::copying);

    service.resume(id);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(item(id, 0).status, ItemStatus::completed);
    EXPECT_EQ(copies.load(), 1) << "resumed, not started again";
    EXPECT_EQ(chunks.load(), 64);
    ASSERT_FALSE(credited.isEmpty());
    EXPECT_EQ(credited.constLast(), size) << "the deltas add up to the file exactly";
    EXPECT_TRUE(std::is_sorted(credited.cbegin(), credited.cend()));
    EXPECT_EQ(run(QStringLiteral("cmp"), {source, destination + QStringLiteral("/big.bin")}).exitCode, 0);
}

TEST_F(TransferRunner, aPauseBetweenItemsParksTheNextOneAtItsFirstPausePoint)
{
    TempTree tree;
    const QString first = tree.file(QStringLiteral("src/a.bin"), randomBytes(2 * kMiB));
    const QString second = tree.file(QStringLiteral("src/b.bin"), randomBytes(2 * kMiB, 3));
    const QString destination = tree.dir(QStringLiteral("out"));
    Hold endOfFirst;
    std::atomic_int secondChunks{0};
    std::atomic_bool secondAtPausePoint{false};
    service.setCopierForTesting([&](const QString &from, const QString &to, bool, bool verify, const ChunkedCopier::Hooks &hooks) {
        ChunkedCopier::Hooks watched = hooks;
        if (from == second) {
            watched.copyProgress = [&, report = hooks.copyProgress](qint64 bytes) {
                ++secondChunks;
                report(bytes);
            };
            watched.pausePoint = [&, park = hooks.pausePoint] {
                secondAtPausePoint = true;
                park();
            };
        }
        auto result = ChunkedCopier::copy(from, to, verify, watched);
        if (from == first)
            endOfFirst.arrive();
        return result;
    });
    const QUuid id = start(FileTransferKind::copy, {first, second}, destination);
    ASSERT_TRUE(waitUntil([&] { return endOfFirst.arrived(); }));
    service.pause(id);
    endOfFirst.release();
    ASSERT_TRUE(waitUntil([&] { return secondAtPausePoint.load() && item(id, 1).status == ItemStatus::copying; }));
    QThread::msleep(50);
    EXPECT_EQ(item(id, 0).status, ItemStatus::completed);
    EXPECT_EQ(secondChunks.load(), 0) << "parked before its first chunk";
    EXPECT_EQ(service.operation(id)->status, Status::paused);

    service.resume(id);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(statuses(id), (QList<ItemStatus>{ItemStatus::completed, ItemStatus::completed}));
    EXPECT_EQ(run(QStringLiteral("cmp"), {second, destination + QStringLiteral("/b.bin")}).exitCode, 0);
}

TEST_F(TransferRunner, cancelStopsTheCopyInFlightAndLeavesTheLaterItemsQueued)
{
    TempTree tree;
    QStringList sources;
    for (int i = 0; i < 4; ++i)
        sources << tree.file(QStringLiteral("src/f%1.bin").arg(i), randomBytes(5 * kMiB, quint32(i)));
    const QByteArray sums = sha256(sources);
    const QString destination = tree.dir(QStringLiteral("out"));
    Hold third;
    service.setCopierForTesting([&](const QString &from, const QString &to, bool, bool verify, const ChunkedCopier::Hooks &hooks) {
        ChunkedCopier::Hooks held = hooks;
        if (from == sources.at(1)) {
            held.copyProgress = [&, chunks = std::make_shared<int>(0), report = hooks.copyProgress](qint64 bytes) {
                report(bytes);
                if (++*chunks == 3)
                    third.arrive();
            };
        }
        return ChunkedCopier::copy(from, to, verify, held);
    });
    const QUuid id = start(FileTransferKind::copy, sources, destination);
    ASSERT_TRUE(waitUntil([&] { return third.arrived(); }));
    service.cancel(id);
    third.release();
    ASSERT_TRUE(finish(id));

    EXPECT_EQ(statuses(id), (QList<ItemStatus>{ItemStatus::completed, ItemStatus::cancelled, ItemStatus::queued, ItemStatus::queued}));
    EXPECT_EQ(listed(destination), QStringList{QStringLiteral("f0.bin")});
    EXPECT_EQ(service.operation(id)->status, Status::cancelled);
    EXPECT_EQ(sha256(sources), sums);
}

TEST_F(TransferRunner, cancellingAPausedCopyWakesItAndRemovesItsPartialCopy)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("src/big.bin"), randomBytes(8 * kMiB));
    const QString destination = tree.dir(QStringLiteral("out"));
    Hold second;
    service.setCopierForTesting([&](const QString &from, const QString &to, bool, bool verify, const ChunkedCopier::Hooks &hooks) {
        ChunkedCopier::Hooks held = hooks;
        held.copyProgress = [&, chunks = std::make_shared<int>(0), report = hooks.copyProgress](qint64 bytes) {
            report(bytes);
            if (++*chunks == 2)
                second.arrive();
        };
        return ChunkedCopier::copy(from, to, verify, held);
    });
    const QUuid id = start(FileTransferKind::move, {source}, destination);
    ASSERT_TRUE(waitUntil([&] { return second.arrived(); }));
    service.pause(id);
    second.release();
    QThread::msleep(50);
    service.cancel(id);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(item(id, 0).status, ItemStatus::cancelled);
    EXPECT_EQ(listed(destination), QStringList());
    EXPECT_TRUE(QFileInfo::exists(source));
}

// ---- moves keep what they did not copy ------------------------------------------------------

TEST_F(TransferRunner, aMoveRemovesOnlyWhatItCopiedAsItCopiedIt)
{
    ShmTree shm;
    TempTree disk;
    if (!shm.isValid() || deviceOf(shm(QString())) == deviceOf(disk.path()))
        GTEST_SKIP() << "needs /dev/shm on another device than the build disk";
    const QString folder = shm.dir(QStringLiteral("m"));
    shm.file(QStringLiteral("m/first.bin"), randomBytes(2 * kMiB));
    shm.file(QStringLiteral("m/other-size.txt"), "original bytes");
    shm.file(QStringLiteral("m/same-size.txt"), "original bytes");
    shm.file(QStringLiteral("m/kept/plain.txt"), "plain");
    shm.file(QStringLiteral("m/gone/deep.txt"), "deep");
    ::symlink("kept/plain.txt", QFile::encodeName(shm(QStringLiteral("m/link"))).constData());
    const QString reference = disk.dir(QStringLiteral("reference"));
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), folder, reference}).exitCode, 0);
    const QString destination = disk.dir(QStringLiteral("out"));

    std::atomic_bool added{false};
    service.setCopierForTesting([&](const QString &from, const QString &to, bool isFolder, bool verify,
                                    const ChunkedCopier::Hooks &hooks) {
        ChunkedCopier::Hooks watched = hooks;
        watched.copyProgress = [&, report = hooks.copyProgress](qint64 bytes) {
            if (!added.exchange(true))
                platform::createFileExclusively(shm(QStringLiteral("m/new.txt")), "added while copying");
            report(bytes);
        };
        auto result = isFolder ? ChunkedCopier::copyFolder(from, to, verify, watched) : ChunkedCopier::copy(from, to, verify, watched);
        // Rewritten in place once copied, before the runner removes the source.
        for (const auto &[name, bytes] : {std::pair{"m/other-size.txt", QByteArray("changed, and longer too")},
                                          std::pair{"m/same-size.txt", QByteArray("changed bytes!")}}) {
            QFile file(shm(QLatin1String(name)));
            EXPECT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
            file.write(bytes);
        }
        return result;
    });
    const QUuid id = start(FileTransferKind::move, {folder}, destination);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(item(id, 0).status, ItemStatus::completed);

    const QString copy = destination + QStringLiteral("/m");
    QStringList left = listed(folder);
    // Whether the listing met the new file depends on where tmpfs put it; it is never lost.
    if (!platform::existsWithoutFollowingLinks(copy + QStringLiteral("/new.txt")))
        EXPECT_TRUE(left.removeOne(QStringLiteral("new.txt"))) << "a file added mid-copy stays in the source";
    else
        left.removeOne(QStringLiteral("new.txt"));
    EXPECT_EQ(left, (QStringList{QStringLiteral("other-size.txt"), QStringLiteral("same-size.txt")}));
    QFile sameSize(folder + QStringLiteral("/same-size.txt"));
    ASSERT_TRUE(sameSize.open(QIODevice::ReadOnly));
    EXPECT_EQ(sameSize.readAll(), "changed bytes!");
    // Everything else is gone from the source and arrived as it was.
    QFile::remove(copy + QStringLiteral("/new.txt"));
    EXPECT_TRUE(sameTree(reference + QStringLiteral("/m"), copy));
}

// ---- faults ---------------------------------------------------------------------------------

TEST_F(TransferRunner, aReadErrorFailsTheItemAndTheNextOneRuns)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("src/folder"));
    tree.file(QStringLiteral("src/folder/a.txt"), "a");
    const QString bad = tree.file(QStringLiteral("src/folder/b.txt"), randomBytes(kMiB + 1));
    tree.file(QStringLiteral("src/folder/c.txt"), "c");
    const QString next = tree.file(QStringLiteral("src/next.txt"), "next");
    const QString destination = tree.dir(QStringLiteral("out"));
    FaultyCalls faults;
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(bad).constData(), &status), 0);
    faults.unreadableInode = status.st_ino;

    const QUuid id = start(FileTransferKind::move, {folder, next}, destination);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(statuses(id), (QList<ItemStatus>{ItemStatus::failed, ItemStatus::completed}));
    EXPECT_EQ(item(id, 0).error, QStringLiteral("Input/output error"));
    EXPECT_EQ(listed(destination), QStringList{QStringLiteral("next.txt")});
    EXPECT_EQ(listed(folder).size(), 3) << "the failed move keeps its source";
}

TEST_F(TransferRunner, aCopyReadBackKeepsAReceiptCountingTheFilesInsideItsFolders)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("src/folder"));
    tree.file(QStringLiteral("src/folder/a.txt"), "a");
    tree.file(QStringLiteral("src/folder/inner/b.txt"), "b");
    tree.symlink(QStringLiteral("src/folder/link"), QStringLiteral("a.txt"));
    const QString file = tree.file(QStringLiteral("src/c.txt"), "c");
    for (const CopyVerification::Choice choice : {CopyVerification::Choice::always, CopyVerification::Choice::never}) {
        const bool readBack = choice == CopyVerification::Choice::always;
        SCOPED_TRACE(readBack ? "read back" : "not read back");
        const QString destination = tree.dir(readBack ? QStringLiteral("checked") : QStringLiteral("plain"));
        setVerification(choice);
        const QUuid id = start(FileTransferKind::copy, {folder, file}, destination);
        ASSERT_TRUE(finish(id));
        EXPECT_EQ(statuses(id), (QList<ItemStatus>{ItemStatus::completed, ItemStatus::completed}));
        const std::optional<ActivityReceipt> receipt = service.operation(id)->receipt;
        if (!readBack) {
            EXPECT_FALSE(receipt);
            continue;
        }
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->files, 3) << "the files, not the folders or the link";
        EXPECT_EQ(receipt->verified, 3);
        EXPECT_EQ(receipt->checksum, std::optional<QString>(QStringLiteral("SHA-256")));
        EXPECT_EQ(receipt->destinations, QStringList{destination});
        EXPECT_EQ(receipt->source, QStringLiteral("src"));
        EXPECT_FALSE(receipt->safeToFormat) << "no card to format";
        EXPECT_LE(receipt->started, receipt->finished);
    }
}

TEST_F(TransferRunner, aVerificationMismatchInAMoveKeepsTheSourceByteForByte)
{
    TempTree tree;
    const QByteArray bytes = randomBytes(3 * kMiB + 5);
    const QString source = tree.file(QStringLiteral("src/data.bin"), bytes);
    const QString destination = tree.dir(QStringLiteral("out"));
    setVerification(CopyVerification::Choice::always);
    FaultyCalls faults;
    faults.flipAByte = true;

    const QUuid id = start(FileTransferKind::move, {source}, destination);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(item(id, 0).status, ItemStatus::failed);
    EXPECT_EQ(item(id, 0).error, CopyError::verificationFailed(QStringLiteral("data.bin")).description());
    const std::optional<ActivityReceipt> receipt = service.operation(id)->receipt;
    ASSERT_TRUE(receipt) << "a copy read back and found wrong is on its receipt";
    EXPECT_EQ(receipt->files, 1);
    EXPECT_EQ(receipt->verified, 0);
    EXPECT_EQ(listed(destination), QStringList());
    QFile kept(source);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
}

TEST_F(TransferRunner, aMoveWhoseFolderFlushFailsKeepsItsSource)
{
    TempTree tree;
    const QString source = tree.file(QStringLiteral("src/a.txt"), "a");
    const QString destination = tree.dir(QStringLiteral("out"));
    FaultyCalls faults;
    faults.folderFlushError = EIO;
    const QUuid id = start(FileTransferKind::move, {source}, destination);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(item(id, 0).status, ItemStatus::completed);
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/a.txt")));
}

TEST_F(TransferRunner, aMoveWhoseSourceCannotBeRemovedStillCompletes)
{
    if (::geteuid() != 0 || !hasProgram(QStringLiteral("chattr")))
        GTEST_SKIP() << "needs root and chattr";
    TempTree tree;
    const QString source = tree.file(QStringLiteral("locked/a.txt"), "a");
    const QString destination = tree.dir(QStringLiteral("out"));
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), tree(QStringLiteral("locked"))}).exitCode != 0)
        GTEST_SKIP() << "the immutable flag is refused here";
    const QUuid id = start(FileTransferKind::move, {source}, destination);
    const bool finished = finish(id);
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), tree(QStringLiteral("locked"))});
    ASSERT_TRUE(finished);
    EXPECT_EQ(item(id, 0).status, ItemStatus::completed);
    EXPECT_EQ(run(QStringLiteral("cmp"), {source, destination + QStringLiteral("/a.txt")}).exitCode, 0);
}

TEST_F(TransferRunner, aMoveOntoFatRemovesTheSourceThoughFatRoundedTheTimes)
{
    FatVolume fat;
    if (!fat.skipReason().isEmpty())
        GTEST_SKIP() << fat.skipReason().toStdString();
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("src/photos"));
    tree.file(QStringLiteral("src/photos/a.txt"), "a");
    tree.file(QStringLiteral("src/photos/sub/b.txt"), "bb");
    // A time FAT cannot hold (odd seconds, nanoseconds): its copy's time differs from it.
    const QString file = tree.file(QStringLiteral("src/odd.txt"), "odd");
    const struct timespec odd[2] = {{1700000001, 123456789}, {1700000001, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), odd, 0), 0);
    const QString reference = tree.dir(QStringLiteral("reference"));
    ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), folder, file, reference}).exitCode, 0);
    const QString volume = fat.path(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(volume));

    const QUuid id = start(FileTransferKind::move, {file, folder}, volume);
    ASSERT_TRUE(finish(id));
    ASSERT_EQ(item(id, 0).status, ItemStatus::completed);
    EXPECT_NE(QFileInfo(volume + QStringLiteral("/odd.txt")).lastModified(), QFileInfo(reference + QStringLiteral("/odd.txt")).lastModified());
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(file)) << "the source is gone though the copy's time differs";
    EXPECT_EQ(run(QStringLiteral("cmp"), {reference + QStringLiteral("/odd.txt"), volume + QStringLiteral("/odd.txt")}).exitCode, 0);

    const FileTransferItem &moved = item(id, 1);
    if (moved.status == ItemStatus::failed) {
        // fusefat loses a renamed folder's contents; the copier then fails, and the move keeps
        // its source whole.
        EXPECT_TRUE(sameTree(reference + QStringLiteral("/photos"), folder));
        EXPECT_EQ(listed(volume), QStringList{QStringLiteral("odd.txt")});
        return;
    }
    EXPECT_EQ(moved.status, ItemStatus::completed);
    EXPECT_FALSE(platform::existsWithoutFollowingLinks(folder));
    const ProcessResult diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), reference + QStringLiteral("/photos"),
                                                            platform::localPathOrEmpty(moved.destination)});
    EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString();
}

// ---- faults that need another process ---------------------------------------------------------

namespace {

const QString kChildFilter = QStringLiteral("--gtest_filter=TransferRunnerChild.DISABLED_run");

QProcessEnvironment childEnvironment(const QList<std::pair<QString, QString>> &added)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : added)
        environment.insert(name, value);
    return environment;
}

QList<QByteArray> itemLines(const QByteArray &output)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("WFITEM "))
            lines.append(line.mid(7));
    }
    return lines;
}

} // namespace

// Run by the tests below in a child process: a queued operation of the sources in the
// environment, printing each item's status and error.
TEST(TransferRunnerChild, DISABLED_run)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    defaults.setString(QLatin1String(CopyVerification::kDefaultsKey), QStringLiteral("never"));
    FileTransferService service(platform::TimeSource::system());
    const QString marker = qEnvironmentVariable("WF_RUN_HOLD_MARKER");
    service.setCopierForTesting([&](const QString &from, const QString &to, bool folder, bool verify,
                                    const ChunkedCopier::Hooks &hooks) {
        ChunkedCopier::Hooks held = hooks;
        held.copyProgress = [&, chunks = std::make_shared<int>(0), report = hooks.copyProgress](qint64 bytes) {
            report(bytes);
            // Held after the second chunk until the parent kills this process.
            if (!marker.isEmpty() && ++*chunks == 2) {
                (void)platform::createFileExclusively(marker);
                for (;;)
                    ::pause();
            }
        };
        return folder ? ChunkedCopier::copyFolder(from, to, verify, held) : ChunkedCopier::copy(from, to, verify, held);
    });
    QList<QUrl> sources;
    for (const QString &source : qEnvironmentVariable("WF_RUN_SOURCES").split(u'\n', Qt::SkipEmptyParts))
        sources.append(local(source));
    const auto kind = qEnvironmentVariable("WF_RUN_KIND") == QLatin1String("move") ? FileTransferKind::move : FileTransferKind::copy;
    const QUuid id = service.start(kind, sources, local(qEnvironmentVariable("WF_RUN_DESTINATION")));
    ASSERT_TRUE(waitUntil([&] { return isFinished(service.operation(id)->status); }, 60000));
    for (const FileTransferItem &item : service.operation(id)->items)
        printf("WFITEM %d %s\n", int(item.status), qPrintable(item.error.value_or(QString())));
    fflush(stdout);
    platform::DefaultsStore::setShared(nullptr);
}

TEST(TransferRunnerFaults, aFullDestinationFailsTheLargeItemAndTheSmallOneStillArrives)
{
    if (::geteuid() != 0 || !hasProgram(QStringLiteral("unshare")))
        GTEST_SKIP() << "needs root and unshare for a private tmpfs";
    TempTree tree;
    const QString large = tree.file(QStringLiteral("src/large.bin"), randomBytes(3 * kMiB));
    const QString small = tree.file(QStringLiteral("src/small.bin"), randomBytes(10 * 1024));
    const QString full = tree.dir(QStringLiteral("full"));
    const QString script = QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$1\" && \"$2\" \"$3\" \"$4\" && ls -A \"$1\"");
    QProcess child;
    child.setProcessEnvironment(childEnvironment({{QStringLiteral("WF_RUN_SOURCES"), large + u'\n' + small},
                                                  {QStringLiteral("WF_RUN_DESTINATION"), full},
                                                  {QStringLiteral("WF_RUN_KIND"), QStringLiteral("copy")}}));
    child.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), full, QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--gtest_also_run_disabled_tests"), kChildFilter});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput();
    const QList<QByteArray> items = itemLines(output);
    if (items.isEmpty())
        GTEST_SKIP() << "no private tmpfs here: " << child.readAllStandardError().toStdString();
    EXPECT_EQ(items, (QList<QByteArray>{QByteArray::number(int(ItemStatus::failed)) + " No space left on device",
                                        QByteArray::number(int(ItemStatus::completed)) + " "}));
    EXPECT_EQ(output.trimmed().split('\n').last().trimmed(), "small.bin") << "nothing else is left: " << output.toStdString();
}

TEST(TransferRunnerFaults, aKilledMoveKeepsItsSourceAndNoCopyUnderTheItemsName)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "file");
        TempTree tree;
        const QString source = folder ? tree.dir(QStringLiteral("src/item")) : tree(QStringLiteral("src/item"));
        tree.file(folder ? QStringLiteral("src/item/data.bin") : QStringLiteral("src/item"), randomBytes(4 * kMiB));
        const QByteArray before = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -type f | sort | xargs sha256sum"),
                                                             QStringLiteral("sh"), tree(QStringLiteral("src"))}).out;
        const QString out = tree.dir(QStringLiteral("out"));
        const QString marker = tree(QStringLiteral("held"));
        QProcess child;
        child.setProcessEnvironment(childEnvironment({{QStringLiteral("WF_RUN_SOURCES"), source},
                                                      {QStringLiteral("WF_RUN_DESTINATION"), out},
                                                      {QStringLiteral("WF_RUN_KIND"), QStringLiteral("move")},
                                                      {QStringLiteral("WF_RUN_HOLD_MARKER"), marker}}));
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_also_run_disabled_tests"), kChildFilter});
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(marker); }, 30000));
        signalChild(child, SIGKILL);
        child.waitForFinished(10000);
        const QByteArray after = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . -type f | sort | xargs sha256sum"),
                                                            QStringLiteral("sh"), tree(QStringLiteral("src"))}).out;
        EXPECT_EQ(after, before) << "the source is complete";
        for (const QString &name : listed(out))
            EXPECT_TRUE(name.startsWith(QLatin1String(ChunkedCopier::kPartialPrefix))) << name.toStdString();
    }
}

// ---- gaps, depth, folders into themselves, long names ------------------------------------------

namespace {

/// `find | sort` of a tree, hashed (a deep tree's paths run to megabytes).
QByteArray listingDigest(const QString &folder)
{
    return run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && find . | LC_ALL=C sort | sha256sum"),
                                      QStringLiteral("sh"), folder}, 600000).out;
}

/// Every path and every file's digest: a source that must stay whole.
QByteArray contentDigest(const QString &folder)
{
    return run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                      QStringLiteral("cd \"$1\" && find . | LC_ALL=C sort && find . -type f | LC_ALL=C sort | xargs -r sha256sum"),
                                      QStringLiteral("sh"), folder}).out;
}

/// A chain of `depth` folders named "d" below `root`, made relative to each other (the path
/// outgrows PATH_MAX), with a file every 1,000 levels and a link at the bottom.
bool makeDeepTree(const QString &root, int depth)
{
    if (!QDir().mkpath(root))
        return false;
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        if (level % 1000 == 0) {
            const int file = ::openat(fd, "f.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (file < 0 || ::write(file, "x", 1) != 1)
                return false;
            ::close(file);
        }
        if (::mkdirat(fd, "d", 0755) != 0)
            return false;
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    if (fd < 0)
        return false;
    const bool linked = ::symlinkat("..", fd, "up") == 0;
    ::close(fd);
    return linked;
}

/// The process's soft limit of open files, lowered for the object's life.
class OpenFileLimit
{
public:
    explicit OpenFileLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = std::min(limit, m_saved.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    struct rlimit m_saved {};
};

} // namespace

TEST_F(TransferRunner, aTreeTenThousandFoldersDeepIsCopiedAndMovedAtTheUsualFileLimit)
{
    TempTree tree;
    const QString source = tree(QStringLiteral("deep"));
    ASSERT_TRUE(makeDeepTree(source, 10000));
    // cp -a itself stops near 2,000 levels here ("File name too long", its paths outgrow
    // PATH_MAX), so the source's own listing is the oracle; the benchmark compares with cp -a
    // at 2,000 levels.
    const QByteArray expected = listingDigest(source);
    ASSERT_FALSE(expected.isEmpty());
    {
        const OpenFileLimit limit(1024);
        for (const FileTransferKind kind : {FileTransferKind::copy, FileTransferKind::move}) {
            const bool move = kind == FileTransferKind::move;
            SCOPED_TRACE(move ? "move" : "copy");
            const QString destination = tree.dir(move ? QStringLiteral("moved") : QStringLiteral("copied"));
            const QUuid id = start(kind, {source}, destination);
            ASSERT_TRUE(finish(id, 600000));
            EXPECT_EQ(item(id, 0).status, ItemStatus::completed) << item(id, 0).error.value_or(QString()).toStdString();
            EXPECT_EQ(listingDigest(destination + QStringLiteral("/deep")), expected);
            EXPECT_EQ(platform::existsWithoutFollowingLinks(source), !move);
        }
    }
    // The temporary folder's own clean-up recurses and would stop at PATH_MAX.
    for (const QString &folder : {tree(QStringLiteral("copied")), tree(QStringLiteral("moved")), source})
        ChunkedCopier::removePartialCopy(folder);
}

TEST_F(TransferRunner, aFolderCopiedOrMovedIntoItselfIsRefusedBeforeAnythingIsMade)
{
    test::RecordingIslandNotices notices;
    IslandNotices::setShared(&notices);
    TempTree tree;
    tree.file(QStringLiteral("src/a.txt"), "a");
    tree.dir(QStringLiteral("src/sub"));
    const QByteArray before = contentDigest(tree(QStringLiteral("src")));
    platform::resetBeepCount();
    for (const FileTransferKind kind : {FileTransferKind::copy, FileTransferKind::move}) {
        const bool move = kind == FileTransferKind::move;
        SCOPED_TRACE(move ? "move" : "copy");
        for (const QString &into : {tree(QStringLiteral("src/sub")), tree(QStringLiteral("src"))}) {
            const QUuid id = start(kind, {tree(QStringLiteral("src"))}, into);
            ASSERT_TRUE(finish(id));
            EXPECT_EQ(item(id, 0).status, ItemStatus::failed);
            EXPECT_EQ(item(id, 0).error.value_or(QString()),
                      move ? QStringLiteral("“src” can’t be moved into itself.") : QStringLiteral("“src” can’t be copied into itself."));
        }
    }
    EXPECT_EQ(contentDigest(tree(QStringLiteral("src"))), before) << "nothing made, nothing removed";
    EXPECT_EQ(platform::beepCount(), 4);
    ASSERT_EQ(notices.shown.size(), 4);
    EXPECT_EQ(notices.shown.first().title, QStringLiteral("“src” can’t be copied into itself."));
    EXPECT_EQ(notices.shown.last().title, QStringLiteral("“src” can’t be moved into itself."));
    IslandNotices::setShared(nullptr);
}

TEST_F(TransferRunner, aLongNameCopiedIntoItsOwnFolderIsShortenedOnACharacterBoundary)
{
    TempTree tree;
    // 1 + 125 × 2 + 4 = 255 bytes: no room for " copy" unless the stem gives some up.
    const QString name = u'x' + QString(125, QChar(0x00E9)) + QStringLiteral(".txt");
    ASSERT_EQ(name.toUtf8().size(), 255);
    const QString folder = tree.dir(QStringLiteral("folder"));
    const QString original = tree.file(QStringLiteral("folder/") + name, "long");
    for (int i = 0; i < 2; ++i) {
        const QUuid id = start(FileTransferKind::copy, {original}, folder);
        ASSERT_TRUE(finish(id));
        EXPECT_EQ(item(id, 0).status, ItemStatus::completed) << item(id, 0).error.value_or(QString()).toStdString();
    }
    const QString stem1 = u'x' + QString(122, QChar(0x00E9));
    const QString stem2 = u'x' + QString(121, QChar(0x00E9));
    QStringList expected{name, stem1 + QStringLiteral(" copy.txt"), stem2 + QStringLiteral(" copy 2.txt")};
    expected.sort();
    QStringList names = listed(folder);
    names.sort();
    EXPECT_EQ(names, expected);
    for (const QString &copy : names) {
        EXPECT_LE(copy.toUtf8().size(), 255);
        EXPECT_TRUE(sameBytes(original, folder + u'/' + copy));
    }
}

// Run by the test below in a mount namespace of its own.
TEST_F(TransferRunner, DISABLED_privateMounts)
{
    // Entries a starved tmpfs cannot take: the item fails, nothing stays there, a move keeps all.
    struct Case {
        const char *name;
        bool foldersWithFiles;
        int inodes;
        FileTransferKind kind;
    };
    const Case cases[] = {{"40 links in 10 folders, copied", false, 20, FileTransferKind::copy},
                          {"40 links in 10 folders, moved", false, 20, FileTransferKind::move},
                          {"40 folders with a file and a link, copied", true, 50, FileTransferKind::copy},
                          {"40 folders with a file and a link, moved", true, 50, FileTransferKind::move}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        for (int folder = 0; folder < (c.foldersWithFiles ? 40 : 10); ++folder) {
            const QString at = QStringLiteral("src/f%1").arg(folder);
            tree.dir(at);
            if (c.foldersWithFiles) {
                tree.file(at + QStringLiteral("/data.txt"), QByteArray::number(folder));
                tree.symlink(at + QStringLiteral("/link"), QStringLiteral("data.txt"));
            } else {
                for (int link = 0; link < 4; ++link)
                    tree.symlink(at + QStringLiteral("/l%1").arg(link), QStringLiteral("t%1").arg(link));
            }
        }
        const QByteArray before = contentDigest(tree(QStringLiteral("src")));
        const QString small = tree.dir(QStringLiteral("small"));
        ASSERT_TRUE(mountTmpfs(small, QStringLiteral("size=16m,nr_inodes=%1").arg(c.inodes)));
        const QUuid id = start(c.kind, {tree(QStringLiteral("src"))}, small);
        ASSERT_TRUE(finish(id));
        EXPECT_EQ(service.operation(id)->status, Status::failed);
        EXPECT_EQ(item(id, 0).status, ItemStatus::failed);
        const QString text = item(id, 0).error.value_or(QString());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Couldn’t write to ") + small + QStringLiteral("/src/f"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": No space left on device"))) << text.toStdString();
        EXPECT_EQ(found(small), QStringList());
        EXPECT_EQ(contentDigest(tree(QStringLiteral("src"))), before);
        run(QStringLiteral("umount"), {small});
    }

    // A bind mount of the sub-folder is the sub-folder: copying the folder there is refused too.
    TempTree tree;
    tree.file(QStringLiteral("src/a.txt"), "a");
    tree.dir(QStringLiteral("src/sub"));
    const QString bind = tree.dir(QStringLiteral("bind"));
    ASSERT_EQ(run(QStringLiteral("mount"), {QStringLiteral("--bind"), tree(QStringLiteral("src/sub")), bind}).exitCode, 0);
    const QByteArray before = contentDigest(tree(QStringLiteral("src")));
    const QUuid id = start(FileTransferKind::copy, {tree(QStringLiteral("src"))}, bind);
    ASSERT_TRUE(finish(id));
    EXPECT_EQ(item(id, 0).status, ItemStatus::failed);
    EXPECT_EQ(item(id, 0).error.value_or(QString()), QStringLiteral("“src” can’t be copied into itself."));
    EXPECT_EQ(contentDigest(tree(QStringLiteral("src"))), before);
    run(QStringLiteral("umount"), {bind});
}

TEST_F(TransferRunner, gapsOnAStarvedDiskFailTheItemAndABindMountIsNoWayIntoItself)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount";
    if (const QString why = runWithPrivateMounts(QStringLiteral("TransferRunner.DISABLED_privateMounts")); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
}

TEST_F(TransferRunner, namesThatAreNotUtf8OrHoldAReplacementCharacterAreCopiedAndMoved)
{
    const QByteArray names[] = {QByteArray("raw-\xff.txt"), QByteArray("literal-\xef\xbf\xbd.txt")};
    for (const FileTransferKind kind : {FileTransferKind::copy, FileTransferKind::move}) {
        const bool move = kind == FileTransferKind::move;
        SCOPED_TRACE(move ? "move" : "copy");
        TempTree tree;
        QStringList sources;
        for (const QByteArray &name : names) {
            const QString alone = platform::appendingPathComponent(tree.dir(QStringLiteral("src")), platform::pathFromNative(name));
            const QString inside = platform::appendingPathComponent(tree.dir(QStringLiteral("src/folder")), platform::pathFromNative(name));
            ASSERT_TRUE(platform::createFileExclusively(alone, name));
            ASSERT_TRUE(platform::createFileExclusively(inside, name));
            sources.append(alone);
        }
        sources.append(tree(QStringLiteral("src/folder")));
        const QByteArray before = contentDigest(tree(QStringLiteral("src")));
        const QString destination = tree.dir(QStringLiteral("out"));
        const QUuid id = start(kind, sources, destination);
        ASSERT_TRUE(finish(id));
        EXPECT_EQ(statuses(id), (QList<ItemStatus>{ItemStatus::completed, ItemStatus::completed, ItemStatus::completed}));
        EXPECT_EQ(contentDigest(destination), before);
        EXPECT_EQ(found(tree(QStringLiteral("src"))).isEmpty(), move);
        // The temporary folder's own clean-up cannot name them.
        ChunkedCopier::removePartialCopy(destination);
        ChunkedCopier::removePartialCopy(tree(QStringLiteral("src")));
    }
}
