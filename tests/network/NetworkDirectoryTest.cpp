// The Network page's computers merged from nearby, saved, mounted and listed sources; the
// page's locations; and the shares mounted now, read from a mount table fixture with GVfs rows.
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "network/NetworkDirectory.h"
#include "network/NetworkPageLocation.h"
#include "platform/GvfsMounts.h"
#include "platform/Paths.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace wf;

namespace {

using Input = NetworkDirectory::Input;
using Status = NetworkComputer::Status;
using Kind = NetworkComputer::Kind;

// Checks how computers and shares from several sources become one list, and how that list ties in
// with page addresses, mount sources and saved servers. The helpers build inputs and expected
// values, and the merge tests pass a hand-made input to NetworkDirectory::computers and compare
// the result. The later tests cover the page's addresses, then read shares from a fixture mount
// table and a scripted GVfs mount. Those that replace process-wide state, namely the shared mount
// table, the GVfs mounts and the server store, put an empty value back at their end so that later
// tests don't see their data.
QUrl at(const char *path)
{
    return platform::fileUrl(QString::fromUtf8(path));
}

// The host is optional because a mount may not tell which computer it is from; the merge then uses
// the share's name as the computer's.
NetworkDirectory::Mounted mount(std::optional<QString> host, const QString &name, const char *path, std::optional<qint64> free = {},
                                std::optional<qint64> total = {})
{
    return {std::move(host), name, at(path), free, total};
}

// The saved id comes second here but last in the entry itself, so the order in the return line
// matters. Most rows need only a name and perhaps an id or a mount address.
NetworkShareEntry share(const QString &name, std::optional<QString> savedID = {}, std::optional<QUrl> mountURL = {},
                        std::optional<qint64> free = {}, std::optional<qint64> total = {})
{
    return {name, std::move(mountURL), free, total, std::move(savedID)};
}

// Unless a row gives a kind, it comes from the same function that the merge is tested with, so
// these rows say little about kinds. KindsAndHostKeys checks them against fixed values.
NetworkComputer computer(const QString &id, const QString &name, const QString &host, bool yours, QList<NetworkShareEntry> shares,
                         Status status = Status::idle(), std::optional<Kind> kind = {})
{
    return {id, name, host, kind.value_or(NetworkDirectory::kind(name, host)), yours, std::move(shares), status};
}

QStringList namesOf(const QList<NetworkComputer> &computers)
{
    QStringList names;
    for (const NetworkComputer &c : computers)
        names << c.name;
    return names;
}

} // namespace

