// Recognising camera cards among mounted volumes: a mount table, sysfs and udev's /dev/disk
// links made by the test, and the volumes' folders in a temp tree.
#include "offload/CameraCard.h"

#include "model/MountTable.h"
#include "network/MountWatcher.h"
#include "model/locations/VolumeRoot.h"
#include "platform/NotificationCenter.h"

#include "support/CardVolume.h"
#include "support/ChildTest.h"
#include "support/FakeSysfs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace wf {

void PrintTo(const CameraCard &card, std::ostream *os)
{
    *os << '{' << card.root.toString().toStdString() << ", " << card.name.toStdString() << ", " << card.identity.toStdString() << '}';
}

namespace {

QUrl local(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

class CameraCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        media = tree.dir(QStringLiteral("media/tester"));
        setMediaRoots(QStringList{media});
        const QString usbDisk = QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb");
        sys.disk(usbDisk, "0\n", QStringLiteral("8:17"), QStringLiteral("sdb1"));
        sys.disk(usbDisk, "0\n", QStringLiteral("8:18"), QStringLiteral("sdb2"));
        sys.disk(usbDisk, "0\n", QStringLiteral("8:19"), QStringLiteral("sdb3"));
        sys.disk(usbDisk, "0\n", QStringLiteral("8:20"), QStringLiteral("sdb4"));
        sys.disk(usbDisk, "0\n", QStringLiteral("8:21"), QStringLiteral("sdb5"));
        sys.disk(usbDisk, "0\n", QStringLiteral("8:22"), QStringLiteral("sdb6"));
        // A built-in card reader: not on USB, but its disk says it is removable.
        sys.disk(QStringLiteral("pci0000:00/0000:00:1c.0/host2/target2:0:0/2:0:0:0/block/sdc"), "1\n", QStringLiteral("8:33"), QStringLiteral("sdc1"));
        sys.disk(QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda"), "0\n", QStringLiteral("8:2"), QStringLiteral("sda2"));
        disk.symlink(QStringLiteral("by-label/CARD01"), QStringLiteral("/dev/sdb1"));
        disk.symlink(QStringLiteral("by-uuid/1234-ABCD"), QStringLiteral("/dev/sdb1"));
        disk.symlink(QStringLiteral("by-label/EOS\\x20R5"), QStringLiteral("/dev/sdb6"));
        disk.symlink(QStringLiteral("by-uuid/66A1-0F2E"), QStringLiteral("/dev/sdb6"));
        disk.symlink(QStringLiteral("by-uuid/0d6b3e8a-internal"), QStringLiteral("/dev/sda2"));
        CameraCard::setSourcesForTesting(CameraCard::Sources{sys.root, disk.path()});

        volume("CARD", "8:17", "vfat", "/dev/sdb1", "DCIM/");
        volume("SONY", "8:18", "exfat", "/dev/sdb2", "PRIVATE/XDROOT/");
        volume("PANASONIC", "8:19", "exfat", "/dev/sdb3", "AVF_INFO/");
        volume("FILEONLY", "8:20", "vfat", "/dev/sdb4", "DCIM");
        volume("LATER", "8:21", "vfat", "/dev/sdb5", "MISC/");
        volume("EXFAT", "8:22", "fuseblk", "/dev/sdb6", "DCIM/100EOS/");
        volume("READER", "8:33", "vfat", "/dev/sdc1", "DCIM/");
        volume("INTERNAL", "8:2", "ext4", "/dev/sda2", "DCIM/");
        volume("SHARE", "0:50", "cifs", "//nas/photos", "DCIM/");
        tree.dir(QStringLiteral("media/tester/NOTMOUNTED/DCIM"));
        mountInfo = "1 0 254:1 / / rw - ext4 /dev/vda1 rw\n" + mountInfo;
        table = std::make_unique<MountTable>(tree.file(QStringLiteral("mountinfo"), mountInfo));
        MountTable::setShared(table.get());
    }
    void TearDown() override
    {
        MountTable::setShared(nullptr);
        CameraCard::setSourcesForTesting(std::nullopt);
        setMediaRoots(std::nullopt);
    }
    /// A volume mounted at the media root's `name`, holding `content` (a folder when it ends in "/").
    void volume(const char *name, const char *number, const char *type, const char *source, const char *content)
    {
        const QString root = tree.dir(QStringLiteral("media/tester/") + QLatin1String(name));
        const QString made = QLatin1String(content);
        if (made.endsWith(u'/'))
            tree.dir(QStringLiteral("media/tester/%1/%2").arg(QLatin1String(name), made));
        else
            tree.file(QStringLiteral("media/tester/%1/%2").arg(QLatin1String(name), made), "not a folder");
        mountInfo += QByteArray::number(++mountID) + " 1 " + number + " / " + root.toUtf8() + " rw,relatime - " + type + ' ' + source + " rw\n";
    }
    QString at(const char *name) const { return media + u'/' + QLatin1String(name); }
    static qint64 capacity(const QString &path)
    {
        struct statvfs status {};
        return ::statvfs(path.toUtf8().constData(), &status) == 0 ? qint64(status.f_blocks) * qint64(status.f_frsize) : 0;
    }

    test::TempTree tree;
    test::TempTree disk;
    test::FakeSysfs sys;
    QString media;
    QByteArray mountInfo;
    int mountID = 20;
    std::unique_ptr<MountTable> table;
};

TEST_F(CameraCardTest, RecognisesCardsByTheirMountAndTheirFolders)
{
    struct Case {
        const char *name;
        QString path;
        std::optional<std::pair<QString, QString>> card; ///< name and identity
    };
    const Case cases[] = {
        {"a USB card with a label and a UUID", at("CARD"), std::pair{QStringLiteral("CARD01"), QStringLiteral("1234-ABCD")}},
        {"found by its fourth folder", at("SONY"), std::pair{QStringLiteral("SONY"), QStringLiteral("SONY-%1-0.0").arg(capacity(at("SONY")))}},
        {"found by its tenth folder", at("PANASONIC"), std::pair{QStringLiteral("PANASONIC"), QStringLiteral("PANASONIC-%1-0.0").arg(capacity(at("PANASONIC")))}},
        {"a file named like a camera folder", at("FILEONLY"), std::nullopt},
        {"no camera folder", at("LATER"), std::nullopt},
        {"an exFAT card through FUSE", at("EXFAT"), std::pair{QStringLiteral("EOS R5"), QStringLiteral("66A1-0F2E")}},
        {"a built-in reader's removable disk", at("READER"), std::pair{QStringLiteral("READER"), QStringLiteral("READER-%1-0.0").arg(capacity(at("READER")))}},
        {"a fixed disk", at("INTERNAL"), std::nullopt},
        {"a network share", at("SHARE"), std::nullopt},
        {"a folder that is no mount point", at("NOTMOUNTED"), std::nullopt},
        {"a folder on a card", at("CARD") + QStringLiteral("/DCIM"), std::nullopt},
        {"the media root", media, std::nullopt},
        {"the root file system", QStringLiteral("/"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CameraCard> card = CameraCard::card(local(c.path));
        ASSERT_EQ(card.has_value(), c.card.has_value());
        if (c.card) {
            EXPECT_EQ(*card, (CameraCard{local(c.path), c.card->first, c.card->second}));
        }
    }
    EXPECT_FALSE(CameraCard::make(local(QStringLiteral("/")))) << "the root file system, asked directly";
}

TEST_F(CameraCardTest, OneProbeAVolumeUntilAVolumeComesOrGoes)
{
    const int before = CameraCard::probesForTesting();
    const std::optional<CameraCard> card = CameraCard::card(local(at("CARD")));
    ASSERT_TRUE(card);
    const std::optional<CameraCard> again = CameraCard::card(QUrl::fromLocalFile(at("CARD") + u'/'));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->identity, card->identity);
    EXPECT_EQ(CameraCard::probesForTesting(), before + 1) << "the trailing slash finds the same volume";

    EXPECT_FALSE(CameraCard::card(QUrl(QStringLiteral("wrenfold-device://00008030-001A/photos"))));
    EXPECT_FALSE(CameraCard::card(QUrl(QStringLiteral("sftp://host/DCIM"))));
    EXPECT_EQ(CameraCard::probesForTesting(), before + 1) << "other locations leave the cache alone";

    // Not a card; a camera folder appears; the answer stays until a volume comes or goes.
    EXPECT_FALSE(CameraCard::card(local(at("LATER"))));
    tree.dir(QStringLiteral("media/tester/LATER/DCIM"));
    EXPECT_FALSE(CameraCard::card(local(at("LATER"))));
    EXPECT_EQ(CameraCard::probesForTesting(), before + 2);
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidMount), local(at("SONY")));
    const std::optional<CameraCard> later = CameraCard::card(local(at("LATER")));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->name, QStringLiteral("LATER"));
    EXPECT_EQ(CameraCard::probesForTesting(), before + 3);
    platform::NotificationCenter::shared().post(QLatin1String(MountWatcher::kDidUnmount), local(at("SONY")));
    EXPECT_TRUE(CameraCard::card(local(at("CARD"))));
    EXPECT_EQ(CameraCard::probesForTesting(), before + 4);
}

