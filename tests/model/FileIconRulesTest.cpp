#include "model/icons/FileIconRules.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(FileIconRules, TypeIconNamesBestFirst)
{
    struct Case {
        std::optional<QString> type;
        QStringList expected;
    };
    const Case cases[] = {
        {QStringLiteral("text/x-csrc"), {"text-x-csrc", "text-x-generic", "application-octet-stream", "unknown"}},
        // An alias is drawn as the type it stands for.
        {QStringLiteral("application/x-gzip"), {"application-gzip", "package-x-generic", "application-octet-stream", "unknown"}},
        {QStringLiteral("application/octet-stream"), {"application-octet-stream", "application-x-generic", "unknown"}},
        {QStringLiteral("application/x-wrenfold-nothing"), {"application-octet-stream", "unknown"}},
        {QString(), {"application-octet-stream", "unknown"}},
        {std::nullopt, {"application-octet-stream", "unknown"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileIconRules::typeIconNames(c.type), c.expected) << qPrintable(c.type.value_or("(none)"));
}

TEST(FileIconRules, MountsByKind)
{
    struct Case {
        MountEntry entry;
        bool isVolume;
        const char *icon;
    };
    const Case cases[] = {
        {{"/", "ext4", "/dev/nvme0n1p2"}, true, "drive-harddisk"},
        {{"/media/me/USB STICK", "vfat", "/dev/sdb1"}, true, "drive-removable-media"},
        {{"/run/media/me/CARD/", "exfat", "/dev/mmcblk0p1"}, true, "drive-removable-media"},
        {{"/mnt/backup", "btrfs", "/dev/sdc1"}, true, "drive-harddisk"},
        {{"/mnt/nas", "cifs", "//nas/share"}, true, "folder-remote"},
        {{"/home/me/remote", "fuse.sshfs", "me@host:"}, true, "folder-remote"},
        {{"/media/me/nfs", "nfs4", "server:/export"}, true, "folder-remote"},
        {{"/tmp", "tmpfs", "tmpfs"}, false, "drive-harddisk"},
        {{"/proc", "proc", "proc"}, false, "drive-harddisk"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileIconRules::isVolume(c.entry), c.isVolume) << qPrintable(c.entry.mountPoint);
        EXPECT_EQ(FileIconRules::mountIconName(c.entry), QString::fromUtf8(c.icon)) << qPrintable(c.entry.mountPoint);
    }
}
