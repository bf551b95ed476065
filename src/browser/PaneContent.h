#pragma once

#include "model/MobileDevice.h"

#include <optional>

class QUrl;

namespace wf {

class BrowserState;

/// What a pane's content view shows: the first of these, in this order, whose test holds for
/// the pane. The values are the rows' places in that order, from 1.
enum class PaneContent {
    startPage = 1,       ///< Home, not searching
    sharedLinks,         ///< the Shared page
    freeUpSpace,         ///< the Free Up Space page, not searching
    activity,            ///< the Activity page or a location under it, not searching
    network,             ///< the Network page or a location under it
    deviceDisconnected,  ///< a phone location whose device is known but not connected
    deviceLocked,        ///< a phone location whose device is locked
    loading,             ///< a load runs with nothing listed, or (below a listing) a search has yet to
                         ///< give its first answer: only the background shows
    loadError,           ///< the load failed
    listing,             ///< the file view (with the search's load-more bar)
    noResultsForQuery,   ///< nothing shown for a query (spaces count)
    noResultsWhileSearching, ///< nothing found by a search of filters only, outside Large files
    tagEmpty,            ///< a tag's page with nothing tagged
    mailAttachmentsEmpty,
    allTagsEmpty,
    recentsEmpty,
    favoritesEmpty,
    trashEmpty,          ///< the empty Trash, or the Trash that may not be read
    folderEmpty,         ///< an empty ordinary folder
};

/// The choice of a pane's content, and the location tests it rests on. Pure functions of the
/// pane (the device list and the displayed listing are read afresh); GUI thread only.
struct PaneContentChoice {
    PaneContent content = PaneContent::folderEmpty;
    /// The phone of deviceDisconnected and deviceLocked, as the device list has it now.
    std::optional<MobileDevice> device{};

    static PaneContentChoice choose(BrowserState &state);

    /// Whether the invisible key catcher lies under the content: everywhere the pane shows an
    /// error or nothing listed, except on Home, Free Up Space and the Activity page.
    static bool catchesKeys(BrowserState &state);

    /// Locations, compared by standardized path (exact, no case folding).
    static bool isHomePage(const QUrl &url);
    static bool isFreeUpSpacePage(const QUrl &url);
    static bool isTrash(const QUrl &url);
    /// A phone location: scheme exactly "wrenfold-device" with a host, the device's id.
    static bool isPhoneLocation(const QUrl &url);

    friend bool operator==(const PaneContentChoice &, const PaneContentChoice &) = default;
};

} // namespace wf
