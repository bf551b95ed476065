// Listing the subfolders of a folder as the address bar's chevron menu does (one level, hidden
// entries and files left out, links not followed, sorted by the app's collation) in a folder
// of 100,000 subfolders and 10,000 files, against
// `find D -mindepth 1 -maxdepth 1 -type d ! -name '.*' | sort` on the same folder in the same
// run. Prints both medians and the ratio; the goal is a ratio of at most 2.

#include "BenchTiming.h"

#include "platform/Paths.h"
#include "window/widgets/ChevronDropdown.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFolders = 100'000;
constexpr int kFiles = 10'000;
constexpr int kRuns = 5;

// Made once under the build tree; names mix case and numbers so that the collation has work.
QString makeFolder()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/subfolder-listing");
    if (QFile::exists(dir + QStringLiteral("/.made")))
        return dir;
    std::printf("making %d folders and %d files in %s …\n", kFolders, kFiles, qPrintable(dir));
    std::fflush(stdout);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < kFolders; ++i) {
        const QByteArray path = (dir + (i % 2 ? QStringLiteral("/Project %1") : QStringLiteral("/project-%1")).arg(i)).toUtf8();
        ::mkdir(path.constData(), 0755);
    }
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = (dir + QStringLiteral("/note %1.txt").arg(i)).toUtf8();
        if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); fd >= 0)
            ::close(fd);
    }
    QFile(dir + QStringLiteral("/.made")).open(QIODevice::WriteOnly);
    return dir;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = makeFolder();
    const QUrl url = wf::platform::fileUrl(dir);

    // One unmeasured pass of each, so that both read a warm cache of the folder.
    const qsizetype listed = wf::ChevronDropdownContent::loadSubfolders(url).size();
    const QString peer = QStringLiteral("find %1 -mindepth 1 -maxdepth 1 -type d ! -name '.*' | sort")
                             .arg(wf::bench::shellQuoted(dir));
    wf::bench::timeShell(peer);

    std::vector<double> ours;
    std::vector<double> theirs;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<QUrl> urls = wf::ChevronDropdownContent::loadSubfolders(url);
        ours.push_back(wf::bench::msSince(timer));
        if (urls.size() != listed)
            return 1;
        theirs.push_back(wf::bench::timeShell(peer));
    }
    const double oursMs = wf::bench::median(ours);
    const double theirsMs = wf::bench::median(theirs);
    std::printf("subfolders listed:        %lld (of %d folders, %d files)\n", qlonglong(listed), kFolders, kFiles);
    std::printf("loadSubfolders:           %.1f ms (median of %d)\n", oursMs, kRuns);
    std::printf("find | sort:              %.1f ms (median of %d)\n", theirsMs, kRuns);
    std::printf("ratio:                    %.2f (goal: at most 2)\n", oursMs / theirsMs);
    return listed == kFolders ? 0 : 1;
}
