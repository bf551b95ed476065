// The sidebar's sections as built from the live state (pins, places, saved searches, projects,
// sharing, volumes, devices, servers and mounts, tags), the rows' records and the cache that
// keeps one build for every window.

#include "sidebar/FolderTint.h"
#include "sidebar/PinnedItemsService.h"
#include "sidebar/SidebarSections.h"
#include "sidebar/SidebarSectionsCache.h"
#include "sidebar/SmartFoldersService.h"

#include "model/MobileDeviceService.h"
#include "model/MountTable.h"
#include "model/locations/ServerStore.h"
#include "model/mail/MailAttachmentsService.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "network/VolumesCache.h"
#include "support/VolumesCacheSupport.h"
#include "share/ShareLinkService.h"
#include "ui/Palette.h"

#include "platform/DefaultsStore.h"
#include "platform/GvfsMounts.h"
#include "platform/MailStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"

#include "support/FakeSysfs.h"
#include "support/SidebarRecords.h"
#include "support/TestSupport.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace wf::test {
namespace {

QStringList ids(const QList<SidebarItem> &items)
{
    QStringList list;
    for (const SidebarItem &item : items)
        list << item.id;
    return list;
}

QStringList sectionIDs(const QList<SidebarSection> &sections)
{
    QStringList list;
    for (const SidebarSection &section : sections)
        list << section.id;
    return list;
}

const SidebarSection *findSection(const QList<SidebarSection> &sections, const char *id)
{
    for (const SidebarSection &section : sections) {
        if (section.id == QLatin1String(id))
            return &section;
    }
    return nullptr;
}

QStringList rowIDs(const QList<SidebarSection> &sections, const char *id)
{
    const SidebarSection *section = findSection(sections, id);
    return section ? ids(section->items) : QStringList();
}

const SidebarItem *findRow(const QList<SidebarSection> &sections, const QString &id)
{
    for (const SidebarSection &section : sections) {
        for (const SidebarItem &item : section.items) {
            if (item.id == id)
                return &item;
        }
    }
    return nullptr;
}

QString symbolOf(const SidebarItem &item)
{
    const auto *symbol = std::get_if<SidebarItem::Symbol>(&item.icon);
    return symbol ? symbol->name : QString();
}

/// A sandbox home, an in-memory settings store, a mount table and media roots of fixtures,
/// and a fake sysfs; every shared store the builder reads goes back to empty afterwards.
class SidebarSectionsTest : public ::testing::Test
{
public:
    TempTree tree;
    FakeSysfs sys;
    ScopedEnvironment env;
    platform::MemoryDefaultsStore defaults;
    QString home;
    QString media;
    std::unique_ptr<MountTable> table;

    void SetUp() override
    {
        home = tree.dir(QStringLiteral("home"));
        media = tree.dir(QStringLiteral("media"));
        env.set("HOME", home);
        env.set("XDG_CONFIG_HOME", tree.dir(QStringLiteral("config")));
        platform::DefaultsStore::setShared(&defaults);
        setMediaRoots(QStringList{media});
        setSidebarSysRootForTesting(sys.root);
        // A USB stick, an SD card in a reader and a fixed disk.
        sys.disk(QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"), "0\n",
                 QStringLiteral("8:17"), QStringLiteral("sdb1"));
        sys.disk(QStringLiteral("pci0000:00/0000:00:1c.0/mmc_host/mmc0/mmc0:0001/block/mmcblk0"), "1\n",
                 QStringLiteral("179:1"), QStringLiteral("mmcblk0p1"));
        sys.disk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "0\n",
                 QStringLiteral("8:2"), QStringLiteral("sda2"));
        mount({});
    }

    void TearDown() override
    {
        resetSharedState();
        setSidebarSysRootForTesting({});
        setMediaRoots(std::nullopt);
        table.reset();
        ASSERT_TRUE(wf::test::refreshVolumesCache());
        platform::DefaultsStore::setShared(nullptr);
    }

