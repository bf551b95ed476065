// The work a load does around its listing, run for real: tag names on a network mount carried
// over and read again (edited items first), the presort and its adoption, cloud-sync badges
// carried over until fresh states arrive (with a fake cloud probe), and git badges.

#include "LivePaneSupport.h"

#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "platform/ExtendedAttributes.h"
#include "platform/NotificationCenter.h"
#include "terminal/GitStatusService.h"

#include <QtTest/QSignalSpy>

#include <condition_variable>
#include <mutex>

using namespace wf;
using namespace wf::test;

namespace {

constexpr char kTagsAttribute[] = "user.xdg.tags";

/// Holds back the threads that pass it while it is closed.
class Gate
{
public:
    // Affects threads that reach pass() from now on; one that has already gone through is not
    // called back.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notified after the inner block has released the mutex, so a woken thread does not run
        // straight into a lock still held here. All waiters are woken, since several reads can be
        // held at once.
        m_changed.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m_mutex);
        // Counted even when the gate is open, but then the wait returns without releasing the
        // mutex and the count drops again under the same lock. A caller of waiting() therefore
        // sees threads that were held, not ones passing through.
        ++m_waiting;
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }
    int waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = true;
    int m_waiting = 0;
};

/// The system's attribute calls, with the reads of one file held at a gate.
class GatedAttributes : public platform::ExtendedAttributes
{
public:
    // Registers itself in the body, after the gate and the path are initialised, so a read
    // arriving from another thread finds both ready.
    explicit GatedAttributes(QByteArray path) : m_path(std::move(path)) { platform::ExtendedAttributes::setShared(this); }
    ~GatedAttributes() override
    {
        // The order matters. A reader still held at the gate would keep the pool from finishing,
        // so the gate opens first; the shared pointer is cleared after the pool is idle, and the
        // members go last.
        gate.open();
        platform::ThreadPools::utility()->waitForDone();
        platform::ExtendedAttributes::setShared(nullptr);
    }
    std::expected<QByteArray, int> value(const QByteArray &path, const QByteArray &name) override
    {
        // Compared byte for byte, so the path has to be given in the encoded form the reader uses.
        // Passing the gate comes before the real read, which makes a held read return what the
        // file holds at release, not at arrival.
        if (path == m_path)
            gate.pass();
        return ExtendedAttributes::value(path, name);
    }

    Gate gate;

private:
    QByteArray m_path;
};

/// A cloud probe that reports the values a test gives per path, with the reads of one file held
/// at a gate; other paths are what the system probe says.
class FakeCloudProbe : public platform::CloudProbe
{
public:
    FakeCloudProbe() { platform::CloudProbe::setShared(this); }
    ~FakeCloudProbe() override
    {
        // Same order as in GatedAttributes: release held readers, let the pool run dry, then
        // unregister.
        gate.open();
        platform::ThreadPools::utility()->waitForDone();
        platform::CloudProbe::setShared(nullptr);
    }

    // May be called while pool threads are reading, as the cloud test does to change a state in
    // the middle of a refresh; hence the lock.
    void set(const QString &path, const platform::CloudValues &values)
    {
        std::lock_guard lock(m_mutex);
        m_values.insert(path.toUtf8(), values);
    }
    // Call this before the pane loads: the path is compared in cloudValues() without taking the
    // mutex.
    void gateReadsOf(const QString &path) { m_gated = path.toUtf8(); }

    std::optional<platform::CloudValues> cloudValues(const QByteArray &path) const override
    {
        // The gate is passed before the mutex is taken. A held reader thus blocks neither set()
        // nor reads of other paths, and it looks its value up after release, so it reports what
        // was set while it waited.
        if (path == m_gated)
            gate.pass();
        {
            std::lock_guard lock(m_mutex);
            if (const auto found = m_values.constFind(path); found != m_values.cend())
                return *found;
        }
        return CloudProbe::cloudValues(path);
    }
    bool tracksCloudItems() const override { return true; }

    // Mutable because cloudValues() is const, yet passing the gate changes its count.
    mutable Gate gate;

private:
    mutable std::mutex m_mutex;
    QHash<QByteArray, platform::CloudValues> m_values;
    QByteArray m_gated;
};

