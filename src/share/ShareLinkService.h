#pragma once

#include <QtCore/QUrl>

namespace wf {

/// Share links the person sent, and their page, Links You Sent.
// TODO(stand-in): composing, uploading, listing and revoking links
class ShareLinkService
{
public:
    /// The page's location, the file URL "/__wrenfold__/Shared" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
};

} // namespace wf