TEST(CameraCardValue, ComparesAllThreeFields)
{
    const QUrl root = QUrl::fromLocalFile(QStringLiteral("/media/tester/CARD"));
    EXPECT_EQ((CameraCard{root, QStringLiteral("CARD"), QStringLiteral("a")}), (CameraCard{root, QStringLiteral("CARD"), QStringLiteral("a")}));
    EXPECT_NE((CameraCard{root, QStringLiteral("CARD"), QStringLiteral("a")}), (CameraCard{root, QStringLiteral("CARD"), QStringLiteral("b")}));
    EXPECT_EQ((CameraCard{root, QStringLiteral("CARD")}).identity, QString()) << "two fields still build one";
}

TEST(CameraCardReal, AnExFATCardThroughFUSEIsACard)
{
    if (const QString reason = test::CardVolume::unavailableReason(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    if (const QString reason = test::runWithPrivateMounts(QStringLiteral("CameraCardReal.DISABLED_InItsOwnMounts")); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
}

TEST(CameraCardReal, DISABLED_InItsOwnMounts)
{
    test::TempTree tree;
    const QString media = tree.dir(QStringLiteral("media/tester"));
    setMediaRoots(QStringList{media});
    tree.file(QStringLiteral("fixture/DCIM/100EOSR5/IMG_0001.CR3"), "raw");
    test::CardVolume volume(media + QStringLiteral("/EOS_DIGITAL"), QStringLiteral("EOS_R5"), tree(QStringLiteral("fixture")));
    ASSERT_TRUE(volume.error().isEmpty()) << volume.error().toStdString();
    ASSERT_FALSE(volume.uuid().isEmpty());
    EXPECT_GT(volume.fusePid(), 0);

    // No udev here: its links are made as it would make them, and the loop device is made
    // removable in a sysfs of the test's own.
    test::FakeSysfs sys;
    const quint64 number = volume.deviceNumber();
    const QString name = volume.device().section(u'/', -1);
    sys.disk(QStringLiteral("virtual/block/") + name, "1\n", QStringLiteral("%1:%2").arg(::major(number)).arg(::minor(number)), QString());
    test::TempTree disk;
    disk.symlink(QStringLiteral("by-label/EOS_R5"), volume.device());
    disk.symlink(QStringLiteral("by-uuid/") + volume.uuid(), volume.device());
    CameraCard::setSourcesForTesting(CameraCard::Sources{sys.root, disk.path()});

    const QUrl root = QUrl::fromLocalFile(volume.mountPoint());
    const std::optional<CameraCard> card = CameraCard::card(root);
    CameraCard::setSourcesForTesting(std::nullopt);
    setMediaRoots(std::nullopt);
    ASSERT_TRUE(card) << "a fuseblk mount of " << volume.device().toStdString();
    EXPECT_EQ(*card, (CameraCard{root, QStringLiteral("EOS_R5"), volume.uuid()}));
}

} // namespace
} // namespace wf
