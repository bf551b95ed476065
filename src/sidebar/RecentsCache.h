#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The Recents page and its cached list of recently used files and folders.
// TODO(stand-in): the Recents list, its refresh and remove()
class RecentsCache
{
public:
    /// The page's location, the file URL "/__wrenfold__/Recents" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
};

} // namespace wf