// With neither flag the item is fully synced and the pane shows no badge; synced(true) shows as a
// conflict and synced(false, true) as uploading.
platform::CloudValues synced(bool conflict = false, bool uploading = false)
{
    platform::CloudValues values;
    values.isUbiquitous = true;
    values.downloadingStatus = platform::CloudDownloadingStatus::current;
    values.hasUnresolvedConflicts = conflict;
    values.isUploading = uploading;
    return values;
}

void setTags(const QString &path, const QString &tags)
{
    change(QStringLiteral("setfattr"), {QStringLiteral("-n"), QLatin1String(kTagsAttribute), QStringLiteral("-v"), tags, path});
}

// A name the pane does not list gives "<missing>", so an empty result means the item is there
// without tags. Tags not read yet and tags read as empty look the same here.
QStringList tagsOf(const LivePane &pane, const QString &name)
{
    const FileItem *item = pane.item(name);
    return item ? item->tagNames.value_or(QStringList()) : QStringList{QStringLiteral("<missing>")};
}

// None stands both for an item without a badge and for an item that is not listed, so a check for
// none needs a separate check that the item exists.
std::optional<CloudSyncState> syncOf(const LivePane &pane, const QString &name)
{
    const FileItem *item = pane.item(name);
    return item ? item->cloudSync : std::nullopt;
}

/// What a load leaves in a pane.
struct Seen {
    // Compared as a whole: the rows, the folder they belong to, the revision and the cache key
    // must all be unchanged for two snapshots to be equal.
    QList<FileItem> items;
    std::optional<QUrl> listedURL;
    int itemsRevision = 0;
    std::optional<BrowserState::FilterCacheKey> filteredCacheKey;
    friend bool operator==(const Seen &, const Seen &) = default;
};

} // namespace

class PaneRefreshes : public LivePaneTest
{
protected:
    void TearDown() override
    {
        // The service is shared by the whole process, so calls recorded in one test would
        // otherwise still be there in the next.
        GitStatusService::shared().clearRefreshCallsForTesting();
        LivePaneTest::TearDown();
    }
};

TEST_F(PaneRefreshes, TagsOnANetworkMountStayThroughAReloadAndAnEditedItemsTagsArriveFirst)
{
    if (!hasProgram(QStringLiteral("setfattr")))
        GTEST_SKIP() << "setfattr is not installed (attr)";
    TempTree tree;
    const QString share = tree.dir(QStringLiteral("share"));
    const QString a = tree.file(QStringLiteral("share/a.txt"));
    const QString b = tree.file(QStringLiteral("share/b.txt"));
    // Tries a throwaway attribute first, so a file system without user attributes skips the test
    // instead of failing it later on missing tags.
    if (run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.wf.probe"), QStringLiteral("-v"), QStringLiteral("1"), a}).exitCode != 0)
        GTEST_SKIP() << "the temporary folder keeps no user extended attributes";
    setTags(a, QStringLiteral("Red"));
    setTags(b, QStringLiteral("Green"));
    // The mount line declares the share's folder a cifs mount, which is what makes the pane treat
    // an ordinary temporary folder as a network location.
    useMountInfo(tree, "40 1 0:50 / " + share.toUtf8() + " rw - cifs //nas/share rw\n");

    // What the items hold each time the pane announces new items.
    QList<std::pair<QStringList, QStringList>> shown;
    LivePane pane(local(share));
    QObject::connect(&pane, &BrowserState::itemsChanged, &pane, [&] { shown.append({tagsOf(pane, "a.txt"), tagsOf(pane, "b.txt")}); });

    pane.load();
    ASSERT_TRUE(waitUntil([&] { return tagsOf(pane, "a.txt") == QStringList{"Red"} && tagsOf(pane, "b.txt") == QStringList{"Green"}; }));
    ASSERT_FALSE(shown.isEmpty());
    // Two empty lists also show that both files were listed by then; a missing one would read
    // "<missing>".
    EXPECT_EQ(shown.first(), (std::pair<QStringList, QStringList>{})) << "a listing on a share reads no tags; the refresh does";

    // The person tags b in the app; a's reads are held back from now on.
    GatedAttributes attributes(QFile::encodeName(a));
    attributes.gate.close();
    // Written by an outside program, so the pane learns of the edit from the notification posted
    // next. Running the queued calls delivers it before the reload starts.
    setTags(b, QStringLiteral("Blue"));
    platform::NotificationCenter::shared().post(QStringLiteral("Wrenfold.fileTagsDidChange"), local(b));
    runQueuedCalls();
    ASSERT_EQ(pane.editedTagPaths(), QSet<QString>{b});

    // Emptied so that first() below is the reload's own first announcement, taken before any fresh
    // tags have arrived.
    shown.clear();
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first().first, QStringList{"Red"}) << "the shown tags stay on the fresh item";
    // The old Green is not carried over for b, since it is known to be out of date; a, which was
    // not edited, keeps Red.
    EXPECT_EQ(shown.first().second, QStringList()) << "an edited item keeps what the listing says";

    // The whole listing's read waits at a's gate, so b's new tags come from the first read.
    ASSERT_TRUE(waitUntil([&] { return attributes.gate.waiting() == 1; }));
    EXPECT_EQ(tagsOf(pane, "b.txt"), QStringList{"Blue"});
    EXPECT_EQ(tagsOf(pane, "a.txt"), QStringList{"Red"});
    EXPECT_TRUE(pane.editedTagPaths().isEmpty());

    // Changed while the read of a is held. Red could still be the carried-over value, so Purple is
    // what proves that the file was read again after the gate opened.
    setTags(a, QStringLiteral("Purple"));
    attributes.gate.open();
    EXPECT_TRUE(waitUntil([&] { return tagsOf(pane, "a.txt") == QStringList{"Purple"}; }));
    EXPECT_EQ(tagsOf(pane, "b.txt"), QStringList{"Blue"});
}

