#include "rules/RuleLoopGuard.h"

#include <algorithm>
#include <optional>

namespace wf {

size_t qHash(const RuleLoopGuard::FileIdentity &file, size_t seed)
{
    return qHashMulti(seed, file.device, file.inode);
}

void RuleLoopGuard::prune(std::chrono::nanoseconds now)
{
    // Nothing can have gone out of the window before the oldest act has: a pass over ten
    // thousand items does not walk every act noted before each one it notes.
    if (m_acts.isEmpty() || now - m_oldest <= kWindow)
        return;
    std::optional<std::chrono::nanoseconds> oldest;
    for (auto it = m_acts.begin(); it != m_acts.end();) {
        it->removeIf([now](const auto &act) { return now - act.second > kWindow; });
        for (const auto &act : std::as_const(*it))
            oldest = oldest ? std::min(*oldest, act.second) : act.second;
        it = it->isEmpty() ? m_acts.erase(it) : std::next(it);
    }
    m_oldest = oldest.value_or(now);
}

void RuleLoopGuard::noteAct(const FileIdentity &file, const QString &rule, std::chrono::nanoseconds now)
{
    prune(now);
    m_oldest = m_acts.isEmpty() ? now : std::min(m_oldest, now);
    m_acts[file].append({rule, now});
}

QStringList RuleLoopGuard::rulesThatActed(const FileIdentity &file, std::chrono::nanoseconds now) const
{
    QStringList rules;
    for (const auto &[rule, when] : m_acts.value(file)) {
        if (now - when <= kWindow && !rules.contains(rule))
            rules.append(rule);
    }
    return rules;
}

bool RuleLoopGuard::hasActedTooOften(const FileIdentity &file, std::chrono::nanoseconds now) const
{
    int acts = 0;
    for (const auto &act : m_acts.value(file)) {
        if (now - act.second <= kWindow)
            ++acts;
    }
    return acts >= kMostActs;
}

} // namespace wf