    /// Every shared store the builder reads back to empty, the settings cleared and only "/"
    /// mounted.
    void resetSharedState()
    {
        for (const QString &key : defaults.keys())
            defaults.remove(key);
        PinnedItemsService::shared().setItems({});
        SmartFoldersService::shared().setFolders({});
        ServerStore::shared().setConnections({});
        ServerStore::shared().resetShownWorkspaceForTesting();
        MobileDeviceService::shared().setDevices({});
        ShareLinkService::shared().setLinksForTesting({});
        platform::MailStore::setShared(nullptr);
        mount({});
    }

    /// Makes the mount table "/" and `lines` (mountinfo lines after the separator's fields).
    void mount(const QStringList &lines)
    {
        QByteArray text = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
        int id = 2;
        for (const QString &line : lines)
            text += QByteArray::number(id++) + " 1 " + line.toUtf8() + '\n';
        table.reset();
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), text));
        MountTable::setShared(table.get());
        ASSERT_TRUE(wf::test::refreshVolumesCache());
    }

    /// A mountinfo line for `device` mounted at `point` (spaces escaped as the kernel does).
    static QString mountLine(const char *device, const QString &point, const char *type, const QString &source)
    {
        QString escaped = point;
        escaped.replace(QLatin1Char(' '), QStringLiteral("\\040"));
        QString from = source;
        from.replace(QLatin1Char(' '), QStringLiteral("\\040"));
        return QLatin1String(device) + QStringLiteral(" / ") + escaped + QStringLiteral(" rw - ") + QLatin1String(type)
            + QLatin1Char(' ') + from + QStringLiteral(" rw");
    }

    QList<QUrl> pins(int count)
    {
        QList<QUrl> urls;
        for (int i = 0; i < count; ++i)
            urls << platform::fileUrl(tree.dir(QStringLiteral("pins/p%1").arg(i)));
        return urls;
    }
};

