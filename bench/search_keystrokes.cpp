// Typing into a pane's search field over a million names: a headless pane on the generated tree
// (bench/IndexBench.h), the index given as a snapshot of its million rows and a usage table of
// 400 entries. Twenty words are typed letter by letter (about 200 keystrokes), each after the
// previous results came. Measured:
// - from the setter to the first update with items, the pane's 30 ms live-search delay
//   included (goal: p99 under 50 ms, so at most 20 ms of the run itself);
// - the GUI thread's time applying each update (goal: none over 16 ms).
// Peer, in the same run: `plocate -d FILE -i -l 500 WORD` for each typed prefix. p50 and p99
// are printed beside plocate's.

#include "BenchServices.h"
#include "BenchTiming.h"
#include "IndexBench.h"

#include "browser/BrowserState.h"
#include "platform/Paths.h"
#include "search/IndexCrawler.h"
#include "search/SearchIndex.h"
#include "search/SearchUsage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cstdio>
#include <vector>

using namespace wf;

namespace {

const char *const kWords[] = {"report", "budget", "invoice", "holiday", "photo",  "summary", "draft",
                              "notes",  "backup", "project", "music",   "letter", "scan",    "receipt",
                              "thesis", "resume", "contract", "slides", "plan",   "archive"};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::BenchServices services;
    const QString root = platform::resolvingSymlinks(bench::generatedTree());
    const FileIndex index = IndexCrawler::walk(IndexScope{{root}, true}, 8, {}, 0.4, {});
    SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(index));
    std::printf("%u rows of %s\n", index.count(), qPrintable(root));

    // 400 uses spread over the tree's files.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SearchUsage::Table usage;
    for (FileIndex::Row row = 1; usage.size() < 400 && row < index.count(); row += index.count() / 400)
        usage.insert(index.path(row), {int(row % 30) + 1, now.addDays(-int(row % 60))});
    services.defaults.setData(QString::fromLatin1(SearchUsage::kDefaultsKey), SearchUsage::encode(usage));

    const QString database = QCoreApplication::applicationDirPath() + QStringLiteral("/search_keystrokes.plocate.db");
    bench::timeShell(QStringLiteral("updatedb.plocate -l 0 -U %1 -o %2 --prunepaths '' --prunefs '' --prunenames ''")
                         .arg(bench::shellQuoted(root), bench::shellQuoted(database)));

    BrowserState pane(platform::fileUrl(root));
    std::vector<double> firstResults;
    std::vector<double> applying;
    std::vector<double> plocate;
    std::vector<std::pair<double, QString>> slowest;
    for (const char *word : kWords) {
        const QString text = QString::fromLatin1(word);
        for (qsizetype letters = 1; letters <= text.size(); ++letters) {
            const QString prefix = text.left(letters);
            // An update shows as new items, a new total or the end of the work; the first one
            // after the run began is the keystroke's answer.
            int updates = 0;
            bool began = false;
            const auto seen = [&] {
                if (began)
                    ++updates;
            };
            const QMetaObject::Connection items = QObject::connect(&pane, &BrowserState::itemsChanged, seen);
            const QMetaObject::Connection total = QObject::connect(&pane, &BrowserState::searchTotalChanged, seen);
            const QMetaObject::Connection working = QObject::connect(&pane, &BrowserState::searchIsWorkingChanged, [&] {
                if (pane.searchIsWorking())
                    began = true;
                else
                    seen();
            });
            QElapsedTimer timer;
            timer.start();
            pane.setSearchQuery(prefix);
            double first = -1;
            while (first < 0 || pane.searchIsWorking()) {
                const int before = updates;
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                if (updates > before) {
                    applying.push_back(bench::msSince(turn));
                    if (first < 0)
                        first = bench::msSince(timer);
                }
                if (timer.elapsed() > 30'000) {
                    std::fprintf(stderr, "no answer for '%s'\n", qPrintable(prefix));
                    break;
                }
            }
            QObject::disconnect(items);
            QObject::disconnect(total);
            QObject::disconnect(working);
            firstResults.push_back(first);
            slowest.push_back({first, prefix});
            plocate.push_back(bench::timeShell(
                QStringLiteral("plocate -d %1 -i -l 500 %2").arg(bench::shellQuoted(database), bench::shellQuoted(prefix))));
        }
    }
    std::sort(slowest.begin(), slowest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("slowest:");
    for (size_t i = 0; i < std::min<size_t>(8, slowest.size()); ++i)
        std::printf(" '%s' %.0f ms", qPrintable(slowest[i].second), slowest[i].first);
    std::printf("\n");
    const double p50 = percentile(firstResults, 0.5);
    const double p99 = percentile(firstResults, 0.99);
    const double longestApply = *std::max_element(applying.begin(), applying.end());
    std::printf("%zu keystrokes: first results p50 %.1f ms, p99 %.1f ms (goal p99 < 50 ms) %s\n", firstResults.size(), p50, p99,
                p99 < 50 ? "met" : "MISSED");
    std::printf("plocate -l 500: p50 %.1f ms, p99 %.1f ms\n", percentile(plocate, 0.5), percentile(plocate, 0.99));
    std::printf("longest turn applying an update: %.1f ms (goal 16 ms) %s; p50 %.1f ms\n", longestApply,
                longestApply <= 16 ? "met" : "MISSED", percentile(applying, 0.5));
    SearchIndex::shared().setSnapshotForTesting(nullptr);
    return 0;
}
