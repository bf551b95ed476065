// Finds the tagged files of a tree of 200 000 files, 1 % of them tagged, as the Tags pages do,
// against `getfattr -R -n user.xdg.tags` over the same tree in the same run. Each is run once
// to warm the caches, then the median of five runs is taken. Target: at most the time of
// getfattr.
//
//   bench/bench_tags_walk   (the tree is made once, under the build tree: it must be on a file
//                            system that keeps user attributes, which tmpfs does not)

#include "BenchTiming.h"

#include "sidebar/TaggedFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 1000;

/// 200 folders of 1 000 files, every hundredth file tagged; false when the file system keeps
/// no user attributes.
bool makeTree(const QString &root)
{
    const QString done = root + QStringLiteral("/.made");
    if (QFile::exists(done))
        return true;
    std::printf("making %d files in %s …\n", kFolders * kFilesPerFolder, qPrintable(root));
    std::fflush(stdout);
    QDir(root).removeRecursively();
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = root + QStringLiteral("/folder %1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const QByteArray path = (folder + QStringLiteral("/file %1.txt").arg(i)).toUtf8();
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return false;
            ::close(fd);
            if (i % 100 == 0) {
                static const char tags[] = "Work,Red";
                if (::setxattr(path.constData(), "user.xdg.tags", tags, sizeof tags - 1, 0) != 0)
                    return false;
            }
        }
    }
    QFile(done).open(QIODevice::WriteOnly);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString root = QCoreApplication::applicationDirPath() + QStringLiteral("/tags-walk-200000");
    if (!makeTree(root)) {
        std::printf("the build tree's file system keeps no user attributes: nothing to measure\n");
        return 0;
    }
    const QString peerCommand = QStringLiteral("getfattr -R --absolute-names -n user.xdg.tags %1 2>/dev/null").arg(wf::bench::shellQuoted(root));

    qsizetype found = wf::TaggedFiles::findNow({root}, std::nullopt, 5000).size();
    (void)wf::bench::timeShell(peerCommand);
    std::vector<double> ours, peer;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        found = wf::TaggedFiles::findNow({root}, std::nullopt, 5000).size();
        ours.push_back(wf::bench::msSince(clock));
        peer.push_back(wf::bench::timeShell(peerCommand));
    }
    const double mine = wf::bench::median(ours), theirs = wf::bench::median(peer);
    std::printf("tag walk: %.1f ms (%lld tagged)   getfattr -R: %.1f ms   ratio %.2f (target at most 1.00) %s\n", mine,
                static_cast<long long>(found), theirs, mine / theirs, mine <= theirs ? "met" : "MISSED");
    return 0;
}