TEST(NetworkDirectory, TheMergeFollowsItsPrecedence)
{
    struct Case {
        const char *name;
        // Rows name only the sources they need; the others stay empty.
        Input input;
        // The order counts as well as the content: the lists are compared whole, with computers
        // and their shares sorted by name and numbers taken by value, so "Disk 9" comes before
        // "Disk 10".
        QList<NetworkComputer> computers;
    };
    const QString media = QStringLiteral("Media");
    // Hosts are matched by key: " NAS-1.LOCAL. " and "nas-1.local" both give "nas-1", so that
    // mount joins the nearby Office. A computer is "yours" once it is saved or mounted, not when
    // it is merely nearby. A listing only adds shares to a computer known from elsewhere: for
    // "nas", "photos" and "media" fold into the entries already there, "Music" is new, and "ghost"
    // yields nothing. Being unreachable makes no computer either: "c" is missing from one row and
    // unavailable in the next, where it is also saved.
    const Case cases[] = {
        {"an empty input", {}, {}},
        {"a nearby computer without a resolved host",
         {.nearby = {{QStringLiteral("Ann's PC"), std::nullopt}}},
         {computer(QStringLiteral("ann's pc"), QStringLiteral("Ann's PC"), QStringLiteral("Ann's PC"), false, {})}},
        {"a mount by the nearby computer's host, in other case, with a dot and blanks",
         {.mounted = {mount(QStringLiteral(" NAS-1.LOCAL. "), media, "/mnt/media")},
          .nearby = {{QStringLiteral("Office"), QStringLiteral("nas-1.local")}}},
         {computer(QStringLiteral("office"), QStringLiteral("Office"), QStringLiteral("nas-1.local"), true,
                   {share(media, {}, at("/mnt/media"))}, Status::connected(1))}},
        {"a saved record with an empty host, and one with an empty share",
         {.saved = {{QStringLiteral("a"), QString(), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("box"), QString()}}},
         {computer(QStringLiteral("box"), QStringLiteral("box"), QStringLiteral("box"), true, {})}},
        {"a mount without a host",
         {.mounted = {mount(std::nullopt, QStringLiteral("Loose"), "/mnt/loose")}},
         {computer(QStringLiteral("loose"), QStringLiteral("Loose"), QStringLiteral("Loose"), true, {share(QStringLiteral("Loose"), {}, at("/mnt/loose"))},
                   Status::connected(1))}},
        {"two saved records for one share: the first one's id",
         {.saved = {{QStringLiteral("first"), QStringLiteral("nas"), QStringLiteral("Photos")},
                    {QStringLiteral("second"), QStringLiteral("NAS"), QStringLiteral("photos")}}},
         {computer(QStringLiteral("nas"), QStringLiteral("nas"), QStringLiteral("nas"), true, {share(QStringLiteral("Photos"), QStringLiteral("first"))})}},
        {"saved and mounted in other case: the saved spelling with the mount's sizes",
         {.mounted = {mount(QStringLiteral("nas"), QStringLiteral("MEDIA"), "/mnt/m", 5, 10)},
          .saved = {{QStringLiteral("s"), QStringLiteral("nas"), media}}},
         {computer(QStringLiteral("nas"), QStringLiteral("nas"), QStringLiteral("nas"), true,
                   {share(media, QStringLiteral("s"), at("/mnt/m"), 5, 10)}, Status::connected(1))}},
        {"listed shares join, keep what is saved or mounted, and make no computer",
         {.mounted = {mount(QStringLiteral("nas"), media, "/mnt/m")},
          .saved = {{QStringLiteral("s"), QStringLiteral("nas"), QStringLiteral("Photos")}},
          .listed = {{QStringLiteral("nas"), {QStringLiteral("photos"), QStringLiteral("media"), QStringLiteral("Music")}},
                     {QStringLiteral("ghost"), {QStringLiteral("x")}}}},
         {computer(QStringLiteral("nas"), QStringLiteral("nas"), QStringLiteral("nas"), true,
                   {share(media, {}, at("/mnt/m")), share(QStringLiteral("Music")), share(QStringLiteral("Photos"), QStringLiteral("s"))},
                   Status::connected(1))}},
        {"connecting beats a mount; unreachable with a mount is connected",
         {.mounted = {mount(QStringLiteral("a"), media, "/mnt/a"), mount(QStringLiteral("b"), media, "/mnt/b")},
          .connecting = {QStringLiteral("a")},
          .unreachable = {QStringLiteral("b"), QStringLiteral("c")}},
         {computer(QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("a"), true, {share(media, {}, at("/mnt/a"))}, Status::connecting()),
          computer(QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("b"), true, {share(media, {}, at("/mnt/b"))}, Status::connected(1))}},
        {"unreachable without a mount",
         {.saved = {{QStringLiteral("s"), QStringLiteral("c"), QString()}}, .unreachable = {QStringLiteral("c")}},
         {computer(QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("c"), true, {}, Status::unavailable())}},
        {"numbers by value, and names from outside that name nothing",
         {.mounted = {mount(QStringLiteral(".."), media, "/mnt/x"), mount(QStringLiteral("nas"), QStringLiteral("\tx\ny"), "/mnt/y")},
          .saved = {{QStringLiteral("s"), QStringLiteral("a\u0007b"), QStringLiteral("x")}},
          .nearby = {{QStringLiteral("Disk 10"), std::nullopt}, {QStringLiteral("Disk 9"), std::nullopt}, {QStringLiteral(".."), std::nullopt},
                     {QStringLiteral(" . "), std::nullopt}, {QString::fromUtf8("a\0b", 3), std::nullopt}, {QString(), std::nullopt},
                     {QStringLiteral("Bad/Name"), std::nullopt}}},
         {computer(QStringLiteral("bad/name"), QStringLiteral("Bad/Name"), QStringLiteral("Bad/Name"), false, {}),
          computer(QStringLiteral("disk 9"), QStringLiteral("Disk 9"), QStringLiteral("Disk 9"), false, {}),
          computer(QStringLiteral("disk 10"), QStringLiteral("Disk 10"), QStringLiteral("Disk 10"), false, {})}},
    };
    // In the last row, names that are empty, dots only or hold control characters are dropped,
    // while "Bad/Name" stays. The string with a zero byte is built with its length of 3, as it
    // would otherwise end after "a".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkDirectory::computers(c.input), c.computers);
    }
}