TEST_F(PaneRefreshes, TheListingIsPresortedOffTheGuiThreadAndAdoptedOnlyWhileTheOrderStillHolds)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("f"));
    // 7 and 30 share no factor, so (i * 7) % 30 gives each number from 0 to 29 once: 30 files,
    // made in the order 0, 7, 14, 21, 28, 5. File i holds i bytes, so "item 7" has 1 byte and
    // "item 14" has 2, and the order by size differs from the order by name.
    for (int i = 0; i < 30; ++i)
        tree.file(QStringLiteral("f/item %1.txt").arg((i * 7) % 30), QByteArray(i, 'x'));
    tree.dir(QStringLiteral("f/sub"));

    // One hook sets the pane up ahead of the load, the other runs when the presort has finished
    // but its result is not yet in place. A presort can run and still be dropped, hence two
    // separate expectations.
    struct Case {
        const char *name;
        std::function<void(LivePane &)> before;
        std::function<void(LivePane &)> duringPresort;
        bool presorted;
        bool adopted;
    };
    const auto nothing = [](LivePane &) {};
    const Case cases[] = {
        {"by name", nothing, nothing, true, true},
        {"by kind, folders on top, then by modification date", [](LivePane &p) {
             p.setSortKey(SortKey::kind);
             p.setSecondarySortKey(SortKey::modified);
             p.setKeepFoldersOnTop(true);
         }, nothing, true, true},
        {"by size", [](LivePane &p) { p.setSortKey(SortKey::size); }, nothing, true, true},
        {"then by size", [](LivePane &p) { p.setSecondarySortKey(SortKey::size); }, nothing, true, true},
        {"while searching", [](LivePane &p) { p.setIsSearching(true); }, nothing, false, false},
        {"direction changed during the presort", nothing, [](LivePane &p) { p.setSortAscending(false); }, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane per case, so presortsRan holds the entry of this one load.
        LivePane pane(local(folder));
        c.before(pane);
        pane.afterPresort = c.duringPresort;
        pane.load();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        EXPECT_EQ(pane.presortsRan, QList<bool>{c.presorted});

        // The count is taken before the first read because filteredItems() sorts on demand. With
        // an adopted presort it stays as it was; after the search case or the changed direction it
        // goes up by exactly one.
        const int sorts = pane.listingSorts();
        const DisplayedListing displayed = pane.filteredItems();
        EXPECT_EQ(pane.listingSorts(), sorts + (c.adopted ? 0 : 1)) << "the first read sorts only what was not adopted";
        EXPECT_EQ(displayed, pane.orderedListing(pane.items())) << "the displayed listing is in the present order";
        // The 30 files and the folder "sub".
        EXPECT_EQ(displayed.size(), 31);
    }
}

