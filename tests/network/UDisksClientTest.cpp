/*
 * Checks how a device path becomes a UDisks2 object path on D-Bus, and which bus address is used.
 */
#include "network/UDisksClient.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

TEST(UDisksClient, EscapesEveryByteOutsideLettersAndDigits)
{
    struct Case {
        QByteArray name;
        const char *escaped;
    };
    // An escaped byte is an underscore and two lowercase hex digits, so a dash (0x2d) becomes _2d.
    // The underscore is escaped itself, which keeps a name that holds _2d apart from one with a
    // dash. It goes by bytes: ü is two in UTF-8 and gives _c3_bc.
    const Case cases[] = {
        {"sdb1", "sdb1"},
        {"nvme0n1p2", "nvme0n1p2"},
        {"ABCxyz09", "ABCxyz09"},
        {"dm-0", "dm_2d0"},
        {"md127.p1", "md127_2ep1"},
        {"a b", "a_20b"},
        {"under_score", "under_5fscore"},
        {"\xc3\xbc", "_c3_bc"},
        {"\x01\x7f\xff", "_01_7f_ff"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UDisksClient::escapedPathElement(c.name), QString::fromLatin1(c.escaped)) << c.name.constData();
}

TEST(UDisksClient, BlockDeviceObjectPaths)
{
    struct Case {
        const char *device;
        std::optional<QString> object;
    };
    // Only the last element of a path below /dev counts, so mapper/luks-1 gives luks_2d1. A path
    // with .. in it or with nothing after /dev gives no object, and /device fails though it begins
    // with the same letters.
    const Case cases[] = {
        {"/dev/sdb1", "/org/freedesktop/UDisks2/block_devices/sdb1"},
        {"/dev/dm-0", "/org/freedesktop/UDisks2/block_devices/dm_2d0"},
        {"/dev/mapper/luks-1", "/org/freedesktop/UDisks2/block_devices/luks_2d1"},
        {"/dev//sr0/", "/org/freedesktop/UDisks2/block_devices/sr0"},
        {"/dev", std::nullopt},
        {"/dev/", std::nullopt},
        {"/dev/../etc/passwd", std::nullopt},
        {"/device/sdb1", std::nullopt},
        {"server:/export", std::nullopt},
        {"tmpfs", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UDisksClient::blockDeviceObjectPath(QString::fromUtf8(c.device)), c.object) << c.device;
}

TEST(UDisksClient, TheSystemBusAddressComesFromTheEnvironment)
{
    test::ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", QStringLiteral("unix:path=/tmp/elsewhere"));
    EXPECT_EQ(UDisksClient::systemBusAddress(), QStringLiteral("unix:path=/tmp/elsewhere"));
    environment.unset("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(UDisksClient::systemBusAddress(), QStringLiteral("unix:path=/var/run/dbus/system_bus_socket"));
}

} // namespace
