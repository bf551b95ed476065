/*
 * Checks which theme icon names the rules choose for a MIME type or a mount entry. Results are
 * compared as strings and flags, so no image is loaded. Each test walks a local table and labels a
 * failure with the type or mount point of its row.
 */
#include "model/icons/FileIconRules.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(FileIconRules, TypeIconNamesBestFirst)
{
    struct Case {
        std::optional<QString> type;
        QStringList expected;
    };
    // Whole lists are compared, so order counts: the type's own name, its generic icon, then the
    // two fallbacks. application/octet-stream is itself a fallback, so its name appears once, in
    // front.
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

MountEntry mount(const char *mountPoint, const char *type, const char *source)
{
    return {.mountPoint = QString::fromUtf8(mountPoint), .fileSystemType = QString::fromUtf8(type),
            .source = QString::fromUtf8(source)};
}

TEST(FileIconRules, MountsByKind)
{
    struct Case {
        MountEntry entry;
        bool isVolume;
        const char *icon;
    };
    // The file system type outranks the place: nfs4 below /media/me is remote, while vfat there is
    // removable media. The tmpfs and proc rows still get a drive name, so only isVolume() tells
    // that they are no volumes.
    const Case cases[] = {
        {mount("/", "ext4", "/dev/nvme0n1p2"), true, "drive-harddisk"},
        {mount("/media/me/USB STICK", "vfat", "/dev/sdb1"), true, "drive-removable-media"},
        {mount("/run/media/me/CARD/", "exfat", "/dev/mmcblk0p1"), true, "drive-removable-media"},
        {mount("/mnt/backup", "btrfs", "/dev/sdc1"), true, "drive-harddisk"},
        {mount("/mnt/nas", "cifs", "//nas/share"), true, "folder-remote"},
        {mount("/home/me/remote", "fuse.sshfs", "me@host:"), true, "folder-remote"},
        {mount("/media/me/nfs", "nfs4", "server:/export"), true, "folder-remote"},
        {mount("/tmp", "tmpfs", "tmpfs"), false, "drive-harddisk"},
        {mount("/proc", "proc", "proc"), false, "drive-harddisk"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileIconRules::isVolume(c.entry), c.isVolume) << qPrintable(c.entry.mountPoint);
        EXPECT_EQ(FileIconRules::mountIconName(c.entry), QString::fromUtf8(c.icon)) << qPrintable(c.entry.mountPoint);
    }
}
