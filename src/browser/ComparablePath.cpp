/*
 * Turns a URL into one string to compare by.
 */
#include "browser/ComparablePath.h"

#include "platform/Paths.h"

namespace wf {

QString comparablePath(const QUrl &url)
{
    if (const std::optional<QString> path = platform::localPath(url))
        return *path;
    QString text = url.toString(QUrl::FullyEncoded);
    // x:/a// is cut to x:/a, while a lone / stays.
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

} // namespace wf