// Ten thousand folders with measured sizes, sorted by size: the load's sort and the re-sort
// once new sizes arrive both run on the pool, and what shows is in the order of the sizes
// known then.
TEST_F(PaneRefreshes, SortingByTheSizesOfManyMeasuredFoldersRunsOffTheGuiThread)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("f"));
    constexpr int kFolders = 10000;
    for (int i = 0; i < kFolders; ++i)
        ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/d%1").arg(i)));
    useMountInfo(tree, "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
    defaults.setBool(QStringLiteral("Wrenfold.settings.calculateFolderSizes"), true);
    // Sizes in no order of the names; the first answers are replaced by the second ones later.
    bool second = false;
    // Neither multiplier shares a factor with 10000, so in both rounds every folder has a size of
    // its own and the order is unambiguous. The rounds disagree: d1 and d2 get 4729 and 9458
    // blocks of 4096 bytes at first, then 7919 and 5838, so the two swap places.
    const auto sizeOf = [&](const QString &name) -> qint64 {
        const int n = name.mid(1).toInt();
        return second ? qint64((n * 7919) % kFolders) * 4096 : qint64((n * 104729) % kFolders) * 4096;
    };
    FolderSizeCache::shared().setResponderForTesting([&](const QUrl &url, const std::optional<QDateTime> &) {
        return std::optional<qint64>(sizeOf(url.fileName()));
    });
    // The responder refers to locals of this test, and a failed ASSERT returns early. The
    // destructor removes it on every way out, after the pane is gone and while those locals still
    // exist.
    struct ResponderReset {
        ~ResponderReset() { FolderSizeCache::shared().setResponderForTesting({}); }
    } reset;
    // Uses the sizes of the present round, so the same check serves before and after the switch.
    // The count at the end keeps an empty or partial listing from passing as sorted.
    const auto inSizeOrder = [&](const DisplayedListing &shown) {
        for (qsizetype i = 1; i < shown.size(); ++i) {
            if (sizeOf(shown.at(i - 1).name) > sizeOf(shown.at(i).name))
                return false;
        }
        return shown.size() == kFolders;
    };

    LivePane pane(local(folder));
    pane.setSortKey(SortKey::size);
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }, 60000));
    EXPECT_EQ(pane.presortsRan, QList<bool>{true});
    EXPECT_TRUE(inSizeOrder(pane.filteredItems()));
    // Checked after filteredItems() was read: had the presort not been adopted, that read would
    // have sorted and the count would be 1.
    EXPECT_EQ(pane.listingSorts(), 0) << "sorted on the GUI thread";

    // The new answers must be in force before the notification goes out, and the revision is noted
    // before it too, so that the wait below cannot miss the change. One folder is named in the
    // notification, yet the order is then checked for all of them.
    second = true;
    const int revision = pane.folderSizesRevision();
    platform::NotificationCenter::shared().post(QStringLiteral("wrenfoldPackageSizeResolved"),
                                                QVariant::fromValue(local(folder + QStringLiteral("/d1"))));
    ASSERT_TRUE(waitUntil([&] { return pane.folderSizesRevision() != revision; }, 60000));
    EXPECT_TRUE(inSizeOrder(pane.filteredItems())) << "the re-sort took the new sizes";
    EXPECT_EQ(pane.listingSorts(), 0) << "re-sorted on the GUI thread";
}

