#pragma once

#include "rules/BackgroundTidy.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <expected>
#include <vector>

namespace wf {

/// The rules locks of several folders, held together: a pass locks its folder with the folders
/// of every rule that applies to it, so that an enclosing folder's rule and the agent never work
/// the same files at once. Move-only; the locks go with it.
class RulesLockSet
{
public:
    RulesLockSet() = default;
    RulesLockSet(RulesLockSet &&) noexcept = default;
    RulesLockSet &operator=(RulesLockSet &&) noexcept = default;

    /// Takes the locks of `folders` (each canonical path once) in path order, so that two sets
    /// never wait on each other. When one is busy, lets go of those it took and answers busy.
    /// A folder whose lock file cannot be opened is left unlocked and named in unlockedFolders().
    static std::expected<RulesLockSet, BackgroundTidy::LockFailure> tryLock(const QList<QUrl> &folders, bool exclusive);

    /// Every folder is locked (the agent never runs a pass otherwise).
    bool isComplete() const { return m_unlocked.isEmpty(); }
    /// The canonical paths whose lock file could not be opened.
    const QStringList &unlockedFolders() const { return m_unlocked; }
    /// How many locks are held.
    int size() const { return int(m_locks.size()); }

private:
    std::vector<RulesLock> m_locks;
    QStringList m_unlocked;
};

} // namespace wf
