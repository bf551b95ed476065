// The index store's start from a saved file of the generated million-entry tree
// (bench/IndexBench.h): the time from start() to the index being usable ("catching up"), against
// `cat FILE > /dev/null`, warm, in the same run. Goal: at most 2 × cat. Also prints the
// resident memory the loaded index adds and the time of one save.

#include "BenchTiming.h"
#include "IndexBench.h"

#include "search/IndexStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdio>
#include <unistd.h>

using namespace wf;

namespace {

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / 1e6 : 0;
}


} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString root = platform::resolvingSymlinks(bench::generatedTree());
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/index_store.wfindex");
    const IndexScope scope{{root}, true};
    IndexStore::Options options;
    options.alwaysWalkBelow = 0; // a loaded index of any size is trusted

    if (!QFile::exists(file)) {
        std::printf("walking %s into %s …\n", qPrintable(root), qPrintable(file));
        IndexStore first(scope, file, {}, options);
        bench::runTask(first.start());
        first.stop();
    }

    std::vector<double> starts;
    double savedMs = 0;
    double addedMB = 0;
    for (int i = 0; i < 5; ++i) {
        const double before = residentMB();
        QElapsedTimer timer;
        std::optional<double> usable;
        IndexStore store(scope, file, [&](IndexStore::State state, qint64) {
            if (state == IndexStore::State::catchingUp && !usable)
                usable = bench::msSince(timer);
        }, options);
        timer.start();
        bench::runTask(store.start());
        starts.push_back(usable.value_or(-1));
        if (i == 0) // later rounds reuse the memory the earlier ones gave back
            addedMB = residentMB() - before;
        store.noteChange();
        QElapsedTimer saving;
        saving.start();
        store.stop(); // saves what is unsaved
        savedMs = bench::msSince(saving);
    }
    std::vector<double> cats;
    for (int i = 0; i < 5; ++i)
        cats.push_back(bench::timeShell(QStringLiteral("cat %1 > /dev/null").arg(bench::shellQuoted(file))));
    const double start = bench::median(starts);
    const double cat = bench::median(cats);
    std::printf("start to catching up: %.1f ms; cat: %.1f ms; ratio %.2f (goal ≤ 2) %s\n", start, cat, start / cat,
                start / cat <= 2 ? "met" : "MISSED");
    std::printf("resident memory added by the loaded index: %.1f MB (file %.1f MB)\n", addedMB,
                double(QFileInfo(file).size()) / 1e6);
    std::printf("one save: %.1f ms\n", savedMs);
    return 0;
}
