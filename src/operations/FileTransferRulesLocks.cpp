// The rules locks that unfinished transfers hold, so that the background agent keeps its
// hands off the folders they write into or take from.

#include "operations/FileTransferService.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "rules/RulesLockSet.h"

#include <atomic>

namespace wf {

WF_DEFINE_LOG(lcTransferLocks, "transfers.locks")

namespace {
std::atomic_bool g_holdsRulesLocks{true};
constexpr std::chrono::seconds kRetryDelay{1};
} // namespace

void FileTransferService::setHoldsRulesLocks(bool holds)
{
    g_holdsRulesLocks.store(holds);
}

QList<QUrl> FileTransferService::rulesLockFolders(const FileTransferOperation &operation)
{
    QList<QUrl> folders;
    QSet<QString> seen;
    const auto add = [&](const std::optional<QString> &path) {
        if (!path || seen.contains(*path))
            return;
        seen.insert(*path);
        folders.append(platform::fileUrl(*path));
    };
    add(platform::localPath(operation.destinationFolder).transform([](const QString &path) { return platform::canonicalPath(path); }));
    for (const FileTransferItem &item : operation.items) {
        add(platform::localPath(item.source).transform(
            [](const QString &path) { return platform::deletingLastPathComponent(platform::canonicalPath(path)); }));
    }
    return folders;
}

void FileTransferService::holdRulesLocks()
{
    const bool holds = g_holdsRulesLocks.load();
    QSet<QUuid> unfinished;
    bool missing = false;
    for (const FileTransferOperation &operation : std::as_const(m_operations)) {
        if (!holds || isFinished(operation.status))
            continue;
        unfinished.insert(operation.id);
        if (m_rulesLocks.contains(operation.id))
            continue;
        // Shared: the app's own passes and its other transfers share them; only the agent's
        // exclusive pass is kept out.
        std::expected<RulesLockSet, BackgroundTidy::LockFailure> taken = RulesLockSet::tryLock(rulesLockFolders(operation), false);
        if (taken) {
            m_rulesLocks.insert(operation.id, std::make_shared<RulesLockSet>(std::move(*taken)));
        } else {
            // The agent tidies one of these folders right now: its pass ends soon.
            qCInfo(lcTransferLocks) << "a folder of transfer" << operation.id << "is being tidied; its lock is tried again";
            missing = true;
        }
    }
    for (auto held = m_rulesLocks.begin(); held != m_rulesLocks.end();)
        held = unfinished.contains(held.key()) ? std::next(held) : m_rulesLocks.erase(held);
    if (!missing) {
        if (m_rulesLockRetry)
            m_rulesLockRetry->stop();
        return;
    }
    if (!m_rulesLockRetry)
        m_rulesLockRetry = m_time->makeTimer();
    if (!m_rulesLockRetry->isActive())
        m_rulesLockRetry->start(kRetryDelay, [this] { holdRulesLocks(); });
}

} // namespace wf
