#pragma once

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

    /// Makes `card` known (tests); clearCardsForTesting() forgets them all.
    static void addCardForTesting(const CameraCard &card);
    static void clearCardsForTesting();

    friend bool operator==(const CameraCard &, const CameraCard &) = default;
};

} // namespace wf
