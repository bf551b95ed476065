/*
 * Builds the plus chip whose popup menu lists the conditions to add; a picked condition goes
 * straight to the caller's callback, and the chip stores nothing about it.
 */
#include "rules/widgets/RuleAddConditionMenu.h"

#include "rules/RuleConditionPicking.h"
#include "rules/widgets/RuleChipMenu.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

QString addTitle()
{
    return QCoreApplication::translate("RuleAddConditionMenu", "Add a condition", "Rule editor button help");
}

} // namespace

RuleAddConditionMenu::RuleAddConditionMenu(std::function<void(const FolderRule::Condition &)> onAdd, QWidget *parent)
    : RulePlusLabel(addTitle(), parent)
{
    setToolTip(addTitle());
    // `onAdd` is moved into the entries callback, so the constructor must not use the parameter
    // after this statement.
    m_menu = new RuleChipMenu(kWidth, [onAdd = std::move(onAdd)] { return ruleConditionPicking::addConditionEntries(onAdd); },
                              this);
}

} // namespace wf
