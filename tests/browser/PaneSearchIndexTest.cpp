// A pane searching the file-name index as a person types: only the last text's results reach
// the list, even when the searches of the earlier letters were already under way.

#include "LoadTestSupport.h"

#include "search/FileIndex.h"
#include "search/SearchIndex.h"
#include "search/SearchRun.h"
#include "support/IndexRows.h"

#include <QtCore/QElapsedTimer>

#include <atomic>
#include <future>

using namespace wf;
using namespace wf::test;

namespace {

class PaneSearchIndex : public LoadTest
{
protected:
    void TearDown() override
    {
        // The hook captures locals of the test by reference, so it is removed before anything else
        // is torn down. The shared index outlives the test as well and is reset last.
        SearchRun::setIndexWorkHookForTesting({});
        LoadTest::TearDown();
        SearchIndex::shared().resetForTesting();
    }
};

void settleFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (timer.elapsed() < ms);
}

} // namespace

TEST_F(PaneSearchIndex, OnlyTheLastTypedTextsResultsAreShown)
{
    TempTree tree;
    // The temporary folder may itself lie behind a link. Root and rows are resolved alike, so the
    // indexed paths lie under the folder the pane searches.
    const QString root = platform::resolvingSymlinks(tree.path());
    QList<IndexRow> rows;
    for (const QString &name : {QStringLiteral("rabbit.txt"), QStringLiteral("red.txt"), QStringLiteral("report.txt"),
                                QStringLiteral("rep2.txt"), QStringLiteral("tree.txt")})
        rows.append({platform::resolvingSymlinks(tree.file(name, "x")), false, 1, 1'700'000'000});
    SearchIndex::shared().setSnapshotForTesting(std::make_shared<const FileIndex>(buildIndex({root}, rows)));

    // Every search is held in its job until the typing is over.
    std::promise<void> release;
    // Shared, because the searches of all three texts wait for the same release.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> held = 0;
    SearchRun::setIndexWorkHookForTesting([&] {
        ++held;
        released.wait();
    });

    LoadingPane pane(local(root));
    ASSERT_TRUE(loadAndWait(pane));
    QList<QStringList> shown;
    QObject::connect(&pane, &BrowserState::itemsChanged, [&] {
        // Folder listings arrive through the same signal and are left out: they would show all
        // five names.
        if (!pane.isSearching())
            return;
        QStringList names;
        for (const FileItem &item : pane.items())
            names << item.name;
        names.sort();
        shown.append(names);
    });
    int started = 0;
    for (const QString &text : {QStringLiteral("r"), QStringLiteral("re"), QStringLiteral("rep")}) {
        pane.setSearchQuery(text);
        ++started;
        // If the next letter came before this job had begun, the job might be cancelled unstarted
        // and no outdated result would be under way.
        ASSERT_TRUE(waitUntil([&] { return held.load() == started; })) << "the search of " << text.toStdString() << " began";
    }
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return pane.isSearching() && !pane.searchIsWorking(); }));
    // Gives late results of "r" and "re" time to arrive after the last search is done.
    settleFor(50);
    ASSERT_FALSE(shown.isEmpty());
    // Each recorded change is checked, not just the last, so even a brief appearance of red.txt,
    // which matches "r" and "re", fails the test.
    for (const QStringList &names : shown)
        EXPECT_EQ(names, (QStringList{"rep2.txt", "report.txt"}));
    EXPECT_TRUE(pane.searchIsRanked());
}
