#pragma once

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// A mounted camera card (a volume with a DCIM folder) whose photos can be offloaded.
// TODO(stand-in): finding camera cards among the mounted volumes and offloading them; until
// then no folder is a card unless a test adds one.
struct CameraCard {
    QUrl root;    ///< the card's mount point, canonical
    QString name; ///< the card's volume name

    /// The card whose root `url` is; none for every other location. GUI thread.
    static std::optional<CameraCard> card(const QUrl &url);

    /// Whether a volume's root holds a folder that cameras and camcorders write: "DCIM",
    /// "PRIVATE/M4ROOT", "PRIVATE/AVCHD", "PRIVATE/XDROOT", "BPAV", "CONTENTS/CLIPS001",
    /// "CONTENTS/VIDEO", "XDROOT", "MP_ROOT" or "AVF_INFO", tried in that order. A link counts
    /// as what it points to. Reads the volume: never on the GUI thread for a volume that may be
    /// remote.
    static bool hasCardMarkers(const QUrl &volume);

    /// The names of the bookkeeping that other systems leave on volumes, which card and volume
    /// code ignore: ".Spotlight-V100", ".Trashes", ".fseventsd", ".TemporaryItems", ".DS_Store",
    /// ".DocumentRevisions-V100" and "System Volume Information". Made once; any thread.
    static const QSet<QString> &housekeepingNames();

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
