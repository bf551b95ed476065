/*
 * Feeds names to isVolumeHousekeeping and expects true for the entries that macOS, Windows and
 * Linux desktops leave on volumes, false for ordinary names and near misses such as .Trashy or
 * Trash-1000.
 */
#include "network/VolumeHousekeeping.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(VolumeHousekeeping, OtherSystemsBookkeepingIsNeverContent)
{
    for (const char *name : {".Spotlight-V100", ".Trashes", ".fseventsd", ".TemporaryItems", ".DS_Store", ".DocumentRevisions-V100",
                             "System Volume Information", ".Trash", ".Trash-1000", "._IMG_0001.JPG"})
        EXPECT_TRUE(isVolumeHousekeeping(QString::fromLatin1(name))) << name;
    for (const char *name : {"DCIM", ".Trashy", "Trash-1000", "_IMG.JPG", ".DS_Storex", "IMG_0001.JPG"})
        EXPECT_FALSE(isVolumeHousekeeping(QString::fromLatin1(name))) << name;
}