TEST(NetworkDirectory, KindsAndHostKeys)
{
    struct Case {
        const char *name;
        const char *host;
        Kind kind;
    };
    const Case kinds[] = {
        {"MacBook Server", "mb.local", Kind::laptop}, {"synas", "10.0.0.2", Kind::server},  {"Office", "192.168.1.20", Kind::desktop},
        {"files", "files.example.org", Kind::server}, {"nas-box", "x", Kind::server},       {"Den", "den.local", Kind::desktop},
        {"Studio", "studio", Kind::desktop},
    };
    for (const Case &c : kinds) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NetworkDirectory::kind(QString::fromUtf8(c.name), QString::fromUtf8(c.host)), c.kind);
    }
    // Blanks around the name go, the no-break space included, then case, the final dot and
    // ".local": "NAS.Local." becomes "nas".
    EXPECT_EQ(NetworkDirectory::hostKey(QStringLiteral("\u00a0\tNAS.Local.\t")), QStringLiteral("nas"));
    // Only the dot at the end goes; a domain other than ".local" is part of the key.
    EXPECT_EQ(NetworkDirectory::hostKey(QStringLiteral("nas.example.")), QStringLiteral("nas.example"));
    // Nothing is left before the suffix, so the key is empty.
    EXPECT_EQ(NetworkDirectory::hostKey(QStringLiteral(".local")), QString());
    EXPECT_EQ(NetworkDirectory::hostKey(QStringLiteral("a b\n")), QStringLiteral("a b\n")) << "line breaks stay";
}

TEST(NetworkDirectory, ComputersThatCompareEqualKeepTheOrderTheyWereMetIn)
{
    // A composed and a decomposed "Ä" are two hosts that the comparison holds equal.
    const QString composed = QStringLiteral("\u00c4");
    const QString decomposed = QStringLiteral("A\u0308");
    // Both ways round are needed. A sort that fell back on code points would put the decomposed
    // form, starting with "A" (U+0041), first each time and would pass one of the two runs.
    for (const auto &[near, saved] : {std::pair{composed, decomposed}, std::pair{decomposed, composed}}) {
        NetworkDirectory::Input input;
        // Filled before nearby on purpose or not, this has no effect on the result: the sources
        // are separate fields, and the merge takes nearby first.
        input.saved.push_back({QStringLiteral("s"), saved, QString()});
        input.nearby.push_back({near, std::nullopt});
        EXPECT_EQ(namesOf(NetworkDirectory::computers(input)), (QStringList{near, saved})) << "nearby first, then saved";
    }
}

