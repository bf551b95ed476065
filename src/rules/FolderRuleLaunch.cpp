// Launch passes: the folders of the rules that run when the app starts, tidied once per process.

#include "rules/FolderRulesService.h"

#include "browser/BrowserState.h"
#include "model/FileItemReader.h"
#include "platform/Paths.h"
#include "platform/UndoManager.h"
#include "rules/RulesLockSet.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace wf {

QCoro::Task<> FolderRulesService::runLaunchPasses(QPointer<BrowserState> pane, platform::CancelToken token)
{
    if (m_didRunAtLaunch)
        co_return;
    m_didRunAtLaunch = true;
    QPointer<FolderRulesService> self(this);
    refreshResolvedPaths();

    QStringList paths;
    for (const FolderRule &rule : std::as_const(m_rules)) {
        if (!rule.enabled || !rule.runAtLaunch)
            continue;
        if (const auto resolved = m_resolvedPaths.constFind(rule.id); resolved != m_resolvedPaths.cend())
            paths.append(*resolved);
    }
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());

    for (const QString &path : std::as_const(paths)) {
        const QUrl folder = platform::fileUrl(path);
        if (!isLocalRulesFolder(folder))
            continue;
        if (token.isCancelled())
            co_return;
        QFuture<FileItemReader::Listing> listing = FileItemReader::listFolder(folder, false, false, token);
        const FileItemReader::Listing listed = co_await listing;
        if (!self || token.isCancelled())
            co_return;
        if (!listed)
            continue;
        QCoro::Task<QList<FileItem>> gathering = passItems(folder, *listed);
        const QList<FileItem> items = co_await std::move(gathering);
        if (!self)
            co_return;
        // Only the rules that run at launch act here, even in a folder other rules share.
        QList<FolderRule> launching = rulesApplyingTo(folder);
        launching.removeIf([](const FolderRule &rule) { return !rule.runAtLaunch; });
        QCoro::Task<QList<Match>> matching = gatherMatches(launching, items);
        const QList<Match> found = co_await std::move(matching);
        if (!self)
            co_return;
        if (found.isEmpty())
            continue;

        const Pass pass = Pass::of(folder, pane, found, FolderRulesHistory::Trigger::launch);
        if (pass.asksFirst()) {
            // Nobody could be asked without a window: the folder is planned again when opened.
            if (!pane)
                continue;
            if (m_pendingPass)
                queuePass(pass);
            else
                setPendingPass(pass);
            continue;
        }
        std::expected<RulesLockSet, BackgroundTidy::LockFailure> locks = RulesLockSet::tryLock(lockFolders(folder), false);
        if (!locks)
            continue; // the agent works there
        const QPointer<platform::UndoManager> undo(undoManagerFor(pane));
        QCoro::Task<> running = run(pass, undo, false, false, std::make_shared<RulesLockSet>(std::move(*locks)));
        co_await std::move(running);
        if (!self)
            co_return;
    }
}

} // namespace wf
