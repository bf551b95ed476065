/*
 * Drives the pinned list through its public calls and checks three results together: the items in
 * memory, the values written to the defaults store, and the notices posted. The list is stored
 * under two keys, an array of bookmarks and an array of paths, and the loading tests write these
 * keys by hand before they construct the service. Tables cover the list operations and the stored
 * forms, each case on its own temporary tree and memory store. Some tests also set the
 * process-wide mount table or media roots, which must be in place before the service acts and are
 * cleared afterwards.
 */
#include "sidebar/PinnedItemsService.h"

#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"
#include "platform/DefaultsStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "model/FileBookmark.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"

#include "support/TestSupport.h"
#include "sidebar/LayoutNotices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace wf;
using wf::test::TempTree;
using wf::test::waitUntil;
using Notices = wf::test::LayoutNotices;

namespace {

const QString kBookmarks = QString::fromLatin1(PinnedItemsService::kDefaultsKey);
const QString kPaths = QString::fromLatin1(PinnedItemsService::kPathsKey);

// Reduces each URL to its last path component, which keeps the tables short and free of the
// temporary root. Two items of the same name in different folders would look alike here.
QStringList names(const QList<QUrl> &urls)
{
    QStringList out;
    for (const QUrl &url : urls)
        out << platform::lastPathComponent(platform::localPathOrEmpty(url));
    return out;
}

// Reads the path array from the store instead of asking the service, so it shows what was really
// written. A key that is absent or holds no array gives an empty list.
QStringList storedPaths(const platform::DefaultsStore &defaults)
{
    QStringList out;
    for (const QVariant &path : defaults.arrayValue(kPaths).value_or(QVariantList()))
        out << platform::lastPathComponent(path.toString());
    return out;
}

// Member order matters: the tree must be built before the folders made in it, and those before
// their URLs. The service keeps a pointer to the store, so a test must destroy the service before
// its fixture; declaring it after the fixture does that.
struct Fixture {
    TempTree tree;
    platform::MemoryDefaultsStore defaults;
    QString a = tree.dir(QStringLiteral("A")), b = tree.dir(QStringLiteral("B")), c = tree.dir(QStringLiteral("C"));
    QUrl A = platform::fileUrl(a), B = platform::fileUrl(b), C = platform::fileUrl(c);

    // The default cloud root contains none of the fixture's paths, so the rule that keeps missing
    // items under the cloud root does not come into play unless a test passes a root of its own.
    std::unique_ptr<PinnedItemsService> service(const QString &cloudRoot = QStringLiteral("/nonexistent-cloud"))
    {
        return std::make_unique<PinnedItemsService>(&defaults, fileBookmark::resolve, cloudRoot);
    }
};

} // namespace