TEST_F(SidebarSectionsTest, SectionsFromTheLiveState)
{
    struct Case {
        const char *name;
        std::function<void(SidebarSectionsTest &)> arrange;
        std::function<void(const QList<SidebarSection> &)> check;
    };
    const auto favorites = [](std::initializer_list<const char *> tail, int pinCount) {
        return [tail, pinCount](const QList<SidebarSection> &sections) {
            const QStringList rows = rowIDs(sections, "favorites");
            ASSERT_EQ(rows.size(), 2 + pinCount + qsizetype(tail.size()));
            EXPECT_EQ(rows.mid(0, 2), (QStringList{QStringLiteral("recents"), QStringLiteral("activity")}));
            for (int i = 0; i < pinCount; ++i)
                EXPECT_TRUE(rows.at(2 + i).startsWith(QLatin1String("pin:"))) << rows.at(2 + i).toStdString();
            QStringList last;
            for (const char *id : tail)
                last << QLatin1String(id);
            EXPECT_EQ(rows.mid(2 + pinCount), last);
        };
    };
    const auto serversSwitch = [](std::optional<QVariant> value, bool shown) -> Case {
        return {shown ? "servers shown" : "servers hidden",
                [value](SidebarSectionsTest &t) {
                    ServerStore::shared().setConnections({remoteConnection(RemoteScheme::sftp, QStringLiteral("h"))});
                    if (value)
                        t.defaults.set(QStringLiteral("Wrenfold.settings.showServersInSidebar"), *value);
                },
                [shown](const QList<SidebarSection> &sections) {
                    EXPECT_EQ(findSection(sections, "servers") != nullptr, shown);
                }};
    };
    const auto sharingSwitch = [](std::optional<QVariant> value, bool shown) -> Case {
        return {shown ? "sharing shown" : "sharing hidden",
                [value](SidebarSectionsTest &t) {
                    if (value)
                        t.defaults.set(QLatin1String(ShareLinkService::kShowInSidebarKey), *value);
                },
                [shown](const QList<SidebarSection> &sections) {
                    EXPECT_EQ(rowIDs(sections, "shared"), shown ? QStringList{QStringLiteral("shared-links")} : QStringList());
                }};
    };

    const Case cases[] = {
        {"nothing set up: the sections that are always there",
         [](SidebarSectionsTest &) {},
         [&](const QList<SidebarSection> &sections) {
             EXPECT_EQ(sectionIDs(sections),
                       (QStringList{QStringLiteral("favorites"), QStringLiteral("places"), QStringLiteral("shared"),
                                    QStringLiteral("tags")}));
             favorites({"pinned"}, 0)(sections);
             EXPECT_EQ(findSection(sections, "favorites")->items.last().name, QStringLiteral("All Favorites"));
             EXPECT_EQ(rowIDs(sections, "places"),
                       (QStringList{QStringLiteral("home"), QStringLiteral("desktop"), QStringLiteral("documents"),
                                    QStringLiteral("downloads"), QStringLiteral("network"), QStringLiteral("trash")}));
             QStringList placeNames;
             for (const SidebarItem &item : findSection(sections, "places")->items)
                 placeNames << item.name;
             EXPECT_EQ(placeNames.mid(1), (QStringList{QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Downloads"),
                                                       QStringLiteral("Network"), QStringLiteral("Trash")}))
                 << "the folders' own names, never the platform's \"Download\"";
             EXPECT_EQ(rowIDs(sections, "tags"),
                       (QStringList{QStringLiteral("tag:red"), QStringLiteral("tag:orange"), QStringLiteral("tag:yellow"),
                                    QStringLiteral("tag:green"), QStringLiteral("tag:blue"), QStringLiteral("tag:purple"),
                                    QStringLiteral("tag:gray"), QStringLiteral("tag:all")}));
             const SidebarItem *red = findRow(sections, QStringLiteral("tag:red"));
             EXPECT_EQ(red->url, platform::fileUrl(QStringLiteral("/__wrenfold__/Tags/Red")));
             EXPECT_EQ(red->icon, SidebarItem::Icon(SidebarItem::Symbol{QStringLiteral("circle.fill"),
                                                                        SidebarItem::Tint::tagColor(TagColor::red)}));
             EXPECT_EQ(findRow(sections, QStringLiteral("shared-links"))->badge, std::nullopt);
         }},
        {"seven pins: seven rows and no pinned row",
         [](SidebarSectionsTest &t) { PinnedItemsService::shared().setItems(t.pins(7)); }, favorites({}, 7)},
        {"eight pins: seven rows and See All",
         [](SidebarSectionsTest &t) { PinnedItemsService::shared().setItems(t.pins(8)); },
         [&](const QList<SidebarSection> &sections) {
             favorites({"pinned"}, 7)(sections);
             EXPECT_EQ(findSection(sections, "favorites")->items.last().name, QStringLiteral("See All Favorites…"));
             const SidebarItem &first = findSection(sections, "favorites")->items.at(2);
             EXPECT_EQ(first.name, QStringLiteral("p0"));
             EXPECT_EQ(first.icon, SidebarItem::Icon(SidebarItem::System{}));
         }},
        {"a pin whose folder is gone gets no row",
         [](SidebarSectionsTest &t) {
             QList<QUrl> urls = t.pins(1);
             urls << platform::fileUrl(t.tree(QStringLiteral("gone")));
             PinnedItemsService::shared().setItems(urls);
         },
         favorites({}, 1)},
        {"mail attachments on with a mail store: after downloads",
         [](SidebarSectionsTest &t) {
             static const platform::FixedMailStore store(t.tree.dir(QStringLiteral("Mail")), {});
             platform::MailStore::setShared(&store);
             t.defaults.setBool(QLatin1String(MailAttachmentsService::kEnabledKey), true);
         },
         [](const QList<SidebarSection> &sections) {
             const QStringList rows = rowIDs(sections, "places");
             EXPECT_EQ(rows.indexOf(QStringLiteral("mailAttachments")), rows.indexOf(QStringLiteral("downloads")) + 1);
             EXPECT_EQ(findRow(sections, QStringLiteral("mailAttachments"))->name, QStringLiteral("Attachments"));
         }},
        {"mail attachments switch absent",
         [](SidebarSectionsTest &t) {
             static const platform::FixedMailStore store(t.tree.dir(QStringLiteral("Mail")), {});
             platform::MailStore::setShared(&store);
         },
         [](const QList<SidebarSection> &sections) {
             EXPECT_FALSE(rowIDs(sections, "places").contains(QStringLiteral("mailAttachments")));
         }},
        {"music and pictures folders present, videos absent",
         [](SidebarSectionsTest &t) {
             t.tree.dir(QStringLiteral("home/Music"));
             t.tree.dir(QStringLiteral("home/Pictures"));
         },
         [](const QList<SidebarSection> &sections) {
             EXPECT_EQ(rowIDs(sections, "places").mid(4, 3),
                       (QStringList{QStringLiteral("music"), QStringLiteral("pictures"), QStringLiteral("network")}));
         }},
        serversSwitch(std::nullopt, true),
        serversSwitch(QVariant(false), false),
        serversSwitch(QVariant(QStringLiteral("no")), true),
        sharingSwitch(std::nullopt, true),
        sharingSwitch(QVariant(false), false),
        sharingSwitch(QVariant(QStringLiteral("no")), true),
        {"three active links",
         [](SidebarSectionsTest &) {
             // Ready and unexpired, and one expired link that the badge leaves out.
             QList<ShareSummary> links;
             for (const char *id : {"a", "b", "c", "old"}) {
                 ShareSummary link;
                 link.id = QString::fromLatin1(id);
                 link.expiresAt = QDateTime::currentDateTimeUtc().addDays(link.id == QLatin1String("old") ? -1 : 1);
                 links.append(link);
             }
             ShareLinkService::shared().setLinksForTesting(links);
         },
         [](const QList<SidebarSection> &sections) {
             EXPECT_EQ(findRow(sections, QStringLiteral("shared-links"))->badge, QStringLiteral("3"));
         }},
        {"saved searches",
         [](SidebarSectionsTest &) {
             SmartFolder search;
             search.id = QStringLiteral("ABC");
             search.name = QStringLiteral("PDFs");
             SmartFoldersService::shared().setFolders({search});
         },
         [](const QList<SidebarSection> &sections) {
             const SidebarItem *row = findRow(sections, QStringLiteral("smart:ABC"));
             ASSERT_NE(row, nullptr);
             EXPECT_EQ(row->url, QUrl(QStringLiteral("wrenfold-smart://ABC")));
             EXPECT_EQ(row->icon, SidebarItem::Icon(SidebarItem::Symbol{QStringLiteral("folder.badge.gearshape"),
                                                                        {SidebarItem::Tint::Role::purple}}));
         }},
        {"servers: a hidden one, an owned mount and mounts of other shares",
         [](SidebarSectionsTest &t) {
             const RemoteConnection hidden = remoteConnection(RemoteScheme::smb, QStringLiteral("NAS"), QStringLiteral("/Media/"));
             const RemoteConnection shown = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), {}, QStringLiteral("Box"), QStringLiteral("ann"));
             ServerStore::shared().setConnections({hidden, shown});
             ServerStore::shared().setHiddenIDsForTesting({hidden.id()});
             t.mount({mountLine("0:50", t.tree(QStringLiteral("net/Media")), "cifs", QStringLiteral("//nas/Media")),
                      mountLine("0:51", t.tree(QStringLiteral("net/Media 2")), "cifs", QStringLiteral("//ann@nas/Media 2")),
                      mountLine("0:52", t.tree(QStringLiteral("net/auto")), "autofs", QStringLiteral("systemd-1"))});
         },
         [](const QList<SidebarSection> &sections) {
             const QStringList rows = rowIDs(sections, "servers");
             ASSERT_EQ(rows.size(), 2) << rows.join(u' ').toStdString();
             EXPECT_TRUE(rows.at(0).startsWith(QLatin1String("server:sftp://ann@box:22")));
             const SidebarItem *server = findRow(sections, rows.at(0));
             EXPECT_EQ(server->name, QStringLiteral("Box"));
             EXPECT_EQ(server->subtitle, QStringLiteral("ann@box"));
             EXPECT_EQ(server->badge, QStringLiteral("SFTP"));
             EXPECT_EQ(symbolOf(*server), QStringLiteral("lock.shield"));
             EXPECT_EQ(server->url.scheme(), QStringLiteral("wrenfold-server"));
             const SidebarItem *other = findRow(sections, rows.at(1));
             EXPECT_TRUE(other->id.startsWith(QLatin1String("netmount:")) && other->id.endsWith(QLatin1String("/net/Media 2")));
             EXPECT_EQ(other->name, QStringLiteral("Media 2"));
             EXPECT_EQ(other->subtitle, QStringLiteral("nas"));
             EXPECT_TRUE(other->canEject);
         }},
        {"servers of one user and host: told apart by their protocol under the name",
         [](SidebarSectionsTest &) {
             const RemoteConnection ftp = remoteConnection(RemoteScheme::ftp, QStringLiteral("127.0.0.1"), {}, {}, QStringLiteral("pwdq"));
             const RemoteConnection sftp = remoteConnection(RemoteScheme::sftp, QStringLiteral("127.0.0.1"), {}, {}, QStringLiteral("pwdq"));
             const RemoteConnection other = remoteConnection(RemoteScheme::sftp, QStringLiteral("box"), {}, {}, QStringLiteral("ann"));
             ServerStore::shared().setConnections({ftp, sftp, other});
         },
         [](const QList<SidebarSection> &sections) {
             const QStringList rows = rowIDs(sections, "servers");
             ASSERT_EQ(rows.size(), 3) << rows.join(u' ').toStdString();
             QStringList seen;
             for (const QString &id : rows) {
                 const SidebarItem *server = findRow(sections, id);
                 seen << server->name + u'|' + server->subtitle.value_or(QStringLiteral("-"));
             }
             EXPECT_EQ(seen, (QStringList{QStringLiteral("pwdq@127.0.0.1|FTP"), QStringLiteral("pwdq@127.0.0.1|SFTP"), QStringLiteral("ann@box|-")}));
         }},
        {"GVfs: one row per share, its FUSE root none",
         [](SidebarSectionsTest &t) {
             const QString root = t.tree(QStringLiteral("run/gvfs"));
             t.mount({mountLine("0:53", root, "fuse.gvfsd-fuse", QStringLiteral("gvfsd-fuse"))});
             platform::GvfsMounts::Mount share;
             share.id = QStringLiteral(":1.3 /org/gtk/vfs/mount/1");
             share.type = QStringLiteral("smb-share");
             share.fuseFolder = (root + QStringLiteral("/smb-share:server=nas,share=public")).toUtf8();
             share.spec = {{QStringLiteral("server"), "nas"}, {QStringLiteral("share"), "public"}};
             platform::GvfsMounts::shared()->setMountsForTesting({share});
         },
         [](const QList<SidebarSection> &sections) {
             platform::GvfsMounts::shared()->setMountsForTesting({});
             const QStringList rows = rowIDs(sections, "servers");
             ASSERT_EQ(rows.size(), 1) << rows.join(u' ').toStdString();
             EXPECT_TRUE(rows.at(0).endsWith(QLatin1String("/run/gvfs/smb-share:server=nas,share=public")));
             EXPECT_EQ(findRow(sections, rows.at(0))->name, QStringLiteral("public"));
         }},
        {"a cifs mount without its saved server is a row",
         [](SidebarSectionsTest &t) {
             t.mount({mountLine("0:50", t.tree(QStringLiteral("net/Media")), "cifs", QStringLiteral("//nas/Media"))});
         },
         [](const QList<SidebarSection> &sections) {
             ASSERT_EQ(rowIDs(sections, "servers").size(), 1);
             EXPECT_EQ(findSection(sections, "servers")->items.first().name, QStringLiteral("Media"));
         }},
        {"volumes: a card, a stick, a fixed disk; the root and network mounts are none",
         [](SidebarSectionsTest &t) {
             t.tree.dir(QStringLiteral("media/CARD/DCIM"));
             t.tree.dir(QStringLiteral("media/STICK/Photos"));
             t.tree.dir(QStringLiteral("media/Disk/DCIM"));
             t.mount({mountLine("179:1", t.media + QStringLiteral("/CARD"), "vfat", QStringLiteral("/dev/mmcblk0p1")),
                      mountLine("8:17", t.media + QStringLiteral("/STICK"), "exfat", QStringLiteral("/dev/sdb1")),
                      mountLine("8:2", t.media + QStringLiteral("/Disk"), "ext4", QStringLiteral("/dev/sda2")),
                      mountLine("0:50", t.media + QStringLiteral("/Share"), "cifs", QStringLiteral("//nas/share"))});
         },
         [](const QList<SidebarSection> &sections) {
             const SidebarSection *external = findSection(sections, "external");
             ASSERT_NE(external, nullptr);
             QStringList symbols, names;
             for (const SidebarItem &item : external->items) {
                 symbols << symbolOf(item);
                 names << item.name;
                 EXPECT_TRUE(item.canEject) << item.id.toStdString();
             }
             // In the volumes' name order.
             EXPECT_EQ(names, (QStringList{QStringLiteral("CARD"), QStringLiteral("Disk"), QStringLiteral("STICK")}));
             EXPECT_EQ(symbols, (QStringList{QStringLiteral("sdcard"), QStringLiteral("internaldrive"),
                                             QStringLiteral("externaldrive")}));
         }},
        {"devices: a connected locked phone; an unconnected one is none",
         [](SidebarSectionsTest &) {
             MobileDeviceService::shared().setDevices(
                 {{.id = QStringLiteral("p1"), .name = QStringLiteral("Ann's phone"), .isConnected = true, .isLocked = true,
                   .deviceClass = MobileDevice::Class::iPhone},
                  {.id = QStringLiteral("t1"), .name = QStringLiteral("Tab"), .isConnected = false, .isLocked = false,
                   .deviceClass = MobileDevice::Class::iPad}});
         },
         [](const QList<SidebarSection> &sections) {
             EXPECT_EQ(rowIDs(sections, "external"), QStringList{QStringLiteral("device:p1")});
             const SidebarItem *phone = findRow(sections, QStringLiteral("device:p1"));
             EXPECT_EQ(phone->subtitle, QStringLiteral("Locked"));
             EXPECT_EQ(phone->url, QUrl(QStringLiteral("wrenfold-device://p1/photos")));
             EXPECT_EQ(symbolOf(*phone), QStringLiteral("iphone"));
             EXPECT_FALSE(phone->canEject);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        c.check(buildSidebarSections());
        resetSharedState();
    }
}

