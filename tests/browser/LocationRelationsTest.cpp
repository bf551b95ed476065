// How locations relate: branches, containment, folder keys, unmounted volumes, and the
// broadcast of a moved folder to every pane.

#include "PaneTestSupport.h"

#include "browser/LocationRelations.h"
#include "model/MountTable.h"
#include "model/locations/VolumeRoot.h"

#include "support/TestSupport.h"

using namespace wf;
using namespace wf::test;

namespace {

// Parses a complete URL, so a case can spell out scheme, user, port, dot segments and trailing
// slash.
QUrl url(const char *text)
{
    return QUrl(QString::fromUtf8(text));
}

/// One case of a relation between a location and a folder.
struct RelationCase {
    const char *name;
    // Passed as the first argument, with the folder second. The order matters, because a relation
    // may hold one way and not the other.
    QUrl location;
    QUrl folder;
    bool holds;
};

// Takes a plain function pointer, so one loop serves sharesBranch, isSameOrInside and liesInside.
// A failed case is reported by name and the rest still run.
void expectRelation(bool (*relation)(const QUrl &, const QUrl &), std::initializer_list<RelationCase> cases)
{
    for (const RelationCase &c : cases)
        EXPECT_EQ(relation(c.location, c.folder), c.holds) << c.name;
}

} // namespace

TEST(LocationRelations, SharesBranchWithAncestorsAndDescendantsOnly)
{
    // The relation looks both up and down the tree, by whole path segments: /a/bb is no part of
    // /a/b. It isn't symmetric for virtual pages: the root shares a branch with the folder
    // /__wrenfold__/Home, but /__wrenfold__/Recents doesn't share one with the folder /. Spelling
    // is evened out first, so /a/./b/../b/c/ counts as /a/b/c.
    expectRelation(sharesBranch, {
        {"the same folder", local(QStringLiteral("/a/b")), local(QStringLiteral("/a/b")), true},
        {"a subfolder", local(QStringLiteral("/a/b/c")), local(QStringLiteral("/a/b")), true},
        {"a parent", local(QStringLiteral("/a")), local(QStringLiteral("/a/b")), true},
        {"the root", local(QStringLiteral("/")), local(QStringLiteral("/a/b")), true},
        {"a sibling", local(QStringLiteral("/a/c")), local(QStringLiteral("/a/b")), false},
        {"a sibling sharing a prefix of letters", local(QStringLiteral("/a/bb")), local(QStringLiteral("/a/b")), false},
        {"a virtual page", local(QStringLiteral("/__wrenfold__/Recents")), local(QStringLiteral("/")), false},
        {"from a virtual page up to the root", local(QStringLiteral("/")), local(QStringLiteral("/__wrenfold__/Home")), true},
        {"from a virtual page to a folder elsewhere", local(QStringLiteral("/a")), local(QStringLiteral("/__wrenfold__/Home")), false},
        {"a server folder", url("sftp://host/a/b"), local(QStringLiteral("/a")), false},
        {"to a server folder", local(QStringLiteral("/a/b")), url("sftp://host/a"), false},
        {"written with dots and slashes", url("file:///a/./b/../b/c/"), local(QStringLiteral("/a/b")), true},
    });
}

TEST(LocationRelations, SameOrInsideKeepsSessionsApart)
{
    // Scheme, user and host must match before paths count. Port 22 is the default for sftp, so
    // me@host:22 and me@host are one session, while you@host is another even for the same path.
    expectRelation(isSameOrInside, {
        {"a local folder itself", local(QStringLiteral("/a/b")), local(QStringLiteral("/a/b")), true},
        {"a local subfolder", local(QStringLiteral("/a/b/c")), local(QStringLiteral("/a/b")), true},
        {"anything local, in the root", local(QStringLiteral("/x/y")), local(QStringLiteral("/")), true},
        {"a local name that only begins like the folder", local(QStringLiteral("/a/bb")), local(QStringLiteral("/a/b")), false},
        {"a server folder and a local one of one path", url("sftp://me@host/a/b"), local(QStringLiteral("/a")), false},
        {"a local folder and a server one of one path", local(QStringLiteral("/a/b")), url("sftp://me@host/a"), false},
        {"a subfolder on the same session", url("sftp://me@host/srv/www"), url("sftp://me@host:22/srv"), true},
        {"a sibling on the same session, prefix of letters", url("sftp://me@host/srv2"), url("sftp://me@host/srv"), false},
        {"another user on the same host", url("sftp://you@host/srv/www"), url("sftp://me@host/srv"), false},
        {"a folder written with its slash", url("sftp://me@host/srv/"), url("sftp://me@host/srv"), true},
    });
}

