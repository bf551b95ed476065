#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The start page, Home: places, volumes, servers and the Recent section.
// TODO(stand-in): the page itself; its widget belongs under sidebar/widgets and keeps this location here, where the panes can reach it
class StartPageView
{
public:
    /// The page's location, the file URL "/__wrenfold__/Home" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
};

} // namespace wf