TEST(NetworkDirectory, SharesEqualUnderTheComparisonSortByTheirCodePoints)
{
    // Two computers' shares can differ only in case when they come from different mounts.
    std::vector<NetworkDirectory::Mounted> mounts = {mount(QStringLiteral("nas"), QStringLiteral("Ä"), "/mnt/1"),
                                                     mount(QStringLiteral("nas"), QStringLiteral("A\u0308"), "/mnt/2"),
                                                     mount(QStringLiteral("nas"), QStringLiteral("b"), "/mnt/3")};
    // Holds the order from the first round. The test asks that the result not depend on the order
    // of the mounts; it does not fix which of the two equal names comes first.
    std::optional<QStringList> order;
    // A fixed seed keeps the shuffles the same from run to run with one standard library.
    std::mt19937 random(3);
    for (int round = 0; round < 10; ++round) {
        std::ranges::shuffle(mounts, random);
        NetworkDirectory::Input input;
        input.mounted = mounts;
        const QList<NetworkComputer> computers = NetworkDirectory::computers(input);
        // Stops the test here if the mounts did not merge into one computer, as first() needs a
        // list that isn't empty.
        ASSERT_EQ(computers.size(), 1);
        QStringList names;
        for (const NetworkShareEntry &entry : computers.first().shares)
            names << entry.name;
        if (!order)
            order = names;
        EXPECT_EQ(names, *order);
    }
}

