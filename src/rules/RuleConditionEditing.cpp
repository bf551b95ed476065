/*
 * Edits date and size conditions by building a new one from the old and what was typed or picked.
 * A condition stores only days, so the unit is worked out from them each time by unitFor(), and
 * the other functions go through daysOf() and basisOf(), which give a non-date condition 30 days
 * and the "added" basis.
 */
#include "rules/RuleConditionEditing.h"

#include <algorithm>
#include <limits>

namespace wf::ruleConditionEditing {

namespace {

bool isDate(const Condition &condition)
{
    return condition.type == Condition::Type::olderThan || condition.type == Condition::Type::newerThan;
}

Condition dated(const Condition &condition, qint64 days)
{
    const FolderRule::DateBasis basis = basisOf(condition);
    return condition.type == Condition::Type::newerThan ? Condition::newerThan(days, basis) : Condition::olderThan(days, basis);
}

} // namespace

// 90 days read as months and 21 as weeks, but 30 stay days, being under 60 and no multiple of 7.
// 70 stay days too, since weeks stop at 59.
Unit unitFor(qint64 days)
{
    if (days >= 60 && days % 30 == 0)
        return Unit::months;
    if (days >= 14 && days <= 59 && days % 7 == 0)
        return Unit::weeks;
    return Unit::days;
}

qint64 shownAmount(qint64 days)
{
    return days / FolderRule::daysPer(unitFor(days));
}

qint64 daysOf(const Condition &condition)
{
    return isDate(condition) ? condition.days : 30;
}

FolderRule::DateBasis basisOf(const Condition &condition)
{
    return isDate(condition) ? condition.basis : FolderRule::DateBasis::added;
}

bool isMoreThan(const Condition &condition)
{
    return condition.type != Condition::Type::newerThan;
}

qint64 maxAmount(Unit unit)
{
    return std::numeric_limits<qint32>::max() / FolderRule::daysPer(unit);
}

Condition typedAmount(const Condition &condition, qint64 amount)
{
    const Unit unit = unitFor(daysOf(condition));
    // Clamped before multiplying, so a huge typed amount cannot overflow and the days still fit 32
    // bits.
    return dated(condition, std::clamp<qint64>(amount, 1, maxAmount(unit)) * FolderRule::daysPer(unit));
}

Condition switchedUnit(const Condition &condition, Unit unit)
{
    // The number is kept, not the length of time: 3 months (90 days) switched to weeks become 3
    // weeks, 21 days. The lower bound turns a shown 0 into 1.
    const qint64 amount = std::clamp<qint64>(shownAmount(daysOf(condition)), 1, maxAmount(unit));
    return dated(condition, amount * FolderRule::daysPer(unit));
}

Condition withMoreThan(const Condition &condition, bool moreThan)
{
    const qint64 days = daysOf(condition);
    const FolderRule::DateBasis basis = basisOf(condition);
    return moreThan ? Condition::olderThan(days, basis) : Condition::newerThan(days, basis);
}

Condition withBasis(const Condition &condition, FolderRule::DateBasis basis)
{
    const qint64 days = daysOf(condition);
    return condition.type == Condition::Type::newerThan ? Condition::newerThan(days, basis) : Condition::olderThan(days, basis);
}

Condition typedMegabytes(qint64 megabytes)
{
    return Condition::largerThan(std::clamp<qint64>(megabytes, 1, kMaxMegabytes));
}

} // namespace wf::ruleConditionEditing