TEST_F(SidebarSectionsTest, ProjectsAreTheFoldersOfProjectsAsFindListsThem)
{
    EXPECT_EQ(findSection(buildSidebarSections(), "projects"), nullptr) << "no Projects folder";
    tree.dir(QStringLiteral("home/Projects"));
    EXPECT_EQ(findSection(buildSidebarSections(), "projects"), nullptr) << "an empty one";

    tree.dir(QStringLiteral("home/Projects/Site 10"));
    tree.dir(QStringLiteral("home/Projects/site 2"));
    tree.dir(QStringLiteral("home/Projects/.hidden"));
    tree.dir(QStringLiteral("elsewhere"));
    tree.symlink(QStringLiteral("home/Projects/linked"), tree(QStringLiteral("elsewhere")));
    tree.file(QStringLiteral("home/Projects/notes.txt"), "n");

    const ProcessResult found = run(QStringLiteral("find"), {home + QStringLiteral("/Projects"), QStringLiteral("-mindepth"),
                                                             QStringLiteral("1"), QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                                             QStringLiteral("-type"), QStringLiteral("d"), QStringLiteral("!"),
                                                             QStringLiteral("-name"), QStringLiteral(".*")});
    ASSERT_EQ(found.exitCode, 0);
    QStringList expected;
    for (const QByteArray &line : found.out.split('\n')) {
        if (!line.isEmpty())
            expected << QStringLiteral("proj:") + QString::fromUtf8(line);
    }
    const QStringList rows = rowIDs(buildSidebarSections(), "projects");
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()), QSet<QString>(expected.begin(), expected.end()));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("proj:") + home + QStringLiteral("/Projects/site 2"),
                                 QStringLiteral("proj:") + home + QStringLiteral("/Projects/Site 10")}));
}

