// Builds the effective icons of 10,000 folders under a theme, once with the folder-like
// comparison of the theme service and once with it switched off, alternating over five runs;
// prints the medians and their ratio. Target: the comparison adds at most 20 %, and the stock
// folder icon is analysed once in the whole run.
//
//   bench/bench_theme_folder_icons [folders]   (the folders are made once, under the build tree)

#include "BenchTiming.h"

#include "model/icons/FileIcons.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "ui/ThemeService.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kRuns = 5;

QString makeFolders(int count)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/theme-folders-%1").arg(count);
    const QString marker = dir + QStringLiteral("/.complete");
    if (QFile::exists(marker))
        return dir;
    std::printf("making %d folders in %s …\n", count, qPrintable(dir));
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i)
        ::mkdir(QStringLiteral("%1/folder-%2").arg(dir).arg(i, 5, 10, QLatin1Char('0')).toUtf8().constData(), 0755);
    QFile(marker).open(QIODevice::WriteOnly);
    return dir;
}

double timeIcons(const std::vector<QUrl> &urls, int *tinted)
{
    QElapsedTimer timer;
    timer.start();
    int count = 0;
    for (const QUrl &url : urls)
        count += !wf::FileIcons::resolvedIcon(url).isFile();
    *tinted = count;
    return wf::bench::msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const QString dir = makeFolders(count);
    std::vector<QUrl> urls;
    for (const QString &name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        urls.push_back(wf::platform::fileUrl(dir + QLatin1Char('/') + name));

    wf::platform::MemoryDefaultsStore defaults; // the person's settings stay as they are
    wf::platform::DefaultsStore::setShared(&defaults);
    wf::ThemeService::shared().apply(wf::AppTheme::named(QStringLiteral("nightshade")));

    std::vector<double> withAnalysis, without;
    int tintedWith = 0, tintedWithout = 0;
    for (int run = 0; run < kRuns; ++run) {
        wf::ThemeService::setFolderLikeAnalysisEnabledForTesting(true);
        withAnalysis.push_back(timeIcons(urls, &tintedWith));
        wf::ThemeService::setFolderLikeAnalysisEnabledForTesting(false);
        without.push_back(timeIcons(urls, &tintedWithout));
    }
    wf::ThemeService::setFolderLikeAnalysisEnabledForTesting(true);
    wf::ThemeService::shared().apply(std::nullopt);
    wf::platform::DefaultsStore::setShared(nullptr);

    const double on = wf::bench::median(withAnalysis);
    const double off = wf::bench::median(without);
    std::printf("%zu folders under nightshade, median of %d runs\n", urls.size(), kRuns);
    std::printf("  with the folder-like comparison:    %8.1f ms (%d tinted)\n", on, tintedWith);
    std::printf("  without it:                         %8.1f ms (%d tinted)\n", off, tintedWithout);
    std::printf("  ratio: %.3f (target at most 1.20)\n", on / off);
    std::printf("  stock folder analysed %d time(s) (target 1)\n", wf::ThemeService::referenceAnalysisCountForTesting());
    return 0;
}
