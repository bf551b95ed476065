#pragma once

#include <QtCore/QUrl>

namespace wf {

/// The history of what Wrenfold did to files.
class ActivityLog
{
public:
    /// Whether a location is the Activity page ("/__wrenfold__/Activity") or lies below it.
    /// Only local file URLs count. Pure; any thread.
    static bool isActivityURL(const QUrl &url);
};

} // namespace wf
