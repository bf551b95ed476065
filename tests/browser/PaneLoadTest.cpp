// A pane's load of a folder: the listing it ends with, the steps that apply it, failures,
// superseded loads and closed panes, and the entry selected after a load.

#include "LoadTestSupport.h"

#include "model/cloud/CloudProvidersService.h"

#include <QtCore/QPointer>
#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>

#include <cstring>

using namespace wf;
using namespace wf::test;

namespace {

// Both keys are plain char arrays, so the tests wrap them in QLatin1String. A test writes a key
// through `defaults` before the load that is meant to see it.
constexpr char kShowHidden[] = "Wrenfold.settings.showHiddenFiles";
constexpr char kGitBadges[] = "Wrenfold.settings.devtools.gitBadges";

// 2020-01-01 00:00:00 UTC: the date of every entry that is not meant to be the newest.
constexpr qint64 kOld = 1577836800;

// Runs the external touch program, whose "@" form takes seconds since the epoch, so kOld is passed
// as "@1577836800". The assertion returns only from this helper: after a failed touch the calling
// test goes on, with the failure recorded.
void touch(const QString &path, qint64 secondsSinceEpoch)
{
    const ProcessResult result = run(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("@%1").arg(secondsSinceEpoch), path});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
}

// The counterpart of touch(): a file dated with touch(path, kOld + 1000) is expected to show up in
// a pane as at(kOld + 1000).
QDateTime at(qint64 secondsSinceEpoch)
{
    return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC);
}

