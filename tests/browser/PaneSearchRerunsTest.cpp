// Search results stay search results when something outside the pane makes it look again (a
// volume mounted, the searched folder moved by the app): the search runs again where the
// folder is now. A pane that lists its folder lists it again. Folders are real.

#include "LoadTestSupport.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/NotificationCenter.h"
#include "search/SearchRun.h"

using namespace wf;
using namespace wf::test;

namespace {

class PaneSearchReruns : public LoadTest
{
protected:
    void SetUp() override
    {
        LoadTest::SetUp();
        // Every run answers with one file named after the folder it searched.
        SearchRun::setScriptForTesting([this](SearchRun &run) {
            // The recorded scopes show both how often the pane searched and where. A run without a
            // scope would be recorded as an empty optional and answer with /found.txt.
            scopes.append(run.scope);
            SearchRun::Update update;
            update.items = {itemAt(run.scope.value_or(QUrl()).toLocalFile() + QStringLiteral("/found.txt"))};
            update.total = 1;
            update.isFinished = true;
            // The answer comes through the event loop, after the pane has finished starting the
            // run, and not in the middle of that start.
            run.deliverLater(update);
        });
    }
    void TearDown() override
    {
        // The script captures this fixture and is shared by all runs, so it must not outlive the
        // test. The media roots are shared state too.
        SearchRun::setScriptForTesting({});
        setMediaRoots(std::nullopt);
        LoadTest::TearDown();
    }

    QList<std::optional<QUrl>> scopes;
};

} // namespace

TEST_F(PaneSearchReruns, MountsAndMovesKeepSearchResultsAndListFoldersOtherwise)
{
    enum class Event { mount, move };
    struct Case {
        const char *name;
        Event event;
        bool searching;
    };
    // Each event is tried on a searching and on a listing pane, because the same notice has to
    // lead to a new search in one and a new listing in the other.
    const Case cases[] = {
        {"another volume mounted while the pane searches a volume", Event::mount, true},
        {"another volume mounted while the pane lists a volume", Event::mount, false},
        {"the searched folder moved by the app", Event::move, true},
        {"the listed folder moved by the app", Event::move, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString media = tree.dir(QStringLiteral("media/anna"));
        // Together with the exfat entry below, this makes media/anna/Backup a mounted volume, and
        // the folder work lies on it.
        setMediaRoots(QStringList{media});
        const QString mountInfo = tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                                       "50 28 8:17 / " + media.toUtf8()
                                                                           + "/Backup rw - exfat /dev/sdb1 rw\n");
        MountTable table(mountInfo);
        MountTable::setShared(&table);
        tree.file(QStringLiteral("media/anna/Backup/work/report.txt"));
        tree.file(QStringLiteral("media/anna/Backup/work/notes.md"));
        const QString work = tree(QStringLiteral("media/anna/Backup/work"));

        LoadingPane pane(local(work));
        ASSERT_TRUE(loadAndWait(pane));
        if (c.searching) {
            pane.setSearchQuery(QStringLiteral("report"));
            // Starts the search at once instead of waiting for the delay after typing.
            pane.runSearch();
            ASSERT_TRUE(waitUntil([&] { return pane.isSearching() && !pane.isLoading(); }));
        }
        // Forgets the first search, so the list holds just the runs caused by the event.
        scopes.clear();

        QString shown = work;
        if (c.event == Event::mount) {
            // The notice names another volume, Stick. The folder of the pane does not move, so
            // shown stays equal to work.
            platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount), local(media + QStringLiteral("/Stick")));
        } else {
            shown = tree(QStringLiteral("media/anna/Backup/done"));
            // The folder is moved on disk before the broadcast, because the pane then looks for
            // its content at the new path.
            ASSERT_EQ(run(QStringLiteral("mv"), {work, shown}).exitCode, 0);
            BrowserState::broadcastFolderMove(local(work), local(shown));
            EXPECT_EQ(pane.currentURL(), local(shown));
            if (c.searching) {
                EXPECT_EQ(pane.searchScopeURL(), local(shown)) << "the scope follows the folder at once";
            }
        }
        // A repeated search shows as a new scope, a repeated listing as listedURL. After a mount
        // the listed URL is already the right one, so this wait can end at once; the queued calls
        // run next let a pending reload begin, and the second wait sees it through.
        ASSERT_TRUE(waitUntil([&] {
            return !pane.isLoading() && (c.searching ? !scopes.isEmpty() : pane.listedURL() == local(shown));
        }));
        runQueuedCalls();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));

        if (c.searching) {
            EXPECT_TRUE(pane.isSearching());
            EXPECT_EQ(pane.searchQuery(), QStringLiteral("report"));
            // The comparison is with a list of exactly one scope, so a second run for the same
            // event would fail as well.
            EXPECT_EQ(scopes, QList<std::optional<QUrl>>{local(shown)}) << "searched again, where the folder is now";
            EXPECT_EQ(pane.searchScopeURL(), local(shown));
            ASSERT_EQ(pane.items().size(), 1);
            // The script names its file after the searched folder, so after a move this tells the
            // new results from those of the old place.
            EXPECT_EQ(pane.items().first().url, local(shown + QStringLiteral("/found.txt")));
        } else {
            EXPECT_FALSE(pane.isSearching());
            EXPECT_TRUE(scopes.isEmpty());
            EXPECT_EQ(pane.listedURL(), local(shown));
            EXPECT_EQ(namesOf(pane.items()), lsNames(shown, true));
        }
        // The table lives for one round of the loop, so the shared pointer to it is taken back
        // before it is destroyed.
        MountTable::setShared(nullptr);
    }
}
