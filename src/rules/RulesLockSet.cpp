#include "rules/RulesLockSet.h"

#include "platform/Paths.h"
#include "rules/RuleStore.h"

#include <algorithm>

namespace wf {

std::expected<RulesLockSet, BackgroundTidy::LockFailure> RulesLockSet::tryLock(const QList<QUrl> &folders, bool exclusive)
{
    QStringList paths;
    for (const QUrl &folder : folders)
        paths.append(ruleStore::folderPath(folder));
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    RulesLockSet set;
    for (const QString &path : std::as_const(paths)) {
        std::expected<RulesLock, BackgroundTidy::LockFailure> lock = BackgroundTidy::lock(platform::fileUrl(path), exclusive);
        if (lock) {
            set.m_locks.push_back(std::move(*lock));
        } else if (lock.error() == BackgroundTidy::LockFailure::busy) {
            return std::unexpected(BackgroundTidy::LockFailure::busy); // what was taken goes with `set`
        } else {
            set.m_unlocked.append(path);
        }
    }
    return set;
}

} // namespace wf
