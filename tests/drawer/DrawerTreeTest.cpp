/*
 * Exercises DrawerTree on a temporary folder tree: which folders it unfolds, how it lists them,
 * and what rows, crumbs and names it yields. Listings run off the test's thread, so a test waits
 * with waitUntil for a result, or drains the pools before it counts. ListingGate hooks into the
 * start of a listing to count it or hold it back, and UnfoldOrder turns expandedChanged signals
 * into a sequence. The case of an unreadable folder runs this binary again as another user and
 * reads the outcome from its output.
 */
#include "drawer/DrawerTree.h"

#include "model/locations/LocationNames.h"
#include "model/locations/VolumeRoot.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/UserFolders.h"
#include "support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace wf::test {
namespace {

QUrl url(const QString &path)
{
    return platform::fileUrl(path);
}

QStringList paths(const QList<QUrl> &urls)
{
    QStringList list;
    for (const QUrl &each : urls)
        list << platform::localPathOrEmpty(each);
    return list;
}

/// The folders a tree unfolds, in the order it unfolds them.
class UnfoldOrder
{
public:
    explicit UnfoldOrder(DrawerTree &tree)
    {
        // The signal carries no folder, so each emission is compared with what was seen before and
        // the newcomers are appended. A folder that is folded and unfolded again stays in m_seen
        // and is recorded once. Unfolds made before this object exists are recorded at the next
        // signal, so create it before acting on the tree.
        QObject::connect(&tree, &DrawerTree::expandedChanged, &m_context, [this, &tree] {
            for (const QUrl &each : tree.expanded()) {
                if (!m_seen.contains(each)) {
                    m_seen.insert(each);
                    order.append(platform::localPathOrEmpty(each));
                }
            }
        });
    }
    QStringList order;

private:
    // Context of the connection: its destruction disconnects the lambda, which holds a pointer to
    // this object.
    QObject m_context;
    QSet<QUrl> m_seen;
};

/// Counts the listings trees start, and can hold them back until released.
class ListingGate
{
public:
    explicit ListingGate(bool hold = false)
    {
        m_state->held = hold;
        // The hook is static and so serves every tree; a second gate would replace the first one's
        // hook. It captures the shared state by value, which keeps the semaphore alive for a
        // listing still inside the hook. Counting comes before blocking, so count() already
        // includes a listing that is held.
        DrawerTree::setListingHookForTesting([state = m_state](const QUrl &) {
            ++state->count;
            if (state->held)
                state->gate.acquire();
        });
    }
    ~ListingGate()
    {
        // Release comes first, because a listing blocked in acquire() could not finish and the
        // pools could not drain.
        release();
        DrawerTree::setListingHookForTesting({});
        drainPools();
    }
    int count() const { return m_state->count; }
    void release()
    {
        // The exchange lets the permits be added once, though both a test and the destructor call
        // this. A listing that read held as true just before still finds a permit, for up to 1000
        // such listings.
        if (m_state->held.exchange(false))
            m_state->gate.release(1000);
    }

private:
    struct State {
        std::atomic_int count = 0;
        std::atomic_bool held = false;
        QSemaphore gate;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class DrawerTreeTest : public ::testing::Test
{
protected:
    TempTree t;
    QString home;
    QString usb;
    QList<QUrl> places;

    void SetUp() override
    {
        home = t.dir(QStringLiteral("home/me"));
        t.dir(QStringLiteral("home/me/Documents/Reports/2024"));
        // Shares the leading characters "home/me" with the home folder without lying inside it, so
        // a place chosen by plain string prefix would be wrong.
        t.dir(QStringLiteral("home/meadow/x"));
        usb = t.dir(QStringLiteral("media/me/USB"));
        t.dir(QStringLiteral("media/me/USB/Photos"));
        setMediaRoots(QStringList{t(QStringLiteral("media/me"))});
        // Home and the volume both lie below "/", so a path inside them has two candidate places
        // and the deeper one must win.
        places = {url(home), url(QStringLiteral("/")), url(usb)};
    }
    void TearDown() override
    {
        drainPools();
        setMediaRoots(std::nullopt);
    }
};

TEST_F(DrawerTreeTest, RevealUnfoldsTheWayFromTheBestPlace)
{
    // Every folder from "/" down to the sibling of home whose name begins like it.
    QStringList fromRoot{QStringLiteral("/")};
    // Inserting at index 1 keeps "/" in front and pushes deeper folders back. With a tree at
    // /tmp/a the list grows from "/", "/tmp/a/home/meadow" to "/", "/tmp", "/tmp/a",
    // "/tmp/a/home", "/tmp/a/home/meadow".
    for (QString path = t(QStringLiteral("home/meadow")); path != u"/"; path = platform::deletingLastPathComponent(path))
        fromRoot.insert(1, path);
    struct Case {
        const char *name;
        std::optional<QString> target;
        QStringList unfolded;
    };
    // The expected lists hold the ancestors from the place down to the target's parent. For 2024
    // these are home, Documents and Reports; a target that is itself a place has none to unfold.
    const Case cases[] = {
        {"deep in home", t(QStringLiteral("home/me/Documents/Reports/2024")),
         {home, t(QStringLiteral("home/me/Documents")), t(QStringLiteral("home/me/Documents/Reports"))}},
        {"inside a volume", t(QStringLiteral("media/me/USB/Photos")), {usb}},
        {"a place itself", usb, {}},
        {"a sibling of home", t(QStringLiteral("home/meadow/x")), fromRoot},
        {"no folder", std::nullopt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrawerTree tree(places);
        UnfoldOrder order(tree);
        tree.reveal(c.target ? std::optional(url(*c.target)) : std::nullopt);
        EXPECT_EQ(order.order, c.unfolded);
        if (c.target) {
            EXPECT_FALSE(tree.expanded().contains(url(*c.target))) << "the target stays folded";
        }
    }
}

TEST_F(DrawerTreeTest, SubfoldersLeaveOutHiddenFoldersLinksAndFiles)
{
    const QString folder = t.dir(QStringLiteral("list"));
    t.dir(QStringLiteral("list/.hidden"));
    t.dir(QStringLiteral("list/Folder 10"));
    t.dir(QStringLiteral("list/Folder 9"));
    t.dir(QStringLiteral("list/apple"));
    t.dir(QStringLiteral("list/Banana"));
    t.file(QStringLiteral("list/file.txt"), "x");
    t.symlink(QStringLiteral("list/link"), t(QStringLiteral("list/apple")));
    // The lone byte 0xe9 at the end is not valid UTF-8, so the path has to survive the trip
    // through QString and back to native bytes for mkdir and the listing to mean the same folder.
    const QString odd = platform::pathFromNative(QByteArray(folder.toUtf8() + "/caf\xe9"));
    ASSERT_EQ(::mkdir(platform::nativePath(odd)->constData(), 0755), 0);
    // The temporary tree cannot remove a name that is not UTF-8.
    const auto removeOdd = qScopeGuard([&] { ::rmdir(platform::nativePath(odd)->constData()); });

    const QStringList found = paths(DrawerTree::subfolders(url(folder)));
    // The order ignores case, so apple precedes Banana, and compares digits by value, so Folder 9
    // precedes Folder 10.
    EXPECT_EQ(found, (QStringList{folder + QStringLiteral("/apple"), folder + QStringLiteral("/Banana"), odd,
                                  folder + QStringLiteral("/Folder 9"), folder + QStringLiteral("/Folder 10")}));
    EXPECT_TRUE(DrawerTree::subfolders(url(t(QStringLiteral("missing")))).isEmpty());
    EXPECT_TRUE(DrawerTree::subfolders(url(t(QStringLiteral("list/file.txt")))).isEmpty());
}

TEST_F(DrawerTreeTest, UnfoldingListsEachFolderOnce)
{
    // Held from the start, so the four calls below all happen while the first listing is
    // unfinished.
    ListingGate gate(true);
    const QUrl documents = url(t(QStringLiteral("home/me/Documents")));
    DrawerTree tree(places);
    QSignalSpy children(&tree, &DrawerTree::childrenChanged);
    QSignalSpy expansions(&tree, &DrawerTree::expandedChanged);

    tree.expand(documents);
    EXPECT_TRUE(tree.loading().contains(documents));
    tree.toggle(documents);
    EXPECT_FALSE(tree.expanded().contains(documents));
    tree.toggle(documents);
    tree.expand(documents);
    // The four are expand, the fold, the unfold, and the expand of a folder that is already
    // unfolded.
    EXPECT_EQ(expansions.count(), 4) << "each unfold is told, also of an unfolded folder";
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return tree.children().contains(documents); }));
    EXPECT_EQ(gate.count(), 1);
    EXPECT_EQ(children.count(), 1);
    EXPECT_TRUE(tree.expanded().contains(documents));
    EXPECT_FALSE(tree.loading().contains(documents));
    EXPECT_EQ(tree.children().value(documents), QList<QUrl>{url(t(QStringLiteral("home/me/Documents/Reports")))});

