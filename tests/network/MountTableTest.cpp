/*
 * Checks how mount tables are parsed, cached, searched and shared, and which URLs count as the
 * network page. The file-based tests write mount text into a temporary tree and query a MountTable
 * built on that path. The cache tests then rewrite the same file and use a hand-moved clock, a
 * forced refresh or invalidate() to tell which version an answer came from. One test compares the
 * running system's own mounts with findmnt. The last one swaps the process-wide shared table and
 * uninstalls it after each case.
 */
#include "model/MountTable.h"
#include "model/locations/LocationNames.h"

#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include <sys/sysmacros.h>

using namespace wf;
using namespace std::chrono_literals;

namespace {

// Nested mounts, a network "/", names escaped the way the kernel writes them, optional fields
// of different counts, and a line that does not parse.
const char kFixture[] =
    "1 0 0:1 / / rw - nfs4 server:/export rw\n"
    "22 1 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 254:0 / /home rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "40 28 0:40 / /home/me/My\\040Share rw,relatime shared:7 master:2 - cifs //nas/share rw\n"
    "41 40 0:41 / /home/me/My\\040Share/inner rw - ext4 /dev/vdb rw\n"
    "42 28 0:42 / /home/me/tab\\011and\\134slash rw - fuse.sshfs me@host: rw\n"
    "43 28 0:43 / /mnt/nfs rw - nfs server:/x rw\n"
    "44 28 0:44 / /mnt/nfs/deeper rw - nfs4 server:/y rw\n"
    "45 28 0:45 / /mnt/ls rw - tmpfs tmpfs rw\n"
    "garbage line\n"
    "46 28 0:46 / /run/user/0/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n";

// Returns the path of the written file. Cache tests call this again with the same tree but keep
// the first path, so they rely on the later text replacing the earlier one in the same place.
QString writeFixture(const wf::test::TempTree &tree, const QByteArray &text)
{
    return tree.file(QStringLiteral("mountinfo"), text);
}

// What names a mount, without its flags and sizes.
std::tuple<QString, QString, QString> named(const MountEntry &entry)
{
    return {entry.mountPoint, entry.fileSystemType, entry.source};
}
// Builds the expected side from literals, giving the same tuple type as the overload above so that
// the two compare directly.
std::tuple<QString, QString, QString> named(const char *point, const char *type, const char *source)
{
    return {QString::fromUtf8(point), QString::fromUtf8(type), QString::fromUtf8(source)};
}

// Time that moves only when a test changes it. The returned function captures this object's
// address, so later changes to the time are seen by the table, and the clock must stay in place
// for as long as the table may call it.
struct FakeClock {
    std::chrono::nanoseconds now = 1000s;
    MountTable::Clock clock() { return [this] { return now; }; }
};

} // namespace

TEST(MountTable, ParsesEntriesAndDecodesEscapes)
{
    const std::vector<MountEntry> entries = MountTable::parseMountInfo(kFixture);
    // Eleven lines go in and the garbage one is dropped without ending the parse, since the gvfs
    // line after it is still entry 9. A wrong count stops the test here, before the indexing below
    // could run past the end.
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(named(entries[0]), named("/", "nfs4", "server:/export"));
    EXPECT_EQ(named(entries[3]), named("/home/me/My Share", "cifs", "//nas/share"));
    // The device number comes from the major:minor field, here 254:0, and not from the mount ID or
    // parent ID before it.
    EXPECT_EQ(entries[2].device, makedev(254, 0));
    EXPECT_EQ(entries[3].device, makedev(0, 40));
    // The escapes are octal byte values: 011 is 9, a tab, and 134 is 92, a backslash. In the
    // share's name above, 040 is 32, a space.
    EXPECT_EQ(entries[5].mountPoint, QStringLiteral("/home/me/tab\tand\\slash"));
    EXPECT_EQ(entries[5].fileSystemType, QStringLiteral("fuse.sshfs"));
    EXPECT_EQ(entries[9].fileSystemType, QStringLiteral("fuse.gvfsd-fuse"));
}