TEST(PinnedItems, OperationsKeepTheOrderAndSaveOnlyOnChange)
{
    struct Case {
        const char *name;
        QStringList before; // names of the fixture's folders, in order
        std::function<void(PinnedItemsService &, Fixture &)> act;
        QStringList after;
        // The number of layout notices the action must post. Zero also means that nothing may be
        // written to the store.
        int saves;
    };
    // The target of an index move is a gap in the list as it was before the move, from 0 to the
    // item count. With A, B, C, move(0, 2) puts A in the gap before C and gives B, A, C, and
    // move(0, 3) puts it at the end. From 0, gap 1 is where A already stands, so the order stays
    // but a save still happens. A source index of 3 or -1, a gap of 4, or equal indexes are
    // ignored.
    const Case cases[] = {
        {"pinning A then B gives [B, A]", {}, [](PinnedItemsService &s, Fixture &f) { s.pin(f.A); s.pin(f.B); }, {"B", "A"}, 2},
        {"pinning /x/./A while /x/A is pinned", {"A"},
         [](PinnedItemsService &s, Fixture &f) { s.pin(QUrl::fromLocalFile(f.tree.path() + QStringLiteral("/./A/"))); }, {"A"}, 0},
        {"a link is pinned as its target", {},
         [](PinnedItemsService &s, Fixture &f) { s.pin(platform::fileUrl(f.tree.symlink(QStringLiteral("link"), f.c))); }, {"C"}, 1},
        {"a dangling link is pinned as itself", {},
         [](PinnedItemsService &s, Fixture &f) {
             // The link's target is not created, so there is nothing to resolve to and the link's
             // own path must be pinned.
             s.pin(platform::fileUrl(f.tree.symlink(QStringLiteral("dangling"), f.tree(QStringLiteral("gone")))));
         },
         {"dangling"}, 1},
        {"unpin removes", {"A", "B"}, [](PinnedItemsService &s, Fixture &f) { s.unpin(f.A); }, {"B"}, 1},
        {"unpin of an unpinned URL still saves", {"A"}, [](PinnedItemsService &s, Fixture &f) { s.unpin(f.B); }, {"A"}, 1},
        {"move(0, 2)", {"A", "B", "C"}, [](PinnedItemsService &s, Fixture &) { s.move(0, 2); }, {"B", "A", "C"}, 1},
        {"move(0, 3)", {"A", "B", "C"}, [](PinnedItemsService &s, Fixture &) { s.move(0, 3); }, {"B", "C", "A"}, 1},
        {"move(2, 0)", {"A", "B", "C"}, [](PinnedItemsService &s, Fixture &) { s.move(2, 0); }, {"C", "A", "B"}, 1},
        {"move(0, 1) keeps the order and saves", {"A", "B", "C"}, [](PinnedItemsService &s, Fixture &) { s.move(0, 1); },
         {"A", "B", "C"}, 1},
        {"move(1, 1), (3, 0), (0, 4), (-1, 0) do nothing", {"A", "B", "C"},
         [](PinnedItemsService &s, Fixture &) { s.move(1, 1); s.move(3, 0); s.move(0, 4); s.move(-1, 0); }, {"A", "B", "C"}, 0},
        {"move(C, before: A)", {"A", "B", "C"}, [](PinnedItemsService &s, Fixture &f) { s.move(f.C, f.A); }, {"C", "A", "B"}, 1},
        {"move(A, before: C)", {"A", "B", "C"}, [](PinnedItemsService &s, Fixture &f) { s.move(f.A, f.C); }, {"B", "A", "C"}, 1},
        {"move with a URL not pinned", {"A", "B"},
         [](PinnedItemsService &s, Fixture &f) { s.move(f.C, f.A); s.move(f.A, f.C); }, {"A", "B"}, 0},
        {"setItems with the current list", {"A", "B"}, [](PinnedItemsService &s, Fixture &f) { s.setItems({f.A, f.B}); },
         {"A", "B"}, 0},
        {"setItems with repeats keeps the first", {},
         [](PinnedItemsService &s, Fixture &f) { s.setItems({f.A, QUrl::fromLocalFile(f.a + QStringLiteral("/")), f.B}); },
         {"A", "B"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        auto service = f.service();
        QList<QUrl> before;
        for (const QString &name : c.before)
            before << platform::fileUrl(f.tree(name));
        // The starting list is set before the counter exists, so the notice from this save is not
        // counted against the action.
        service->setItems(before);
        Notices notices;
        // Setting up the list may have written the paths. With the key removed, its presence after
        // the action proves that the action itself wrote them.
        f.defaults.remove(kPaths);
        c.act(*service, f);
        EXPECT_EQ(names(service->items()), c.after);
        EXPECT_EQ(notices.count, c.saves);
        if (c.saves > 0) {
            EXPECT_EQ(storedPaths(f.defaults), c.after) << "the paths are written";
            // Both arrays must have one element per item, because loading pairs them by position
            // and ignores the paths when the lengths differ.
            EXPECT_EQ(f.defaults.arrayValue(kBookmarks)->size(), c.after.size());
        } else {
            EXPECT_FALSE(f.defaults.contains(kPaths)) << "nothing is written";
        }
        for (const QUrl &url : service->items())
            EXPECT_TRUE(service->isPinned(url));
        // The path set holds one element per distinct item, so it is compared with the items after
        // repeats are folded.
        EXPECT_EQ(service->pinnedPaths().size(), QSet<QUrl>(service->items().begin(), service->items().end()).size());
    }
}

TEST(PinnedItems, ALinkOnANetworkMountIsPinnedAsGiven)
{
    Fixture f;
    // The link really points at a local folder and could be followed. Only the mount table below
    // makes its parent look like a network share, so the result depends on the table and not on
    // the disk.
    const QString link = f.tree.symlink(QStringLiteral("share/link"), f.c);
    // The root is listed as a local ext4 file system and only the share folder as cifs, so the
    // link's location is what selects the network rule.
    MountTable table(f.tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                              "40 28 0:40 / " + f.tree(QStringLiteral("share")).toUtf8()
                                                                  + " rw - cifs //nas/share rw\n"));
    MountTable::setShared(&table);
    auto service = f.service();
    service->pin(platform::fileUrl(link));
    // Cleared before the check, since the table is a local and the pin that needed it is done.
    MountTable::setShared(nullptr);
    EXPECT_EQ(service->items(), QList<QUrl>{platform::fileUrl(link)});
}

TEST(PinnedItems, LoadingFromTheStoredForm)
{
    struct Case {
        const char *name;
        // Sets up the stored values; answers the expected item names.
        std::function<QStringList(Fixture &)> arrange;
        // Turns stored bookmark bytes into a path, or nothing. A case replaces it to say where a
        // bookmark leads without moving a real folder.
        std::function<std::optional<QString>(const QByteArray &)> resolver = fileBookmark::resolve;
    };
    // A bookmark that cannot be made becomes empty bytes, so the case would then fail on its
    // expected names instead of reading an empty optional.
    const auto bookmark = [](const QString &path) { return fileBookmark::make(path).value_or(QByteArray()); };
    const Case cases[] = {
        {"bookmarks and paths, as saved",
         [&](Fixture &f) {
             f.defaults.set(kBookmarks, QVariantList{bookmark(f.b), bookmark(f.a)});
             f.defaults.set(kPaths, QVariantList{f.b, f.a});
             return QStringList{"B", "A"};
         }},
        {"a path array of another length: the bookmarks alone decide",
         [&](Fixture &f) {
             // Two bookmarks against three paths cannot be paired, so the paths are ignored. The
             // first bookmark leads to A and the empty one to nothing, which leaves A alone even
             // though B and C exist on disk.
             f.defaults.set(kBookmarks, QVariantList{bookmark(f.a), QByteArray()});
             f.defaults.set(kPaths, QVariantList{f.a, f.b, f.c});
             return QStringList{"A"};
         }},
        {"an entry renamed on disk is found again by its inode",
         [&](Fixture &f) {
             f.defaults.set(kBookmarks, QVariantList{bookmark(f.a)});
             f.defaults.set(kPaths, QVariantList{f.a});
             // The rename comes after the bookmark was made and the path stored, so the stored
             // path is gone by the time the service loads and only the bookmark can lead to the
             // folder.
             EXPECT_TRUE(QDir().rename(f.a, f.tree(QStringLiteral("A renamed"))));
             return QStringList{"A renamed"};
         }},
        {"the stored path wins over a bookmark whose target moved",
         [&](Fixture &f) {
             f.defaults.set(kBookmarks, QVariantList{QByteArray("x")});
             f.defaults.set(kPaths, QVariantList{f.a});
             return QStringList{"A"};
         },
         [](const QByteArray &) { return std::optional<QString>(QStringLiteral("/elsewhere/moved")); }},
        {"missing under the cloud root, under a media root, and elsewhere",
         [&](Fixture &f) {
             // The bookmarks are empty and none of the three targets is created, so location alone
             // decides: the entries under the cloud root and the media root stay, as their volume
             // may just be absent, and the third is dropped.
             f.defaults.set(kBookmarks, QVariantList{QByteArray(), QByteArray(), QByteArray()});
             f.defaults.set(kPaths, QVariantList{f.tree(QStringLiteral("cloud/Drive/x")), f.tree(QStringLiteral("media/Backup/y")),
                                                 f.tree(QStringLiteral("gone/z"))});
             return QStringList{"x", "y"};
         }},
        {"a bookmark array holding a string",
         [&](Fixture &f) {
             // One element of the wrong type rejects the whole array. A is not loaded, although
             // its bookmark is good and its path exists.
             f.defaults.set(kBookmarks, QVariantList{bookmark(f.a), QStringLiteral("junk")});
             f.defaults.set(kPaths, QVariantList{f.a, f.b});
             return QStringList{};
         }},
        {"a bookmark value that is no array",
         [&](Fixture &f) {
             // The paths are not used on their own: without a bookmark array, even an existing
             // folder in the path list is not loaded.
             f.defaults.set(kBookmarks, QStringLiteral("junk"));
             f.defaults.set(kPaths, QVariantList{f.a});
             return QStringList{};
         }},
        {"two entries with one target both load",
         [&](Fixture &f) {
             // Loading keeps repeats as stored. They are folded only when the list is next
             // changed.
             f.defaults.set(kBookmarks, QVariantList{bookmark(f.a), bookmark(f.a)});
             f.defaults.set(kPaths, QVariantList{f.a, f.a});
             return QStringList{"A", "A"};
         }},
        {"a bookmark that is not ours resolves to nothing",
         [&](Fixture &f) {
             // The length is given because the bytes contain a zero, at which a plain C string
             // would end. The second value is well-formed JSON, yet it must not resolve either. No
             // paths are stored, so nothing can stand in for the bookmarks.
             f.defaults.set(kBookmarks, QVariantList{QByteArray("book\0mark", 9), QByteArray("{\"v\":2,\"path\":\"/\"}")});
             return QStringList{};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Set before the service is constructed, because loading happens in the constructor and
        // asks for the media roots there.
        setMediaRoots(QStringList{f.tree(QStringLiteral("media"))});
        const QStringList expected = c.arrange(f);
        // Taken after the case has arranged its values, so the comparison below catches a write
        // made by loading and not the set-up.
        const QVariantMap before{{kBookmarks, f.defaults.value(kBookmarks)}, {kPaths, f.defaults.value(kPaths)}};
        PinnedItemsService service(&f.defaults, c.resolver, f.tree(QStringLiteral("cloud")));
        // The roots are process-wide and point into this case's tree, so they are reset before the
        // tree is removed.
        setMediaRoots(std::nullopt);
        EXPECT_EQ(names(service.items()), expected);
        EXPECT_EQ(f.defaults.value(kBookmarks), before[kBookmarks]) << "loading writes nothing";
        EXPECT_EQ(f.defaults.value(kPaths), before[kPaths]);
    }
}

TEST(PinnedItems, AnUnreadableBookmarkArrayIsKeptOnceBeforeItIsWrittenOver)
{
    Fixture f;
    // The string among the byte arrays makes the whole array unreadable, so the service starts
    // empty while the store still holds the old value.
    const QVariantList damaged{QByteArray("x"), QStringLiteral("junk")};
    f.defaults.set(kBookmarks, damaged);
    auto service = f.service();
    EXPECT_TRUE(service->items().isEmpty());
    EXPECT_FALSE(f.defaults.contains(kBookmarks + QStringLiteral(".unreadable"))) << "kept only when written over";
    service->pin(f.A);
    // The first save copies the old value to a second key before replacing it. The copy is the
    // complete damaged array, the readable element included.
    EXPECT_EQ(f.defaults.value(kBookmarks + QStringLiteral(".unreadable")), QVariant(damaged));
    service->pin(f.B);
    // By the second save the main key holds a good array of one bookmark. Copying again would
    // replace the damaged data with that.
    EXPECT_EQ(f.defaults.value(kBookmarks + QStringLiteral(".unreadable")), QVariant(damaged)) << "kept once";
    EXPECT_EQ(f.defaults.arrayValue(kBookmarks)->size(), 2);
}

TEST(PinnedItems, TwoEntriesWithOneTargetStayUntilTheListIsChanged)
{
    for (const bool byUnpin : {false, true}) {
        SCOPED_TRACE(byUnpin ? "unpin" : "setItems");
        Fixture f;
        // Empty bookmarks lead nowhere, so the three entries load from their stored paths alone,
        // with A in first and last place.
        f.defaults.set(kBookmarks, QVariantList{QByteArray(), QByteArray(), QByteArray()});
        f.defaults.set(kPaths, QVariantList{f.a, f.b, f.a});
        auto service = f.service();
        ASSERT_EQ(names(service->items()), (QStringList{"A", "B", "A"}));
        if (byUnpin) {
            // Unpinning removes every entry with that target, not just the first: A, B, A becomes
            // B.
            service->unpin(f.A);
            EXPECT_EQ(names(service->items()), QStringList{"B"});
        } else {
            // Passing the current list back is still a change here, because folding the repeats
            // turns A, B, A into A, B. With distinct items the same call saves nothing.
            service->setItems(service->items());
            EXPECT_EQ(names(service->items()), (QStringList{"A", "B"}));
        }
        EXPECT_EQ(storedPaths(f.defaults), names(service->items()));
    }
}

TEST(PinnedItems, SavingRebuildsTheSectionsThenPostsThenWrites)
{
    Fixture f;
    auto service = f.service();
    // Three sources append to this one list, so the final comparison shows their order relative to
    // each other.
    QStringList order;
    // Declared after the list, so it is destroyed first and its connections end before the list
    // they append to is gone.
    QObject context;
    QObject::connect(&SidebarSectionsCache::shared(), &SidebarSectionsCache::sectionsChanged, &context,
                     [&] { order << QStringLiteral("sections"); });
    const auto id = platform::NotificationCenter::shared().addObserver(
        QLatin1String(kSidebarLayoutDidChange), &context, [&](const platform::Notification &) { order << QStringLiteral("notice"); });
    QObject::connect(&f.defaults, &platform::DefaultsStore::valueChanged, &context,
                     [&](const QString &key) { order << key; });
    service->pin(f.A);
    platform::NotificationCenter::shared().removeObserver(id);
    // Whoever hears the notice finds the sections already rebuilt, but must not expect the new
    // pins in the store yet. The bookmarks are written before the paths.
    EXPECT_EQ(order, (QStringList{QStringLiteral("sections"), QStringLiteral("notice"), kBookmarks, kPaths}));
}

TEST(PinnedItems, FileItemsAreReadOffTheGuiThreadAndKeepMissingEntriesPinned)
{
    Fixture f;
    const QString file = f.tree.file(QStringLiteral("notes.txt"), "hello");
    auto service = f.service();
    service->setItems({f.A, platform::fileUrl(file), f.B});
    // B is removed only after it was pinned, so the service holds an entry whose target has
    // vanished.
    ASSERT_TRUE(QDir(f.b).removeRecursively());

    QFuture<QList<FileItem>> rows = service->fileItems();
    // The rows come through a future, so the test waits for it to finish before it reads the
    // result.
    ASSERT_TRUE(waitUntil([&] { return rows.isFinished(); }));
    ASSERT_EQ(rows.result().size(), 2);
    EXPECT_EQ(rows.result().at(0).name, QStringLiteral("A"));
    EXPECT_TRUE(rows.result().at(0).isDirectory);
    EXPECT_EQ(rows.result().at(1).name, QStringLiteral("notes.txt"));
    // The size is that of the file's text: "hello" is five bytes.
    EXPECT_EQ(rows.result().at(1).size, 5);
    EXPECT_EQ(names(service->items()), (QStringList{"A", "notes.txt", "B"})) << "a gone target stays pinned";

    // An entry that cannot be read but exists still gives its minimal row.
    service->setReadValues([](const QUrl &) { return std::optional<FileItem>(); });
    // The replaced reader finds nothing for any URL, yet A and the text file still give rows
    // because they exist on disk. B gives none, so there are two. Such a row tells folder from
    // file but has no size.
    QFuture<QList<FileItem>> minimal = service->fileItems();
    ASSERT_TRUE(waitUntil([&] { return minimal.isFinished(); }));
    ASSERT_EQ(minimal.result().size(), 2);
    EXPECT_TRUE(minimal.result().at(0).isDirectory);
    EXPECT_FALSE(minimal.result().at(1).isDirectory);
    EXPECT_FALSE(minimal.result().at(1).size.has_value());
}

TEST(PinnedItems, FavoriteURLs)
{
    const QUrl url = platform::fileUrl(QStringLiteral("/srv/My Work/caf\u00e9 #1"));
    // The input carries a dot segment and a trailing slash, and neither may survive in the
    // favorite URL.
    const QUrl favorite = PinnedItemsService::favoriteURL(QUrl::fromLocalFile(QStringLiteral("/srv/./My Work/caf\u00e9 #1/")));
    EXPECT_EQ(favorite.scheme(), QStringLiteral("wrenfold-favorite"));
    EXPECT_TRUE(favorite.host().isEmpty());
    // The path follows the colon directly, as there is no host. The # must be written as %23, or
    // it would start a fragment and cut the path short.
    EXPECT_EQ(favorite.toString(QUrl::FullyEncoded), QStringLiteral("wrenfold-favorite:/srv/My%20Work/caf%C3%A9%20%231"));
    // The way back gives the cleaned file URL, not the loose spelling that went in.
    EXPECT_EQ(PinnedItemsService::pinnedURL(favorite), url);
    // A plain file URL is not taken for a favorite, so callers can use the empty result to tell
    // the two apart.
    EXPECT_EQ(PinnedItemsService::pinnedURL(url), std::nullopt);
}
