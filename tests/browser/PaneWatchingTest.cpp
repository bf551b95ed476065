// A pane kept current by its folder watcher: real folders changed by child processes reload
// it, a burst reloads it once or twice, changes are held back while a search, a rename or a
// deletion is in the way, the Trash watches the Trash folders of every volume, and pages stop
// the watcher.

#include "LivePaneSupport.h"

#include "model/FileItemReader.h"
#include "operations/TrashFolders.h"
#include "platform/Paths.h"

#include <QtCore/QProcess>
#include <QtCore/QTimer>

#include <unistd.h>

#include <mutex>

using namespace wf;
using namespace wf::test;

namespace {

// A held-back change is looked at every 0.4 s; the rest is room for a busy machine.
constexpr qint64 kDeliveryBoundMs = BrowserState::kDeferredChangeIntervalMs + 400;

/// A pane on a loaded folder whose watcher is set up.
struct WatchedFolder {
    // The order of the members matters: the folders are made in the tree and the pane opens one of
    // them. Destruction runs the other way, so the pane is gone before the tree it watches.
    TempTree tree;
    QString folder = tree.dir(QStringLiteral("watched"));
    QString elsewhere = tree.dir(QStringLiteral("elsewhere"));
    LivePane pane{local(folder)};

    // Loads the folder and waits for the listing, then for the watcher to settle on one folder. A
    // change made before that could go unreported, so tests assert this before they touch
    // anything. The load made here already counts in pane.loads.
    bool ready()
    {
        pane.load();
        return waitUntil([&] { return !pane.isLoading(); }) && pane.watcherSettled(1);
    }
};

} // namespace

// Adds nothing to LivePaneTest; it gives these tests a suite name of their own.
class PaneWatching : public LivePaneTest
{
};

TEST_F(PaneWatching, CreatingRenamingAndDeletingInTheFolderReloadsThePane)
{
    WatchedFolder w;
    ASSERT_TRUE(w.ready());
    const QString a = w.folder + QStringLiteral("/a.txt");
    const QString b = w.folder + QStringLiteral("/b.txt");
    struct Step {
        const char *name;
        QString program;
        QStringList arguments;
        QStringList shown;
    };
    // Each step works on what the one before left: a.txt is created, renamed to b.txt and then
    // deleted, which leaves the folder empty.
    const Step steps[] = {
        {"touch", QStringLiteral("touch"), {a}, {"a.txt"}},
        {"mv", QStringLiteral("mv"), {a, b}, {"b.txt"}},
        {"rm", QStringLiteral("rm"), {b}, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Read before the change, as the reload may come at any time after it.
        const int loads = w.pane.loads;
        change(step.program, step.arguments);
        ASSERT_TRUE(waitUntil([&] { return w.pane.itemNames() == step.shown; })) << w.pane.itemNames().join(u',').toStdString();
        EXPECT_EQ(w.pane.loads, loads + 1);
        // Sizes measured before the change are stale now, for the folder and what holds it.
        const QList<QUrl> &invalidated = FolderSizeCache::shared().invalidatedForTesting();
        // The first load invalidates nothing and each reload adds one entry, so after touch there
        // are 2 loads and 1 entry. value() gives an empty URL instead of failing if the list is
        // empty.
        EXPECT_EQ(invalidated.size(), w.pane.loads - 1);
        EXPECT_EQ(invalidated.value(invalidated.size() - 1), local(w.folder));
    }
}

TEST_F(PaneWatching, ABurstOfFiftyCreationsReloadsOnceOrTwiceWhileInotifySeesEveryOne)
{
    if (!hasProgram(QStringLiteral("inotifywait")))
        GTEST_SKIP() << "inotifywait is not installed (inotify-tools)";
    WatchedFolder w;
    ASSERT_TRUE(w.ready());

    QProcess witness;
    // -m keeps inotifywait running after the first event, and -e create limits it to creations,
    // since touch causes other events as well.
    witness.start(QStringLiteral("inotifywait"), {QStringLiteral("-m"), QStringLiteral("-e"), QStringLiteral("create"), w.folder});
    ASSERT_TRUE(witness.waitForStarted());
    QByteArray witnessErr;
    // inotifywait reports on standard error when its watch is in place. Starting the burst earlier
    // could lose the first creations. Each round waits at most 10 ms for output, so waitUntil()
    // keeps control of the time limit.
    ASSERT_TRUE(waitUntil([&] {
        witness.waitForReadyRead(10);
        witnessErr += witness.readAllStandardError();
        return witnessErr.contains("Watches established");
    }));

    const int loads = w.pane.loads;
    // The argument after the script becomes $0 and the folder $1, so the path is never pasted into
    // the script text. One shell makes f1 to f50 in quick succession.
    change(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$1\" && for i in $(seq 1 50); do touch f$i; done"),
                                  QStringLiteral("sh"), w.folder});
    ASSERT_TRUE(waitUntil([&] { return w.pane.items().size() == 50; }));
    // Anything still pending from the burst has had its chance to arrive.
    settle(int(DirectoryWatcher::kBurstLimit.count()) * 1000 + 500);

    // The witness proves that 50 separate events took place, so a low reload count comes from
    // bundling and not from a lack of events.
    QByteArray events;
    ASSERT_TRUE(waitUntil([&] {
        witness.waitForReadyRead(10);
        events += witness.readAllStandardOutput();
        return events.count("CREATE") >= 50;
    })) << events.constData();
    // With -m it would not end by itself. Waiting for the end keeps the QProcess from being
    // destroyed while its program still runs.
    witness.kill();
    witness.waitForFinished();

    // At least one reload, since the files are shown, and at most two, where one reload per file
    // would give 50.
    EXPECT_GE(w.pane.loads - loads, 1);
    EXPECT_LE(w.pane.loads - loads, 2) << "a burst of changes is reported as one";
    EXPECT_EQ(w.pane.items().size(), 50);
}

