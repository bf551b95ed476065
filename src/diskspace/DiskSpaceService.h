#pragma once

#include <QtCore/QUrl>

namespace wf {

/// Disk-space analysis and its page, Free Up Space.
// TODO(stand-in): scanning, suggestions and the page's model
class DiskSpaceService
{
public:
    /// The page's location, the file URL "/__wrenfold__/Free Up Space" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
};

} // namespace wf
