// The file-name index table: 1,000,000 generated names plus every name under /usr appended
// into a FileIndex, then substring scans of the whole table for words of 1, 3, 4 and 8 letters
// against `LC_ALL=C grep -c -F` on the same folded names, one a line, warm, in the same run.
// Prints the time of the million appends and the bytes held per row (the capacities of every
// column and of the child map). The goal: every scan no slower than grep.

#include "BenchTiming.h"
#include "GeneratedNames.h"
#include "IndexBench.h"

#include "search/FileIndex.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cstdio>
#include <limits>
#include <vector>

#include <ftw.h>

using wf::FileIndex;

namespace {

constexpr int kNames = 1'000'000;
constexpr int kRuns = 5;

// nftw() has no user pointer: the walk of /usr fills these.
FileIndex *g_index = nullptr;
std::vector<FileIndex::Row> g_parents; // the row of each depth's folder

int addEntry(const char *path, const struct stat *status, int type, FTW *where)
{
    if (where->level == 0)
        return 0; // the root is added by the caller
    g_parents.resize(size_t(where->level));
    const quint8 flags = type == FTW_D || type == FTW_DNR ? FileIndex::directory : type == FTW_SL ? FileIndex::symlink : 0;
    const FileIndex::Row parent = g_parents[size_t(where->level) - 1];
    const FileIndex::Row row = g_index->append(QByteArrayView(path + where->base), parent, flags, status->st_size, status->st_mtime);
    if (row == FileIndex::none)
        return 1;
    g_index->link(row, parent);
    if (flags & FileIndex::directory)
        g_parents.push_back(row);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<QByteArray> names;
    names.reserve(kNames);
    for (const QString &name : wf::bench::generatedNames(kNames))
        names.append(name.toUtf8());

    FileIndex index;
    QElapsedTimer timer;
    timer.start();
    const FileIndex::Row bench = index.addRoot(QStringLiteral("/bench"));
    FileIndex::Row folder = bench;
    for (int i = 0; i < kNames; ++i) {
        if (i % 1000 == 0) { // a folder of a thousand entries at a time
            folder = index.append(QByteArray("folder ") + QByteArray::number(i / 1000), bench, FileIndex::directory, 0, 0);
            index.link(folder, bench);
        }
        index.link(index.append(names[i], folder, 0, i, 1'700'000'000 + i), folder);
    }
    const double appendMs = wf::bench::msSince(timer);

    g_index = &index;
    g_parents = {index.addRoot(QStringLiteral("/usr"))};
    nftw("/usr", addEntry, 64, FTW_PHYS);
    g_index = nullptr;

    const QString listing = QCoreApplication::applicationDirPath() + QStringLiteral("/file_index_names.txt");
    QFile out(listing);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (FileIndex::Row row = 0; row < index.count(); ++row) {
        out.write(index.foldedName(row).toByteArray());
        out.write("\n", 1);
    }
    out.close();

    const qint64 bytes = wf::bench::indexBytes(index);
    std::printf("rows:               %u (%d generated, the rest from /usr)\n", index.count(), kNames);
    std::printf("million appends:    %.1f ms\n", appendMs);
    std::printf("bytes per row:      %.1f (folded names %.1f)\n", double(bytes) / index.count(),
                double(index.folded.size()) / index.count());

    bool slower = false;
    for (const char *word : {"e", "img", "scan", "document"}) {
        std::vector<double> ours;
        qsizetype hits = 0;
        for (int run = 0; run <= kRuns; ++run) { // the first run warms up
            timer.start();
            hits = index.rows(word, 0, index.count(), std::numeric_limits<qsizetype>::max()).size();
            if (run > 0)
                ours.push_back(wf::bench::msSince(timer));
        }
        const QString command = QStringLiteral("LC_ALL=C grep -c -F %1 %2")
                                    .arg(wf::bench::shellQuoted(QString::fromLatin1(word)), wf::bench::shellQuoted(listing));
        std::vector<double> theirs;
        for (int run = 0; run <= kRuns; ++run) {
            const double ms = wf::bench::timeShell(command);
            if (run > 0)
                theirs.push_back(ms);
        }
        QProcess grep;
        grep.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        grep.waitForFinished(-1);
        const double oursMs = wf::bench::median(ours);
        const double theirsMs = wf::bench::median(theirs);
        slower = slower || oursMs > theirsMs;
        std::printf("%-9s rows: %8lld  %7.1f ms   grep -c: %8s  %7.1f ms   ratio %.2f\n", word, qlonglong(hits), oursMs,
                    grep.readAllStandardOutput().trimmed().constData(), theirsMs, oursMs / theirsMs);
    }
    std::printf("goal (no slower than grep): %s\n", slower ? "missed" : "met");
    return 0;
}
