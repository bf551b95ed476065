#include "views/ThumbnailTestSupport.h"

#include "model/MountTable.h"
#include "support/SshfsMount.h"
#include "support/TestSupport.h"
#include "views/ThumbnailCache.h"
#include "views/ThumbnailGate.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <csignal>

using namespace wf;
using namespace wf::test;

namespace {

QString sparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.resize(size);
    return path;
}

/// The process and all its descendants, read from /proc (sshd serves each session from a
/// child of its own).
QList<qint64> processTree(qint64 root)
{
    QList<qint64> tree{root};
    for (qsizetype at = 0; at < tree.size(); ++at) {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(tree[at]);
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks + u'/' + task + QStringLiteral("/children"));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &child : children.readAll().split(' '))
                if (!child.trimmed().isEmpty())
                    tree.append(child.trimmed().toLongLong());
        }
    }
    return tree;
}

void signalTree(const QList<qint64> &tree, int signal)
{
    for (const qint64 pid : tree)
        ::kill(pid_t(pid), signal);
}

} // namespace

TEST(NetworkThumbnails, LargeFilesOnASharePassOnlyAsCameraRawAndAHungShareHoldsNothingElse)
{
    SshfsMount mount;
    if (!mount.skipReason.isEmpty())
        GTEST_SKIP() << mount.skipReason.toStdString();
    TempTree local;
    TempTree cacheHome;
    ScopedEnvironment environment;
    environment.set("XDG_CACHE_HOME", cacheHome.path());
    ASSERT_TRUE(MountTable::shared().networkMountPoint(QUrl::fromLocalFile(mount.mountDir), true).has_value());

    constexpr qint64 kThirtyMB = 30'000'000;
    sparseFile(mount.exportDir + QStringLiteral("/big.pdf"), kThirtyMB);
    sparseFile(mount.exportDir + QStringLiteral("/big.dng"), kThirtyMB);
    sparseFile(mount.exportDir + QStringLiteral("/exact.pdf"), ThumbnailCache::kNetworkSizeLimit);
    sparseFile(mount.exportDir + QStringLiteral("/hung.jpg"), 1000);
    const QString localPdf = sparseFile(local(QStringLiteral("big.pdf")), kThirtyMB);

    auto generator = std::make_shared<CountingGenerator>();
    ThumbnailGate gate(2);
    ThumbnailCache cache(generator, &gate);
    struct Case {
        const char *name;
        QString path;
        bool made;
    };
    const Case cases[] = {
        {"30 MB PDF on the share", mount.mountDir + QStringLiteral("/big.pdf"), false},
        {"30 MB camera raw on the share", mount.mountDir + QStringLiteral("/big.dng"), true},
        {"exactly 20 MiB on the share", mount.mountDir + QStringLiteral("/exact.pdf"), true},
        {"30 MB PDF on a local folder", localPdf, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = generator->calls;
        EXPECT_EQ(thumbnailOf(cache, c.path, 64).has_value(), c.made);
        EXPECT_EQ(generator->calls - before, c.made ? 1 : 0);
    }

    // The server stops answering: the share's request waits, a local one does not.
    const QList<qint64> server = processTree(mount.serverPid());
    signalTree(server, SIGSTOP);
    const std::shared_ptr<Answer> hung = ask(cache, mount.mountDir + QStringLiteral("/hung.jpg"), 64);
    waitUntil([] { return false; }, 300);
    const QString photo = local.file(QStringLiteral("photo.jpg"), "x");
    const std::shared_ptr<Answer> nearby = ask(cache, photo, 64);
    const double longest = longestGuiTurnCpuMs([&] { return nearby->done; }, 15000);
    const bool hungWaited = !hung->done;
    signalTree(server, SIGCONT);
    EXPECT_TRUE(nearby->done);
    EXPECT_TRUE(nearby->image.has_value()) << "a local file still gets its thumbnail";
    EXPECT_TRUE(hungWaited) << "the share's request waits while the server is stopped";
    EXPECT_LT(longest, 50);
    EXPECT_TRUE(waitUntil([&] { return hung->done; }, 30000));
}
