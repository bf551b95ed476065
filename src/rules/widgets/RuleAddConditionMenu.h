#pragma once

#include "rules/FolderRule.h"
#include "rules/widgets/RuleChipLabel.h"

#include <functional>

namespace wf {

class RuleChipMenu;

/// The round plus chip that adds a condition: its menu, 230 wide, offers every kind of
/// condition, grouped, and hands the chosen one with its default value to `onAdd`. Its tooltip
/// and its name for screen readers is "Add a condition". GUI thread.
class RuleAddConditionMenu : public RulePlusLabel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 230;

    explicit RuleAddConditionMenu(std::function<void(const FolderRule::Condition &)> onAdd, QWidget *parent = nullptr);

    RuleChipMenu *menu() const { return m_menu; }

private:
    RuleChipMenu *m_menu;
};

} // namespace wf
