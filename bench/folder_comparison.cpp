// Comparing two listings of 100,000 entries each by lower-cased name and size, against
// `comm -3` over the two sorted lists of the same lower-cased names (sorted beforehand, outside
// the timing), in the same run. Prints both times and the ratio; the goal is a ratio below 1.0.

#include "GeneratedNames.h"

#include "operations/FolderComparison.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryFile>

#include <cstdio>

namespace {

constexpr int kEntries = 100'000;
constexpr int kRuns = 5;

/// The right side: the left one with every seventh entry gone, every eleventh renamed in upper
/// case, every thirteenth grown, and a run of entries of its own, kept at the same count.
QList<wf::FileItem> changedCopy(const QList<wf::FileItem> &left)
{
    QList<wf::FileItem> right;
    right.reserve(left.size());
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (i % 7 == 0)
            continue;
        wf::FileItem item = left[i];
        if (i % 11 == 0)
            item.name = item.name.toUpper();
        if (i % 13 == 0)
            item.size = item.size.value_or(0) + 1;
        right.append(item);
    }
    for (qsizetype i = 0; right.size() < left.size(); ++i) {
        wf::FileItem item;
        item.name = QStringLiteral("only on the right %1.dat").arg(i);
        item.size = i;
        right.append(item);
    }
    return right;
}

bool writeSorted(QTemporaryFile &file, const QList<wf::FileItem> &items)
{
    QStringList names;
    for (const wf::FileItem &item : items)
        names.append(item.name.toLower());
    // Sorted as comm, in the C.UTF-8 locale, wants its input: by code points.
    names.sort(Qt::CaseSensitive);
    if (!file.open())
        return false;
    for (const QString &name : std::as_const(names))
        file.write(name.toUtf8() + '\n');
    file.flush();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<wf::FileItem> left = wf::bench::generatedItems(kEntries);
    for (qsizetype i = 0; i < left.size(); ++i)
        left[i].size = i * 37 % 100'003;
    const QList<wf::FileItem> right = changedCopy(left);

    QList<double> ours;
    qsizetype names = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const wf::FolderComparison::Result result = wf::FolderComparison::compare(left, right);
        ours << timer.nsecsElapsed() / 1e6;
        names = result.size();
    }

    QTemporaryFile leftNames;
    QTemporaryFile rightNames;
    if (!writeSorted(leftNames, left) || !writeSorted(rightNames, right))
        return 1;
    QList<double> theirs;
    for (int run = 0; run < kRuns; ++run) {
        const double ms =
            wf::bench::toolMs(QStringLiteral("comm"), {QStringLiteral("-3"), leftNames.fileName(), rightNames.fileName()});
        if (ms < 0)
            return 1;
        theirs << ms;
    }

    const double oursMs = wf::bench::median(ours);
    const double theirsMs = wf::bench::median(theirs);
    std::printf("entries per side: %d (%lld names compared)\n", kEntries, static_cast<long long>(names));
    std::printf("compare:          %.1f ms (median of %d)\n", oursMs, kRuns);
    std::printf("comm -3:          %.1f ms (median of %d)\n", theirsMs, kRuns);
    std::printf("ratio:            %.2f\n", oursMs / theirsMs);
    return 0;
}
