/*
 * Replaces the media roots with a fixed list and checks which volume a path belongs to, then drops
 * the list and checks the roots taken from the system.
 */
#include "model/locations/VolumeRoot.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(VolumeRoot, AVolumeIsTheFolderDirectlyInsideAMediaRoot)
{
    // A fixed list keeps the results free of the user name and mounts of the machine.
    setMediaRoots(QStringList{QStringLiteral("/media/anna"), QStringLiteral("/run/media/anna"), QStringLiteral("/mnt")});
    struct Case {
        const char *path;
        std::optional<VolumeRoot> root;
    };
    // Roots match by whole components, so "/media/annabel/Disk" is not inside "/media/anna". A
    // root itself is no volume; "/mnt/nas/share" gives "/mnt/nas" with the name "nas".
    const Case cases[] = {
        {"/media/anna/Backup/2024/photos", VolumeRoot{QStringLiteral("/media/anna/Backup"), QStringLiteral("Backup")}},
        {"/media/anna/Backup", VolumeRoot{QStringLiteral("/media/anna/Backup"), QStringLiteral("Backup")}},
        {"/media/anna/My Disk/x", VolumeRoot{QStringLiteral("/media/anna/My Disk"), QStringLiteral("My Disk")}},
        {"/run/media/anna/USB", VolumeRoot{QStringLiteral("/run/media/anna/USB"), QStringLiteral("USB")}},
        {"/mnt/nas/share", VolumeRoot{QStringLiteral("/mnt/nas"), QStringLiteral("nas")}},
        {"/media/anna", std::nullopt},
        {"/media", std::nullopt},
        {"/media/annabel/Disk", std::nullopt},
        {"/mntx/Disk", std::nullopt},
        {"/home/anna", std::nullopt},
        {"relative/media/anna/x", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(volumeRoot(QString::fromUtf8(c.path)), c.root) << c.path;
    // The list outlives the test, so the system's roots are put back.
    setMediaRoots(std::nullopt);
}

TEST(VolumeRoot, TheSystemRootsNameTheUserAndEndWithMnt)
{
    setMediaRoots(std::nullopt);
    const QStringList roots = mediaRoots();
    ASSERT_FALSE(roots.isEmpty());
    EXPECT_EQ(roots.last(), QStringLiteral("/mnt"));
    // The folders named after the user are checked only when both are present.
    if (roots.size() == 3) {
        EXPECT_TRUE(roots[0].startsWith(QStringLiteral("/media/")));
        EXPECT_EQ(roots[1], QStringLiteral("/run") + roots[0]);
    }
}
