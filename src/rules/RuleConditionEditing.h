#pragma once

#include "rules/FolderRule.h"

#include <functional>

namespace wf {

/// A value a rule view edits through its host: the host reads and writes it, the view keeps no
/// copy. GUI thread.
template<class T>
struct RuleBinding {
    std::function<T()> get;
    std::function<void(const T &)> set;
};

/// How the condition editor turns what a person types or picks into a condition, apart from its
/// widgets. Pure.
namespace ruleConditionEditing {

using Condition = FolderRule::Condition;
using Unit = FolderRule::DateUnit;

/// The unit a number of days is shown in: months for a multiple of 30 from 60 on, weeks for a
/// multiple of 7 from 14 to 59, else days.
Unit unitFor(qint64 days);
/// The amount shown for `days` in its unit.
qint64 shownAmount(qint64 days);
/// The days a date condition holds; 30 for another case.
qint64 daysOf(const Condition &condition);
/// The basis a date condition reads; "added" for another case.
FolderRule::DateBasis basisOf(const Condition &condition);
/// Whether the condition reads "more than" (any case but newerThan).
bool isMoreThan(const Condition &condition);

/// The largest amount of `unit` whose days fit a signed 32-bit integer.
qint64 maxAmount(Unit unit);
/// The largest number of megabytes a size condition takes.
inline constexpr qint64 kMaxMegabytes = 2'147'483'647;

/// `amount` typed over `condition`: at least 1 and at most maxAmount(), in the unit the
/// condition shows now, keeping its basis and its more or less.
Condition typedAmount(const Condition &condition, qint64 amount);
/// The amount shown kept in `unit`.
Condition switchedUnit(const Condition &condition, Unit unit);
/// "more than" (olderThan) or "less than" (newerThan), keeping days and basis.
Condition withMoreThan(const Condition &condition, bool moreThan);
/// `basis`, keeping days and more or less; another case becomes olderThan 30 days.
Condition withBasis(const Condition &condition, FolderRule::DateBasis basis);
/// `megabytes` typed: from 1 to kMaxMegabytes.
Condition typedMegabytes(qint64 megabytes);

} // namespace ruleConditionEditing

} // namespace wf