/// A folder with one entry of every kind, dated kOld, plus what a test adds.
QString folderOfEveryKind(const TempTree &tree)
{
    // The seven visible files and the folder "sub" together give the seven filters other than
    // `all` that the first test expects. Adding or removing an extension here changes that
    // expected list.
    for (const char *name : {"k/a.txt", "k/b.png", "k/c.pdf", "k/d.cpp", "k/e.mp4", "k/f.mp3", "k/g.zip", "k/.hidden"})
        tree.file(QLatin1String(name), "x");
    tree.dir(QStringLiteral("k/sub"));
    tree.dir(QStringLiteral("k/.hiddendir"));
    // Dates everything in one pass once all entries exist. QDir::Hidden matters: without it the
    // hidden entries would keep the current time and become the newest as soon as a test shows
    // hidden files. The folder "k" itself is not dated here.
    for (const QString &name : QDir(tree("k")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        touch(tree("k/") + name, kOld);
    return tree("k");
}

/// Records the pane's change signals into its call list, as "name" or "isLoading=…".
void recordSignals(LoadingPane &pane)
{
    // The pane is the context object of every connection below, including the one on the shared
    // tracker. That connection therefore ends with the pane instead of recording into a destroyed
    // object.
    QObject::connect(&pane, &BrowserState::itemsChanged, &pane, [&pane] { pane.record(QStringLiteral("items")); });
    QObject::connect(&pane, &BrowserState::listedURLChanged, &pane, [&pane] { pane.record(QStringLiteral("listedURL")); });
    QObject::connect(&pane, &BrowserState::selectionChanged, &pane, [&pane] { pane.record(QStringLiteral("selection")); });
    QObject::connect(&pane, &BrowserState::revealTargetChanged, &pane, [&pane] { pane.record(QStringLiteral("revealTarget")); });
    QObject::connect(&pane, &BrowserState::latestModifiedDateChanged, &pane, [&pane] { pane.record(QStringLiteral("latestModifiedDate")); });
    QObject::connect(&pane, &BrowserState::availableFiltersChanged, &pane, [&pane] { pane.record(QStringLiteral("availableFilters")); });
    // Recorded so that its absence can be checked: the expected call lists do not contain this
    // entry although itemsRevision() goes up, which pins down that applying a listing raises the
    // number without emitting the signal.
    QObject::connect(&pane, &BrowserState::itemsRevisionChanged, &pane, [&pane] { pane.record(QStringLiteral("itemsRevisionChanged")); });
    QObject::connect(&pane, &BrowserState::isLoadingChanged, &pane,
                     [&pane] { pane.record(pane.isLoading() ? QStringLiteral("isLoading=true") : QStringLiteral("isLoading=false")); });
    // The tracker also announces an open that lasts long enough to show; only its end counts.
    QObject::connect(&FolderOpenTracker::shared(), &FolderOpenTracker::visibleChanged, &pane, [&pane] {
        if (FolderOpenTracker::shared().pendingCount() == 0)
            pane.record(QStringLiteral("trackerFinished"));
    });
}

} // namespace

class PaneLoad : public LoadTest
{
};

TEST_F(PaneLoad, ListsAFolderAsLsDoesWithTheHiddenSettingReadByEachLoad)
{
    TempTree tree;
    const QString folder = folderOfEveryKind(tree);
    // The newest visible entry is a.txt, and the hidden file is newer still. The latest date thus
    // tells whether hidden entries were counted: kOld + 1000 without them, kOld + 2000 with them.
    touch(folder + QStringLiteral("/a.txt"), kOld + 1000);
    touch(folder + QStringLiteral("/.hidden"), kOld + 2000);
    touch(folder, kOld);
    LoadingPane pane(local(folder));

    struct Step {
        bool showHidden;
        qint64 newest;
    };
    // One pane goes through all three steps. The return to "left out" shows that the setting is
    // read anew and that the date can also move back, from kOld + 2000 to kOld + 1000.
    for (const Step step : {Step{false, kOld + 1000}, Step{true, kOld + 2000}, Step{false, kOld + 1000}}) {
        SCOPED_TRACE(step.showHidden ? "hidden shown" : "hidden left out");
        defaults.setBool(QLatin1String(kShowHidden), step.showHidden);
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(namesOf(pane.items()), lsNames(folder, step.showHidden));
        EXPECT_EQ(pane.listedURL(), local(folder));
        EXPECT_EQ(pane.latestModifiedDate(), at(step.newest));
        // The same list holds in every step, since the hidden file and the hidden folder add no
        // filter of their own.
        EXPECT_EQ(pane.availableFilters(), (QList<KindFilter>{KindFilter::all, KindFilter::folders, KindFilter::images,
                                                              KindFilter::documents, KindFilter::code, KindFilter::videos,
                                                              KindFilter::audio, KindFilter::archives}));
        EXPECT_FALSE(pane.isLoading());
        EXPECT_EQ(pane.loadError(), std::nullopt);
    }
}

TEST_F(PaneLoad, AppliesAListingInItsStepsInOneTurnAndAReloadOfTheSameFolderChangesNothingSeen)
{
    TempTree tree;
    const QString folder = folderOfEveryKind(tree);
    defaults.setBool(QLatin1String(kGitBadges), true);
    // The pane starts at the parent folder, so that the navigation below is a real change of
    // folder and the steps tied to arriving somewhere new have to run.
    LoadingPane pane(local(tree.path()));
    pane.presorted = QList<qint32>();
    pane.tracesTurns = true;
    recordSignals(pane);

    // Arriving at the folder through navigation, asked to select one of its entries.
    pane.navigate(local(folder));
    pane.setSelectAfterLoad(local(folder + QStringLiteral("/b.png")));
    FolderOpenTracker::shared().begin(&pane, local(folder));
    const int revision = pane.itemsRevision();
    // Drops what navigating itself recorded. None of the listing's steps can be lost by this,
    // because the event loop has not run since navigate().
    pane.calls.clear();
    ASSERT_TRUE(waitUntil([&] { return pane.calls.contains(QStringLiteral("nextTurn")); }));
    // The comparison is exact, so an extra, missing or moved step fails. The order carries rules:
    // items, listed URL, selection, date and filters are all in place before loading is reported
    // as ended, so whoever reacts to that signal finds the finished state. Probing large files,
    // the rules pass and the Git badges follow, and all of it comes before the "nextTurn" entry.
    EXPECT_EQ(pane.calls, (QStringList{
                              "presort", "applyFolderView", "items", "adoptSortedListing", "listedURL", "clearOutline",
                              "restoreOutline", "followRenames", "claimPendingReveal", "selection", "revealTarget",
                              "latestModifiedDate", "availableFilters", "isLoading=false", "probeLargeFiles",
                              "trackerFinished", "schedulePass", "startGitBadgeRefresh", "nextTurn",
                          }));
    EXPECT_EQ(pane.itemsRevision(), revision + 1);
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(folder + QStringLiteral("/b.png"))});
    EXPECT_FALSE(pane.awaitsFolderView());
    EXPECT_EQ(FolderOpenTracker::shared().pendingCount(), 0);
    EXPECT_EQ(FolderRulesService::shared().scheduledPasses(), QList<QPointer<QObject>>{&pane});

    // The same folder again, unchanged: no view sees a change but the loading state.
    pane.load();
    // Removes the start-of-loading entry that load() may already have recorded, leaving only what
    // applying the listing adds.
    pane.calls.clear();
    ASSERT_TRUE(waitUntil([&] { return pane.calls.contains(QStringLiteral("nextTurn")); }));
    // Compared with the first list, the signals for items, listed URL, selection, reveal target,
    // date and filters are gone, and so is applyFolderView. The outline is refreshed in place
    // instead of being cleared and restored, and there is no "trackerFinished" because no open was
    // begun for this load.
    EXPECT_EQ(pane.calls, (QStringList{
                              "presort", "adoptSortedListing", "refreshOutline", "followRenames", "claimPendingReveal",
                              "isLoading=false", "probeLargeFiles", "schedulePass", "startGitBadgeRefresh", "nextTurn",
                          }));
    // The revision counts applied listings rather than visible changes, so it rises even though
    // the items signal stayed silent.
    EXPECT_EQ(pane.itemsRevision(), revision + 2);
}

