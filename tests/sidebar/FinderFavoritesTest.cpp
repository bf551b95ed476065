/*
 * Checks how a bookmarks text becomes sidebar entries, in three stages: raw lines to entries,
 * entries filtered against the disk, and the choice of the file to read. The first test passes
 * bytes straight to the parser, so its paths need not exist. The second runs the whole reading
 * path over a temporary tree and a made-up mount table. The last two tests change process-wide
 * state, the shared mount table and an environment variable, and put it back before they end.
 */
#include "model/cloud/FinderFavorites.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Joins the entries in list order, one per line, so a single string comparison covers names, URLs,
// order and count, and a failure prints both lists. An empty list gives an empty string, which is
// what the skipping case expects.
QString describe(const QList<FinderFavorites::Entry> &entries)
{
    QStringList lines;
    for (const FinderFavorites::Entry &entry : entries)
        lines.append(entry.name + QStringLiteral(" -> ") + entry.url.toString());
    return lines.join(u'\n');
}

} // namespace

TEST(FinderFavorites, ParsesBookmarkLines)
{
    struct Case {
        const char *name;
        QByteArray text;
        const char *expected;
    };
    // Expected URLs appear with escapes decoded, since describe() prints them with
    // QUrl::toString(): %20 in the input shows as a space here.
    const Case cases[] = {
        {"label after the first space", "file:///srv/My%20Work Work  stuff\n", "Work  stuff -> file:///srv/My Work"},
        {"no label: the last path component", "file:///srv/My%20Work\n", "My Work -> file:///srv/My Work"},
        {"trailing slash and dot segments", "file:///srv/a/./b/../c/\n", "c -> file:///srv/a/c"},
        {"Windows line ends", "file:///srv/a A\r\nfile:///srv/b\r\n", "A -> file:///srv/a\nb -> file:///srv/b"},
        {"the host's own name", "file://localhost/srv/a\n", "a -> file:///srv/a"},
        {"non-ASCII label and path", "file:///srv/caf%C3%A9 Café ☕\n", "Café ☕ -> file:///srv/café"},
        {"other schemes, other hosts and junk are skipped",
         "sftp://host/srv/a A\nsmb://nas/share\nfile://nas/srv/a\n\nnot a url\nfile:relative\n/srv/plain\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(FinderFavorites::parse(c.text)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(FinderFavorites, KeepsExistingPathsInFileOrder)
{
    wf::test::TempTree tree;
    // The canonical root is used for the mount point, the bookmarks and the expected URLs alike,
    // so a link in the temporary path cannot make them differ.
    const QString root = platform::canonicalPath(tree.path());
    tree.dir(QStringLiteral("B folder"));
    tree.file(QStringLiteral("a-file.txt"));
    tree.symlink(QStringLiteral("dangling"), tree(QStringLiteral("nowhere")));
    // A share listed in the mount table: a bookmark on it is kept without being looked at,
    // even while the folder cannot be seen from here.
    const QString share = root + QStringLiteral("/share");
    MountTable table(tree.file(QStringLiteral("mountinfo"), QStringLiteral("40 28 0:40 / %1 rw - nfs4 nas:/x rw\n").arg(share).toUtf8()));
    MountTable::setShared(&table);

    // Slashes are exempt from the escaping, so the root stays a path of several components inside
    // the file URLs.
    const QByteArray base = QUrl::toPercentEncoding(root, "/");
    const QString file = tree.file(QStringLiteral("bookmarks"),
                                   "file://" + base + "/B%20folder Bee\n"
                                   "file://" + base + "/missing\n"
                                   "file://" + base + "/a-file.txt\n"
                                   "file://" + base + "/dangling\n"
                                   "file://" + base + "/share/Team Team\n");
    // Five bookmarks give three entries: the missing path and the dangling link drop out, while
    // share/Team stays although the test creates no such folder.
    const QList<FinderFavorites::Entry> expected = {
        {QStringLiteral("Bee"), platform::fileUrl(root + QStringLiteral("/B folder"))},
        {QStringLiteral("a-file.txt"), platform::fileUrl(root + QStringLiteral("/a-file.txt"))},
        {QStringLiteral("Team"), platform::fileUrl(share + QStringLiteral("/Team"))},
    };
    EXPECT_EQ(describe(FinderFavorites::entries(file)), describe(expected));
    EXPECT_TRUE(FinderFavorites::entries(root + QStringLiteral("/no-such-file")).isEmpty());
    // The table is a local of this test, so the shared pointer must be cleared before it goes out
    // of scope.
    MountTable::setShared(nullptr);
}

TEST(FinderFavorites, BookmarksFileFollowsTheConfigFolder)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/srv/conf");
    EXPECT_EQ(FinderFavorites::bookmarksFile(), QStringLiteral("/srv/conf/gtk-3.0/bookmarks"));
    qputenv("XDG_CONFIG_HOME", saved);
}
