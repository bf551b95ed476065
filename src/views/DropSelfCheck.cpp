#include "views/DropSelfCheck.h"

#include "model/MountTable.h"
#include "platform/Paths.h"

#include <algorithm>
#include <optional>

namespace wf {

bool dropTargetIsInsideDraggedItems(const QUrl &destination, const QList<QUrl> &urls)
{
    const std::optional<QString> target = platform::localPath(destination);
    if (!target)
        return false;
    return std::ranges::any_of(urls, [&](const QUrl &url) {
        const std::optional<QString> dragged = platform::localPath(url);
        return dragged && platform::isSameOrInside(*target, *dragged);
    });
}

bool DropSelfCheck::holds(const QUrl &destination, const QList<QUrl> &urls)
{
    if (dropTargetIsInsideDraggedItems(destination, urls))
        return true;
    const std::optional<QString> target = platform::localPath(destination);
    if (!target)
        return false;
    const QString resolvedTarget = resolved(*target);
    return std::ranges::any_of(urls, [&](const QUrl &url) {
        const std::optional<QString> dragged = platform::localPath(url);
        return dragged && platform::isSameOrInside(resolvedTarget, resolved(*dragged));
    });
}

QString DropSelfCheck::resolved(const QString &path)
{
    if (const auto known = m_resolved.constFind(path); known != m_resolved.cend())
        return *known;
    // A path on a network mount is not read on the GUI thread: it keeps the lexical test.
    // TODO(stand-in): resolve network paths off the GUI thread and use the answer when it comes.
    const bool remote = MountTable::shared().networkMountPointOfPath(path).has_value();
    const QString answer = remote ? path : platform::resolvingSymlinks(path);
    m_resolved.insert(path, answer);
    return answer;
}

} // namespace wf
