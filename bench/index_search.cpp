// Searches of the file-name index over the generated million-entry tree (bench/IndexBench.h),
// warm, median of 9, against plocate and findutils' locate on databases of the same tree:
// - "a", "rep", "report", "report 2024", "*.pdf", "ext:pdf", "kind:image" and "café" through
//   IndexSearch::search (limit 500, best match); the word queries also as whole processes of
//   `plocate -d FILE -i -c WORD…` and `locate.findutils -d FILE -i -c WORD…`.
// Goals: each word query no slower than plocate; a word of three letters or more over the
// million names within 20 ms. The counts of both sides are printed: plocate matches whole
// paths, the index names and folder words.
// Then the same queries over 5,000,000 rows (five copies of the tree in one index), one range
// against the split the index chooses.

#include "BenchTiming.h"
#include "IndexBench.h"

#include "search/IndexCrawler.h"
#include "search/IndexSearch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <cstdio>
#include <vector>

using namespace wf;

namespace {

constexpr int kRuns = 9;

struct Query {
    const char *text;
    bool isWords; ///< also asked of plocate and locate
};

const Query kQueries[] = {{"a", true},       {"rep", true},     {"report", true},     {"report 2024", true},
                          {"*.pdf", false},  {"ext:pdf", false}, {"kind:image", false}, {"caf\u00e9", true}};

double timeSearch(const IndexSearch::Request &request, const FileIndex &index, int &total)
{
    std::vector<double> times;
    for (int run = 0; run <= kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        total = IndexSearch::search(request, index).total;
        if (run > 0)
            times.push_back(bench::msSince(timer));
    }
    return bench::median(times);
}

/// The median time of a locate run and the count it printed.
std::pair<double, QByteArray> timeLocate(const QString &program, const QString &database, const QString &words)
{
    QStringList arguments{QStringLiteral("-d"), database, QStringLiteral("-i"), QStringLiteral("-c")};
    arguments += words.split(u' ');
    std::vector<double> times;
    QByteArray count;
    for (int run = 0; run <= kRuns; ++run) {
        QProcess tool;
        QElapsedTimer timer;
        timer.start();
        tool.start(program, arguments);
        tool.waitForFinished(-1);
        if (run > 0)
            times.push_back(bench::msSince(timer));
        count = tool.readAllStandardOutput().trimmed();
    }
    return {bench::median(times), count};
}

IndexSearch::Request requestFor(const char *text)
{
    IndexSearch::Request request;
    request.query = SearchQuery::parse(QString::fromUtf8(text));
    request.limit = 500;
    request.now = QDateTime::currentDateTimeUtc();
    return request;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString root = platform::resolvingSymlinks(bench::generatedTree());
    const QString folder = QCoreApplication::applicationDirPath();
    const FileIndex index = IndexCrawler::walk(IndexScope{{root}, true}, 8, {}, 0.4, {});
    std::printf("%u rows of %s\n", index.count(), qPrintable(root));

    const QString plocateDb = folder + QStringLiteral("/index_search.plocate.db");
    const QString locateDb = folder + QStringLiteral("/index_search.locate.db");
    bench::timeShell(QStringLiteral("updatedb.plocate -l 0 -U %1 -o %2 --prunepaths '' --prunefs '' --prunenames ''")
                         .arg(bench::shellQuoted(root), bench::shellQuoted(plocateDb)));
    bench::timeShell(QStringLiteral("updatedb.findutils --localpaths=%1 --prunepaths= --output=%2")
                         .arg(bench::shellQuoted(root), bench::shellQuoted(locateDb)));

    bool met = true;
    for (const Query &query : kQueries) {
        int total = 0;
        const double ours = timeSearch(requestFor(query.text), index, total);
        std::printf("%-12s ours %7.1f ms (%7d)", query.text, ours, total);
        const qsizetype letters = QString::fromUtf8(query.text).size();
        if (query.isWords) {
            const auto [plocate, plocateCount] = timeLocate(QStringLiteral("plocate"), plocateDb, QString::fromUtf8(query.text));
            const auto [locate, locateCount] = timeLocate(QStringLiteral("locate.findutils"), locateDb, QString::fromUtf8(query.text));
            const bool faster = ours <= plocate;
            const bool quick = letters < 3 || ours <= 20;
            met = met && faster && quick;
            std::printf("   plocate %7.1f ms (%s)   locate %7.1f ms (%s)   ratio %.2f %s%s", plocate, plocateCount.constData(),
                        locate, locateCount.constData(), ours / plocate, faster ? "met" : "MISSED",
                        quick ? "" : ", over 20 ms");
        }
        std::printf("\n");
    }

    // Five copies of the tree's names in one index: 5,000,000 rows, one range against the split.
    FileIndex five = index;
    for (int copy = 0; copy < 4; ++copy)
        five.merge(index);
    std::printf("%u rows (five copies), %lld ranges\n", five.count(), qlonglong(five.searchChunks().size()));
    for (const Query &query : kQueries) {
        int total = 0;
        IndexSearch::setMaxRangesForTesting(1);
        const double one = timeSearch(requestFor(query.text), five, total);
        IndexSearch::setMaxRangesForTesting(0);
        const double split = timeSearch(requestFor(query.text), five, total);
        std::printf("%-12s one range %7.1f ms   split %7.1f ms (%d)\n", query.text, one, split, total);
    }
    std::printf("goals: %s\n", met ? "all met" : "some missed");
    return 0;
}