namespace {

/// One condition under which a change is held back.
struct HoldCase {
    // Shown in the trace of a failure to tell which condition was being tried.
    const char *name;
    std::function<void(BrowserState &, const QString &folder)> hold;
    std::function<void(BrowserState &)> release;
};

// The first two conditions are state of the pane itself. The deletion lives outside it, so its
// hold and release ignore the pane, and it has to be ended by hand even when the pane is gone.
const HoldCase kHoldCases[] = {
    {"search shown", [](BrowserState &pane, const QString &) { pane.setIsSearching(true); },
     [](BrowserState &pane) { pane.setIsSearching(false); }},
    {"name edited in place", [](BrowserState &pane, const QString &folder) { pane.setRenamingURL(local(folder + QStringLiteral("/old.txt"))); },
     [](BrowserState &pane) { pane.setRenamingURL(std::nullopt); }},
    {"deletion unfinished", [](BrowserState &, const QString &) { listRunningDelete(); },
     [](BrowserState &) { endDeletes(); }},
};

/// Makes a change in the folder and waits until the watcher has reported it to the pane.
bool changeAndWaitForReport(LivePane &pane, const QString &path)
{
    // changes counts reports from the watcher, which arrive even while reloads are held back.
    // Waiting for loads would time out here. The count is read before the touch so that a quick
    // report is not missed.
    const int changes = pane.changes;
    change(QStringLiteral("touch"), {path});
    return waitUntil([&] { return pane.changes > changes; });
}

} // namespace