TEST_F(SidebarSectionsTest, ProjectsOnANetworkMountAreListedOffTheGuiThreadThenRebuilt)
{
    tree.dir(QStringLiteral("home/Projects/alpha"));
    mount({mountLine("0:60", home + QStringLiteral("/Projects"), "nfs4", QStringLiteral("server:/projects"))});
    SidebarSectionsCache &cache = SidebarSectionsCache::shared();
    EXPECT_EQ(findSection(buildSidebarSections(), "projects"), nullptr) << "no listing yet: nothing shown";
    ASSERT_TRUE(waitUntil([&] { return findSection(cache.sections(), "projects") != nullptr; }));
    EXPECT_EQ(rowIDs(cache.sections(), "projects"), QStringList{QStringLiteral("proj:") + home + QStringLiteral("/Projects/alpha")});
    EXPECT_EQ(rowIDs(buildSidebarSections(), "projects"), rowIDs(cache.sections(), "projects")) << "the last listing";
    drainPools();
    QCoreApplication::processEvents();
}

TEST_F(SidebarSectionsTest, PlaceNamesAreEveryPlaceButHome)
{
    QStringList names;
    for (const SidebarItem &item : placeItems()) {
        if (item.id != QLatin1String("home"))
            names << item.name;
    }
    EXPECT_EQ(names.size(), 5);
    EXPECT_EQ(placeNamesExceptHome(), names);
    EXPECT_EQ(names.last(), QStringLiteral("Trash"));
}

