#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// A camera's memory card mounted as a volume directly inside a media root ("/media/<user>",
/// "/run/media/<user>", "/mnt"): a local file system from a removable block device, not the
/// root file system, holding a folder that cameras and camcorders write. Its identity keys
/// everything the offload keeps about it. Equal when all three fields are.
struct CameraCard {
    QUrl root;        ///< the volume's root, exactly as the caller passed it
    QString name;     ///< the file system's label, else the mount point's last component
    QString identity = {}; ///< the file system's UUID, else "<name>-<capacity in bytes>-0.0"

    /// Where the facts of block devices are read: sysfs and udev's /dev/disk links.
    struct Sources {
        QString sysRoot = QStringLiteral("/sys");
        QString diskRoot = QStringLiteral("/dev/disk");
    };

    /// The card whose root `url` is, or none: for a URL that is no file URL, for a path that is
    /// not a mount point one component below a media root, and for a volume that is no card.
    /// The answer for each volume root is kept until a volume is mounted or unmounted
    /// ("Wrenfold.volumeDidMount", "Wrenfold.volumeDidUnmount"), so a pane header may ask on
    /// every draw. Reads the mount table, sysfs and /dev, and the volume itself only once the
    /// table has shown it to be a local block device. GUI thread.
    static std::optional<CameraCard> card(const QUrl &url);

    /// Whether the volume at `volume` is a card, tested in this order from the mount table
    /// first: local and mounted from a block device under /dev (an exFAT card through FUSE
    /// counts); not the root file system; removable or on USB; hasCardMarkers(). Not cached.
    static std::optional<CameraCard> make(const QUrl &volume);
    static std::optional<CameraCard> make(const QUrl &volume, const Sources &sources);

    /// Replaces the sources card() reads (tests); none goes back to the system's.
    static void setSourcesForTesting(const std::optional<Sources> &sources);
    /// How many volumes card() has probed since the process started (tests).
    static int probesForTesting();

    /// Whether a volume's root holds a folder that cameras and camcorders write: "DCIM",
    /// "PRIVATE/M4ROOT", "PRIVATE/AVCHD", "PRIVATE/XDROOT", "BPAV", "CONTENTS/CLIPS001",
    /// "CONTENTS/VIDEO", "XDROOT", "MP_ROOT" or "AVF_INFO", tried in that order. A link counts
    /// as what it points to. Reads the volume: never on the GUI thread for a volume that may be
    /// remote.
    static bool hasCardMarkers(const QUrl &volume);

    /// The bookkeeping other systems leave on volumes (network/VolumeHousekeeping.h), which
    /// card code ignores: volumeHousekeepingNames() and isVolumeHousekeeping().
    static const QSet<QString> &housekeepingNames();
    static bool isHousekeeping(QStringView name);

    /// A card's name as part of a file name: "/" and NUL become "-", leading dots are dropped,
    /// and an empty result is "Card". A label from outside never names another folder.
    static QString safeName(const QString &name);
    QString safeName() const { return safeName(name); }

    /// Makes `card` known (tests); clearCardsForTesting() forgets them all.
    static void addCardForTesting(const CameraCard &card);
    static void clearCardsForTesting();

    friend bool operator==(const CameraCard &, const CameraCard &) = default;
};

} // namespace wf
