// What scrolling the Activity list costs: one section (Today) of 10,000 entries, scrolled to its
// end a page at a time, so that each of its 50 pages of 200 is read and laid out in turn.
//
// - Per page: the longest stall of the GUI thread until the next page is in and laid out (the
//   gap of a 1 ms pass), and how much the resident memory grew.
// - Against a QListView over a QStringListModel of the same 10,000 summaries, scrolled the same
//   way in the same run.
// Targets: no stall over 50 ms, and at most 3x the plain list's time.

#include "BenchHome.h"
#include "BenchTiming.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "activity/widgets/ActivityListView.h"
#include "activity/widgets/ActivityView.h"
#include "browser/BrowserState.h"
#include "window/ActivityListModel.h"
#include "window/ActivityPageModel.h"

#include <QtCore/QFile>
#include <QtCore/QStringListModel>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <unistd.h>

#include <cstdio>

using namespace wf;

namespace {

constexpr int kEntries = 10000;
constexpr int kPage = ActivityPageModel::kPageSize;

/// The resident memory in KiB.
long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

ActivityEntry entryWith(int n, const QDateTime &newest)
{
    ActivityEntry entry;
    // Newest first, 5 ms apart: all of them today.
    entry.date = newest.addMSecs(-5LL * (kEntries - n));
    entry.id = entry.date.toMSecsSinceEpoch() * 1000 + n % 1000;
    entry.kind = n % 3 == 0 ? ActivityKind::copy : ActivityKind::move;
    entry.place = QStringLiteral("/home/ann/Work/folder%1").arg(n % 50);
    ActivityItem item;
    item.name = QStringLiteral("notes-%1.txt").arg(n);
    item.from = QStringLiteral("/home/ann/Downloads/") + item.name;
    item.to = *entry.place + QLatin1Char('/') + item.name;
    entry.items = {item};
    return entry;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!bench::useTemporaryHome(home))
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A minute ago, so that the whole run of entries stays on today's date.
    QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    if (newest.time() < QTime(0, 5))
        newest = QDateTime(newest.date(), QTime(0, 5)).addSecs(60);
    ActivityStore &store = ActivityLog::shared().store();
    QStringList summaries;
    for (int n = 0; n < kEntries; ++n) {
        const ActivityEntry entry = entryWith(n, newest);
        store.save(entry);
        summaries.prepend(entry.summary());
    }
    store.waitForWrites();

    BrowserState pane(ActivityLog::activityURL());
    ActivityView view(&pane);
    view.resize(1000, 700);
    view.show();
    auto *list = view.findChild<ActivityListView *>();
    ActivityPageModel *page = view.model();
    const auto loadedToday = [&] {
        qsizetype count = 0;
        for (const auto &entries : page->loaded())
            count += entries.size();
        return count;
    };
    bench::GuiStalls opening;
    bench::runEventsUntil([&] { return loadedToday() >= kPage; }, opening);

    double longest = 0;
    long largestGrowthKb = 0;
    QElapsedTimer ours;
    ours.start();
    for (int p = 1; p < kEntries / kPage; ++p) {
        const long before = residentKb();
        bench::GuiStalls stalls;
        list->scrollToBottom();
        bench::runEventsUntil([&] { return loadedToday() >= qsizetype(kPage) * (p + 1); }, stalls);
        // The new rows laid out and drawn.
        list->scrollToBottom();
        list->viewport()->repaint();
        longest = std::max(longest, stalls.longestMs);
        largestGrowthKb = std::max(largestGrowthKb, residentKb() - before);
        std::printf("page %2d: longest stall %.1f ms (CPU %.1f ms), memory +%ld KiB\n", p + 1, stalls.longestMs, stalls.longestCpuMs,
                    residentKb() - before);
    }
    const double oursMs = bench::msSince(ours);
    // Where a page's time goes once all is read: the list model built anew, and the view laid out.
    QElapsedTimer part;
    part.start();
    list->listModel()->rebuild();
    const double rebuildMs = bench::msSince(part);
    part.start();
    list->doItemsLayout();
    const double layoutMs = bench::msSince(part);
    std::printf("at 10,000 rows: the list model built in %.1f ms, the view laid out in %.1f ms\n", rebuildMs, layoutMs);

    QStringListModel plainModel(summaries);
    QListView plain;
    plain.setModel(&plainModel);
    plain.resize(1000, 700);
    plain.show();
    QCoreApplication::processEvents();
    QElapsedTimer peer;
    peer.start();
    for (int p = 1; p < kEntries / kPage; ++p) {
        plain.scrollTo(plainModel.index(kPage * (p + 1) - 1), QAbstractItemView::PositionAtBottom);
        plain.viewport()->repaint();
        QCoreApplication::processEvents();
    }
    const double peerMs = bench::msSince(peer);

    std::printf("Activity list: %lld rows read in %.1f ms, longest stall %.1f ms, largest growth %ld KiB per page\n",
                qint64(loadedToday()), oursMs, longest, largestGrowthKb);
    std::printf("plain QListView of %d summaries: %.1f ms; ratio %.2f\n", kEntries, peerMs, oursMs / std::max(peerMs, 0.001));
    bench::verdict("no stall over 50 ms", longest <= 50);
    bench::verdict("at most 3x the plain list", oursMs <= 3 * peerMs);
    return 0;
}