    // Folded and unfolded again: the listing is kept.
    tree.toggle(documents);
    tree.toggle(documents);
    // A needless second listing might still be waiting for a thread; draining makes sure it would
    // have been counted.
    drainPools();
    EXPECT_EQ(gate.count(), 1);

    QList<QUrl> rows;
    // Rows are appended and not replaced, hence the clear() before each later call. Documents is
    // still unfolded here, but stays out of the rows while its parent is folded.
    tree.appendVisible(url(home), rows);
    EXPECT_EQ(rows, QList<QUrl>{url(home)}) << "home is folded";
    tree.expand(url(home));
    ASSERT_TRUE(waitUntil([&] { return tree.children().contains(url(home)); }));
    rows.clear();
    tree.appendVisible(url(home), rows);
    // Documents kept its unfolded state and its listing, so unfolding home alone brings Reports
    // back too, parent before child.
    EXPECT_EQ(rows, (QList<QUrl>{url(home), documents, url(t(QStringLiteral("home/me/Documents/Reports")))}));
    tree.toggle(documents);
    rows.clear();
    tree.appendVisible(url(home), rows);
    EXPECT_EQ(rows, (QList<QUrl>{url(home), documents}));
}

TEST_F(DrawerTreeTest, ATreeDroppedBeforeItsListingEndsIsNotTouched)
{
    ListingGate gate(true);
    auto tree = std::make_unique<DrawerTree>(places);
    tree->expand(url(home));
    // Makes sure the listing is inside the hook before the tree goes. The tree's destructor must
    // not wait for it, since the gate opens only afterwards.
    ASSERT_TRUE(waitUntil([&] { return gate.count() == 1; }));
    tree.reset();
    gate.release();
    drainPools();
    // A result handed back to this thread would sit in its queue, so the queue is run after the
    // tree is gone.
    platform::ManualTimeSource::deliverQueuedCalls();
    SUCCEED() << "nothing ran on the dropped tree";
}

TEST_F(DrawerTreeTest, CrumbsRunFromTheRootOrTheVolume)
{
    struct Case {
        const char *name;
        QString folder;
        QStringList crumbs;
    };
    // Inside a volume the trail begins at the volume, with no crumbs for "/" or the media folders
    // above it. This relies on the media root set in SetUp.
    const Case cases[] = {
        {"inside a volume", t(QStringLiteral("media/me/USB/Photos")), {usb, t(QStringLiteral("media/me/USB/Photos"))}},
        {"a volume", usb, {usb}},
        {"the root", QStringLiteral("/"), {QStringLiteral("/")}},
        {"two levels below the root", QStringLiteral("/usr/share"), {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/share")}},
        {"written with a trailing slash and a dot", QStringLiteral("/usr/./share/"), {QStringLiteral("/"), QStringLiteral("/usr"), QStringLiteral("/usr/share")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paths(DrawerTree::crumbs(url(c.folder))), c.crumbs) << c.name;
}

TEST_F(DrawerTreeTest, DisplayNames)
{
    EXPECT_EQ(DrawerTree::displayName(url(QStringLiteral("/"))), rootVolumeTitle());
    EXPECT_EQ(DrawerTree::displayName(url(home)), QStringLiteral("me"));
    const QString odd = platform::pathFromNative(QByteArray(t.path().toUtf8() + "/caf\xe9"));
    // The byte that cannot be decoded is shown as the replacement character U+FFFD.
    EXPECT_EQ(DrawerTree::displayName(url(odd)), QStringLiteral("caf\uFFFD"));
}

TEST(DrawerTreePlaces, HomeFirstAndOnlyOnce)
{
    const QUrl home = url(QStringLiteral("/home/me"));
    const QList<QUrl> volumes{url(QStringLiteral("/")), url(QStringLiteral("/home/me")), url(QStringLiteral("/media/me/USB"))};
    // Home is also among the volumes; it moves to the front, its second entry is dropped and the
    // others keep their order.
    EXPECT_EQ(DrawerTree::defaultPlaces(home, volumes),
              (QList<QUrl>{home, url(QStringLiteral("/")), url(QStringLiteral("/media/me/USB"))}));
    EXPECT_EQ(DrawerTree::defaultPlaces(home, {}), QList<QUrl>{home});
    EXPECT_EQ(DrawerTree::defaultPlaces().first(), url(platform::homeFolderPath()));
}

// Unfolding as another user needs a second process: the test binary runs this helper under
// setpriv and prints what the tree listed.
TEST(DrawerTreeHelper, DISABLED_UnfoldTwiceAndPrint)
{
    const QUrl folder = url(qEnvironmentVariable("WF_TREE_DIR"));
    ListingGate gate;
    DrawerTree tree({folder});
    tree.expand(folder);
    // Asks whether an entry exists, because value() below gives an empty list both for an empty
    // folder and for one never listed.
    const bool listed = waitUntil([&] { return tree.children().contains(folder); }, 20000);
    // Folding and unfolding again shows whether an empty result is kept: listings stays at 1 if it
    // is.
    tree.toggle(folder);
    tree.toggle(folder);
    drainPools();
    QJsonObject out{{QStringLiteral("listed"), listed},
                    {QStringLiteral("children"), int(tree.children().value(folder).size())},
                    {QStringLiteral("listings"), gate.count()},
                    {QStringLiteral("expanded"), tree.expanded().contains(folder)}};
    // The prefix lets the parent pick this line out of the test framework's output, and compact
    // JSON keeps it on one line.
    printf("WFRESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
}

TEST(DrawerTreeAsAnotherUser, AnUnreadableFolderUnfoldsEmptyAndIsListedOnce)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString closed = nobody.folder() + QStringLiteral("/closed");
    ASSERT_TRUE(QDir().mkpath(closed + QStringLiteral("/sub")));
    // Mode 0700 shuts out everyone but the owner. As "sub" exists, a count of 0 children means the
    // folder could not be read, not that it was empty.
    ASSERT_EQ(::chmod(closed.toUtf8().constData(), 0700), 0);

    const ProcessResult helper = nobody.runSelf({QStringLiteral("--gtest_also_run_disabled_tests"),
                                                 QStringLiteral("--gtest_filter=DrawerTreeHelper.DISABLED_UnfoldTwiceAndPrint")},
                                                {{"WF_TREE_DIR", closed}});
    QJsonObject out;
    for (const QByteArray &line : helper.out.split('\n')) {
        if (line.startsWith("WFRESULT "))
            out = QJsonDocument::fromJson(line.mid(9)).object();
    }
    // Checked first, because a missing key reads as 0 and would satisfy the children check below.
    ASSERT_FALSE(out.isEmpty()) << helper.err.constData();
    EXPECT_TRUE(out.value(QStringLiteral("listed")).toBool());
    EXPECT_EQ(out.value(QStringLiteral("children")).toInt(), 0);
    EXPECT_EQ(out.value(QStringLiteral("listings")).toInt(), 1);
    EXPECT_TRUE(out.value(QStringLiteral("expanded")).toBool());
}

} // namespace
} // namespace wf::test