TEST(NetworkPageLocation, PagesComputersAndTheirNames)
{
    const QString page = platform::localPathOrEmpty(networkPageURL());
    struct Case {
        QString path;
        bool isPage;
        bool inside;
    };
    // A trailing slash still means the page itself. The "ing" row shares the page's whole path as
    // a prefix, so a plain prefix test without a check for the separator would wrongly count it as
    // inside.
    const Case cases[] = {
        {page, true, false},
        {page + u'/', true, false},
        {page + QStringLiteral("ing"), false, false},
        {page + QStringLiteral("/Ann's PC"), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(isNetworkPageLocation(QUrl::fromLocalFile(c.path)), c.isPage);
        EXPECT_EQ(isInsideNetworkPage(QUrl::fromLocalFile(c.path)), c.inside);
    }
    EXPECT_EQ(networkComputerURL(QStringLiteral("Ann's PC")), platform::fileUrl(page + QStringLiteral("/Ann's PC")));
    // A slash in a name would split it into two path levels, so it becomes a colon. The dots at
    // the end are just part of the name and must survive.
    const QUrl bad = networkComputerURL(QStringLiteral("Bad/Name .."));
    EXPECT_EQ(bad, platform::fileUrl(page + QStringLiteral("/Bad:Name ..")));
    EXPECT_EQ(computerPageName(bad), QStringLiteral("Bad:Name .."));
    // The page itself names no computer.
    EXPECT_EQ(computerPageName(networkPageURL()), std::nullopt);

    NetworkDirectory::Input input;
    input.nearby = {{QStringLiteral("Bad/Name .."), std::nullopt}, {QStringLiteral("Office"), QStringLiteral("NAS.local.")}};
    const QList<NetworkComputer> computers = NetworkDirectory::computers(input);
    // The page name has the colon and the computer the slash, so the lookup has to allow for the
    // replacement.
    const std::optional<NetworkComputer> found = computerForPageName(computers, *computerPageName(bad));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Bad/Name .."));
    // Office has the id "office", so "nas" can match only through its host "NAS.local.", whose key
    // is "nas".
    const std::optional<NetworkComputer> byHost = computerForPageName(computers, QStringLiteral("nas"));
    ASSERT_TRUE(byHost) << "by its host when no id is \"nas\"";
    EXPECT_EQ(byHost->name, QStringLiteral("Office"));
    EXPECT_FALSE(computerForPageName(computers, QStringLiteral("nobody")));
}

TEST(NetworkPageLocation, HostsOfMountSources)
{
    // The user before "@" is dropped, while a port stays with the host, as do the brackets of an
    // IPv6 address. A local device has no host, and neither does a source with nothing after its
    // slashes.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"//ann@nas/Media", QStringLiteral("nas")},
        {"https://dav.example:8443/x", QStringLiteral("dav.example:8443")},
        {"server:/export", QStringLiteral("server")},
        {"//[fe80::1]:4450/x", QStringLiteral("[fe80::1]:4450")},
        {"/dev/sda1", std::nullopt},
        {"//", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[source, host] : cases) {
        SCOPED_TRACE(source);
        EXPECT_EQ(hostFromMountSource(QString::fromUtf8(source)), host);
    }
}

TEST(NetworkPageLocation, MountedSharesComeFromTheTableOnly)
{
    test::TempTree tree;
    const QString root = QStringLiteral("/run/user/1000/gvfs");
    // Rows in the layout of Linux mountinfo, where the file system type and the source follow the
    // lone dash. The ext4 root and the gvfsd-fuse folder must yield no share of their own; the two
    // cifs rows differ only in case and count once, under the first spelling.
    MountTable table(tree.file(QStringLiteral("mountinfo"), "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                                            "50 28 0:50 / /mnt/media rw - cifs //NAS/Media rw\n"
                                                            "51 28 0:51 / /mnt/media2 rw - cifs //nas/media rw\n"
                                                            "52 28 0:52 / /mnt/dav rw - davfs https://dav.example/remote.php/webdav rw\n"
                                                            "53 28 0:53 / /mnt/export rw - nfs4 server:/export rw\n"
                                                            "54 28 0:54 / " + root.toUtf8() + " rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"));
    // The table is a local object, so the shared pointer has to be reset before this test returns.
    MountTable::setShared(&table);
    platform::GvfsMounts *gvfs = platform::GvfsMounts::shared();
    ASSERT_NE(gvfs, nullptr);
    platform::GvfsMounts::Mount team;
    team.id = QStringLiteral(":1.9 /org/gtk/vfs/mount/1");
    team.type = QStringLiteral("smb-share");
    // The folder name keeps its escape, "team%20files", while the spec below holds the plain "team
    // files". The share's name must match the latter, and its address the former.
    team.fuseFolder = root.toUtf8() + "/smb-share:port=4450,server=127.0.0.1,share=team%20files";
    team.spec = {{QStringLiteral("server"), "127.0.0.1"}, {QStringLiteral("share"), "team files"}, {QStringLiteral("port"), "4450"}};
    gvfs->setMountsForTesting({team});

    const std::vector<NetworkDirectory::Mounted> shares = networkMountedShares();
    QStringList names, hosts;
    for (const NetworkDirectory::Mounted &mounted : shares) {
        names << mounted.name;
        // A dash marks a share without a host, so that a missing one would show up in the
        // comparison below.
        hosts << mounted.host.value_or(QStringLiteral("-"));
        EXPECT_FALSE(mounted.total) << "no size measured yet: none shown";
        EXPECT_FALSE(mounted.free);
    }
    // The name is the last part of the source's path: "/remote.php/webdav" gives "webdav". Shares
    // from the table come first, the GVfs one last.
    EXPECT_EQ(names, (QStringList{"Media", "webdav", "export", "team files"})) << "one share for both spellings of //NAS/Media";
    EXPECT_EQ(hosts, (QStringList{"NAS", "dav.example", "server", "127.0.0.1:4450"}));
    EXPECT_EQ(shares.back().url, platform::fileUrl(QString::fromUtf8(team.fuseFolder)));
    gvfs->setMountsForTesting({});
    MountTable::setShared(nullptr);
}

TEST(NetworkPageLocation, ASharesSavedServer)
{
    RemoteConnection photos;
    photos.scheme = RemoteScheme::smb;
    photos.host = QStringLiteral("nas");
    photos.path = QStringLiteral("/photos");
    // The store is shared by the whole process, hence the empty list set at the end.
    ServerStore::shared().setConnections({photos});
    // The share leads to its server through the saved id, which here is the connection's own id.
    EXPECT_EQ(savedConnection(share(QStringLiteral("photos"), photos.id())), photos);
    EXPECT_EQ(savedConnection(share(QStringLiteral("photos"), QStringLiteral("smb://gone/x"))), std::nullopt);
    // The name equals that of the saved share, yet without an id nothing is found: names are not
    // used for the lookup.
    EXPECT_EQ(savedConnection(share(QStringLiteral("photos"))), std::nullopt);
    ServerStore::shared().setConnections({});
}