TEST_F(PaneWatching, AHeldBackChangeIsOneReloadSoonAfterTheConditionEnds)
{
    for (const HoldCase &c : kHoldCases) {
        SCOPED_TRACE(c.name);
        WatchedFolder w;
        w.tree.file(QStringLiteral("watched/old.txt"));
        ASSERT_TRUE(w.ready());
        // Set after ready(), so the first load and the watcher's set-up run without the condition.
        c.hold(w.pane, w.folder);
        const int loads = w.pane.loads;

        // Several changes, each reported, while the condition holds.
        ASSERT_TRUE(changeAndWaitForReport(w.pane, w.folder + QStringLiteral("/one.txt")));
        ASSERT_TRUE(w.pane.deferredChangeTask().has_value());
        // Kept to compare after the second change, which must join the waiting task and not start
        // another.
        const PaneTask waiting = *w.pane.deferredChangeTask();
        ASSERT_TRUE(changeAndWaitForReport(w.pane, w.folder + QStringLiteral("/two.txt")));
        // Two intervals give the waiting task time to look at the condition while it still holds.
        settle(2 * BrowserState::kDeferredChangeIntervalMs);
        EXPECT_EQ(w.pane.loads, loads) << "nothing is reloaded while the condition holds";
        EXPECT_EQ(w.pane.deferredChangeTask(), waiting) << "one waiting task per pane";
        EXPECT_TRUE(FolderSizeCache::shared().invalidatedForTesting().isEmpty());

        // Started before the release, so the time measured covers the wait for the next look as
        // well as the start of the reload.
        QElapsedTimer clock;
        clock.start();
        c.release(w.pane);
        ASSERT_TRUE(waitUntil([&] { return w.pane.loads > loads; }));
        EXPECT_LE(clock.elapsed(), kDeliveryBoundMs);
        ASSERT_TRUE(waitUntil([&] { return !w.pane.isLoading(); }));
        EXPECT_EQ(w.pane.itemNames(), (QStringList{"old.txt", "one.txt", "two.txt"}));
        EXPECT_EQ(w.pane.deferredChangeTask(), std::nullopt);
        // Two changes, one reload and so one invalidation, made when the change is delivered and
        // not when it is reported.
        EXPECT_EQ(FolderSizeCache::shared().invalidatedForTesting(), QList<QUrl>{local(w.folder)});

        settle(2 * BrowserState::kDeferredChangeIntervalMs);
        EXPECT_EQ(w.pane.loads, loads + 1) << "several held-back changes are one reload";
        // The cache is shared by all rounds, and the next one expects the list to be empty while
        // its condition holds.
        FolderSizeCache::shared().clearInvalidatedForTesting();
    }
}

TEST_F(PaneWatching, AHeldBackChangeIsDroppedWhenThePaneMovedOn)
{
    for (const HoldCase &c : kHoldCases) {
        SCOPED_TRACE(c.name);
        WatchedFolder w;
        ASSERT_TRUE(w.ready());
        c.hold(w.pane, w.folder);
        ASSERT_TRUE(changeAndWaitForReport(w.pane, w.folder + QStringLiteral("/new.txt")));
        ASSERT_TRUE(w.pane.deferredChangeTask().has_value());

        // Leaves while the change is still waiting, so the task has to notice by itself that its
        // folder is no longer shown.
        w.pane.navigate(local(w.elsewhere));
        ASSERT_TRUE(waitUntil([&] { return !w.pane.isLoading(); }));
        // Navigating ends a search by itself; the other conditions end here.
        c.release(w.pane);
        // Read after the load of the new folder, so any further load would come from the dropped
        // change.
        const int loads = w.pane.loads;
        // The task ends at its next look after the release; it must go away even though it has
        // nothing to deliver.
        ASSERT_TRUE(waitUntil([&] { return !w.pane.deferredChangeTask().has_value(); }));
        settle(2 * BrowserState::kDeferredChangeIntervalMs);
        EXPECT_EQ(w.pane.loads, loads) << "the change belongs to a folder the pane left";
        EXPECT_EQ(w.pane.listedURL(), local(w.elsewhere));
        EXPECT_TRUE(FolderSizeCache::shared().invalidatedForTesting().isEmpty());
    }
}

