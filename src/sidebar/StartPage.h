#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The start page, Home, as the panes know it: its location. The page's widget is
/// StartPageView (sidebar/widgets).
class StartPage
{
public:
    /// The page's location, the file URL "/__wrenfold__/Home" (canonical, so no trailing "/"). The path
    /// is a name only: nothing is ever read or written there. Any thread.
    static QUrl pageURL();
};

} // namespace wf