// The header counts what is shown as soon as the items change: by then the presorted order is
// the displayed one, so nothing is sorted on the GUI thread, on the first load or on a reload
// that changed the folder.
TEST_F(PaneRefreshes, TheItemsAreAnnouncedWithTheirPresortedOrderInPlace)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("f"));
    for (int i = 0; i < 30; ++i)
        tree.file(QStringLiteral("f/item %1.txt").arg((i * 7) % 30));
    LivePane pane(local(folder));
    std::optional<DisplayedListing> announced;
    // Starts at -1, a value no count takes, so a pane that announces nothing cannot pass for one
    // that announced without sorting.
    int sortsWhenAnnounced = -1;
    // Reads the listing inside the signal handler, as a header would. If the items were announced
    // before their order was in place, this read would sort and the count would no longer be 0.
    QObject::connect(&pane, &BrowserState::itemsChanged, &pane, [&] {
        announced = pane.filteredItems();
        sortsWhenAnnounced = pane.listingSorts();
    });
    for (const char *load : {"the first load", "a reload after a change"}) {
        SCOPED_TRACE(load);
        // Cleared per round, so the reload has to announce its items itself and cannot pass on the
        // listing kept from the first load.
        announced.reset();
        pane.load();
        ASSERT_TRUE(waitUntil([&] { return !pane.isLoading(); }));
        ASSERT_EQ(pane.presortsRan.last(), true);
        ASSERT_TRUE(announced);
        EXPECT_EQ(sortsWhenAnnounced, 0);
        EXPECT_EQ(*announced, pane.orderedListing(pane.items()));
        EXPECT_EQ(announced->size(), pane.items().size());
        tree.file(QStringLiteral("f/added.txt"));
    }
    // The file added after the first round is what the reload finds: 30 + 1. The second round
    // writes the same name again and adds nothing.
    EXPECT_EQ(pane.items().size(), 31);
}

TEST_F(PaneRefreshes, ALoadCancelledDuringThePresortLeavesNoTrace)
{
    TempTree tree;
    const QString first = tree.dir(QStringLiteral("first"));
    tree.file(QStringLiteral("first/a.txt"));
    const QString second = tree.dir(QStringLiteral("second"));
    tree.file(QStringLiteral("second/b.txt"));
    LivePane pane(local(first));
    ASSERT_TRUE(loadAndWait(pane));
    (void)pane.filteredItems();

    const auto seen = [&pane] { return Seen{pane.items(), pane.listedURL(), pane.itemsRevision(), pane.filteredCacheKey()}; };
    std::optional<Seen> atCancel;
    // The hook runs between the sort and its adoption, the last moment at which the load can still
    // be dropped whole. The state is noted first, so whatever the cancelled load did afterwards
    // would show as a difference.
    pane.afterPresort = [&](LivePane &p) {
        atCancel = seen();
        p.loadTask()->cancel();
    };
    // Drops the first folder's entry, leaving the one from the navigation for the check below.
    pane.presortsRan.clear();
    QSignalSpy items(&pane, &BrowserState::itemsChanged);
    pane.navigate(local(second));
    ASSERT_TRUE(waitUntil([&] { return atCancel.has_value(); }));
    // Finishing the pool's work and then letting events run for a while gives a late result the
    // chance to arrive; comparing at once would prove nothing.
    platform::ThreadPools::userInitiated()->waitForDone();
    settle(200);

    EXPECT_EQ(pane.presortsRan, QList<bool>{true}) << "the sorted copy was there, and dropped";
    EXPECT_EQ(seen(), *atCancel);
    EXPECT_EQ(items.count(), 1) << "only the first folder's rows leaving at the navigation";
    EXPECT_TRUE(pane.items().isEmpty());
    // The pane has moved on to the second folder, but its listing was not taken over, so the
    // listed URL still names the first.
    EXPECT_EQ(pane.listedURL(), local(first));
}