TEST(MountTable, NetworkMountPointsLeaveOutLocalSystemsAndTheRoot)
{
    wf::test::TempTree tree;
    MountTable table(writeFixture(tree, kFixture));
    // The result keeps the order of the file. The ext4 mount nested inside the cifs share is left
    // out, because a mount is judged by its own type and not by its parent's.
    const QStringList expected = {
        QStringLiteral("/home/me/My Share"), QStringLiteral("/home/me/tab\tand\\slash"),
        QStringLiteral("/mnt/nfs"), QStringLiteral("/mnt/nfs/deeper"), QStringLiteral("/run/user/0/gvfs"),
    };
    EXPECT_EQ(table.networkMountPoints(), expected);
}

TEST(MountTable, MountPointContainingAUrl)
{
    wf::test::TempTree tree;
    MountTable table(writeFixture(tree, kFixture));
    struct Case {
        const char *name;
        QUrl url;
        // Empty when no network mount holds the URL.
        std::optional<QString> expected;
    };
    // A match has to end at a path separator, so /mnt/nfs holds /mnt/nfs/x but not /mnt/nfs2/x.
    // Case matters, and parent components are resolved first: /mnt/ls/../nfs/x is looked up as
    // /mnt/nfs/x.
    const Case cases[] = {
        {"the mount point itself", QUrl::fromLocalFile("/mnt/nfs"), QStringLiteral("/mnt/nfs")},
        {"with a trailing slash", QUrl::fromLocalFile("/mnt/nfs/"), QStringLiteral("/mnt/nfs")},
        {"a file inside", QUrl::fromLocalFile("/home/me/My Share/a/b.txt"), QStringLiteral("/home/me/My Share")},
        // The first listed point that contains the path wins, even when a nested one is closer.
        {"inside a nested network mount", QUrl::fromLocalFile("/mnt/nfs/deeper/x"), QStringLiteral("/mnt/nfs")},
        {"a sibling sharing the prefix", QUrl::fromLocalFile("/mnt/nfsother"), std::nullopt},
        {"a sibling sharing the prefix, deeper", QUrl::fromLocalFile("/mnt/nfs2/x"), std::nullopt},
        {"another case", QUrl::fromLocalFile("/home/me/my share/a"), std::nullopt},
        {"parent components", QUrl::fromLocalFile("/mnt/ls/../nfs/x"), QStringLiteral("/mnt/nfs")},
        {"a local disk", QUrl::fromLocalFile("/home/me"), std::nullopt},
        {"the network root does not count", QUrl::fromLocalFile("/etc"), std::nullopt},
        {"not a file URL", QUrl(QStringLiteral("sftp://host/mnt/nfs")), std::nullopt},
        {"a file URL without a path", QUrl(QStringLiteral("file:")), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.networkMountPoint(c.url), c.expected) << c.name;
}

TEST(MountTable, CacheLastsTwoSecondsOfTheClockUnlessRefreshed)
{
    wf::test::TempTree tree;
    const QString path = writeFixture(tree, "43 28 0:43 / /mnt/a rw - nfs s:/x rw\n");
    FakeClock clock;
    MountTable table(path, clock.clock());
    // This first query reads the file and starts the cache's age at the fake clock's 1000 s.
    EXPECT_EQ(table.networkMountPoints(), QStringList{QStringLiteral("/mnt/a")});

    writeFixture(tree, "43 28 0:43 / /mnt/b rw - nfs s:/x rw\n");
    // The time is now 1002 s, so the age is exactly 2 s. The limit is inclusive, and the new text
    // goes unseen until the next nanosecond.
    clock.now += 2s;
    EXPECT_EQ(table.networkMountPoints(), QStringList{QStringLiteral("/mnt/a")}) << "at exactly 2 s the cache holds";
    clock.now += 1ns;
    EXPECT_EQ(table.networkMountPoints(), QStringList{QStringLiteral("/mnt/b")}) << "after 2 s it is read again";

    // The clock has not moved since /mnt/b was read, so the plain query below still answers from
    // the cache and only the forced one sees this text.
    writeFixture(tree, "43 28 0:43 / /mnt/c rw - nfs s:/x rw\n");
    EXPECT_EQ(table.networkMountPoints(), QStringList{QStringLiteral("/mnt/b")});
    EXPECT_EQ(table.networkMountPoints(true), QStringList{QStringLiteral("/mnt/c")}) << "a forced refresh reads at once";
    // The forced read also replaced what later unforced lookups use, including lookups by URL.
    EXPECT_EQ(table.networkMountPoint(QUrl::fromLocalFile(QStringLiteral("/mnt/c/x"))), QStringLiteral("/mnt/c"));
}

TEST(MountTable, UnreadableTableGivesNoMountPoints)
{
    // A file that cannot be opened counts as an empty table: queries answer with nothing, even
    // when a refresh is forced.
    MountTable table(QStringLiteral("/nonexistent/mountinfo"));
    EXPECT_TRUE(table.networkMountPoints(true).isEmpty());
    EXPECT_FALSE(table.networkMountPoint(QUrl::fromLocalFile(QStringLiteral("/x"))).has_value());
}

TEST(MountTable, BootClockCountsForward)
{
    const auto first = MountTable::bootTime();
    EXPECT_GT(first.count(), 0);
    // Equality is allowed because two calls close together may return the same value.
    EXPECT_GE(MountTable::bootTime(), first);
}

// findmnt reads the same table; its raw output writes unsafe bytes as \xNN.
TEST(MountTable, LiveTableAgreesWithFindmnt)
{
    if (!wf::test::hasProgram(QStringLiteral("findmnt")))
        GTEST_SKIP() << "findmnt is not installed";
    // The options ask for raw output without a heading and with two columns, so a blank can only
    // be the separator: blanks within a path arrive as \x20.
    const auto result = wf::test::run(QStringLiteral("findmnt"), {QStringLiteral("-rn"), QStringLiteral("-o"), QStringLiteral("TARGET,FSTYPE")});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();

    // Turns each \xNN back into one byte. In My\x20Share the backslash is at index 2, the digits
    // 20 give byte 32, and i moves to 5 so that the loop goes on at S. Bytes are gathered first
    // and decoded as UTF-8 at the end, because one character may span several escapes.
    auto unhex = [](const QByteArray &field) {
        QByteArray out;
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
                out.append(char(field.mid(i + 2, 2).toInt(nullptr, 16)));
                i += 3;
            } else {
                out.append(field[i]);
            }
        }
        return QString::fromUtf8(out);
    };
    QStringList expected;
    for (const QByteArray &line : result.out.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Skips the empty piece that split leaves after the final newline.
        if (fields.size() == 2)
            expected.append(unhex(fields[0]) + u'\t' + unhex(fields[1]));
    }
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList parsed;
    for (const MountEntry &entry : MountTable::parseMountInfo(file.readAll()))
        parsed.append(entry.mountPoint + u'\t' + entry.fileSystemType);
    // Sorting takes the listing order out of the comparison but keeps repeats, so mounts stacked
    // on one point must appear equally often on both sides.
    std::sort(expected.begin(), expected.end());
    std::sort(parsed.begin(), parsed.end());
    EXPECT_EQ(parsed, expected);
}