TEST(LocationRelations, LiesInsideComparesArchiveEntriesByPath)
{
    // Here the trailing slash matters: /a/b isn't inside /a/b, but /a/b/ is inside /a/b/. Archive
    // entries compare with local folders by path alone, so /a/x.zip/docs lies inside /a, whereas a
    // server path never matches a local one.
    expectRelation(liesInside, {
        {"a subfolder", local(QStringLiteral("/a/b/c")), local(QStringLiteral("/a/b")), true},
        {"a canonical folder is not inside itself", local(QStringLiteral("/a/b")), local(QStringLiteral("/a/b")), false},
        {"a folder written with its slash holds itself", url("file:///a/b/"), url("file:///a/b/"), true},
        {"a prefix of letters", local(QStringLiteral("/a/bb")), local(QStringLiteral("/a/b")), false},
        {"an entry inside an archive's folder", url("wrenfold-archive:///a/x.zip/docs"), local(QStringLiteral("/a")), true},
        {"an entry below an archive entry", url("wrenfold-archive:///a/x.zip/docs/2024"), url("wrenfold-archive:///a/x.zip/docs"), true},
        {"a name with spaces", local(QStringLiteral("/a/My Files/x")), local(QStringLiteral("/a/My Files")), true},
        {"a server folder in a local one", url("sftp://host/a/b"), local(QStringLiteral("/a")), false},
    });
}

TEST(LocationRelations, FolderKeysIgnoreSpellingAndArchiveForm)
{
    struct Case {
        const char *name;
        QUrl a;
        QUrl b;
    };
    // Both spellings in a pair must give one key; /a/./c/../b, for instance, resolves to /a/b.
    const Case sameKey[] = {
        {"a trailing slash", url("file:///a/b/"), url("file:///a/b")},
        {"dot segments", url("file:///a/./c/../b"), url("file:///a/b")},
        {"an archive entry and the file URL of its path", url("wrenfold-archive:///a/x.zip/docs"), url("file:///a/x.zip/docs")},
        {"a server folder with its slash", url("sftp://host/srv/"), url("sftp://host/srv")},
    };
    for (const Case &c : sameKey)
        EXPECT_EQ(folderKey(c.a), folderKey(c.b)) << c.name;
    EXPECT_EQ(folderKey(url("file:///a/b/")), QStringLiteral("file:///a/b"));
    // Guards the other side: a key that dropped scheme and host would merge a server folder with
    // the local one of the same path.
    EXPECT_NE(folderKey(url("file:///a/b")), folderKey(url("sftp://host/a/b")));
    EXPECT_NE(folderKey(url("file:///a/b")), folderKey(url("file:///a/bb")));
}