TEST(SidebarItem, RowsAreTheSameRowByIdAlone)
{
    SidebarItem a = sidebarItem(QStringLiteral("pin:/x"), QStringLiteral("x"), QUrl(QStringLiteral("file:///x")));
    SidebarItem b = a;
    b.badge = QStringLiteral("3");
    b.name = QStringLiteral("other");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.id = QStringLiteral("pin:/y");
    EXPECT_NE(a, b);

    // Icons compare by case and value; images as objects.
    const QImage image(4, 4, QImage::Format_ARGB32);
    EXPECT_EQ(SidebarItem::Icon(SidebarItem::TemplateImage{image}), SidebarItem::Icon(SidebarItem::TemplateImage{image}));
    EXPECT_NE(SidebarItem::Icon(SidebarItem::TemplateImage{image}),
              SidebarItem::Icon(SidebarItem::TemplateImage{QImage(4, 4, QImage::Format_ARGB32)}));
    EXPECT_NE(SidebarItem::Icon(SidebarItem::File{QStringLiteral("/a")}), SidebarItem::Icon(SidebarItem::System{}));
    EXPECT_NE(SidebarItem::Icon(SidebarItem::Symbol{QStringLiteral("pin"), SidebarItem::Tint::palette(1)}),
              SidebarItem::Icon(SidebarItem::Symbol{QStringLiteral("pin"), SidebarItem::Tint::palette(2)}));
}

