// Type-to-select in the icon grid on a pane of 100,000 files, offscreen: the time from a key
// to the new selection, for a prefix that matches near the end of the listing; in the same run
// `grep -c -i '^prefix'` over a file of the same names. Target: at most 1 x grep's time.
//
//   bench/bench_grid_type_select [files]

#include "BenchFolders.h"
#include "BenchGrid.h"
#include "BenchTiming.h"

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "views/widgets/BackgroundContextCollectionView.h"
#include "views/widgets/FileCollectionView.h"
#include "views/widgets/FileCollectionViewCoordinator.h"
#include "views/widgets/GridView.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);
    const QString folder = wf::bench::makeFolder(QStringLiteral("grid-type-select-%1").arg(count), count, false);

    wf::bench::GridOnFolder shown(folder);
    wf::BrowserState &pane = shown.pane;
    wf::BackgroundContextCollectionView *grid = shown.collection()->collectionView();
    const wf::DisplayedListing &items = shown.collection()->coordinator()->items;

    // A prefix that only a name near the end of the listing begins with.
    const QString target = items.at(items.size() - 3).name;
    const QString prefix = target.left(target.size() - 4);
    QTemporaryDir scratch;
    const QString names = scratch.path() + QStringLiteral("/names");
    {
        QFile file(names);
        file.open(QIODevice::WriteOnly);
        for (const wf::FileItem &item : items)
            file.write(item.name.toUtf8() + '\n');
    }

    const auto typeOnce = [&](quint64 stamp) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, prefix);
        key.setTimestamp(stamp);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(grid, &key);
        const double ms = wf::bench::msSince(timer);
        if (pane.selection() != QSet<QUrl>{items.at(items.size() - 3).url})
            std::fprintf(stderr, "the typed prefix selected something else\n");
        pane.setSelection({});
        QCoreApplication::processEvents();
        return ms;
    };
    const double first = typeOnce(1000);
    std::vector<double> ours, greps;
    for (int run = 0; run < 10; ++run) {
        ours.push_back(typeOnce(10000 + quint64(run) * 1000));
        greps.push_back(wf::bench::timeShell(QStringLiteral("grep -c -i %1 %2")
                                                 .arg(wf::bench::shellQuoted(QLatin1Char('^') + prefix), wf::bench::shellQuoted(names))));
    }
    const double a = wf::bench::median(ours);
    const double b = wf::bench::median(greps);
    std::printf("%lld files, the prefix \"%s\" matching near the end, median of 10\n", qlonglong(items.size()), qPrintable(prefix));
    std::printf("  the first key after a listing (names lower-cased): %8.3f ms\n", first);
    std::printf("  a key to the new selection:                        %8.3f ms\n", a);
    std::printf("  grep -c -i over the names:                         %8.3f ms\n", b);
    std::printf("  ratio: %.2f (target at most 1)\n", a / b);
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