TEST_F(PaneLoad, EachPaneKeepsOneWaitingRulesPassAndAClosedPaneNone)
{
    TempTree tree;
    const QUrl folder = local(tree.dir(QStringLiteral("docs")));
    const FolderRulesService &rules = FolderRulesService::shared();
    // Held by pointer so that this pane can be destroyed in the middle of the test while the
    // second one lives on.
    auto first = std::make_unique<LoadingPane>(folder);
    LoadingPane second(folder);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(loadAndWait(*first));
    ASSERT_TRUE(loadAndWait(second));
    ASSERT_TRUE(loadAndWait(*first));
    // The first pane's three loads leave one entry, the second pane's load adds one behind it, and
    // the first pane's last load moves its own entry to the end: {first}, {first, second},
    // {second, first}.
    EXPECT_EQ(rules.scheduledPasses(), (QList<QPointer<QObject>>{&second, first.get()})) << "one each, the latest asked last";

    first.reset();
    ASSERT_TRUE(loadAndWait(second));
    EXPECT_EQ(rules.scheduledPasses(), QList<QPointer<QObject>>{&second}) << "the closed pane's pass is dropped";
    // Counts every request, including those that replaced a waiting pass or belonged to the closed
    // pane: 3 + 1 + 1 before the reset and 1 after it.
    EXPECT_EQ(rules.passRequests(), 6);
}

TEST_F(PaneLoad, ALargeFolderIsAnnouncedExactlyWhenItsListingChanged)
{
    // Large enough that the comparison with the shown listing runs on the pool.
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("big"));
    for (int i = 0; i < 2500; ++i)
        tree.file(QStringLiteral("big/%1.txt").arg(i));
    for (int i = 0; i < 2500; ++i)
        touch(tree(QStringLiteral("big/%1.txt").arg(i)), kOld);
    LoadingPane pane(local(folder));
    ASSERT_TRUE(loadAndWait(pane));
    // Attached only after the first load, whose announcement is therefore not counted. That load
    // supplies the listing that the first step is compared with.
    QSignalSpy announced(&pane, &BrowserState::itemsChanged);

    struct Step {
        const char *name;
        std::function<void()> change;
        int announced;
        qsizetype items;
    };
    // The steps build on each other, so their order matters. "One entry newer" keeps the count at
    // 2500, which a comparison of sizes alone would miss, and "unchanged again" shows that the
    // comparison then uses the latest listing. The last step ends at 2500 because new.txt is still
    // there: 2501 - 1.
    const Step steps[] = {
        {"unchanged", [] {}, 0, 2500},
        {"one entry newer", [&] { touch(tree("big/7.txt"), kOld + 60); }, 1, 2500},
        {"unchanged again", [] {}, 0, 2500},
        {"one entry more", [&] { tree.file(QStringLiteral("big/new.txt")); }, 1, 2501},
        {"one entry less", [&] { QFile::remove(tree("big/3.txt")); }, 1, 2500},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Cleared for each step, so that the count covers this load alone.
        announced.clear();
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(announced.count(), step.announced);
        EXPECT_EQ(pane.items().size(), step.items);
        EXPECT_EQ(namesOf(pane.items()), lsNames(folder, false));
    }
}

