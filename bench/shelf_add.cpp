// What putting a large folder on the Shelf costs: one folder of 100,000 empty files added,
// timed from add() until its item is appended (the folder's entries are counted off the GUI
// thread). In the same run `find DIR -mindepth 1 -maxdepth 1 | wc -l` counts the same folder.
// Target: at most 1.5x find's time (medians of five runs each).

#include "BenchHome.h"
#include "BenchTiming.h"

#include "drawer/ShelfService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kFiles = 100000;
constexpr int kRuns = 5;

bool makeFiles(const QString &folder)
{
    const QByteArray base = QFile::encodeName(folder);
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray path = base + "/f" + QByteArray::number(i);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useTemporaryHome(home))
        return 1;
    QCoreApplication app(argc, argv);
    const QString folder = home.path() + QStringLiteral("/many");
    QDir().mkpath(folder);
    if (!makeFiles(folder)) {
        std::fprintf(stderr, "cannot make the files\n");
        return 1;
    }
    platform::MemoryDefaultsStore defaults;
    std::vector<double> adds;
    std::vector<double> finds;
    QString subtitle;
    for (int run = 0; run < kRuns; ++run) {
        ShelfService shelf(defaults, platform::TimeSource::system());
        QElapsedTimer timer;
        timer.start();
        shelf.add({platform::fileUrl(folder)});
        while (shelf.items().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        adds.push_back(bench::msSince(timer));
        subtitle = shelf.items().first().subtitle;
        finds.push_back(bench::timeShell(QStringLiteral("find %1 -mindepth 1 -maxdepth 1 | wc -l").arg(bench::shellQuoted(folder))));
    }
    const double add = bench::median(adds);
    const double find = bench::median(finds);
    std::printf("shelf_add: a folder of %d empty files (%s)\n", kFiles, qPrintable(subtitle));
    std::printf("  add until appended: %.1f ms; find | wc -l: %.1f ms; ratio %.2f\n", add, find, add / find);
    bench::verdict("at most 1.5x find", add <= 1.5 * find);
    return 0;
}
