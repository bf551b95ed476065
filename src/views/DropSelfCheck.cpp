#include "views/DropSelfCheck.h"

#include "model/MountTable.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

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
    if (!MountTable::shared().networkMountPointOfPath(path)) {
        const QString answer = platform::resolvingSymlinks(path);
        m_resolved.insert(path, answer);
        return answer;
    }
    // A path on a network mount is never read on the GUI thread: a server that stalls would
    // hold the drag. It is resolved on the pool, and until the answer is in the lexical test
    // stands; a drag asks again on its next move, and the transfer checks once more.
    const auto pending = m_pending.constFind(path);
    if (pending == m_pending.cend()) {
        m_pending.insert(path, platform::ThreadPools::run(platform::ThreadPools::utility(), [path] { return platform::resolvingSymlinks(path); }));
        return path;
    }
    if (!pending->isFinished())
        return path;
    const QString answer = pending->result();
    m_pending.remove(path);
    m_resolved.insert(path, answer);
    return answer;
}

} // namespace wf
