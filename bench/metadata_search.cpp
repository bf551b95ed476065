// Searches that read files (SpotlightSearch), warm, median of 5, against the tools a person
// would reach for, in the same run:
// - contents: 50,000 generated text files of about 4 KiB (made once in the build tree), a word
//   in 1% of them, against `rg -l -i -F WORD ROOT`. Goal: at most 2 × rg. The times to the
//   first progress callback and to the ready one are printed too;
// - tags: 100,000 files, every tenth tagged "Red", against
//   `getfattr -R -n user.xdg.tags --absolute-names ROOT`. Goal: no slower than getfattr;
// - names: a whole-computer query over the million-row index of the generated tree
//   (bench/IndexBench.h), against `plocate -d FILE -i -c WORD`. Goal: at most 2 × plocate.

#include "BenchTiming.h"
#include "IndexBench.h"

#include "platform/Paths.h"
#include "platform/TagAttribute.h"
#include "search/IndexCrawler.h"
#include "search/SearchIndex.h"
#include "search/SpotlightSearch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace wf;

namespace {

constexpr int kRuns = 5;

/// A tree made once in the build folder: `files` files in folders of 500, each written by `make`.
QString madeTree(const QString &name, int files, const std::function<void(const QByteArray &path, int i)> &make)
{
    const QString root = QCoreApplication::applicationDirPath() + u'/' + name;
    const QString done = root + QStringLiteral(".complete");
    if (QFile::exists(done))
        return root;
    std::printf("making %s …\n", qPrintable(root));
    std::fflush(stdout);
    QDir(root).removeRecursively();
    for (int i = 0; i < files; ++i) {
        const QString folder = root + QStringLiteral("/d%1").arg(i / 500, 3, 10, QLatin1Char('0'));
        if (i % 500 == 0)
            QDir().mkpath(folder);
        make(platform::nativePath(folder + QStringLiteral("/f%1.txt").arg(i, 6, 10, QLatin1Char('0'))).value(), i);
    }
    QFile marker(done);
    marker.open(QIODevice::WriteOnly);
    return root;
}

void writeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

struct Timed {
    double readyMs = 0;
    double firstProgressMs = -1;
    int count = 0;
};

Timed timeSearch(const QString &text, const std::optional<QString> &scope, const SearchOptions &options)
{
    Timed timed;
    bool ready = false;
    QElapsedTimer timer;
    timer.start();
    SpotlightSearch search(text, scope ? std::optional<QUrl>(platform::fileUrl(*scope)) : std::nullopt, options, 500,
                           [&] { ready = true; });
    search.setOnProgress([&] {
        if (timed.firstProgressMs < 0)
            timed.firstProgressMs = bench::msSince(timer);
    });
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    timed.readyMs = bench::msSince(timer);
    timed.count = search.resultCount();
    return timed;
}

Timed medianOf(const QString &text, const std::optional<QString> &scope, const SearchOptions &options)
{
    timeSearch(text, scope, options); // warm
    std::vector<double> ready;
    std::vector<double> progress;
    Timed last;
    for (int run = 0; run < kRuns; ++run) {
        last = timeSearch(text, scope, options);
        ready.push_back(last.readyMs);
        progress.push_back(last.firstProgressMs);
    }
    last.readyMs = bench::median(ready);
    last.firstProgressMs = bench::median(progress);
    return last;
}

double medianShell(const QString &command)
{
    bench::timeShell(command); // warm
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run)
        times.push_back(bench::timeShell(command));
    return bench::median(times);
}

bool report(const char *what, double ours, double peer, const char *peerName, double allowed)
{
    const bool met = ours <= allowed * peer;
    std::printf("%-9s ours %8.1f ms   %s %8.1f ms   ratio %.2f (goal %.1f) %s\n", what, ours, peerName, peer, ours / peer,
                allowed, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool met = true;

    // Contents: 50,000 files of about 4 KiB, "zanzibar" in every hundredth.
    QByteArray filler;
    while (filler.size() < 4000)
        filler += "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor\n";
    const QString texts = platform::resolvingSymlinks(madeTree(QStringLiteral("metadata_texts"), 50'000, [&](const QByteArray &path, int i) {
        writeFile(path, i % 100 == 0 ? filler + "the Zanzibar spice route\n" : filler);
    }));
    SearchOptions none;
    const Timed contents = medianOf(QStringLiteral("contents:zanzibar"), texts, none);
    const double rg = medianShell(QStringLiteral("rg -l -i -F zanzibar %1").arg(bench::shellQuoted(texts)));
    std::printf("contents: %d files found; first progress %.1f ms, ready %.1f ms\n", contents.count,
                contents.firstProgressMs, contents.readyMs);
    met = report("contents", contents.readyMs, rg, "rg", 2.0) && met;

    // Tags: 100,000 files, every tenth tagged.
    const QString tagged = platform::resolvingSymlinks(madeTree(QStringLiteral("metadata_tags"), 100'000, [](const QByteArray &path, int i) {
        writeFile(path, {});
        if (i % 10 == 0)
            platform::TagAttribute::write(path, {QStringLiteral("Red")});
    }));
    SearchOptions red;
    red.tags = {QStringLiteral("Red")};
    const Timed tags = medianOf(QString(), tagged, red);
    const double getfattr = medianShell(
        QStringLiteral("getfattr -R -n user.xdg.tags --absolute-names %1 2>/dev/null").arg(bench::shellQuoted(tagged)));
    std::printf("tags: %d files found\n", tags.count);
    met = report("tags", tags.readyMs, getfattr, "getfattr", 1.0) && met;

    // Names: the whole computer as the million-row index of the generated tree.
    const QString root = platform::resolvingSymlinks(bench::generatedTree());
    const FileIndex index = IndexCrawler::walk(IndexScope{{root}, true}, 8, {}, 0.4, {});
    SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(index));
    const QString database = QCoreApplication::applicationDirPath() + QStringLiteral("/metadata_search.plocate.db");
    bench::timeShell(QStringLiteral("updatedb.plocate -l 0 -U %1 -o %2 --prunepaths '' --prunefs '' --prunenames ''")
                         .arg(bench::shellQuoted(root), bench::shellQuoted(database)));
    for (const char *word : {"report", "budget"}) {
        const Timed names = medianOf(QString::fromLatin1(word), std::nullopt, none);
        const double plocate = medianShell(QStringLiteral("plocate -d %1 -i -c %2").arg(bench::shellQuoted(database), QString::fromLatin1(word)));
        std::printf("names '%s': %d found in %u rows\n", word, names.count, index.count());
        met = report("names", names.readyMs, plocate, "plocate", 2.0) && met;
    }
    SearchIndex::shared().setSnapshotForTesting(nullptr);
    std::printf("goals: %s\n", met ? "all met" : "some missed");
    return 0;
}
