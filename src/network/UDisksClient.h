#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <expected>
#include <optional>

namespace wf {

/// The system's disk service, UDisks2 on the system bus: unmounting a disk's file system and
/// ejecting its drive. Every call blocks with a time limit: never on the GUI thread.
class UDisksClient
{
public:
    /// Finding the disk's objects.
    static constexpr std::chrono::seconds kLookupTimeout{10};
    /// Unmounting writes back what is cached, which takes a while on a slow stick.
    static constexpr std::chrono::seconds kUnmountTimeout{120};
    static constexpr std::chrono::seconds kEjectTimeout{60};

    /// A name as one element of a UDisks2 object path: every byte outside [A-Za-z0-9] becomes
    /// "_" and two lowercase hex digits ("dm-0" gives "dm_2d0"). Pure.
    static QString escapedPathElement(const QByteArray &name);

    /// The object of the block device at `devicePath`, taken as written (links already
    /// resolved): "/dev/sdb1" gives "/org/freedesktop/UDisks2/block_devices/sdb1". Nothing for a
    /// path that is no device node under /dev. Pure.
    static std::optional<QString> blockDeviceObjectPath(const QString &devicePath);

    /// Where the system bus listens: DBUS_SYSTEM_BUS_ADDRESS when set, else the standard socket.
    static QString systemBusAddress();

    /// Unmounts the file system mounted at `volume` (a mount point of the mount table whose
    /// source is a block device that the service knows mounted there) and then ejects the
    /// drive holding it, when there is one. The failure's text otherwise: not such a disk, no
    /// system bus or disk service, or the service's own refusal. Reads the mount table; blocks.
    static std::expected<void, QString> unmountAndEject(const QUrl &volume);
};

} // namespace wf