TEST(MountTable, NormalizedPath)
{
    // Trailing slashes go, however many there are, but a path of slashes alone keeps one. Relative
    // paths are accepted too.
    const std::pair<const char *, const char *> cases[] = {
        {"/", "/"}, {"///", "/"}, {"/a/", "/a"}, {"/a//", "/a"}, {"/private/tmp", "/private/tmp"}, {"a/", "a"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(MountTable::normalizedPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(MountTable, NetworkPageLocations)
{
    struct Case {
        QUrl url;
        bool pageOrInside;
        bool inside; // a computer on the page, not the page itself
    };
    // Paths are cleaned before they are compared, so Network/./nas/.. is the page itself and not
    // something inside it. NetworkX only shares a prefix, and the smb URL has the right path under
    // the wrong scheme.
    const Case cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network")), true, false},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network/")), true, false},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network/nas")), true, true},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network/nas/share")), true, true},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Network/./nas/..")), true, false},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/NetworkX")), false, false},
        {QUrl::fromLocalFile(QStringLiteral("/__wrenfold__/Recents")), false, false},
        {QUrl(QStringLiteral("smb://nas/__wrenfold__/Network")), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isNetworkPageLocation(c.url), c.pageOrInside) << c.url.toString().toStdString();
        EXPECT_EQ(isInsideNetworkPage(c.url), c.inside) << c.url.toString().toStdString();
    }
    EXPECT_TRUE(isNetworkPageLocation(networkPageURL()));
    EXPECT_FALSE(isInsideNetworkPage(networkPageURL()));
    EXPECT_EQ(networkPageURL(), virtualPageURL(QLatin1StringView("Network")));
}