TEST_F(PaneWatching, FreeingThePaneWhileAChangeWaitsLeavesNothingBehind)
{
    for (const HoldCase &c : kHoldCases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        const QString folder = tree.dir(QStringLiteral("watched"));
        // Made with new instead of through WatchedFolder, because the pane has to be deleted in
        // the middle of the test while its folder stays.
        auto *pane = new LivePane(local(folder));
        pane->load();
        ASSERT_TRUE(waitUntil([&] { return !pane->isLoading(); }) && pane->watcherSettled(1));
        // The pane has timers of its own. Those that turn up after this snapshot belong to the
        // waiting change.
        const QList<QTimer *> timersBefore = pane->findChildren<QTimer *>();
        c.hold(*pane, folder);
        ASSERT_TRUE(changeAndWaitForReport(*pane, folder + QStringLiteral("/new.txt")));
        ASSERT_TRUE(waitUntil([&] { return pane->findChildren<QTimer *>().size() > timersBefore.size(); }));
        // A QPointer becomes null when its object is destroyed, so the timers can be checked after
        // the pane is gone without touching freed memory.
        QList<QPointer<QTimer>> waiting;
        for (QTimer *timer : pane->findChildren<QTimer *>()) {
            if (!timersBefore.contains(timer))
                waiting.append(timer);
        }

        const QPointer<BrowserState> gone(pane);
        delete pane;
        // The other conditions went with the pane.
        endDeletes();
        // Long enough for a timer that outlived the pane to fire.
        settle(2 * BrowserState::kDeferredChangeIntervalMs);
        EXPECT_TRUE(gone.isNull());
        for (const QPointer<QTimer> &timer : waiting)
            EXPECT_TRUE(timer.isNull()) << "the waiting task went with its pane";
        EXPECT_FALSE(BrowserState::allPanes().contains(gone.data()));
        EXPECT_TRUE(FolderSizeCache::shared().invalidatedForTesting().isEmpty());
    }
}

