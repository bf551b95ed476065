// Looks up the icons of 10 000 files through fileIcon(), as sidebar rows and the start page do,
// once cold (empty cache: every icon made) and once warm (the icons still cached: the path
// cache keeps the newest FileIcons::kPathIconLimit, so the warm pass is over the last 5 000), against
// `file -b --mime-type` over the same files in the same run, the peer that reads each file to
// name its type. Target: cold at most the time of file; warm far below it.
//
//   bench/bench_file_icon   (the folder is made once, under the build tree)

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "model/icons/FileIcons.h"
#include "platform/Paths.h"
#include "sidebar/FileIconLookup.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>

#include <cstdio>

namespace {

double lookUpAll(const QList<QUrl> &urls)
{
    QElapsedTimer clock;
    clock.start();
    QList<QFuture<wf::IconImage>> pending;
    pending.reserve(urls.size());
    for (const QUrl &url : urls)
        pending << wf::fileIcon(url);
    for (QFuture<wf::IconImage> &future : pending)
        future.waitForFinished();
    return wf::bench::msSince(clock);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = wf::bench::makeFolder(QStringLiteral("file-icon-10000"), 10000, true);
    QList<QUrl> urls;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        urls << wf::platform::fileUrl(folder + QLatin1Char('/') + name);
    const QString file = QStringLiteral("cd %1 && file -b --mime-type -- * > /dev/null").arg(wf::bench::shellQuoted(folder));

    (void)wf::bench::timeShell(file);
    std::vector<double> cold, warm, peer;
    for (int round = 0; round < 5; ++round) {
        wf::FileIcons::clearAll();
        cold.push_back(lookUpAll(urls));
        warm.push_back(lookUpAll(urls.mid(urls.size() - wf::FileIcons::kPathIconLimit)));
        peer.push_back(wf::bench::timeShell(file));
    }
    const double c = wf::bench::median(cold), w = wf::bench::median(warm), p = wf::bench::median(peer);
    std::printf("%lld items   fileIcon cold: %.1f ms   warm (5000): %.1f ms   file --mime-type: %.1f ms   cold ratio %.2f "
                "(target at most 1.00) %s\n",
                qlonglong(urls.size()), c, w, p, c / p, c <= p ? "met" : "MISSED");
    return 0;
}