TEST(MountTable, MountEntryAtAPath)
{
    wf::test::TempTree tree;
    FakeClock clock;
    // The added line mounts ext4 over the tmpfs already at /mnt/ls, so two entries share one mount
    // point.
    const QString path = writeFixture(tree, QByteArray(kFixture) + "47 45 0:47 / /mnt/ls rw - ext4 /dev/vdc rw\n");
    MountTable table(path, clock.clock());
    struct Case {
        const char *name;
        QString path;
        std::optional<std::tuple<QString, QString, QString>> expected;
    };
    // Only an exact mount point matches here, unlike the lookup by URL, which accepts paths inside
    // a mount: /home/me lies within /home and still gives nothing.
    const Case cases[] = {
        {"a local disk", QStringLiteral("/home"), named("/home", "ext4", "/dev/vda")},
        {"a share", QStringLiteral("/home/me/My Share"), named("/home/me/My Share", "cifs", "//nas/share")},
        {"the root", QStringLiteral("/"), named("/", "nfs4", "server:/export")},
        {"the last of two stacked mounts", QStringLiteral("/mnt/ls"), named("/mnt/ls", "ext4", "/dev/vdc")},
        {"inside a mount", QStringLiteral("/home/me"), std::nullopt},
        {"a parent of mounts", QStringLiteral("/mnt"), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<MountEntry> found = table.mountEntry(c.path);
        EXPECT_EQ(found ? std::optional(named(*found)) : std::nullopt, c.expected) << c.name;
    }

    writeFixture(tree, "28 1 254:0 / /data rw - ext4 /dev/vda rw\n");
    // The fake clock stands still throughout this test, so the cache never expires by age and only
    // a forced refresh or invalidate() brings in new text.
    EXPECT_EQ(table.mountEntry(QStringLiteral("/data")), std::nullopt) << "within the cache's lifetime";
    EXPECT_TRUE(table.mountEntry(QStringLiteral("/data"), true).has_value()) << "after a forced refresh";
    // The file now holds a single ext4 mount. The network mounts of the earlier text are gone
    // although this call forces nothing.
    EXPECT_TRUE(table.networkMountPoints().isEmpty()) << "one read serves both lists";

    writeFixture(tree, "29 1 254:0 / /other rw - ext4 /dev/vdb rw\n");
    table.invalidate();
    EXPECT_TRUE(table.mountEntry(QStringLiteral("/other")).has_value()) << "read again after invalidate()";
}

// A test's table is installed over the system's for a while; once it is destroyed, whoever asks
// later (a pool job, a queued call in a fixture's tear-down) must get a living table, never the
// destroyed one with its destroyed lock.
TEST(MountTable, ADestroyedTableIsNeverTheSharedOne)
{
    wf::test::TempTree tree;
    const QString path = writeFixture(tree, kFixture);
    // Taken before anything is installed, so this is the address that shared() should fall back
    // to.
    MountTable *const system = &MountTable::shared();
    struct Case {
        const char *name;
        bool installFirst;  // the first table is installed, then the second (or nothing more)
        bool installSecond;
        bool destroyFirst;  // which one goes away
        bool sharedIsSecond;
    };
    // In the last case the first table is still alive, yet the answer goes back to the system's
    // table: a replaced table is not reinstated.
    const Case cases[] = {
        {"the installed table is destroyed", true, false, true, false},
        {"a table that is not installed is destroyed", false, true, true, true},
        {"a replaced table is destroyed", true, true, true, true},
        {"the replacing table is destroyed", true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the tables, so it runs after they are destroyed, and also when the
        // assertion below returns early. The next case then starts with nothing installed.
        const auto uninstall = qScopeGuard([] { MountTable::setShared(nullptr); });
        auto first = std::make_unique<MountTable>(path);
        auto second = std::make_unique<MountTable>(path);
        // Saved now because second.get() is null once the table is reset. It is only compared,
        // never dereferenced.
        MountTable *const secondAddress = second.get();
        if (c.installFirst)
            MountTable::setShared(first.get());
        if (c.installSecond)
            MountTable::setShared(second.get());
        (c.destroyFirst ? first : second).reset();
        // A mismatch ends the test here, before entries() could be called on a destroyed table.
        ASSERT_EQ(&MountTable::shared(), c.sharedIsSecond ? secondAddress : system);
        // Whichever answers is alive: its lock can be taken and it reads a table.
        EXPECT_FALSE(MountTable::shared().entries().empty());
    }
}