TEST(FolderTint, FirstScalarModuloEightPicksThePaletteEntry)
{
    EXPECT_EQ(folderTintIndex(u""), 0);
    EXPECT_EQ(folderTint(u""), Palette::tintPalette()[0]);
    EXPECT_EQ(folderTintIndex(u"A"), 1);
    EXPECT_EQ(folderTint(u"Alpha"), Palette::tintPalette()[1]);
    EXPECT_EQ(Palette::tintPalette()[1], QColor::fromRgbF(0.34f, 0.66f, 0.43f));
}

TEST(SidebarSections, MailRowOnlyWhileSwitchedOnAndAMailStoreExists)
{
    struct Case {
        const char *name;
        std::optional<bool> stored;
        bool store;
        bool row;
    };
    const Case cases[] = {
        {"never written", std::nullopt, true, false},
        {"off", false, true, false},
        {"on", true, true, true},
        {"on, but no mail store", true, false, false},
        {"stored as another type", std::nullopt, true, false},
    };
    TempTree tree;
    const platform::FixedMailStore store(tree.dir(QStringLiteral("Mail")), {});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemoryDefaultsStore defaults;
        platform::DefaultsStore::setShared(&defaults);
        platform::MailStore::setShared(c.store ? &store : nullptr);
        if (c.stored)
            defaults.setBool(QLatin1String(MailAttachmentsService::kEnabledKey), *c.stored);
        if (QLatin1String(c.name) == QLatin1String("stored as another type"))
            defaults.setInt(QLatin1String(MailAttachmentsService::kEnabledKey), 1);
        EXPECT_EQ(findRow(buildSidebarSections(), QStringLiteral("mailAttachments")) != nullptr, c.row);
        platform::MailStore::setShared(nullptr);
        platform::DefaultsStore::setShared(nullptr);
    }
}