TEST(LocationRelations, UnmountedVolumesAreMissingOrEmptyFoldersThatAreNoMountPoints)
{
    TempTree tree;
    const QString media = tree.dir(QStringLiteral("media/anna"));
    tree.dir(QStringLiteral("media/anna/Leftover"));
    tree.file(QStringLiteral("media/anna/Mounted/file.txt"));
    tree.dir(QStringLiteral("media/anna/EmptyButMounted"));
    tree.file(QStringLiteral("media/anna/Kept/notes.txt"));
    tree.file(QStringLiteral("media/anna/AFile"));
    // The target doesn't exist, so following the link would make the volume look missing; the case
    // below expects it not to count as unmounted.
    tree.symlink(QStringLiteral("media/anna/Link"), QStringLiteral("/nonexistent/share"));
    const QByteArray root = media.toUtf8();
    // Nothing is really mounted. The fifth field of each line is the mount point, so these plain
    // folders become mount points just by being listed, and the nfs4 line marks netroot as a
    // network share.
    const QString mountInfo = tree.file(QStringLiteral("mountinfo"),
                                        "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                        "50 28 8:17 / " + root + "/Mounted rw - exfat /dev/sdb1 rw\n"
                                        "51 28 8:33 / " + root + "/EmptyButMounted rw - vfat /dev/sdc1 rw\n"
                                        "52 28 0:52 / " + tree(QStringLiteral("netroot")).toUtf8() + " rw - nfs4 server:/x rw\n");
    MountTable table(mountInfo);
    MountTable::setShared(&table);
    setMediaRoots(QStringList{media, tree(QStringLiteral("netroot"))});

    struct Case {
        const char *name;
        QUrl location;
        bool unmounted;
    };
    // What counts is the folder directly below a media root. For Leftover/photos that is Leftover,
    // which is empty and not in the table, so the volume is unmounted. EmptyButMounted is just as
    // empty but listed, and Kept isn't listed but holds notes.txt, so neither is. Below netroot
    // even a missing folder gives false, because a network share isn't probed.
    const Case cases[] = {
        {"a volume that is missing", local(media + QStringLiteral("/Gone/photos")), true},
        {"the missing volume's own folder", local(media + QStringLiteral("/Gone")), true},
        {"an empty leftover folder", local(media + QStringLiteral("/Leftover/photos")), true},
        {"a mounted volume", local(media + QStringLiteral("/Mounted/photos")), false},
        {"an empty mounted volume", local(media + QStringLiteral("/EmptyButMounted")), false},
        {"a folder with contents that is no mount point", local(media + QStringLiteral("/Kept")), false},
        {"a file where the volume folder would be", local(media + QStringLiteral("/AFile/x")), true},
        {"a link is not followed", local(media + QStringLiteral("/Link/x")), false},
        {"the media root itself", local(media), false},
        {"a path outside the media roots", local(tree(QStringLiteral("elsewhere/x"))), false},
        {"a server folder", url("sftp://host/media/anna/Gone"), false},
        {"a missing folder on a network share is not looked at", local(tree(QStringLiteral("netroot/Share/x"))), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isOnUnmountedVolume(c.location), c.unmounted) << c.name;

    // The shared pointer refers to the local table, so it must be cleared before the table goes
    // out of scope. The checks above don't return early on failure, so this is reached after a
    // failed case too.
    MountTable::setShared(nullptr);
    setMediaRoots(std::nullopt);
}

class FolderMoveBroadcast : public PaneTest
{
};

TEST_F(FolderMoveBroadcast, EveryLivePaneHearsOfTheMoveOnce)
{
    RecordingPane first(local(QStringLiteral("/data/a")));
    RecordingPane second(url("sftp://host/srv"));
    // Destroyed before the broadcast, so the move is sent while a pane that once existed is gone
    // and must no longer be reached.
    auto freed = std::make_unique<RecordingPane>(local(QStringLiteral("/data")));
    freed.reset();

    BrowserState::broadcastFolderMove(url("file:///data/a/"), url("file:///data/./b"));
    // The old folder comes first in clean form, then as it was given with its slash, then the new
    // folder with /data/./b reduced to /data/b. One such list per pane means one call.
    const QStringList expected = {QStringLiteral("/data/a"), QStringLiteral("/data/a/"), QStringLiteral("/data/b")};
    EXPECT_EQ(first.folderMoves, QList<QStringList>{expected});
    EXPECT_EQ(second.folderMoves, QList<QStringList>{expected}) << "every pane decides for itself";

    // One move goes to a server and the other comes from one, so the count must stay at the 1 left
    // by the first broadcast.
    BrowserState::broadcastFolderMove(local(QStringLiteral("/data/b")), url("sftp://host/data/b"));
    BrowserState::broadcastFolderMove(url("sftp://host/data/b"), local(QStringLiteral("/data/c")));
    EXPECT_EQ(first.folderMoves.size(), 1) << "a move to or from a non-file URL broadcasts nothing";
}
