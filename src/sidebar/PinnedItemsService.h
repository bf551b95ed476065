#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The sidebar's pinned items (favourites) and their page, All Favorites.
// TODO(stand-in): the pinned items themselves and their store
class PinnedItemsService
{
public:
    /// The page's location, the file URL "/__wrenfold__/Pinned" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
};

} // namespace wf
