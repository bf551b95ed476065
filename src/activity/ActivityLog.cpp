#include "activity/ActivityLog.h"

#include "platform/Paths.h"

namespace wf {

bool ActivityLog::isActivityURL(const QUrl &url)
{
    return url.isLocalFile()
        && platform::isSameOrInside(platform::canonicalPath(url.toLocalFile()), QStringLiteral("/__wrenfold__/Activity"));
}

} // namespace wf