TEST_F(PaneWatching, TheWatchFollowsTheLocationAndTheUnfoldedFoldersOfTheListView)
{
    WatchedFolder w;
    const QString sub1 = w.tree.dir(QStringLiteral("watched/sub1"));
    const QString sub2 = w.tree.dir(QStringLiteral("watched/sub2"));
    ASSERT_TRUE(w.ready());
    // The server folder is unfolded too but appears in none of the expected sets, as the watcher
    // takes local folders alone.
    const QSet<QUrl> unfolded{local(sub1), local(sub2), QUrl(QStringLiteral("sftp://me@host/srv"))};

    struct Case {
        const char *name;
        ViewMode mode;
        QSet<QUrl> watched;
    };
    // The same folders are unfolded in each case. Just the list view draws them in place, so it
    // watches three folders where the others watch one.
    const Case cases[] = {
        {"list view: the folder and its unfolded folders", ViewMode::list, {local(w.folder), local(sub1), local(sub2)}},
        {"grid view: the folder alone", ViewMode::grid, {local(w.folder)}},
        {"columns view: the folder alone", ViewMode::columns, {local(w.folder)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w.pane.setViewMode(c.mode);
        w.pane.setExpandedFolders(unfolded);
        w.pane.watchCurrentFolder();
        EXPECT_EQ(w.pane.directoryWatcher().watchedURLs(), c.watched);
    }

    // A change inside an unfolded folder reaches the pane in the list view: that folder is
    // listed again.
    w.pane.setViewMode(ViewMode::list);
    // The loop ended in the columns view, so the watcher is aimed again and has to settle on the
    // shown folder and its two subfolders before the change.
    w.pane.watchCurrentFolder();
    ASSERT_TRUE(w.pane.watcherSettled(3));
    const int changes = w.pane.changes;
    change(QStringLiteral("touch"), {sub2 + QStringLiteral("/inner.txt")});
    EXPECT_TRUE(waitUntil([&] { return w.pane.changes > changes; }));
    // value() gives an empty list until the folder has been listed, so this can be polled from the
    // start.
    EXPECT_TRUE(waitUntil([&] { return namesOf(w.pane.outlineChildren().value(local(sub2))) == QStringList{QStringLiteral("inner.txt")}; }));
}

// A file made by another process just before the pane unfolds or folds a row: the watcher is
// re-aimed while the change's report is pending, and the report must still come.
TEST_F(PaneWatching, AChangeJustBeforeAnUnfoldOrAFoldIsShown)
{
    for (const bool unfolding : {true, false}) {
        // The gaps place the unfold or fold at different moments after the change, while its
        // report may still be on the way.
        for (const int gapMs : {20, 100, 150}) {
            SCOPED_TRACE(std::string(unfolding ? "unfold" : "fold") + " " + std::to_string(gapMs) + " ms after the change");
            WatchedFolder w;
            const QString sub = w.tree.dir(QStringLiteral("watched/sub"));
            w.tree.file(QStringLiteral("watched/sub/inside.txt"));
            w.pane.setViewMode(ViewMode::list);
            ASSERT_TRUE(w.ready());
            ASSERT_NE(w.pane.item(QStringLiteral("sub")), nullptr);
            // A copy, because the pointer leads into the pane's items, which a reload may replace.
            const FileItem subItem = *w.pane.item(QStringLiteral("sub"));
            // A row has to be open before it can be folded. Its children and the second watched
            // folder must be in place first, so that the change alone is pending.
            if (!unfolding) {
                w.pane.unfold(subItem, false);
                ASSERT_TRUE(waitUntil([&] { return w.pane.outlineLoads().isEmpty(); }) && w.pane.watcherSettled(2));
            }
            change(QStringLiteral("touch"), {w.folder + QStringLiteral("/new.txt")});
            settle(gapMs);
            if (unfolding)
                w.pane.unfold(subItem, false);
            else
                w.pane.fold(local(sub), false);
            // new.txt lies in the shown folder, not in sub, so listing sub for the unfold cannot
            // bring it up. It appears if the pending report survived the new aim.
            EXPECT_TRUE(waitUntil([&] { return w.pane.itemNames().contains(QStringLiteral("new.txt")); }, 3000))
                << w.pane.itemNames().join(u',').toStdString();
        }
    }
}

// With many folders unfolded, a change lists again only where it happened.
TEST_F(PaneWatching, AChangeListsAgainOnlyTheFoldersWhereItHappened)
{
    WatchedFolder w;
    QStringList subs;
    // The number is padded to two digits, giving sub00 to sub11, so subs[7] is sub07.
    for (int i = 0; i < 12; ++i)
        subs.append(w.tree.dir(QStringLiteral("watched/sub%1").arg(i, 2, 10, QLatin1Char('0'))));
    w.pane.setViewMode(ViewMode::list);
    ASSERT_TRUE(w.ready());
    for (const FileItem &item : w.pane.items())
        w.pane.unfold(item, false);
    // Twelve unfolded folders and the shown one make 13.
    ASSERT_TRUE(waitUntil([&] { return w.pane.outlineLoads().isEmpty(); }) && w.pane.watcherSettled(13));

    std::mutex lock;
    QStringList listed;
    // Used as a listener: it notes each path about to be listed and returns no error, so the
    // listings go on as usual. It is set after the unfolding so that those listings are not noted.
    // The lock is there because listings may run on other threads.
    FileItemReader::setListingFaultForTesting([&](const QString &path) -> std::optional<platform::PosixError> {
        std::lock_guard guard(lock);
        listed.append(path);
        return std::nullopt;
    });
    struct Case {
        const char *name;
        QStringList made;   // files another process creates, at once
        QStringList relisted; // folders listed again because of it
        bool reloads;       // whether the pane loads its folder again
    };
    const Case cases[] = {
        {"inside one unfolded folder", {subs[7] + QStringLiteral("/a.txt")}, {subs[7]}, false},
        {"inside two", {subs[2] + QStringLiteral("/b.txt"), subs[9] + QStringLiteral("/c.txt")}, {subs[2], subs[9]}, false},
        {"in the shown folder", {w.folder + QStringLiteral("/d.txt")}, {w.folder}, true},
        {"in the shown folder and one unfolded", {w.folder + QStringLiteral("/e.txt"), subs[4] + QStringLiteral("/f.txt")},
         {w.folder, subs[4]}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard guard(lock);
            listed.clear();
        }
        const int loads = w.pane.loads;
        // All files of a case go to one touch, so their changes arrive close together and two
        // folders can be reported at once.
        change(QStringLiteral("touch"), c.made);
        // True when each new file is listed in its own folder and no load is under way. The shown
        // folder's items come from items(), those of an unfolded one from outlineChildren().
        const auto shown = [&] {
            for (const QString &path : c.made) {
                const QString folder = platform::deletingLastPathComponent(path);
                const QList<FileItem> &items = folder == w.folder ? w.pane.items() : w.pane.outlineChildren().value(local(folder));
                if (!namesOf(items).contains(platform::lastPathComponent(path)))
                    return false;
            }
            return !w.pane.isLoading() && w.pane.outlineLoads().isEmpty();
        };
        ASSERT_TRUE(waitUntil(shown));
        settle(int(DirectoryWatcher::kDebounceDelay.count()) + 300); // nothing more follows
        std::lock_guard guard(lock);
        // Both lists are sorted because two folders may be listed in either order. Duplicates stay
        // in, so a folder listed twice fails the comparison as well.
        QStringList got = listed;
        got.sort();
        QStringList expected = c.relisted;
        expected.sort();
        EXPECT_EQ(got, expected);
        EXPECT_EQ(w.pane.loads - loads, c.reloads ? 1 : 0);
    }
    // The hook refers to the local lock and list, so it has to go before they do.
    FileItemReader::setListingFaultForTesting({});
}

// An unfolded archive is a file: the folder holding it is watched, not the archive itself,
// which could only be polled.
TEST_F(PaneWatching, AnUnfoldedArchiveWatchesItsFolder)
{
    WatchedFolder w;
    const QString sub = w.tree.dir(QStringLiteral("watched/sub"));
    // Shows that the name does not decide: this is a folder and gets watched in spite of its
    // ending.
    const QString named = w.tree.dir(QStringLiteral("watched/photos.zip")); // a folder by an archive's name
    const QString zip = w.tree.file(QStringLiteral("watched/a.zip"), "PK");
    const QString tarball = w.tree.file(QStringLiteral("watched/sub/b.tar.gz"), "x");
    w.pane.setViewMode(ViewMode::list);
    ASSERT_TRUE(w.ready());
    // Really unfolded, so that sub's children, b.tar.gz among them, are listed. The watcher then
    // covers two folders.
    w.pane.unfold(*w.pane.item(QStringLiteral("sub")), false);
    ASSERT_TRUE(waitUntil([&] { return w.pane.outlineLoads().isEmpty(); }) && w.pane.watcherSettled(2));

    // Five places count but three are watched: a.zip is covered by the shown folder and b.tar.gz
    // by sub.
    w.pane.setExpandedFolders({local(sub), local(named), local(zip), local(tarball)});
    w.pane.watchCurrentFolder();
    EXPECT_EQ(w.pane.directoryWatcher().watchedURLs(), (QSet<QUrl>{local(w.folder), local(sub), local(named)}));
    ASSERT_TRUE(w.pane.watcherSettled(3));
    EXPECT_TRUE(w.pane.directoryWatcher().polled().isEmpty()) << "nothing is polled every 3 s";
}

TEST_F(PaneWatching, PagesServersAndArchivesStopTheWatcherAndAFolderStartsItAgain)
{
    WatchedFolder w;
    ASSERT_TRUE(w.ready());
    // Two pages of the app, a server folder and the inside of an archive: none has a local folder
    // to watch.
    const QUrl pages[] = {
        local(QStringLiteral("/__wrenfold__/Recents")),
        local(QStringLiteral("/__wrenfold__/Tags")),
        QUrl(QStringLiteral("sftp://me@host/srv")),
        QUrl(QStringLiteral("wrenfold-archive:///data/a.zip/inner")),
    };
    for (const QUrl &page : pages) {
        SCOPED_TRACE(page.toString().toStdString());
        w.pane.navigate(page);
        ASSERT_TRUE(waitUntil([&] { return !w.pane.isLoading(); }));
        EXPECT_TRUE(w.pane.directoryWatcher().watchedURLs().isEmpty());
        EXPECT_EQ(w.pane.directoryWatcher().sourceCount(), 0);
        EXPECT_FALSE(w.pane.directoryWatcher().isPolling());

        // A change in the folder left behind reaches nobody.
        const int changes = w.pane.changes;
        // The count goes into the name so that each round creates a new file; touching an existing
        // one would change no more than its times.
        change(QStringLiteral("touch"), {w.folder + QStringLiteral("/while-away-") + QString::number(changes)});
        // Waits past the debounce delay, so a report still under way would have arrived.
        settle(int(DirectoryWatcher::kDebounceDelay.count()) + 300);
        EXPECT_EQ(w.pane.changes, changes);

        w.pane.navigate(local(w.folder));
        ASSERT_TRUE(waitUntil([&] { return !w.pane.isLoading(); }) && w.pane.watcherSettled(1));
        EXPECT_EQ(w.pane.directoryWatcher().watchedURLs(), QSet<QUrl>{local(w.folder)});
        const int loads = w.pane.loads;
        change(QStringLiteral("touch"), {w.folder + QStringLiteral("/back-") + QString::number(loads)});
        EXPECT_TRUE(waitUntil([&] { return w.pane.loads > loads; }));
        // The next round navigates away, which should not happen in the middle of this load.
        ASSERT_TRUE(waitUntil([&] { return !w.pane.isLoading(); }));
    }
}

TEST_F(PaneWatching, TheTrashWatchesTheTrashOfAnotherVolumeAndReloadsWhenItChanges)
{
    TempTree tree;
    const QString uid = QString::number(::getuid());
    const QString volumeTrash = tree.dir(QStringLiteral("vol/.Trash-") + uid + QStringLiteral("/files"));
    tree.dir(QStringLiteral("share/.Trash-") + uid + QStringLiteral("/files"));
    // Stands in for the real mount table: an ext4 volume and a cifs share, each with a Trash
    // folder for this user. The file system type is what tells them apart, so just the first is
    // expected among the watched folders.
    useMountInfo(tree, "40 1 8:17 / " + tree("vol").toUtf8() + " rw - ext4 /dev/sdz1 rw\n"
                       "42 1 0:50 / " + tree("share").toUtf8() + " rw - cifs //nas/share rw\n");
    // The home Trash may not exist yet, and it has to be there to be listed and watched.
    QDir().mkpath(homeTrashURL().toLocalFile());

    LivePane pane(homeTrashURL());
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    EXPECT_EQ(pane.directoryWatcher().watchedURLs(), (QSet<QUrl>{homeTrashURL(), local(volumeTrash)}))
        << "every local Trash folder, never a network share's";
    ASSERT_TRUE(pane.watcherSettled(2));

    // The change is made in the volume's Trash and not in the home Trash the pane is on, so the
    // reload can come just from the additional watch.
    const int loads = pane.loads;
    change(QStringLiteral("touch"), {volumeTrash + QStringLiteral("/trashed-on-the-volume.txt")});
    ASSERT_TRUE(waitUntil([&] { return pane.itemNames().contains(QStringLiteral("trashed-on-the-volume.txt")); }));
    EXPECT_EQ(pane.loads, loads + 1);
}
