// A pane's listing of 100,000 names: re-sorting it by name with the comparator alone (one
// QCollator::compare per comparison) and with the pane's key-cached sort (one
// QCollatorSortKey per name), against GNU `sort -V` on the same names; then one keystroke in
// the search field, against a loop in the same process that looks for the same text in each
// name without regard to case (a `grep -Fi` run costs mostly its own start-up, which says
// nothing of the search). Prints the times and ratios. Targets: the pane's sort at most 2×
// `sort -V`; one keystroke's filtering of the names no slower than the loop, and under 5 ms.
// Also printed: the filtering with the matching records copied
// into the new listing (records are large, and copying them is memory-bound), the whole read
// of the listing after the keystroke (which also orders the matches), and the first keystroke
// after a new listing (which folds the names once).

#include "GeneratedNames.h"

#include "browser/BrowserState.h"
#include "browser/FoldedNames.h"
#include "platform/DefaultsStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>

#include <algorithm>
#include <cstdio>

using wf::BrowserState;
using wf::FileItem;
using wf::bench::median;
using wf::bench::toolMs;

namespace {

constexpr int kNames = 100'000;
constexpr int kRuns = 5;
constexpr double kKeystrokeTargetMs = 5;

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Keep the person's settings and saved folder views out of it.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    wf::platform::MemoryDefaultsStore defaults;
    wf::platform::DefaultsStore::setShared(&defaults);

    const QList<FileItem> items = wf::bench::generatedItems(kNames);
    QTemporaryFile names;
    if (!names.open())
        return 1;
    for (const FileItem &item : items)
        names.write(item.name.toUtf8() + '\n');
    names.flush();

    const BrowserState::ListingOrder byName;
    const wf::SizeOf ownSize = [](const FileItem &item) { return BrowserState::sortSize(item); };

    QList<double> comparator;
    for (int run = 0; run < 2; ++run) {
        QList<FileItem> list = items;
        list.detach();
        QElapsedTimer timer;
        timer.start();
        std::sort(list.begin(), list.end(),
                  [&](const FileItem &a, const FileItem &b) { return BrowserState::sortsBefore(a, b, byName, ownSize); });
        comparator << msSince(timer);
    }
    QList<double> keyed;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<FileItem> sorted = BrowserState::sortListing(items, byName, ownSize);
        keyed << msSince(timer);
    }
    QList<double> sortV;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = toolMs(QStringLiteral("sort"), {QStringLiteral("-V"), names.fileName()});
        if (ms < 0)
            return 1;
        sortV << ms;
    }

    // One keystroke: the pane shows the sorted listing, then the search text grows by one
    // character. The first keystroke after a new listing also folds the names once.
    BrowserState pane(QUrl::fromLocalFile(QStringLiteral("/bench")));
    pane.setItems(items);
    pane.bumpItemsRevision();
    pane.filteredItems();
    // The text typed so far, then one more character. The pane filters by searching the
    // folded names, then copies the matching records before it orders them.
    const QString typed = QStringLiteral("z\u00fc");
    const QString keystroke = QStringLiteral("z\u00fcr");
    const wf::FoldedNames folded(items);
    QList<double> searches;
    QList<double> filterings;
    qsizetype matches = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QBitArray found = folded.containing(keystroke);
        searches << msSince(timer);
        QList<FileItem> shown;
        shown.reserve(found.count(true));
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (found.testBit(i))
                shown.append(items.at(i));
        }
        filterings << msSince(timer);
        matches = shown.size();
    }
    QList<double> firstKeystroke;
    QList<double> keystrokes;
    for (int run = 0; run < kRuns; ++run) {
        pane.bumpItemsRevision(); // a new listing: the names are folded again
        pane.setSearchQuery(typed);
        QElapsedTimer timer;
        timer.start();
        pane.filteredItems();
        firstKeystroke << msSince(timer);

        pane.setSearchQuery(keystroke);
        timer.restart();
        pane.filteredItems();
        keystrokes << msSince(timer);
    }
    QList<double> loop;
    qsizetype loopMatches = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        QBitArray found(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).name.contains(keystroke, Qt::CaseInsensitive))
                found.setBit(i);
        }
        loop << msSince(timer);
        loopMatches = found.count(true);
    }

    const double keyedMs = median(keyed);
    const double sortVMs = median(sortV);
    const double searchMs = median(searches);
    const double filterMs = median(filterings);
    const double loopMs = median(loop);
    std::printf("names:                               %d\n", kNames);
    std::printf("sort by QCollator::compare:          %.1f ms (best of 2)\n", *std::min_element(comparator.begin(), comparator.end()));
    std::printf("sort by QCollatorSortKey (the pane): %.1f ms (median of %d)\n", keyedMs, kRuns);
    std::printf("sort -V:                             %.1f ms (median of %d)\n", sortVMs, kRuns);
    std::printf("ratio compare / sort -V:             %.2f\n", *std::min_element(comparator.begin(), comparator.end()) / sortVMs);
    std::printf("ratio sort key / sort -V:            %.2f (target <= 2)\n", keyedMs / sortVMs);
    std::printf("keystroke \"%s\": %lld matches\n", qPrintable(keystroke), static_cast<long long>(matches));
    std::printf("  filtering the names:               %.2f ms (median of %d)\n", searchMs, kRuns);
    std::printf("  target:                            under %.0f ms%s\n", kKeystrokeTargetMs, searchMs < kKeystrokeTargetMs ? "" : "  ✗");
    std::printf("  a loop over the names (%lld found): %.2f ms (median of %d)\n", static_cast<long long>(loopMatches), loopMs, kRuns);
    std::printf("  ratio filtering / loop:            %.2f (target <= 1)%s\n", searchMs / loopMs, searchMs <= loopMs ? "" : "  ✗");
    std::printf("  with the matching records copied:  %.2f ms (ratio %.2f)\n", filterMs, filterMs / loopMs);
    std::printf("  listing read, matches ordered:     %.1f ms\n", median(keystrokes));
    std::printf("  first keystroke (folds the names): %.1f ms\n", median(firstKeystroke));
    wf::platform::DefaultsStore::setShared(nullptr);
    return 0;
}
