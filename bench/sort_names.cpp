// Sorting 100,000 names by the name key (collation keys computed once per name) against
// GNU `sort -V` in the C.UTF-8 locale on the same names. Prints both times and the ratio;
// the goal is under 150 ms and a ratio below 1.0.

#include "GeneratedNames.h"

#include "model/FileItem.h"
#include "model/SortKey.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryFile>

#include <cstdio>

namespace {

constexpr int kNames = 100'000;
constexpr int kRuns = 5;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<wf::FileItem> items = wf::bench::generatedItems(kNames);
    const wf::SizeOf sizeOf = [](const wf::FileItem &item) { return item.size; };

    QList<double> ours;
    for (int run = 0; run < kRuns; ++run) {
        QList<wf::FileItem> list = items;
        list.detach(); // the pane sorts a list it owns; copying it is not part of the sort
        QElapsedTimer timer;
        timer.start();
        wf::sortByKey(list, wf::SortKey::name, sizeOf);
        ours << timer.nsecsElapsed() / 1e6;
    }

    QTemporaryFile input;
    if (!input.open())
        return 1;
    for (const wf::FileItem &item : items)
        input.write(item.name.toUtf8() + '\n');
    input.flush();

    QList<double> theirs;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = wf::bench::toolMs(QStringLiteral("sort"), {QStringLiteral("-V"), input.fileName()});
        if (ms < 0)
            return 1;
        theirs << ms;
    }

    const double oursMs = wf::bench::median(ours);
    const double theirsMs = wf::bench::median(theirs);
    std::printf("names:            %d\n", kNames);
    std::printf("key-cached sort:  %.1f ms (median of %d)\n", oursMs, kRuns);
    std::printf("sort -V:          %.1f ms (median of %d)\n", theirsMs, kRuns);
    std::printf("ratio:            %.2f\n", oursMs / theirsMs);
    return 0;
}
