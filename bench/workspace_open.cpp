// Opens a workspace of 60 tabs in a 3 × 2 grid with 5 pane folders, over 66 local folders of 200
// files each, against the peer in the same run: the same folders opened as plain tabs with
// addTab(), then setPaneLayout() with the same 5 folders. Each is timed until every visible pane
// has its first listing, in five alternating rounds; the medians and their ratio are printed.
// Target: the workspace opens in at most 1.25× the time of the plain tabs.
//
//   bench/bench_workspace_open   (offscreen; the folders are made once, under the build tree)

#include "BenchFolders.h"
#include "BenchTiming.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "window/PaneSlot.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspacesService.h"

#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace wf;
using wf::bench::median;
using wf::bench::msSince;

constexpr int kRounds = 5;
constexpr int kTabs = 60;
constexpr int kPaneFolders = 5;
constexpr double kTarget = 1.25;

/// Whether every visible pane (the active tab and the further panes) has its first listing.
bool allListed(const AppState &state)
{
    for (const PaneSlot *slot : state.panes()) {
        const BrowserState *pane = slot->browser();
        if (!pane || pane->isLoading() || !pane->listedURL())
            return false;
    }
    return true;
}

double timeUntilListed(AppState &state, const std::function<void()> &open)
{
    wf::bench::GuiStalls stalls;
    QElapsedTimer clock;
    clock.start();
    open();
    // What the window's views do for the panes they show; there is no window here.
    for (const PaneSlot *slot : state.panes()) {
        if (BrowserState *pane = slot->browser(); pane && !pane->isLoading() && !pane->listedURL())
            pane->load();
    }
    wf::bench::runEventsUntil([&] { return allListed(state); }, stalls);
    return msSince(clock);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    defaults.setBool(QStringLiteral("Wrenfold.settings.restoreSession"), false);

    QList<QUrl> folders;
    for (int i = 0; i < kTabs + kPaneFolders + 1; ++i)
        folders << platform::fileUrl(wf::bench::makeFolder(QStringLiteral("workspace-open-%1").arg(i), 200, true));
    const QUrl start = folders.takeLast();
    const QList<QUrl> tabs = folders.mid(0, kTabs);
    const QList<QUrl> paneFolders = folders.mid(kTabs);

    WorkspacesService::Workspace workspace;
    workspace.id = WorkspacesService::newID();
    workspace.name = QStringLiteral("Bench");
    for (const QUrl &url : tabs)
        workspace.urls << savedLocationString(url);
    workspace.paneLayout = QStringLiteral("grid.3x2");
    workspace.paneURLs = QStringList();
    for (const QUrl &url : paneFolders)
        *workspace.paneURLs << savedLocationString(url);
    WorkspacesService::shared().setWorkspaces({workspace});

    std::vector<double> opened, plain;
    for (int round = 0; round < kRounds; ++round) {
        {
            AppState state(start);
            QCoreApplication::processEvents();
            opened.push_back(timeUntilListed(state, [&] { state.applyWorkspace(workspace); }));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            AppState state(start);
            QCoreApplication::processEvents();
            plain.push_back(timeUntilListed(state, [&] {
                for (const QUrl &url : tabs)
                    state.addTab(url);
                state.setPaneLayout(PaneLayout::grid3x2, paneFolders);
            }));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double ours = median(opened);
    const double peer = median(plain);
    const double ratio = ours / peer;
    std::printf("workspace: %.1f ms   plain tabs: %.1f ms   ratio %.2f (target at most %.2f) %s\n", ours, peer, ratio,
                kTarget, ratio <= kTarget ? "met" : "MISSED");
    platform::DefaultsStore::setShared(nullptr);
    return 0;
}
