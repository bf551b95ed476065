// Which rules act on a folder, and where rules may run without the app.

#include "rules/FolderRulesService.h"

#include "model/locations/VirtualLocations.h"
#include "model/VolumeTraits.h"
#include "model/cloud/CloudProvidersService.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/UserFolders.h"
#include "rules/RuleStore.h"

#include <algorithm>

namespace wf {

using Action = FolderRule::Action;
using Scope = FolderRule::Scope;

namespace {

bool isInside(const QString &path, const QString &folder)
{
    return path.startsWith(folder == u"/" ? folder : folder + u'/') && path != folder;
}

bool isAtOrInside(const QString &path, const QString &folder)
{
    return path == folder || isInside(path, folder);
}

// Actions the agent cannot carry out without the app, whatever their settings.
bool alwaysNeedsApp(Action::Type type)
{
    switch (type) {
    case Action::Type::copyToFolder:
    case Action::Type::upload:
    case Action::Type::openWith:
    case Action::Type::compress:
    case Action::Type::extract:
    case Action::Type::importToPhotos:
    case Action::Type::importToMusic: return true;
    default: return false;
    }
}

} // namespace

bool FolderRulesService::isInsideRuleDestination(const QString &path, const QString &folderPath, const QList<FolderRule> &rules) const
{
    for (const FolderRule &rule : rules) {
        // A rule whose folder was renamed is found by its resolved path as well as by the one
        // stored: its destinations stay excluded.
        if (rule.folderPath != folderPath && m_resolvedPaths.value(rule.id) != folderPath)
            continue;
        std::optional<QString> destination;
        if (rule.action.type == Action::Type::moveToSubfolder) {
            if (platform::isSafeChildName(rule.action.text))
                destination = platform::appendingPathComponent(folderPath, rule.action.text);
        } else if (rule.action.hasFolderBookmark()) {
            if (const std::optional<QUrl> resolved = FolderRule::resolvedURL(rule.action.bookmark, rule.action.path))
                destination = ruleStore::folderPath(*resolved);
        }
        if (destination && isAtOrInside(path, *destination))
            return true;
    }
    return false;
}

QList<FolderRule> FolderRulesService::rulesApplyingTo(const QUrl &folder) const
{
    const QString path = ruleStore::folderPath(folder);
    QList<FolderRule> applying;
    for (const FolderRule &rule : m_rules) {
        const auto resolved = m_resolvedPaths.constFind(rule.id);
        if (resolved == m_resolvedPaths.cend())
            continue;
        const QString &own = *resolved;
        bool applies = own == path;
        if (!applies && rule.scope.type == Scope::Type::includingSubfolders)
            applies = isInside(path, own) && !isInsideRuleDestination(path, own, m_rules);
        // A name from a damaged store or a rules file that is not one child's name reaches nowhere.
        if (!applies && rule.scope.type == Scope::Type::subfolder && platform::isSafeChildName(rule.scope.name))
            applies = platform::appendingPathComponent(own, rule.scope.name) == path;
        if (applies)
            applying.append(rule);
    }
    return applying;
}

bool FolderRulesService::isBackgroundEligible(const QString &path, const QString &home)
{
    return isAtOrInside(path, home) && !platform::isInAppDataArea(path, home);
}

std::optional<FolderRule> FolderRulesService::ruleKeepingOutOfBackground(const QUrl &folder) const
{
    for (const FolderRule &rule : rulesApplyingTo(folder)) {
        if (!rule.enabled)
            continue;
        if (alwaysNeedsApp(rule.action.type))
            return rule;
        // Judged by the stored path, without resolving the bookmark.
        if ((rule.action.type == Action::Type::moveToFolder || rule.action.type == Action::Type::makeAlias)
            && !isBackgroundEligible(platform::canonicalPath(rule.action.path), m_backgroundHome))
            return rule;
    }
    return std::nullopt;
}

bool FolderRulesService::runsInBackground(const QUrl &folder) const
{
    if (!folder.isLocalFile() || isVirtualLocation(folder) || isRemoteOrNetworkMount(folder))
        return false;
    const QString path = ruleStore::folderPath(folder);
    // FUSE mounts (sshfs, GVfs) may be remote too: the agent must not watch them either.
    if (VolumeTraits::pathMayBeRemote(path) || ICloudStatusService::isCloudLocation(folder)
        || CloudProvidersService::isInsideProviderFolder(folder))
        return false;
    if (!isBackgroundEligible(path, m_backgroundHome))
        return false;
    const QList<FolderRule> applying = rulesApplyingTo(folder);
    if (std::ranges::none_of(applying, [](const FolderRule &rule) { return rule.enabled; }))
        return false;
    return !ruleKeepingOutOfBackground(folder);
}

QList<QUrl> FolderRulesService::backgroundFolders()
{
    refreshResolvedPaths();
    QStringList paths;
    for (const FolderRule &rule : std::as_const(m_rules)) {
        if (!rule.enabled)
            continue;
        if (const auto resolved = m_resolvedPaths.constFind(rule.id); resolved != m_resolvedPaths.cend())
            paths.append(*resolved);
    }
    std::ranges::sort(paths);
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    QList<QUrl> folders;
    for (const QString &path : std::as_const(paths)) {
        const QUrl folder = platform::fileUrl(path);
        if (runsInBackground(folder))
            folders.append(folder);
    }
    return folders;
}

bool FolderRulesService::isAffected(const QUrl &folder, const QStringList &changedPaths) const
{
    const QString path = ruleStore::folderPath(folder);
    const QList<FolderRule> applying = rulesApplyingTo(folder);
    const bool reachesDown = std::ranges::any_of(applying, [](const FolderRule &rule) {
        return rule.enabled && rule.scope.type != Scope::Type::folder;
    });
    for (const QString &changed : changedPaths) {
        if (changed == path)
            return true;
        if (reachesDown && isInside(changed, path) && isBackgroundEligible(changed, m_backgroundHome))
            return true;
    }
    return false;
}

QList<QUrl> FolderRulesService::folders(const QStringList &changedPaths, const QList<QUrl> &among) const
{
    QList<QUrl> touched;
    for (const QUrl &folder : among) {
        if (isAffected(folder, changedPaths))
            touched.append(folder);
    }
    return touched;
}

} // namespace wf
