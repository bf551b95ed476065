#include "activity/ActivityLog.h"

#include "platform/Paths.h"

namespace wf {

bool ActivityLog::isActivityURL(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    return path && platform::isSameOrInside(*path, QStringLiteral("/__wrenfold__/Activity"));
}

} // namespace wf