TEST_F(PaneLoad, TheMountAndTheCloudStateOfTheFolderDecideIdentityCarryOversAndClosingRefreshes)
{
    TempTree tree;
    tree.file(QStringLiteral("plain/a.txt"));
    tree.file(QStringLiteral("share/a.txt"));
    tree.file(QStringLiteral("provider/a.txt"));
    tree.dir(QStringLiteral("emptyProvider"));
    // A made-up table in the format of Linux's mountinfo: the root is a local ext4 file system and
    // "share" is a cifs mount below it. Nothing is really mounted, so only this table can make
    // "share" count as a network folder.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "40 28 0:50 / " + tree("share").toUtf8() + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    CloudProvidersService::replaceProviderRoots({tree("provider"), tree("emptyProvider")});

    struct Case {
        const char *name;
        QString folder;
        bool identity;  ///< listedIdentity holds the folder's stat numbers
        bool network;   ///< tag names carried over and read again
        bool cloud;     ///< cloud-sync states carried over and read again
    };
    // The network mount is the only case without an identity; a provider folder keeps one. The
    // empty provider folder lies under a provider root too, yet does no cloud work, as it has no
    // entries whose state could be carried over or read.
    const Case cases[] = {
        {"local folder", tree("plain"), true, false, false},
        {"folder on a network mount", tree("share"), false, true, false},
        {"cloud provider folder", tree("provider"), true, false, true},
        {"empty cloud provider folder", tree("emptyProvider"), true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadingPane pane(local(c.folder));
        ASSERT_TRUE(loadAndWait(pane));
        if (c.identity) {
            // The format asks for device number, inode number and birth time in seconds, separated
            // by spaces, which gives the three parts indexed below.
            const QStringList numbers = QString::fromUtf8(run(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%d %i %W"), c.folder}).out)
                                            .trimmed().split(QLatin1Char(' '));
            // Guards the indexing. If stat printed nothing, the split would give a single empty
            // string, so the size would be 1 and the test would stop here.
            ASSERT_EQ(numbers.size(), 3);
            ASSERT_TRUE(pane.listedIdentity().has_value());
            const BrowserState::ListedIdentity &identity = *pane.listedIdentity();
            EXPECT_EQ(identity.url, local(c.folder));
            EXPECT_EQ(identity.device, numbers[0].toULongLong());
            EXPECT_EQ(identity.fileID, numbers[1].toULongLong());
            // stat gives whole seconds, and 0 where the file system keeps no birth time.
            EXPECT_EQ(identity.birthTime.value_or(0) / 1'000'000'000, numbers[2].toLongLong());
        } else {
            EXPECT_EQ(pane.listedIdentity(), std::nullopt);
        }
        EXPECT_EQ(pane.count(QStringLiteral("carryTagNames")), c.network ? 1 : 0);
        EXPECT_EQ(pane.count(QStringLiteral("refreshTagNames")), c.network ? 1 : 0);
        EXPECT_EQ(pane.count(QStringLiteral("carryCloudSyncStates")), c.cloud ? 1 : 0);
        EXPECT_EQ(pane.count(QStringLiteral("refreshCloudSyncStates")), c.cloud ? 1 : 0);
        // The closing refreshes come after the listing is shown.
        for (const char *refresh : {"refreshTagNames", "refreshCloudSyncStates"}) {
            // The check is needed because indexOf gives -1 for a call that was not made, which
            // would fail the comparison in the cases where no refresh is expected.
            if (pane.calls.contains(QLatin1String(refresh))) {
                EXPECT_GT(pane.calls.indexOf(QLatin1String(refresh)), pane.calls.indexOf(QStringLiteral("probeLargeFiles")));
            }
        }
    }
    // The provider roots were set through a static call and not on an object of this test, so they
    // are emptied again for the tests that follow.
    CloudProvidersService::replaceProviderRoots({});
}

TEST_F(PaneLoad, GitBadgesStartOnlyForFileLocationsWithTheSettingOn)
{
    TempTree tree;
    tree.file(QStringLiteral("repo/a.txt"));
    struct Case {
        const char *name;
        QUrl url;
        std::optional<bool> setting;
        bool started;
    };
    // The server folder is tried with the setting on, so only its location can be what holds the
    // badges back. An absent setting has to behave like one that is off.
    const Case cases[] = {
        {"setting on, folder", local(tree("repo")), true, true},
        {"setting off, folder", local(tree("repo")), false, false},
        {"setting absent, folder", local(tree("repo")), std::nullopt, false},
        {"setting on, server folder", QUrl(QStringLiteral("sftp://me@host/srv")), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty optional removes the key instead of writing false, which keeps "absent"
        // distinct from "off". It also clears what the case before left behind.
        if (c.setting)
            defaults.setBool(QLatin1String(kGitBadges), *c.setting);
        else
            defaults.remove(QLatin1String(kGitBadges));
        LoadingPane pane(c.url);
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(pane.count(QStringLiteral("startGitBadgeRefresh")), c.started ? 1 : 0);
    }
}

TEST_F(PaneLoad, PlaceholdersOfArchiveJobsShowInTheirOwnFolderAndCountForNothingElse)
{
    TempTree tree;
    touch(tree.file(QStringLiteral("out/old.txt"), "x"), kOld);
    tree.dir(QStringLiteral("elsewhere"));
    const QString folder = tree("out");
    ArchiveJobTracker &jobs = ArchiveJobTracker::shared();
    // Three jobs for three situations: an output not on disk yet, an output whose name is already
    // listed, and an output in another folder.
    const QList<QUrl> outputs{local(folder + QStringLiteral("/new.zip")), local(folder + QStringLiteral("/old.txt")),
                              local(tree("elsewhere/other.zip"))};
    for (const QUrl &output : outputs)
        jobs.begin(output);

    LoadingPane pane(local(folder));
    pane.setSelectAfterLoad(outputs[0]);
    ASSERT_TRUE(loadAndWait(pane));
    // Exactly two names: old.txt appears once although it is both a file and a job's output, and
    // other.zip stays out. namesOf gives the names in sorted order, since new.zip comes first here
    // but is the last item in the pane, so the position needs the separate check below.
    EXPECT_EQ(namesOf(pane.items()), (QStringList{"new.zip", "old.txt"}));
    EXPECT_TRUE(pane.items().last().url == outputs[0]) << "the placeholder comes after the listing";
    // The placeholder leaves no trace in the summaries: the date is that of old.txt, and there is
    // no archives filter despite the .zip name.
    EXPECT_EQ(pane.latestModifiedDate(), at(kOld));
    EXPECT_EQ(pane.availableFilters(), (QList<KindFilter>{KindFilter::all, KindFilter::documents}));
    EXPECT_TRUE(pane.selection().isEmpty()) << "a placeholder is never the entry selected after a load";
    // The request is used up even though its target was passed over, so a later load will not
    // select new.zip on its account.
    EXPECT_EQ(pane.selectAfterLoad(), std::nullopt);

    // Ends all the jobs. As new.zip was never written to disk, the next load has nothing left to
    // show for it.
    for (const QUrl &output : outputs)
        jobs.end(output);
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(namesOf(pane.items()), QStringList{"old.txt"});
}

TEST_F(PaneLoad, ALoadOfTheFolderAPreparedFallbackNamesClearsIt)
{
    TempTree tree;
    tree.dir(QStringLiteral("f"));
    const QUrl folder = local(tree("f"));
    const QUrl other = local(tree("g"));
    struct Case {
        const char *name;
        BrowserState::UnreadableFallback fallback;
        bool cleared;
    };
    // The two cases differ only in the first URL of the fallback, so that is the one matched
    // against the loaded folder. The second URL is the same in both and plays no part.
    const Case cases[] = {
        {"for the loaded folder", {folder, local(tree.path())}, true},
        {"for another folder", {other, local(tree.path())}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadingPane pane(folder);
        pane.setUnreadableFallback(c.fallback);
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(pane.unreadableFallback(), c.cleared ? std::nullopt : std::optional(c.fallback));
    }
}

TEST_F(PaneLoad, TheEntryAskedForIsSelectedOnceWithTheEntryItselfBeforeANamesake)
{
    TempTree tree;
    tree.file(QStringLiteral("f/b.txt"));
    tree.file(QStringLiteral("f/c.txt"));
    const QString folder = tree("f");
    const QUrl b = local(folder + QStringLiteral("/b.txt"));
    const QUrl c = local(folder + QStringLiteral("/c.txt"));
    struct Case {
        const char *name;
        QUrl target;
        QSet<QUrl> selection;
        std::optional<QUrl> reveal;
    };
    // The second target lies in a folder that does not exist, so it can only be matched by its
    // name, and the entry of the loaded folder is what gets selected. The expected URLs are always
    // those of listed entries, which is why the form with a trailing slash also ends as plain b.
    const Case cases[] = {
        {"the entry itself", b, {b}, b},
        {"an entry of another folder with its name", local(tree("gone/b.txt")), {b}, b},
        {"written with a trailing slash", QUrl::fromLocalFile(folder + QStringLiteral("/b.txt/")), {b}, b},
        {"no entry of that name", local(folder + QStringLiteral("/zzz")), {c}, std::nullopt},
    };
    for (const Case &kase : cases) {
        SCOPED_TRACE(kase.name);
        LoadingPane pane(local(folder));
        // Selecting c beforehand separates the outcomes: a match replaces the selection with b,
        // while a target that is not found leaves c selected and sets no reveal target.
        pane.setSelection({c});
        pane.setSelectAfterLoad(kase.target);
        ASSERT_TRUE(loadAndWait(pane));
        EXPECT_EQ(pane.selection(), kase.selection);
        EXPECT_EQ(pane.revealTarget(), kase.reveal);
        EXPECT_EQ(pane.selectAfterLoad(), std::nullopt) << "consumed by the first listing, found or not";
    }
}

TEST_F(PaneLoad, AnEntrySetToBeSelectedRightAfterNavigationIsSelected)
{
    TempTree tree;
    tree.dir(QStringLiteral("p/child"));
    tree.file(QStringLiteral("p/other"));
    LoadingPane pane(local(tree("p/child")));
    ASSERT_TRUE(loadAndWait(pane));

    // Going up: the pane navigates first and names the folder it came from after.
    pane.navigate(local(tree("p")));
    // Setting this after navigate() is in time because the listing is applied only in a later turn
    // of the event loop.
    pane.setSelectAfterLoad(local(tree("p/child")));
    // The navigation has already started the load, so the test only waits for it to end. This
    // relies on isLoading() being true as soon as navigate() returns; otherwise the wait would be
    // over before anything was listed.
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    EXPECT_EQ(pane.selection(), QSet<QUrl>{local(tree("p/child"))});
    EXPECT_EQ(pane.revealTarget(), local(tree("p/child")));
}

TEST_F(PaneLoad, AFailingListingEndsInAnEmptyListingWithTheErrorsOwnText)
{
    TempTree tree;
    tree.file(QStringLiteral("f/a.txt"));
    const QString folder = tree("f");
    LoadingPane pane(local(folder));
    ASSERT_TRUE(loadAndWait(pane));
    ASSERT_FALSE(pane.items().isEmpty());

    // The hook stays installed beyond this statement, so it holds its own copy of the folder path.
    // It fails that one path with EIO and lets every other listing through.
    FileItemReader::setListingFaultForTesting([folder](const QString &path) -> std::optional<platform::PosixError> {
        if (path == folder)
            return platform::PosixError::fromErrno(EIO);
        return std::nullopt;
    });
    // Begins an open, so that the pending count checked below shows that a failed load ends it
    // too.
    FolderOpenTracker::shared().begin(&pane, local(folder));
    QSignalSpy revisions(&pane, &BrowserState::itemsRevisionChanged);
    const int revision = pane.itemsRevision();
    pane.calls.clear();
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_TRUE(pane.items().isEmpty());
    EXPECT_EQ(pane.listedURL(), local(folder));
    // The message has to be the system's own text for EIO, decoded from the locale's encoding as
    // strerror returns it.
    EXPECT_EQ(pane.loadError(), QString::fromLocal8Bit(std::strerror(EIO)));
    EXPECT_EQ(pane.latestModifiedDate(), std::nullopt);
    // A failure also replaces the listing, so the revision rises by one, again without its signal.
    EXPECT_EQ(pane.itemsRevision(), revision + 1);
    EXPECT_EQ(revisions.count(), 0);
    EXPECT_EQ(FolderOpenTracker::shared().pendingCount(), 0);
    // recordSignals() is not used here, so the list holds no signal entries. Clearing the outline
    // is then the only recorded step: no presort, no probing of large files and no badge refresh.
    EXPECT_EQ(pane.calls, QStringList{"clearOutline"});
    // The one pass is left over from the successful load at the start of the test.
    EXPECT_TRUE(FolderRulesService::shared().scheduledPasses().size() == 1) << "no rules pass for a failed load";

    // The next load clears the message.
    FileItemReader::setListingFaultForTesting({});
    ASSERT_TRUE(loadAndWait(pane));
    EXPECT_EQ(pane.loadError(), std::nullopt);
    EXPECT_EQ(namesOf(pane.items()), QStringList{"a.txt"});
}

TEST_F(PaneLoad, OnlyTheNewestLoadWritesThePane)
{
    TempTree tree;
    tree.file(QStringLiteral("b/fresh.txt"));
    const QUrl folderB = local(tree("b"));
    struct Case {
        const char *name;
        RemoteSessionRegistry::Listing lateAnswer;
    };
    const Case cases[] = {
        {"the superseded source answers", QList<FileItem>{itemAt(QStringLiteral("/srv/stale.txt"))}},
        {"the superseded source fails", std::unexpected(RemoteError::sessionExpired())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the pane and so destroyed after it. The hook refers to it by reference,
        // and each case installs a new hook for its own object.
        Pending<RemoteSessionRegistry::Listing> slow;
        fakes.answerRemote = [&slow](const QUrl &) { return slow.future(); };
        LoadingPane pane(local(tree.path()));
        QStringList shown;
        // Gets the listed URL at each end of loading. A superseded load that ended the loading
        // state by itself would add a second entry or a wrong URL.
        QList<std::optional<QUrl>> listedWhenDone;
        QObject::connect(&pane, &BrowserState::itemsChanged, &pane, [&] { shown << namesOf(pane.items()); });
        QObject::connect(&pane, &BrowserState::isLoadingChanged, &pane, [&] {
            if (!pane.isLoading())
                listedWhenDone << pane.listedURL();
        });

        pane.navigate(QUrl(QStringLiteral("sftp://me@host/slow")));
        // Lets the first load get under way, so that there is a request to supersede. The
        // assertion after it confirms that the server's answer is still awaited.
        runQueuedCalls();
        ASSERT_TRUE(pane.isLoading());
        pane.navigate(folderB);
        // The late answer is given after the second navigation but before the event loop runs
        // again, so it is ready while B is still loading.
        slow.answer(c.lateAnswer);
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        // Gives anything the old load still has queued a chance to run after B is shown; without
        // it, a late write could go unnoticed by the checks below.
        runQueuedCalls();

        EXPECT_EQ(listedWhenDone, QList<std::optional<QUrl>>{folderB}) << "loading ends once, with B";
        EXPECT_EQ(namesOf(pane.items()), QStringList{"fresh.txt"});
        EXPECT_FALSE(shown.contains(QStringLiteral("stale.txt")));
        EXPECT_EQ(pane.loadError(), std::nullopt);
        EXPECT_EQ(pane.listedURL(), folderB);
    }
}

TEST_F(PaneLoad, APaneClosedWhileItsSourceWorksDropsTheListing)
{
    TempTree tree;
    for (int i = 0; i < 200; ++i)
        tree.file(QStringLiteral("many/%1").arg(i));
    struct Case {
        const char *name;
        QUrl url;
    };
    const Case cases[] = {
        {"a server folder whose session answers later", QUrl(QStringLiteral("sftp://me@host/slow"))},
        {"a folder on the pool", local(tree("many"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources hold their answer until the pane is gone.
        Pending<RemoteSessionRegistry::Listing> slow;
        fakes.answerRemote = [&slow](const QUrl &) { return slow.future(); };
        // Starts with no permits, so a listing that reaches the hook blocks in acquire() until the
        // release below.
        QSemaphore gate;
        FileItemReader::setListingFaultForTesting([&gate](const QString &) -> std::optional<platform::PosixError> {
            gate.acquire();
            // No fault is reported: once released, the listing goes on normally and yields a real
            // result for a pane that no longer exists.
            return std::nullopt;
        });
        auto pane = std::make_unique<LoadingPane>(c.url);
        pane->load();
        runQueuedCalls();
        // Destroys the pane while its load is still unanswered, before either source may go on.
        pane.reset();
        slow.answer(QList<FileItem>{itemAt(QStringLiteral("/srv/late.txt"))});
        // Has to come before waitForDone(), which would otherwise wait forever for a worker
        // blocked at the gate. That wait in turn ensures no worker still uses the gate when it
        // goes out of scope.
        gate.release();
        platform::ThreadPools::userInitiated()->waitForDone();
        // Delivers whatever the finished sources have queued, which is the moment a result could
        // still reach for the destroyed pane.
        runQueuedCalls();
        FileItemReader::setListingFaultForTesting({});
        // Applying a listing schedules a rules pass, so an empty list shows that the late result
        // was not applied.
        EXPECT_TRUE(FolderRulesService::shared().scheduledPasses().isEmpty());
    }
}