TEST_F(PaneRefreshes, CloudBadgesStayOnTheFreshItemsUntilTheirRefreshAndAnUnchangedRefreshChangesNothing)
{
    TempTree tree;
    const QString provider = tree.dir(QStringLiteral("provider"));
    const QString a = tree.file(QStringLiteral("provider/a.txt"));
    const QString b = provider + QStringLiteral("/b.txt");
    // The provider service's first scan sets the roots this machine has; ours replace them.
    CloudProvidersService::shared();
    CloudProvidersService::replaceProviderRoots({provider});
    // Registered by address, so it is taken out again at the end of the test, before it goes out
    // of scope.
    ICloudStatusService service;
    ICloudStatusService::setShared(&service);
    FakeCloudProbe probe;
    probe.set(a, synced(true));
    // Set before b exists, so its state is ready whenever the watcher brings the file in.
    probe.set(b, synced(false, true));
    probe.gateReadsOf(a);

    LivePane pane(local(provider));
    pane.load();
    ASSERT_TRUE(waitUntil([&] { return syncOf(pane, "a.txt") == CloudSyncState::conflict; }));
    EXPECT_EQ(pane.cloudSyncArrivals(), 1);
    // No load is called for the next step; the watcher alone brings b in, so it has to be running
    // before the file is created.
    ASSERT_TRUE(pane.watcherSettled(1));

    // Another program adds b; a's conflict is resolved meanwhile, but its read is held back.
    probe.gate.close();
    // Set after the gate has closed, so no read can pick up the resolved state early. The held
    // read returns it once released.
    probe.set(a, synced());
    change(QStringLiteral("touch"), {b});
    ASSERT_TRUE(waitUntil([&] { return pane.item("b.txt") && !pane.isLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return probe.gate.waiting() > 0; }));
    EXPECT_EQ(syncOf(pane, "a.txt"), CloudSyncState::conflict) << "the badge shown stays until fresh states arrive";
    EXPECT_EQ(syncOf(pane, "b.txt"), std::nullopt) << "a new item shows no badge until then";
    EXPECT_EQ(pane.cloudSyncArrivals(), 1);

    // Noted while the read is held. Both badges then change, a's going and b's appearing, but they
    // arrive together and raise the revision by one, not two.
    const int revision = pane.itemsRevision();
    probe.gate.open();
    ASSERT_TRUE(waitUntil([&] { return syncOf(pane, "b.txt") == CloudSyncState::uploading; }));
    EXPECT_EQ(syncOf(pane, "a.txt"), std::nullopt);
    EXPECT_EQ(pane.cloudSyncArrivals(), 2);
    EXPECT_EQ(pane.itemsRevision(), revision + 1);

    // Nothing changed since: the refresh leaves the pane alone.
    const QList<FileItem> before = pane.items();
    QSignalSpy itemsSpy(&pane, &BrowserState::itemsChanged);
    QSignalSpy revisionSpy(&pane, &BrowserState::itemsRevisionChanged);
    QSignalSpy arrivalsSpy(&pane, &BrowserState::cloudSyncArrivalsChanged);
    // Awaited directly, so the refresh is complete when the spies are checked. Counts are not
    // negative, so a sum of 0 means that none of the three signals was sent.
    QCoro::waitFor(pane.refreshCloudSyncStates(local(provider)));
    EXPECT_EQ(pane.items(), before);
    EXPECT_EQ(itemsSpy.count() + revisionSpy.count() + arrivalsSpy.count(), 0);

    ICloudStatusService::setShared(nullptr);
    CloudProvidersService::replaceProviderRoots({});
}

TEST_F(PaneRefreshes, GitBadgesAreAskedForFileLocationsOnlyWithTheSettingOn)
{
    TempTree tree;
    const QString repo = tree.dir(QStringLiteral("repo"));
    struct Case {
        const char *name;
        QUrl url;
        bool setting;
        bool asked;
    };
    const Case cases[] = {
        {"folder, setting on", local(repo), true, true},
        {"folder, setting off", local(repo), false, false},
        {"server folder", QUrl(QStringLiteral("sftp://me@host/srv")), true, false},
        {"archive entry", QUrl(QStringLiteral("wrenfold-archive:///data/a.zip/inner")), true, false},
    };
    // The service's record is cleared per case because it outlives the pane, and the setting is
    // written before the pane is made.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GitStatusService::shared().clearRefreshCallsForTesting();
        defaults.setBool(QStringLiteral("Wrenfold.settings.devtools.gitBadges"), c.setting);
        LivePane pane(c.url);
        ASSERT_TRUE(loadAndWait(pane));
        // Lets a queued request come through before the record is read; otherwise the cases that
        // expect none could pass too early.
        runQueuedCalls();
        EXPECT_EQ(GitStatusService::shared().refreshCalls(), c.asked ? QList<QUrl>{c.url} : QList<QUrl>{});
    }
}
