#include "rules/RulePreview.h"

#include "rules/FolderRulesService.h"
#include "rules/RuleDraft.h"
#include "rules/RuleText.h"

#include <QtCore/QMutex>

#include <algorithm>

namespace wf {

namespace {

QMutex hookLock;
std::function<void()> beforeHook;
std::function<void(const RulePreview::Result &)> afterHook;

qsizetype takenCount(const QList<FileItem> &items, const FolderRule &rule, const QDateTime &now,
                     const platform::CancelToken &token, FolderRulesService::MatchFacts &facts,
                     QList<FileItem> *taken = nullptr)
{
    const QList<FolderRulesService::Match> found = FolderRulesService::matches({rule}, items, now, true, token, &facts);
    if (found.isEmpty())
        return 0;
    if (taken)
        *taken = found.first().items;
    return found.first().items.size();
}

} // namespace

bool RulePreview::needsComputation(const FolderRule &rule)
{
    return !rule.conditions.isEmpty() && std::ranges::all_of(rule.conditions, &RuleDraft::isFilled);
}

qsizetype RulePreview::candidateCount(const QList<FileItem> &items, const FolderRule &rule)
{
    const bool intoSubfolder = rule.action.type == FolderRule::Action::Type::moveToSubfolder;
    return std::ranges::count_if(items, [&](const FileItem &item) {
        if (item.isHidden || item.isCloudEvicted.value_or(false))
            return false;
        return !(intoSubfolder && item.isDirectory && ruleText::exactName(item) == rule.action.text);
    });
}

RulePreview::Result RulePreview::compute(const QList<FileItem> &items, const FolderRule &edited, const QDateTime &now,
                                         const platform::CancelToken &token)
{
    std::function<void()> before;
    std::function<void(const Result &)> after;
    {
        QMutexLocker locked(&hookLock);
        before = beforeHook;
        after = afterHook;
    }
    if (before)
        before();

    // A paused rule being edited still shows what it would take.
    FolderRule rule = edited;
    rule.enabled = true;
    Result result;
    result.candidates = candidateCount(items, rule);
    // A subfolder not named yet is being typed: the rule still shows what it would take (Save
    // stays off until the name is there). The matcher takes nothing without a child's name, so
    // it judges the items as a move of the items themselves that has no destination to leave
    // out yet: the Trash moves the same items (links too), and is never already done.
    if (rule.action.type == FolderRule::Action::Type::moveToSubfolder && rule.action.text.trimmed().isEmpty())
        rule.action = FolderRule::Action::of(FolderRule::Action::Type::trash);
    if (needsComputation(rule)) {
        // The blocker passes judge the same items again: what the first pass read (names, texts
        // searched, last uses) is kept for them.
        FolderRulesService::MatchFacts facts;
        takenCount(items, rule, now, token, facts, &result.taken);
        if (result.taken.isEmpty() && rule.conditions.size() >= 2) {
            for (qsizetype k = 0; k < rule.conditions.size() && !token.isCancelled(); ++k) {
                FolderRule without = rule;
                without.conditions.removeAt(k);
                const qsizetype count = takenCount(items, without, now, token, facts);
                // Ties go to the earlier condition.
                if (count > 0 && (!result.blocker || count > result.blocker->count))
                    result.blocker = Blocker{k, count};
            }
        }
    }
    result.cancelled = token.isCancelled();
    if (result.cancelled)
        result.blocker.reset();
    if (after)
        after(result);
    return result;
}

void RulePreview::setHooksForTesting(std::function<void()> before, std::function<void(const Result &)> after)
{
    QMutexLocker locked(&hookLock);
    beforeHook = std::move(before);
    afterHook = std::move(after);
}

} // namespace wf