// ---- The cache ------------------------------------------------------------------------------

TEST(SidebarSectionsCache, MadeWithAFullBuildAndEveryAssignmentIsOneChange)
{
    SidebarSectionsCache &cache = SidebarSectionsCache::shared();
    EXPECT_EQ(sectionIDs(cache.sections()).first(), QStringLiteral("favorites")) << "never seen empty";
    QSignalSpy changes(&cache, &SidebarSectionsCache::sectionsChanged);
    const QList<SidebarSection> sections = {{QStringLiteral("places"), QStringLiteral("Places"), {}}};
    cache.setSections(sections);
    cache.setSections(sections);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(cache.sections(), sections);
    cache.setSections(buildSidebarSections());
}

TEST(SidebarSectionsCache, OneRebuildPerNoticeAfterThePostReturned)
{
    SidebarSectionsCache cache;
    QSignalSpy changes(&cache, &SidebarSectionsCache::sectionsChanged);
    platform::NotificationCenter &bus = platform::NotificationCenter::shared();
    for (const char *name : {MountWatcher::kDidMount, MountWatcher::kDidUnmount, MountWatcher::kDidMount})
        bus.post(QLatin1String(name));
    EXPECT_EQ(changes.count(), 0) << "nothing while the posts run";
    ASSERT_TRUE(waitUntil([&] { return changes.count() >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 3);

    // A device change rebuilds too, and the rebuild sees it.
    MobileDeviceService::shared().setDevices({{.id = QStringLiteral("p1"), .name = QStringLiteral("Phone")}});
    ASSERT_TRUE(waitUntil([&] { return changes.count() == 4; }));
    EXPECT_NE(findRow(cache.sections(), QStringLiteral("device:p1")), nullptr);
    MobileDeviceService::shared().setDevices({});
    QCoreApplication::processEvents();
}

TEST(SidebarSectionsCache, ARebuildQueuedBeforeTheCacheWentDoesNothing)
{
    int builds = 0;
    {
        SidebarSectionsCache cache;
        QObject::connect(&cache, &SidebarSectionsCache::sectionsChanged, [&] { ++builds; });
        platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount));
    }
    // The shared cache rebuilds on the same notice; only the freed one must stay silent.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(builds, 0);
}

} // namespace
} // namespace wf::test
